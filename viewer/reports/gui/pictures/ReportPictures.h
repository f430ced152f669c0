// How the report generator composes a picture for a picture view: the strips it can add (hypnogram, CPAP, events
// rows, time axis), the fonts and size of a picture (drawn at four times the view's pixels with 22-point fonts),
// the two periods, the three pictures known by name and the pictures described by a view's TagStr. GUI thread
// only; the annotation list belongs to the caller.
#pragma once

#include <QImage>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "viewer/reports/gui/pictures/CustomEDFplusAnalysisBitmapReportContainer.h"
#include "viewer/reports/gui/pictures/EDFplusHypnogramBitmapReport.h"
#include "viewer/reports/gui/pictures/SampledSignalsBitmapReport.h"
#include "viewer/reports/picturetexts/PictureTexts.h"

namespace quorvel {

class TReportPictures {
 public:
  // The factor between a view's pixels and its picture's.
  static constexpr int32_t kPictureFactor = 4;

  // The annotation list the strips and periods read (none: no annotation strips, and both periods are the span
  // of the files list's recordings, so that a picture still shows the overview over its time axis).
  void SetAnnotationList(TCustomEDFplusAnnotationList* List) { FList = List; }
  // The open recordings and the folder of the overview recordings among them (empty: no overview strip).
  void SetFilesList(TCustomEDFFilesList* List) { FFilesList = List; }
  void SetOverviewFolder(const std::string& Folder) { FOverviewFolder = Folder; }
  // 0 = R&K, 1 = AASM: the hypnograms' levels.
  void SetScoringMode(uint8_t Mode) { FScoringMode = Mode; }
  // The report period in seconds from the annotation list's start.
  void SetReportPeriod(long double Start, long double End) {
    FReportStart = Start;
    FReportEnd = End;
  }

  // The strips; each returns the strip it added, or null when it adds none.
  TFilteredAnnotationsBitmapReport* AddEventsStrip(TCustomEDFplusAnalysisBitmapReportContainer& Container) const;
  static void AddEventRow(TFilteredAnnotationsBitmapReport& Strip, TEventRowKind Kind);
  // Only when the list holds a CPAP annotation.
  TEDFplusAnnotationsBitmapReport* AddCPAPStrip(TCustomEDFplusAnalysisBitmapReportContainer& Container) const;
  TEDFplusHypnogramBitmapReport* AddHypnogramStrip(TCustomEDFplusAnalysisBitmapReportContainer& Container) const;
  // Only with an overview folder: a row for every ordinary signal of every recording of the files list inside the
  // folder (above 512 bytes), its scale from a usable "Scale:" text of the signal's reserved field or else from
  // the data; nothing without rows.
  TSampledSignalsBitmapReport* AddOverviewStrip(TCustomEDFplusAnalysisBitmapReportContainer& Container) const;
  // The signals an overview strip shows, in its order: file index in the files list and signal index.
  struct TOverviewSignal {
    int32_t File;
    int32_t Signal;
  };
  std::vector<TOverviewSignal> OverviewSignals() const;
  static void AddTimeAxisStrip(TCustomEDFplusAnalysisBitmapReportContainer& Container);
  // "Arial" 22 points, black, for the canvas, the labels and the captions.
  static void SetPictureFonts(TCustomEDFplusAnalysisBitmapReportContainer& Container);
  // Factor x the graphic's width, factor x the strips' heights.
  static void SetPictureSize(TCustomEDFplusAnalysisBitmapReportContainer& Container, int32_t GraphicWidth,
                             int32_t Factor);
  void SetReportPeriod(TCustomEDFplusAnalysisBitmapReportContainer& Container) const;
  // From the first annotation's onset to the latest annotation end.
  void SetWholeRecordingPeriod(TCustomEDFplusAnalysisBitmapReportContainer& Container) const;
  // Without an annotation list: from the files list's start to its end (nothing without recordings).
  void SetRecordingsPeriod(TCustomEDFplusAnalysisBitmapReportContainer& Container) const;

  // The picture of a view named "Picture_WholeRecordingHypnogram", "Picture_AnalysisPeriodOverview" or
  // "Picture_WholeRecordingRespiratory" (ignoring case) for a graphic of Width x Height pixels; false, Image
  // untouched, for another name.
  bool DrawNamedPicture(const std::string& Name, int32_t Width, int32_t Height, QImage& Image) const;
  // The picture a TagStr describes; raises EProgram "Function not implemented (yet)" for an unknown keyword.
  QImage DrawTagStrPicture(const std::string& TagStr, int32_t Width, int32_t Height) const;
  // The same pictures composed into Container (strips, fonts, size, period), not drawn yet.
  bool ComposeNamedPicture(const std::string& Name, int32_t Width,
                           TCustomEDFplusAnalysisBitmapReportContainer& Container) const;
  void ComposeTagStrPicture(const std::string& TagStr, int32_t Width,
                            TCustomEDFplusAnalysisBitmapReportContainer& Container) const;

 private:
  // Draws the container; its bitmap as a 32-bit image, sharing the container's pixels.
  static QImage Finish(TCustomEDFplusAnalysisBitmapReportContainer& Container);

  TCustomEDFplusAnnotationList* FList = nullptr;
  TCustomEDFFilesList* FFilesList = nullptr;
  std::string FOverviewFolder;
  uint8_t FScoringMode = 0;
  long double FReportStart = 0;
  long double FReportEnd = 0;
};

}  // namespace quorvel

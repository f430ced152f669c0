// The calibration of a signal row of an EDF time window. Beside the range of the row it holds
// how the annotation bars drawn in the row are laid out, whether the row is a hypnogram
// (labelled by sleep stage instead of by value, R&K or AASM stage names) and the size of the
// mouse marker of the row. The layout files keep these fields; the container sets them.
//
// GUI thread only, like its base.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/display/calibration/QVCustomCalibration.h"

namespace quorvel {

// Orientations of the annotation bars of a row.
inline constexpr uint8_t aoFlat = 0;
inline constexpr uint8_t aoPiled = 1;
inline constexpr uint8_t aoVertical = 2;

// The label the screen gives a new row of annotations.
inline constexpr const char* AnnotationRowLabel = "Annotations";

// Stage label modes.
inline constexpr uint8_t hlRK = 0;
inline constexpr uint8_t hlAASM = 1;

// The label of a hypnogram's stage value (0 .. 9) in a label mode; a blank where the stage has
// no label. Raises EProgram "Function not implemented (yet)" for another mode.
const char* HypnogramStageLabel(uint8_t Mode, int32_t Value);

class TQVEDFCalibration : public TQVCustomCalibration {
 public:
  explicit TQVEDFCalibration(TCustomDrawPanel* Panel);

  // The base, then from another EDF row whether values are shown and the marker's size.
  void Assign(const TPersistent& Source) override;
  // Switching it on switches the hypnogram off.
  void SetLogScale(bool Value) override;
  // Rows of vertical annotation bars show the duration of the row's height on top and "0s"
  // at the bottom, before the value texts.
  void GetTopText(std::string& Text) const override;
  void GetBottomText(std::string& Text) const override;
  // A hypnogram row shows stage labels instead of values; a label that would overlap one
  // already drawn is left out.
  void DrawRangeTexts(const TRect& Rect, bool Active) override;
  // A hypnogram row is captioned with HypnogramCaption, left of its stage labels.
  void DrawLabel(const TRect& Rect, bool Active) override;
  // A hypnogram row's room is its caption's.
  int32_t LabelRoom() const override;

  void SetDuration(long double Seconds);
  void SetAnnotationHeightPercentage(int32_t Value);
  void SetOffsetPercentage(int32_t Value);
  void SetAnnotationOrientation(uint8_t Value);
  void SetShowValues(bool Value);
  void SetAnnotationsOnly(bool Value);
  void SetHypnogramLabelMode(uint8_t Value);
  // Fires OnChange at once and leaves Modified as it is.
  void SetClipToPane(bool Value);
  // Switching it on keeps the row's range and log scale, switches the log scale off and sets
  // the range to 0 .. 9; switching it off puts the kept range and log scale back.
  void SetShowAsHypnogram(bool Value);
  // The row keeps a range from before it became a hypnogram, which switching it off restores.
  bool KeepsRangeBeforeHypnogram() const { return FKeptRange.Valid; }
  // Forgets that range (a row that was a hypnogram from the start has no range of its own).
  void ForgetRangeBeforeHypnogram() { FKeptRange.Valid = false; }
  void SetMarkerHeight(long double Value) { FMarkerHeight = Value; }
  void SetMarkerHeightDimension(const std::string& Value) { FMarkerHeightDimension = Value; }
  void SetMarkerWidth(long double Value) { FMarkerWidth = Value; }
  void SetMarkerHeightIsPercentage(bool Value) { FMarkerHeightIsPercentage = Value; }

  // ShowRange, ShowAsHypnogram and a range that reaches into 0 .. 9.
  bool IsHypnogramShown() const;
  // The row's label, so that the hypnograms of a window (the recording's own, each scorer's, a
  // consensus) can be told apart; "Hypnogram" when the row has no label or only the one a new
  // row of annotations gets.
  std::string HypnogramCaption() const;
  // The rows between which annotation bars are drawn: the row's bottom - 2 and its top - 1.
  int32_t GetAnnotationBottom() const { return RowRect().Bottom - 2; }
  int32_t GetAnnotationTop() const { return RowRect().Top - 1; }

  long double Duration() const { return FDuration; }
  int32_t HeightPercentage() const { return FHeightPercentage; }
  int32_t OffsetPercentage() const { return FOffsetPercentage; }
  uint8_t Orientation() const { return FOrientation; }
  bool ClipToPane() const { return FClipToPane; }
  long double MarkerHeight() const { return FMarkerHeight; }
  const std::string& MarkerHeightDimension() const { return FMarkerHeightDimension; }
  long double MarkerWidth() const { return FMarkerWidth; }
  bool AnnotationsOnly() const { return FAnnotationsOnly; }
  bool ShowAsHypnogram() const { return FShowAsHypnogram; }
  bool ShowValues() const { return FShowValues; }
  uint8_t HypnogramLabelMode() const { return FHypnogramLabelMode; }
  bool MarkerHeightIsPercentage() const { return FMarkerHeightIsPercentage; }

 private:
  // The width of the widest stage label of the mode ("W" or "N3"); 0 for another mode.
  int32_t StageColumnWidth() const;

  long double FDuration = 0;
  int32_t FHeightPercentage = -1;
  int32_t FOffsetPercentage = 50;
  uint8_t FOrientation = aoPiled;
  bool FClipToPane = false;
  long double FMarkerHeight = -1;
  std::string FMarkerHeightDimension;
  long double FMarkerWidth = -1;
  bool FAnnotationsOnly = false;
  bool FShowAsHypnogram = false;
  bool FShowValues = false;
  uint8_t FHypnogramLabelMode = hlRK;
  bool FMarkerHeightIsPercentage = false;
  // The scale the row had before it became a hypnogram.
  struct TKeptRange {
    bool Valid = false;
    double Maximum = 0;
    double Minimum = 0;
    bool LogScale = false;
  } FKeptRange;
};

// The top text of a row of vertical annotation bars for its Duration: "[d:]hh:nn:ss" above 60
// seconds, else the seconds and "s".
std::string VerticalRowDurationText(long double Duration);

}  // namespace quorvel

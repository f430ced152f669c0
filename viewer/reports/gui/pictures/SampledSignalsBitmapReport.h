// The overview strip: sampled signals of the open recordings (in practice the 1-Hz overview recordings beside a
// night), one row each, drawn over the strip's period with their labels and scale texts in the caption column.
// Each row takes its scale from the data or from a given one (linear or logarithmic, optionally held inside the
// row) and draws into its own bitmap, which clips the trace to the row. The data are read block by block twice,
// once for the scales and once for drawing, pumping the GUI thread's messages between blocks. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Colors.h"
#include "platform/raster/RasterBuffer.h"
#include "viewer/reports/gui/pictures/EDFplusAnalysisBitmapReport.h"

namespace quorvel {

class TCustomEDFFilesList;
class TEDFCombiSamplesSignalArray;
class TBMPSampledSignalDrawEngine;

// One row of the overview strip.
class TSampledSignalsBitmapReportItem {
 public:
  virtual ~TSampledSignalsBitmapReportItem() = default;
  virtual void SetDimension(const std::string& Value) { Dimension = Value; }
  // A given scale: marked given, AutoRange off.
  void SetScale(const std::string& ADimension, double AMaximum, double AMinimum);
  // The scale texts of the caption column: the maximum (upper) or minimum (lower) to four significant digits,
  // English format, a blank and the dimension; empty unless the labels show and the scale is given or taken
  // from the data.
  std::string UpperScaleText() const;
  std::string LowerScaleText() const;

  std::string Dimension;
  bool AutoRange = false;
  TRect Rect{0, 0, 0, 0};
  TColor Colour = clBlack;
  int32_t SignalIndex = -1;
  std::string Definition;
  std::string Filter;
  double DataMaximum = 0;
  double DataMinimum = 0;
  double Maximum = 0;
  double Minimum = 0;
  bool ScaleGiven = false;
  bool ShowScaleLabels = true;
  std::string Label;
  double PixelsPerUnit = 1.0;
  int32_t YOffset = 0;
  bool Log = false;
  bool Limit = false;

 private:
  std::string ScaleText(double Value) const;
};

class TSampledSignalsBitmapReport : public TEDFplusAnalysisBitmapReport {
 public:
  void SetFilesList(TCustomEDFFilesList* List) { FFilesList = List; }
  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  // A row of the combination Definition over the files list; its index.
  int32_t AddSignal(const std::string& Label, const std::string& Definition, TColor Colour, const std::string& Filter);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TSampledSignalsBitmapReportItem& Item(int32_t Index) { return *FItems.at(static_cast<size_t>(Index)); }

  // Rows whose definition is no sampled combination of the files list are dropped first; false when reading the
  // data fails.
  bool Draw() override;
  int32_t GetCaptionWidth() override;
  int32_t GetHeight() override;

 private:
  void DropRowsWithoutSamples();
  // Every row's definition and filter into Array; the rows learn their signal index there.
  void AddDefinitions(TEDFCombiSamplesSignalArray& Array);
  // Reads the period once: each row's data range (the scale of an auto-ranged row) and its sample count. False
  // when reading fails.
  bool ReadDataRanges(std::vector<int64_t>& SampleCounts);

  TCustomEDFFilesList* FFilesList = nullptr;
  std::vector<std::unique_ptr<TSampledSignalsBitmapReportItem>> FItems;
};

}  // namespace quorvel

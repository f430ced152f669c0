// Body positions from a position sensor: the sensor encodes each position as a band of digital values (the
// bands of a device come from the device table). The signal is cut into 3-second windows, each window takes
// the position most of its samples fall into, and every change of position ends one event of the position
// held until then.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel {

// The digital values Lower..Upper (inclusive) mean the position Annotation.
class TBodyPositionSignalRange {
 public:
  TBodyPositionSignalRange(int32_t Lower, int32_t Upper, std::string Annotation)
      : FLower(Lower), FUpper(Upper), FAnnotation(std::move(Annotation)) {}
  int32_t Lower() const { return FLower; }
  int32_t Upper() const { return FUpper; }
  const std::string& Annotation() const { return FAnnotation; }
  bool Holds(int64_t Value) const { return Value >= FLower && Value <= FUpper; }

 private:
  int32_t FLower;
  int32_t FUpper;
  std::string FAnnotation;
};

using TBodyPositionSignalRangeList = std::vector<std::unique_ptr<TBodyPositionSignalRange>>;

// The position text of a window that no sample of any range fell into.
inline constexpr const char* BodyPositionUnknownText = "Unknown";

// One position signal, read as digital values. Samples are counted from the analysis start.
class TBodyPositionAnalysisSignal : public TEDFAnalysisInputSignal {
 public:
  using TEDFAnalysisInputSignal::TEDFAnalysisInputSignal;

  // The base step, one counter per range, the window length (rate x 3 rounded half to even; 0 when the
  // rate is too low), no position yet.
  bool Initialise() override;
  // Counts every sample into the first range holding it and decides a window at every multiple of the
  // window length (sample 0 included); always true.
  bool ProcessBlock() override;
  // The event of the position in progress, up to the end of the data read.
  bool Finish() override;

  // Samples per window.
  int64_t WindowLength() const { return FWindowLength; }
  const std::string& CurrentPosition() const { return FCurrentPosition; }

 private:
  friend class TBodyPositionAnalysis;
  void AddPositionEvent(int64_t End);

  // Set by the analysis.
  const TBodyPositionSignalRangeList* FRanges = nullptr;
  int32_t FTag = -1;

  TDynIntegerArray FCounters;
  std::string FCurrentPosition;
  int64_t FStart = 0;
  int64_t FWindowLength = 0;
  long double FRate = 0;
};

// Owns its ranges (in the order added); events are not sorted.
class TBodyPositionAnalysis : public TCustomEDFSignalAnalysis {
 public:
  // Events shorter than this (seconds) are dropped.
  static constexpr long double MinimumDuration = 5;

  // Appends a range; ranges are added before the signal.
  void AddRange(int32_t Lower, int32_t Upper, const std::string& Annotation);
  const TBodyPositionSignalRangeList& Ranges() const { return FRanges; }

  // A TBodyPositionAnalysisSignal on Expression, read without a filter and without its calibration.
  int32_t AddSignal(const std::string& Expression, const std::string& Label, const std::string& FilterText) override;
  // The base step; a signal whose 3-s window holds no sample gives "Signal \"%s\" sample rate too low for body
  // position analysis" and false.
  bool Initialise() override;
  // Drops the events shorter than 5 s, then the base step.
  bool PostProcessEvents() override;

 private:
  TBodyPositionSignalRangeList FRanges;
};

}  // namespace quorvel

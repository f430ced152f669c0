// Limb movements in one or two leg EMG signals: the rectified signal (after a 50-Hz notch and a 15-Hz
// high-pass) above a threshold, with short drops bridged, gives raw movements; these are then merged per leg,
// paired across the legs and filtered by duration.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel {

// The code of a limb movement among the standard annotation texts.
inline constexpr int32_t LMAnnotationCode = 3000;
// The filter chain every leg signal is read through, whatever the caller gives.
inline constexpr const char* LMFilterText = "Notch(1/50/3) HP(1/15) ABS";

// One leg: the threshold detector with its state. Samples are counted from the analysis start.
class TLMAnalysisSignal : public TEDFAnalysisInputSignal {
 public:
  using TEDFAnalysisInputSignal::TEDFAnalysisInputSignal;

  bool ProcessBlock() override;

  // The sample where the movement in progress started (-1: none).
  int64_t MovementStart() const { return FMovementStart; }
  // The last sample at or above the threshold.
  int64_t LastAbove() const { return FLastAbove; }
  // The threshold in the signal's own unit.
  double Threshold() const { return FThreshold; }

 private:
  friend class TLMAnalysis;
  // The detector over the current block; raises on faults.
  void Detect();

  int64_t FMovementStart = -1;
  int64_t FLastAbove = 0;
  double FThreshold = 0;
  // Set by the analysis at initialisation.
  long double FRate = 0;
  int64_t FGapSamples = 0;
  int32_t FInputIndex = -1;
};

class TLMAnalysis : public TCustomEDFSignalAnalysis {
 public:
  // Seconds of the pre-read that lets the filters settle.
  static constexpr int32_t LMLeadIn = 100;

  // A TLMAnalysisSignal on Expression, always with LMFilterText.
  int32_t AddSignal(const std::string& Expression, const std::string& Label, const std::string& FilterText) override;
  bool Initialise() override;
  bool Execute() override;
  // Merges, pairs and filters the events (sorted by onset); false when it raised.
  bool PostProcessEvents() override;

  // Parameters (seconds; the threshold in uV).
  double Gap = 0.1;
  double MaximumDuration = 10.0;
  double MinimumDuration = 0.5;
  double Threshold = 7.0;
  long double BilateralWindow = 0.5L;
  double MergeGap = 0.5;
};

}  // namespace quorvel

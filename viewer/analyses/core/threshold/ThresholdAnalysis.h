// The threshold analysis: for each chosen screen row, how long and by how much the signal lies beyond the
// row's top and bottom levels, over the analysis period; the results are appended to a comma-separated file
// that collects many runs. No events, no annotations, no output EDF file.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel {

// One row's signal: the excess counts and areas beyond its two levels. The levels are the row calibration's
// maximum (top of the row) and minimum (bottom); a row drawn upside down has its maximum below its minimum,
// and "upper" and "lower" then still mean beyond the top and the bottom line as drawn.
class TThresholdAnalysisSignal : public TCustomEDFAnalysisSamplesInputSignal {
 public:
  using TCustomEDFAnalysisSamplesInputSignal::TCustomEDFAnalysisSamplesInputSignal;

  // The base step; then counts and areas 0 and Inverted from the levels.
  bool Initialise() override;
  // CountSamples over the current block of the main combination; true.
  bool ProcessBlock() override;
  // Counts the values (physical unit) against the levels; a value on a level counts with distance 0.
  void CountSamples(std::span<const double> Values);

  // Seconds and unit x seconds at the main combination's sample rate.
  double TimeExcessUpper() const;
  double AreaExcessUpper() const;
  double TimeExcessLower() const;
  double AreaExcessLower() const;

  int64_t UpperCount = 0;
  int64_t LowerCount = 0;
  long double UpperArea = 0;
  long double LowerArea = 0;
  double ThresholdMax = 0;
  double ThresholdMin = 0;
  bool Inverted = false;

 private:
  long double Rate() const;

  // The main combination, set by Initialise.
  const TEDFSamplesCombiSignal* FSignal = nullptr;
};

// Owns its inputs; refers to the files list. Reads on when the array reports a change (a file still
// growing), so the framework's keep-reading flag is set.
class TThresholdAnalysis : public TCustomEDFSignalAnalysis {
 public:
  TThresholdAnalysis();

  // A TThresholdAnalysisSignal on Expression with FilterText; the input's index (levels still 0).
  int32_t AddSignal(const std::string& Expression, const std::string& Label, const std::string& FilterText) override;
  // Refuses an output file that is one of the open recordings, a protected file, or a file that is not one of
  // these results (ThresholdTargetRefusal); the base run; then the results appended to the output file. A
  // failed or cancelled run, or a failed write, leaves the file as it was and returns false with the reason
  // among the errors.
  bool Execute() override;

  // Full path of the comma-separated results file.
  std::string OutputFileName;
};

}  // namespace quorvel

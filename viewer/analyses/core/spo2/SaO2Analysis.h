// Oxygen desaturations in one SaO2 signal: drops below a slowly following baseline (a fast-up, slow-down
// half-order low-pass, held off after invalid stretches) longer than a minimum duration, and the count of
// valid saturation values per whole percent, stored as a histogram document in the text of one event.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "recording/filters/Filter.h"
#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel {

// The code of a desaturation.
inline constexpr int32_t SaO2DesaturationCode = 10000;
// The baseline filter of every SaO2 input.
inline constexpr const char* SaO2BaselineFilterText = "LP05NS(1/0.2/0.0003)";
// Largest valid maximum for which a histogram is kept (counters beyond it would be meaningless).
inline constexpr double SaO2MaxHistogramValue = 100000;

// One SaO2 input: the baseline, the drop in progress and the per-value counters. Owns its baseline filters.
// The threshold is given in % and converted into the signal's unit at initialisation (0 when the signal is
// not %-calibrated). GUI thread only.
class TSaO2AnalysisSignal : public TEDFAnalysisSamplesInAnnotationsOutSignal {
 public:
  using TEDFAnalysisSamplesInAnnotationsOutSignal::TEDFAnalysisSamplesInAnnotationsOutSignal;

  bool ProcessBlock() override;
  bool Initialise() override;
  // Also sizes the histogram: one counter per whole value from 0 to Value.
  void SetValidMaximum(double Value) override;
  // Sets the baseline filters, the hold-off and the scale factor from the signal.
  void SetMainCombiSignal(int32_t Index) override;
  void CreateDebugOutputs() override;

  // Runs the detector over Samples (the signal's unit); raises on faults.
  void ProcessSamples(std::span<const double> Samples);
  // The rate (Hz) with the hold-off derived from it, the dimension with the scale factor; creates the
  // baseline filters. Used when the main signal is set, and by tests.
  void Configure(long double Rate, const std::string& Dimension);
  // Converts the threshold into the dimension's unit when that is of the "%" family (any other dimension keeps
  // the threshold as it is); false when it is then not above 0.
  bool ConvertThreshold();
  // Whether every baseline filter accepts its settings at the signal's rate (the rise of 0.2 Hz needs at
  // least 0.4 Hz).
  bool BaselineFiltersValid();

  double MinimumDuration() const { return FMinimumDuration; }
  void SetMinimumDuration(double Seconds) { FMinimumDuration = Seconds; }
  // In %.
  double ThresholdPercent() const { return FThresholdPercent; }
  void SetThresholdPercent(double Value) { FThresholdPercent = Value; }
  // In the signal's unit (after ConvertThreshold).
  double Threshold() const { return FThreshold; }
  double ScaleFactor() const { return FScaleFactor; }
  int64_t HoldOffLength() const { return FHoldOffLength; }
  const std::vector<int32_t>& Histogram() const { return FHistogram; }
  const std::string& BaselineFilterText() const { return FBaselineFilterText; }
  // The baseline of the last block (the working copy).
  const std::vector<double>& Baseline() const { return FWork; }

  // The histogram as an analysis-result document (its XML text).
  std::string HistogramDocumentText();
  // Adds the histogram document as a text event at the analysis start.
  void AddHistogramEvent();

 private:
  void ResetBaselineFilters();
  double BaselineOf(double Value);

  long double FRate = 0;
  std::string FDimension;
  double FScaleFactor = 1;
  std::vector<double> FWork;
  int64_t FDropEnd = 0;
  double FMinimumDuration = 1;
  int64_t FDropStart = -1;
  double FThresholdPercent = 4;
  double FThreshold = 0;
  std::vector<int32_t> FHistogram;
  std::string FBaselineFilterText;
  int64_t FHoldOffLength = 0;
  int64_t FHoldOffRemaining = 0;
  bool FReset = true;
  std::vector<std::unique_ptr<TCustomFilter>> FBaselineFilters;
  std::vector<double> FOne = std::vector<double>(1);
};

// The oxygen saturation analysis: one SaO2 input per signal, valid range 60..101 by default, a 100-s lead-in,
// events sorted by onset, and the histogram document of every input.
class TSaO2Analysis : public TCustomEDFSignalAnalysis {
 public:
  TSaO2Analysis();

  // A TSaO2AnalysisSignal on Expression without a filter (FilterText is dropped), with the analysis'
  // parameters.
  int32_t AddSignal(const std::string& Expression, const std::string& Label, const std::string& FilterText) override;
  bool Initialise() override;
  bool PostProcessEvents() override;

  double DesaturationDurationMin() const { return FDesaturationDurationMin; }
  void SetDesaturationDurationMin(double Seconds);
  double DesaturationThreshold() const { return FDesaturationThreshold; }
  void SetDesaturationThreshold(double Percent);

 private:
  double FDesaturationDurationMin = 1;
  double FDesaturationThreshold = 4;
};

// Initialises an SaO2 input inside an analysis: the threshold converted into its unit; the calibration error
// on Errors and false when it is not positive.
bool InitialiseSaO2Input(TSaO2AnalysisSignal& Input, TErrorMessage& Errors);

}  // namespace quorvel

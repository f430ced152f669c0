// The tonic EMG level: one EMG signal high-pass and notch filtered, rectified, smoothed by a running median and
// then by a running percentile, and decimated to the output rate, written as the one signal of a new EDF+
// file. It finds no events; the shell opens the new file after the run.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "recording/filters/Filter.h"
#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel {

// The six filter parameters (Hz, seconds and percent).
struct TTonicEMGParameters {
  double HighPass = 10;
  double NotchBandwidth = 1;
  double NotchCenter = 50;
  double MedianWindow = 2;
  double Percentile = 5;
  double PercentileWindow = 30;
};

// The filter texts of the chain for Parameters, in the order they run: two identical high-pass stages, the
// notch, the rectifier, the running median and the running percentile (numbers in the English "%g" form).
std::vector<std::string> TonicEMGFilterTexts(const TTonicEMGParameters& Parameters);
// The prefiltering field of the output signal.
std::string TonicEMGPrefiltering(const TTonicEMGParameters& Parameters);

// One EMG signal: owns its filter chain and its output. Samples are counted from the analysis start.
class TCustomTonicEMGAnalysisSignal : public TEDFAnalysisSamplesInOutSignal {
 public:
  using TEDFAnalysisSamplesInOutSignal::TEDFAnalysisSamplesInOutSignal;

  // The base step, the filter chain and the output signal; false (with Error set) without a main signal or
  // when a filter cannot be built.
  bool Initialise() override;
  // Filters the block and pushes every decimation-factor-th sample (factor - 1, 2 x factor - 1, ...).
  bool ProcessBlock() override;

  TTonicEMGParameters Parameters;
  int32_t DecimationFactor = 1;

  int32_t DecimationCountdown() const { return FCountdown; }
  const std::vector<std::unique_ptr<TCustomFilter>>& Filters() const { return FFilters; }
  TEDFAnalysisSamplesOutputSignal* OutputSignal() const { return FOutputSignal; }
  // Why Initialise failed (empty otherwise).
  const std::string& Error() const { return FError; }

 private:
  int32_t FCountdown = 0;
  TDynDoubleArray FBlock;
  std::vector<std::unique_ptr<TCustomFilter>> FFilters;
  bool FFirstBlock = true;
  TEDFAnalysisSamplesOutputSignal* FOutputSignal = nullptr;
  std::string FError;
};

class TTonicEMGAnalysisSignal : public TCustomTonicEMGAnalysisSignal {
 public:
  using TCustomTonicEMGAnalysisSignal::TCustomTonicEMGAnalysisSignal;
};

// The output file's annotation signal gets the minimum of 32 samples a record.
class TTonicEMGAnalysis : public TCustomEDFSignalAnalysis {
 public:
  TTonicEMGAnalysis();

  // The six filter parameters back to their defaults.
  virtual void SetDefaults();

  // A TTonicEMGAnalysisSignal on Expression, read without a filter of the combination.
  int32_t AddSignal(const std::string& Expression, const std::string& Label, const std::string& FilterText) override;
  // Hands every input the parameters and its decimation factor (signal rate / output rate, rounded half away
  // from zero), runs the base step (which creates the output file) and moves the file's start back by half
  // the two smoothing windows, the delay the running median and percentile add.
  bool Initialise() override;

  TTonicEMGParameters Parameters;
  // Samples a second of the output (Hz); the signal rate divided by a whole number.
  double OutputRate = 1;
};

}  // namespace quorvel

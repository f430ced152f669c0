// Hypnograms that a recorder stores as an ordinary sampled signal, one sample per epoch holding the stage
// number: the convertor reads such a signal block by block and turns every run of equal stages into one
// sleep-stage event, ready to replace the sleep-stage annotations of a recording.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel {

// A stage value that has no sleep-stage code (also NaN and infinities).
inline constexpr const char* InvalidSleepStageText = "Invalid sleep stage value";

// The annotation code of a stage value: 0-5 give 1000-1005 (W, 1, 2, 3, 4, R), 6 movement time 1006, 9 the
// unscored stage 1007; -1 for a negative value (no event); raises EConvertError InvalidSleepStageText for
// any other value.
int32_t MarvekStageCode(int64_t Stage);

// The stage signal: the run of equal stages in progress and the epoch length. Samples are counted from the
// start of the analysis period.
class TMarvekHypnogramSignal : public TCustomEDFAnalysisSamplesInputSignal {
 public:
  using TCustomEDFAnalysisSamplesInputSignal::TCustomEDFAnalysisSamplesInputSignal;

  // The base step; then the main combination is looked up once for every block.
  bool Initialise() override;
  // The samples of the array's current block through ConvertSamples; false when that raised.
  bool ProcessBlock() override;
  // Every value rounded half away from zero to a stage; a change of stage closes the run in progress. Raises
  // EConvertError InvalidSleepStageText for an unmapped stage of a closed run and for a NaN, infinite or too
  // large value.
  void ConvertSamples(std::span<const double> Values);
  // Adds the event of the run in progress (when it has samples and a stage that is not negative) and starts
  // no new one; raises like ConvertSamples.
  void CloseRun();
  // No stage, an empty run, the epoch length in seconds.
  void Reset(int32_t EpochSeconds);

  int32_t RunLength() const { return FRunLength; }
  // Seconds: 1 / sample rate rounded half away from zero.
  int32_t EpochLength() const { return FEpochLength; }
  int32_t CurrentStage() const { return FCurrentStage; }
  int64_t RunStart() const { return FRunStart; }
  // The message of the last failed block.
  const std::string& LastError() const { return FLastError; }

 private:
  int32_t FRunLength = 0;
  int32_t FEpochLength = 0;
  int32_t FCurrentStage = -1;
  int64_t FRunStart = 0;
  // The last value of the run in progress (meaningful while FRunLength > 0).
  double FRunValue = 0;
  std::string FLastError;
  // The main combination, set by Initialise.
  const TEDFSamplesCombiSignal* FSignal = nullptr;
};

// Turns one stage signal (the only input) into sleep-stage events with onsets in seconds from the analysis
// start, sorted by onset. Writes no file.
class TMarvekHypToEDFplusConvertor : public TCustomEDFSignalAnalysis {
 public:
  // A TMarvekHypnogramSignal on Expression, without a filter.
  int32_t AddSignal(const std::string& Expression, const std::string& Label, const std::string& FilterText) override;
  // Refuses a signal whose epoch would be shorter than one second: "Signal \"%s\" is not a hypnogram signal
  // (sample rate %g Hz)".
  bool Initialise() override;
  // Exactly one input; every block converted; the last run closed. An invalid stage anywhere (also in the
  // last run) gives false with InvalidSleepStageText among the errors; nothing escapes.
  bool Execute() override;
};

}  // namespace quorvel

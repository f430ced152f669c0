// The breath-by-breath detector of one respiratory signal (airflow or a chest or abdomen effort belt): it
// follows the alternating maxima and minima of the band-passed signal, keeps a running picture of a normal
// breath from the spread of recent extremes and reports stretches of strongly reduced amplitude (apnea
// candidates) and of moderately reduced amplitude (hypopnea candidates) as raw events.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "recording/filters/MedianList.h"
#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel {

// The raw event codes of the detectors and their standard texts.
inline constexpr int32_t RespCodeDesaturation = 10000;   // "Desaturation"
inline constexpr int32_t RespCodeHypoFlow = 10001;       // "HypoFlow"
inline constexpr int32_t RespCodeHypoFlowBig = 10002;    // "HypoFlow*"
inline constexpr int32_t RespCodeApnoFlow = 10003;       // "ApnoFlow"
inline constexpr int32_t RespCodeApnoFlowBig = 10004;    // "ApnoFlow*"
inline constexpr int32_t RespCodeApnoEffort = 10005;     // "ApnoEffort"
inline constexpr int32_t RespCodeApnoEffortBig = 10006;  // "ApnoEffort*"

// The running window of the detectors (nothing added to the median list).
class TMyDoubleMedianList : public TDoubleMedianList {};

// One extreme of the signal: its value and its position (samples from the analysis start).
struct TSignalExtreme {
  double Value = 0;
  int64_t Position = 0;
};
using TSignalExtremeArray = std::array<TSignalExtreme, 100>;

// One peak-to-peak amplitude: the position of the half-wave's first extreme and the amplitude.
struct TPeakPeakValue {
  int64_t Position = 0;
  double Amplitude = 0;
};
using TPeakPeakValueArray = std::array<TPeakPeakValue, 100>;

// The detector state of one input. All positions and spans are samples from the analysis start; the spans
// are derived from the signal's rate when the main signal is set (SetRate). The state carries over from
// block to block; apneas and hypopneas still open when the data end are not reported. Histories have a fixed
// size: a sample costs constant work except at a completed extreme. GUI thread only.
class TCustomRespiratoryAnalysisSignal : public TEDFAnalysisSamplesInAnnotationsOutSignal {
 public:
  using TEDFAnalysisSamplesInAnnotationsOutSignal::TEDFAnalysisSamplesInAnnotationsOutSignal;

  // The samples of the array's current step.
  bool ProcessBlock() override;
  bool Initialise() override;
  void SetMainCombiSignal(int32_t Index) override;
  void CreateDebugOutputs() override;

  // ---- Virtual operations ----
  // A candidate found (onset and duration in seconds); BigBreath when three big breaths ended it.
  virtual void AddApneaCandidate(bool BigBreath, long double Onset, long double Duration) = 0;
  virtual void AddHypopneaCandidate(bool BigBreath, long double Onset, long double Duration) = 0;

  // Runs the detector over Samples (values in the signal's unit); raises on faults.
  void ProcessSamples(std::span<const double> Samples);
  // The rate (Hz) and the spans derived from it.
  void SetRate(long double Rate);
  long double Rate() const { return FRate; }
  // The detector's initial state (Initialise's own step).
  void ResetDetector();

  // Read-outs of the state.
  const TSignalExtremeArray& RecentExtremes() const { return FRecent; }
  const TPeakPeakValueArray& PeakPeak() const { return FPeakPeak; }
  double NormalLowerLevel() const { return FNormalLower; }
  double NormalUpperLevel() const { return FNormalUpper; }
  double ApneaLevel() const { return FApneaLevel; }
  double HypopneaLevel() const { return FHypopneaLevel; }
  double SmallBreathLevel() const { return FSmallBreathLevel; }
  double BigBreathLevel() const { return FBigBreathLevel; }
  double SwitchUpperLevel() const { return FSwitchUpper; }
  double SwitchLowerLevel() const { return FSwitchLower; }
  double ExcursionUpperLevel() const { return FExcursionUpper; }
  double ExcursionLowerLevel() const { return FExcursionLower; }
  bool ApneaInProgress() const { return FApnea.InProgress; }
  bool HypopneaInProgress() const { return FHypopnea.InProgress; }
  // How often the baseline was reset and rebuilt during processing.
  int32_t RebuildCount() const { return FRebuildCount; }

 protected:
  // Adds an event of Code at Onset for Duration seconds, tagged with the main signal, and the same as a
  // debug annotation.
  void AddCandidateEvent(int32_t Code, long double Onset, long double Duration);

  // Minimum candidate length (seconds) and recovery fraction; the flow and effort classes set them.
  double FMinimumCandidateSeconds = 5;
  double FRecoveryFraction = 0.1;

 private:
  struct TEventState {
    bool InProgress = false;
    int64_t Start = 0;
    int64_t End = 0;
    int64_t Duration = 0;
    int64_t RecoveryNeeded = 0;
    int64_t RecoveryCollected = 0;
  };

  void ProcessSample(double X);
  void CompleteExtreme(double X);
  void StepApnea(double Amplitude, double Previous);
  void StepHypopnea(double Amplitude, double Previous);
  void StepBaseline(double Amplitude);
  // Clears the baseline; Rebuild refills it from the recent extremes (during processing).
  void ResetBaseline(bool Rebuild);
  void UpdateLevels();
  // Whether the three newest breaths are big ones that end an event begun at Start.
  bool BigBreathRecovery(int64_t Start) const;
  // An apnea starting after a half-wave longer than the longest half-breath.
  void StartApneaAfterLongHalfWave();
  long double Seconds(int64_t Samples) const { return static_cast<long double>(Samples) / FRate; }
  int64_t Span(double Seconds) const;

  long double FRate = 0;
  // Spans in samples.
  int64_t FSpan02 = 0, FSpan04 = 0, FSpan05 = 0;
  int64_t FLongestHalfBreath = 0;
  int64_t FShortestCycle = 0;
  int64_t FApneaLimit = 0;
  int64_t FHypopneaLimit = 0;
  int64_t FMinimumCandidate = 0;
  double FMinimumAmplitude = 20;

  // Extreme tracking.
  bool FSearchMax = true;
  TSignalExtreme FExtreme;
  int64_t FPositiveCount = 0;
  int64_t FNegativeCount = 0;
  int64_t FExcursionCount = 0;

  TSignalExtremeArray FRecent{};
  TPeakPeakValueArray FPeakPeak{};
  std::array<int64_t, 10> FSwitchTimes{};
  TSignalExtremeArray FBaseline{};
  TMyDoubleMedianList FExtremeValues;
  TMyDoubleMedianList FHalfWaveLengths;

  double FNormalLower = 0;
  double FNormalUpper = 1.7e308;
  double FHypopneaLevel = 0;
  double FApneaLevel = 0;
  double FSmallBreathLevel = 0;
  double FBigBreathLevel = 0;
  double FExcursionUpper = 0;
  double FExcursionLower = 0;
  double FSwitchUpper = 5;
  double FSwitchLower = -5;

  TEventState FApnea;
  int64_t FLastCycle = 0;
  TEventState FHypopnea;
  int64_t FLastHypopneaStart = -1073741823;
  int64_t FLastHypopneaEnd = -1073741823;
  int32_t FRebuildCount = 0;
};

// Airflow: apneas 10003 ("ApnoFlow", 10004 after big breaths), hypopneas 10001 ("HypoFlow", 10002).
class TRespiratoryFlowAnalysisSignal : public TCustomRespiratoryAnalysisSignal {
 public:
  using TCustomRespiratoryAnalysisSignal::TCustomRespiratoryAnalysisSignal;
  void AddApneaCandidate(bool BigBreath, long double Onset, long double Duration) override;
  void AddHypopneaCandidate(bool BigBreath, long double Onset, long double Duration) override;
};

// An effort belt: apneas 10005 ("ApnoEffort", 10006 after big breaths); hypopneas are not reported.
class TRespiratoryEffortAnalysisSignal : public TCustomRespiratoryAnalysisSignal {
 public:
  using TCustomRespiratoryAnalysisSignal::TCustomRespiratoryAnalysisSignal;
  void AddApneaCandidate(bool BigBreath, long double Onset, long double Duration) override;
  void AddHypopneaCandidate(bool, long double, long double) override {}
};

}  // namespace quorvel

// The respiratory event detector: extreme tracking, the baseline of normal breaths with its levels, and the
// apnea and hypopnea state machines.
#include "viewer/analyses/core/respiration/RespiratoryAnalysisSignal.h"

#include <algorithm>
#include <cmath>

#include "foundation/Format.h"
#include "foundation/NumericHelpers.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"

namespace quorvel {

namespace {

// Turns a stream of samples into apnea and hypopnea candidates. ProcessBlock hands a block to
// ProcessSamples, and ProcessSample follows the current half-wave until the signal crosses the
// opposite switch level. CompleteExtreme then records the extreme in the histories and runs the
// apnea, hypopnea and baseline steps in that order, so an amplitude is judged by levels made from
// earlier breaths. The steps share the histories, the levels and the sample counter, which run on
// across blocks. SetRate has to come before the first sample, because the time limits are kept in
// samples.
template <class T, size_t N>
void PushFront(std::array<T, N>& History, const T& Value) {
  // Copying from the back moves an entry before its place is overwritten; the oldest one drops
  // out.
  std::copy_backward(History.begin(), History.end() - 1, History.end());
  History[0] = Value;
}

// A value for a debug output: clamped to the 16-bit range and rounded half away from zero.
double DebugValue(double X) {
  // A clamp lets NaN through and it has no integer value to round to, so it is shown as 0.
  if (std::isnan(X)) return 0;
  return static_cast<double>(RoundAwayFromZero(std::clamp(X, -32768.0, 32767.0)));
}

}  // namespace

int64_t TCustomRespiratoryAnalysisSignal::Span(double Seconds) const {
  const long double Samples = FRate * static_cast<long double>(Seconds);
  // Guards the conversion to a 64-bit integer: a product that is not finite or is too large gives
  // a span of 0. At 100 Hz, 0.2 s gives 20 samples.
  if (!std::isfinite(static_cast<double>(Samples)) || Samples > 4e18L) return 0;
  return RoundAwayFromZero(Samples);
}

void TCustomRespiratoryAnalysisSignal::SetRate(long double Rate) {
  FRate = Rate;
  FSpan02 = Span(0.2);
  FSpan04 = Span(0.4);
  FSpan05 = Span(0.5);
  FLongestHalfBreath = Span(7);
  FShortestCycle = Span(1.5);
  FApneaLimit = Span(1000);
  FHypopneaLimit = Span(1500);
  // The minimum length is read at this moment, so a later change of FMinimumCandidateSeconds takes
  // effect only with the next SetRate.
  FMinimumCandidate = Span(FMinimumCandidateSeconds);
}

void TCustomRespiratoryAnalysisSignal::SetMainCombiSignal(int32_t Index) {
  // The rate first: the debug outputs made by the base step are sampled at it.
  if (Index >= 0 && Index < CombiArray().Count())
    if (auto* Samples = dynamic_cast<TEDFSamplesCombiSignal*>(&CombiArray().Signals(Index)))
      SetRate(Samples->SampleFrequency());
  TEDFAnalysisSamplesInAnnotationsOutSignal::SetMainCombiSignal(Index);
}

void TCustomRespiratoryAnalysisSignal::CreateDebugOutputs() {
  // The outputs are made before the analysis labels the input: an input without a label of its own is
  // labelled as its combination signal.
  const std::string Name = !Label().empty() ? Label() : CombiArray().Signals(MainCombiSignal()).DerivedLabel();
  // The order is fixed: ProcessSamples writes the signal to output 0, the lower quartile to 1, the
  // upper quartile to 2 and the running extreme to 3.
  for (const std::string& Output :
       {Name, Format("Q1(%s)", {Name}), Format("Q3(%s)", {Name}), Format("LastExtreme(%s)", {Name})})
    AddDebugOutputSignal(Output, -32768, "RespAnalysis", "", "", 32767, -32768, "", 32767, static_cast<double>(FRate));
}

bool TCustomRespiratoryAnalysisSignal::Initialise() {
  if (!TEDFAnalysisSamplesInAnnotationsOutSignal::Initialise()) return false;
  ResetDetector();
  return true;
}

void TCustomRespiratoryAnalysisSignal::ResetDetector() {
  FSearchMax = true;
  FMinimumAmplitude = 20;
  FExtreme = {};
  FRecent.fill({});
  FPeakPeak.fill({});
  FSwitchTimes.fill(0);
  // The capacities are set before ResetBaseline, which fills both windows with 100 zeros.
  FExtremeValues.SetCapacity(100);
  FHalfWaveLengths.SetCapacity(100);
  ResetBaseline(false);
  // A position far before the first sample, so that StepBaseline finds the stored half-waves to
  // lie after the last hypopnea when there has been none.
  FLastHypopneaStart = -1073741823;
  FLastHypopneaEnd = -1073741823;
  FRebuildCount = 0;
}

void TCustomRespiratoryAnalysisSignal::ResetBaseline(bool Rebuild) {
  const int64_t N = FSampleCounter;
  AddDebugAnnotation(Format("ResetBaseLine (%s)", {Label()}), Seconds(N), 0);
  // Dated to the current sample, so the time limit in StepBaseline counts from the reset and not
  // from the start of the data.
  FBaseline.fill({0, N});
  FExtremeValues.Clear();
  FHalfWaveLengths.Clear();
  for (int32_t I = 0; I < 100; ++I) {
    FExtremeValues.Add(0);
    FHalfWaveLengths.Add(0);
  }
  FPositiveCount = FNegativeCount = FExcursionCount = 0;
  FExcursionUpper = FExcursionLower = 0;
  FSwitchUpper = 5;
  FSwitchLower = -5;
  FNormalLower = 0;
  FNormalUpper = 1.7e308;
  FHypopneaLevel = FApneaLevel = FSmallBreathLevel = FBigBreathLevel = 0;
  // An apnea or hypopnea in progress is dropped here without being reported, because the levels it
  // was measured against are gone.
  FApnea = {};
  FHypopnea = {};
  FPeakPeak.fill({});
  if (!Rebuild) return;
  ++FRebuildCount;
  FBaseline = FRecent;
  // Oldest extremes go in first, so that the newest ones stay longest in the running window.
  for (auto It = FRecent.rbegin(); It != FRecent.rend(); ++It) FExtremeValues.Add(It->Value);
  UpdateLevels();
}

void TCustomRespiratoryAnalysisSignal::UpdateLevels() {
  const double Q3 = FExtremeValues.UpperQuartile();
  const double Q1 = FExtremeValues.LowerQuartile();
  // The quartile spread stands for a normal peak-to-peak amplitude. With quartiles of 50 and -50
  // it is 100: normal breaths lie between 70 and 130, the apnea level is 10, the hypopnea level
  // 70, the big-breath level 120 and the switch levels are 5 and -5.
  const double S = Q3 - Q1;
  FNormalLower = 0.7 * S;
  FNormalUpper = 1.3 * S;
  // With a spread of about 15.4 or less (1.3 * 15.4 is about 20) the signal is too weak to derive
  // levels from. The normal range has already changed by then, while the event, excursion and
  // switch levels keep their former values.
  if (!(FNormalUpper > FMinimumAmplitude)) return;
  FHypopneaLevel = 0.7 * S;
  FApneaLevel = 0.1 * S;
  FSmallBreathLevel = 0.3 * S;
  FBigBreathLevel = 1.2 * S;
  FExcursionUpper = 0.3 * Q3;
  FExcursionLower = 0.3 * Q1;
  FSwitchUpper = 0.1 * Q3;
  FSwitchLower = 0.1 * Q1;
}

bool TCustomRespiratoryAnalysisSignal::ProcessBlock() {
  try {
    const TEDFSamplesCombiSignal& Signal = CombiArray().SamplesSignal(MainCombiSignal());
    const TDynDoubleArray& Samples = Signal.Samples();
    const auto Count = static_cast<size_t>(std::max<int64_t>(0, Signal.SampleCount()));
    // The span is limited to the smaller of the reported count and the buffer size, so it cannot
    // read past the samples.
    ProcessSamples(std::span<const double>(Samples.data(), std::min(Count, Samples.size())));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

void TCustomRespiratoryAnalysisSignal::ProcessSamples(std::span<const double> Samples) {
  // ProcessBlock turns this exception into false. Without a rate the spans are 0 and Seconds would
  // divide by zero.
  if (!(FRate > 0)) throw ESignalAnalysis("No sample rate");
  const auto& Debug = DebugOutputSignals();
  for (const double X : Samples) {
    if (!Debug.empty()) Debug[0]->PushPhysical(DebugValue(X));
    ProcessSample(X);
    if (Debug.size() >= 4) {
      Debug[1]->PushPhysical(DebugValue(FExtremeValues.LowerQuartile()));
      Debug[2]->PushPhysical(DebugValue(FExtremeValues.UpperQuartile()));
      Debug[3]->PushPhysical(DebugValue(FExtreme.Value));
    }
    // Advanced after the sample is handled and not reset between blocks, so an event may begin in
    // one block and end in another.
    ++FSampleCounter;
  }
}

void TCustomRespiratoryAnalysisSignal::ProcessSample(double X) {
  // A sample that is no number continues the half-wave without becoming its extreme.
  const int64_t N = FSampleCounter;
  // The two switch levels form a hysteresis: while a maximum is sought, small dips do not end the
  // half-wave. With a lower level of -5, a sample of -3 continues it and one of -5 ends it.
  if (FSearchMax && !(X <= FSwitchLower)) {
    if (X > FExtreme.Value) FExtreme = {X, N};
    FNegativeCount = 0;
    ++FPositiveCount;
    if (X > FExcursionUpper) ++FExcursionCount;
    // More than 1000 s without a switch means that the levels no longer fit the signal, so the
    // baseline is rebuilt from the recent extremes.
    if (FPositiveCount > FApneaLimit) ResetBaseline(true);
  } else if (!FSearchMax && !(X >= FSwitchUpper)) {
    if (X < FExtreme.Value) FExtreme = {X, N};
    FPositiveCount = 0;
    ++FNegativeCount;
    if (X < FExcursionLower) ++FExcursionCount;
    if (FNegativeCount > FApneaLimit) ResetBaseline(true);
  } else {
    CompleteExtreme(X);
  }
}

void TCustomRespiratoryAnalysisSignal::CompleteExtreme(double X) {
  const int64_t N = FSampleCounter;
  PushFront(FRecent, FExtreme);
  // Needs FRecent to be updated already: the amplitude is the distance between the two newest
  // extremes and is filed under the position of the older one.
  PushFront(FPeakPeak, TPeakPeakValue{FRecent[1].Position, std::fabs(FRecent[0].Value - FRecent[1].Value)});
  PushFront(FSwitchTimes, N);
  // Both amplitudes are copied before the steps run, because a reset inside a step clears
  // FPeakPeak.
  const double Amplitude = FPeakPeak[0].Amplitude;
  const double Previous = FPeakPeak[1].Amplitude;
  StepApnea(Amplitude, Previous);
  StepHypopnea(Amplitude, Previous);
  // Comes last: it reads the hypopnea state that StepHypopnea has just updated, and it may change
  // the levels that the two event steps compare with.
  StepBaseline(Amplitude);
  // The sample that crossed the level is the first candidate for the opposite extreme.
  FExtreme = {X, N};
  FSearchMax = !FSearchMax;
  FExcursionCount = 0;
}

bool TCustomRespiratoryAnalysisSignal::BigBreathRecovery(int64_t Start) const {
  // The three newest half-waves must begin at or after Start, begin within 7 s of one another and
  // all exceed the big-breath level.
  return FPeakPeak[2].Position >= Start && FPeakPeak[0].Position - FPeakPeak[2].Position <= FLongestHalfBreath &&
         FPeakPeak[0].Amplitude > FBigBreathLevel && FPeakPeak[1].Amplitude > FBigBreathLevel &&
         FPeakPeak[2].Amplitude > FBigBreathLevel;
}

void TCustomRespiratoryAnalysisSignal::StartApneaAfterLongHalfWave() {
  FApnea = {};
  FApnea.InProgress = true;
  // A half-wave of more than 7 s is itself a pause, although its amplitude is not small. The apnea
  // is laid between its two extremes, from 0.5 s after the first to 0.2 s before the second.
  FApnea.Start = std::min(FRecent[1].Position + FSpan05, FSampleCounter);
  FApnea.End = FRecent[0].Position - FSpan02;
}

void TCustomRespiratoryAnalysisSignal::StepApnea(double Amplitude, double Previous) {
  const int64_t N = FSampleCounter;
  const int64_t LastHalfWave = FRecent[0].Position - FRecent[1].Position;
  if (!FApnea.InProgress) {
    // No apnea begins until the lower normal limit exceeds the minimum amplitude of 20, that is
    // until the quartile spread passes about 28.6.
    if (!(FMinimumAmplitude < FNormalLower)) return;
    if (Amplitude <= FApneaLevel) {
      FApnea = {};
      FApnea.InProgress = true;
      // The small amplitude lies between extremes 1 and 0, so the start is taken from extreme 2,
      // which closed the half-wave before the last one. The cap keeps the start from lying after
      // the current sample.
      FApnea.Start = std::min(FRecent[2].Position + FSpan05, N);
      FApnea.End = N;
    } else if (LastHalfWave > FLongestHalfBreath) {
      StartApneaAfterLongHalfWave();
    }
    return;
  }
  if (Amplitude > FApneaLevel) {
    // Only the first larger half-wave after a small one moves the end back to just before its
    // extreme; later recovery half-waves leave the end alone.
    if (Previous <= FApneaLevel) FApnea.End = FRecent[0].Position - FSpan02;
    if (N - FRecent[0].Position > FLongestHalfBreath) FApnea.End = N;
    if (LastHalfWave > FLongestHalfBreath) FApnea.End = std::max(FRecent[0].Position - FSpan02, FApnea.End);
    FApnea.Duration = FApnea.End - FApnea.Start;
    // One larger breath does not close an apnea. With a fraction of 0.1, an apnea of 20 s needs
    // more than 2 s of collected recovery.
    FApnea.RecoveryNeeded = RoundAwayFromZero(static_cast<long double>(FApnea.Duration) * FRecoveryFraction);
    const bool Big = BigBreathRecovery(FApnea.Start);
    // Three big breaths count as full recovery and close the event at once.
    if (Big) FApnea.RecoveryCollected = FApnea.Duration;
    // The current half-wave is added further down, so it counts towards closing only at the next
    // extreme.
    if (FApnea.RecoveryCollected > FApnea.RecoveryNeeded) {
      if (FApnea.Duration > FMinimumCandidate && FApnea.Duration < FApneaLimit)
        AddApneaCandidate(Big, Seconds(FApnea.Start), Seconds(FApnea.Duration));
      FApnea = {};
      // The half-wave that closes one apnea can be a long pause and so the beginning of the next.
      if (LastHalfWave > FLongestHalfBreath) StartApneaAfterLongHalfWave();
      return;
    }
    FLastCycle = FRecent[0].Position - FRecent[2].Position;
    // A regular cycle counts with the whole length of its half-wave. An irregular one counts with
    // the samples beyond the excursion level if these exceed 0.5 s, otherwise with a flat 0.2 s or
    // 0.4 s. FExcursionCount still belongs to the finished half-wave, since CompleteExtreme clears
    // it after the steps.
    const bool Irregular = FLastCycle <= FShortestCycle || FLastCycle > FLongestHalfBreath ||
                           Amplitude <= FSmallBreathLevel || Previous <= FSmallBreathLevel;
    if (!Irregular)
      FApnea.RecoveryCollected += LastHalfWave;
    else if (FExcursionCount > FSpan05)
      FApnea.RecoveryCollected += FExcursionCount;
    else
      FApnea.RecoveryCollected += Amplitude <= FSmallBreathLevel ? FSpan02 : FSpan04;
    return;
  }
  // A small half-wave extends the apnea to the current sample; recovery collected so far is kept.
  FApnea.End = N;
  FApnea.Duration = FApnea.End - FApnea.Start;
  if (FApnea.Duration > FApneaLimit) ResetBaseline(true);
}

void TCustomRespiratoryAnalysisSignal::StepHypopnea(double Amplitude, double Previous) {
  const int64_t N = FSampleCounter;
  if (!FHypopnea.InProgress) {
    if (FMinimumAmplitude < FNormalLower && Amplitude <= FHypopneaLevel) {
      FHypopnea = {};
      FHypopnea.InProgress = true;
      FHypopnea.Start = std::min(FRecent[2].Position + FSpan02, N);
      FHypopnea.End = N;
    }
    return;
  }
  if (Amplitude > FHypopneaLevel) {
    if (Previous <= FHypopneaLevel) FHypopnea.End = FRecent[0].Position - FSpan02;
    FHypopnea.Duration = FHypopnea.End - FHypopnea.Start;
    FHypopnea.RecoveryNeeded = RoundAwayFromZero(static_cast<long double>(FHypopnea.Duration) * FRecoveryFraction);
    const bool Big = BigBreathRecovery(FHypopnea.Start);
    if (Big) FHypopnea.RecoveryCollected = FHypopnea.Duration;
    if (FHypopnea.RecoveryCollected > FHypopnea.RecoveryNeeded) {
      if (FHypopnea.Duration > FMinimumCandidate && FHypopnea.Duration < FHypopneaLimit) {
        AddHypopneaCandidate(Big, Seconds(FHypopnea.Start), Seconds(FHypopnea.Duration));
        FLastHypopneaStart = FHypopnea.Start;
        FLastHypopneaEnd = FHypopnea.End;
      }
      FHypopnea = {};
      return;
    }
    // Unlike in an apnea, a half-wave above the level counts with its full length, whatever its
    // regularity.
    FHypopnea.RecoveryCollected += FRecent[0].Position - FRecent[1].Position;
    return;
  }
  FHypopnea.End = N;
  FHypopnea.Duration = FHypopnea.End - FHypopnea.Start;
  if (FHypopnea.Duration > FHypopneaLimit) ResetBaseline(true);
}

void TCustomRespiratoryAnalysisSignal::StepBaseline(double Amplitude) {
  // No extreme was accepted as normal for more than 1500 s, so the old baseline is given up.
  if (FRecent[0].Position - FBaseline[0].Position > FHypopneaLimit) {
    ResetBaseline(true);
    return;
  }
  bool Normal = Amplitude > FNormalLower;
  if (Normal && !(Amplitude < FNormalUpper)) {
    // Steady breathing: the newest entries all lie after the hypopnea in progress (or the last reported one)
    // and most of them are normal.
    const int64_t After = FHypopnea.InProgress ? FHypopnea.Start : FLastHypopneaEnd;
    // Unusually large breaths enter the baseline only when at least 11 of the 15 half-waves before
    // this one were normal; a few sighs do not raise the levels. With a window full of zeros the
    // upper limit is 0, so the first breaths take this path too.
    bool AllAfter = true;
    for (size_t I = 0; I < 16; ++I) AllAfter = AllAfter && FPeakPeak[I].Position > After;
    int32_t NormalCount = 0;
    for (size_t I = 1; I <= 15; ++I)
      if (FPeakPeak[I].Amplitude > FNormalLower) ++NormalCount;
    Normal = AllAfter && NormalCount >= 11;
  }
  // Reduced breaths stay out of the baseline, so a long event does not lower the levels it is
  // measured by.
  if (!Normal) return;
  PushFront(FBaseline, FRecent[0]);
  FExtremeValues.Add(FRecent[0].Value);
  FHalfWaveLengths.Add(static_cast<double>(FBaseline[0].Position - FBaseline[1].Position));
  UpdateLevels();
}

void TCustomRespiratoryAnalysisSignal::AddCandidateEvent(int32_t Code, long double Onset, long double Duration) {
  AddEvent(std::make_unique<TEDFSignalAnalysisDetectedEvent>(MainCombiSignal(), Onset, Duration, Code));
  if (Debug()) AddDebugAnnotation(TextOfCode(Code), Onset, Duration);
}

void TRespiratoryFlowAnalysisSignal::AddApneaCandidate(bool BigBreath, long double Onset, long double Duration) {
  // The code matters later: JoinFollowOnEvents extends events with the plain code only, and the
  // big one can serve just as the partner that ends a join.
  AddCandidateEvent(BigBreath ? RespCodeApnoFlowBig : RespCodeApnoFlow, Onset, Duration);
}

void TRespiratoryFlowAnalysisSignal::AddHypopneaCandidate(bool BigBreath, long double Onset, long double Duration) {
  AddCandidateEvent(BigBreath ? RespCodeHypoFlowBig : RespCodeHypoFlow, Onset, Duration);
}

void TRespiratoryEffortAnalysisSignal::AddApneaCandidate(bool BigBreath, long double Onset, long double Duration) {
  AddCandidateEvent(BigBreath ? RespCodeApnoEffortBig : RespCodeApnoEffort, Onset, Duration);
}

}  // namespace quorvel

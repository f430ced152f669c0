// The stage-run converter and the analysis that drives it over one stage signal.
#include "viewer/analyses/core/imports/MarvekHypnogram.h"

#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/MessagePump.h"
#include "foundation/NumericHelpers.h"

namespace quorvel {

int32_t MarvekStageCode(int64_t Stage) {
  if (Stage < 0) return -1;
  if (Stage <= 6) return 1000 + static_cast<int32_t>(Stage);
  if (Stage == 9) return 1007;
  throw EConvertError(InvalidSleepStageText);
}

namespace {

// Value (a double inside the int range) rounded half away from zero, without a library call: this runs once
// per sample. Value minus its truncation is exact, so halves are judged exactly.
int64_t StageRoundedAwayFromZero(double Value) {
  const auto Whole = static_cast<int64_t>(Value);
  const double Fraction = Value - static_cast<double>(Whole);
  return Whole + (Fraction >= 0.5 ? 1 : (Fraction <= -0.5 ? -1 : 0));
}

// The index of the first value from From on that differs from Value (a NaN differs from every value), or the
// end of Values. Stage signals repeat a value for long runs: four values are compared at a time.
size_t StageRunEnd(std::span<const double> Values, size_t From, double Value) {
  size_t I = From;
#if defined(__SSE2__)
  const __m128d Run = _mm_set1_pd(Value);
  for (; I + 4 <= Values.size(); I += 4) {
    const __m128d Differs = _mm_or_pd(_mm_cmpneq_pd(_mm_loadu_pd(Values.data() + I), Run),
                                      _mm_cmpneq_pd(_mm_loadu_pd(Values.data() + I + 2), Run));
    if (_mm_movemask_pd(Differs) != 0) break;
  }
#endif
  while (I < Values.size() && Values[I] == Value) ++I;
  return I;
}

// The combination Index of Array when it holds samples; nullptr otherwise.
const TEDFSamplesCombiSignal* StageSignalOf(const TCustomEDFCombiSignalArray& Array, int32_t Index) {
  if (Index < 0 || Index >= Array.Count()) return nullptr;
  return dynamic_cast<const TEDFSamplesCombiSignal*>(&Array.Signals(Index));
}

}  // namespace

bool TMarvekHypnogramSignal::Initialise() {
  if (!TCustomEDFAnalysisSamplesInputSignal::Initialise()) return false;
  // A block of a stage signal often holds a single sample: the class-checking lookup is done here, once.
  // Without a sampled main combination the pointer stays empty and every block asks the array, which raises
  // as before.
  FSignal = StageSignalOf(CombiArray(), MainCombiSignal());
  return true;
}

bool TMarvekHypnogramSignal::ProcessBlock() {
  try {
    const TEDFSamplesCombiSignal& Signal =
        FSignal != nullptr ? *FSignal : CombiArray().SamplesSignal(MainCombiSignal());
    const auto Count = static_cast<size_t>(Signal.SampleCount());
    ConvertSamples(std::span<const double>(Signal.Samples().data(), Count));
    return true;
  } catch (const std::exception& E) {
    FLastError = E.what();
    return false;
  }
}

void TMarvekHypnogramSignal::ConvertSamples(std::span<const double> Values) {
  for (size_t I = 0; I < Values.size(); ++I) {
    const double Value = Values[I];
    // A run repeats one value: the values equal to the one that started or extended the run in progress
    // extend it without being checked and rounded once more (NaN never compares equal).
    if (Value == FRunValue && FRunLength > 0) {
      const size_t End = StageRunEnd(Values, I + 1, Value);
      FRunLength += static_cast<int32_t>(End - I);
      FSampleCounter += static_cast<int64_t>(End - I);
      I = End - 1;
      continue;
    }
    // Stages beyond the int range are invalid anyway; checking first keeps the conversion defined.
    if (!std::isfinite(Value) || Value >= 2147483647.0) throw EConvertError(InvalidSleepStageText);
    const int64_t Rounded = Value <= -2147483647.0 ? -1 : StageRoundedAwayFromZero(Value);
    // Every negative stage means "no stage": one run, no event.
    const auto Stage = static_cast<int32_t>(Rounded < 0 ? -1 : Rounded);
    if (Stage == FCurrentStage && FRunLength > 0) {
      ++FRunLength;
    } else {
      CloseRun();
      FCurrentStage = Stage;
      FRunStart = FSampleCounter;
      FRunLength = 1;
    }
    FRunValue = Value;
    ++FSampleCounter;
  }
}

void TMarvekHypnogramSignal::CloseRun() {
  if (FRunLength > 0 && FCurrentStage >= 0) {
    const int32_t Code = MarvekStageCode(FCurrentStage);
    AddEvent(std::make_unique<TEDFSignalAnalysisDetectedEvent>(-1, static_cast<long double>(FRunStart) * FEpochLength,
                                                               static_cast<long double>(FRunLength) * FEpochLength,
                                                               Code));
  }
  FRunLength = 0;
  FCurrentStage = -1;
}

void TMarvekHypnogramSignal::Reset(int32_t EpochSeconds) {
  FRunLength = 0;
  FCurrentStage = -1;
  FRunStart = 0;
  FEpochLength = EpochSeconds;
  FLastError.clear();
}

int32_t TMarvekHypToEDFplusConvertor::AddSignal(const std::string& Expression, const std::string& Label,
                                                const std::string&) {
  return AddInputSignal(InputSignalClass<TMarvekHypnogramSignal>(), Expression, Label, "");
}

bool TMarvekHypToEDFplusConvertor::Initialise() {
  if (!TCustomEDFSignalAnalysis::Initialise()) return false;
  for (int32_t I = 0; I < InputCount(); ++I) {
    auto& Input = static_cast<TMarvekHypnogramSignal&>(this->Input(I));
    const long double Rate = CombiArray().SamplesSignal(Input.MainCombiSignal()).SampleFrequency();
    // Above 2 Hz the epoch would round to 0 s and every event would collapse onto the start.
    const int64_t Epoch = Rate > 0 ? RoundAwayFromZero(1.0L / Rate) : 0;
    if (Epoch < 1 || Epoch > 2147483647) {
      Errors.Add(Format("Signal \"%s\" is not a hypnogram signal (sample rate %g Hz)",
                        {Input.Label(), static_cast<double>(Rate)}));
      return false;
    }
    Input.Reset(static_cast<int32_t>(Epoch));
  }
  return true;
}

bool TMarvekHypToEDFplusConvertor::Execute() {
  if (InputCount() != 1) return false;
  auto& Input = static_cast<TMarvekHypnogramSignal&>(this->Input(0));
  const IHPDateTime Start = GetStartDateTime();
  const IHPDateTime End = GetEndDateTime();
  if (!Start || !End) return false;
  SetReadWindow(Start, End);
  bool Failed = false;
  do {
    ProcessMessages();
    Failed = !Input.ProcessBlock();
    // A block may be one sample: the percentage is worked out only for someone who listens.
    if (OnProgress) Progress(EventCount(), "", ReadPercent());
  } while (!Failed && !Abort && CombiArray().ReadNext());
  if (Failed) {
    Errors.Add(Input.LastError());
    return false;
  }
  if (Abort) return false;
  try {
    Input.CloseRun();
  } catch (const std::exception& E) {
    Errors.Add(E.what());
    return false;
  }
  SetSortEvents(true);
  return PostProcessEvents();
}

}  // namespace quorvel

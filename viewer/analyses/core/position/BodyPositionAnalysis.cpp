// The window rule of the body-position analysis and its events.
#include "viewer/analyses/core/position/BodyPositionAnalysis.h"

#include <algorithm>
#include <cmath>

#include "foundation/Format.h"
#include "recording/signals/EDFCombiSignalArray.h"

namespace quorvel {

// Turns digital sensor values into one event per stretch of unchanged position. AddSignal gives
// each signal its ranges and tag, Initialise sizes counters and window, ProcessBlock decides
// window by window, and Finish closes the last stretch. Counters, current position and start live
// in the signal, so a window may span several blocks. PostProcessEvents then drops the short
// events.
bool TBodyPositionAnalysisSignal::Initialise() {
  if (!TEDFAnalysisInputSignal::Initialise()) return false;
  FCounters.assign(FRanges != nullptr ? FRanges->size() : 0, 0);
  FRate = CombiArray().SamplesSignal(MainCombiSignal()).SampleFrequency();
  const long double Window = std::nearbyintl(FRate * 3);
  FWindowLength = std::isfinite(Window) && Window > 0 ? static_cast<int64_t>(Window) : 0;
  FCurrentPosition.clear();
  FStart = 0;
  return true;
}

void TBodyPositionAnalysisSignal::AddPositionEvent(int64_t End) {
  AddEvent(std::make_unique<TEDFSignalAnalysisDetectedEvent>(FTag, FCurrentPosition,
                                                             static_cast<long double>(FStart) / FRate,
                                                             static_cast<long double>(End - FStart) / FRate));
}

bool TBodyPositionAnalysisSignal::ProcessBlock() {
  const TEDFSamplesCombiSignal& Signal = CombiArray().SamplesSignal(MainCombiSignal());
  const TDynDoubleArray& Samples = Signal.Samples();
  const auto Count = static_cast<size_t>(Signal.SampleCount());
  const size_t RangeCount = FCounters.size();
  for (size_t K = 0; K < Count; ++K) {
    const int64_t N = FSampleCounter;
    const double V = std::nearbyint(Samples[K]);
    // NaN and infinities count for no range, since casting them to an integer is undefined, but
    // they still advance the sample number.
    if (std::isfinite(V))
      for (size_t R = 0; R < RangeCount; ++R)
        if ((*FRanges)[R]->Holds(static_cast<int64_t>(V))) {
          ++FCounters[R];
          break;
        }
    // Sample N is already counted here: with a length of 30, the first decision rests on sample 0
    // alone, the next on samples 1 to 30.
    if (FWindowLength > 0 && N % FWindowLength == 0) {
      // The most frequent range wins; the earlier range wins a tie.
      size_t Best = RangeCount;
      for (size_t R = 0; R < RangeCount; ++R)
        if (FCounters[R] > 0 && (Best == RangeCount || FCounters[R] > FCounters[Best])) Best = R;
      const std::string& Position = Best < RangeCount ? (*FRanges)[Best]->Annotation() : BodyPositionUnknownText;
      std::fill(FCounters.begin(), FCounters.end(), 0);
      if (Position != FCurrentPosition) {
        if (!FCurrentPosition.empty()) AddPositionEvent(N - FWindowLength);
        // A change is dated one window back: decided at N = 60 with length 30, the old event ends
        // and the new one starts at 30. At N = 0 the difference is negative, hence the floor of 0.
        FStart = std::max<int64_t>(0, N - FWindowLength);
        FCurrentPosition = Position;
      }
    }
    FSampleCounter = N + 1;
  }
  return true;
}

bool TBodyPositionAnalysisSignal::Finish() {
  if (!TEDFAnalysisInputSignal::Finish()) return false;
  // Samples after the last decision go to the position in progress: with length 30 and 95 samples,
  // the event ends at 95, not 90.
  if (!FCurrentPosition.empty()) AddPositionEvent(FSampleCounter);
  return true;
}

void TBodyPositionAnalysis::AddRange(int32_t Lower, int32_t Upper, const std::string& Annotation) {
  FRanges.push_back(std::make_unique<TBodyPositionSignalRange>(Lower, Upper, Annotation));
}

int32_t TBodyPositionAnalysis::AddSignal(const std::string& Expression, const std::string& Label, const std::string&) {
  const int32_t Index = AddInputSignal(InputSignalClass<TBodyPositionAnalysisSignal>(), Expression, Label, "");
  auto& Position = static_cast<TBodyPositionAnalysisSignal&>(Input(Index));
  // The signal only points at this list. Ranges added after its Initialise have no counter and are
  // not matched.
  Position.FRanges = &FRanges;
  Position.FTag = Index;
  // The bands are digital values: the sensor's calibration must not be applied.
  if (auto* Samples = dynamic_cast<TEDFSamplesCombiSignal*>(&CombiArray().Signals(Position.MainCombiSignal()))) {
    Samples->SetCalibrationOff(true);
    Samples->Rebuild();
  }
  return Index;
}

bool TBodyPositionAnalysis::Initialise() {
  if (!TCustomEDFSignalAnalysis::Initialise()) return false;
  for (int32_t I = 0; I < InputCount(); ++I) {
    const auto& Position = static_cast<const TBodyPositionAnalysisSignal&>(Input(I));
    // With length 0, ProcessBlock would never decide a window. At 0.1 Hz, 0.3 samples round to 0.
    if (Position.WindowLength() <= 0) {
      Errors.Add(Format("Signal \"%s\" sample rate too low for body position analysis", {Position.Label()}));
      return false;
    }
  }
  return true;
}

bool TBodyPositionAnalysis::PostProcessEvents() {
  std::erase_if(Events(), [](const auto& Event) { return Event->Duration() < MinimumDuration; });
  return TCustomEDFSignalAnalysis::PostProcessEvents();
}

}  // namespace quorvel

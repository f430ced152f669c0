// The limb-movement detector and its post-processing.
#include "viewer/analyses/core/lm/LMAnalysis.h"

#include <algorithm>

#include "foundation/Format.h"
#include "foundation/MessagePump.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"

namespace quorvel {

// Any exception from Detect becomes false here, which Execute takes as the end of the run.
bool TLMAnalysisSignal::ProcessBlock() {
  try {
    Detect();
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The detector is a two-state machine: FMovementStart is -1 between movements and a sample number
// during one. That state and the sample counter outlive the block, so a movement may span several
// blocks.
void TLMAnalysisSignal::Detect() {
  const TEDFSamplesCombiSignal& Signal = CombiArray().SamplesSignal(MainCombiSignal());
  const TDynDoubleArray& Samples = Signal.Samples();
  const auto Count = static_cast<size_t>(Signal.SampleCount());
  for (size_t K = 0; K < Count; ++K) {
    const double X = Samples[K];
    const int64_t N = FSampleCounter;
    if (FMovementStart >= 0) {
      if (X >= FThreshold) {
        FLastAbove = N;
      } else if (N - FLastAbove > FGapSamples) {
        // The length runs to the last sample above the threshold, so the drop that closed the
        // movement is not counted. A movement of one sample has length 0 and gives no event.
        const long double Duration = static_cast<long double>(FLastAbove - FMovementStart) / FRate;
        if (Duration > 0)
          AddEvent(std::make_unique<TEDFSignalAnalysisDetectedEvent>(
              FInputIndex, static_cast<long double>(FMovementStart) / FRate, Duration, LMAnnotationCode));
        FMovementStart = -1;
      }
    } else if (X >= FThreshold) {
      FMovementStart = N;
      FLastAbove = N;
    }
    FSampleCounter = N + 1;
  }
}

int32_t TLMAnalysis::AddSignal(const std::string& Expression, const std::string& Label, const std::string&) {
  return AddInputSignal(InputSignalClass<TLMAnalysisSignal>(), Expression, Label, LMFilterText);
}

bool TLMAnalysis::Initialise() {
  Events().clear();
  if (InputCount() == 0) return false;
  CombiArray().FinishSignals();
  for (int32_t I = 0; I < InputCount(); ++I) {
    auto& Input = static_cast<TLMAnalysisSignal&>(this->Input(I));
    Input.SetEvents(&Events());
    Input.Initialise();
    Input.FMovementStart = -1;
    Input.FLastAbove = 0;
    Input.FThreshold = 0;
    Input.FInputIndex = I;
    const TEDFSamplesCombiSignal& Signal = CombiArray().SamplesSignal(Input.MainCombiSignal());
    Input.FRate = Signal.SampleFrequency();
    // A gap of 0.1 s at 256 Hz is 25.6 samples, which rounds to 26.
    Input.FGapSamples = RoundAwayFromZero(Input.FRate * static_cast<long double>(Gap));
    const std::string Dimension = Signal.GetPhysicalDimension();
    if (!Dimension.empty() && BaseDimension(Dimension) == "V")
      Input.FThreshold = ConvertDimensionValue("uV", Dimension, Threshold);
    // Written as negated comparisons so that a NaN is refused as well; a signal without a volt
    // dimension still has the threshold 0 set above.
    if (!(Input.FThreshold > 0) || !(Input.FRate > 0)) {
      Errors.Add(Format("Signal \"%s\" is not V calibrated", {Input.Label()}));
      return false;
    }
  }
  return CheckContinuousPeriod();
}

bool TLMAnalysis::Execute() {
  if (InputCount() == 0) return false;
  const IHPDateTime Start = GetStartDateTime();
  const IHPDateTime End = GetEndDateTime();
  if (!Start || !End) return false;
  PreRead(LMLeadIn);
  SetReadWindow(Start, End);
  bool Failed = false;
  do {
    ProcessMessages();
    for (int32_t I = 0; I < InputCount(); ++I)
      if (!Input(I).ProcessBlock()) {
        Failed = true;
        break;
      }
    Progress(EventCount(), "", ReadPercent());
  } while (!Abort && !Failed && CombiArray().ReadNext());
  if (Abort) Failed = true;
  if (!Failed && EventCount() > 0) {
    SetSortEvents(true);
    TCustomEDFSignalAnalysis::PostProcessEvents();
    Failed = !PostProcessEvents();
  }
  return !Failed;
}

bool TLMAnalysis::PostProcessEvents() {
  try {
    TDetectedEventList& List = Events();
    // Too short ones go; later movements of the same leg close behind are merged in.
    for (size_t I = 0; I < List.size();) {
      TEDFSignalAnalysisDetectedEvent& Event = *List[I];
      if (Event.Duration() < MinimumDuration) {
        List.erase(List.begin() + static_cast<std::ptrdiff_t>(I));
        continue;
      }
      // The end is read anew each time, so a merged movement reaches further: 10-11 s takes in one
      // at 11.4-12 s, and the next may then start as late as 12.5 s. A short one that is merged
      // here escapes the minimum duration check.
      for (size_t J = I + 1; J < List.size() && List[J]->Onset() <= Event.End() + MergeGap;) {
        if (List[J]->InputIndex() == Event.InputIndex()) {
          Event.SetDuration(List[J]->Onset() - Event.Onset() + List[J]->Duration());
          List.erase(List.begin() + static_cast<std::ptrdiff_t>(J));
        } else {
          ++J;
        }
      }
      ++I;
    }
    // A movement starting within the bilateral window after a kept one goes, whatever its leg.
    for (size_t I = 0; I < List.size(); ++I) {
      // The limit belongs to the kept movement alone. After one that ends at 6 s, another starting
      // at 6.4 s goes, and its own length does not push the limit of 6.5 s further.
      const long double Limit = List[I]->End() + BilateralWindow;
      while (I + 1 < List.size() && List[I + 1]->Onset() <= Limit)
        List.erase(List.begin() + static_cast<std::ptrdiff_t>(I) + 1);
    }
    // This comes last, so an overlong movement still removes its close followers before it goes
    // itself.
    std::erase_if(List, [this](const auto& Event) { return Event->Duration() > MaximumDuration; });
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace quorvel

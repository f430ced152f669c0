// The respiratory analysis: inputs by kind with their filters, the SaO2 parameters, and the chain.
#include "viewer/analyses/core/respiration/RespiratoryAnalysis.h"

#include "foundation/Format.h"
#include "viewer/analyses/core/respiration/RespiratoryAnalysisSignal.h"
#include "viewer/analyses/core/respiration/RespiratoryPostProcessing.h"
#include "viewer/analyses/core/spo2/SaO2Analysis.h"

namespace quorvel {

// Ties the detectors of flow, effort and SaO2 inputs to the post-processing chain. AddSignalOfKind
// picks the signal class for a kind and goes through AddInputSignal, which gives a breathing input
// its filter and an SaO2 input the current parameters. The parameters are stored here and copied
// into the SaO2 inputs, so they can be set before or after an input is added. Initialise checks
// the inputs and notes whether an effort belt exists; PostProcessEvents reads that note, so
// Initialise has to run first.
TRespiratoryAnalysis::TRespiratoryAnalysis() {
  SetLeadIn(100);
  SetSortEvents(true);
}

int32_t TRespiratoryAnalysis::AddFileSignalOfKind(int32_t FileIndex, int32_t SignalIndex, int32_t Kind) {
  return AddSignalOfKind(Format("%d:(%d)", {FileIndex, SignalIndex}), Kind);
}

int32_t TRespiratoryAnalysis::AddSignalOfKind(const std::string& Expression, int32_t Kind) {
  switch (Kind) {
    case rskFlow: return AddInputSignal(InputSignalClass<TRespiratoryFlowAnalysisSignal>(), Expression, "", "");
    case rskEffort: return AddInputSignal(InputSignalClass<TRespiratoryEffortAnalysisSignal>(), Expression, "", "");
    case rskSaO2: return AddInputSignal(InputSignalClass<TSaO2AnalysisSignal>(), Expression, "", "");
    default: throw ESignalAnalysis("Implementation error");
  }
}

int32_t TRespiratoryAnalysis::AddSignal(const std::string&, const std::string&, const std::string&) {
  throw ESignalAnalysis("Implementation error");
}

int32_t TRespiratoryAnalysis::AddInputSignal(const TEDFAnalysisInputSignalClass& Class, const std::string& Expression,
                                             const std::string& Label, const std::string&) {
  // The base step runs with an empty filter because the right filter depends on the sample rate,
  // which the input takes over only when its main signal is set.
  const int32_t Index = TCustomEDFSignalAnalysis::AddInputSignal(Class, Expression, Label, "");
  TCustomEDFAnalysisInputSignal& Input = this->Input(Index);
  if (auto* Breathing = dynamic_cast<TCustomRespiratoryAnalysisSignal*>(&Input)) {
    // A 50-Hz notch needs a rate of at least twice that frequency: 100 Hz gets the notch, 99 Hz
    // the band-pass alone. A rate of 0 also lands on the band-pass and is refused later by
    // Initialise.
    const bool Notch = Breathing->Rate() >= 100;
    CombiArray()
        .Signals(Input.MainCombiSignal())
        .SetFilterText(Notch ? RespiratoryNotchFilterText : RespiratoryFilterText);
  } else if (auto* SaO2 = dynamic_cast<TSaO2AnalysisSignal*>(&Input)) {
    SaO2->SetThresholdPercent(FDesaturationThreshold);
    SaO2->SetMinimumDuration(FDesaturationDurationMin);
    SaO2->SetValidMaximum(FSaO2ValidMaximum);
    SaO2->SetValidMinimum(FSaO2ValidMinimum);
  }
  return Index;
}

void TRespiratoryAnalysis::ApplySaO2Parameters() {
  for (int32_t I = 0; I < InputCount(); ++I)
    if (auto* SaO2 = dynamic_cast<TSaO2AnalysisSignal*>(&Input(I))) {
      SaO2->SetThresholdPercent(FDesaturationThreshold);
      SaO2->SetMinimumDuration(FDesaturationDurationMin);
      SaO2->SetValidMaximum(FSaO2ValidMaximum);
      SaO2->SetValidMinimum(FSaO2ValidMinimum);
    }
}

void TRespiratoryAnalysis::SetSaO2ValidMaximum(double Value) {
  // The new value is stored before it is pushed, since ApplySaO2Parameters reads the fields and
  // also serves inputs added later.
  FSaO2ValidMaximum = Value;
  ApplySaO2Parameters();
}

void TRespiratoryAnalysis::SetSaO2ValidMinimum(double Value) {
  FSaO2ValidMinimum = Value;
  ApplySaO2Parameters();
}

void TRespiratoryAnalysis::SetDesaturationDurationMin(double Seconds) {
  FDesaturationDurationMin = Seconds;
  ApplySaO2Parameters();
}

void TRespiratoryAnalysis::SetDesaturationThreshold(double Percent) {
  FDesaturationThreshold = Percent;
  ApplySaO2Parameters();
}

bool TRespiratoryAnalysis::Initialise() {
  if (!TCustomEDFSignalAnalysis::Initialise()) return false;
  // Cleared first, so that a belt from an earlier run does not make ClassifyFlowApneas expect
  // effort data.
  FHasEffortInput = false;
  for (int32_t I = 0; I < InputCount(); ++I) {
    if (dynamic_cast<TRespiratoryEffortAnalysisSignal*>(&Input(I)) != nullptr) FHasEffortInput = true;
    // Said here rather than as a failed first block without a reason (an annotation signal has no rate).
    if (auto* Breathing = dynamic_cast<TCustomRespiratoryAnalysisSignal*>(&Input(I));
        Breathing && !(Breathing->Rate() > 0)) {
      Errors.Add(Format("Signal \"%s\" has no sample rate", {Breathing->Label()}));
      return false;
    }
    if (auto* SaO2 = dynamic_cast<TSaO2AnalysisSignal*>(&Input(I))) {
      SaO2->SetValidMaximum(FSaO2ValidMaximum);
      SaO2->SetValidMinimum(FSaO2ValidMinimum);
      if (!InitialiseSaO2Input(*SaO2, Errors)) return false;
    }
  }
  return true;
}

bool TRespiratoryAnalysis::PostProcessEvents() {
  try {
    // An exception from a histogram becomes a plain false here and the chain is then not started.
    for (int32_t I = 0; I < InputCount(); ++I)
      if (auto* SaO2 = dynamic_cast<TSaO2AnalysisSignal*>(&Input(I))) SaO2->AddHistogramEvent();
  } catch (const std::exception&) {
    return false;
  }
  // The base step comes last because the chain replaces, recodes and removes events, and a failed
  // chain ends the run before it.
  if (!PostProcessRespiratoryEvents(Events(), FHasEffortInput)) return false;
  return TCustomEDFSignalAnalysis::PostProcessEvents();
}

}  // namespace quorvel

// Input and output signals of the analyses: the output FIFOs and their padding, the combination slots of the
// inputs and the debug annotations.
#include "viewer/analyses/core/framework/AnalysisSignals.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumericHelpers.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/signals/EDFCombiSignalArray.h"

namespace quorvel {

// Carries computed samples from the analysis inputs to their outputs: an input holds slots that
// index into the shared combination array and owns its outputs, and each output scales physical
// values to 16-bit digital ones and queues them in its FIFO. Initialise resets an input before the
// run, and Finish fills up the last record after it. Two settings depend on order: the samples per
// record must be set before Finish, which skips outputs where it is 0, and debug must be switched
// on before the main signal is set, as that call creates the debug outputs.
TEDFAnalysisSamplesOutputSignal::TEDFAnalysisSamplesOutputSignal(std::string Label, int16_t DigitalMinimum,
                                                                 std::string Description, std::string Reserved,
                                                                 std::string Prefiltering, double PhysicalMaximum,
                                                                 double PhysicalMinimum, std::string Dimension,
                                                                 int16_t DigitalMaximum, double SampleRate)
    : TCustomEDFAnalysisOutputSignal(AnalysisOutputSamples),
      FDigitalMaximum(DigitalMaximum),
      FDigitalMinimum(DigitalMinimum),
      FDimension(std::move(Dimension)),
      FPhysicalMaximum(PhysicalMaximum),
      FPhysicalMinimum(PhysicalMinimum),
      FPrefiltering(std::move(Prefiltering)),
      FReserved(std::move(Reserved)),
      FSampleRate(SampleRate),
      FLabel(std::move(Label)),
      FDescription(std::move(Description)) {}

void TEDFAnalysisSamplesOutputSignal::SetSamplesPerRecord(int32_t Count) {
  FSamplesPerRecord = Count;
  FFifo.SetCapacity(2 * Count);
}

int16_t TEDFAnalysisSamplesOutputSignal::PhysicalToDigital(double Value) const {
  const double PhysicalRange = FPhysicalMaximum - FPhysicalMinimum;
  // NaN has no digital counterpart, and equal physical limits would divide by zero below.
  if (std::isnan(Value) || PhysicalRange == 0) return FDigitalMinimum;
  // Linear scaling from the physical minimum: with -100 to 100 mapped on -1000 to 1000, the value
  // 50 gives -1000 + 150 * 2000 / 200 = 500.
  const long double Digital = FDigitalMinimum + (static_cast<long double>(Value) - FPhysicalMinimum) *
                                                    (static_cast<long double>(FDigitalMaximum) - FDigitalMinimum) /
                                                    PhysicalRange;
  const int64_t Rounded = RoundAwayFromZero(Digital);
  // Clamped in 64 bits before narrowing, since a value beyond the 16-bit range would otherwise
  // change in the cast. std::clamp needs its lower bound first, so min and max put the limits in
  // order even when the digital minimum is the larger one.
  return static_cast<int16_t>(std::clamp<int64_t>(Rounded, std::min(FDigitalMinimum, FDigitalMaximum),
                                                  std::max(FDigitalMinimum, FDigitalMaximum)));
}

TCustomEDFAnalysisInputSignal::TCustomEDFAnalysisInputSignal(TCustomEDFCombiSignalArray& Array) : FArray(Array) {}

bool TCustomEDFAnalysisInputSignal::Initialise() {
  FSampleCounter = 0;
  const int32_t Main = MainCombiSignal();
  // An unassigned slot holds -1, so an input without a main signal just gets its counter reset.
  if (Main >= 0 && Main < FArray.Count()) FArray.Signals(Main).SetSampleRangeMode(false);
  return true;
}

void TCustomEDFAnalysisInputSignal::SetCombiSignalIndex(int32_t Slot, int32_t Index) {
  if (Slot < 0 || Slot >= FSlotCount) throw ESignalAnalysis("Invalid combination slot");
  // Stored without a check against the array; Initialise does that for the main slot before using
  // it.
  FCombiSignalIndices[static_cast<size_t>(Slot)] = Index;
}

void TCustomEDFAnalysisInputSignal::SetSlotCount(int32_t Count) {
  // One slot is the least, because MainCombiSignal reads slot 0. Growing keeps the assigned
  // indices and fills up with -1: from one slot holding 4, a count of 3 gives 4, -1, -1.
  FSlotCount = std::max(Count, 1);
  FCombiSignalIndices.resize(static_cast<size_t>(FSlotCount), -1);
}

int32_t TCustomEDFAnalysisInputSignal::AddOutputSignal(const std::string& Label, int16_t DigitalMinimum,
                                                       const std::string& Description, const std::string& Reserved,
                                                       const std::string& Prefiltering, double PhysicalMaximum,
                                                       double PhysicalMinimum, const std::string& Dimension,
                                                       int16_t DigitalMaximum, double SampleRate) {
  // Held by pointer, so an output stays at its address while the vector grows.
  FOutputSignals.push_back(std::make_unique<TEDFAnalysisSamplesOutputSignal>(
      Label, DigitalMinimum, Description, Reserved, Prefiltering, PhysicalMaximum, PhysicalMinimum, Dimension,
      DigitalMaximum, SampleRate));
  return static_cast<int32_t>(FOutputSignals.size()) - 1;
}

void TCustomEDFAnalysisInputSignalDebug::SetMainCombiSignal(int32_t Index) {
  // The index is stored first, so that an override of CreateDebugOutputs can already read the main
  // signal.
  TCustomEDFAnalysisInputSignal::SetMainCombiSignal(Index);
  if (FDebug) CreateDebugOutputs();
}

void TCustomEDFAnalysisInputSignalDebug::AddDebugAnnotation(const std::string& Text, long double Onset,
                                                            long double Duration) {
  if (!FDebug || FDebugOutputSignals.empty() || FDebugAnnotations == nullptr) return;
  // The list takes the duration before the onset, the reverse of this method's own order.
  FDebugAnnotations->Add(Text, 0, Duration, Onset);
}

int32_t TCustomEDFAnalysisInputSignalDebug::AddDebugOutputSignal(
    const std::string& Label, int16_t DigitalMinimum, const std::string& Description, const std::string& Reserved,
    const std::string& Prefiltering, double PhysicalMaximum, double PhysicalMinimum, const std::string& Dimension,
    int16_t DigitalMaximum, double SampleRate) {
  FDebugOutputSignals.push_back(std::make_unique<TEDFAnalysisDebugOutputSignal>(
      Label, DigitalMinimum, Description, Reserved, Prefiltering, PhysicalMaximum, PhysicalMinimum, Dimension,
      DigitalMaximum, SampleRate));
  // Counts among the debug outputs alone, which are kept apart from OutputSignals.
  return static_cast<int32_t>(FDebugOutputSignals.size()) - 1;
}

bool TCustomEDFAnalysisSamplesInOutSignal::Finish() {
  for (const auto& Output : OutputSignals()) {
    TSmallIntFIFOBuffer& Fifo = Output->Fifo();
    const int32_t PerRecord = Output->SamplesPerRecord();
    // The test for 0 comes first because the remainder would otherwise divide by zero. A FIFO at a
    // whole number of records, an empty one included, gets no padding.
    if (PerRecord <= 0 || Fifo.Count() % PerRecord == 0) continue;
    // Physical zero need not be digital 0: with 0 to 100 mapped on -1000 to 1000 it is -1000. With
    // 250 samples queued and 100 per record, 50 of these are added.
    const auto Zero = static_cast<int16_t>(std::clamp<int32_t>(Output->PhysicalToDigital(0.0), -32767, 32767));
    while (Fifo.Count() % PerRecord != 0) Fifo.PushValue(Zero);
  }
  return true;
}

}  // namespace quorvel

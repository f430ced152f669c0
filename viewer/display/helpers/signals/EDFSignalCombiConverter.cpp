// The converters of screen sources and the sleep-stage conversion.

#include "viewer/display/helpers/signals/EDFSignalCombiConverter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/NumericHelpers.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/signals/CombiSleepStages.h"
#include "recording/signals/EDFAnnotationCombiSignal.h"

namespace quorvel {

// ---- TCustomEDFCombiSignalConverter ----

std::unique_ptr<TCustomEDFCombiSignalConverter> TCustomEDFCombiSignalConverter::Clone() const {
  std::unique_ptr<TCustomEDFCombiSignalConverter> Result = NewOfSameClass();
  CopyTo(*Result);
  return Result;
}

void TCustomEDFCombiSignalConverter::CopyTo(TCustomEDFCombiSignalConverter& Target) const {
  Target.SetSource(FSource);
  // Copied after SetSource, because TCustomToSamplesConverter::SetSource runs Reset, which sets
  // the output kind back to nothing. Both converters then refer to the same source object.
  Target.FOutputKind = FOutputKind;
}

void TCustomEDFCombiSignalConverter::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  if (FSource != nullptr) FSource->SetTimeWindow(Start, End);
}

void TCustomEDFCombiSignalConverter::SetTimeWindowDT(TDateTime Start, TDateTime End) {
  SetTimeWindow(THPDateTime::Create(Start), THPDateTime::Create(End));
}

bool TCustomEDFCombiSignalConverter::Process(const TDynIntegerArray* Argument) {
  if (FSource == nullptr) return false;
  // Cleared first, so that a source without samples does not leave the count of an earlier run
  // standing.
  FSampleCount = 0;
  bool Result = FSource->Process(Argument);
  // Convert's result replaces the source's when the source has something to convert; otherwise the
  // caller gets the source's own result.
  if (FSource->SampleCount() > 0) Result = Convert();
  return Result;
}

void TCustomEDFCombiSignalConverter::ResetFilters() {
  if (FSource != nullptr) FSource->ResetFilters();
}

// ---- TCustomToSamplesConverter ----

void TCustomToSamplesConverter::SetSource(TCustomEDFCombiSignal* Source) {
  TCustomEDFCombiSignalConverter::SetSource(Source);
  // Reset has to follow the assignment, since TSleepStageAnnotationToSampleConverter::Reset
  // inspects FSource to decide what the output is.
  Reset();
}

void TCustomToSamplesConverter::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  TCustomEDFCombiSignalConverter::SetTimeWindow(Start, End);
  FInvalid = false;
}

void TCustomToSamplesConverter::Reset() {
  FOutputKind = ConverterOutputNothing;
  FSampleFrequency = 0;
  FSampleCount64 = 0;
  FHasPhysicalRange = false;
  FDimension.clear();
  FPhysicalMax = 0;
  FPhysicalMin = 0;
}

void TCustomToSamplesConverter::GetSamples(TDynDoubleArray& Values) const {
  // While the converter is marked invalid, callers get an empty array although FSamples is kept;
  // the next SetTimeWindow lifts the mark.
  if (FInvalid)
    Values.clear();
  else
    Values = FSamples;
}

void TCustomToSamplesConverter::CopyTo(TCustomEDFCombiSignalConverter& Target) const {
  TCustomEDFCombiSignalConverter::CopyTo(Target);
  // The unchecked cast requires a target of this class or one derived from it. The fields below
  // are copied after the base part, whose SetSource would otherwise reset them; the samples
  // themselves are not copied.
  auto& T = static_cast<TCustomToSamplesConverter&>(Target);
  T.FHasPhysicalRange = FHasPhysicalRange;
  T.FDimension = FDimension;
  T.FPhysicalMax = FPhysicalMax;
  T.FPhysicalMin = FPhysicalMin;
  T.FSampleFrequency = FSampleFrequency;
}

// ---- TSleepStageAnnotationToSampleConverter ----

namespace {

// The sample value of a stage: W 0, 1 to 4, R 5, movement time 6, anything else 9 (unscored).
double SleepStageSampleValue(TSleepStage Stage) {
  // The cast relies on the numeric order of the stages from Wake to Movement, so adding or moving
  // enumerators changes the plotted values.
  return Stage >= TSleepStage::Wake && Stage <= TSleepStage::Movement ? static_cast<double>(Stage) : 9.0;
}

}  // namespace

void TSleepStageAnnotationToSampleConverter::Reset() {
  TCustomToSamplesConverter::Reset();
  // Without an annotation source, the output kind stays at nothing, as the inherited Reset left
  // it. The maximum of 9 leaves room for the value of unscored epochs, and the minimum stays 0.
  if (FSource != nullptr && dynamic_cast<TEDFAnnotationCombiSignal*>(FSource) != nullptr) {
    FOutputKind = ConverterOutputSamples;
    FHasPhysicalRange = true;
    FPhysicalMax = 9.0;
  }
}

bool TSleepStageAnnotationToSampleConverter::Process(const TDynIntegerArray* Argument) {
  // One window is converted once: further calls return false and leave the samples alone until
  // SetTimeWindow clears the flag.
  if (FConverted) return false;
  // A window that collects nothing has no hypnogram: nothing of the last window outlives it.
  ClearOutput();
  const bool Result = TCustomToSamplesConverter::Process(Argument);
  // Set only after the inherited Process has returned, so a conversion that raises is tried again
  // on the next call.
  FConverted = true;
  return Result;
}

void TSleepStageAnnotationToSampleConverter::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  TCustomToSamplesConverter::SetTimeWindow(Start, End);
  if (FSource != nullptr) FSource->ClearChanged();
  FConverted = false;
  Prepare();
  // Cleared again after Prepare, so that the next Process converts for the new window whatever
  // happened to the flag meanwhile.
  FConverted = false;
}

void TSleepStageAnnotationToSampleConverter::ClearOutput() {
  FHasData = false;
  FSampleCount = 0;
  FSampleCount64 = 0;
  FSamples.clear();
  FStageNotes.clear();
  FStartTime.reset();
  FEndTime.reset();
}

bool TSleepStageAnnotationToSampleConverter::Convert() {
  const auto* Signal = dynamic_cast<const TEDFAnnotationCombiSignal*>(FSource);
  if (Signal == nullptr) return false;
  // The samples of the last window go first: a conversion that raises leaves none.
  ClearOutput();
  // The file's whole hypnogram, as every reader of stages reads it; the window shows its part.
  TCombiSleepStages Read;
  // A refused hypnogram ends here by exception, with the output already empty and none of the
  // notes stored.
  if (!ReadCombiSleepStages(*Signal, false, false, Read)) throw ESleepStageFault(Read.Refusal);
  // The notes are taken over before the early returns below, so they are available even when the
  // window shows no epoch.
  for (const TCombiSleepStages::TNote& Note : Read.Notes) FStageNotes.push_back({Note.FileName, Note.Text});
  const TSleepStageEpochs& Epochs = Read.Epochs;
  // Returns true with FHasData still false: the conversion ran, but there is nothing to draw.
  if (Epochs.Empty() || !Read.Base || !Signal->WindowStart() || !Signal->WindowEnd()) return true;
  // The scored epochs the window shows.
  const long double From = Signal->WindowStart()->SecondsSince(Read.Base);
  const long double To = Signal->WindowEnd()->SecondsSince(Read.Base);
  int64_t First = 0;
  int64_t Last = -1;
  if (!Epochs.ScoredEpochsWithin(From, To, First, Last)) return true;
  // Last is inclusive. With First 2, Last 5 and an epoch of 30 seconds, there are 4 samples at
  // 1/30 Hz, which cover 120 seconds.
  const int64_t Count = Last - First + 1;
  FSampleCount = static_cast<int32_t>(Count);
  FSampleCount64 = Count;
  FSampleFrequency = 1.0L / static_cast<long double>(Epochs.Epoch);
  FHasData = true;
  FSamples.resize(static_cast<size_t>(Count));
  for (int64_t K = 0; K < Count; ++K)
    FSamples[static_cast<size_t>(K)] = SleepStageSampleValue(Epochs.StageOfEpoch(First + K));
  // The times come from the epochs, not from the window, so that each sample stays aligned with
  // its epoch. The end is the start of the epoch after Last: with First 2 and Last 5, the output
  // runs from the start of epoch 2 to the start of epoch 6.
  FStartTime = CopyHPDateTimePlusSeconds(Read.Base, Epochs.EpochStart(First));
  FEndTime = CopyHPDateTimePlusSeconds(Read.Base, Epochs.EpochStart(Last + 1));
  return true;
}

}  // namespace quorvel

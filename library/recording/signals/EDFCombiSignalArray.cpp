// Arrays of combination signals: the common window and the step that reads one data
// record per file for all combinations.

#include "recording/signals/EDFCombiSignalArray.h"

#include <algorithm>

#include "recording/signals/CombinationDefinition.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {

// ---- TCustomEDFCombiSignalArray ----

void TCustomEDFCombiSignalArray::ApplyWindowToSignals() {
  for (auto& Signal : FSignals) {
    Signal->ClearWindow();
    Signal->SetTimeWindow(FWindowStart, FWindowEnd);
  }
  // Both flags describe the window just replaced. Left set, FWindowChanged would make each
  // ReadNext apply the window again, and FFinished would keep TEDFCombiSignalArray::ReadNext
  // returning false.
  FWindowChanged = false;
  FFinished = false;
}

int32_t TCustomEDFCombiSignalArray::AddDefinition(const std::string& Text) {
  if (FFilesList == nullptr) return -1;
  const int32_t Kind = CombinationSignalKind(Text, FFilesList);
  if (Kind == CombiKindNone) return -1;
  // The signal joins FSignals before its text is parsed, so when SetDefinition throws it is
  // already in the list; the handler takes it out again and Count is as before.
  const int32_t Index = CreateSignal(Kind);
  if (Index < 0) return Index;
  try {
    FSignals[static_cast<size_t>(Index)]->SetDefinition(Text);
  } catch (...) {
    // A definition that cannot be built (different frequencies, ...) adds nothing.
    FSignals.erase(FSignals.begin() + Index);
    // FSampled holds raw pointers to signals owned by FSignals. The flag makes ReadRecords rebuild
    // it before it could use one to a freed signal.
    FSampledDirty = true;
    throw;
  }
  return Index;
}

void TCustomEDFCombiSignalArray::FinishSignals() {
  for (auto& Signal : FSignals) Signal->ResetFilters();
}

void TCustomEDFCombiSignalArray::Delete(int32_t I) {
  if (I < 0 || I >= Count()) throw ERangeError("Index out of range");
  // Later signals move down by one, so indices returned earlier by AddDefinition shift: after
  // Delete(1), the former signal 2 is signal 1.
  FSignals.erase(FSignals.begin() + I);
  FSampledDirty = true;
}

TEDFSamplesCombiSignal& TCustomEDFCombiSignalArray::SamplesSignal(int32_t I) const {
  auto* Signal = dynamic_cast<TEDFSamplesCombiSignal*>(&Signals(I));
  if (Signal == nullptr) throw EInvalidCast("Invalid class typecast");
  return *Signal;
}

TEDFAnnotationCombiSignal& TCustomEDFCombiSignalArray::AnnotationSignal(int32_t I) const {
  auto* Signal = dynamic_cast<TEDFAnnotationCombiSignal*>(&Signals(I));
  if (Signal == nullptr) throw EInvalidCast("Invalid class typecast");
  return *Signal;
}

void TCustomEDFCombiSignalArray::SetFilesList(TCustomEDFFilesList* List) {
  if (List == FFilesList) return;
  FFilesList = List;
  // The signals go with the old list, so the definitions have to be added again; the stored window
  // stays.
  Clear();
}

void TCustomEDFCombiSignalArray::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  FWindowStart = CopyHPDateTime(Start);
  FWindowEnd = CopyHPDateTime(End);
  ApplyWindowToSignals();
}

void TCustomEDFCombiSignalArray::SetStartTime(const IHPDateTime& Time) {
  FWindowStart = CopyHPDateTime(Time);
  // Only marking the change lets SetStartTime and SetEndTime be called one after the other, with
  // the signals seeing just the finished pair at the next ReadNext.
  FWindowChanged = true;
}

void TCustomEDFCombiSignalArray::SetEndTime(const IHPDateTime& Time) {
  FWindowEnd = CopyHPDateTime(Time);
  FWindowChanged = true;
}

bool TCustomEDFCombiSignalArray::AnyChanged() const {
  return std::any_of(FSignals.begin(), FSignals.end(), [](const auto& Signal) { return Signal->Changed(); });
}

void TCustomEDFCombiSignalArray::SetChanged(bool Value) {
  for (auto& Signal : FSignals) Signal->SetChanged(Value);
}

void TCustomEDFCombiSignalArray::SetSampleRangeMode(bool Value) {
  for (auto& Signal : FSignals) Signal->SetSampleRangeMode(Value);
}

void TCustomEDFCombiSignalArray::RestoreFilterStates() {
  for (auto& Signal : FSignals) Signal->RestoreFilterStates();
}

void TCustomEDFCombiSignalArray::ClearFilterStates() {
  for (auto& Signal : FSignals) Signal->ClearFilterStates();
}

bool TCustomEDFCombiSignalArray::UsesFile(const TCustomBaseEDFFile* File) const {
  return std::any_of(FSignals.begin(), FSignals.end(), [File](const auto& Signal) { return Signal->UsesFile(File); });
}

int32_t TCustomEDFCombiSignalArray::AppendSignal(std::unique_ptr<TCustomEDFCombiSignal> Signal) {
  // Only the files list is handed on here. A signal appended after SetTimeWindow gets the window
  // when it is next applied.
  Signal->SetFilesList(FFilesList);
  FSignals.push_back(std::move(Signal));
  FSampledDirty = true;
  return Count() - 1;
}

bool TCustomEDFCombiSignalArray::ReadRecords(bool Collected) {
  if (FSampledDirty) {
    FSampled.clear();
    for (const auto& Signal : FSignals)
      if (auto* Samples = dynamic_cast<TEDFSamplesCombiSignal*>(Signal.get())) FSampled.push_back(Samples);
    FSampledDirty = false;
  }
  const int32_t Files = FFilesList != nullptr ? FFilesList->Count() : 0;
  // -1 means that no combination needs a record of this file in this step.
  FNeeded.assign(static_cast<size_t>(Files), -1);
  bool AnyNeeded = false;
  for (const TEDFSamplesCombiSignal* Samples : FSampled) {
    const TDynIntegerArray& Next = Samples->NextRecord();
    for (size_t File = 0; File < Next.size() && File < FNeeded.size(); ++File) {
      if (Next[File] < 0) continue;
      int32_t& Needed = FNeeded[File];
      // The lowest request wins because files are read strictly forward. If two combinations need
      // records 7 and 5 of a file, 5 is read now and 7 stays for a later step.
      if (Needed < 0 || Next[File] < Needed) Needed = Next[File];
      AnyNeeded = true;
    }
  }
  if (AnyNeeded) {
    for (int32_t File = 0; File < Files; ++File) {
      const int32_t Record = FNeeded[static_cast<size_t>(File)];
      if (Record >= 0) FFilesList->Files(File)->ReadDataRecord(Record);
    }
  }
  // Every combination takes its step, also when nothing was read (which ends its range).
  bool Result = Collected;
  for (TEDFSamplesCombiSignal* Samples : FSampled)
    if (Samples->ConsumeRecords(FNeeded)) Result = true;
  if (!Result) FFinished = true;
  return Result;
}

// ---- TEDFCombiSamplesSignalArray ----

int32_t TEDFCombiSamplesSignalArray::CreateSignal(int32_t /*Kind*/) {
  return AppendSignal(std::make_unique<TEDFSamplesCombiSignal>());
}

bool TEDFCombiSamplesSignalArray::ReadNext() {
  if (FWindowChanged) {
    ApplyWindowToSignals();
    // False here means that readers must restart, not that the data has ended: FFinished is still
    // false, and the next call goes on to read because FWindowChanged is now clear.
    if (AnyChanged()) return false;
  }
  return ReadRecords(false);
}

// ---- TEDFCombiSignalArray ----

void TEDFCombiSignalArray::ApplyWindowToSignals() {
  TCustomEDFCombiSignalArray::ApplyWindowToSignals();
  FAnnotationsCollected = false;
}

int32_t TEDFCombiSignalArray::CreateSignal(int32_t Kind) {
  switch (Kind) {
    case CombiKindSamplesSignal: return AppendSignal(std::make_unique<TEDFSamplesCombiSignal>());
    case CombiKindAnnotationSignal: return AppendSignal(std::make_unique<TEDFAnnotationCombiSignal>());
    default: throw TEDFSignalCombiException("Invalid signaltype");
  }
}

bool TEDFCombiSignalArray::ReadNext() {
  if (FWindowChanged) {
    ApplyWindowToSignals();
    if (AnyChanged()) return false;
  }
  // Stays finished until a window is applied; neither SetChanged nor a newly added signal clears
  // the flag.
  if (FFinished) return false;
  bool Collected = false;
  if (!FAnnotationsCollected) {
    for (auto& Signal : FSignals) {
      // There is no early exit after a hit, as each annotation combination has to collect its own
      // part of the window.
      if (Signal->Kind() == CombiKindAnnotationSignal && Signal->Prepare()) Collected = true;
    }
    // Set even when nothing was found, so an empty window is not searched again at each step. An
    // array of annotation combinations alone returns true at most once per window, then false.
    FAnnotationsCollected = true;
  }
  return ReadRecords(Collected);
}

}  // namespace quorvel

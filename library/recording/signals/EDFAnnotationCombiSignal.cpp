// Collecting the annotations of a window for an annotation combination.

#include "recording/signals/EDFAnnotationCombiSignal.h"

#include <algorithm>

#include "foundation/NumericHelpers.h"
#include "recording/files/EDFFilesList.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/annotations/SleepStage.h"

namespace quorvel {

namespace {

// Onsets equal within the relative tolerance of extended numbers.
bool SameExtended(long double A, long double B) { return CompareFloatEps(A, B, 0) == 0; }

// The list order of equal onsets: non-negative keys ascend, negative keys come last.
bool OrderKeyLess(int32_t A, int32_t B) {
  if (A < 0) return false;
  if (B < 0) return true;
  return A < B;
}

}  // namespace

void TEDFAnnotationCombiSignal::AddSource(int32_t FileIndex, int32_t SignalIndex, bool Negate) {
  TCustomBaseEDFFile* File = FileOfIndex(FileIndex);
  if (dynamic_cast<TCustomEDFPlusFile*>(File) == nullptr)
    throw TEDFSignalCombiException("SourceFile is not an EDF+ file");
  if (SignalIndex < 0 || SignalIndex >= File->SignalCount())
    throw TEDFSignalCombiException("Signal number is out of range");
  if (!File->SignalInfo(SignalIndex).IsAnnotationSignal())
    throw TEDFSignalCombiException("Source signal is not an annotation signal");
  if (Negate) throw TEDFSignalCombiException("Invalid operator");
  AppendSource(std::make_unique<TEDFCombiAnnotationSignalSource>(File, Negate, SignalIndex));
}

TEDFCombiAnnotationSignalSource& TEDFAnnotationCombiSignal::Source(int32_t I) const {
  auto* Source = dynamic_cast<TEDFCombiAnnotationSignalSource*>(GetSource(I));
  if (Source == nullptr) throw TEDFSignalCombiException("Signal number is out of range");
  return *Source;
}

void TEDFAnnotationCombiSignal::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  TCustomEDFCombiSignal::SetTimeWindow(Start, End);
  FCollected.clear();
  FSampleCount = 0;
  FWindowSampleCount = 0;
  FChanged = FEnabled;
  FIsCollected = !FEnabled;
}

bool TEDFAnnotationCombiSignal::Process(const TDynIntegerArray* Argument) {
  if (Argument != nullptr) throw TEDFSignalCombiException("Invalid argument");
  return CollectAnnotations();
}

bool TEDFAnnotationCombiSignal::CollectAnnotations() {
  if (FIsCollected) return false;
  FFilterPattern.SetPattern(FFilterText);
  FCollected.clear();
  // Onsets count from each file's start; collected annotations of several files are
  // ordered on one time base, seconds from the window start.
  std::vector<long double> Times;
  if (FWindowStart && FWindowEnd) {
    const IHPDateTime ListEnd = FFilesList != nullptr ? FFilesList->GetEndTime() : nullptr;
    const bool EndsWithRecordings = ListEnd && FWindowEnd->Compare(ListEnd, opCmpEQ);
    for (int32_t I = 0; I < SourceCount(); ++I) {
      const TEDFCombiAnnotationSignalSource& S = Source(I);
      auto* File = dynamic_cast<TCustomEDFPlusFile*>(S.SourceFile());
      if (File == nullptr) continue;
      const IHPDateTime FileStart = THPDateTime::Create(File->FileInfo().StartDateTime());
      const long double Start = FWindowStart->SecondsSince(FileStart);
      const long double End = FWindowEnd->SecondsSince(FileStart);
      const long double FileOffset = -FWindowStart->SecondsSince(FileStart);
      TEDFplusAnnotationList& List = File->Annotations();
      // Annotations are read on first need: have every record up to the window end read.
      List.BlockIndexOfTime(End);
      TEDFPlusAnnotation* A = nullptr;
      // The walk starts at the first annotation that may still run at the window start.
      for (bool Found = List.FirstItemFrom(A, Start); Found && A != nullptr; Found = List.NextItem(A)) {
        const long double Onset = A->Onset();
        if (Onset > End && !(EndsWithRecordings && SameExtended(Onset, End))) break;
        if (A->AnnotationSignal() != S.AnnotationSignalNumber()) continue;
        const bool StartsInWindow = (Onset >= Start || SameExtended(Onset, Start)) &&
                                    (Onset < End || (EndsWithRecordings && SameExtended(Onset, End)));
        const bool RunsIntoWindow = Onset < Start && Start < Onset + A->Duration();
        if (!StartsInWindow && !RunsIntoWindow) continue;
        // A filter of stage texts selects them in any letter case, as every reader of stages reads them.
        if (!FFilterText.empty() && !AnnotationFilterSelects(FFilterPattern, A->Text())) continue;
        FCollected.push_back(A);
        Times.push_back(Onset + FileOffset);
      }
    }
  }
  std::vector<size_t> Order(FCollected.size());
  for (size_t I = 0; I < Order.size(); ++I) Order[I] = I;
  std::stable_sort(Order.begin(), Order.end(), [&](size_t X, size_t Y) {
    if (!SameExtended(Times[X], Times[Y])) return Times[X] < Times[Y];
    return OrderKeyLess(FCollected[X]->OrderKey(), FCollected[Y]->OrderKey());
  });
  std::vector<TEDFPlusAnnotation*> Sorted;
  Sorted.reserve(Order.size());
  for (const size_t I : Order) Sorted.push_back(FCollected[I]);
  FCollected = std::move(Sorted);
  FSampleCount = FWindowSampleCount = static_cast<int64_t>(FCollected.size());
  FIsCollected = true;
  return !FCollected.empty();
}

int32_t TEDFAnnotationCombiSignal::IndexOfCollected(const TEDFPlusAnnotation* Annotation) const {
  const auto It = std::find(FCollected.begin(), FCollected.end(), Annotation);
  return It == FCollected.end() ? -1 : static_cast<int32_t>(It - FCollected.begin());
}

void TEDFAnnotationCombiSignal::DeleteCollected(int32_t I) {
  if (I < 0 || I >= CollectedCount()) return;
  FCollected.erase(FCollected.begin() + I);
  FSampleCount = static_cast<int64_t>(FCollected.size());
}

}  // namespace quorvel

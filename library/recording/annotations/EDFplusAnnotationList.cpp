// The annotation list: sorted storage of the annotations, the data-record blocks, the
// cursor operations and the on-demand loading of the file list. Sorting merges what
// was added since the last sort into the sorted part, so that loading a recording
// record by record and walking it stay linear.
#include "recording/annotations/EDFplusAnnotationList.h"

#include "recording/annotations/SleepStage.h"
#include "recording/annotations/TALCodec.h"

#include "foundation/NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {

namespace {

using TLock = std::lock_guard<std::recursive_mutex>;

// Equal within max(1e-16, 1e-16 x the smaller magnitude): CompareFloatEps(A, B, 0) == 0,
// here where the compiler can inline it, since sorting asks it for every annotation.
bool SameValue(long double A, long double B) {
  return std::fabs(A - B) <= std::max(1e-16L, std::min(std::fabs(A), std::fabs(B)) * 1e-16L);
}

// Order keys: non-negative keys ascend, negative keys follow all of them and are equal
// among themselves.
bool KeyLess(int32_t A, int32_t B) {
  if (A < 0) return false;
  if (B < 0) return true;
  return A < B;
}

// A strict weak order on exact onsets, then keys; onsets within the extended
// tolerance are ordered by key afterwards (FixClusters).
bool ExactLess(const TAnnotationPtr& A, const TAnnotationPtr& B) {
  if (A->Onset() != B->Onset()) return A->Onset() < B->Onset();
  return KeyLess(A->OrderKey(), B->OrderKey());
}

bool SameTextIgnoringCase(const std::string& A, const std::string& B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I) {
    unsigned char X = static_cast<unsigned char>(A[I]);
    unsigned char Y = static_cast<unsigned char>(B[I]);
    if (X >= 'A' && X <= 'Z') X = static_cast<unsigned char>(X + 32);
    if (Y >= 'A' && Y <= 'Z') Y = static_cast<unsigned char>(Y + 32);
    if (X != Y) return false;
  }
  return true;
}

// Restores the saved internal cursor when a walk ends, also by an exception.
class TCursorGuard {
 public:
  explicit TCursorGuard(TCustomEDFplusAnnotationList& List) : FList(List) { FList.PushCursor(); }
  ~TCursorGuard() { FList.PopCursor(); }
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;

 private:
  TCustomEDFplusAnnotationList& FList;
};

}  // namespace

void TAnnotationDelete::operator()(TEDFPlusAnnotation* Annotation) const {
  if (Annotation == nullptr) return;
  if (!Annotation->FInSlab) {
    delete Annotation;
    return;
  }
  TCustomEDFplusAnnotationList* List = Annotation->FList;
  Annotation->~TEDFPlusAnnotation();
  List->FreeCell(Annotation);
}

// ---------------------------------------------------------------------------------
// TCustomEDFplusAnnotationList

TCustomEDFplusAnnotationList::TCustomEDFplusAnnotationList(long double RecordDuration)
    : FRecordDuration(RecordDuration) {}

TCustomEDFplusAnnotationList::~TCustomEDFplusAnnotationList() { DropAnnotations(); }

void* TCustomEDFplusAnnotationList::NewCell() {
  if (!FFreeCells.empty()) {
    void* Cell = FFreeCells.back();
    FFreeCells.pop_back();
    return Cell;
  }
  if (FSlabs.empty() || FSlabUsed == FSlabSize) {
    // Slabs grow with the list: a recording with a few annotations takes little room.
    FSlabSize = FSlabs.empty() ? 64 : std::min<size_t>(FSlabSize * 2, 4096);
    FSlabs.push_back(std::make_unique_for_overwrite<TAnnotationCell[]>(FSlabSize));
    FSlabUsed = 0;
  }
  return &FSlabs.back()[FSlabUsed++];
}

void TCustomEDFplusAnnotationList::FreeCell(void* Cell) noexcept {
  try {
    FFreeCells.push_back(static_cast<TAnnotationCell*>(Cell));
  } catch (...) {
    // The cell stays unused until the slabs go.
  }
}

void TCustomEDFplusAnnotationList::DropAnnotations() noexcept {
  // The annotations in cells are destroyed where they stand; their cells go with the
  // slabs rather than one by one to the free list.
  for (TAnnotationPtr& A : FItems) {
    if (A && A->FInSlab) {
      A->~TEDFPlusAnnotation();
      (void)A.release();
    }
  }
  FItems.clear();
  FFreeCells.clear();
  FSlabs.clear();
  FSlabSize = 0;
  FSlabUsed = 0;
}

int32_t TCustomEDFplusAnnotationList::Count() {
  FLastError = 0;
  TLock Guard(FAnnotationsLock);
  return static_cast<int32_t>(FItems.size());
}

TEDFPlusAnnotation* TCustomEDFplusAnnotationList::Items(int32_t Index) {
  TLock Guard(FAnnotationsLock);
  SortParsedLocked();
  if (Index < 0 || static_cast<size_t>(Index) >= FItems.size()) return nullptr;
  return FItems[static_cast<size_t>(Index)].get();
}

int32_t TCustomEDFplusAnnotationList::IndexOf(const TEDFPlusAnnotation* Annotation) {
  TLock Guard(FAnnotationsLock);
  SortParsedLocked();
  return IndexOfLocked(Annotation);
}

int32_t TCustomEDFplusAnnotationList::IndexOfLocked(const TEDFPlusAnnotation* Annotation) {
  if (Annotation == nullptr) return -1;
  size_t N = FItems.size();
  // The walks of the cursor operations ask for the annotation found last or its
  // neighbour.
  for (size_t I = FHint > 0 ? FHint - 1 : 0; I < N && I <= FHint + 1; ++I) {
    if (FItems[I].get() == Annotation) {
      FHint = I;
      return static_cast<int32_t>(I);
    }
  }
  if (FSortedCount == N && N > 0) {
    // Onsets within the tolerance of each other stand in key order rather than in
    // onset order: search the whole run of such onsets at the position found.
    auto It = std::lower_bound(FItems.begin(), FItems.end(), Annotation->Onset(),
                               [](const TAnnotationPtr& A, long double X) { return A->Onset() < X; });
    size_t L = static_cast<size_t>(It - FItems.begin());
    size_t B = L > 0 ? L - 1 : 0;
    while (B > 0 && SameValue(FItems[B - 1]->Onset(), FItems[B]->Onset())) --B;
    for (size_t I = B; I < N && (I <= L || SameValue(FItems[I - 1]->Onset(), FItems[I]->Onset())); ++I) {
      if (FItems[I].get() == Annotation) {
        FHint = I;
        return static_cast<int32_t>(I);
      }
    }
  }
  for (size_t I = 0; I < N; ++I) {
    if (FItems[I].get() == Annotation) {
      FHint = I;
      return static_cast<int32_t>(I);
    }
  }
  return -1;
}

bool TCustomEDFplusAnnotationList::IsModified() {
  TLock BlocksGuard(FBlocksLock);
  for (const auto& Block : FBlocks) {
    if (Block && Block->ModifiedFlag()) return true;
  }
  TLock Guard(FAnnotationsLock);
  for (const auto& A : FItems) {
    if (A->Modified()) return true;
  }
  return false;
}

bool TCustomEDFplusAnnotationList::AllBlocksLoaded() {
  int32_t N = BlockCount();
  TLock Guard(FBlocksLock);
  for (int32_t R = 0; R < N; ++R) {
    const TEDFPlusAnnotationDataBlock* Block = BlockLocked(R);
    if (Block == nullptr || !Block->Loaded()) return false;
  }
  return true;
}

int32_t TCustomEDFplusAnnotationList::Add(const std::string& Text, int32_t AnnotationSignal, long double Duration,
                                          long double Onset) {
  FLastError = 0;
  if (!IsTALTime(Onset)) {
    FLastError = AnnListErrAddFailed;
    return -1;
  }
  int32_t R = BlockIndexOfTime(Onset);
  if (R < 0) {
    FLastError = AnnListErrNoBlock;
    return -1;
  }
  return AddToBlock(R, Text, AnnotationSignal, Duration, Onset);
}

int32_t TCustomEDFplusAnnotationList::AddToBlock(int32_t DataRecord, const std::string& Text, int32_t AnnotationSignal,
                                                 long double Duration, long double Onset) {
  if (!IsValidAnnotationText(Text)) {
    FLastError = AnnListErrAddFailed;
    return -1;
  }
  // The gate judges the text the annotation will hold, which the file will read back.
  RequireStageGate(AnnotationTextAsRead(Text), "added");
  try {
    if (!IsTALTime(Onset) || !IsTALTime(Duration)) {
      FLastError = AnnListErrAddFailed;
      return -1;
    }
    TEDFPlusAnnotationDataBlock* Block = GetBlock(DataRecord);
    if (Block == nullptr) {
      // An annotation without a block would never be written back.
      FLastError = AnnListErrAddFailed;
      return -1;
    }
    TLock BlocksGuard(FBlocksLock);
    TLock Guard(FAnnotationsLock);
    FItems.emplace_back(new TEDFPlusAnnotation(this, AnnotationSignal, Text, Duration, Onset, DataRecord));
    ++FStructureVersion;
    FMaxDuration = std::max(FMaxDuration, Duration);
    NoteAppendedEnd();
    TEDFPlusAnnotation* Added = FItems.back().get();
    Block->FModified = true;
    if (Updating()) return static_cast<int32_t>(FItems.size() - 1);
    SortLocked();
    return IndexOfLocked(Added);
  } catch (...) {
    FLastError = AnnListErrAddFailed;
    return -1;
  }
}

int32_t TCustomEDFplusAnnotationList::AddCopy(const TEDFPlusAnnotation& Annotation, long double Shift) {
  return Add(Annotation.Text(), Annotation.AnnotationSignal(), Annotation.Duration(), Annotation.Onset() + Shift);
}

TEDFPlusAnnotation* TCustomEDFplusAnnotationList::AddExactCopy(const TEDFPlusAnnotation& Annotation) {
  TEDFPlusAnnotation* Copy = nullptr;
  // Inside a bracket the copy stands where it was appended until the key is set; the sort at the bracket's end
  // places it by onset and key.
  BeginUpdate();
  try {
    int32_t At = AddToBlock(Annotation.DataRecord(), Annotation.Text(), Annotation.AnnotationSignal(),
                            Annotation.Duration(), Annotation.Onset());
    if (At < 0) At = Add(Annotation.Text(), Annotation.AnnotationSignal(), Annotation.Duration(), Annotation.Onset());
    if (At >= 0) {
      TLock Guard(FAnnotationsLock);
      Copy = FItems[static_cast<size_t>(At)].get();
      Copy->FOrderKey = Annotation.OrderKey();
    }
  } catch (...) {
    EndUpdate();
    throw;
  }
  EndUpdate();
  return Copy;
}

int32_t TCustomEDFplusAnnotationList::EraseLocked(size_t Index) {
  TEDFPlusAnnotation* Gone = FItems[Index].get();
  int32_t Record = Gone->DataRecord();
  if (FCursor == Gone) FCursor = nullptr;
  for (auto& Saved : FCursorStack) {
    if (Saved == Gone) Saved = nullptr;
  }
  FItems.erase(FItems.begin() + static_cast<ptrdiff_t>(Index));
  ++FStructureVersion;
  FLastEndKnown = false;
  if (Index < FSortedCount) --FSortedCount;
  return Record;
}

void TCustomEDFplusAnnotationList::Delete(int32_t Index) {
  int32_t Record;
  {
    TLock Guard(FAnnotationsLock);
    SortParsedLocked();
    if (Index < 0 || static_cast<size_t>(Index) >= FItems.size()) return;
    RequireStageGate(FItems[static_cast<size_t>(Index)]->Text(), "removed");
    Record = EraseLocked(static_cast<size_t>(Index));
  }
  MarkRecordsModified({Record});
}

int32_t TCustomEDFplusAnnotationList::Remove(const TEDFPlusAnnotation* Annotation) {
  int32_t Index;
  int32_t Record;
  {
    TLock Guard(FAnnotationsLock);
    SortParsedLocked();
    Index = IndexOfLocked(Annotation);
    if (Index < 0) return -1;
    RequireStageGate(Annotation->Text(), "removed");
    Record = EraseLocked(static_cast<size_t>(Index));
  }
  MarkRecordsModified({Record});
  return Index;
}

int32_t TCustomEDFplusAnnotationList::IndexOfEqual(const TEDFPlusAnnotation& Annotation) {
  TLock Guard(FAnnotationsLock);
  SortParsedLocked();
  for (size_t I = 0; I < FItems.size(); ++I) {
    const TEDFPlusAnnotation& A = *FItems[I];
    if (A.Onset() > Annotation.Onset() && !SameValue(A.Onset(), Annotation.Onset())) break;
    if (SameValue(A.Onset(), Annotation.Onset()) && SameValue(A.Duration(), Annotation.Duration()) &&
        A.AnnotationSignal() == Annotation.AnnotationSignal() && SameTextIgnoringCase(A.Text(), Annotation.Text())) {
      return static_cast<int32_t>(I);
    }
  }
  return -1;
}

void TCustomEDFplusAnnotationList::RemoveDuplicates(bool IgnoreSignal) {
  std::vector<int32_t> Records;
  {
    TLock Guard(FAnnotationsLock);
    SortParsedLocked();
  }
  const auto Duplicates = [IgnoreSignal](const TEDFPlusAnnotation& A, const TEDFPlusAnnotation& B) {
    return SameValue(A.Duration(), B.Duration()) && A.Text() == B.Text() &&
           (IgnoreSignal || A.AnnotationSignal() == B.AnnotationSignal());
  };
  if (FStagesGuarded && FStageGateOpen == 0) {
    // A repeated stage would go: refused before anything goes.
    TLock Guard(FAnnotationsLock);
    for (size_t I = 0; I < FItems.size(); ++I)
      for (size_t J = I + 1; J < FItems.size() && SameValue(FItems[J]->Onset(), FItems[I]->Onset()); ++J)
        if (Duplicates(*FItems[I], *FItems[J])) RequireStageGate(FItems[J]->Text(), "removed");
  }
  BeginUpdate();
  {
    TLock Guard(FAnnotationsLock);
    for (size_t I = 0; I < FItems.size(); ++I) {
      size_t J = I + 1;
      while (J < FItems.size() && SameValue(FItems[J]->Onset(), FItems[I]->Onset())) {
        if (Duplicates(*FItems[I], *FItems[J])) {
          Records.push_back(EraseLocked(J));
        } else {
          ++J;
        }
      }
    }
  }
  EndUpdate();
  MarkRecordsModified(Records);
}

void TCustomEDFplusAnnotationList::RequireStageGate(std::string_view Text, const char* What) const {
  if (!FStagesGuarded || FStageGateOpen > 0 || SleepStageOfText(Text) == TSleepStage::None) return;
  throw EProgram("The sleep stage \"" + std::string(Text) + "\" was to be " + What +
                 " outside the gate of sleep-stage edits; the scoring file's stages change only through it");
}

void TCustomEDFplusAnnotationList::BeginUpdate() { ++FUpdateCount; }

void TCustomEDFplusAnnotationList::EndUpdate() {
  int32_t Before = FUpdateCount.load();
  while (Before > 0 && !FUpdateCount.compare_exchange_weak(Before, Before - 1)) {
  }
  if (Before == 1) {
    TLock Guard(FAnnotationsLock);
    SortLocked();
  }
}

void TCustomEDFplusAnnotationList::SortParsed() {
  TLock Guard(FAnnotationsLock);
  SortParsedLocked();
}

void TCustomEDFplusAnnotationList::FixClusters(size_t From, size_t To) {
  size_t I = From;
  while (I < To) {
    size_t J = I + 1;
    while (J < To && SameValue(FItems[J - 1]->Onset(), FItems[J]->Onset())) ++J;
    if (J - I > 1) {
      std::stable_sort(
          FItems.begin() + static_cast<ptrdiff_t>(I), FItems.begin() + static_cast<ptrdiff_t>(J),
          [](const TAnnotationPtr& A, const TAnnotationPtr& B) { return KeyLess(A->OrderKey(), B->OrderKey()); });
    }
    I = J;
  }
}

bool TCustomEDFplusAnnotationList::AddedFollowInOrder() const {
  const size_t Mid = FSortedCount;
  const size_t N = FItems.size();
  for (size_t I = Mid + 1; I < N; ++I) {
    if (!ExactLess(FItems[I - 1], FItems[I])) return false;
  }
  if (Mid == 0) return true;
  // The sorted part stands in exact order but for its runs of near-equal onsets, which
  // stand in key order: every annotation of its last run must come before the first
  // one added, and the last one must not be near it.
  const auto& Added = FItems[Mid];
  if (SameValue(FItems[Mid - 1]->Onset(), Added->Onset())) return false;
  for (size_t J = Mid; J-- > 0;) {
    if (!ExactLess(FItems[J], Added)) return false;
    if (J == 0 || !SameValue(FItems[J - 1]->Onset(), FItems[J]->Onset())) break;
  }
  return true;
}

bool TCustomEDFplusAnnotationList::InsertionPointNearEnd(size_t& Place) const {
  constexpr size_t MaxSteps = 64;
  const size_t Mid = FSortedCount;
  const auto& Added = FItems[Mid];
  size_t P = Mid;
  for (size_t Steps = 0; P > 0 && ExactLess(Added, FItems[P - 1]); --P) {
    if (++Steps > MaxSteps) return false;
  }
  // Everything before P must come before the added one too. Runs of near-equal onsets
  // stand in key order, so their exact onsets may go down: the run that ends at P - 1
  // is checked whole; the runs before it lie wholly below it.
  for (size_t J = P, Steps = 0; J > 0; --J) {
    if (ExactLess(Added, FItems[J - 1])) return false;
    if (J == 1 || !SameValue(FItems[J - 2]->Onset(), FItems[J - 1]->Onset())) break;
    if (++Steps > MaxSteps) return false;
  }
  Place = P;
  return true;
}

void TCustomEDFplusAnnotationList::SortLocked() {
  const size_t N = FItems.size();
  FParsedUnsorted = false;
  if (FSortedCount >= N) {
    FSortedCount = N;
    return;
  }
  ++FStructureVersion;
  auto Begin = FItems.begin();
  if (AddedFollowInOrder()) {
    // Sorting and merging would leave everything where it stands (the order of what was
    // added is strict, so unique): only the added runs of near-equal onsets may need
    // their keys ordered.
    FSortWork += N - FSortedCount;
    FixClusters(FSortedCount, N);
    FSortedCount = N;
    return;
  }
  if (FSortedCount == 0) {
    // The leading annotations that stand in order (records read in time order) count as
    // sorted once their runs of near-equal onsets are in key order; only the rest is
    // sorted and merged in.
    const auto Lead = static_cast<size_t>(std::is_sorted_until(Begin, FItems.end(), ExactLess) - Begin);
    FixClusters(0, Lead);
    FSortWork += Lead;
    FSortedCount = Lead;
    if (Lead == N) return;
  }
  // Sort what was added and merge it into the sorted part from the first place where
  // it belongs (backed up to the start of a run of equal onsets). Only the runs of
  // equal onsets up to the last added annotation can change their key order. The sort
  // is stable: annotations that compare equal (the same onset and order key) keep the
  // order in which they were added, as the merge keeps them; what was added in order
  // (records read in time order) needs none.
  const size_t Mid = FSortedCount;
  if (!std::is_sorted(Begin + static_cast<ptrdiff_t>(Mid), FItems.end(), ExactLess)) {
    std::stable_sort(Begin + static_cast<ptrdiff_t>(Mid), FItems.end(), ExactLess);
  }
  // A binary search over the whole list touches an annotation per step far apart in
  // memory; most additions go near the end.
  size_t P = 0;
  if (!InsertionPointNearEnd(P)) {
    P = static_cast<size_t>(std::upper_bound(Begin, Begin + static_cast<ptrdiff_t>(Mid), FItems[Mid], ExactLess) -
                            Begin);
  }
  long double Reference = FItems[Mid]->Onset();
  while (P > 0 && SameValue(FItems[P - 1]->Onset(), Reference)) {
    Reference = FItems[P - 1]->Onset();
    --P;
  }
  FSortWork += N - P;
  FScratch.clear();
  FScratch.reserve(N - P);
  size_t I = P;
  size_t J = Mid;
  size_t LastAdded = 0;
  while (I < Mid && J < N) {
    // An added annotation goes after every one of its run of near-equal onsets: the run stands in key order, not in
    // exact order, and of annotations with one key the one added later stays later (the later of two stages with one
    // onset counts).
    if (ExactLess(FItems[J], FItems[I]) && !SameValue(FItems[J]->Onset(), FItems[I]->Onset())) {
      LastAdded = FScratch.size();
      FScratch.push_back(std::move(FItems[J++]));
    } else {
      FScratch.push_back(std::move(FItems[I++]));
    }
  }
  while (I < Mid) FScratch.push_back(std::move(FItems[I++]));
  while (J < N) {
    LastAdded = FScratch.size();
    FScratch.push_back(std::move(FItems[J++]));
  }
  std::move(FScratch.begin(), FScratch.end(), Begin + static_cast<ptrdiff_t>(P));
  FScratch.clear();
  size_t From = P;
  while (From > 0 && SameValue(FItems[From - 1]->Onset(), FItems[From]->Onset())) --From;
  size_t To = P + LastAdded + 1;
  while (To < N && SameValue(FItems[To - 1]->Onset(), FItems[To]->Onset())) ++To;
  FixClusters(From, To);
  FSortedCount = N;
}

void TCustomEDFplusAnnotationList::DurationChanging(long double Duration) {
  TLock Guard(FAnnotationsLock);
  FMaxDuration = std::max(FMaxDuration, Duration);
  FLastEndKnown = false;
}

void TCustomEDFplusAnnotationList::NoteAppendedEnd() {
  if (!FLastEndKnown) return;
  const long double End = FItems.back()->Onset() + FItems.back()->Duration();
  if (FItems.size() == 1 || End > FLastEnd) FLastEnd = End;
}

void TCustomEDFplusAnnotationList::OnsetChanging(TEDFPlusAnnotation* Annotation, long double Onset) {
  TLock Guard(FAnnotationsLock);
  FLastEndKnown = false;
  int32_t Index = IndexOfLocked(Annotation);
  Annotation->FOnset = Onset;
  if (Index >= 0) FSortedCount = std::min(FSortedCount, static_cast<size_t>(Index));
}

const std::vector<TEDFPlusAnnotation*>& TCustomEDFplusAnnotationList::RecordGroupLocked(int32_t DataRecord) {
  SortParsedLocked();
  if (FGroupsVersion != FStructureVersion) {
    FGroups.clear();
    for (const auto& A : FItems) {
      if (A->DataRecord() < 0) continue;
      size_t R = static_cast<size_t>(A->DataRecord());
      if (R >= FGroups.size()) FGroups.resize(R + 1);
      FGroups[R].push_back(A.get());
    }
    FGroupsVersion = FStructureVersion;
  }
  static const std::vector<TEDFPlusAnnotation*> None;
  if (DataRecord < 0 || static_cast<size_t>(DataRecord) >= FGroups.size()) return None;
  return FGroups[static_cast<size_t>(DataRecord)];
}

void TCustomEDFplusAnnotationList::ClearModifiedOfRecord(int32_t DataRecord) {
  TLock Guard(FAnnotationsLock);
  for (TEDFPlusAnnotation* A : RecordGroupLocked(DataRecord)) A->FModified = false;
}

bool TCustomEDFplusAnnotationList::AnyModifiedInRecord(int32_t DataRecord) {
  TLock Guard(FAnnotationsLock);
  for (const TEDFPlusAnnotation* A : RecordGroupLocked(DataRecord)) {
    if (A->Modified()) return true;
  }
  return false;
}

TEDFPlusAnnotation* TCustomEDFplusAnnotationList::AppendParsed(TEDFPlusAnnotationDataBlock& Block, std::string Text,
                                                               int32_t AnnotationSignal, long double Duration,
                                                               long double Onset) {
  // Room first (growing as a push does), so that the push below cannot throw and leave
  // an annotation without an owner.
  if (FItems.size() == FItems.capacity()) FItems.reserve(std::max<size_t>(64, 2 * FItems.size()));
  void* Cell = NewCell();
  auto* Annotation =
      new (Cell) TEDFPlusAnnotation(this, AnnotationSignal, std::move(Text), Duration, Onset, Block.DataRecord());
  Annotation->FInSlab = true;
  FItems.emplace_back(Annotation);
  ++FStructureVersion;
  FParsedUnsorted = true;
  FMaxDuration = std::max(FMaxDuration, Duration);
  NoteAppendedEnd();
  return FItems.back().get();
}

std::vector<const TEDFPlusAnnotation*> TCustomEDFplusAnnotationList::AnnotationsOfRecordLocked(
    int32_t DataRecord, int32_t AnnotationSignal) {
  std::vector<const TEDFPlusAnnotation*> Result;
  for (const TEDFPlusAnnotation* A : RecordGroupLocked(DataRecord)) {
    if (A->AnnotationSignal() == AnnotationSignal) Result.push_back(A);
  }
  return Result;
}

void TCustomEDFplusAnnotationList::MarkRecordsModified(const std::vector<int32_t>& Records) {
  TLock Guard(FBlocksLock);
  for (int32_t R : Records) {
    TEDFPlusAnnotationDataBlock* Block = BlockLocked(R);
    if (Block != nullptr) Block->FModified = true;
  }
}

TEDFPlusAnnotationDataBlock* TCustomEDFplusAnnotationList::BlockLocked(int32_t DataRecord) const {
  if (DataRecord < 0 || static_cast<size_t>(DataRecord) >= FBlocks.size()) return nullptr;
  return FBlocks[static_cast<size_t>(DataRecord)].get();
}

bool TCustomEDFplusAnnotationList::SetBlockOnset(int32_t DataRecord, long double Onset) {
  FLastError = 0;
  if (DataRecord < 0) return false;
  TLock Guard(FBlocksLock);
  size_t R = static_cast<size_t>(DataRecord);
  if (R >= FBlocks.size()) {
    if (R + 1 > FBlocks.capacity()) FBlocks.reserve(((R + 1 + 1023) / 1024) * 1024 + 1);
    FBlocks.resize(R + 1);
  }
  if (FBlocks[R]) {
    FBlocks[R]->SetRecordOnset(Onset);
  } else {
    FBlocks[R] = std::make_unique<TEDFPlusAnnotationDataBlock>(this, Onset, DataRecord);
    FBlocks[R]->FModified = true;
    BlocksChanged();
  }
  return true;
}

bool TCustomEDFplusAnnotationList::AddContinuousBlocks(int32_t First, int32_t Count, long double Onset) {
  bool Result = true;
  for (int32_t I = 0; I < Count; ++I) {
    Result = SetBlockOnset(First + I, Onset + static_cast<long double>(I) * FRecordDuration) && Result;
  }
  return Result;
}

void TCustomEDFplusAnnotationList::VisitBlocks(
    int32_t From, int32_t To,
    const std::function<bool(int32_t DataRecord, const TEDFPlusAnnotationDataBlock* Block)>& Visit) {
  constexpr size_t Ahead = 16;
  TLock Guard(FBlocksLock);
  for (int32_t R = std::max(From, 0); R < To; ++R) {
    const auto I = static_cast<size_t>(R);
    if (I + Ahead < FBlocks.size() && FBlocks[I + Ahead]) __builtin_prefetch(FBlocks[I + Ahead].get());
    if (!Visit(R, I < FBlocks.size() ? FBlocks[I].get() : nullptr)) return;
  }
}

bool TCustomEDFplusAnnotationList::BlockExists(int32_t DataRecord) {
  TLock Guard(FBlocksLock);
  return BlockLocked(DataRecord) != nullptr;
}

long double TCustomEDFplusAnnotationList::FirstAnnotationOffset() {
  TEDFPlusAnnotation* A = nullptr;
  return FirstItem(A) ? A->Onset() : 0;
}

long double TCustomEDFplusAnnotationList::LastAnnotationEndOffset() {
  if (CanReadMoreBlocks()) {
    // A walk over every annotation would read every record: they are read at once,
    // without a cursor walk (which would sort in what each step read).
    TEDFPlusAnnotation* Last = nullptr;
    LastItem(Last);
  }
  TLock Guard(FAnnotationsLock);
  if (FItems.empty()) return 0;
  if (!FLastEndKnown) {
    FLastEnd = FItems.front()->Onset() + FItems.front()->Duration();
    for (const auto& A : FItems) FLastEnd = std::max(FLastEnd, A->Onset() + A->Duration());
    FLastEndKnown = true;
  }
  return FLastEnd;
}

IHPDateTime TCustomEDFplusAnnotationList::GetFirstAnnotationTime() {
  TEDFPlusAnnotation* A = nullptr;
  if (FirstItem(A)) return CopyHPDateTimePlusSeconds(FStartDateTime, A->Onset());
  return CopyHPDateTime(FStartDateTime);
}

IHPDateTime TCustomEDFplusAnnotationList::GetLastAnnotationEndTime() {
  TEDFPlusAnnotation* A = nullptr;
  {
    TCursorGuard Cursor(*this);
    if (!FirstItem(A)) return CopyHPDateTime(FStartDateTime);
  }
  return CopyHPDateTimePlusSeconds(FStartDateTime, LastAnnotationEndOffset());
}

int32_t TCustomEDFplusAnnotationList::BlockIndexOfDateTime(const IHPDateTime& T) {
  if (!T || !FStartDateTime) return -1;
  return BlockIndexOfTime(T->SecondsSince(FStartDateTime));
}

void TCustomEDFplusAnnotationList::SetStartDateTime(const IHPDateTime& T) {
  FLastError = 0;
  if (T && FStartDateTime && T->Compare(FStartDateTime, opCmpEQ)) return;
  if (!T || !FStartDateTime || BlockCount() == 0) {
    FStartDateTime = CopyHPDateTime(T);
    return;
  }
  const long double D = T->SecondsSince(FStartDateTime);
  const long double Duration = FRecordDuration;
  {
    TEDFPlusAnnotation* First = nullptr;
    if (D > 0 && FirstItem(First) && First->Onset() < D) throw EEDFplusTAL("Unable to perform requested operation");
  }
  // Every record takes part: a file list reads the blocks it has not read yet.
  int32_t Count = BlockCount();
  for (int32_t R = 0; R < Count; ++R) GetBlock(R);

  TLock BlocksGuard(FBlocksLock);
  FBlocksReadThrough = 0;
  auto OnsetOf = [&](size_t R) {
    return R < FBlocks.size() && FBlocks[R] ? FBlocks[R]->RecordOnset() : std::numeric_limits<long double>::quiet_NaN();
  };
  const long double Onset0 = OnsetOf(0);

  // Drop the records that lie before the new start.
  size_t Drop = 0;
  size_t From = Duration > 0 ? 0 : 1;
  while (From + Drop < FBlocks.size() && (!FBlocks[From + Drop] || FBlocks[From + Drop]->RecordOnset() < D)) ++Drop;
  FBlocks.erase(FBlocks.begin() + static_cast<ptrdiff_t>(From), FBlocks.begin() + static_cast<ptrdiff_t>(From + Drop));

  // Empty records to put in front.
  size_t Insert = 0;
  if (Duration > 0) {
    if (FBlocks.empty() || !FBlocks[0]) {
      Insert = 1;
    } else if (BlocksContinuousLocked()) {
      long double First = FBlocks[0]->RecordOnset();
      while (static_cast<long double>(Insert) * Duration + D < First) ++Insert;
    } else {
      Insert = SameValue(std::fabs(D), FBlocks[0]->RecordOnset()) ? 0 : 1;
    }
  }

  for (size_t R = 0; R < FBlocks.size(); ++R) {
    if (FBlocks[R] && (Duration > 0 || R > 0)) FBlocks[R]->SetRecordOnset(FBlocks[R]->RecordOnset() - D);
  }
  {
    TLock Guard(FAnnotationsLock);
    for (auto& A : FItems) A->FOnset -= D;
    FLastEndKnown = false;
  }
  if (Insert > 0) {
    std::vector<std::unique_ptr<TEDFPlusAnnotationDataBlock>> Shifted(Insert);
    for (auto& Block : FBlocks) Shifted.push_back(std::move(Block));
    FBlocks = std::move(Shifted);
    BlocksChanged();
  }
  for (size_t R = 0; R < FBlocks.size(); ++R) {
    if (FBlocks[R]) FBlocks[R]->FDataRecord = static_cast<int32_t>(R);
  }
  SetBlockOnset(0, Onset0);
  for (size_t J = 1; J < Insert; ++J) SetBlockOnset(static_cast<int32_t>(J), static_cast<long double>(J) * Duration);

  if (Duration > 0 && FBlocks[0]) {
    long double Next = FBlocks[0]->RecordOnset() + Duration;
    for (size_t R = 1; R < FBlocks.size(); ++R, Next += Duration) {
      if (FBlocks[R] && FBlocks[R]->RecordOnset() < Next) FBlocks[R]->SetRecordOnset(Next);
    }
  }
  ReassignDataRecords();
  FStartDateTime = CopyHPDateTime(T);
}

bool TCustomEDFplusAnnotationList::ReassignDataRecords() {
  std::vector<TEDFPlusAnnotation*> All;
  {
    TLock Guard(FAnnotationsLock);
    All.reserve(FItems.size());
    for (const auto& A : FItems) All.push_back(A.get());
  }
  std::vector<int32_t> Changed;
  bool Result = true;
  for (TEDFPlusAnnotation* A : All) {
    int32_t R = BlockIndexOfTime(A->Onset());
    if (R < 0) {
      FLastError = AnnListErrNoBlock;
      Result = false;
      break;
    }
    TLock Guard(FAnnotationsLock);
    if (A->FDataRecord != R) {
      // Both records' TALs change: both must be written back.
      Changed.push_back(A->FDataRecord);
      Changed.push_back(R);
      A->FDataRecord = R;
      ++FStructureVersion;
    }
  }
  MarkRecordsModified(Changed);
  return Result;
}

bool TCustomEDFplusAnnotationList::MoveToRecord(const TEDFPlusAnnotation* Annotation, int32_t DataRecord) {
  if (GetBlock(DataRecord) == nullptr) return false;
  int32_t From;
  {
    TLock Guard(FAnnotationsLock);
    const int32_t Index = IndexOfLocked(Annotation);
    if (Index < 0) return false;
    TEDFPlusAnnotation& A = *FItems[static_cast<size_t>(Index)];
    From = A.FDataRecord;
    if (From == DataRecord) return true;
    A.FDataRecord = DataRecord;
    ++FStructureVersion;
  }
  MarkRecordsModified({From, DataRecord});
  return true;
}

bool TCustomEDFplusAnnotationList::ParseBlockTALs(int32_t DataRecord, const uint8_t* Bytes, int32_t AnnotationSignal,
                                                  int32_t Count) {
  TLock Guard(FBlocksLock);
  if (BlockLocked(DataRecord) == nullptr) SetBlockOnset(DataRecord, std::numeric_limits<long double>::quiet_NaN());
  TEDFPlusAnnotationDataBlock* Block = BlockLocked(DataRecord);
  if (Block == nullptr) return false;
  ParseTALBlock(*Block, Bytes, Count, AnnotationSignal);
  FLastError = Block->TALErrors();
  return true;
}

bool TCustomEDFplusAnnotationList::WriteBlockTALs(int32_t DataRecord, uint8_t* Buffer, int32_t AnnotationSignal,
                                                  int32_t Length) {
  TEDFPlusAnnotationDataBlock* Block = GetBlock(DataRecord);
  if (Block == nullptr) {
    FLastError = AnnListErrNoBlock;
    return false;
  }
  bool Result = WriteTALsToBuffer(*Block, Buffer, Length, AnnotationSignal);
  FLastError = Block->TALErrors();
  return Result;
}

int32_t TCustomEDFplusAnnotationList::MaxTALBytes(int32_t AnnotationSignal) {
  int32_t N = BlockCount();
  int32_t Result = 0;
  for (int32_t R = 0; R < N; ++R) {
    TEDFPlusAnnotationDataBlock* Block = GetBlock(R);
    if (Block == nullptr) continue;
    int32_t Needed = TALBytesNeeded(*Block, AnnotationSignal);
    if (Needed < 0) {
      FLastError = Block->TALErrors();
      return -1;
    }
    Result = std::max(Result, Needed);
  }
  return Result;
}

TEDFPlusAnnotation* TCustomEDFplusAnnotationList::First() {
  TEDFPlusAnnotation* A = nullptr;
  FCursor = FirstItem(A) ? A : nullptr;
  return FCursor;
}

TEDFPlusAnnotation* TCustomEDFplusAnnotationList::Next() {
  TEDFPlusAnnotation* A = FCursor;
  FCursor = NextItem(A) ? A : nullptr;
  return FCursor;
}

void TCustomEDFplusAnnotationList::PushCursor() { FCursorStack.push_back(FCursor); }

void TCustomEDFplusAnnotationList::PopCursor() {
  if (FCursorStack.empty()) return;
  FCursor = FCursorStack.back();
  FCursorStack.pop_back();
}

void TCustomEDFplusAnnotationList::SetBlockCapacity(int32_t N, bool Grow) {
  if (N < 0) return;
  TLock Guard(FBlocksLock);
  size_t Wanted = static_cast<size_t>(N);
  if (Wanted < FBlocks.capacity()) return;
  Wanted = Grow ? ((Wanted + 1023) / 1024) * 1024 + 1 : Wanted + 1;
  // Capacity is only a hint: a header may claim any number of records.
  FBlocks.reserve(std::min<size_t>(Wanted, size_t{1} << 20));
}

TEDFPlusAnnotationDataBlock* TCustomEDFplusAnnotationList::GetBlock(int32_t DataRecord) {
  TLock Guard(FBlocksLock);
  return BlockLocked(DataRecord);
}

int32_t TCustomEDFplusAnnotationList::BlockCount() {
  TLock Guard(FBlocksLock);
  return BlockEntriesLocked();
}

bool TCustomEDFplusAnnotationList::BlocksContinuous() {
  TLock Guard(FBlocksLock);
  return BlocksContinuousLocked();
}

bool TCustomEDFplusAnnotationList::BlocksContinuousLocked() const {
  for (size_t R = 0; R < FBlocks.size(); ++R) {
    if (!FBlocks[R]) return false;
    if (R > 0 && !SameValue(FBlocks[R]->RecordOnset(), FBlocks[R - 1]->RecordOnset() + FRecordDuration)) {
      return false;
    }
  }
  return true;
}

bool TCustomEDFplusAnnotationList::BlocksAscending() {
  TLock Guard(FBlocksLock);
  long double Last = -1;
  for (const auto& Block : FBlocks) {
    if (!Block) continue;
    if (!(Block->RecordOnset() > Last)) return false;
    Last = Block->RecordOnset();
  }
  return true;
}

void TCustomEDFplusAnnotationList::ClearAnnotations() {
  TLock Guard(FAnnotationsLock);
  DropAnnotations();
  ++FStructureVersion;
  FMaxDuration = 0;
  FLastEnd = 0;
  FLastEndKnown = true;
  FSortedCount = 0;
  FHint = 0;
  FCursor = nullptr;
  std::fill(FCursorStack.begin(), FCursorStack.end(), nullptr);
}

void TCustomEDFplusAnnotationList::ClearBlocks() {
  TLock Guard(FBlocksLock);
  FBlocks.clear();
  FBlocksReadThrough = 0;
  FReadEveryRecord = false;
  BlocksChanged();
}

void TCustomEDFplusAnnotationList::Clear() {
  TLock BlocksGuard(FBlocksLock);
  ClearAnnotations();
  ClearBlocks();
}

bool TCustomEDFplusAnnotationList::BlocksOrderedLocked() {
  uint64_t Version = FBlocksVersion.load();
  if (Version == FOrderedVersion) return FOrdered;
  bool Ordered = true;
  for (size_t R = 0; R < FBlocks.size() && Ordered; ++R) {
    if (!FBlocks[R] || std::isnan(FBlocks[R]->RecordOnset())) {
      Ordered = false;
    } else if (R > 0) {
      long double Previous = FBlocks[R - 1]->RecordOnset();
      long double Onset = FBlocks[R]->RecordOnset();
      long double End = Previous + std::max(FRecordDuration, 0.0L);
      Ordered = Onset >= Previous && (Onset >= End || End - Onset <= RelativeEpsilon(5, Onset, End));
    }
  }
  FOrdered = Ordered;
  FOrderedVersion = Version;
  return Ordered;
}

int32_t TCustomEDFplusAnnotationList::BlockIndexOfTime(long double X) {
  // Walks the records in order (a file list loads them as it goes), skipping records
  // without a block: the record whose block holds X, else the last record that
  // starts at or before X, else (X before every record) the first record.
  const int32_t N = BlockCount();
  int32_t From = 0;
  int32_t To = N;
  {
    TLock Guard(FBlocksLock);
    if (N == BlockEntriesLocked() && N > 0 && BlocksOrderedLocked()) {
      // Records in order without gaps in the list: only the last record that starts at
      // or before X and its neighbours can answer.
      auto It = std::upper_bound(FBlocks.begin(), FBlocks.end(), X,
                                 [](long double Value, const std::unique_ptr<TEDFPlusAnnotationDataBlock>& B) {
                                   return Value < B->RecordOnset();
                                 });
      int32_t R = static_cast<int32_t>(It - FBlocks.begin()) - 1;
      From = std::max(0, R - 1);
      To = std::min(N, R + 2);
    }
  }
  int32_t Candidate = -1;
  for (int32_t R = From; R < To; ++R) {
    TEDFPlusAnnotationDataBlock* Block = GetBlock(R);
    if (Block == nullptr) continue;
    if (FRecordDuration > 0 && Block->ContainsTime(X)) return R;
    if (X >= Block->RecordOnset()) {
      Candidate = R;
    } else {
      return Candidate >= 0 ? Candidate : R;
    }
  }
  return Candidate;
}

bool TCustomEDFplusAnnotationList::FindFirstFrom(TEDFPlusAnnotation*& Annotation, long double X) {
  FLastError = 0;
  TLock Guard(FAnnotationsLock);
  SortParsedLocked();
  int64_t Lo = -1;
  int64_t Hi = static_cast<int64_t>(FItems.size());
  while (Hi - Lo > 1) {
    int64_t Mid = (Lo + Hi) / 2;
    if (X > FItems[static_cast<size_t>(Mid)]->Onset()) {
      Lo = Mid;
    } else {
      Hi = Mid;
    }
  }
  if (Hi >= static_cast<int64_t>(FItems.size())) return false;
  Annotation = FItems[static_cast<size_t>(Hi)].get();
  FHint = static_cast<size_t>(Hi);
  return true;
}

bool TCustomEDFplusAnnotationList::FirstItem(TEDFPlusAnnotation*& Annotation) {
  FLastError = 0;
  TLock Guard(FAnnotationsLock);
  SortParsedLocked();
  if (FItems.empty()) return false;
  Annotation = FItems.front().get();
  FHint = 0;
  return true;
}

bool TCustomEDFplusAnnotationList::FirstItemFrom(TEDFPlusAnnotation*& Annotation, long double X) {
  FLastError = 0;
  TLock Guard(FAnnotationsLock);
  SortParsedLocked();
  if (FItems.empty()) return false;
  if (std::isnan(X) || FSortedCount != FItems.size()) return FirstItem(Annotation);
  // Every annotation that starts before From ends before X, well outside the
  // tolerance with which callers compare times.
  long double From = X - FMaxDuration;
  From -= 1e-9L * std::max(1.0L, std::fabs(From));
  size_t Lo = 0;
  size_t Hi = FItems.size();
  while (Lo < Hi) {
    size_t Mid = Lo + (Hi - Lo) / 2;
    if (FItems[Mid]->Onset() < From) {
      Lo = Mid + 1;
    } else {
      Hi = Mid;
    }
  }
  while (Lo > 0 && Lo < FItems.size() && SameValue(FItems[Lo - 1]->Onset(), FItems[Lo]->Onset())) --Lo;
  if (Lo >= FItems.size()) return false;
  Annotation = FItems[Lo].get();
  FHint = Lo;
  return true;
}

bool TCustomEDFplusAnnotationList::LastItem(TEDFPlusAnnotation*& Annotation) {
  FLastError = 0;
  TLock Guard(FAnnotationsLock);
  SortParsedLocked();
  if (FItems.empty()) return false;
  Annotation = FItems.back().get();
  FHint = FItems.size() - 1;
  return true;
}

bool TCustomEDFplusAnnotationList::NextItem(TEDFPlusAnnotation*& Annotation) {
  FLastError = 0;
  if (Annotation == nullptr) {
    FLastError = AnnListErrNoCurrent;
    return false;
  }
  TLock Guard(FAnnotationsLock);
  SortParsedLocked();
  int32_t Index = IndexOfLocked(Annotation);
  if (Index < 0 || static_cast<size_t>(Index) + 1 >= FItems.size()) return false;
  Annotation = FItems[static_cast<size_t>(Index) + 1].get();
  FHint = static_cast<size_t>(Index) + 1;
  return true;
}

bool TCustomEDFplusAnnotationList::PriorItem(TEDFPlusAnnotation*& Annotation) {
  FLastError = 0;
  if (Annotation == nullptr) return false;
  TLock Guard(FAnnotationsLock);
  SortParsedLocked();
  int32_t Index = IndexOfLocked(Annotation);
  if (Index < 0) return false;
  if (Index == 0) {
    FLastError = AnnListErrNoPrior;
    return false;
  }
  Annotation = FItems[static_cast<size_t>(Index) - 1].get();
  FHint = static_cast<size_t>(Index) - 1;
  return true;
}

// ---------------------------------------------------------------------------------
// TEDFplusAnnotationList

TEDFplusAnnotationList::TEDFplusAnnotationList(long double RecordDuration)
    : TCustomEDFplusAnnotationList(RecordDuration) {}

bool TEDFplusAnnotationList::CanReadMoreBlocks() {
  if (!OnNeedBlock) return false;
  const int32_t Count = BlockCount();
  TLock Guard(FBlocksLock);
  while (FBlocksReadThrough < BlockEntriesLocked() && BlockLocked(FBlocksReadThrough) != nullptr) {
    ++FBlocksReadThrough;
  }
  return FBlocksReadThrough < Count;
}

bool TEDFplusAnnotationList::LoadBlock(int32_t DataRecord) {
  if (!FReloading && BlockLocked(DataRecord) != nullptr) return true;
  if (!OnNeedBlock) return false;
  bool Ok = false;
  OnNeedBlock(this, DataRecord, Ok);
  return Ok;
}

TEDFPlusAnnotationDataBlock* TEDFplusAnnotationList::GetBlock(int32_t DataRecord) {
  if (DataRecord < 0) return nullptr;
  TLock Guard(FBlocksLock);
  TEDFPlusAnnotationDataBlock* Block = BlockLocked(DataRecord);
  if (Block != nullptr) return Block;
  bool WasReloading = FReloading;
  FReloading = true;
  try {
    LoadBlock(DataRecord);
  } catch (...) {
    FReloading = WasReloading;
    throw;
  }
  FReloading = WasReloading;
  return BlockLocked(DataRecord);
}

int32_t TEDFplusAnnotationList::BlockCount() {
  int32_t Entries;
  {
    TLock Guard(FBlocksLock);
    Entries = BlockEntriesLocked();
  }
  if (!OnNeedBlock) return Entries;
  bool Ok = false;
  return std::max(Entries, OnNeedBlock(this, -1, Ok));
}

bool TEDFplusAnnotationList::BlocksContinuous() {
  int32_t N = BlockCount();
  const TEDFPlusAnnotationDataBlock* Previous = nullptr;
  for (int32_t R = 0; R < N; ++R) {
    const TEDFPlusAnnotationDataBlock* Block = GetBlock(R);
    if (Block == nullptr) continue;
    if (Previous != nullptr && !SameValue(Block->RecordOnset(), Previous->RecordOnset() + FRecordDuration)) {
      return false;
    }
    Previous = Block;
  }
  return true;
}

bool TEDFplusAnnotationList::BlocksAscending() {
  // Only missing blocks are loaded.
  const TEDFPlusAnnotationDataBlock* Previous = nullptr;
  bool Ascending = true;
  VisitBlocks(0, BlockCount(), [&](int32_t R, const TEDFPlusAnnotationDataBlock* Block) {
    if (Block == nullptr) Block = GetBlock(R);
    // A record whose onset could not be read says nothing about the order.
    if (Block == nullptr || std::isnan(Block->RecordOnset())) return true;
    if (Previous != nullptr) {
      long double End = Previous->RecordOnset() + FRecordDuration;
      long double Onset = Block->RecordOnset();
      long double Tolerance = 5 * std::max(1e-16L, 1e-16L * std::min(std::fabs(Onset), std::fabs(End)));
      if (Onset < End && End - Onset > Tolerance) Ascending = false;
    }
    Previous = Block;
    return Ascending;
  });
  return Ascending;
}

void TEDFplusAnnotationList::Clear() {
  TLock BlocksGuard(FBlocksLock);
  ClearAnnotations();
  if (!OnNeedBlock) return;
  int32_t N = BlockCount();
  bool WasReloading = FReloading;
  FReloading = true;
  try {
    for (int32_t R = 0; R < N; ++R) {
      bool Ok = false;
      OnNeedBlock(this, R, Ok);
    }
  } catch (...) {
    FReloading = WasReloading;
    throw;
  }
  FReloading = WasReloading;
}

void TEDFplusAnnotationList::ClearAll() { TCustomEDFplusAnnotationList::Clear(); }

void TEDFplusAnnotationList::ReadRecordsUntil(int32_t Through, const std::function<bool(long double& Limit)>& Limit) {
  const int32_t Count = BlockCount();
  int32_t R;
  {
    TLock Guard(FBlocksLock);
    while (FBlocksReadThrough < BlockEntriesLocked() && BlockLocked(FBlocksReadThrough) != nullptr) {
      ++FBlocksReadThrough;
    }
    R = FBlocksReadThrough;
  }
  for (; R < Count; ++R) {
    const TEDFPlusAnnotationDataBlock* Block = GetBlock(R);
    bool ReadOn;
    {
      // A record that cannot be read is not tried again by every step of a walk.
      TLock Guard(FBlocksLock);
      if (FBlocksReadThrough == R) ++FBlocksReadThrough;
      ReadOn = FReadEveryRecord;
    }
    if (ReadOn || R < Through || Block == nullptr || std::isnan(Block->RecordOnset())) continue;
    // Asking Limit sorts in what was read since it was last asked. Where that moves many
    // of the annotations read before, the records hold their annotations out of time
    // order: sorting in what each step of a walk reads would cost the whole list per
    // step, so from then on every record left is read before anything is sorted.
    size_t Pending = 0;
    uint64_t WorkBefore = 0;
    {
      TLock Guard(FAnnotationsLock);
      Pending = FItems.size() - std::min(FSortedCount, FItems.size());
      WorkBefore = FSortWork;
    }
    long double Time = 0;
    const bool Known = Limit(Time);
    if (FSortWork - WorkBefore > 5 * Pending + 64) {
      TLock Guard(FBlocksLock);
      FReadEveryRecord = true;
      continue;
    }
    // The records after this one start no earlier than its end.
    if (Known && Block->RecordOnset() + std::max(FRecordDuration, 0.0L) > Time) break;
  }
}

bool TEDFplusAnnotationList::FindFirstFrom(TEDFPlusAnnotation*& Annotation, long double X) {
  ReadRecordsUntil(0, [&](long double& Limit) {
    TEDFPlusAnnotation* Found = nullptr;
    if (!TCustomEDFplusAnnotationList::FindFirstFrom(Found, X)) return false;
    Limit = Found->Onset();
    return true;
  });
  return TCustomEDFplusAnnotationList::FindFirstFrom(Annotation, X);
}

bool TEDFplusAnnotationList::FirstItem(TEDFPlusAnnotation*& Annotation) {
  ReadRecordsUntil(0, [&](long double& Limit) {
    TEDFPlusAnnotation* Found = nullptr;
    if (!TCustomEDFplusAnnotationList::FirstItem(Found)) return false;
    Limit = Found->Onset();
    return true;
  });
  return TCustomEDFplusAnnotationList::FirstItem(Annotation);
}

bool TEDFplusAnnotationList::FirstItemFrom(TEDFPlusAnnotation*& Annotation, long double X) {
  if (std::isnan(X)) return FirstItem(Annotation);
  // Every annotation that starts up to X is read, and so is the first one after it.
  ReadRecordsUntil(0, [&](long double& Limit) {
    Limit = X;
    TEDFPlusAnnotation* Found = nullptr;
    if (TCustomEDFplusAnnotationList::FindFirstFrom(Found, X)) Limit = std::max(X, Found->Onset());
    return true;
  });
  return TCustomEDFplusAnnotationList::FirstItemFrom(Annotation, X);
}

bool TEDFplusAnnotationList::LastItem(TEDFPlusAnnotation*& Annotation) {
  ReadRecordsUntil(BlockCount(), [](long double&) { return false; });
  return TCustomEDFplusAnnotationList::LastItem(Annotation);
}

bool TEDFplusAnnotationList::NextItem(TEDFPlusAnnotation*& Annotation) {
  if (Annotation != nullptr) {
    const TEDFPlusAnnotation* Current = Annotation;
    ReadRecordsUntil(Current->DataRecord(), [&](long double& Limit) {
      TEDFPlusAnnotation* Found = const_cast<TEDFPlusAnnotation*>(Current);
      if (!TCustomEDFplusAnnotationList::NextItem(Found)) return false;
      Limit = Found->Onset();
      return true;
    });
  }
  return TCustomEDFplusAnnotationList::NextItem(Annotation);
}

bool TEDFplusAnnotationList::PriorItem(TEDFPlusAnnotation*& Annotation) {
  if (Annotation != nullptr) {
    const long double Onset = Annotation->Onset();
    ReadRecordsUntil(Annotation->DataRecord(), [Onset](long double& Limit) {
      Limit = Onset;
      return true;
    });
  }
  return TCustomEDFplusAnnotationList::PriorItem(Annotation);
}

}  // namespace quorvel

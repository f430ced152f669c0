// The list of file objects and the overall time range of its recordings.
#include "recording/files/EDFFileObjectsList.h"

#include <algorithm>
#include <string>

#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"
#include "foundation/Exceptions.h"

namespace quorvel {

TEDFFileObjectsList::~TEDFFileObjectsList() {
  // The last object first, as Clear frees them, without Delete's index checks (nothing here may raise).
  FItems.clear();
  while (!FOwned.empty()) FOwned.pop_back();
}

int32_t TEDFFileObjectsList::ExistingIndexForAdd(const TCustomBaseEDFFile* File) const {
  const int32_t Existing = IndexOf(File);
  if (Existing < 0 || DuplicatePolicy == dupAccept) return -1;
  if (DuplicatePolicy == dupError) throw EListError("EDFFile object already in list");
  return Existing;
}

int32_t TEDFFileObjectsList::Add(std::unique_ptr<TCustomBaseEDFFile> File) {
  if (!FOwnsObjects) throw EProgram("A list that does not own its files cannot take one over");
  if (!File) throw EProgram("No file object to add");
  if (IndexOf(File.get()) >= 0) {
    // The caller's pointer and this list would both free the object.
    (void)File.release();
    throw EProgram("The list owns this file object already");
  }
  FItems.push_back(File.get());
  FOwned.push_back(std::move(File));
  return Count() - 1;
}

int32_t TEDFFileObjectsList::Add(TCustomBaseEDFFile* File) {
  if (FOwnsObjects && IndexOf(File) < 0) throw EProgram("An owning list takes new file objects as unique_ptr");
  if (const int32_t Existing = ExistingIndexForAdd(File); Existing >= 0) return Existing;
  FItems.push_back(File);
  return Count() - 1;
}

TCustomBaseEDFFile* TEDFFileObjectsList::Files(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EListError("List index out of bounds (" + std::to_string(Index) + ")");
  return FItems[static_cast<size_t>(Index)];
}

int32_t TEDFFileObjectsList::IndexOf(const TCustomBaseEDFFile* File) const {
  const auto It = std::find(FItems.begin(), FItems.end(), File);
  return It == FItems.end() ? -1 : static_cast<int32_t>(It - FItems.begin());
}

void TEDFFileObjectsList::Free(TCustomBaseEDFFile* File) {
  // An object added more than once is freed when its last entry goes.
  if (!FOwnsObjects || IndexOf(File) >= 0) return;
  const auto It = std::find_if(FOwned.begin(), FOwned.end(), [File](const auto& Owned) { return Owned.get() == File; });
  if (It != FOwned.end()) FOwned.erase(It);
}

void TEDFFileObjectsList::Delete(int32_t Index) {
  TCustomBaseEDFFile* File = Files(Index);
  FItems.erase(FItems.begin() + Index);
  Free(File);
}

void TEDFFileObjectsList::Exchange(int32_t Index1, int32_t Index2) {
  Files(Index1);
  Files(Index2);
  std::swap(FItems[static_cast<size_t>(Index1)], FItems[static_cast<size_t>(Index2)]);
}

void TEDFFileObjectsList::Clear() {
  while (!FItems.empty()) Delete(Count() - 1);
}

IHPDateTime RecordingStartTime(TCustomBaseEDFFile& File) {
  IHPDateTime Result = File.FileInfo().GetStartTime();
  if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(&File)) {
    // Without annotations the list answers its own start, the header's whole second, which lies before a first
    // sample a fraction of a second later: no annotation starts the recording then.
    IHPDateTime First = Plus->Annotations().GetFirstAnnotationTime();
    if (First && Plus->Annotations().Count() > 0 && (!Result || First->Compare(Result, opCmpLT))) Result = First;
  }
  return Result;
}

IHPDateTime RecordingEndTime(TCustomBaseEDFFile& File) {
  IHPDateTime Result;
  try {
    Result = File.FileInfo().GetEndTime();
  } catch (const EDataFileFieldValue&) {
    // A header with an invalid field has no end.
  }
  if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(&File)) {
    IHPDateTime Last = Plus->Annotations().GetLastAnnotationEndTime();
    if (Last && (!Result || Last->Compare(Result, opCmpGT))) Result = Last;
  }
  return Result;
}

namespace {

// The earliest (Op opCmpLT) or latest (opCmpGT) of the times Of gives for the files.
template <typename TOf>
IHPDateTime Extreme(const std::vector<TCustomBaseEDFFile*>& Files, uint16_t Op, TOf Of) {
  IHPDateTime Result;
  for (TCustomBaseEDFFile* File : Files) {
    IHPDateTime T;
    try {
      T = Of(*File);
    } catch (const std::exception&) {
      // A file whose times no date can hold (it was refused or reported when it came in)
      // leaves the range to the others.
      continue;
    }
    if (T && (!Result || T->Compare(Result, Op))) Result = CopyHPDateTime(T);
  }
  return Result;
}

}  // namespace

IHPDateTime TEDFFileObjectsList::GetStartTime() const { return Extreme(FItems, opCmpLT, RecordingStartTime); }

IHPDateTime TEDFFileObjectsList::GetEndTime() const { return Extreme(FItems, opCmpGT, RecordingEndTime); }

}  // namespace quorvel

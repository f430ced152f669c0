// The list of file objects and the overall time range of its recordings.
#include "recording/files/EDFFileObjectsList.h"

#include <algorithm>
#include <string>

#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {

TEDFFileObjectsList::~TEDFFileObjectsList() { Clear(); }

int32_t TEDFFileObjectsList::Add(TCustomBaseEDFFile* File) {
  if (const int32_t Existing = IndexOf(File); Existing >= 0) {
    if (DuplicatePolicy == dupIgnore) return Existing;
    if (DuplicatePolicy == dupError) throw EListError("EDFFile object already in list");
  }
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
  if (FOwnsObjects && IndexOf(File) < 0) delete File;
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

IHPDateTime TEDFFileObjectsList::GetStartTime() const {
  IHPDateTime Result;
  auto Take = [&](const IHPDateTime& T) {
    if (T && (!Result || T->Compare(Result, opCmpLT))) Result = CopyHPDateTime(T);
  };
  for (TCustomBaseEDFFile* File : FItems) {
    Take(File->FileInfo().GetStartTime());
    if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(File)) Take(Plus->Annotations().GetFirstAnnotationTime());
  }
  return Result;
}

IHPDateTime TEDFFileObjectsList::GetEndTime() const {
  IHPDateTime Result;
  auto Take = [&](const IHPDateTime& T) {
    if (T && (!Result || T->Compare(Result, opCmpGT))) Result = CopyHPDateTime(T);
  };
  for (TCustomBaseEDFFile* File : FItems) {
    IHPDateTime End;
    try {
      End = File->FileInfo().GetEndTime();
    } catch (const EDataFileFieldValue&) {
      // A header with an invalid field has no end.
    }
    Take(End);
    if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(File)) Take(Plus->Annotations().GetLastAnnotationEndTime());
  }
  return Result;
}

}  // namespace quorvel

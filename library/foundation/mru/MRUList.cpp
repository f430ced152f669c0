// The most-recently-used list and the link to its storage.
#include "foundation/mru/MRUList.h"

#include <algorithm>

#include "foundation/Exceptions.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

// Keeps a list of texts, newest first, and leaves loading and saving to a linked storage. Edits
// end in Changed, which saves if auto-save is on and then calls OnChanged, but does neither while
// an update is open. List and storage point at each other and neither deletes the other, so each
// destructor clears the pointer that still leads to it.
TCustomMRUList::~TCustomMRUList() {
  if (FMRUStorage != nullptr && FMRUStorage->FList == this) FMRUStorage->FList = nullptr;
}

void TCustomMRUList::Add(const std::string& Text) {
  BeginUpdate();
  const auto Found =
      std::find_if(FItems.begin(), FItems.end(), [&Text](const std::string& Item) { return SameText(Item, Text); });
  // An entry already first stays as it is, with its own letter case.
  const bool AlreadyFirst = Found == FItems.begin() && Found != FItems.end();
  if (!AlreadyFirst) {
    // Removing the old entry first keeps the text unique: adding "b" to A, B, C gives b, A, C.
    if (Found != FItems.end()) FItems.erase(Found);
    FItems.insert(FItems.begin(), Text);
  }
  while (Count() > FMaxHistory) FItems.pop_back();
  EndUpdate();
  Changed();
}

void TCustomMRUList::Clear() {
  FItems.clear();
  Changed();
}

void TCustomMRUList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) throw ERangeError("List index out of bounds (" + std::to_string(Index) + ")");
  FItems.erase(FItems.begin() + Index);
  Changed();
}

void TCustomMRUList::BeginUpdate() { ++FUpdateCount; }

// Only lowers the count; changes held back meanwhile are not reported here, so Add calls Changed
// afterwards.
void TCustomMRUList::EndUpdate() {
  if (FUpdateCount > 0) --FUpdateCount;
}

void TCustomMRUList::Changed() {
  if (IsUpdating()) return;
  if (FAutoSaveList) Save();
  if (OnChanged) OnChanged(this);
}

bool TCustomMRUList::Load() {
  if (FMRUStorage == nullptr) return false;
  const bool Loaded = FMRUStorage->Load();
  Changed();
  return Loaded;
}

bool TCustomMRUList::Save() { return FMRUStorage != nullptr && FMRUStorage->Save(); }

// Unlike Load, makes no call to Changed itself.
void TCustomMRUList::Loaded() {
  if (FMRUStorage != nullptr) FMRUStorage->Load();
}

void TCustomMRUList::SetMaxHistory(int32_t Value) {
  // Each entry dropped below is a separate change: cutting 12 entries to 10 deletes index 11, then
  // 10.
  FMaxHistory = std::clamp(Value, 0, MaxHistoryLimit);
  while (Count() > FMaxHistory) Delete(Count() - 1);
}

void TCustomMRUList::SetAutoSaveList(bool Value) {
  FAutoSaveList = Value;
  if (Value) Save();
}

void TCustomMRUList::SetMRUStorage(TCustomMRUListStorage* Value) {
  if (FMRUStorage != nullptr && FMRUStorage != Value && FMRUStorage->FList == this) FMRUStorage->FList = nullptr;
  FMRUStorage = Value;
  if (Value == nullptr) return;
  // A storage serves one list, so the former list loses its link and its Save then returns false.
  if (Value->FList != nullptr && Value->FList != this) Value->FList->FMRUStorage = nullptr;
  Value->FList = this;
}

TCustomMRUListStorage::~TCustomMRUListStorage() {
  if (FList != nullptr && FList->FMRUStorage == this) FList->FMRUStorage = nullptr;
}

}  // namespace quorvel

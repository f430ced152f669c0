// The undo/redo history's operations and the step guard.
#include "foundation/UndoRedo.h"

#include <exception>

namespace quorvel {

// Keeps the history as a list of owned entries and a position, which is both the number of steps
// that can be undone and the index where the next state goes. At position Count() the live state
// is in no entry, so stepping back first records it as a pseudo entry, which redo drops again once
// it is restored. Adding a state keeps a copy of the list for a later revert, and the step guard
// combines adding, locking and reverting around one change.
std::unique_ptr<TCustomUndoRedoListItem> TCustomUndoRedoListItem::CreateSameClass() const {
  return std::make_unique<TCustomUndoRedoListItem>();
}

void TCustomUndoRedoListItem::Assign(const TCustomUndoRedoListItem& Source) {
  Text = Source.Text;
  Data = Source.Data;
  Flagged = Source.Flagged;
}

TUndoRedoItems TCustomUndoRedoList::CloneItems() const {
  TUndoRedoItems Copy;
  Copy.reserve(FItems.size());
  for (const auto& Item : FItems) {
    // CreateSameClass and Assign are virtual, so the copy keeps the subclass and its state.
    auto Clone = Item->CreateSameClass();
    Clone->Assign(*Item);
    Copy.push_back(std::move(Clone));
  }
  return Copy;
}

int32_t TCustomUndoRedoList::DeleteFlaggedItems() {
  for (int32_t I = 0; I < Count();) {
    if (FItems[static_cast<size_t>(I)]->Flagged) {
      DeleteItem(I);
    } else {
      ++I;
    }
  }
  return Count();
}

int32_t TCustomUndoRedoList::DeleteOldestFlagged() {
  if (TrailingFlaggedCount() == 0) return Count();
  for (int32_t I = 0; I < Count(); ++I) {
    if (FItems[static_cast<size_t>(I)]->Flagged) {
      DeleteItem(I);
      break;
    }
  }
  return Count();
}

void TCustomUndoRedoList::DeleteItem(int32_t Index) {
  FItems.erase(FItems.begin() + Index);
  // Keeps the position on the same entry when one before it goes.
  if (Index < FPosition) SetPosition(FPosition - 1);
}

void TCustomUndoRedoList::RestoreItem(int32_t Index) {
  if (OnRestoreItem && Index >= 0 && Index < Count()) OnRestoreItem(&GetItem(Index));
}

void TCustomUndoRedoList::InsertItem(int32_t Index, const std::string& Text, bool Flagged, int32_t Data) {
  std::unique_ptr<TCustomUndoRedoListItem> Item;
  if (OnCreateItem) Item = OnCreateItem();
  if (!Item) Item = std::make_unique<TCustomUndoRedoListItem>();
  Item->Text = Text;
  Item->Flagged = Flagged;
  Item->Data = Data;
  FItems.insert(FItems.begin() + Index, std::move(Item));
}

void TCustomUndoRedoList::AddState(const std::string& Text, bool Flagged, int32_t Data) {
  if (!CanAdd()) return;
  TUpdate Update(*this);
  // Copied before the redo entries are cut, so a revert brings those back too.
  FSavedItems = std::make_unique<TUndoRedoItems>(CloneItems());
  FSavedPosition = FPosition;
  while (Count() > 0 && Count() > FPosition) DeleteItem(Count() - 1);
  // The pseudo entry skips the limits: trimming for it would lose real steps, so the list may
  // briefly hold one entry more than MaxCount.
  if (Text != LastKnownStateText) {
    if (Flagged) {
      while (TrailingFlaggedCount() >= MaxTrailingFlagged) {
        int32_t Before = Count();
        DeleteOldestFlagged();
        // With MaxTrailingFlagged at 0 and no flagged entry at the end nothing gets deleted, and
        // the loop would never finish.
        if (Count() == Before) break;
      }
    } else {
      DeleteFlaggedItems();
    }
    while (Count() > 0 && Count() >= MaxCount) DeleteItem(0);
  }
  // Each deletion at the front also lowered FPosition, so this still appends: 25 entries at
  // position 25 become 24 at 24, then 25 at 25.
  InsertItem(FPosition, Text, Flagged, Data);
  Modified = true;
  SetPosition(FPosition + 1);
}

void TCustomUndoRedoList::Undo() {
  if (FPosition <= 0) return;
  TUpdate Update(*this);
  // With 3 entries at position 3, the pseudo entry makes it 4 at position 4, and going back 2
  // restores entry 2, the last real one.
  if (FPosition == Count()) {
    int32_t Before = Count();
    AddState(LastKnownStateText, false, 0);
    // Without the pseudo entry (list locked) the step back is a single one.
    SetPosition(FPosition - (Count() > Before ? 2 : 1));
  } else {
    SetPosition(FPosition - 1);
  }
  RestoreItem(FPosition);
}

void TCustomUndoRedoList::DropLastKnownStateAtEnd() {
  if (Count() == FPosition + 1 && IsLastKnownStateItem(GetItem(FPosition))) {
    DeleteItem(FPosition);
    // DeleteItem does not report this deletion itself, since the position stays the same.
    Changed();
  }
}

void TCustomUndoRedoList::Redo() {
  // A step back taken while the list was locked recorded no state to come back to: the
  // entry after the last one cannot be restored.
  if (RedoCount() <= 0 || FPosition + 1 >= Count()) return;
  TUpdate Update(*this);
  SetPosition(FPosition + 1);
  RestoreItem(FPosition);
  DropLastKnownStateAtEnd();
}

void TCustomUndoRedoList::GoToState(int32_t Index) {
  if (Index == FPosition || Index < 0 || Index >= Count()) return;
  TUpdate Update(*this);
  if (FPosition == Count()) AddState(LastKnownStateText, false, 0);
  SetPosition(Index);
  RestoreItem(FPosition);
  DropLastKnownStateAtEnd();
}

void TCustomUndoRedoList::RevertLastAdd() {
  if (FSavedItems) {
    FItems = std::move(*FSavedItems);
    FSavedItems.reset();
    FPosition = FSavedPosition;
    Changed();
  }
  Changed();
}

void TCustomUndoRedoList::Clear() {
  FItems.clear();
  FPosition = 0;
  Changed();
}

void TCustomUndoRedoList::EndUpdate() {
  // Nested updates report once, when the outermost one ends.
  if (FUpdateCount > 0 && --FUpdateCount == 0) Changed();
}

void TCustomUndoRedoList::Unlock() {
  if (FLockCount > 0) --FLockCount;
}

int32_t TCustomUndoRedoList::TrailingFlaggedCount() const {
  int32_t N = 0;
  for (auto It = FItems.rbegin(); It != FItems.rend() && (*It)->Flagged; ++It) ++N;
  return N;
}

void TCustomUndoRedoList::SetPosition(int32_t Value) {
  if (Value != FPosition) {
    FPosition = Value;
    Changed();
  }
}

void TCustomUndoRedoList::Changed() {
  if (!Updating() && OnChange) OnChange(this);
}

void TCustomUndoRedoList::AddStateAndLock(const std::string& Text, bool Flagged, int32_t Data) {
  AddState(Text, Flagged, Data);
  Lock();
}

// FAdded is read before the body locks the list; afterwards CanAdd would be false.
TUndoStep::TUndoStep(TCustomUndoRedoList& List, const std::string& Text, bool Flagged, int32_t Data)
    : FList(List), FAdded(List.CanAdd()), FExceptions(std::uncaught_exceptions()) {
  FList.AddStateAndLock(Text, Flagged, Data);
}

TUndoStep::~TUndoStep() {
  // Comparing with the count at construction detects only exceptions begun since, so a guard
  // created during unwinding still works.
  const bool Failed = std::uncaught_exceptions() > FExceptions;
  if (FAdded && (FCancelled || Failed)) FList.RevertLastAdd();
  FList.Unlock();
}

}  // namespace quorvel

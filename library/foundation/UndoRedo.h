// A bounded undo/redo history of described states with a current position. The list
// knows nothing about what a state is: its owner creates the items (OnCreateItem) and
// re-applies one when asked (OnRestoreItem). Navigation steps are flagged; only the
// last few of them stay, and only at the end of the history. TUndoStep opens and
// closes one step around a change and reverts only a step it added.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Root.h"

namespace quorvel {

// One entry. Subclasses add the state itself; they override CreateSameClass and
// Assign so that the list can copy an entry of any class.
class TCustomUndoRedoListItem : public TObject {
 public:
  std::string Text;
  int32_t Data = 0;
  bool Flagged = false;

  // A new, empty instance of this object's own class.
  virtual std::unique_ptr<TCustomUndoRedoListItem> CreateSameClass() const;
  // Copies Text, Data and Flagged; subclasses copy their own fields as well.
  virtual void Assign(const TCustomUndoRedoListItem& Source);
};

using TUndoRedoItems = std::vector<std::unique_ptr<TCustomUndoRedoListItem>>;

class TCustomUndoRedoList : public TObject {
 public:
  // The text of the entry that stands for the state current when undoing began.
  static constexpr const char* LastKnownStateText = "*** Last known state ***";

  TCustomUndoRedoList() = default;
  TCustomUndoRedoList(const TCustomUndoRedoList&) = delete;
  TCustomUndoRedoList& operator=(const TCustomUndoRedoList&) = delete;

  // Returns a new item (a subclass with the current state); may be unset or return null.
  std::function<std::unique_ptr<TCustomUndoRedoListItem>()> OnCreateItem;
  // Sender is the list; fired when the entries or the position change (not while updating).
  std::function<void(TObject* Sender)> OnChange;
  // Sender is the item whose state is to be re-applied.
  std::function<void(TObject* Sender)> OnRestoreItem;

  // Set by every AddState that adds an entry; the owner clears it.
  bool Modified = false;
  int32_t MaxCount = 25;
  int32_t MaxTrailingFlagged = 5;

  virtual TUndoRedoItems CloneItems() const;
  virtual int32_t DeleteFlaggedItems();
  virtual int32_t DeleteOldestFlagged();
  virtual void DeleteItem(int32_t Index);
  // Fires OnRestoreItem with entry Index; nothing for an index outside the list.
  virtual void RestoreItem(int32_t Index);
  virtual void InsertItem(int32_t Index, const std::string& Text, bool Flagged, int32_t Data);
  // Restores the entry after the current one; nothing when there is none (also after a
  // step back taken while locked, which recorded no state to come back to).
  virtual void Redo();
  // Records the current state as the entry before the change named by Text; nothing
  // while locked.
  virtual void AddState(const std::string& Text, bool Flagged, int32_t Data);
  virtual void Undo();
  ~TCustomUndoRedoList() override = default;

  void Clear();
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  void Lock() { ++FLockCount; }
  void Unlock();
  bool CanAdd() const { return FLockCount == 0; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TCustomUndoRedoListItem& GetItem(int32_t Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  int32_t Position() const { return FPosition; }
  int32_t UndoCount() const { return FPosition; }
  int32_t RedoCount() const { return Count() - FPosition; }
  int32_t TrailingFlaggedCount() const;
  bool Updating() const { return FUpdateCount > 0; }
  int32_t LockCount() const { return FLockCount; }
  void SetPosition(int32_t Value);
  void Changed();
  void AddStateAndLock(const std::string& Text, bool Flagged, int32_t Data);
  void GoToState(int32_t Index);
  // Puts back the entries and position from before the last AddState.
  void RevertLastAdd();
  static bool IsLastKnownStateItem(const TCustomUndoRedoListItem& Item) { return Item.Text == LastKnownStateText; }

 private:
  // BeginUpdate/EndUpdate for the length of a scope.
  struct TUpdate {
    TCustomUndoRedoList& List;
    explicit TUpdate(TCustomUndoRedoList& AList) : List(AList) { List.BeginUpdate(); }
    ~TUpdate() { List.EndUpdate(); }
  };
  // Deletes the pseudo entry when it is the last entry and the position reached it.
  void DropLastKnownStateAtEnd();

  int32_t FSavedPosition = 0;
  std::unique_ptr<TUndoRedoItems> FSavedItems;
  int32_t FPosition = 0;
  int32_t FLockCount = 0;
  TUndoRedoItems FItems;
  int32_t FUpdateCount = 0;
};

// One user action as an undo step: the constructor records the state and locks the
// list (AddStateAndLock); the destructor unlocks it, and first reverts the step when
// the action was cancelled (Cancel) or left by an exception, but only when this guard
// added it (a nested action on a locked list added nothing and reverts nothing).
class TUndoStep {
 public:
  TUndoStep(TCustomUndoRedoList& List, const std::string& Text, bool Flagged = false, int32_t Data = 0);
  ~TUndoStep();
  TUndoStep(const TUndoStep&) = delete;
  TUndoStep& operator=(const TUndoStep&) = delete;
  // The action was cancelled: its step goes again when the guard closes.
  void Cancel() { FCancelled = true; }
  bool Added() const { return FAdded; }

 private:
  TCustomUndoRedoList& FList;
  bool FAdded;
  bool FCancelled = false;
  int FExceptions;
};

}  // namespace quorvel

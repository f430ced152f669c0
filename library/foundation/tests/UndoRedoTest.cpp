/*
 * Checks an undo list whose owner state is a single number. Each step records the state from
 * before the action, so undoing means restoring an item and redoing needs a later item to restore.
 * The list reaches the state only through the fixture's callbacks: one creates an item from it,
 * one writes an item back. TUndoStep ties these together by adding the entry, keeping the list
 * locked while the action runs and taking the entry back on cancel or exception.
 */
#include "foundation/UndoRedo.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

using namespace quorvel;

namespace {

// The owner's state is one number; each item stores it.
class TNumberItem : public TCustomUndoRedoListItem {
 public:
  int State = 0;
  std::unique_ptr<TCustomUndoRedoListItem> CreateSameClass() const override { return std::make_unique<TNumberItem>(); }
  void Assign(const TCustomUndoRedoListItem& Source) override {
    TCustomUndoRedoListItem::Assign(Source);
    // An item of another class leaves State as it is.
    if (auto* S = dynamic_cast<const TNumberItem*>(&Source)) State = S->State;
  }
};

class UndoRedoList : public ::testing::Test {
 protected:
  void SetUp() override {
    List.OnCreateItem = [this] {
      auto Item = std::make_unique<TNumberItem>();
      Item->State = State;
      return Item;
    };
    // The cast relies on the list holding only TNumberItem objects, as made by OnCreateItem above.
    List.OnRestoreItem = [this](TObject* Sender) { State = static_cast<TNumberItem*>(Sender)->State; };
    List.OnChange = [this](TObject*) { ++Changes; };
  }
  // One user action: record, change the state.
  void Step(const std::string& Text, bool Flagged = false) {
    // The guard must come before the increment, because it records the state to go back to. It
    // lives to the end of the method, so the change happens while the list is locked.
    TUndoStep Guard(List, Text, Flagged);
    ++State;
  }
  std::string Texts() const {
    std::string S;
    for (int32_t I = 0; I < List.Count(); ++I) S += (I ? "," : "") + List.GetItem(I).Text;
    return S;
  }
  TCustomUndoRedoList List;
  int State = 0;
  int Changes = 0;
};

}  // namespace

TEST_F(UndoRedoList, KeepsTheTwentyFiveMostRecentSteps) {
  // Of the steps s0 to s29 the five oldest are dropped. s5 was recorded after five increments,
  // hence its state of 5.
  for (int I = 0; I < 30; ++I) Step("s" + std::to_string(I));
  EXPECT_EQ(List.Count(), 25);
  EXPECT_EQ(List.UndoCount(), 25);
  EXPECT_EQ(List.GetItem(0).Text, "s5");
  EXPECT_EQ(static_cast<TNumberItem&>(List.GetItem(0)).State, 5);
  EXPECT_TRUE(List.Modified);
  EXPECT_EQ(List.LockCount(), 0);
}

TEST_F(UndoRedoList, FlaggedStepsStayOnlyAtTheEndAndOnlyFive) {
  Step("move");
  // Of page0 to page7 only the last five stay, and "move" is not pushed out. The next unflagged
  // step removes the whole flagged run at the end.
  for (int I = 0; I < 8; ++I) Step("page" + std::to_string(I), true);
  EXPECT_EQ(Texts(), "move,page3,page4,page5,page6,page7");
  EXPECT_EQ(List.TrailingFlaggedCount(), 5);
  Step("scale");
  EXPECT_EQ(Texts(), "move,scale");
  EXPECT_EQ(List.Position(), 2);
}

TEST_F(UndoRedoList, UndoAndRedoThroughTheLastKnownState) {
  Step("a");
  Step("b");
  EXPECT_EQ(State, 2);
  // The items hold 0 for "a" and 1 for "b", so the current 2 is stored nowhere. The first undo
  // therefore appends it as an extra entry, which redo needs to get back.
  List.Undo();
  EXPECT_EQ(Texts(), "a,b,*** Last known state ***");
  EXPECT_EQ(List.Position(), 1);
  EXPECT_EQ(State, 1);
  List.Undo();
  EXPECT_EQ(State, 0);
  EXPECT_EQ(List.Position(), 0);
  List.Undo();  // nothing left to undo
  EXPECT_EQ(List.Position(), 0);
  List.Redo();
  EXPECT_EQ(State, 1);
  // This redo restores 2 from the extra entry and removes it again, which puts Position back at
  // the end of the list.
  List.Redo();
  EXPECT_EQ(State, 2);
  EXPECT_EQ(Texts(), "a,b");
  EXPECT_EQ(List.Position(), List.Count());
  List.Redo();  // nothing to redo
  EXPECT_EQ(State, 2);

  // A new step after undoing cuts the redo tail.
  List.Undo();
  Step("c");
  EXPECT_EQ(Texts(), "a,c");

  // A jump to any entry, and back to the current state.
  List.GoToState(0);
  EXPECT_EQ(State, 0);
  EXPECT_EQ(Texts(), "a,c,*** Last known state ***");
  // Index 2 is the extra entry, so jumping there returns to the current state and drops it.
  List.GoToState(2);
  EXPECT_EQ(State, 2);
  EXPECT_EQ(Texts(), "a,c");
}

TEST_F(UndoRedoList, LockedAddsNothingAndCountersStopAtZero) {
  List.Lock();
  List.AddState("x", false, 0);
  EXPECT_EQ(List.Count(), 0);
  EXPECT_FALSE(List.Modified);
  List.Unlock();
  // One Unlock too many must not take the counter below zero, or a later Lock would not lock. The
  // surplus EndUpdate follows the same rule.
  List.Unlock();
  EXPECT_EQ(List.LockCount(), 0);
  List.EndUpdate();
  EXPECT_FALSE(List.Updating());
  List.BeginUpdate();
  Step("a");
  // Taken after the step, so only the single OnChange sent by EndUpdate is counted.
  int Before = Changes;
  List.EndUpdate();
  EXPECT_EQ(Changes, Before + 1);
}

TEST_F(UndoRedoList, MovesWhileLockedRecordNoStateAndRedoStopsThere) {
  // Locked, the current state is not recorded, so no redo can come back to it.
  struct TCase {
    const char* Name;
    std::function<void(TCustomUndoRedoList&)> Move;
    int Restored;
    std::vector<int> Redone;  // the states of the redo steps until none can act
  };
  // The entries hold 0 and 1. Undo restores "b", the last entry, so no redo step is left. The jump
  // restores "a", and one redo reaches "b" with state 1. The state 2 is lost in both cases.
  const std::vector<TCase> Cases = {
      {"undo", [](TCustomUndoRedoList& L) { L.Undo(); }, 1, {}},
      {"jump", [](TCustomUndoRedoList& L) { L.GoToState(0); }, 0, {1}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    List.Clear();
    State = 0;
    Step("a");
    Step("b");
    List.Lock();
    C.Move(List);
    List.Unlock();
    EXPECT_EQ(State, C.Restored);
    EXPECT_EQ(List.Count(), 2);
    std::vector<int> Redone;
    // An unchanged Position means redo could not act. The limit of four keeps a redo that never
    // stops from hanging the test.
    for (int I = 0; I < 4; ++I) {
      const int32_t Before = List.Position();
      EXPECT_NO_THROW(List.Redo());
      if (List.Position() == Before) break;
      Redone.push_back(State);
    }
    EXPECT_EQ(Redone, C.Redone);
  }
}

TEST_F(UndoRedoList, StepGuardRevertsOnlyAStepItAdded) {
  Step("a");
  {
    TUndoStep Guard(List, "dialog");
    EXPECT_EQ(List.Count(), 2);
    Guard.Cancel();
  }
  EXPECT_EQ(Texts(), "a");
  EXPECT_EQ(List.Position(), 1);
  EXPECT_EQ(List.LockCount(), 0);

  // Leaving the block through an exception takes the entry back without a call to Cancel and also
  // releases the lock.
  EXPECT_THROW(
      {
        TUndoStep Guard(List, "failing");
        throw std::runtime_error("failed");
      },
      std::runtime_error);
  EXPECT_EQ(Texts(), "a");
  EXPECT_EQ(List.LockCount(), 0);

  // A nested step on the locked list adds nothing and so reverts nothing: the outer
  // step survives the inner one's failure.
  {
    TUndoStep Outer(List, "outer");
    try {
      TUndoStep Inner(List, "inner");
      EXPECT_FALSE(Inner.Added());
      throw std::runtime_error("inner failed");
    } catch (const std::runtime_error&) {
    }
    // The inner guard has released only its own lock; the remaining one belongs to Outer.
    EXPECT_EQ(List.LockCount(), 1);
  }
  EXPECT_EQ(Texts(), "a,outer");
  EXPECT_EQ(List.LockCount(), 0);
}

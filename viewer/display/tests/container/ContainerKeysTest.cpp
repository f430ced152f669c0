// The container's key table and the shortcut texts of its menus, without windows.
#include "viewer/display/container/ContainerKeys.h"
#include "viewer/display/container/PopupMenuItems.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using A = TContainerKeyAction;

// Checks both directions per row: the text is parsed to a shortcut value, then that value is
// printed and compared with its own expected text, so a spelling that is accepted but not
// canonical can be covered too.
TEST(ContainerKeys, ShortCutTexts) {
  struct TCase {
    const char* Text;
    TShortCut ShortCut;
    // Differs from Text where printing normalises: "ctrl+shift+a" is read despite its lower case
    // and comes back as "Shift+Ctrl+A", with Shift first.
    const char* Back;
  };
  // A text that can't be read gives 0, and 0 prints as an empty text. "Ctrl+" has a modifier but
  // no key, "PageDown" is not the accepted spelling "PgDn", and "F25" lies one past the last
  // function key, F24, which is VK_F1 + 23.
  const TCase Cases[] = {
      {"Ctrl+F10", scCtrl | (VK_F1 + 9), "Ctrl+F10"},
      {"Ctrl+PgDn", scCtrl | VK_NEXT, "Ctrl+PgDn"},
      {"Ctrl+PgUp", scCtrl | VK_PRIOR, "Ctrl+PgUp"},
      {"Shift+Right", scShift | VK_RIGHT, "Shift+Right"},
      {"Home", VK_HOME, "Home"},
      {"ctrl+shift+a", scCtrl | scShift | 'A', "Shift+Ctrl+A"},
      {"Alt+F24", scAlt | (VK_F1 + 23), "Alt+F24"},
      {"", 0, ""},
      {"Ctrl+", 0, ""},
      {"PageDown", 0, ""},
      {"F25", 0, ""},
      {"Ctrl+Fx", 0, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(TextToShortCut(C.Text), C.ShortCut);
    EXPECT_EQ(ShortCutToText(C.ShortCut), C.Back);
  }
  // Every shortcut of the menu tables reads.
  for (const TPanelArea Area : {acStartTimeText, acEndTimeText, acRowLabel, acBelowRows}) {
    for (const TQVPopupMenuItem& Item : PopupMenuTable(Area)) {
      // An item may have no shortcut. Its empty text would read as 0 and fail the check below, so
      // it is skipped.
      if (*Item.ShortCut) {
        EXPECT_NE(TextToShortCut(Item.ShortCut), 0) << Item.ShortCut;
      }
      // Sub-items get no such exemption: each one must carry a readable shortcut, or this fails.
      for (const TQVPopupMenuItem& Sub : Item.Children()) EXPECT_NE(TextToShortCut(Sub.ShortCut), 0) << Sub.ShortCut;
    }
  }
}

TEST(ContainerKeys, BelowRowsEnabling) {
  struct TCase {
    int32_t Rows, Window, Windows;
    bool Panes, RemoveAll, Up, Down;
  };
  // The expected flags follow from the three numbers: panes need Rows > 0, removing all windows
  // needs Windows > 1, up needs Window > 0 and down needs Window < Windows - 1. For window 2 of 3
  // with one row (indexes from 0), that gives true, true, true, false.
  const TCase Cases[] = {
      {0, 0, 1, false, false, false, false}, {3, 0, 1, true, false, false, false}, {3, 0, 2, true, true, false, true},
      {0, 1, 3, false, true, true, true},    {1, 2, 3, true, true, true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Rows << " rows, window " << C.Window << " of " << C.Windows);
    EXPECT_EQ(BelowRowsItemEnabled(cmRemovePanes, C.Rows, C.Window, C.Windows), C.Panes);
    EXPECT_EQ(BelowRowsItemEnabled(cmRemoveAllPanes, C.Rows, C.Window, C.Windows), C.Panes);
    // No column for this one: removing a single window stays enabled in all rows, even when it is
    // the only window.
    EXPECT_TRUE(BelowRowsItemEnabled(cmRemoveTimeWindow, C.Rows, C.Window, C.Windows));
    EXPECT_EQ(BelowRowsItemEnabled(cmRemoveAllTimeWindows, C.Rows, C.Window, C.Windows), C.RemoveAll);
    EXPECT_EQ(BelowRowsItemEnabled(cmMoveTimeWindowUp, C.Rows, C.Window, C.Windows), C.Up);
    EXPECT_EQ(BelowRowsItemEnabled(cmMoveTimeWindowDown, C.Rows, C.Window, C.Windows), C.Down);
  }
}

// The state has a neighbour on both sides of the active window and row, so no move is blocked by
// an edge and the outcome depends on key and modifiers alone.
TEST(ContainerKeys, KeyTable) {
  // Window 1 of 3 is active, row 1 of 3 is active, the page has a start.
  TContainerKeyState S;
  S.ActiveWindow = 1;
  S.WindowCount = 3;
  S.ActiveRow = 1;
  S.RowCount = 3;
  S.HasStart = true;
  constexpr uint16_t F10 = VK_F1 + 9;
  struct TCase {
    uint16_t Key;
    TShiftState Shift;
    A Action;
  };
  // Modifiers must match exactly. An unlisted combination is swallowed for PgUp, PgDn, Up and
  // Down, but passed on as Inherited for Esc, End, Left, Right and F10.
  const TCase Cases[] = {
      {VK_SHIFT, ssShift, A::PanelKeyHook},
      {VK_CONTROL, ssCtrl | ssShift, A::PanelKeyHook},
      {VK_ESCAPE, 0, A::AbortDrawing},
      {VK_ESCAPE, ssShift, A::Inherited},
      {VK_PRIOR, 0, A::ActivateWindowAbove},
      {VK_PRIOR, ssCtrl, A::MoveWindowUp},
      {VK_PRIOR, ssCtrl | ssShift, A::Consumed},
      {VK_PRIOR, ssAlt, A::Consumed},
      {VK_NEXT, 0, A::ActivateWindowBelow},
      {VK_NEXT, ssCtrl | ssLeft, A::MoveWindowDown},  // mouse buttons are no modifiers
      {VK_NEXT, ssShift, A::Consumed},
      {VK_END, 0, A::LastPage},
      {VK_END, ssCtrl, A::Inherited},
      {VK_HOME, 0, A::FirstPage},
      {VK_LEFT, 0, A::PageBack},
      {VK_LEFT, ssShift, A::PageBack10},
      {VK_LEFT, ssShift | ssCtrl, A::Inherited},
      {VK_RIGHT, 0, A::PageForward},
      {VK_RIGHT, ssShift, A::PageForward10},
      {VK_RIGHT, ssCtrl, A::Inherited},
      {VK_UP, 0, A::ActivateRowAbove},
      {VK_UP, ssCtrl, A::MoveRowUp},
      {VK_UP, ssShift, A::Consumed},
      {VK_DOWN, 0, A::ActivateRowBelow},
      {VK_DOWN, ssCtrl, A::MoveRowDown},
      {VK_DOWN, ssAlt, A::Consumed},
      {F10, ssCtrl, A::EditWindowTimes},
      {F10, 0, A::Inherited},
      {'A', 0, A::Inherited},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "key " << C.Key << " shift " << C.Shift);
    EXPECT_EQ(ContainerKeyDown(C.Key, C.Shift, S), C.Action);
  }
}

// Holds the key handling at the edges and in the blocking states, where the same key gives another
// action than in the table above.
TEST(ContainerKeys, TheScreensStateDecides) {
  struct TCase {
    const char* Name;
    TContainerKeyState State;
    uint16_t Key;
    TShiftState Shift;
    A Action;
  };
  // Values are positional: three flags for locked, dragging and busy, then active window, window
  // count, active row, row count and whether the page has a start. An index of -1 means none is
  // active.
  const TContainerKeyState Top{false, false, false, 0, 2, 0, 2, false};
  const TContainerKeyState Bottom{false, false, false, 1, 2, 1, 2, true};
  // Plain PgUp on the top window is swallowed, yet Ctrl+PgUp still yields MoveWindowUp; a row move
  // without a neighbour is swallowed. Locked and busy let Esc abort and pass other keys on, while
  // dragging swallows even Esc.
  const TCase Cases[] = {
      {"no window above", Top, VK_PRIOR, 0, A::Consumed},
      {"no window above to move to", Top, VK_PRIOR, ssCtrl, A::MoveWindowUp},
      {"no row above", Top, VK_UP, 0, A::Consumed},
      {"no row above to move to", Top, VK_UP, ssCtrl, A::Consumed},
      {"no page start", Top, VK_F1 + 9, ssCtrl, A::Consumed},
      {"no window below", Bottom, VK_NEXT, 0, A::Consumed},
      {"no row below", Bottom, VK_DOWN, ssCtrl, A::Consumed},
      {"no active window", {false, false, false, -1, 2, -1, 0, false}, VK_END, 0, A::Consumed},
      {"locked: Esc still aborts", {true, false, false, 0, 1, -1, 0, false}, VK_ESCAPE, 0, A::AbortDrawing},
      {"locked: other keys pass on", {true, false, false, 0, 1, -1, 0, false}, VK_RIGHT, 0, A::Inherited},
      {"dragging swallows", {false, true, false, 0, 1, -1, 0, false}, VK_ESCAPE, 0, A::Consumed},
      {"busy: Esc aborts", {false, false, true, 0, 1, -1, 0, false}, VK_ESCAPE, 0, A::AbortDrawing},
      {"busy: other keys pass on", {false, false, true, 0, 1, -1, 0, false}, VK_NEXT, ssCtrl, A::Inherited},
      {"busy: no panel hook", {false, false, true, 0, 1, -1, 0, false}, VK_SHIFT, ssShift, A::Inherited},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(ContainerKeyDown(C.Key, C.Shift, C.State), C.Action);
  }
}

}  // namespace
}  // namespace quorvel

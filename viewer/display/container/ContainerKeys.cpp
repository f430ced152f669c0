// The container's key table.
#include "viewer/display/container/ContainerKeys.h"

namespace quorvel {

namespace {

constexpr TShiftState Modifiers = ssShift | ssCtrl | ssAlt;

}  // namespace

TContainerKeyAction ContainerKeyDown(uint16_t Key, TShiftState Shift, const TContainerKeyState& State) {
  using A = TContainerKeyAction;
  // On a locked screen Escape alone gets past this test, and the tests below still apply to it.
  if (State.InteractionLocked && Key != VK_ESCAPE) return A::Inherited;
  // Tested before Busy, so during a drag even Escape is swallowed and does not abort a drawing in
  // progress.
  if (State.Dragging) return A::Consumed;
  if (State.Busy && Key != VK_ESCAPE) return A::Inherited;

  // Keypad and mouse button bits are masked out first; otherwise Ctrl+PgUp with a button held
  // would fail the exact comparisons.
  const TShiftState Mods = Shift & Modifiers;
  const bool None = Mods == 0, OnlyCtrl = Mods == ssCtrl, OnlyShift = Mods == ssShift;
  const bool Active = State.ActiveWindow >= 0 && State.ActiveWindow < State.WindowCount;
  switch (Key) {
    case VK_SHIFT:
    case VK_CONTROL: return A::PanelKeyHook;
    case VK_ESCAPE: return None ? A::AbortDrawing : A::Inherited;
    case VK_PRIOR:
      if (!Active) return A::Consumed;
      if (None) return State.ActiveWindow > 0 ? A::ActivateWindowAbove : A::Consumed;
      return OnlyCtrl ? A::MoveWindowUp : A::Consumed;
    case VK_NEXT:
      if (!Active) return A::Consumed;
      if (None) return State.ActiveWindow < State.WindowCount - 1 ? A::ActivateWindowBelow : A::Consumed;
      return OnlyCtrl ? A::MoveWindowDown : A::Consumed;
    case VK_END:
      if (!None) return A::Inherited;
      return Active ? A::LastPage : A::Consumed;
    case VK_HOME:
      if (!None) return A::Inherited;
      return Active ? A::FirstPage : A::Consumed;
    case VK_LEFT:
      if (!None && !OnlyShift) return A::Inherited;
      if (!Active) return A::Consumed;
      return None ? A::PageBack : A::PageBack10;
    case VK_RIGHT:
      if (!None && !OnlyShift) return A::Inherited;
      if (!Active) return A::Consumed;
      return None ? A::PageForward : A::PageForward10;
    case VK_UP:
      // Row 0 has no row above it, hence the limit of 1. An index at or past RowCount is swallowed
      // too.
      if (!Active || State.ActiveRow < 1 || State.ActiveRow >= State.RowCount) return A::Consumed;
      if (None) return A::ActivateRowAbove;
      return OnlyCtrl ? A::MoveRowUp : A::Consumed;
    case VK_DOWN:
      // With 3 rows, rows 0 and 1 can go down; row 2 exceeds RowCount - 2 = 1 and the key is
      // consumed.
      if (!Active || State.ActiveRow < 0 || State.ActiveRow > State.RowCount - 2) return A::Consumed;
      if (None) return A::ActivateRowBelow;
      return OnlyCtrl ? A::MoveRowDown : A::Consumed;
    // VK_F1 + 9 is F10, the key of the menus' "Ctrl+F10". Without Ctrl alone it stays with the
    // inherited handling.
    case VK_F1 + 9:
      if (!OnlyCtrl) return A::Inherited;
      return Active && State.HasStart ? A::EditWindowTimes : A::Consumed;
    default: return A::Inherited;
  }
}

}  // namespace quorvel

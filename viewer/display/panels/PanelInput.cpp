// Shift states, the mouse settings of the panels, the modifier keys and virtual-key codes.
#include "viewer/display/panels/PanelInput.h"

#include <QGuiApplication>

namespace quorvel {

// ssDouble is not set here, as neither argument tells of a double click. Shift held with the left
// button down gives 1 | 8 = 9.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons) {
  TShiftState Shift = 0;
  if (Modifiers.testFlag(Qt::ShiftModifier)) Shift |= ssShift;
  if (Modifiers.testFlag(Qt::AltModifier)) Shift |= ssAlt;
  if (Modifiers.testFlag(Qt::ControlModifier)) Shift |= ssCtrl;
  if (Buttons.testFlag(Qt::LeftButton)) Shift |= ssLeft;
  if (Buttons.testFlag(Qt::RightButton)) Shift |= ssRight;
  if (Buttons.testFlag(Qt::MiddleButton)) Shift |= ssMiddle;
  return Shift;
}

TMouseButton MouseButtonFromQt(Qt::MouseButton Button) {
  switch (Button) {
    case Qt::RightButton: return TMouseButton::mbRight;
    case Qt::MiddleButton: return TMouseButton::mbMiddle;
    default: return TMouseButton::mbLeft;
  }
}

// The one instance is built at the first call and handed out by reference, so a change made
// through it holds for all later readers.
TPanelMouseSettings& PanelMouseSettings() {
  static TPanelMouseSettings Settings;
  return Settings;
}

namespace {

// A function-local static exists from its first use, so a provider can be installed even while
// other statics are still being initialised.
TModifierKeysProvider& Provider() {
  static TModifierKeysProvider Installed;
  return Installed;
}

}  // namespace

void SetModifierKeysProvider(TModifierKeysProvider Provider_) { Provider() = std::move(Provider_); }

TShiftState CurrentModifierKeys() {
  // An empty std::function tests false, which is how a null provider brings Qt's query back.
  // queryKeyboardModifiers asks for the present state of the keys, where keyboardModifiers() would
  // give that of the last event.
  const Qt::KeyboardModifiers Modifiers = Provider() ? Provider()() : QGuiApplication::queryKeyboardModifiers();
  return ShiftStateFromQt(Modifiers, Qt::NoButton);
}

uint16_t VirtualKeyFromQtKey(int Key) {
  if ((Key >= Qt::Key_A && Key <= Qt::Key_Z) || (Key >= Qt::Key_0 && Key <= Qt::Key_9)) {
    return static_cast<uint16_t>(Key);  // Qt's codes of these are their upper-case characters
  }
  // Both code ranges are contiguous, so the offset carries over: F5 gives 112 + 4 = 116.
  if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (Key - Qt::Key_F1));
  switch (Key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own. It becomes a plain VK_TAB here, so the direction
    // has to be read from the shift state.
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    default: return 0;
  }
}

}  // namespace quorvel

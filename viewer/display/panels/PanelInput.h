// Mouse and keyboard input as the panels see it: the shift state and mouse buttons of the
// design, the process-wide mouse settings that decide when a press becomes a drag, the
// state of the modifier keys outside input events (an injectable provider, Qt's in the
// program) and the one conversion of Qt key codes to the Windows virtual-key codes that the
// panels' key hooks take.
#pragma once

#include <Qt>

#include <cstdint>
#include <functional>

namespace quorvel {

// The shift state of a mouse or key event, as a set of bits.
using TShiftState = uint16_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;
inline constexpr TShiftState ssLeft = 8;
inline constexpr TShiftState ssRight = 16;
inline constexpr TShiftState ssMiddle = 32;
// The press of a double click.
inline constexpr TShiftState ssDouble = 64;

enum class TMouseButton { mbLeft, mbRight, mbMiddle };

// The modifier keys and buttons of an event as a shift state.
TShiftState ShiftStateFromQt(Qt::KeyboardModifiers Modifiers, Qt::MouseButtons Buttons);
// The design's button of a Qt button (anything but right and middle is the left one).
TMouseButton MouseButtonFromQt(Qt::MouseButton Button);

// How a left press in a draggable area becomes a drag: at once (DragImmediate), or once
// the mouse has moved DragThreshold pixels along either axis. One value for the process,
// on and 5 by default; the label column changes it while the mouse is over a row. It has
// nothing to do with Qt's own drag distance.
struct TPanelMouseSettings {
  bool DragImmediate = true;
  int32_t DragThreshold = 5;
};
TPanelMouseSettings& PanelMouseSettings();

// The modifier keys held now, for code that runs outside an input event (areas that depend
// on Shift or Ctrl). Qt's keyboard query by default; tests install their own (null restores
// Qt's).
using TModifierKeysProvider = std::function<Qt::KeyboardModifiers()>;
void SetModifierKeysProvider(TModifierKeysProvider Provider);
TShiftState CurrentModifierKeys();

// Windows virtual-key codes of the keys the screen handles.
inline constexpr uint16_t VK_BACK = 8;
inline constexpr uint16_t VK_TAB = 9;
inline constexpr uint16_t VK_RETURN = 13;
inline constexpr uint16_t VK_SHIFT = 16;
inline constexpr uint16_t VK_CONTROL = 17;
inline constexpr uint16_t VK_MENU = 18;
inline constexpr uint16_t VK_ESCAPE = 27;
inline constexpr uint16_t VK_SPACE = 32;
inline constexpr uint16_t VK_PRIOR = 33;
inline constexpr uint16_t VK_NEXT = 34;
inline constexpr uint16_t VK_END = 35;
inline constexpr uint16_t VK_HOME = 36;
inline constexpr uint16_t VK_LEFT = 37;
inline constexpr uint16_t VK_UP = 38;
inline constexpr uint16_t VK_RIGHT = 39;
inline constexpr uint16_t VK_DOWN = 40;
inline constexpr uint16_t VK_INSERT = 45;
inline constexpr uint16_t VK_DELETE = 46;
inline constexpr uint16_t VK_ADD = 107;
inline constexpr uint16_t VK_SUBTRACT = 109;
inline constexpr uint16_t VK_F1 = 112;

// The virtual-key code of a Qt key: letters and digits by their upper-case character,
// function keys F1..F24, the keys above, "+" and "-" as the keypad's; 0 for any other key.
uint16_t VirtualKeyFromQtKey(int Key);

}  // namespace quorvel

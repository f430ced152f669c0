// What a key pressed on the screen does: the container's key table, decided from the key,
// its modifiers and the state of the screen, without windows. "Exactly Ctrl" and "exactly
// Shift" mean that of Shift, Ctrl and Alt only that key is down (the keypad flag and the
// mouse buttons do not count).
#pragma once

#include <cstdint>

#include "viewer/display/panels/PanelInput.h"

namespace quorvel {

enum class TContainerKeyAction {
  // Not handled here: the key goes on to the control's inherited handling.
  Inherited,
  // Taken without an action.
  Consumed,
  // Shift or Ctrl: to the key hook of the file panel under the mouse, then on.
  PanelKeyHook,
  AbortDrawing,
  ActivateWindowAbove,
  MoveWindowUp,
  ActivateWindowBelow,
  MoveWindowDown,
  LastPage,
  FirstPage,
  PageBack,
  PageBack10,
  PageForward,
  PageForward10,
  ActivateRowAbove,
  MoveRowUp,
  ActivateRowBelow,
  MoveRowDown,
  EditWindowTimes,
};

// The screen's state that decides a key.
struct TContainerKeyState {
  bool InteractionLocked = false;
  // A panel is dragging.
  bool Dragging = false;
  // A file panel is busy drawing.
  bool Busy = false;
  // The active window: its index (-1 none), its active row (-1 none), its rows, whether
  // its page has a start.
  int32_t ActiveWindow = -1;
  int32_t WindowCount = 0;
  int32_t ActiveRow = -1;
  int32_t RowCount = 0;
  bool HasStart = false;
};

// The action of a key press (Windows virtual-key code, modifiers).
TContainerKeyAction ContainerKeyDown(uint16_t Key, TShiftState Shift, const TContainerKeyState& State);

}  // namespace quorvel

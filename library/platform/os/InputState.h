// The keyboard and mouse state as the program asks for it outside input events:
// one interface (the seam), a null implementation that reports nothing pressed, and
// free functions that ask the installed implementation. The GUI layer installs one
// that knows the real state.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace quorvel::os {

// Shift-state bits: bit 0 Shift, bit 1 Alt, bit 2 Ctrl.
using TShiftState = uint8_t;
inline constexpr TShiftState ssShift = 1;
inline constexpr TShiftState ssAlt = 2;
inline constexpr TShiftState ssCtrl = 4;

enum class TMouseButton : int32_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

class IInputState {
 public:
  virtual ~IInputState() = default;
  virtual TShiftState GetKeyboardShiftState() = 0;
  // True when the button is down at this moment.
  virtual bool IsMouseButtonDown(TMouseButton Button) = 0;
  // The one or two characters the key produces with the current keyboard state.
  virtual std::string VirtualKeyToText(uint32_t VirtualKey) = 0;
};

// Nothing pressed, no characters.
class TNullInputState final : public IInputState {
 public:
  TShiftState GetKeyboardShiftState() override;
  bool IsMouseButtonDown(TMouseButton Button) override;
  std::string VirtualKeyToText(uint32_t VirtualKey) override;
};

// Installs the implementation that the free functions ask (null restores the null one).
void SetInputState(std::shared_ptr<IInputState> State);
std::shared_ptr<IInputState> GetInputState();

TShiftState GetKeyboardShiftState();
// 0 left, 1 right, 2 middle; any other value asks for the left button.
bool IsMouseButtonDown(int32_t Button);
std::string VirtualKeyToText(uint32_t VirtualKey);

}  // namespace quorvel::os

// The null keyboard and mouse state and the installed-implementation switch.
#include "platform/os/InputState.h"

#include <mutex>

namespace quorvel::os {

namespace {

// A function-local static is built on first use, so installing or asking also works while other
// static objects are still being initialised.
std::mutex& StateLock() {
  static std::mutex Lock;
  return Lock;
}

std::shared_ptr<IInputState>& InstalledState() {
  static std::shared_ptr<IInputState> State = std::make_shared<TNullInputState>();
  return State;
}

}  // namespace

TShiftState TNullInputState::GetKeyboardShiftState() { return 0; }

bool TNullInputState::IsMouseButtonDown(TMouseButton /*Button*/) { return false; }

std::string TNullInputState::VirtualKeyToText(uint32_t /*VirtualKey*/) { return {}; }

void SetInputState(std::shared_ptr<IInputState> State) {
  std::lock_guard<std::mutex> Guard(StateLock());
  // The stored pointer is never null, and the free functions rely on that when they dereference it
  // unchecked.
  InstalledState() = State ? std::move(State) : std::make_shared<TNullInputState>();
}

std::shared_ptr<IInputState> GetInputState() {
  std::lock_guard<std::mutex> Guard(StateLock());
  // The copy made under the lock keeps the implementation alive for the caller even if another
  // thread installs a new one meanwhile. Calls on it run outside the lock, so threads may enter it
  // at once.
  return InstalledState();
}

TShiftState GetKeyboardShiftState() { return GetInputState()->GetKeyboardShiftState(); }

bool IsMouseButtonDown(int32_t Button) {
  TMouseButton Which = TMouseButton::mbLeft;
  if (Button == 1) Which = TMouseButton::mbRight;
  if (Button == 2) Which = TMouseButton::mbMiddle;
  return GetInputState()->IsMouseButtonDown(Which);
}

std::string VirtualKeyToText(uint32_t VirtualKey) { return GetInputState()->VirtualKeyToText(VirtualKey); }

}  // namespace quorvel::os

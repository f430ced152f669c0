// The message pump and the millisecond clock of the screen-data loader. A load pumps the
// message queue so that input, timers and other windows' repaints run while a long page is
// read; the pump runs at most every PumpIntervalMs of the clock, since a pump per block
// costs more than reading a whole night. Tests and benchmarks install a manual pump and
// clock; the defaults are the application's event loop and a steady clock.
//
// GUI thread only.
#pragma once

#include <cstdint>
#include <functional>

namespace quorvel {

using TLoadPump = std::function<void()>;
using TLoadClock = std::function<uint32_t()>;

inline constexpr uint32_t PumpIntervalMs = 10;
// The screen is flushed (and the abort flag read) after this many milliseconds of a load.
inline constexpr uint32_t LoadFlushIntervalMs = 300;

// Null puts the default back.
void SetLoadPump(TLoadPump Pump);
void SetLoadClock(TLoadClock Clock);
// Runs the installed pump (the default processes the pending events).
void LoadProcessMessages();
// Milliseconds of the installed clock (wrapping like GetTickCount).
uint32_t LoadTickCount();

// Installs a pump and a clock for a scope and puts the previous ones back.
class TScopedLoadHooks {
 public:
  TScopedLoadHooks(TLoadPump Pump, TLoadClock Clock);
  ~TScopedLoadHooks();
  TScopedLoadHooks(const TScopedLoadHooks&) = delete;
  TScopedLoadHooks& operator=(const TScopedLoadHooks&) = delete;

 private:
  TLoadPump FPump;
  TLoadClock FClock;
};

}  // namespace quorvel

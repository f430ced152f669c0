// The installed screen-saver monitor, the null one until the GUI layer installs its own.
#include "platform/os/ScreenSaverMonitor.h"

#include <mutex>

namespace quorvel::os {

namespace {

std::mutex& MonitorLock() {
  static std::mutex Lock;
  return Lock;
}

std::shared_ptr<IScreenSaverMonitor>& InstalledMonitor() {
  static std::shared_ptr<IScreenSaverMonitor> Monitor = std::make_shared<TNullScreenSaverMonitor>();
  return Monitor;
}

}  // namespace

void SetScreenSaverMonitor(std::shared_ptr<IScreenSaverMonitor> Monitor) {
  std::lock_guard<std::mutex> Guard(MonitorLock());
  InstalledMonitor() = Monitor ? std::move(Monitor) : std::make_shared<TNullScreenSaverMonitor>();
}

std::shared_ptr<IScreenSaverMonitor> GetScreenSaverMonitor() {
  std::lock_guard<std::mutex> Guard(MonitorLock());
  return InstalledMonitor();
}

bool IsScreenSaverRunning() { return GetScreenSaverMonitor()->IsScreenSaverRunning(); }

}  // namespace quorvel::os

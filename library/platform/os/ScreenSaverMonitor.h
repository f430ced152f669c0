// Whether the screen saver runs (the main window polls it): one interface (the seam),
// a null implementation that says it never runs, and a free function that asks the
// installed implementation. The desktop-bus implementation lives in the GUI layer.
#pragma once

#include <memory>

namespace quorvel::os {

class IScreenSaverMonitor {
 public:
  virtual ~IScreenSaverMonitor() = default;
  virtual bool IsScreenSaverRunning() = 0;
};

class TNullScreenSaverMonitor final : public IScreenSaverMonitor {
 public:
  bool IsScreenSaverRunning() override { return false; }
};

// Installs the monitor that IsScreenSaverRunning asks (null restores the null one).
void SetScreenSaverMonitor(std::shared_ptr<IScreenSaverMonitor> Monitor);
std::shared_ptr<IScreenSaverMonitor> GetScreenSaverMonitor();

bool IsScreenSaverRunning();

}  // namespace quorvel::os

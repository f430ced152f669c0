// The message pump of the exports. An export that reads through a window's combination
// array lets the message queue run (timers, repaints, the notice window) but never user
// input, which could change the rows it reads; it pumps at most every PumpIntervalMs of the
// load clock (rows/LoadPump.h). Tests install a pump of their own.
//
// GUI thread only.
#pragma once

#include <functional>

namespace quorvel {

using TExportPump = std::function<void()>;

// Null puts the default back (the application's events without user input).
void SetExportPump(TExportPump Pump);
// Runs the installed pump.
void ExportProcessMessages();

// Installs a pump for a scope and puts the previous one back.
class TScopedExportPump {
 public:
  explicit TScopedExportPump(TExportPump Pump);
  ~TScopedExportPump();
  TScopedExportPump(const TScopedExportPump&) = delete;
  TScopedExportPump& operator=(const TScopedExportPump&) = delete;

 private:
  TExportPump FPrevious;
};

}  // namespace quorvel

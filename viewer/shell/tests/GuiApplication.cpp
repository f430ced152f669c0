// One application object for the whole test program of the shell.
#include <QApplication>

#include "testkit/TestApplication.h"
#include "viewer/display/rows/LoadPump.h"

namespace {

// A page load that runs past its pump interval dispatches pending events mid-load, so on a busy machine a
// queued timer or deferred layout of the main window could run inside a test's step and change what the test
// sees. The shell's tests drive the window step by step: their loads never pump and never flush early (a
// test that wants the pump installs its own hooks with TScopedLoadHooks).
const bool LoadsNeverPump = [] {
  quorvel::SetLoadPump([] {});
  quorvel::SetLoadClock([] { return uint32_t{0}; });
  return true;
}();

}  // namespace

QUORVEL_TEST_APPLICATION(QApplication, "quorvel_shell_tests")

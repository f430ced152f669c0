// The console-process flag.
#include "foundation/ConsoleProcess.h"

#include <atomic>

namespace quorvel {

namespace {
std::atomic<bool> ConsoleProcessFlag{false};
}  // namespace

void SetConsoleProcess(bool Value) { ConsoleProcessFlag = Value; }
bool IsConsoleProcess() { return ConsoleProcessFlag; }

}  // namespace quorvel

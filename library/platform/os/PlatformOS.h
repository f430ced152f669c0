// Operating-system queries the program needs, answered the Linux way.
#pragma once

#include <cstdint>
#include <string>

namespace quorvel::os {

// True when a tracer (debugger) is attached to this process.
bool IsDebuggerAttached();

}  // namespace quorvel::os

// Operating-system queries the program needs, answered the Linux way: the debugger
// check, the system's release text, the program file's path and its version strings.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::os {

// True when a tracer (debugger) is attached to this process.
bool IsDebuggerAttached();

// The kernel's release text (uname), or nothing when the system cannot tell it.
std::optional<std::string> QueryOSRelease();

// The absolute path of the running program file; empty when it cannot be found.
std::string ExecutablePath();

// The version string with the given index (0 "CompanyName" .. 10 "Author", the order
// of VersionStringNames), trimmed. The build embeds the product name and version
// text; "InternalName" and "OriginalFilename" come from the program file's name.
// Strings the build does not give, and indices out of range, give an empty text.
std::string GetExeVersionString(int32_t Index);

}  // namespace quorvel::os

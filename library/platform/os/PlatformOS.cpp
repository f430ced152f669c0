// Linux answers to the operating-system queries: /proc tells about tracers.
#include "platform/os/PlatformOS.h"

#include <fstream>
#include <string>

namespace quorvel::os {

bool IsDebuggerAttached() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line)) {
    if (Line.rfind("TracerPid:", 0) == 0) {
      return std::stol(Line.substr(10)) != 0;
    }
  }
  return false;
}

}  // namespace quorvel::os

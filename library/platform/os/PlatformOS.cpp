// Linux answers to the operating-system queries: /proc tells about tracers and the
// program file, uname about the system, and the build embeds the version text.
#include "platform/os/PlatformOS.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>

#ifndef QUORVEL_VERSION_TEXT
// With no text from the build, the fallback keeps this file compiling and makes version indices 2
// and 8 answer with an empty string.
#define QUORVEL_VERSION_TEXT ""
#endif
#ifndef QUORVEL_PRODUCT_NAME
#define QUORVEL_PRODUCT_NAME ""
#endif

namespace quorvel::os {

namespace {

// Bytes up to the space character count as blank, which covers tabs and line ends. The cast to
// unsigned char matters where char is signed: a UTF-8 byte such as 0xC3 would otherwise be
// negative and be cut off as blank. An all-blank text ends with First equal to Last and gives an
// empty result.
std::string Trimmed(const std::string& S) {
  size_t First = 0;
  size_t Last = S.size();
  while (First < Last && static_cast<unsigned char>(S[First]) <= ' ') ++First;
  while (Last > First && static_cast<unsigned char>(S[Last - 1]) <= ' ') --Last;
  return S.substr(First, Last - First);
}

std::string FileNameOf(const std::string& Path) {
  size_t Slash = Path.find_last_of('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

}  // namespace

bool IsDebuggerAttached() {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line)) {
    if (Line.rfind("TracerPid:", 0) == 0) {
      // The label is 10 characters long, and stol skips the tab after it: "TracerPid:\t0" gives 0,
      // so no tracer, while any other process number gives true.
      return std::stol(Line.substr(10)) != 0;
    }
  }
  return false;
}

std::optional<std::string> QueryOSRelease() {
  utsname Info{};
  if (uname(&Info) != 0) return std::nullopt;
  return std::string(Info.release);
}

std::string ExecutablePath() {
  std::array<char, 4096> Buffer{};
  ssize_t N = readlink("/proc/self/exe", Buffer.data(), Buffer.size() - 1);
  if (N <= 0) return {};
  // readlink writes no terminating zero, so the string is built from the returned length.
  return std::string(Buffer.data(), static_cast<size_t>(N));
}

std::string GetExeVersionString(int32_t Index) {
  const std::string Product = QUORVEL_PRODUCT_NAME;
  const std::string Version = QUORVEL_VERSION_TEXT;
  switch (Index) {
    case 1:  // FileDescription
    case 7:  // ProductName
      return Trimmed(Product);
    case 2:  // FileVersion
    case 8:  // ProductVersion
      return Trimmed(Version);
    case 3: {  // InternalName: the program file's name without extension
      std::string Name = FileNameOf(ExecutablePath());
      size_t Dot = Name.find_last_of('.');
      // Only the last extension goes: "tool.1.bin" becomes "tool.1". A name whose only dot comes
      // first, such as ".tool", stays whole, since cutting there would leave nothing.
      return Trimmed(Dot == std::string::npos || Dot == 0 ? Name : Name.substr(0, Dot));
    }
    case 6:  // OriginalFilename
      return Trimmed(FileNameOf(ExecutablePath()));
    default: return {};
  }
}

}  // namespace quorvel::os

// The XDG folder map behind the special-folder numbers.
#include "platform/os/SpecialFolders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace quorvel::os {

namespace {

std::string Env(const char* Name) {
  const char* Value = std::getenv(Name);
  return Value != nullptr ? std::string(Value) : std::string();
}

// The size test keeps the root folder: "/data//" becomes "/data", but "/" stays "/".
std::string WithoutTrailingSlash(std::string Path) {
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  return Path;
}

// An XDG variable, when it holds an absolute path.
std::string XdgVariable(const char* Name) {
  std::string Value = Env(Name);
  // A relative value is treated like an unset one, so callers move on to their default under the
  // home folder.
  return !Value.empty() && Value[0] == '/' ? WithoutTrailingSlash(Value) : std::string();
}

std::string InHome(const std::string& Relative) {
  std::string Home = HomeFolder();
  // An unknown home must stay an empty path; joining it anyway would yield "/.config", a folder at
  // the file system's root.
  return Home.empty() ? std::string() : WithoutTrailingSlash(Home) + "/" + Relative;
}

bool IsFolder(const std::string& Path) {
  // stat follows symbolic links, so a Documents folder linked to another disk counts as a folder.
  struct stat Info {};
  return !Path.empty() && ::stat(Path.c_str(), &Info) == 0 && S_ISDIR(Info.st_mode);
}

std::string UserFolder(const char* Variable, const char* Relative) {
  std::string Path = XdgVariable(Variable);
  // A folder named by the variable is returned without a look at the disk; only the default under
  // the home folder has to exist.
  if (!Path.empty()) return Path;
  Path = InHome(Relative);
  return IsFolder(Path) ? Path : WithoutTrailingSlash(HomeFolder());
}

}  // namespace

std::string HomeFolder() {
  std::string Home = Env("HOME");
  if (!Home.empty()) return Home;
  std::vector<char> Buffer(16384);
  passwd Entry{};
  passwd* Result = nullptr;
  // getpwuid_r also returns 0 when the user has no entry, and then leaves Result null, so both are
  // tested. The entry's texts lie in Buffer, which is why pw_dir is copied into the returned
  // string before Buffer goes away.
  if (::getpwuid_r(::getuid(), &Entry, Buffer.data(), Buffer.size(), &Result) == 0 && Result != nullptr &&
      Result->pw_dir != nullptr) {
    return Result->pw_dir;
  }
  return {};
}

std::string GetSpecialFolderPath(int32_t FolderNumber) {
  switch (FolderNumber) {
    case CSIDL_APPDATA: {
      std::string Path = XdgVariable("XDG_CONFIG_HOME");
      return Path.empty() ? InHome(".config") : Path;
    }
    case CSIDL_LOCAL_APPDATA: {
      std::string Path = XdgVariable("XDG_STATE_HOME");
      return Path.empty() ? InHome(".local/state") : Path;
    }
    case CSIDL_COMMON_APPDATA: {
      // This variable is read with Env and not XdgVariable, so a relative path is accepted here
      // too, and it wins over XDG_DATA_HOME.
      std::string Path = Env("QUORVEL_COMMON_APPDATA");
      if (!Path.empty()) return WithoutTrailingSlash(Path);
      Path = XdgVariable("XDG_DATA_HOME");
      return Path.empty() ? InHome(".local/share") : Path;
    }
    case CSIDL_INTERNET_CACHE: {
      std::string Path = XdgVariable("XDG_CACHE_HOME");
      return Path.empty() ? InHome(".cache") : Path;
    }
    case CSIDL_PERSONAL: return UserFolder("XDG_DOCUMENTS_DIR", "Documents");
    case CSIDL_MYPICTURES: return UserFolder("XDG_PICTURES_DIR", "Pictures");
    // Numbers with a constant but no case, such as CSIDL_WINDOWS, end here together with unknown
    // numbers.
    default: return {};
  }
}

}  // namespace quorvel::os

// Looking at an output name before anything is written there.
#include "foundation/OutputNameCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/FileStream.h"

namespace quorvel {

namespace {

// Name with the symbolic links at its end followed to the name the last one holds (relative to its link's folder),
// as creating or replacing the file through them would; Name itself when it is no link. False when the links lead
// in a circle or cannot be read.
bool FollowLinksAtEnd(std::string& Name) {
  // As many links as the system follows in one name.
  constexpr int MaxLinks = 40;
  for (int Link = 0; Link < MaxLinks; ++Link) {
    struct stat Info {};
    if (::lstat(Name.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode)) return true;
    std::string Target(static_cast<size_t>(Info.st_size > 0 ? Info.st_size : 255) + 1, '\0');
    const ssize_t Length = ::readlink(Name.c_str(), Target.data(), Target.size());
    if (Length <= 0 || static_cast<size_t>(Length) >= Target.size()) return false;
    Target.resize(static_cast<size_t>(Length));
    if (Target.front() == '/') {
      Name = Target;
    } else {
      const size_t Slash = Name.find_last_of('/');
      Name.resize(Slash == std::string::npos ? 0 : Slash + 1);
      Name += Target;
    }
  }
  return false;
}

std::string FolderOf(const std::string& Name) {
  const size_t Slash = Name.find_last_of('/');
  if (Slash == std::string::npos) return ".";
  if (Slash == 0) return "/";
  return Name.substr(0, Slash);
}

}  // namespace

std::string OutputNameProblem(const std::string& Name) {
  if (Name.empty()) return "there is no name";
  if (Name.back() == '/') return "the name is a folder";
  std::string Where = Name;
  if (!FollowLinksAtEnd(Where)) return "its symbolic links lead in a circle";
  if (Where.empty() || Where.back() == '/') return "the name is a folder";
  struct stat Info {};
  if (::stat(Where.c_str(), &Info) == 0) {
    if (S_ISDIR(Info.st_mode)) return "the name is a folder";
    if (!S_ISREG(Info.st_mode)) return "the name is a pipe, a device or a socket, not a plain file";
  } else if (errno != ENOENT) {
    return SystemErrorText(errno);
  }
  const std::string Folder = FolderOf(Where);
  struct stat FolderInfo {};
  if (::stat(Folder.c_str(), &FolderInfo) != 0 || !S_ISDIR(FolderInfo.st_mode)) return "its folder does not exist";
  // Writing a file there creates and renames in the folder.
  if (::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return "its folder cannot be written";
  return std::string();
}

}  // namespace quorvel

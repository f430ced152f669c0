// Looking at an output name before anything is written there.
#include "foundation/OutputNameCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "foundation/FileStream.h"
#include "foundation/FileWriter.h"

namespace quorvel {

std::string OutputNameProblem(const std::string& Name) {
  if (Name.empty()) return "there is no name";
  if (Name.back() == '/') return "the name is a folder";
  std::string Where;
  // A link that cannot be followed is refused with the reason the writer would give.
  if (int Error = 0; !FollowLinks(Name, Where, Error)) return SystemErrorText(Error);
  if (Where.empty() || Where.back() == '/') return "the name is a folder";
  struct stat Info {};
  if (::stat(Where.c_str(), &Info) == 0) {
    if (S_ISDIR(Info.st_mode)) return "the name is a folder";
    if (!S_ISREG(Info.st_mode)) return "the name is a pipe, a device or a socket, not a plain file";
  } else if (errno != ENOENT) {
    return SystemErrorText(errno);
  }
  const std::string Folder = FolderOfName(Where);
  struct stat FolderInfo {};
  if (::stat(Folder.c_str(), &FolderInfo) != 0 || !S_ISDIR(FolderInfo.st_mode)) return "its folder does not exist";
  // Writing a file there creates and renames in the folder.
  if (::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return "its folder cannot be written";
  return std::string();
}

}  // namespace quorvel

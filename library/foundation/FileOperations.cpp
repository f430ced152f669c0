// File and folder operations on Linux.
#include "foundation/FileOperations.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <filesystem>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/FileWriter.h"
#include "foundation/MessagePump.h"
#include "foundation/Paths.h"
#include "platform/os/Registry.h"

namespace quorvel {

namespace {

struct stat StatOf(const std::string& Path, bool& Ok, bool FollowLinks = true) {
  struct stat Info {};
  Ok = (FollowLinks ? ::stat(Path.c_str(), &Info) : ::lstat(Path.c_str(), &Info)) == 0;
  return Info;
}

}  // namespace

void ClearFileAttributes(const std::string& Mask, int32_t Attributes) {
  const std::string Dir = ExtractFilePath(Mask);
  if ((Attributes & faReadOnly) == 0) return;
  for (const TSearchRec& Entry : FindFiles(Dir, ExtractFileName(Mask), Attributes)) {
    if ((Entry.Attr & faSymLink) != 0 || (Entry.Attr & faReadOnly) == 0) continue;
    const std::string Path = Dir + Entry.Name;
    bool Ok = false;
    struct stat Info = StatOf(Path, Ok, false);
    if (Ok) ::chmod(Path.c_str(), (Info.st_mode & 07777) | S_IWUSR);
  }
}

bool IsDirectoryWritable(const std::string& Dir) {
  // Decided by looking: a file made there to try it would leave the folder changed (or a file behind) when the
  // program stops in between, and its name could be one of the user's.
  const std::string Folder = Dir.empty() ? std::string(".") : Dir;
  bool Ok = false;
  const struct stat Info = StatOf(Folder, Ok);
  return Ok && S_ISDIR(Info.st_mode) && ::faccessat(AT_FDCWD, Folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

bool CanCreateFileName(const std::string& Name) {
  const std::string Part = ExtractFileName(NormalizePathDelimiters(Name));
  return !Part.empty() && Part != "." && Part != ".." && Part.find('\0') == std::string::npos &&
         Part.size() <= NAME_MAX;
}

int64_t GetFileSize64(const std::string& Name) {
  bool Ok = false;
  struct stat Info = StatOf(Name, Ok);
  if (!Ok || S_ISDIR(Info.st_mode)) return -1;
  return static_cast<int64_t>(Info.st_size);
}

bool IsSameFile(const std::string& Target, const std::string& Other) { return IndexOfSameFile(Target, {Other}) == 0; }

int32_t IndexOfSameFile(const std::string& Target, const std::vector<std::string>& Others) {
  bool Ok = false;
  if (Target.empty()) return -1;
  const struct stat Wanted = StatOf(Target, Ok);
  if (!Ok) return -1;
  for (size_t I = 0; I < Others.size(); ++I) {
    if (Others[I].empty()) continue;
    const struct stat Info = StatOf(Others[I], Ok);
    if (Ok && Info.st_dev == Wanted.st_dev && Info.st_ino == Wanted.st_ino) return static_cast<int32_t>(I);
  }
  return -1;
}

void AddProtectedFiles(TProtectedFiles& Files, const std::vector<std::string>& Names, const std::string& Reason) {
  for (const std::string& Name : Names)
    if (!Name.empty()) Files.push_back({Name, Reason});
}

std::string ProtectedTargetReason(const std::string& Target, const TProtectedFiles& Files) {
  std::vector<std::string> Names;
  Names.reserve(Files.size());
  for (const TProtectedFile& File : Files) Names.push_back(File.FileName);
  // A file of the program that is not there yet (settings before their first save, a part of the log) is
  // protected all the same: whatever took its name now would be read or written by the program later.
  const int32_t Index = IndexOfSameFileOrName(Target, Names);
  return Index < 0 ? std::string() : Files[static_cast<size_t>(Index)].Reason;
}

std::string ProtectedTargetRefusal(const std::string& What, const std::string& Target, const TProtectedFiles& Files) {
  const std::string Reason = ProtectedTargetReason(Target, Files);
  return Reason.empty() ? Reason : What + " cannot be saved as " + Target + ": that file is " + Reason;
}

namespace {

std::string DeviceAndInode(const struct stat& Info) {
  return std::to_string(Info.st_dev) + ":" + std::to_string(Info.st_ino);
}

// The identity of an absolute name that leads to no file: the device and inode of the nearest
// folder above it that exists, found by the system (so that a folder link and ".." lead where
// they lead), and the components below that folder as they are spelt ("." and empty ones left
// out). Empty when not even the root can be looked at.
std::string MissingNameKey(const std::string& Absolute) {
  std::vector<std::string> Parts;
  for (size_t Start = 0; Start <= Absolute.size();) {
    size_t End = Absolute.find('/', Start);
    if (End == std::string::npos) End = Absolute.size();
    std::string Part = Absolute.substr(Start, End - Start);
    if (!Part.empty() && Part != ".") Parts.push_back(std::move(Part));
    Start = End + 1;
  }
  // The folders above the name, the nearest first; the root (no component kept) last.
  for (size_t Above = Parts.size(); Above-- > 0;) {
    std::string Folder = "/";
    for (size_t I = 0; I < Above; ++I) {
      if (I > 0) Folder += '/';
      Folder += Parts[I];
    }
    bool Ok = false;
    const struct stat Info = StatOf(Folder, Ok);
    if (!Ok) continue;
    // A key of a name below a folder starts with a character no absolute path starts with.
    std::string Key = "@" + DeviceAndInode(Info);
    for (size_t I = Above; I < Parts.size(); ++I) {
      Key += '/';
      Key += Parts[I];
    }
    return Key;
  }
  return {};
}

}  // namespace

std::string FileIdentityKey(const std::string& Name) {
  if (Name.empty()) return {};
  bool Ok = false;
  const struct stat Info = StatOf(Name, Ok);
  // A key of a file starts with a character no absolute path starts with.
  if (Ok) return "#" + DeviceAndInode(Info);
  std::error_code Ec;
  const std::filesystem::path Absolute = std::filesystem::absolute(Name, Ec);
  if (Ec) return Name;
  // Where a name that leads to no file would make one: a symbolic link at its end is followed to the name it
  // holds, as creating a file through it would. A link that cannot be followed stands for itself (the name
  // where following stopped): no writer makes a file through it.
  std::string Where;
  int Error = 0;
  (void)FollowLinks(Absolute.string(), Where, Error);
  const std::string Key = MissingNameKey(Where);
  return Key.empty() ? Absolute.string() : Key;
}

bool IsSameFileOrName(const std::string& A, const std::string& B) {
  return !A.empty() && !B.empty() && FileIdentityKey(A) == FileIdentityKey(B);
}

int32_t IndexOfSameFileOrName(const std::string& Target, const std::vector<std::string>& Others) {
  if (Target.empty()) return -1;
  const std::string Key = FileIdentityKey(Target);
  for (size_t I = 0; I < Others.size(); ++I)
    if (!Others[I].empty() && FileIdentityKey(Others[I]) == Key) return static_cast<int32_t>(I);
  return -1;
}

bool FileHasAttributes(const std::string& Name, uint16_t Attributes) {
  TSearchRec Info;
  int32_t Attr = GetFileAttributesOf(Name, Info) ? Info.Attr : 0;
  return (Attr & Attributes) == Attributes;
}

std::string FileWriteRefusal(const std::string& Name) {
  // Decided by looking: opening the name would wait on a pipe for a reader that never comes, and its failure
  // would not tell a read-only file system from a protected file.
  struct stat Info {};
  if (Name.empty()) return SystemErrorText(ENOENT);
  if (::stat(Name.c_str(), &Info) != 0) return SystemErrorText(errno);
  if (S_ISDIR(Info.st_mode)) return SystemErrorText(EISDIR);
  if (!S_ISREG(Info.st_mode)) return NotRegularFileText;
  if (::faccessat(AT_FDCWD, Name.c_str(), W_OK, AT_EACCESS) != 0) return SystemErrorText(errno);
  return {};
}

bool IsFileLocked(const std::string& Name) { return !FileWriteRefusal(Name).empty(); }

namespace {
bool IsLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }
}  // namespace

bool IsDriveValid(char Letter) {
  if (!IsLetter(Letter)) throw EConvertError("Not a valid drive ID");
  return false;
}

uint32_t GetDriveTypeOf(char Letter) { return IsLetter(Letter) ? DRIVE_NO_ROOT_DIR : DRIVE_UNKNOWN; }

std::string GetAssociatedProgram(const std::string& Extension) {
  const std::string ClassName = os::ReadRegistryString(os::TRegistryRoot::ClassesRoot, Extension, "");
  if (ClassName.empty()) return {};
  const std::string Command =
      os::ReadRegistryString(os::TRegistryRoot::ClassesRoot, ClassName + "\\Shell\\Open\\Command", "");
  if (Command.empty()) return {};
  if (Command[0] == '"') {
    size_t Close = Command.find('"', 1);
    return Command.substr(1, Close == std::string::npos ? std::string::npos : Close - 1);
  }
  return Command.substr(0, Command.find(' '));
}

}  // namespace quorvel

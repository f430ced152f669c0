// Temporary files, syncs and renames for the settings files the viewer and ConfigMigrator write.
#include "foundation/settings/SettingsFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "foundation/settings/IniDocument.h"

namespace quorvel {

namespace {

std::string ErrnoText(const std::string& What, const std::string& Name, int Error) {
  return What + " \"" + Name + "\": " + std::strerror(Error);
}

bool WriteAll(int Fd, const std::string& Data) {
  size_t Done = 0;
  while (Done < Data.size()) {
    const ssize_t Put = ::write(Fd, Data.data() + Done, Data.size() - Done);
    if (Put < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    Done += static_cast<size_t>(Put);
  }
  return true;
}

bool ReadAll(const std::string& Name, std::string& Data, struct stat& Info, std::string& Error) {
  const int Fd = ::open(Name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (Fd < 0 || ::fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    Error = ErrnoText("Cannot open file", Name, Fd < 0 ? errno : EINVAL);
    if (Fd >= 0) ::close(Fd);
    return false;
  }
  Data.clear();
  char Buffer[65536];
  for (;;) {
    const ssize_t Got = ::read(Fd, Buffer, sizeof Buffer);
    if (Got < 0 && errno == EINTR) continue;
    if (Got < 0) {
      Error = ErrnoText("Cannot read file", Name, errno);
      ::close(Fd);
      return false;
    }
    if (Got == 0) break;
    Data.append(Buffer, static_cast<size_t>(Got));
  }
  ::close(Fd);
  return true;
}

void SyncFolderOf(const std::string& Name) {
  std::filesystem::path Folder = std::filesystem::path(Name).parent_path();
  if (Folder.empty()) Folder = ".";
  const int Fd = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Fd < 0) return;
  ::fsync(Fd);
  ::close(Fd);
}

// A symbolic link keeps pointing at the file it names: that file gets the new content.
std::string ThroughLink(const std::string& Name) {
  std::error_code Ec;
  if (!std::filesystem::is_symlink(Name, Ec)) return Name;
  const std::filesystem::path Resolved = std::filesystem::weakly_canonical(Name, Ec);
  return Ec ? Name : Resolved.string();
}

mode_t DefaultFileMode() {
  const mode_t Mask = ::umask(0);
  ::umask(Mask);
  return 0666 & ~Mask;
}

// What may stand at a target name that ReplaceWith replaces.
enum class TReplaces { RegularFile, RegularFileOrLink };

// Writes Data to a fresh temporary file beside Target, gives it Mode, the owner and group
// of Owner when given (and, when given, the modification time), syncs it and renames it
// over Target. With RegularFileOrLink a symbolic link named Target is itself replaced; the
// file it points to stays as it is.
bool ReplaceWith(const std::string& Target, const std::string& Data, mode_t Mode, const struct stat* Owner,
                 const struct timespec* ModTime, std::string& Error, const TWriteHook& Hook,
                 TReplaces Replaces = TReplaces::RegularFile) {
  // Only a settings file is ever replaced: a device, pipe, socket or folder of that name
  // (the rename would put a file in its place) is refused before anything is written.
  struct stat Existing {};
  if (::lstat(Target.c_str(), &Existing) == 0 && !S_ISREG(Existing.st_mode) &&
      !(Replaces == TReplaces::RegularFileOrLink && S_ISLNK(Existing.st_mode))) {
    Error = "Cannot write file \"" + Target + "\": not a regular file";
    return false;
  }
  std::string Temp = Target + ".XXXXXX";
  const int Fd = ::mkostemp(Temp.data(), O_CLOEXEC);
  if (Fd < 0) {
    Error = ErrnoText("Cannot create file", Target, errno);
    return false;
  }
  int Failure = 0;
  const auto Check = [&Failure](bool Done) {
    if (!Done && Failure == 0) Failure = errno != 0 ? errno : EIO;
    return Done;
  };
  const struct timespec Times[2] = {{0, UTIME_OMIT}, ModTime ? *ModTime : timespec{0, UTIME_OMIT}};
  // The owner and group go first: changing them may clear set-id bits of the mode. Who may
  // not give the file away (not root) keeps at least the group when it can.
  if (Owner != nullptr && ::fchown(Fd, Owner->st_uid, Owner->st_gid) != 0 && errno == EPERM) {
    (void)::fchown(Fd, static_cast<uid_t>(-1), Owner->st_gid);
  }
  const bool Written = Check(WriteAll(Fd, Data)) && Check(::fchmod(Fd, Mode) == 0) &&
                       Check(::futimens(Fd, Times) == 0) && Check(::fsync(Fd) == 0);
  if (!Check(::close(Fd) == 0) || !Written) {
    ::unlink(Temp.c_str());
    Error = ErrnoText("Cannot write file", Target, Failure);
    return false;
  }
  if (Hook) Hook(TWriteStep::TempWritten, Target);
  if (::rename(Temp.c_str(), Target.c_str()) != 0) {
    Failure = errno;
    ::unlink(Temp.c_str());
    Error = ErrnoText("Cannot replace file", Target, Failure);
    return false;
  }
  SyncFolderOf(Target);
  if (Hook) Hook(TWriteStep::Renamed, Target);
  return true;
}

}  // namespace

bool ReadTextLines(const std::string& FileName, std::vector<std::string>& Lines, std::string& Error) {
  std::string Data;
  struct stat Info {};
  Lines.clear();
  if (!ReadAll(FileName, Data, Info, Error)) return false;
  Lines = SplitTextLines(Data);
  return true;
}

bool SaveTextReplacing(const std::string& FileName, const std::string& Text, std::string& Error,
                       const TWriteHook& Hook) {
  const std::string Target = ThroughLink(FileName);
  struct stat Info {};
  const bool Exists = ::stat(Target.c_str(), &Info) == 0;
  const mode_t Mode = Exists ? (Info.st_mode & 07777) : DefaultFileMode();
  return ReplaceWith(Target, Text, Mode, Exists ? &Info : nullptr, nullptr, Error, Hook);
}

bool CopyToBackup(const std::string& Source, const std::string& Backup, std::string& Error, const TWriteHook& Hook) {
  std::string Data;
  struct stat Info {};
  if (!ReadAll(Source, Data, Info, Error)) return false;
  // A backup never writes through a link: a link of the backup's name is replaced by the copy.
  return ReplaceWith(Backup, Data, Info.st_mode & 07777, &Info, &Info.st_mtim, Error, Hook,
                     TReplaces::RegularFileOrLink);
}

bool KeepAsOld(const std::string& FileName, const std::string& OldName, std::string& Error) {
  // A symbolic link is written through later, so a second name of the link itself would
  // show the new content too: it gets a copy instead.
  struct stat Entry {};
  const bool IsLink = ::lstat(FileName.c_str(), &Entry) == 0 && S_ISLNK(Entry.st_mode);
  if (!IsLink) {
    if (::link(FileName.c_str(), OldName.c_str()) == 0) {
      SyncFolderOf(OldName);
      return true;
    }
    const int LinkError = errno;
    if (LinkError != EPERM && LinkError != EOPNOTSUPP && LinkError != ENOSYS && LinkError != EMLINK) {
      Error = ErrnoText("Cannot create file", OldName, LinkError);
      return false;
    }
  }
  // A copy under the free name (O_EXCL never replaces a file).
  std::string Data;
  struct stat Info {};
  if (!ReadAll(FileName, Data, Info, Error)) return false;
  const int Fd = ::open(OldName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, Info.st_mode & 0777);
  if (Fd < 0) {
    Error = ErrnoText("Cannot create file", OldName, errno);
    return false;
  }
  const bool Written = WriteAll(Fd, Data) && ::fsync(Fd) == 0;
  const int Failure = Written ? 0 : errno;
  if (::close(Fd) != 0 || !Written) {
    const int Reported = Failure != 0 ? Failure : errno;
    ::unlink(OldName.c_str());
    Error = ErrnoText("Cannot write file", OldName, Reported);
    return false;
  }
  SyncFolderOf(OldName);
  return true;
}

}  // namespace quorvel

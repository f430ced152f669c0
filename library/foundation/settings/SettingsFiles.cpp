// Temporary files, syncs and renames for the settings files the viewer and ConfigMigrator write.
#include "foundation/settings/SettingsFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "foundation/FileWriter.h"
#include "foundation/settings/IniDocument.h"

namespace quorvel {

namespace {

std::string ErrnoText(const std::string& What, const std::string& Name, int Error) {
  return What + " \"" + Name + "\": " + std::strerror(Error);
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

// The source's permission bits, owner and group (as far as allowed) and, when given, modification
// time on the file being written.
bool TakeOver(TOutputFile& Out, const struct stat& Source, bool WithTime) {
  const int Fd = Out.Stream().Handle();
  // The owner and group go first: changing them may clear set-id bits of the mode.
  if (::fchown(Fd, Source.st_uid, Source.st_gid) != 0 && errno == EPERM)
    (void)::fchown(Fd, static_cast<uid_t>(-1), Source.st_gid);
  const struct timespec Times[2] = {{0, UTIME_OMIT}, WithTime ? Source.st_mtim : timespec{0, UTIME_OMIT}};
  return ::fchmod(Fd, Source.st_mode & 07777) == 0 && ::futimens(Fd, Times) == 0;
}

// Data as the new content of Name through Out, with the source's mode (and time) when given.
bool WriteThrough(TOutputFile& Out, const std::string& Data, const struct stat* Source, std::string& Error) {
  if (!Out.IsOpen()) {
    Error = Out.Error();
    return false;
  }
  if (!Out.Write(Data)) {
    Error = Out.Error();
    return false;
  }
  // After the content: a write would set the time again.
  if (Source != nullptr && !TakeOver(Out, *Source, true)) {
    Error = ErrnoText("Cannot write file", Out.FileName(), errno);
    return false;
  }
  return Out.Commit(Error);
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
  // A symbolic link keeps pointing at the file it names: that file gets the new content.
  return WriteWholeFile(FileName, Text, Error, {TLinks::Follow, false, Hook});
}

bool CopyToBackup(const std::string& Source, const std::string& Backup, std::string& Error, const TWriteHook& Hook) {
  std::string Data;
  struct stat Info {};
  if (!ReadAll(Source, Data, Info, Error)) return false;
  // A backup never writes through a link: a link of the backup's name is replaced by the copy.
  TOutputFile Out(Backup, {TLinks::NotFollowed, false, Hook});
  return WriteThrough(Out, Data, &Info, Error);
}

bool KeepAsOld(const std::string& FileName, const std::string& OldName, std::string& Error) {
  // A symbolic link is written through later, so a second name of the link itself would
  // show the new content too: it gets a copy instead.
  struct stat Entry {};
  const bool IsLink = ::lstat(FileName.c_str(), &Entry) == 0 && S_ISLNK(Entry.st_mode);
  if (!IsLink) {
    int LinkError = 0;
    if (AddSecondName(FileName, OldName, LinkError)) return true;
    if (LinkError != EPERM && LinkError != EOPNOTSUPP && LinkError != ENOSYS && LinkError != EMLINK) {
      Error = ErrnoText("Cannot create file", OldName, LinkError);
      return false;
    }
  }
  // A copy under the free name, made only while nothing stands there.
  std::string Data;
  struct stat Info {};
  if (!ReadAll(FileName, Data, Info, Error)) return false;
  TOutputFile Out(OldName, {TLinks::NotFollowed, true, {}});
  Info.st_mode &= 0777;
  return WriteThrough(Out, Data, &Info, Error);
}

}  // namespace quorvel

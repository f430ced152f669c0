// Writing, appending to and removing files: temporary file, flush, rename on the open folder.
#include "foundation/FileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <climits>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/TemporaryFile.h"
#include "foundation/settings/QuorvelOwnFiles.h"

namespace quorvel {

namespace {

// The longest chain of links followed (the system's own limit).
constexpr int32_t MaxLinksFollowed = 40;

std::string FolderPart(const std::string& Name) { return FolderOfName(Name); }

std::string LeafPart(const std::string& Name) { return Name.substr(Name.find_last_of('/') + 1); }

std::string ErrorText(const std::string& What, const std::string& Name, const std::string& Reason) {
  return What + " \"" + Name + "\": " + Reason;
}

// A folder held open for the calls made in it.
class TFolder {
 public:
  explicit TFolder(const std::string& Name) : FHandle(::open(Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {}
  ~TFolder() {
    if (FHandle >= 0) ::close(FHandle);
  }
  TFolder(const TFolder&) = delete;
  TFolder& operator=(const TFolder&) = delete;
  int Handle() const { return FHandle; }
  bool Sync() const {
    TDiskCall Call;
    Call.Operation = TDiskOperation::Sync;
    Call.Handle = FHandle;
    return DiskCall(Call) == 0;
  }

 private:
  int FHandle;
};

bool SameFile(const struct stat& A, const struct stat& B) { return A.st_dev == B.st_dev && A.st_ino == B.st_ino; }

}  // namespace

bool FollowLinks(const std::string& Name, std::string& Resolved, int& Error) {
  Resolved = Name;
  for (int32_t Step = 0; Step <= MaxLinksFollowed; ++Step) {
    struct stat Info {};
    if (::lstat(Resolved.c_str(), &Info) != 0 || !S_ISLNK(Info.st_mode)) return true;
    std::string Text(PATH_MAX, '\0');
    const ssize_t Length = ::readlink(Resolved.c_str(), Text.data(), Text.size());
    if (Length < 0) {
      Error = errno;
      return false;
    }
    // A text that fills the buffer may be cut short: no name the system takes is that long.
    if (static_cast<size_t>(Length) >= Text.size()) {
      Error = ENAMETOOLONG;
      return false;
    }
    Text.resize(static_cast<size_t>(Length));
    if (Text.empty()) {
      Error = ENOENT;
      return false;
    }
    if (Text.front() == '/') {
      Resolved = Text;
    } else {
      std::string Joined = FolderOfName(Resolved);
      Joined += '/';
      Joined += Text;
      Resolved = std::move(Joined);
    }
  }
  Error = ELOOP;
  return false;
}

std::string FolderOfName(const std::string& Name) {
  const size_t Slash = Name.find_last_of('/');
  if (Slash == std::string::npos) return ".";
  return Slash == 0 ? "/" : Name.substr(0, Slash);
}

// ---- Names the user chose ----

namespace {

struct TOpenFilesSources {
  std::mutex Lock;
  std::vector<std::pair<const void*, TOpenFilesSource>> Sources;
};

TOpenFilesSources& OpenFilesSources() {
  static TOpenFilesSources Sources;
  return Sources;
}

}  // namespace

void RegisterOpenFiles(const void* Owner, TOpenFilesSource Source) {
  TOpenFilesSources& All = OpenFilesSources();
  const std::lock_guard<std::mutex> Guard(All.Lock);
  All.Sources.emplace_back(Owner, std::move(Source));
}

void UnregisterOpenFiles(const void* Owner) {
  TOpenFilesSources& All = OpenFilesSources();
  const std::lock_guard<std::mutex> Guard(All.Lock);
  std::erase_if(All.Sources, [Owner](const auto& Entry) { return Entry.first == Owner; });
}

std::vector<std::string> RegisteredOpenFiles() {
  TOpenFilesSources& All = OpenFilesSources();
  const std::lock_guard<std::mutex> Guard(All.Lock);
  std::vector<std::string> Names;
  for (const auto& Entry : All.Sources) {
    std::vector<std::string> Some = Entry.second();
    Names.insert(Names.end(), Some.begin(), Some.end());
  }
  return Names;
}

TWriteOptions ChosenNameOptions(TProtectedFiles Inputs, std::string OwnFileKind) {
  TWriteOptions Options;
  Options.Chosen = true;
  Options.Inputs = std::move(Inputs);
  Options.OwnFileKind = std::move(OwnFileKind);
  return Options;
}

std::string ChosenNameReason(const std::string& Name, const TProtectedFiles& Inputs, const std::string& OwnFileKind) {
  // ForbiddenOutputReason adds the program's own files, but those of the writer's own kind.
  return ForbiddenOutputReason(Name, Inputs, RegisteredOpenFiles(), OwnFileKind);
}

// ---- TOutputFile ----

TOutputFile::TOutputFile(const std::string& Target, TWriteOptions Options)
    : FTarget(Target), FFileName(Target), FOptions(std::move(Options)) {
  if (Target.empty()) {
    Fail("Cannot create file", ENOENT);
    return;
  }
  if (FOptions.Chosen && RefuseChosen(Target)) return;
  int Reason = 0;
  if (FOptions.Links == TLinks::Follow && !FollowLinks(Target, FFileName, Reason)) {
    Fail("Cannot create file", Reason);
    return;
  }
  // What stands at the name is looked at, never opened: a pipe would hold the program, a device
  // or a folder would be lost under the rename.
  struct stat Old {};
  if (::lstat(FFileName.c_str(), &Old) == 0) {
    if (FOptions.OnlyNew) {
      Fail("Cannot create file", EEXIST);
      return;
    }
    if (S_ISREG(Old.st_mode)) {
      FReplaces = true;
    } else if (!(S_ISLNK(Old.st_mode) && FOptions.Links == TLinks::NotFollowed)) {
      FError = ErrorText("Cannot write file", FFileName, NotRegularFileText);
      return;
    }
  }
  try {
    FTemporary = std::make_unique<TTemporaryFile>(PartialNameOf(FFileName));
  } catch (const EFCreateError&) {
    const int Why = errno;
    // Every temporary name taken is no "File exists" of the target, which may not exist at all.
    if (Why == EEXIST) {
      FError = ErrorText("Cannot create file", FFileName, TakenNamesText(PartialNameOf(FFileName)));
    } else {
      Fail("Cannot create file", Why);
    }
    return;
  }
  if (FReplaces) {
    // The owner and group first: changing them may clear set-id bits of the mode. Who may not give
    // the file away (not root) keeps at least the group when it can.
    const int Handle = FTemporary->Stream().Handle();
    if (::fchown(Handle, Old.st_uid, Old.st_gid) != 0 && errno == EPERM)
      (void)::fchown(Handle, static_cast<uid_t>(-1), Old.st_gid);
    if (::fchmod(Handle, Old.st_mode & 07777) != 0) {
      Fail("Cannot write file", errno);
      FTemporary.reset();
    }
  }
}

TOutputFile::~TOutputFile() { Discard(); }

bool TOutputFile::RefuseChosen(const std::string& Name) {
  const std::string Reason = ChosenNameReason(Name, FOptions.Inputs, FOptions.OwnFileKind);
  if (Reason.empty()) return false;
  FError = ErrorText("Cannot write file", Name, "that file is " + Reason);
  return true;
}

bool TOutputFile::IsOpen() const { return FTemporary != nullptr && !FCommitted; }

std::string TOutputFile::TemporaryName() const { return FTemporary ? FTemporary->FileName() : std::string(); }

bool TOutputFile::Fail(const std::string& What, int Error) {
  FError = ErrorText(What, FFileName, SystemErrorText(Error != 0 ? Error : EIO));
  return false;
}

TFileStream& TOutputFile::Stream() {
  if (!IsOpen()) throw EStreamError("The file " + FFileName + " is not open for writing");
  return FTemporary->Stream();
}

bool TOutputFile::Write(std::string_view Text) {
  // The reason it could not be opened stays the one said.
  if (!IsOpen()) return FError.empty() ? Fail("Cannot write file", EBADF) : false;
  TFileStream& Out = Stream();
  if (Out.Write(Text.data(), static_cast<int64_t>(Text.size())) == static_cast<int64_t>(Text.size())) return true;
  // A write that makes no progress without an error is a full disk.
  return Fail("Cannot write file", Out.LastError() != 0 ? Out.LastError() : ENOSPC);
}

std::string TOutputFile::WriteError() const {
  if (!IsOpen()) return {};
  const int Code = FTemporary->Stream().LastError();
  return Code == 0 ? std::string() : ErrorText("Cannot write file", FFileName, SystemErrorText(Code));
}

bool TOutputFile::Commit(std::string& Error) {
  const auto Failed = [&]() {
    Error = FError;
    Discard();
    return false;
  };
  if (!IsOpen()) {
    if (FError.empty()) Fail("Cannot write file", EBADF);
    return Failed();
  }
  TFileStream& Out = FTemporary->Stream();
  if (Out.LastError() != 0) {
    Fail("Cannot write file", Out.LastError());
    return Failed();
  }
  if (!Out.Sync()) {
    Fail("Cannot write file", Out.LastError());
    return Failed();
  }
  if (FOptions.Hook) FOptions.Hook(TWriteStep::TempWritten, FFileName);
  std::string Reason;
  if (!FTemporary->MoveWithin(LeafPart(FFileName), !FOptions.OnlyNew, Reason)) {
    FError = ErrorText(FOptions.OnlyNew ? "Cannot create file" : "Cannot replace file", FFileName, Reason);
    return Failed();
  }
  FCommitted = true;
  // The new name is on disk only once its folder is.
  TFolder Folder(FolderPart(FFileName));
  if (Folder.Handle() >= 0) (void)Folder.Sync();
  if (FOptions.Hook) FOptions.Hook(TWriteStep::Renamed, FFileName);
  Error.clear();
  return true;
}

void TOutputFile::Discard() noexcept {
  if (FTemporary && !FCommitted) FTemporary->Discard();
  FTemporary.reset();
}

bool WriteWholeFile(const std::string& FileName, std::string_view Content, std::string& Error,
                    const TWriteOptions& Options) {
  TOutputFile Out(FileName, Options);
  if (!Out.Write(Content)) {
    Error = Out.Error();
    return false;
  }
  return Out.Commit(Error);
}

// ---- TAppendFile ----

TAppendFile::TAppendFile(const std::string& FileName, const TWriteOptions& Options) : FFileName(FileName) {
  int Reason = 0;
  if (FileName.empty()) {
    Fail("Cannot create file", ENOENT);
    return;
  }
  if (Options.Chosen) {
    if (const std::string Refusal = ChosenNameReason(FileName, Options.Inputs, Options.OwnFileKind); !Refusal.empty()) {
      FError = ErrorText("Cannot write file", FileName, "that file is " + Refusal);
      FErrorCode = EPERM;
      return;
    }
  }
  if (!FollowLinks(FileName, FFileName, Reason)) {
    Fail("Cannot create file", Reason);
    return;
  }
  TFolder Folder(FolderPart(FFileName));
  if (Folder.Handle() < 0) {
    Fail("Cannot create file", errno);
    return;
  }
  const std::string Leaf = LeafPart(FFileName);
  struct stat Info {};
  if (::fstatat(Folder.Handle(), Leaf.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(Info.st_mode)) {
    NotRegular(S_ISDIR(Info.st_mode));
    return;
  }
  // Made here when missing (never through a link put at the name meanwhile), else opened as it is.
  int Handle =
      ::openat(Folder.Handle(), Leaf.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  FCreated = Handle >= 0;
  if (Handle < 0 && errno == EEXIST)
    Handle =
        ::openat(Folder.Handle(), Leaf.c_str(), O_RDWR | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (Handle < 0) {
    Fail(FCreated ? "Cannot write file" : "Cannot create file", errno);
    return;
  }
  if (::fstat(Handle, &Info) != 0 || !S_ISREG(Info.st_mode)) {
    ::close(Handle);
    NotRegular(S_ISDIR(Info.st_mode));
    return;
  }
  const int Status = ::fcntl(Handle, F_GETFL);
  if (Status >= 0) ::fcntl(Handle, F_SETFL, Status & ~O_NONBLOCK);
  FStream = std::make_unique<TFileStream>(Handle, FFileName);
  if (FCreated) (void)Folder.Sync();
}

TAppendFile::~TAppendFile() = default;

void TAppendFile::NotRegular(bool Folder) {
  if (Folder) {
    Fail("Cannot write file", EISDIR);
    return;
  }
  FError = ErrorText("Cannot write file", FFileName, NotRegularFileText);
  FErrorCode = EINVAL;
}

bool TAppendFile::Fail(const std::string& What, int Error) {
  FErrorCode = Error != 0 ? Error : EIO;
  FError = ErrorText(What, FFileName, SystemErrorText(FErrorCode));
  return false;
}

TFileStream& TAppendFile::Stream() {
  if (!FStream) throw EStreamError("The file " + FFileName + " is not open");
  return *FStream;
}

bool TAppendFile::TryLock() {
  if (!FStream) return Fail("Cannot write file", EBADF);
  if (FStream->TryLockExclusive()) {
    FLocked = true;
    return true;
  }
  const int Reason = FStream->LastError();
  Fail("Cannot write file", Reason);
  // Held by another writer of the program, in this process or another.
  if (Reason == EAGAIN || Reason == EACCES)
    FError = ErrorText("Cannot write file", FFileName, "another program keeps it locked for writing");
  return false;
}

bool TAppendFile::Lock() {
  // Another writer holds the lock for the moment of its append; one that keeps it (another program)
  // is given up on instead of waited for without end.
  const auto GiveUp = std::chrono::steady_clock::now() + LockPatience;
  for (;;) {
    if (TryLock()) return true;
    if ((FErrorCode != EAGAIN && FErrorCode != EACCES) || std::chrono::steady_clock::now() >= GiveUp) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

bool TAppendFile::ReadAll(std::string& Content) {
  if (!FStream) return Fail("Cannot read file", EBADF);
  const int64_t Size = FStream->Size();
  Content.assign(static_cast<size_t>(std::max<int64_t>(Size, 0)), '\0');
  FStream->Seek(0, TSeekOrigin::soBeginning);
  const int64_t Got = FStream->Read(Content.data(), static_cast<int64_t>(Content.size()));
  if (Got != static_cast<int64_t>(Content.size())) return Fail("Cannot read file", errno != 0 ? errno : EIO);
  return true;
}

bool TAppendFile::Append(std::string_view Text, bool Flush) {
  if (!FStream) return Fail("Cannot write file", EBADF);
  const int64_t Start = FStream->Seek(0, TSeekOrigin::soEnd);
  const int64_t Wrote = FStream->Write(Text.data(), static_cast<int64_t>(Text.size()));
  const bool Written = Wrote == static_cast<int64_t>(Text.size());
  int Reason = 0;
  if (!Written) {
    Reason = FStream->LastError() != 0 ? FStream->LastError() : ENOSPC;
  } else if (Flush && !FStream->Sync()) {
    Reason = FStream->LastError() != 0 ? FStream->LastError() : EIO;
  }
  if (Reason == 0) return true;
  Fail("Cannot write file", Reason);
  // Without the lock another writer may add to the file at any moment, also between a look at its
  // size and a cut: a cut could take its line away. The file stays as the failed write left it.
  if (!FLocked) {
    if (Wrote > 0) FError += "; the part written stays in the file (it is appended to without the lock)";
    return false;
  }
  // Under the lock every appending writer takes, what was written of it goes again: a line cut short
  // by a full disk would stay in the file for good and the next append would carry it on. A cut
  // that fails as well is said after the reason.
  try {
    if (FStream->Size() == Start + std::max<int64_t>(Wrote, 0)) FStream->SetSize(Start);
  } catch (const EStreamError&) {
    FError += " (and the part written could not be removed: " + SystemErrorText(FStream->LastError()) + ")";
  }
  return false;
}

// ---- RemoveFile ----

bool RemoveFile(const std::string& FileName, std::string& Error) {
  const auto Refuse = [&](const std::string& Reason, int Code = EPERM) {
    Error = ErrorText("Cannot delete file", FileName, Reason);
    errno = Code;
    return false;
  };
  if (FileName.empty()) return Refuse(SystemErrorText(ENOENT), ENOENT);
  TFolder Folder(FolderPart(FileName));
  if (Folder.Handle() < 0) return Refuse(SystemErrorText(errno), errno);
  const std::string Leaf = LeafPart(FileName);
  // What stands at the name is looked at before anything is done with it: a link, a folder, a pipe or a
  // device is refused unopened. Its identity is taken on a handle that only names the file (O_PATH: no
  // right to read it is needed, nothing is opened for reading or writing), and the name goes only
  // while it still leads to that file, so that nothing put there meanwhile is removed.
  struct stat Looked {};
  if (::fstatat(Folder.Handle(), Leaf.c_str(), &Looked, AT_SYMLINK_NOFOLLOW) != 0)
    return Refuse(SystemErrorText(errno), errno);
  if (S_ISLNK(Looked.st_mode)) return Refuse("it is a symbolic link");
  if (S_ISDIR(Looked.st_mode)) return Refuse(SystemErrorText(EISDIR));
  if (!S_ISREG(Looked.st_mode)) return Refuse(NotRegularFileText);
  const int Handle = ::openat(Folder.Handle(), Leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (Handle < 0) return Refuse(SystemErrorText(errno), errno);
  struct stat Opened {};
  const bool Known = ::fstat(Handle, &Opened) == 0;
  const int LookError = errno;
  if (!Known) {
    ::close(Handle);
    return Refuse(SystemErrorText(LookError), LookError);
  }
  // Kept open until the name is gone, so that its inode cannot pass to another file meanwhile.
  int RemoveError = 0;
  std::string Aside;
  const TRemoval Removal = S_ISREG(Opened.st_mode) && SameFile(Opened, Looked)
                               ? RemoveIfStill(Folder.Handle(), FileName, static_cast<uint64_t>(Opened.st_dev),
                                               static_cast<uint64_t>(Opened.st_ino), RemoveError, &Aside)
                               : TRemoval::Replaced;
  ::close(Handle);
  // A file that could not go back to its name after it was moved aside is named where it is.
  const std::string Left = Aside.empty() ? std::string() : "; what stood there is now named \"" + Aside + "\"";
  if (Removal == TRemoval::Gone && !Aside.empty()) return Refuse(SystemErrorText(RemoveError) + Left, RemoveError);
  if (Removal == TRemoval::Gone) return Refuse(SystemErrorText(ENOENT), ENOENT);
  if (Removal == TRemoval::Replaced) return Refuse("it was replaced by another program" + Left);
  if (Removal == TRemoval::Failed) return Refuse(SystemErrorText(RemoveError) + Left, RemoveError);
  (void)Folder.Sync();
  Error.clear();
  return true;
}

// ---- Renames ----

bool RenameFile(const std::string& From, const std::string& To, std::string& Error) {
  const auto Refuse = [&](const std::string& Reason, int Code) {
    Error = ErrorText("Cannot rename file", From, Reason);
    errno = Code;
    return false;
  };
  const TFolder FromFolder(FolderPart(From));
  if (FromFolder.Handle() < 0) return Refuse(SystemErrorText(errno), errno);
  const TFolder ToFolder(FolderPart(To));
  if (ToFolder.Handle() < 0) return Refuse(SystemErrorText(errno), errno);
  const std::string FromLeaf = LeafPart(From);
  const std::string ToLeaf = LeafPart(To);
  struct stat Info {};
  if (::fstatat(FromFolder.Handle(), FromLeaf.c_str(), &Info, AT_SYMLINK_NOFOLLOW) != 0)
    return Refuse(SystemErrorText(errno), errno);
  if (S_ISLNK(Info.st_mode)) return Refuse("it is a symbolic link", EPERM);
  if (!S_ISREG(Info.st_mode)) return Refuse(NotRegularFileText, EPERM);
  if (::fstatat(ToFolder.Handle(), ToLeaf.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(Info.st_mode))
    return Refuse(To + (S_ISLNK(Info.st_mode) ? " is a symbolic link" : " is not a regular file"), EPERM);
  TDiskCall Call;
  Call.Operation = TDiskOperation::Replace;
  Call.Folder = FromFolder.Handle();
  Call.Path = From.c_str();
  Call.Target = To.c_str();
  const bool Renamed = FolderPart(From) == FolderPart(To)
                           ? DiskCall(Call) == 0
                           : ::renameat(FromFolder.Handle(), FromLeaf.c_str(), ToFolder.Handle(), ToLeaf.c_str()) == 0;
  if (!Renamed) return Refuse(SystemErrorText(errno), errno);
  (void)ToFolder.Sync();
  if (FolderPart(From) != FolderPart(To)) (void)FromFolder.Sync();
  Error.clear();
  return true;
}

// ---- Second names and folders ----

bool AddSecondName(const std::string& FileName, const std::string& NewName, int& Error) {
  if (::linkat(AT_FDCWD, FileName.c_str(), AT_FDCWD, NewName.c_str(), 0) != 0) {
    Error = errno;
    return false;
  }
  (void)SyncFolderOf(NewName);
  return true;
}

bool SyncFolderOf(const std::string& FileName) {
  const TFolder Folder(FolderPart(FileName));
  return Folder.Handle() >= 0 && Folder.Sync();
}

}  // namespace quorvel

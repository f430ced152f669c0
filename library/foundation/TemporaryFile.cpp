// Temporary files and new files created exclusively, never through a link.
#include "foundation/TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>

#include "foundation/FileWriter.h"

namespace quorvel {

namespace {

// The highest number a temporary name is tried with.
constexpr int32_t LastTemporaryNumber = 1000;

std::string FolderOf(const std::string& FileName) { return FolderOfName(FileName); }

bool WriteAllTo(int Handle, std::string_view Content, int& Error) {
  int64_t Offset = 0;
  while (!Content.empty()) {
    TDiskCall Call;
    Call.Handle = Handle;
    Call.Offset = Offset;
    Call.Buffer = Content.data();
    Call.Count = static_cast<int64_t>(Content.size());
    const int64_t N = DiskCall(Call);
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      // A write that makes no progress without an error is a full disk.
      Error = N < 0 ? errno : ENOSPC;
      return false;
    }
    Content.remove_prefix(static_cast<size_t>(N));
    Offset += N;
  }
  return true;
}

bool SyncHandle(int Handle, int& Error) {
  TDiskCall Call;
  Call.Operation = TDiskOperation::Sync;
  Call.Handle = Handle;
  if (DiskCall(Call) == 0) return true;
  Error = errno;
  return false;
}

}  // namespace

TTemporaryName PartialNameOf(const std::string& Target) { return {Target + ".partial", std::string()}; }

namespace {

// The next private name for Name while it is removed: "<Name>.removing-<process>-<count>", a name of
// this process alone, so that one a crash left behind never stands in the way of another removal.
std::string RemovingName(const std::string& Name) {
  static std::atomic<uint64_t> Count{0};
  return Name + ".removing-" + std::to_string(::getpid()) + "-" + std::to_string(Count++);
}

// The entry Leaf of Folder as lstat sees it; false with errno when nothing can be looked at.
bool LookAt(int Folder, const std::string& Leaf, struct stat& Info) {
  return ::fstatat(Folder >= 0 ? Folder : AT_FDCWD, Leaf.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0;
}

// Renames From to To in Folder only while nothing stands at To: 0, or -1 with errno.
int64_t MoveWithoutReplacing(int Folder, const std::string& From, const std::string& To) {
  TDiskCall Call;
  Call.Operation = TDiskOperation::Rename;
  Call.Folder = Folder;
  Call.Path = From.c_str();
  Call.Target = To.c_str();
  return DiskCall(Call);
}

int64_t RemoveName(int Folder, const std::string& Name) {
  TDiskCall Call;
  Call.Operation = TDiskOperation::Remove;
  Call.Folder = Folder;
  Call.Path = Name.c_str();
  return DiskCall(Call);
}

}  // namespace

TRemoval RemoveIfStill(int Folder, const std::string& Name, uint64_t Device, uint64_t Inode, int& Error,
                       std::string* Aside) {
  if (Aside != nullptr) Aside->clear();
  // In an open folder only the last component counts; without one, the names are taken whole.
  const auto LeafOf = [Folder](const std::string& Whole) {
    return Folder >= 0 ? Whole.substr(Whole.find_last_of('/') + 1) : Whole;
  };
  const auto IsTheFile = [Device, Inode](const struct stat& Info) {
    return static_cast<uint64_t>(Info.st_dev) == Device && static_cast<uint64_t>(Info.st_ino) == Inode;
  };
  const auto Failed = [&Error](int Reason) {
    Error = Reason;
    return TRemoval::Failed;
  };
  struct stat Info {};
  if (!LookAt(Folder, LeafOf(Name), Info)) return errno == ENOENT ? TRemoval::Gone : Failed(errno);
  if (!IsTheFile(Info)) return TRemoval::Replaced;

  // The entry goes to a private name first, in one step that replaces nothing: whatever it leads to
  // there is what stood at Name at that instant, and no program puts anything under that name.
  std::string Moved;
  int64_t Result = -1;
  for (int32_t N = 0; N <= LastTemporaryNumber; ++N) {
    Moved = RemovingName(Name);
    Result = MoveWithoutReplacing(Folder, Name, Moved);
    if (Result == 0 || errno != EEXIST) break;
  }
  if (Result != 0) {
    if (errno == ENOENT) return TRemoval::Gone;
    // It cannot be moved aside here: removed by its name just after a second look.
    if (!LookAt(Folder, LeafOf(Name), Info)) return errno == ENOENT ? TRemoval::Gone : Failed(errno);
    if (!IsTheFile(Info)) return TRemoval::Replaced;
    if (RemoveName(Folder, Name) == 0) return TRemoval::Removed;
    return errno == ENOENT ? TRemoval::Gone : Failed(errno);
  }

  // Whatever is not removed goes back to Name, unless a file took that name meanwhile (or the disk
  // refuses that too): it then stays aside, where Aside says, and nothing stands at Name for it.
  const auto MoveBack = [&](TRemoval Outcome) {
    if (MoveWithoutReplacing(Folder, Moved, Name) == 0) return Outcome;
    if (Aside != nullptr) *Aside = Moved;
    return Outcome == TRemoval::Failed ? TRemoval::Gone : Outcome;
  };
  if (!LookAt(Folder, LeafOf(Moved), Info)) {
    if (errno == ENOENT) return TRemoval::Gone;
    return MoveBack(Failed(errno));
  }
  if (!IsTheFile(Info)) return MoveBack(TRemoval::Replaced);
  if (RemoveName(Folder, Moved) == 0) return TRemoval::Removed;
  if (errno == ENOENT) return TRemoval::Gone;
  return MoveBack(Failed(errno));
}

std::string TakenNamesText(const TTemporaryName& Name) {
  const std::string First = Name.Prefix + (Name.Numbered ? "0" : "") + Name.Suffix;
  const std::string Last = Name.Prefix + std::to_string(LastTemporaryNumber) + Name.Suffix;
  return "every name for a temporary file is taken (" + First + " to " + Last + ")";
}

// ---- TTemporaryFile ----

TTemporaryFile::TTemporaryFile(const TTemporaryName& Name) {
  int Error = EEXIST;
  const std::string Folder = FolderOf(Name.Prefix + "x");
  const std::string LeafPrefix = Name.Prefix.substr(Name.Prefix.find_last_of('/') + 1);
  FFolder = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (FFolder < 0) Error = errno;
  for (int32_t N = 0; FFolder >= 0 && N <= LastTemporaryNumber; ++N) {
    std::string Leaf = LeafPrefix + (N > 0 || Name.Numbered ? std::to_string(N) : std::string()) + Name.Suffix;
    const int Handle = ::openat(FFolder, Leaf.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (Handle < 0) {
      Error = errno;
      if (Error == EEXIST || Error == EINTR) continue;
      break;
    }
    struct stat Info {};
    if (::fstat(Handle, &Info) != 0) {
      Error = errno;
      ::close(Handle);
      ::unlinkat(FFolder, Leaf.c_str(), 0);
      break;
    }
    FDevice = static_cast<uint64_t>(Info.st_dev);
    FInode = static_cast<uint64_t>(Info.st_ino);
    FFileName = Name.Prefix.substr(0, Name.Prefix.size() - LeafPrefix.size()) + Leaf;
    FLeaf = std::move(Leaf);
    FStream = std::make_unique<TFileStream>(Handle, FFileName);
    FStream->TryLockExclusive();
    return;
  }
  if (FFolder >= 0) ::close(FFolder);
  FFolder = -1;
  std::string Message = "Cannot create a temporary file " + Name.Prefix + (Name.Numbered ? "0" : "") + Name.Suffix +
                        ": " + (Error == EEXIST ? TakenNamesText(Name) : SystemErrorText(Error));
  // For callers that word the reason themselves.
  errno = Error;
  throw EFCreateError(Message);
}

TTemporaryFile::~TTemporaryFile() {
  Discard();
  if (FFolder >= 0) ::close(FFolder);
}

TFileStream& TTemporaryFile::Stream() {
  if (!FStream) throw EStreamError("The temporary file " + FFileName + " is closed");
  return *FStream;
}

bool TTemporaryFile::Sync() { return Stream().Sync(); }

bool TTemporaryFile::StillAtItsName() const {
  struct stat Info {};
  return !FLeaf.empty() && ::fstatat(FFolder, FLeaf.c_str(), &Info, AT_SYMLINK_NOFOLLOW) == 0 &&
         static_cast<uint64_t>(Info.st_dev) == FDevice && static_cast<uint64_t>(Info.st_ino) == FInode;
}

bool TTemporaryFile::MoveTo(const std::string& Target, bool Replace, std::string& Error) {
  const std::string Folder = FolderOf(Target);
  if (Folder == FolderOf(FFileName))
    return MoveInto(FFolder, Target.substr(Target.find_last_of('/') + 1), Replace, Error);
  const int TargetFolder = ::open(Folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (TargetFolder < 0) {
    Error = SystemErrorText(errno);
    return false;
  }
  const bool Moved = MoveInto(TargetFolder, Target.substr(Target.find_last_of('/') + 1), Replace, Error);
  ::close(TargetFolder);
  return Moved;
}

bool TTemporaryFile::MoveWithin(const std::string& Leaf, bool Replace, std::string& Error) {
  return MoveInto(FFolder, Leaf, Replace, Error);
}

bool TTemporaryFile::MoveInto(int Folder, const std::string& Leaf, bool Replace, std::string& Error) {
  if (FDone) {
    Error = "the temporary file " + FFileName + " is gone";
    errno = ENOENT;
    return false;
  }
  if (!StillAtItsName()) {
    // Another program removed or replaced it: what stands there now is not ours to move.
    FStream.reset();
    FDone = true;
    Error = "the temporary file " + FFileName + " was removed or replaced by another program";
    errno = ENOENT;
    return false;
  }
  int Result = 0;
  if (Folder == FFolder) {
    TDiskCall Call;
    Call.Operation = Replace ? TDiskOperation::Replace : TDiskOperation::Rename;
    Call.Folder = FFolder;
    Call.Path = FFileName.c_str();
    Call.Target = Leaf.c_str();
    Result = static_cast<int>(DiskCall(Call));
  } else {
    // Another folder of the same file system (a rename across file systems fails as it should).
    Result = Replace ? ::renameat(FFolder, FLeaf.c_str(), Folder, Leaf.c_str())
                     : ::renameat2(FFolder, FLeaf.c_str(), Folder, Leaf.c_str(), RENAME_NOREPLACE);
  }
  if (Result != 0) {
    const int Reason = errno;
    Error = SystemErrorText(Reason);
    errno = Reason;
    return false;
  }
  FStream.reset();
  FDone = true;
  // The new name lasts once the folder is on disk.
  TDiskCall Sync;
  Sync.Operation = TDiskOperation::Sync;
  Sync.Handle = Folder;
  DiskCall(Sync);
  return true;
}

void TTemporaryFile::Keep() noexcept {
  FStream.reset();
  FDone = true;
}

void TTemporaryFile::Discard() noexcept {
  if (FDone) {
    FStream.reset();
    return;
  }
  FDone = true;
  // Looked at while the file is still open, so that its identity cannot pass to another file.
  int Ignored = 0;
  if (!FLeaf.empty()) (void)RemoveIfStill(FFolder, FFileName, FDevice, FInode, Ignored);
  FStream.reset();
}

// ---- WriteNewFile ----

bool WriteNewFile(const std::string& FileName, std::string_view Content, int& Error) {
  Error = 0;
  // An unnamed file in the folder, named once it is whole on disk.
  int Handle = ::open(FolderOf(FileName).c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
  if (Handle >= 0) {
    bool Ok = WriteAllTo(Handle, Content, Error) && SyncHandle(Handle, Error);
    bool Named = false;
    if (Ok) {
      TDiskCall Call;
      Call.Operation = TDiskOperation::Link;
      Call.Handle = Handle;
      Call.Path = FileName.c_str();
      Named = DiskCall(Call) == 0;
      if (!Named) Error = errno;
    }
    ::close(Handle);
    // Without the process's view of its handles (no /proc) the file is made by name below.
    std::error_code Ignored;
    if (Ok && !Named && Error == ENOENT && !std::filesystem::exists("/proc/self/fd", Ignored)) {
      Error = 0;
    } else {
      return Ok && Named;
    }
  }
  // No unnamed files here: the file is created at its name, exclusively.
  Handle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (Handle < 0) {
    Error = errno;
    return false;
  }
  struct stat Info {};
  const bool Known = ::fstat(Handle, &Info) == 0;
  const bool Ok = WriteAllTo(Handle, Content, Error) && SyncHandle(Handle, Error);
  ::close(Handle);
  // Only the file this call made goes again.
  int Ignored = 0;
  if (!Ok && Known)
    (void)RemoveIfStill(-1, FileName, static_cast<uint64_t>(Info.st_dev), static_cast<uint64_t>(Info.st_ino), Ignored);
  return Ok;
}

}  // namespace quorvel

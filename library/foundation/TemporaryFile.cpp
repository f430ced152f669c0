// Temporary files and new files created exclusively, never through a link.
#include "foundation/TemporaryFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The calls of a removal or a move in the open folder Folder (-1: names taken whole) as DiskCalls, so that a test
// can make them fail or act between them. The shared steps name the entries by their last components in an open
// folder; the calls hand them on whole (Prefix, the folder part of the caller's name, in front) for hooks to look at.
names::TNameCalls DiskCalls(int Folder, const std::string& Prefix) {
  const auto Moving = [Folder, Prefix](TDiskOperation Operation) {
    return [Folder, Prefix, Operation](int, const char* From, int, const char* To) {
      const std::string Path = Prefix + From;
      const std::string Target = Prefix + To;
      TDiskCall Call;
      Call.Operation = Operation;
      Call.Folder = Folder;
      Call.Path = Path.c_str();
      Call.Target = Target.c_str();
      return static_cast<int>(DiskCall(Call));
    };
  };
  names::TNameCalls Calls;
  Calls.MoveNoReplace = Moving(TDiskOperation::Rename);
  Calls.Move = Moving(TDiskOperation::Replace);
  Calls.Link = Moving(TDiskOperation::SecondName);
  Calls.Unlink = [Folder, Prefix](int, const char* Name) {
    const std::string Path = Prefix + Name;
    TDiskCall Call;
    Call.Operation = TDiskOperation::Remove;
    Call.Folder = Folder;
    Call.Path = Path.c_str();
    return static_cast<int>(DiskCall(Call));
  };
  return Calls;
}

// Where the last component of Name starts in the open folder Folder (0 for names taken whole).
size_t LeafStart(int Folder, const std::string& Name) {
  const size_t Slash = Name.find_last_of('/');
  return Folder < 0 || Slash == std::string::npos ? 0 : Slash + 1;
}

}  // namespace

TRemoval RemoveIfStill(int Folder, const std::string& Name, uint64_t Device, uint64_t Inode, int& Error,
                       std::string* Aside) {
  const size_t Leaf = LeafStart(Folder, Name);
  const std::string Prefix = Name.substr(0, Leaf);
  std::string Left;
  const TRemoval Removal = names::RemoveIfStill(Folder >= 0 ? Folder : AT_FDCWD, Name.substr(Leaf), Device, Inode,
                                                Error, Left, DiskCalls(Folder, Prefix));
  if (Aside != nullptr) *Aside = Left.empty() ? std::string() : Prefix + Left;
  return Removal;
}

bool MoveIfStill(int Folder, const std::string& From, const std::string& To, uint64_t Device, uint64_t Inode,
                 int& Error) {
  const size_t Leaf = LeafStart(Folder, From);
  const int In = Folder >= 0 ? Folder : AT_FDCWD;
  return names::MoveIfStill(In, From.substr(Leaf), In, To.substr(LeafStart(Folder, To)), Device, Inode, Error,
                            DiskCalls(Folder, From.substr(0, Leaf)));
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
  bool Moved = false;
  int Reason = 0;
  if (Folder == FFolder && Replace) {
    TDiskCall Call;
    Call.Operation = TDiskOperation::Replace;
    Call.Folder = FFolder;
    Call.Path = FFileName.c_str();
    Call.Target = Leaf.c_str();
    Moved = DiskCall(Call) == 0;
    Reason = errno;
  } else if (Folder == FFolder) {
    Moved = MoveIfStill(FFolder, FFileName, FFileName.substr(0, FFileName.size() - FLeaf.size()) + Leaf, FDevice,
                        FInode, Reason);
  } else if (Replace) {
    // Another folder of the same file system (a rename across file systems fails as it should).
    Moved = ::renameat(FFolder, FLeaf.c_str(), Folder, Leaf.c_str()) == 0;
    Reason = errno;
  } else {
    Moved = names::MoveIfStill(FFolder, FLeaf, Folder, Leaf, FDevice, FInode, Reason);
  }
  if (!Moved) {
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

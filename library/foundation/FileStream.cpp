// TStream helpers and the descriptor-based file stream.
#include "foundation/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <system_error>
#include <utility>

namespace quorvel {

namespace {

// Carries out file streaming with positional system calls. Writes, size changes and flushes are
// packed into a TDiskCall and pass through DiskCall, which hands them to the installed hook or to
// PerformDiskCall; reading and opening go straight to the system. Read and Write work at FPosition
// through ReadAt and WriteAt, then advance it by the bytes transferred. A failed write, flush,
// size change or lock leaves its error in FLastError, while a failed read shows only as a short
// count.
std::mutex& DiskHookLock() {
  static std::mutex Lock;
  return Lock;
}

// Hands out a reference to the shared hook, so callers must hold DiskHookLock while they use it.
TDiskHook& InstalledDiskHook() {
  static TDiskHook Hook;
  return Hook;
}

}  // namespace

int64_t PerformDiskCall(const TDiskCall& Call) {
  const int Folder = Call.Folder >= 0 ? Call.Folder : AT_FDCWD;
  // In an open folder only the last component of a name counts.
  const auto InFolder = [&Call](const char* Name) -> const char* {
    // With an open folder "/data/rec/a.edf" becomes "a.edf". An absolute path would make the
    // system ignore the folder handle.
    if (Call.Folder < 0 || Name == nullptr) return Name;
    const char* Slash = std::strrchr(Name, '/');
    return Slash == nullptr ? Name : Slash + 1;
  };
  const char* Path = InFolder(Call.Path);
  const char* Target = InFolder(Call.Target);
  switch (Call.Operation) {
    case TDiskOperation::Write:
      return ::pwrite(Call.Handle, Call.Buffer, static_cast<size_t>(Call.Count), static_cast<off_t>(Call.Offset));
    case TDiskOperation::Truncate: return ::ftruncate(Call.Handle, static_cast<off_t>(Call.Offset));
    case TDiskOperation::Sync: return ::fsync(Call.Handle);
    case TDiskOperation::Remove: return ::unlinkat(Folder, Path, 0);
    // Open and Link use Path whole; Folder has no effect on them.
    case TDiskOperation::Open: return ::open(Call.Path, O_RDWR | O_CLOEXEC);
    case TDiskOperation::Rename: return ::renameat2(Folder, Path, Folder, Target, RENAME_NOREPLACE);
    case TDiskOperation::Replace: return ::renameat(Folder, Path, Folder, Target);
    case TDiskOperation::SecondName: return ::linkat(Folder, Path, Folder, Target, 0);
    case TDiskOperation::Link: {
      // Through the process's view of its handle: linking by the handle itself (AT_EMPTY_PATH)
      // needs a privilege.
      const std::string Handle = "/proc/self/fd/" + std::to_string(Call.Handle);
      return ::linkat(AT_FDCWD, Handle.c_str(), AT_FDCWD, Call.Path, AT_SYMLINK_FOLLOW);
    }
  }
  // Reached only by a value outside the enumeration, as each case returns.
  errno = EINVAL;
  return -1;
}

int64_t DiskCall(const TDiskCall& Call) {
  TDiskHook Hook;
  {
    // The hook is copied under the lock and called after its release, so a hook may itself use
    // DiskCall without a deadlock and disk calls do not wait for each other.
    std::lock_guard<std::mutex> Guard(DiskHookLock());
    Hook = InstalledDiskHook();
  }
  return Hook ? Hook(Call) : PerformDiskCall(Call);
}

void SetDiskHook(TDiskHook Hook) {
  std::lock_guard<std::mutex> Guard(DiskHookLock());
  InstalledDiskHook() = std::move(Hook);
}

std::string SystemErrorText(int Error) { return std::generic_category().message(Error); }

int64_t TStream::Size() {
  // Finds the size by seeking to the end and back. A stream whose soEnd seek asks Size(), as
  // TFileStream's does, must override this or the two would call each other without end.
  int64_t Here = Seek(0, TSeekOrigin::soCurrent);
  int64_t End = Seek(0, TSeekOrigin::soEnd);
  Seek(Here, TSeekOrigin::soBeginning);
  return End;
}

void TStream::SetSize(int64_t /*NewSize*/) { throw EStreamError("Stream does not support changing its size"); }

void TStream::ReadBuffer(void* Buffer, int64_t Count) {
  // A short read counts as failure, yet the bytes delivered have already moved the position. A
  // Count of zero or less does nothing.
  if (Count > 0 && Read(Buffer, Count) != Count) throw EReadError("Stream read error");
}

void TStream::WriteBuffer(const void* Buffer, int64_t Count) {
  if (Count > 0 && Write(Buffer, Count) != Count) throw EWriteError("Stream write error");
}

TFileStream::TFileStream(const std::string& FileName, uint16_t Mode) : FFileName(FileName) {
  // Compared whole and first: the low two bits of fmCreate are 0, so the access test below would
  // take it for fmOpenRead.
  if (Mode == fmCreate) {
    FHandle = ::open(FileName.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (FHandle < 0) throw EFCreateError("Cannot create file " + FileName);
    return;
  }
  int Flags = O_RDONLY;
  // The mask drops the sharing bits: fmOpenReadWrite with fmShareDenyWrite is 0x0022, and 0x0022 &
  // 3 gives 2.
  if ((Mode & 3) == fmOpenWrite) Flags = O_WRONLY;
  if ((Mode & 3) == fmOpenReadWrite) Flags = O_RDWR;
  std::string Reason;
  FHandle = OpenRegularFile(FileName, Flags, Reason);
  if (FHandle < 0) {
    throw EFOpenError("Cannot open file " + FileName + (Reason == NotRegularFileText ? ": " + Reason : ""));
  }
}

TFileStream::TFileStream(int Handle, std::string FileName) : FFileName(std::move(FileName)), FHandle(Handle) {}

int OpenRegularFile(const std::string& FileName, int Flags, std::string& Reason) {
  // Not blocking: opening a pipe waits for its other end otherwise.
  const int Handle = ::open(FileName.c_str(), Flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (Handle < 0) {
    // Saved at once, because the stat below may overwrite errno.
    const int Error = errno;
    // A pipe without a reader refuses a writer (ENXIO): it is no regular file either.
    struct stat Info {};
    Reason = Error == ENXIO && ::stat(FileName.c_str(), &Info) == 0 && !S_ISREG(Info.st_mode) ? NotRegularFileText
                                                                                              : SystemErrorText(Error);
    return -1;
  }
  struct stat Info {};
  // Asks the open handle, not the name, so the type checked is that of the file really opened.
  if (::fstat(Handle, &Info) != 0) {
    Reason = SystemErrorText(errno);
    ::close(Handle);
    return -1;
  }
  if (!S_ISREG(Info.st_mode)) {
    // A folder opens without error for reading only, so it has to be refused here.
    Reason = S_ISDIR(Info.st_mode) ? SystemErrorText(EISDIR) : NotRegularFileText;
    ::close(Handle);
    return -1;
  }
  // O_NONBLOCK was wanted for the opening only; the other status flags are kept.
  const int Status = ::fcntl(Handle, F_GETFL);
  if (Status >= 0) ::fcntl(Handle, F_SETFL, Status & ~O_NONBLOCK);
  return Handle;
}

TFileStream::~TFileStream() {
  if (FHandle >= 0) ::close(FHandle);
}

int64_t TFileStream::ReadAt(int64_t Offset, void* Buffer, int64_t Count) {
  int64_t Done = 0;
  auto* Bytes = static_cast<char*>(Buffer);
  // One pread may deliver less than asked, so it repeats until Count is reached, the file ends or
  // an error occurs. With 100 bytes asked and 60 left in the file, the second call returns 0 and
  // the result is 60.
  while (Done < Count) {
    ssize_t N = ::pread(FHandle, Bytes + Done, static_cast<size_t>(Count - Done), static_cast<off_t>(Offset + Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += N;
  }
  return Done;
}

int64_t TFileStream::WriteAt(int64_t Offset, const void* Buffer, int64_t Count) {
  int64_t Done = 0;
  const auto* Bytes = static_cast<const char*>(Buffer);
  while (Done < Count) {
    TDiskCall Call;
    Call.Handle = FHandle;
    Call.Offset = Offset + Done;
    Call.Buffer = Bytes + Done;
    Call.Count = Count - Done;
    const int64_t N = DiskCall(Call);
    // An interrupted call wrote nothing, so the same range is tried again.
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) {
      // A write that makes no progress without an error is a full disk.
      FLastError = N < 0 ? errno : ENOSPC;
      break;
    }
    Done += N;
  }
  // Bytes of earlier rounds count even after a failure: if 60 of 100 are written before the disk
  // fills up, the result is 60 and FLastError is ENOSPC.
  return Done;
}

bool TFileStream::Sync() {
  TDiskCall Call;
  Call.Operation = TDiskOperation::Sync;
  Call.Handle = FHandle;
  if (DiskCall(Call) == 0) return true;
  FLastError = errno;
  return false;
}

bool TFileStream::TryLockExclusive() {
  // Zeroed as a whole because an open file description lock requires l_pid to be 0.
  struct flock Lock {};
  Lock.l_type = F_WRLCK;
  Lock.l_whence = SEEK_SET;
  Lock.l_start = 0;
  Lock.l_len = 0;  // the whole file, however long it grows
  if (::fcntl(FHandle, F_OFD_SETLK, &Lock) == 0) return true;
  FLastError = errno;
  return false;
}

int64_t TFileStream::Read(void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t N = ReadAt(FPosition, Buffer, Count);
  FPosition += N;
  return N;
}

int64_t TFileStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0) return 0;
  int64_t N = WriteAt(FPosition, Buffer, Count);
  FPosition += N;
  return N;
}

int64_t TFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  int64_t Base = 0;
  if (Origin == TSeekOrigin::soCurrent) Base = FPosition;
  if (Origin == TSeekOrigin::soEnd) Base = Size();
  int64_t Target = Base + Offset;
  // A target before the start leaves the position alone and raises nothing: from 10, an offset of
  // -20 still returns 10. A target beyond the end is accepted.
  if (Target >= 0) FPosition = Target;
  return FPosition;
}

int64_t TFileStream::Size() {
  struct stat Info {};
  // A failed fstat gives 0, the same answer as for an empty file.
  if (::fstat(FHandle, &Info) != 0) return 0;
  return static_cast<int64_t>(Info.st_size);
}

void TFileStream::SetSize(int64_t NewSize) {
  TDiskCall Call;
  Call.Operation = TDiskOperation::Truncate;
  Call.Handle = FHandle;
  Call.Offset = NewSize;
  // A negative size is refused before any disk call, so errno is not set and EINVAL is recorded
  // instead.
  if (NewSize < 0 || DiskCall(Call) != 0) {
    FLastError = NewSize < 0 ? EINVAL : errno;
    throw EStreamError("Unable to set the size of " + FFileName);
  }
  // Cutting a file to 50 bytes moves a position of 80 back to 50; growing it leaves the position
  // where it was.
  if (FPosition > NewSize) FPosition = NewSize;
}

}  // namespace quorvel

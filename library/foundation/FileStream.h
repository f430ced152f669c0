// The byte streams of the program: the abstract TStream and TFileStream on a file
// descriptor, with 64-bit positions throughout, and the exception classes of stream
// and file input/output. Reads and writes go to the stream's own position (pread and
// pwrite), so a stream never depends on the descriptor's shared offset.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Exceptions.h"
#include "foundation/Root.h"

namespace quorvel {

// Stream failures (read or write fell short, a file could not be opened or created).
QUORVEL_DECLARE_EXCEPTION(EStreamError, Exception);
QUORVEL_DECLARE_EXCEPTION(EFileStreamError, EStreamError);
QUORVEL_DECLARE_EXCEPTION(EFOpenError, EFileStreamError);
QUORVEL_DECLARE_EXCEPTION(EFCreateError, EFileStreamError);
QUORVEL_DECLARE_EXCEPTION(EReadError, EStreamError);
QUORVEL_DECLARE_EXCEPTION(EWriteError, EStreamError);
// An input/output error of a file operation (the platform's I/O error).
QUORVEL_DECLARE_EXCEPTION(EInOutError, Exception);

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

// The calls by which the file streams, and the in-place saving of recordings, change what
// is on disk. They all go through DiskCall, so that a test can make them fail or stop part
// way (fault injection) with a hook; without one they are the system's calls.
enum class TDiskOperation {
  Write,     // pwrite of Count bytes of Buffer at Offset into Handle: the bytes written
  Truncate,  // ftruncate of Handle to Offset bytes: 0
  Sync,      // fsync of Handle (a file or a folder): 0
  Remove,    // unlink of Path: 0
  Open,      // open of Path for reading and writing (an existing file): the handle
  // rename of Path to Target, which must not exist yet (renameat2 with RENAME_NOREPLACE): 0; EINVAL where the file
  // system cannot refuse to replace (NFS, CIFS): MoveIfStill and RemoveIfStill (TemporaryFile.h) then take other
  // steps
  Rename,
  Link,        // the unnamed file open on Handle (O_TMPFILE) gets the name Path, which must not exist yet: 0
  Replace,     // rename of Path to Target over whatever stands there: 0
  SecondName,  // the entry Path (a link not followed) gets the second name Target, which must not exist yet: 0
};
struct TDiskCall {
  TDiskOperation Operation = TDiskOperation::Write;
  int Handle = -1;
  const char* Path = nullptr;
  const char* Target = nullptr;
  // The open folder that Remove, Rename, Replace and SecondName work in: the last components of Path and
  // Target name the entries there (the whole names are for hooks to look at); -1 for names
  // taken as they stand.
  int Folder = -1;
  int64_t Offset = 0;
  const void* Buffer = nullptr;
  int64_t Count = 0;
};
// The system's call for Call: its result, or -1 with errno set.
int64_t PerformDiskCall(const TDiskCall& Call);
// The installed hook's result for Call, else PerformDiskCall's. A hook answers as the
// system would (it may write part of a Write and fail it, or stop the process).
int64_t DiskCall(const TDiskCall& Call);
using TDiskHook = std::function<int64_t(const TDiskCall& Call)>;
// Installs Hook (tests); an empty hook restores the system's calls. Set it while no other
// thread works on files.
void SetDiskHook(TDiskHook Hook);

// The text of the system error Error (errno), as strerror gives it.
std::string SystemErrorText(int Error);

// Opens a user's file with Flags (O_RDONLY, O_WRONLY or O_RDWR; the handle is closed on
// exec) without waiting on what is not a regular file (a pipe, a device), which is
// refused: the handle, or -1 with Reason in the system's words or NotRegularFileText.
inline constexpr const char* NotRegularFileText = "not a regular file";
int OpenRegularFile(const std::string& FileName, int Flags, std::string& Reason);

class TStream : public TObject {
 public:
  // Number of bytes delivered / written; 0 when nothing could be (also on errors).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  virtual int64_t Write(const void* Buffer, int64_t Count) = 0;
  // The new position.
  virtual int64_t Seek(int64_t Offset, TSeekOrigin Origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t NewSize);

  int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
  void SetPosition(int64_t Value) { Seek(Value, TSeekOrigin::soBeginning); }
  // Read or write exactly Count bytes, else EReadError "Stream read error" /
  // EWriteError "Stream write error".
  void ReadBuffer(void* Buffer, int64_t Count);
  void WriteBuffer(const void* Buffer, int64_t Count);
};

// Open modes (the access part; the sharing bits are accepted and ignored: Linux has
// no mandatory sharing locks).
inline constexpr uint16_t fmOpenRead = 0x0000;
inline constexpr uint16_t fmOpenWrite = 0x0001;
inline constexpr uint16_t fmOpenReadWrite = 0x0002;
inline constexpr uint16_t fmShareCompat = 0x0000;
inline constexpr uint16_t fmShareExclusive = 0x0010;
inline constexpr uint16_t fmShareDenyWrite = 0x0020;
inline constexpr uint16_t fmShareDenyRead = 0x0030;
inline constexpr uint16_t fmShareDenyNone = 0x0040;
// Creates the file, or empties an existing one, and opens it for reading and writing.
inline constexpr uint16_t fmCreate = 0xFF00;

class TFileStream : public TStream {
 public:
  // Raises EFOpenError "Cannot open file %s" or EFCreateError "Cannot create file %s".
  TFileStream(const std::string& FileName, uint16_t Mode);
  // Takes over Handle, a file open for reading and writing, which the stream closes; FileName
  // names it.
  TFileStream(int Handle, std::string FileName);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  int64_t Size() override;
  void SetSize(int64_t NewSize) override;

  // Flushes what was written to the disk (fsync); false with LastError set when it fails.
  bool Sync();
  // Takes an exclusive advisory lock on the whole file for this open file (an open file
  // description lock: it conflicts with the same lock taken through any other opening,
  // in this process or another, and goes when this stream closes). False, without
  // waiting, when another opening holds a lock on the file; with LastError set.
  bool TryLockExclusive();
  // The system error (errno) of the last write, size change, sync or lock that failed; 0
  // when none has.
  int LastError() const { return FLastError; }

  const std::string& FileName() const { return FFileName; }
  int Handle() const { return FHandle; }

 protected:
  // One read from the file at Offset: the bytes delivered (fewer at the end), 0 on error.
  // Does not move the position. Derived streams read the disk only through it.
  virtual int64_t ReadAt(int64_t Offset, void* Buffer, int64_t Count);
  // One write to the file at Offset; the bytes written, 0 on error.
  virtual int64_t WriteAt(int64_t Offset, const void* Buffer, int64_t Count);

  int64_t FPosition = 0;
  int FLastError = 0;

 private:
  std::string FFileName;
  int FHandle = -1;
};

}  // namespace quorvel

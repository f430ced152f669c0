// A minimal stream for the recording files until the foundation's file streams are in
// place: a POSIX file stream and a memory stream behind one small interface.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"

namespace quorvel::interim {

// Gives the recording code one interface for bytes in a file or in memory. Each stream keeps its
// own position, which reads and writes advance and SetPosition moves without any check against the
// size. Reads report a short count at the end, while a file that cannot be opened or fully written
// raises the exception declared here.
QUORVEL_DECLARE_EXCEPTION(EStreamError, Exception);

class TStream {
 public:
  virtual ~TStream() = default;
  // Bytes delivered (fewer at the end of the stream).
  virtual int64_t Read(void* Buffer, int64_t Count) = 0;
  // Raises EStreamError when not every byte could be written.
  virtual void Write(const void* Buffer, int64_t Count) = 0;
  virtual int64_t Position() const = 0;
  virtual void SetPosition(int64_t Position) = 0;
  virtual int64_t Size() const = 0;
};

// Owns the file descriptor from construction to destruction. The position lives in this object and
// is passed to pread and pwrite, so the descriptor's own offset is never used.
class TFileStream : public TStream {
 public:
  enum TMode { fmOpenRead, fmOpenReadWrite, fmCreate };

  TFileStream(const std::string& FileName, TMode Mode) {
    // fmCreate empties an existing file and also allows reading back; the other two modes need the
    // file to exist.
    const int Flags = Mode == fmOpenRead ? O_RDONLY : Mode == fmOpenReadWrite ? O_RDWR : (O_RDWR | O_CREAT | O_TRUNC);
    FHandle = ::open(FileName.c_str(), Flags | O_CLOEXEC, 0644);
    if (FHandle < 0) {
      throw EStreamError((Mode == fmCreate ? "Cannot create file " : "Cannot open file ") + FileName + ". " +
                         std::strerror(errno));
    }
  }
  ~TFileStream() override {
    if (FHandle >= 0) ::close(FHandle);
  }
  // Copying is ruled out because two objects would close the same descriptor.
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(void* Buffer, int64_t Count) override {
    int64_t Done = 0;
    auto* Out = static_cast<char*>(Buffer);
    // pread may deliver less than asked for, so the loop goes on until Count is reached or nothing
    // more comes. A call interrupted by a signal is repeated. Callers must look at the returned
    // count.
    while (Done < Count) {
      const ssize_t N = ::pread(FHandle, Out + Done, static_cast<size_t>(Count - Done), FPosition + Done);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) break;
      Done += N;
    }
    FPosition += Done;
    return Done;
  }
  void Write(const void* Buffer, int64_t Count) override {
    int64_t Done = 0;
    const auto* In = static_cast<const char*>(Buffer);
    while (Done < Count) {
      const ssize_t N = ::pwrite(FHandle, In + Done, static_cast<size_t>(Count - Done), FPosition + Done);
      if (N < 0 && errno == EINTR) continue;
      // The position moves only after the whole block is written. When this raises, it still
      // points to the start of the block, although some of the bytes may already be in the file.
      if (N <= 0) throw EStreamError("Stream write error");
      Done += N;
    }
    FPosition += Done;
  }
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t Position) override { FPosition = Position; }
  int64_t Size() const override {
    struct stat St {};
    if (::fstat(FHandle, &St) != 0) return 0;
    return St.st_size;
  }

 private:
  int FHandle = -1;
  int64_t FPosition = 0;
};

// The file stream under every recording; read-ahead comes with the foundation's stream.
class TMinimalReadBufferSizeFileStream : public TFileStream {
 public:
  using TFileStream::TFileStream;
  int32_t MinimalReadBufferSize() const { return FMinimalReadBufferSize; }
  void SetMinimalReadBufferSize(int32_t Size) { FMinimalReadBufferSize = Size; }

 private:
  int32_t FMinimalReadBufferSize = 0;
};

// Holds the whole content in a growing byte vector, with the same position rules as the file
// stream.
class TMemoryStream : public TStream {
 public:
  int64_t Read(void* Buffer, int64_t Count) override {
    // With 10 bytes, position 8 and Count 5 this gives 2. A position past the end would make the
    // difference negative, so it is raised to 0 and the position stays put.
    const int64_t N = std::max<int64_t>(0, std::min<int64_t>(Count, Size() - FPosition));
    if (N > 0) std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
    FPosition += N;
    return N;
  }
  void Write(const void* Buffer, int64_t Count) override {
    // Grows only when the block reaches past the end; writing inside the content overwrites it. If
    // the position was beyond the end, resize fills the gap with zeros.
    if (FPosition + Count > Size()) FData.resize(static_cast<size_t>(FPosition + Count));
    if (Count > 0) std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
    FPosition += Count;
  }
  int64_t Position() const override { return FPosition; }
  void SetPosition(int64_t Position) override { FPosition = Position; }
  int64_t Size() const override { return static_cast<int64_t>(FData.size()); }
  void LoadFromFile(const std::string& FileName) {
    // The file is opened before the content is touched, so a file that cannot be opened leaves the
    // stream as it was.
    TFileStream F(FileName, TFileStream::fmOpenRead);
    FData.resize(static_cast<size_t>(F.Size()));
    F.Read(FData.data(), F.Size());
    FPosition = 0;
  }
  // Gives direct access to the content. A later Write or LoadFromFile may reallocate the vector,
  // so pointers into it must not be kept across those calls.
  std::vector<char>& Data() { return FData; }

 private:
  std::vector<char> FData;
  int64_t FPosition = 0;
};

}  // namespace quorvel::interim

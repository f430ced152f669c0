// The file stream under every recording. The recording code reads data records field
// by field; this stream reads ahead a block of MinimalReadBufferSize bytes and serves
// small reads inside it from memory, so one disk read serves a whole block.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/FileStream.h"

namespace quorvel {

// Positions are 64-bit, so recordings beyond 2 and 4 GiB read correctly. Every write
// or size change through the stream drops the read-ahead block, so a read after a save
// sees the new bytes. Read, Write, Seek and SetSize each run under the stream's own
// re-entrant lock: the GUI thread and an annotation loader may share the stream, but
// a Seek followed by a Read is not atomic as a pair; callers keep one reader at a time
// per position.
class TMinimalReadBufferSizeFileStream : public TFileStream {
 public:
  using TFileStream::TFileStream;

  // Reads shorter than or as long as this are served from the read-ahead block;
  // 0 (the start value) or less turns read-ahead off.
  int32_t MinimalReadBufferSize() const { return FMinimalReadBufferSize; }
  void SetMinimalReadBufferSize(int32_t Size);

  int64_t Read(void* Buffer, int64_t Count) override;
  int64_t Write(const void* Buffer, int64_t Count) override;
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override;
  void SetSize(int64_t NewSize) override;

 private:
  void InvalidateBuffer() { FBuffer.clear(); }

  std::recursive_mutex FLock;
  int32_t FMinimalReadBufferSize = 0;
  int64_t FBufferStart = 0;
  std::vector<uint8_t> FBuffer;
};

}  // namespace quorvel

// Read-ahead of the recording stream.
#include "foundation/MinimalReadBufferSizeFileStream.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

void TMinimalReadBufferSizeFileStream::SetMinimalReadBufferSize(int32_t Size) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  FMinimalReadBufferSize = Size;
}

int64_t TMinimalReadBufferSizeFileStream::Read(void* Buffer, int64_t Count) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  if (Count <= 0) return 0;
  const int64_t Start = FPosition;
  if (FMinimalReadBufferSize < 1 || FMinimalReadBufferSize < Count) {
    // Larger than a block: straight from the disk. The position moves by the amount
    // asked for, also when the end of the file cut the read short.
    int64_t N = ReadAt(Start, Buffer, Count);
    FPosition = Start + Count;
    return N;
  }
  const auto BufferEnd = [this] { return FBufferStart + static_cast<int64_t>(FBuffer.size()); };
  if (FBuffer.empty() || Start < FBufferStart || Start + Count > BufferEnd()) {
    // A read just before the block means the reader walks backwards: the new block then
    // ends where this read ends, so the next backward reads find their bytes in it too.
    const bool Backwards = !FBuffer.empty() && Start < FBufferStart && Start + Count >= FBufferStart;
    FBufferStart = Backwards ? std::max<int64_t>(0, Start + Count - FMinimalReadBufferSize) : Start;
    int64_t Length = std::min<int64_t>(std::max<int64_t>(Size() - FBufferStart, 0), FMinimalReadBufferSize);
    FBuffer.resize(static_cast<size_t>(Length));
    int64_t N = Length > 0 ? ReadAt(FBufferStart, FBuffer.data(), Length) : 0;
    FBuffer.resize(static_cast<size_t>(N));
  }
  int64_t N = std::clamp<int64_t>(BufferEnd() - Start, 0, Count);
  if (N > 0) std::memcpy(Buffer, FBuffer.data() + (Start - FBufferStart), static_cast<size_t>(N));
  FPosition = Start + N;
  return N;
}

int64_t TMinimalReadBufferSizeFileStream::Write(const void* Buffer, int64_t Count) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  InvalidateBuffer();
  return TFileStream::Write(Buffer, Count);
}

int64_t TMinimalReadBufferSizeFileStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  return TFileStream::Seek(Offset, Origin);
}

void TMinimalReadBufferSizeFileStream::SetSize(int64_t NewSize) {
  std::lock_guard<std::recursive_mutex> Guard(FLock);
  InvalidateBuffer();
  TFileStream::SetSize(NewSize);
}

}  // namespace quorvel

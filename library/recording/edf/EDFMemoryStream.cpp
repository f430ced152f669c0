// The memory stream of recording files held in memory.
#include "recording/edf/EDFMemoryStream.h"

#include <algorithm>
#include <cstring>

namespace quorvel {

// The count is clamped to the bytes left, so at size 10 and position 8 a request for 5 gives 2. A
// position beyond the end, which Seek permits, or a negative Count gives 0.
int64_t TEDFMemoryStream::Read(void* Buffer, int64_t Count) {
  const int64_t N = std::clamp<int64_t>(Size() - FPosition, 0, std::max<int64_t>(Count, 0));
  if (N > 0) std::memcpy(Buffer, FData.data() + FPosition, static_cast<size_t>(N));
  FPosition += N;
  return N;
}

int64_t TEDFMemoryStream::Write(const void* Buffer, int64_t Count) {
  if (Count <= 0 || FPosition < 0) return 0;
  // The buffer grows but is not cut here; after a seek beyond the end, resize fills the gap before
  // the new bytes with zeros.
  if (FPosition + Count > Size()) FData.resize(static_cast<size_t>(FPosition + Count));
  std::memcpy(FData.data() + FPosition, Buffer, static_cast<size_t>(Count));
  FPosition += Count;
  return Count;
}

int64_t TEDFMemoryStream::Seek(int64_t Offset, TSeekOrigin Origin) {
  switch (Origin) {
    case TSeekOrigin::soBeginning: FPosition = Offset; break;
    case TSeekOrigin::soCurrent: FPosition += Offset; break;
    case TSeekOrigin::soEnd: FPosition = Size() + Offset; break;
  }
  FPosition = std::max<int64_t>(FPosition, 0);
  return FPosition;
}

void TEDFMemoryStream::SetSize(int64_t NewSize) {
  FData.resize(static_cast<size_t>(std::max<int64_t>(NewSize, 0)));
  // Shrinking pulls the position back to the new end; growing leaves it where it was.
  FPosition = std::min(FPosition, Size());
}

void TEDFMemoryStream::LoadFromFile(const std::string& FileName) {
  TFileStream File(FileName, fmOpenRead | fmShareDenyWrite);
  const int64_t Length = File.Size();
  FData.assign(static_cast<size_t>(std::max<int64_t>(Length, 0)), 0);
  File.ReadBuffer(FData.data(), Length);
  FPosition = 0;
}

}  // namespace quorvel

// The 16-bit sample ring: pushes and pops copy in at most two parts, the part
// up to the end of the data and the part that wraps to its start.
#include "recording/filters/FIFOBuffer.h"

#include <algorithm>

namespace quorvel {

// The call is qualified because a virtual call inside a constructor cannot reach a derived
// override; a derived buffer therefore sizes its own storage in its own constructor.
TCustomFIFOBuffer::TCustomFIFOBuffer(int32_t Capacity) { TCustomFIFOBuffer::SetCapacity(Capacity); }

void TCustomFIFOBuffer::SetCapacity(int32_t N) {
  if (N < 0) {
    throw EProgram("Invalid parameters");
  }
  FCapacity = N;
  Clear();
}

void TCustomFIFOBuffer::Clear() {
  FCount = 0;
  FReadPosition = 0;
  FWritePosition = 0;
}

TSmallIntFIFOBuffer::TSmallIntFIFOBuffer(int32_t Capacity) : TCustomFIFOBuffer(0) {
  TSmallIntFIFOBuffer::SetCapacity(Capacity);
}

void TSmallIntFIFOBuffer::SetCapacity(int32_t N) {
  // Runs first so that a negative N raises before it is cast to a huge unsigned size.
  TCustomFIFOBuffer::SetCapacity(N);
  FData.assign(static_cast<size_t>(N), 0);
}

void TSmallIntFIFOBuffer::Push(std::span<const int16_t> Source, int32_t Start, int32_t Count) {
  const int64_t Size = static_cast<int64_t>(Source.size());
  if (Start < 0 || Start > Size) {
    throw ERangeError("Index out of range");
  }
  const int64_t N = Count < 0 ? Size - Start : Count;
  if (Start + N > Size) {
    throw ERangeError("Index out of range");
  }
  // Free space is compared before anything is written, so a refused push leaves the ring as it
  // was. Passing with N > 0 also means that the capacity is above 0, which the modulo below needs.
  if (N > 0 && static_cast<int64_t>(FCapacity) - FCount < N) {
    throw EFIFOBufferOverflow("Buffer Overflow");
  }
  if (N <= 0) {
    return;
  }
  if (FWritePosition >= FCapacity) {
    FWritePosition = 0;
  }
  // With capacity 8, write position 6 and 5 samples, First is 2: slots 6 and 7 are filled, the
  // other 3 samples go to slots 0 to 2, and the position becomes (6 + 5) % 8 = 3.
  const int64_t First = std::min<int64_t>(N, FCapacity - FWritePosition);
  const int16_t* From = Source.data() + Start;
  std::copy(From, From + First, FData.begin() + FWritePosition);
  std::copy(From + First, From + N, FData.begin());
  FWritePosition = static_cast<int32_t>((FWritePosition + N) % FCapacity);
  FCount += static_cast<int32_t>(N);
}

void TSmallIntFIFOBuffer::PushValue(int16_t Value) { Push(std::span<const int16_t>(&Value, 1), 0, 1); }

bool TSmallIntFIFOBuffer::Pop(std::span<int16_t> Target, int32_t Index, int32_t Count) {
  const int64_t N = Count < 0 ? static_cast<int64_t>(Target.size()) : Count;
  // Tested before the range of Target, so asking for more than is stored gives false even when
  // Target is too short as well.
  if (N < 1 || FCount < N) {
    return false;
  }
  if (Index < 0 || static_cast<int64_t>(Index) + N > static_cast<int64_t>(Target.size())) {
    throw ERangeError("Index out of range");
  }
  if (FReadPosition >= FCapacity) {
    FReadPosition = 0;
  }
  const int64_t First = std::min<int64_t>(N, FCapacity - FReadPosition);
  int16_t* To = Target.data() + Index;
  std::copy(FData.begin() + FReadPosition, FData.begin() + FReadPosition + First, To);
  std::copy(FData.begin(), FData.begin() + (N - First), To + First);
  FReadPosition = static_cast<int32_t>((FReadPosition + N) % FCapacity);
  FCount -= static_cast<int32_t>(N);
  return true;
}

}  // namespace quorvel

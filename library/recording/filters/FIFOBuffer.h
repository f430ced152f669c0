// A fixed-size ring of 16-bit samples: analyses push their output samples into
// it one by one or in blocks and pop whole data records when they write an
// output file. It never grows.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/DynamicArray.h"

namespace quorvel {

QUORVEL_DECLARE_EXCEPTION(EFIFOBuffer, Exception);
QUORVEL_DECLARE_EXCEPTION(EFIFOBufferOverflow, EFIFOBuffer);

// The ring bookkeeping shared by the typed buffers. Positions run from 0 to
// Capacity - 1; Count samples are stored from ReadPosition on.
class TCustomFIFOBuffer {
 public:
  explicit TCustomFIFOBuffer(int32_t Capacity);
  virtual ~TCustomFIFOBuffer() = default;
  TCustomFIFOBuffer(const TCustomFIFOBuffer&) = delete;
  TCustomFIFOBuffer& operator=(const TCustomFIFOBuffer&) = delete;

  int32_t Capacity() const { return FCapacity; }
  int32_t Count() const { return FCount; }
  int32_t ReadPosition() const { return FReadPosition; }
  int32_t WritePosition() const { return FWritePosition; }

  // Sets the capacity and empties the buffer. A negative capacity raises
  // EProgram "Invalid parameters".
  virtual void SetCapacity(int32_t N);
  // Count and both positions become 0.
  void Clear();

 protected:
  int32_t FCapacity = 0;
  int32_t FCount = 0;
  int32_t FReadPosition = 0;
  int32_t FWritePosition = 0;
};

class TSmallIntFIFOBuffer : public TCustomFIFOBuffer {
 public:
  explicit TSmallIntFIFOBuffer(int32_t Capacity);

  void SetCapacity(int32_t N) override;
  // Appends Source[Start .. Start + Count - 1]; a negative Count means the rest
  // of Source from Start. Raises EFIFOBufferOverflow "Buffer Overflow" and stores
  // nothing when the samples do not fit, ERangeError "Index out of range" when
  // the range lies outside Source.
  void Push(std::span<const int16_t> Source, int32_t Start, int32_t Count);
  void PushValue(int16_t Value);
  // Moves Count samples, oldest first, into Target from Index on; a negative
  // Count means Target's whole length. False, and nothing moved, when Count < 1
  // or fewer samples are stored. ERangeError "Index out of range" when Target
  // cannot hold them from Index on.
  bool Pop(std::span<int16_t> Target, int32_t Index, int32_t Count);

  const TDynSmallIntArray& Data() const { return FData; }

 private:
  TDynSmallIntArray FData;
};

}  // namespace quorvel

// The data-record cache of a buffered recording file: one slot per data record, an
// optional byte limit with least-recently-used eviction, and a multi-reader
// single-writer lock so that several threads can read cached records at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/DynamicArray.h"

namespace quorvel {

class TRecordArena;

// One cached data record: a private copy of its samples and the wall-clock time of its
// last store or read. The stamp is atomic because readers under the shared lock set it.
// The samples live in the cache's record arena; an empty block has no samples.
class TCustomEDFDatablock {
 public:
  TDateTime LastUse() const { return FLastUse.load(std::memory_order_relaxed); }
  void SetLastUse(TDateTime Value) { FLastUse.store(Value, std::memory_order_relaxed); }
  const int16_t* Samples() const { return FSamples; }
  size_t Length() const { return FLength; }
  bool Cached() const { return FSamples != nullptr; }

 private:
  friend class TEDFDatablockList;
  std::atomic<TDateTime> FLastUse{0};
  int16_t* FSamples = nullptr;
  size_t FLength = 0;
  // Counts the stores and frees of this slot, so that an eviction entry made for an
  // earlier copy of the record is recognised as stale.
  uint32_t FGeneration = 0;
};

// The record slots of one file, addressed by record number.
//
// Locking: Has and Get take the read lock, Put, SetCapacity, SetLimit and Clear the
// write lock. The buffered files read a missing record from disk with no cache lock held
// and store it under the write lock (never upgrading a read lock: two readers missing at
// once would wait for each other). The *Locked variants expect the caller to hold the
// lock (read lock for HasLocked and GetLocked, write lock for PutLocked and MakeRoom).
//
// Memory: the samples of the cached records live in large blocks that are carved into
// cells of one record each and reused after eviction, so reading a long recording costs
// no allocation per record. Eviction takes the oldest entry of a heap ordered by
// (last use, record number); a read only restamps its block, and an entry whose block
// was restamped since is put back with the new stamp when it comes up. The result is
// the record with the smallest last use, the lowest number on equal stamps, as long as
// the clock does not run backwards.
class TEDFDatablockList {
 public:
  TEDFDatablockList();
  virtual ~TEDFDatablockList();
  TEDFDatablockList(const TEDFDatablockList&) = delete;
  TEDFDatablockList& operator=(const TEDFDatablockList&) = delete;

  // Evicts least recently used records until Samples more samples fit the limit.
  virtual void MakeRoom(int64_t Samples);
  // Whether record Record is cached.
  virtual bool Has(int32_t Record);
  // Copies cached record Record into Samples and stamps it; false when not cached.
  virtual bool Get(int32_t Record, TDynSmallIntArray& Samples);
  // Stores a copy of Samples as record Record; false when Samples is empty or Record
  // has no slot.
  virtual bool Put(int32_t Record, const TDynSmallIntArray& Samples);

  bool HasLocked(int32_t Record) const;
  bool GetLocked(int32_t Record, TDynSmallIntArray& Samples);
  bool PutLocked(int32_t Record, const TDynSmallIntArray& Samples);

  // Grows the slot list to Count empty slots; never shrinks.
  void SetCapacity(int32_t Count);
  int32_t Capacity() const { return FCapacity.load(std::memory_order_acquire); }
  // The limit becomes Bytes div 2 samples (0 = unlimited), then the cache is evicted
  // down to it.
  void SetLimit(int64_t Bytes);
  int64_t LimitBytes() const { return 2 * FLimit.load(std::memory_order_relaxed); }
  // Bytes held, 2 per cached sample.
  int64_t CurrentBytes() const { return FCurrentBytes.load(std::memory_order_relaxed); }
  // Drops every cached record and gives their memory back (the slots stay).
  void Clear();

  void BeginRead() { FLock.lock_shared(); }
  void EndRead() { FLock.unlock_shared(); }
  std::shared_mutex& Lock() { return FLock; }

  // The clock that stamps the records (wall-clock time by default; tests set their own).
  void SetClock(std::function<TDateTime()> Clock) { FClock = std::move(Clock); }

 private:
  struct TEvictionEntry {
    TDateTime Stamp;
    int32_t Record;
    uint32_t Generation;
  };

  // Frees the samples of a cached slot and takes them off the byte count.
  void FreeSlot(TCustomEDFDatablock& Block);
  void PushEvictionEntry(int32_t Record, const TCustomEDFDatablock& Block);
  // Builds the eviction heap afresh from the cached slots.
  void RebuildEvictionHeap();
  void ClearLocked();

  std::unique_ptr<TCustomEDFDatablock[]> FSlots;
  size_t FSlotCount = 0;
  size_t FCachedCount = 0;
  std::unique_ptr<TRecordArena> FArena;
  // Kept only while there is a limit (without one nothing is ever evicted).
  std::vector<TEvictionEntry> FEvictionHeap;
  std::atomic<int64_t> FLimit{0};
  mutable std::shared_mutex FLock;
  std::atomic<int64_t> FCurrentBytes{0};
  // The number of slots, readable without the lock (changed under the write lock).
  std::atomic<int32_t> FCapacity{0};
  std::function<TDateTime()> FClock;
};

}  // namespace quorvel

// The data-record cache of a buffered recording file: one slot per data record, an
// optional byte limit with least-recently-used eviction, and a multi-reader
// single-writer lock so that several threads can read cached records at once.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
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
// no allocation per record. The slots come in pages of SlotsPerPage records, made when a
// record of the page is first stored: a file's cache costs nothing before it is used
// and little for the parts of a recording never read. Eviction takes the oldest entry
// in the order (last use, record number); a read only restamps its block, and an entry
// whose block was restamped since is put back with the new stamp when it comes up. The
// result is the record with the smallest last use, the lowest number on equal stamps,
// as long as the clock does not run backwards.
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

  // Reading a record straight into its cell (write lock held for each call): Reserve
  // makes room for Length more samples and hands out a cell of that length, counted in
  // CurrentBytes but in no slot, so nothing evicts it; the caller fills it without the
  // lock and then either publishes it as record Record (when the record was stored
  // meanwhile, by a write or another reader, that copy stays and the cell goes back) or
  // gives it back. Publish returns the record's samples in the cache.
  int16_t* ReserveLocked(size_t Length);
  const int16_t* PublishLocked(int32_t Record, int16_t* Cell, size_t Length);
  // Publishes Cells[0..Count-1] as records First onwards in one go: the clock is read once
  // for all of them, as it would read the same time for each within one hold of the
  // lock. Returns the samples of record First in the cache (nullptr when it has no slot).
  const int16_t* PublishManyLocked(int32_t First, int32_t Count, int16_t* const* Cells, size_t Length);
  void ReleaseLocked(int16_t* Cell, size_t Length);

  // The slots of one page.
  static constexpr size_t SlotsPerPage = 1024;

  // Grows the slot list to Count empty slots (their pages are made on first store);
  // never shrinks.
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

  // The lock the *Locked variants expect the caller to hold.
  std::shared_mutex& Lock() { return FLock; }

  // The clock that stamps the records (wall-clock time by default; tests set their own).
  void SetClock(std::function<TDateTime()> Clock) { FClock = std::move(Clock); }

 private:
  struct TEvictionEntry {
    TDateTime Stamp;
    int32_t Record;
    uint32_t Generation;
  };

  // The slot of Record, nullptr when its page has not been made (the record is not
  // cached then); Record must lie in 0..slot count - 1.
  TCustomEDFDatablock* Slot(size_t Record) const;
  // The slot of Record, its page made when missing.
  TCustomEDFDatablock& SlotForStore(size_t Record);
  // Frees the samples of a cached slot and takes them off the byte count.
  void FreeSlot(TCustomEDFDatablock& Block);
  // Puts Cell (counted already) into the empty slot of Record, stamped with Stamp.
  void StoreCell(int32_t Record, TCustomEDFDatablock& Block, int16_t* Cell, size_t Length, TDateTime Stamp);
  const int16_t* PublishStamped(int32_t Record, int16_t* Cell, size_t Length, TDateTime Stamp);
  void PushEvictionEntry(int32_t Record, const TCustomEDFDatablock& Block);
  // The entry that goes first, taken out; false when there is none.
  bool PopOldestEntry(TEvictionEntry& Entry);
  void ClearEvictionEntries();
  // Builds the eviction heap afresh from the cached slots.
  void RebuildEvictionHeap();
  void ClearLocked();

  std::vector<std::unique_ptr<TCustomEDFDatablock[]>> FPages;
  size_t FSlotCount = 0;
  size_t FCachedCount = 0;
  std::unique_ptr<TRecordArena> FArena;
  // The eviction entries, kept only while there is a limit (without one nothing is ever
  // evicted): those that came in order (each no earlier than the one before, as the
  // stamps of a running clock are) in a queue, the others in a heap; the next to go is
  // the earlier of the queue's front and the heap's top.
  std::deque<TEvictionEntry> FEvictionQueue;
  std::vector<TEvictionEntry> FEvictionHeap;
  std::atomic<int64_t> FLimit{0};
  mutable std::shared_mutex FLock;
  std::atomic<int64_t> FCurrentBytes{0};
  // The number of slots, readable without the lock (changed under the write lock).
  std::atomic<int32_t> FCapacity{0};
  std::function<TDateTime()> FClock;
};

}  // namespace quorvel

// The data-record cache: slots, byte limit, least-recently-used eviction.
#include "recording/edf/EDFDatablockList.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "recording/edf/RecordArena.h"

namespace quorvel {

namespace {

// Heap order: the entry with the smallest stamp, then the lowest record, on top.
struct TLaterEntry {
  template <typename TEntry>
  bool operator()(const TEntry& A, const TEntry& B) const {
    return A.Stamp != B.Stamp ? A.Stamp > B.Stamp : A.Record > B.Record;
  }
};

// The stamp an eviction entry is ordered by: a clock that gave NaN would break the heap
// order, so NaN counts as the oldest time.
TDateTime HeapStamp(TDateTime Stamp) { return std::isnan(Stamp) ? -std::numeric_limits<TDateTime>::infinity() : Stamp; }

// Wall-clock time in universal time: cheaper than local time (no time-zone lookup on
// every read) and free of the hour that local time runs twice when summer time ends,
// which would put the eviction order out for that hour.
TDateTime UniversalNow() {
  constexpr double UnixEpoch = 25569.0;  // 1 January 1970 as a date-time
  const auto SinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  const int64_t MSecs = std::chrono::duration_cast<std::chrono::milliseconds>(SinceEpoch).count();
  return UnixEpoch + static_cast<double>(MSecs) / 86400000.0;
}

}  // namespace

TEDFDatablockList::TEDFDatablockList() : FArena(std::make_unique<TRecordArena>()), FClock(UniversalNow) {}

TEDFDatablockList::~TEDFDatablockList() { ClearLocked(); }

void TEDFDatablockList::FreeSlot(TCustomEDFDatablock& Block) {
  FArena->Release(Block.FSamples, Block.FLength);
  FCurrentBytes.fetch_sub(static_cast<int64_t>(Block.FLength) * 2, std::memory_order_relaxed);
  Block.FSamples = nullptr;
  Block.FLength = 0;
  ++Block.FGeneration;
  --FCachedCount;
}

void TEDFDatablockList::PushEvictionEntry(int32_t Record, const TCustomEDFDatablock& Block) {
  FEvictionHeap.push_back({HeapStamp(Block.LastUse()), Record, Block.FGeneration});
  std::push_heap(FEvictionHeap.begin(), FEvictionHeap.end(), TLaterEntry());
}

void TEDFDatablockList::RebuildEvictionHeap() {
  FEvictionHeap.clear();
  for (size_t R = 0; R < FSlotCount; ++R) {
    const TCustomEDFDatablock& Block = FSlots[R];
    if (Block.Cached())
      FEvictionHeap.push_back({HeapStamp(Block.LastUse()), static_cast<int32_t>(R), Block.FGeneration});
  }
  std::make_heap(FEvictionHeap.begin(), FEvictionHeap.end(), TLaterEntry());
}

void TEDFDatablockList::MakeRoom(int64_t Samples) {
  const int64_t Limit = FLimit.load(std::memory_order_relaxed);
  if (Limit == 0) return;
  int64_t Needed = FCurrentBytes.load(std::memory_order_relaxed) + 2 * Samples;
  while (2 * Limit < Needed && !FEvictionHeap.empty()) {
    std::pop_heap(FEvictionHeap.begin(), FEvictionHeap.end(), TLaterEntry());
    const TEvictionEntry Entry = FEvictionHeap.back();
    FEvictionHeap.pop_back();
    TCustomEDFDatablock& Block = FSlots[static_cast<size_t>(Entry.Record)];
    // Freed or stored again since the entry was made: a newer entry stands for it.
    if (!Block.Cached() || Block.FGeneration != Entry.Generation) continue;
    // Read since: back in the heap at its new stamp.
    if (HeapStamp(Block.LastUse()) != Entry.Stamp) {
      PushEvictionEntry(Entry.Record, Block);
      continue;
    }
    Needed -= static_cast<int64_t>(Block.FLength) * 2;
    FreeSlot(Block);
  }
}

bool TEDFDatablockList::HasLocked(int32_t Record) const {
  return Record >= 0 && static_cast<size_t>(Record) < FSlotCount && FSlots[static_cast<size_t>(Record)].Cached();
}

bool TEDFDatablockList::GetLocked(int32_t Record, TDynSmallIntArray& Samples) {
  if (!HasLocked(Record)) return false;
  TCustomEDFDatablock& Block = FSlots[static_cast<size_t>(Record)];
  Samples.assign(Block.FSamples, Block.FSamples + Block.FLength);
  Block.SetLastUse(FClock());
  return true;
}

bool TEDFDatablockList::PutLocked(int32_t Record, const TDynSmallIntArray& Samples) {
  if (Record < 0 || static_cast<size_t>(Record) >= FSlotCount) return false;
  TCustomEDFDatablock& Block = FSlots[static_cast<size_t>(Record)];
  if (Block.Cached()) FreeSlot(Block);
  MakeRoom(static_cast<int64_t>(Samples.size()));
  if (Samples.empty()) return false;
  Block.FSamples = FArena->Allocate(Samples.size());
  Block.FLength = Samples.size();
  std::memcpy(Block.FSamples, Samples.data(), Samples.size() * sizeof(int16_t));
  Block.SetLastUse(FClock());
  ++FCachedCount;
  FCurrentBytes.fetch_add(static_cast<int64_t>(Samples.size()) * 2, std::memory_order_relaxed);
  if (FLimit.load(std::memory_order_relaxed) > 0) {
    // Entries of freed and restamped records pile up between evictions; past twice the
    // cached records the heap is rebuilt, which costs no more than the pushes did.
    if (FEvictionHeap.size() > 2 * FCachedCount + 64) {
      RebuildEvictionHeap();
    } else {
      PushEvictionEntry(Record, Block);
    }
  }
  return true;
}

bool TEDFDatablockList::Has(int32_t Record) {
  std::shared_lock Lock(FLock);
  return HasLocked(Record);
}

bool TEDFDatablockList::Get(int32_t Record, TDynSmallIntArray& Samples) {
  std::shared_lock Lock(FLock);
  return GetLocked(Record, Samples);
}

bool TEDFDatablockList::Put(int32_t Record, const TDynSmallIntArray& Samples) {
  std::unique_lock Lock(FLock);
  return PutLocked(Record, Samples);
}

void TEDFDatablockList::SetCapacity(int32_t Count) {
  if (Count <= Capacity()) return;
  std::unique_lock Lock(FLock);
  if (static_cast<size_t>(Count) <= FSlotCount) return;
  auto Slots = std::make_unique<TCustomEDFDatablock[]>(static_cast<size_t>(Count));
  for (size_t R = 0; R < FSlotCount; ++R) {
    Slots[R].FSamples = FSlots[R].FSamples;
    Slots[R].FLength = FSlots[R].FLength;
    Slots[R].FGeneration = FSlots[R].FGeneration;
    Slots[R].SetLastUse(FSlots[R].LastUse());
  }
  FSlots = std::move(Slots);
  FSlotCount = static_cast<size_t>(Count);
  FCapacity.store(Count, std::memory_order_release);
}

void TEDFDatablockList::SetLimit(int64_t Bytes) {
  std::unique_lock Lock(FLock);
  const int64_t Old = FLimit.load(std::memory_order_relaxed);
  FLimit.store(Bytes > 0 ? Bytes / 2 : 0, std::memory_order_relaxed);
  if (FLimit.load(std::memory_order_relaxed) == 0) {
    FEvictionHeap.clear();
    FEvictionHeap.shrink_to_fit();
    return;
  }
  if (Old == 0) RebuildEvictionHeap();
  MakeRoom(0);
}

void TEDFDatablockList::ClearLocked() {
  for (size_t R = 0; R < FSlotCount; ++R) {
    if (FSlots[R].Cached()) FreeSlot(FSlots[R]);
  }
  FEvictionHeap.clear();
  FArena->Reset();
}

void TEDFDatablockList::Clear() {
  std::unique_lock Lock(FLock);
  ClearLocked();
}

}  // namespace quorvel

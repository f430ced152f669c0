// The data-record cache: slots, byte limit, least-recently-used eviction.
#include "recording/edf/EDFDatablockList.h"

#include <algorithm>
#include <ctime>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>

#include "recording/edf/RecordArena.h"

namespace quorvel {

namespace {

// Eviction order: the smallest stamp first, then the lowest record.
struct TEarlierEntry {
  // A template because the entry type is a private member of the cache class and cannot be named
  // here.
  template <typename TEntry>
  bool operator()(const TEntry& A, const TEntry& B) const {
    // Among equal stamps the lower record goes first, so the order is total and eviction is
    // repeatable even when several records share one clock reading.
    return A.Stamp != B.Stamp ? A.Stamp < B.Stamp : A.Record < B.Record;
  }
};
// Heap order: the entry that goes first on top.
struct TLaterEntry {
  template <typename TEntry>
  bool operator()(const TEntry& A, const TEntry& B) const {
    // The standard heap functions keep the greatest element on top; with the arguments swapped,
    // the earliest entry counts as the greatest.
    return TEarlierEntry()(B, A);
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
  // The kernel's coarse clock (a few milliseconds fine) is read without a call into
  // the clock source: every read of a cached record stamps it.
  timespec Now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &Now);
  const int64_t MSecs = static_cast<int64_t>(Now.tv_sec) * 1000 + Now.tv_nsec / 1000000;
  // Days with a fraction: 43200000 ms after the epoch, half a day, gives 25569.5.
  return UnixEpoch + static_cast<double>(MSecs) / 86400000.0;
}

}  // namespace

// The limit starts at 0, so nothing is evicted and no eviction entries are kept until SetLimit
// sets one.
TEDFDatablockList::TEDFDatablockList() : FArena(std::make_unique<TRecordArena>()), FClock(UniversalNow) {}

// Takes no lock: no other thread may still be using the cache by now.
TEDFDatablockList::~TEDFDatablockList() { ClearLocked(); }

TCustomEDFDatablock* TEDFDatablockList::Slot(size_t Record) const {
  // Record 2500 lies in page 2 (2500 / 1024) at index 452 (2500 - 2048).
  const auto& Page = FPages[Record / SlotsPerPage];
  return Page ? &Page[Record % SlotsPerPage] : nullptr;
}

TCustomEDFDatablock& TEDFDatablockList::SlotForStore(size_t Record) {
  auto& Page = FPages[Record / SlotsPerPage];
  if (!Page) Page = std::make_unique<TCustomEDFDatablock[]>(SlotsPerPage);
  return Page[Record % SlotsPerPage];
}

// Expects a cached block. The arena needs the pointer and the length, so both are handed over
// before they are cleared.
void TEDFDatablockList::FreeSlot(TCustomEDFDatablock& Block) {
  FArena->Release(Block.FSamples, Block.FLength);
  FCurrentBytes.fetch_sub(static_cast<int64_t>(Block.FLength) * 2, std::memory_order_relaxed);
  Block.FSamples = nullptr;
  Block.FLength = 0;
  // Eviction entries of this copy stay where they are and are recognised later: an entry made at
  // generation 3 no longer matches once the slot is freed and stands at 4, even if the record is
  // stored again.
  ++Block.FGeneration;
  --FCachedCount;
}

void TEDFDatablockList::PushEvictionEntry(int32_t Record, const TCustomEDFDatablock& Block) {
  const TEvictionEntry Entry{HeapStamp(Block.LastUse()), Record, Block.FGeneration};
  // With (stamp 10, record 5) at the back, (10, 6) is appended and (10, 4) goes to the heap. The
  // queue thus stays sorted at constant cost per entry, and the heap takes only what arrives out
  // of order, as after the clock was set back.
  if (FEvictionQueue.empty() || !TEarlierEntry()(Entry, FEvictionQueue.back())) {
    FEvictionQueue.push_back(Entry);
  } else {
    FEvictionHeap.push_back(Entry);
    std::push_heap(FEvictionHeap.begin(), FEvictionHeap.end(), TLaterEntry());
  }
}

bool TEDFDatablockList::PopOldestEntry(TEvictionEntry& Entry) {
  // The front of the queue and the top of the heap are each the earliest of their own container,
  // so the earlier of the two is the earliest of all.
  const bool FromQueue = !FEvictionQueue.empty() &&
                         (FEvictionHeap.empty() || TEarlierEntry()(FEvictionQueue.front(), FEvictionHeap.front()));
  if (FromQueue) {
    Entry = FEvictionQueue.front();
    FEvictionQueue.pop_front();
    return true;
  }
  if (FEvictionHeap.empty()) return false;
  // Moves the top to the back of the vector, from where it is taken; it needs the same comparison
  // as push_heap.
  std::pop_heap(FEvictionHeap.begin(), FEvictionHeap.end(), TLaterEntry());
  Entry = FEvictionHeap.back();
  FEvictionHeap.pop_back();
  return true;
}

void TEDFDatablockList::ClearEvictionEntries() {
  FEvictionQueue.clear();
  FEvictionHeap.clear();
}

void TEDFDatablockList::RebuildEvictionHeap() {
  ClearEvictionEntries();
  std::vector<TEvictionEntry> Entries;
  Entries.reserve(FCachedCount);
  for (size_t P = 0; P < FPages.size(); ++P) {
    if (!FPages[P]) continue;
    for (size_t I = 0; I < SlotsPerPage; ++I) {
      const TCustomEDFDatablock& Block = FPages[P][I];
      // The record number is put together again from page and index, the reverse of Slot.
      if (Block.Cached())
        Entries.push_back({HeapStamp(Block.LastUse()), static_cast<int32_t>(P * SlotsPerPage + I), Block.FGeneration});
    }
  }
  std::sort(Entries.begin(), Entries.end(), TEarlierEntry());
  // A sorted list is a valid queue, so all entries go there and the heap stays empty.
  FEvictionQueue.assign(Entries.begin(), Entries.end());
}

void TEDFDatablockList::MakeRoom(int64_t Samples) {
  const int64_t Limit = FLimit.load(std::memory_order_relaxed);
  if (Limit == 0) return;
  // Counted in bytes, while the limit is in samples. With a limit of 500 samples (1000 bytes), 900
  // bytes held and 100 samples to come, 1100 are needed; freeing one record of 100 samples brings
  // that to 900 and the loop ends. It also ends when no entry is left, even if the limit is still
  // exceeded.
  int64_t Needed = FCurrentBytes.load(std::memory_order_relaxed) + 2 * Samples;
  TEvictionEntry Entry{};
  while (2 * Limit < Needed && PopOldestEntry(Entry)) {
    // The page exists: pages are dropped only in ClearLocked, which drops the entries too.
    TCustomEDFDatablock& Block = *Slot(static_cast<size_t>(Entry.Record));
    // Freed or stored again since the entry was made: a newer entry stands for it.
    if (!Block.Cached() || Block.FGeneration != Entry.Generation) continue;
    // Read since: back in line at its new stamp.
    if (HeapStamp(Block.LastUse()) != Entry.Stamp) {
      // The write lock keeps readers from restamping meanwhile, so a record is put back at most
      // once per call and the loop comes to an end.
      PushEvictionEntry(Entry.Record, Block);
      continue;
    }
    Needed -= static_cast<int64_t>(Block.FLength) * 2;
    FreeSlot(Block);
  }
}

bool TEDFDatablockList::HasLocked(int32_t Record) const {
  // The sign is tested before the cast, which would turn a negative number into a huge one.
  if (Record < 0 || static_cast<size_t>(Record) >= FSlotCount) return false;
  const TCustomEDFDatablock* Block = Slot(static_cast<size_t>(Record));
  return Block != nullptr && Block->Cached();
}

bool TEDFDatablockList::GetLocked(int32_t Record, TDynSmallIntArray& Samples) {
  if (!HasLocked(Record)) return false;
  TCustomEDFDatablock& Block = *Slot(static_cast<size_t>(Record));
  Samples.assign(Block.FSamples, Block.FSamples + Block.FLength);
  // Only the atomic stamp changes, since other readers may be here under the same shared lock; the
  // eviction entries are left for MakeRoom to correct. The clock may therefore be called from
  // several threads at once.
  Block.SetLastUse(FClock());
  return true;
}

void TEDFDatablockList::StoreCell(int32_t Record, TCustomEDFDatablock& Block, int16_t* Cell, size_t Length,
                                  TDateTime Stamp) {
  Block.FSamples = Cell;
  Block.FLength = Length;
  Block.SetLastUse(Stamp);
  ++FCachedCount;
  if (FLimit.load(std::memory_order_relaxed) > 0) {
    // Entries of freed and restamped records pile up between evictions; past twice the
    // cached records the heap is rebuilt, which costs no more than the pushes did.
    if (FEvictionQueue.size() + FEvictionHeap.size() > 2 * FCachedCount + 64) {
      // The block is already filled and counted, so the rebuild finds this record too and no push
      // is needed. With 100 records cached, this happens above 264 entries.
      RebuildEvictionHeap();
    } else {
      PushEvictionEntry(Record, Block);
    }
  }
}

bool TEDFDatablockList::PutLocked(int32_t Record, const TDynSmallIntArray& Samples) {
  if (Record < 0 || static_cast<size_t>(Record) >= FSlotCount) return false;
  // The old copy goes first, so that its bytes do not count when room is made for the new one. An
  // empty Samples therefore still drops the cached copy.
  if (TCustomEDFDatablock* Old = Slot(static_cast<size_t>(Record)); Old != nullptr && Old->Cached()) FreeSlot(*Old);
  MakeRoom(static_cast<int64_t>(Samples.size()));
  if (Samples.empty()) return false;
  int16_t* Cell = FArena->Allocate(Samples.size());
  std::memcpy(Cell, Samples.data(), Samples.size() * sizeof(int16_t));
  FCurrentBytes.fetch_add(static_cast<int64_t>(Samples.size()) * 2, std::memory_order_relaxed);
  StoreCell(Record, SlotForStore(static_cast<size_t>(Record)), Cell, Samples.size(), FClock());
  return true;
}

int16_t* TEDFDatablockList::ReserveLocked(size_t Length) {
  MakeRoom(static_cast<int64_t>(Length));
  int16_t* Cell = FArena->Allocate(Length);
  // Counted at once, so that room made for other records before this cell is published already
  // allows for it; publishing adds nothing more.
  FCurrentBytes.fetch_add(static_cast<int64_t>(Length) * 2, std::memory_order_relaxed);
  return Cell;
}

const int16_t* TEDFDatablockList::PublishLocked(int32_t Record, int16_t* Cell, size_t Length) {
  return PublishStamped(Record, Cell, Length, FClock());
}

const int16_t* TEDFDatablockList::PublishManyLocked(int32_t First, int32_t Count, int16_t* const* Cells,
                                                    size_t Length) {
  const TDateTime Stamp = FClock();
  const int16_t* Result = nullptr;
  for (int32_t I = 0; I < Count; ++I) {
    const int16_t* Samples = PublishStamped(First + I, Cells[I], Length, Stamp);
    if (I == 0) Result = Samples;
  }
  return Result;
}

// Takes over Cell in every case: it ends up in the slot or goes back to the arena, and the caller
// must not release it again.
const int16_t* TEDFDatablockList::PublishStamped(int32_t Record, int16_t* Cell, size_t Length, TDateTime Stamp) {
  if (Record < 0 || static_cast<size_t>(Record) >= FSlotCount) {
    ReleaseLocked(Cell, Length);
    return nullptr;
  }
  TCustomEDFDatablock& Block = SlotForStore(static_cast<size_t>(Record));
  if (Block.Cached()) {
    ReleaseLocked(Cell, Length);
    // The copy that stays was asked for just now, so it counts as used.
    Block.SetLastUse(Stamp);
    return Block.FSamples;
  }
  StoreCell(Record, Block, Cell, Length, Stamp);
  return Cell;
}

void TEDFDatablockList::ReleaseLocked(int16_t* Cell, size_t Length) {
  FArena->Release(Cell, Length);
  FCurrentBytes.fetch_sub(static_cast<int64_t>(Length) * 2, std::memory_order_relaxed);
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
  // Spares the lock when the slots suffice, and also turns away negative counts before the casts
  // below.
  if (Count <= Capacity()) return;
  std::unique_lock Lock(FLock);
  // Checked again, as another thread may have grown the list before the lock was obtained.
  if (static_cast<size_t>(Count) <= FSlotCount) return;
  // Rounded up to whole pages: 1025 slots need 2. Resizing moves only the pointers to the pages,
  // so slots keep their addresses.
  FPages.resize((static_cast<size_t>(Count) + SlotsPerPage - 1) / SlotsPerPage);
  FSlotCount = static_cast<size_t>(Count);
  FCapacity.store(Count, std::memory_order_release);
}

void TEDFDatablockList::SetLimit(int64_t Bytes) {
  std::unique_lock Lock(FLock);
  const int64_t Old = FLimit.load(std::memory_order_relaxed);
  // An odd byte is dropped: 1001 bytes become 500 samples, which LimitBytes reports as 1000.
  FLimit.store(Bytes > 0 ? Bytes / 2 : 0, std::memory_order_relaxed);
  if (FLimit.load(std::memory_order_relaxed) == 0) {
    ClearEvictionEntries();
    FEvictionQueue.shrink_to_fit();
    FEvictionHeap.shrink_to_fit();
    return;
  }
  // No entries were kept while there was no limit, so they are made from the cached slots before
  // anything can be evicted.
  if (Old == 0) RebuildEvictionHeap();
  MakeRoom(0);
}

void TEDFDatablockList::ClearLocked() {
  for (auto& Page : FPages) {
    if (!Page) continue;
    for (size_t I = 0; I < SlotsPerPage; ++I) {
      if (Page[I].Cached()) FreeSlot(Page[I]);
    }
    Page.reset();
  }
  // Needed once the pages are gone: MakeRoom would look up slots that no longer exist, and a new
  // page starts its generations at 0 again, where an old entry could match.
  ClearEvictionEntries();
  FArena->Reset();
}

void TEDFDatablockList::Clear() {
  std::unique_lock Lock(FLock);
  ClearLocked();
}

}  // namespace quorvel

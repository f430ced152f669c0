// The data-record cache: slots, byte limit, least-recently-used eviction.
#include "recording/EDFDatablockList.h"

#include <mutex>

namespace quorvel {

// Keeps the samples of data records in slots indexed by record number, along with the set of
// filled slots and a running byte count. Storing a record first evicts the least recently used
// ones until the new one fits the limit. The Locked methods expect the caller to hold the lock,
// while Has, Get and Put take it themselves. SetCapacity has to create the slots first, since a
// record beyond them is refused.
TEDFDatablockList::TEDFDatablockList() : FClock([] { return Now(); }) {}

void TEDFDatablockList::MakeRoom(int64_t Samples) {
  // FLimit holds half the byte limit, hence the factor 2 below; 0 means no limit. With a limit of
  // 1000 bytes, 900 cached and 100 samples to come, Needed is 1100 and records go until it is at
  // most 1000.
  const int64_t Limit = FLimit.load(std::memory_order_relaxed);
  if (Limit == 0) return;
  int64_t Needed = FCurrentBytes.load(std::memory_order_relaxed) + 2 * Samples;
  while (2 * Limit < Needed) {
    // The oldest record goes first; on equal stamps the lowest record number.
    if (FCached.empty()) return;
    int32_t Oldest = *FCached.begin();
    TDateTime OldestUse = FSlots[static_cast<size_t>(Oldest)]->LastUse();
    for (int32_t Record : FCached) {
      const TDateTime Use = FSlots[static_cast<size_t>(Record)]->LastUse();
      if (Use < OldestUse) {
        Oldest = Record;
        OldestUse = Use;
      }
    }
    auto& Slot = FSlots[static_cast<size_t>(Oldest)];
    const auto Bytes = static_cast<int64_t>(Slot->Samples.size()) * 2;
    // The evicted block is kept for PutLocked to reuse its memory. Moving it out leaves the slot
    // null, which is how HasLocked knows that the record is gone.
    FSpare = std::move(Slot);
    FCached.erase(Oldest);
    FCurrentBytes.fetch_sub(Bytes, std::memory_order_relaxed);
    Needed -= Bytes;
  }
}

bool TEDFDatablockList::HasLocked(int32_t Record) const {
  return Record >= 0 && static_cast<size_t>(Record) < FSlots.size() && FSlots[static_cast<size_t>(Record)] != nullptr;
}

bool TEDFDatablockList::GetLocked(int32_t Record, TDynSmallIntArray& Samples) {
  if (!HasLocked(Record)) return false;
  TCustomEDFDatablock& Block = *FSlots[static_cast<size_t>(Record)];
  Samples = Block.Samples;
  Block.SetLastUse(FClock());
  return true;
}

bool TEDFDatablockList::PutLocked(int32_t Record, const TDynSmallIntArray& Samples) {
  if (Record < 0 || static_cast<size_t>(Record) >= FSlots.size()) return false;
  auto& Slot = FSlots[static_cast<size_t>(Record)];
  // The old copy leaves before room is made, so its bytes are not counted twice and eviction
  // cannot pick it. As a result, storing empty samples removes the record and returns false.
  if (Slot) {
    FCurrentBytes.fetch_sub(static_cast<int64_t>(Slot->Samples.size()) * 2, std::memory_order_relaxed);
    FSpare = std::move(Slot);
    FCached.erase(Record);
  }
  MakeRoom(static_cast<int64_t>(Samples.size()));
  if (Samples.empty()) return false;
  if (FSpare) {
    Slot = std::move(FSpare);
    Slot->Samples.assign(Samples.begin(), Samples.end());
    Slot->SetLastUse(FClock());
  } else {
    Slot = std::make_unique<TCustomEDFDatablock>(FClock(), Samples);
  }
  FCached.insert(Record);
  FCurrentBytes.fetch_add(static_cast<int64_t>(Samples.size()) * 2, std::memory_order_relaxed);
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
  // Tested again under the lock, because another thread may have grown the list since the first
  // test. Slots are only ever added.
  if (static_cast<size_t>(Count) > FSlots.size()) {
    FSlots.resize(static_cast<size_t>(Count));
    FCapacity.store(Count, std::memory_order_release);
  }
}

void TEDFDatablockList::SetLimit(int64_t Bytes) {
  std::unique_lock Lock(FLock);
  FLimit.store(Bytes > 0 ? Bytes / 2 : 0, std::memory_order_relaxed);
  // Applies a lowered limit at once instead of at the next store.
  MakeRoom(0);
}

}  // namespace quorvel

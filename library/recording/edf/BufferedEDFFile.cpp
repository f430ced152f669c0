// Record transfer of the buffered file objects through their record cache.
#include "recording/edf/BufferedEDFFile.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>

namespace quorvel {

namespace {

// The checks of the file object's own transfer, made before the cache is asked.
bool RecordRequestValid(const TCustomBaseEDFFile& File, int32_t Record, const TDynSmallIntArray& Buffer) {
  return File.Active() && Record >= 0 && Record < File.FileInfo().NumberOfRecords() && File.RecordSize() > 0 &&
         Buffer.size() == static_cast<size_t>(File.RecordSize());
}

// ReadRecordsInto with the stream's and the file's faults as a false result (the record on its
// own is then read again by the file object, which records why it fails).
template <typename TRead>
bool ReadCaught(TRead&& Read) {
  try {
    return Read();
  } catch (const EStreamError&) {
    return false;
  } catch (const EInOutError&) {
    return false;
  } catch (const EDataFile&) {
    return false;
  }
}

}  // namespace

template <typename TFile>
TBufferedFile<TFile>::TBufferedFile() {
  FCache.SetLimit(DefaultRecordCacheBytes);
}

template <typename TFile>
TBufferedFile<TFile>::~TBufferedFile() {
  this->ShutDown();
}

template <typename TFile>
void TBufferedFile<TFile>::Open() {
  if (!this->Active() && !this->Creating()) FCache.Clear();
  TFile::Open();
}

template <typename TFile>
void TBufferedFile<TFile>::DoCreateNew(int32_t Count, bool Overwrite) {
  TFile::DoCreateNew(Count, Overwrite);
  FCache.Clear();
}

template <typename TFile>
int32_t TBufferedFile<TFile>::RecordsToRead(int32_t Record) const {
  if (Record != FNextSequential.load(std::memory_order_relaxed)) return 1;
  const int64_t RecordBytes = int64_t{2} * this->RecordSize();
  int64_t Ahead = CacheReadAheadBytes;
  if (FCache.LimitBytes() > 0) Ahead = std::min(Ahead, FCache.LimitBytes() / 4);
  const int64_t Count = std::min<int64_t>(Ahead / RecordBytes, this->FileInfo().NumberOfRecords() - Record);
  return static_cast<int32_t>(std::clamp<int64_t>(Count, 1, MaxReadAheadRecords));
}

template <typename TFile>
void TBufferedFile<TFile>::DropChangedFile() {
  FCache.Clear();
  FNextSequential.store(-1, std::memory_order_relaxed);
}

template <typename TFile>
TFileOnDisk TBufferedFile<TFile>::FileOnDisk() {
  const TFileOnDisk Found = this->CheckFileOnDisk();
  if (Found != TFileOnDisk::Grown || CachedRecordsAsOnDisk()) return Found;
  this->MarkChangedOnDisk();
  return TFileOnDisk::Changed;
}

template <typename TFile>
bool TBufferedFile<TFile>::CachedRecordsAsOnDisk() {
  const int32_t Records = std::min(this->FileInfo().NumberOfRecords(), FCache.Capacity());
  const auto Length = static_cast<size_t>(this->RecordSize());
  TDynSmallIntArray Cached(Length);
  TDynSmallIntArray OnDisk(Length);
  for (int32_t Record = 0; Record < Records; ++Record) {
    {
      std::shared_lock Lock(FCache.Lock());
      if (!FCache.HasLocked(Record) || !FCache.GetLocked(Record, Cached)) continue;
    }
    int16_t* const Cell = OnDisk.data();
    if (!ReadCaught([&] { return this->ReadRecordsInto(Record, 1, &Cell); }) || OnDisk != Cached) return false;
  }
  return true;
}

template <typename TFile>
bool TBufferedFile<TFile>::ReadRecord(int32_t Record, TDynSmallIntArray& Buffer) {
  // A file that another program changed delivers nothing more, cached or not.
  if (!RecordRequestValid(*this, Record, Buffer) || this->ChangedOnDisk()) return false;
  FCache.SetCapacity(this->FileInfo().NumberOfRecords());
  {
    std::shared_lock Lock(FCache.Lock());
    if (FCache.GetLocked(Record, Buffer)) return true;
  }
  const size_t Length = Buffer.size();
  std::array<int16_t*, MaxReadAheadRecords> Cells{};
  int32_t Count = RecordsToRead(Record);
  {
    std::unique_lock Lock(FCache.Lock());
    if (FCache.HasLocked(Record)) return FCache.GetLocked(Record, Buffer);
    for (int32_t I = 0; I < Count; ++I) {
      if (I > 0 && FCache.HasLocked(Record + I)) {
        Count = I;
        break;
      }
      Cells[static_cast<size_t>(I)] = FCache.ReserveLocked(Length);
    }
  }
  bool Ok = ReadCaught([&] { return this->ReadRecordsInto(Record, Count, Cells.data()); });
  if (!Ok && Count > 1) {
    // The file ends inside the records ahead: the record asked for on its own.
    std::unique_lock Lock(FCache.Lock());
    for (int32_t I = 1; I < Count; ++I) FCache.ReleaseLocked(Cells[static_cast<size_t>(I)], Length);
    Count = 1;
    Ok = ReadCaught([&] { return this->ReadRecordsInto(Record, 1, Cells.data()); });
  }
  // What was read is served only while the file is the one that was opened: a file that another
  // program rewrote (its signals in another order, say) would put its data under the old labels.
  if (!Ok) {
    {
      std::unique_lock Lock(FCache.Lock());
      FCache.ReleaseLocked(Cells[0], Length);
    }
    // Once more through the file object, which records in its errors why the record cannot be read.
    if (!TFile::ReadRecord(Record, Buffer)) return false;
    if (FileOnDisk() != TFileOnDisk::Changed) return true;
    DropChangedFile();
    return false;
  }
  if (FileOnDisk() == TFileOnDisk::Changed) {
    {
      std::unique_lock Lock(FCache.Lock());
      for (int32_t I = 0; I < Count; ++I) FCache.ReleaseLocked(Cells[static_cast<size_t>(I)], Length);
    }
    DropChangedFile();
    return false;
  }
  std::unique_lock Lock(FCache.Lock());
  const int16_t* Samples = FCache.PublishManyLocked(Record, Count, Cells.data(), Length);
  if (Samples != nullptr) std::copy(Samples, Samples + Length, Buffer.begin());
  FNextSequential.store(Record + Count, std::memory_order_relaxed);
  return true;
}

template <typename TFile>
bool TBufferedFile<TFile>::WriteRecord(int32_t Record, const TDynSmallIntArray& Buffer) {
  if (!TFile::WriteRecord(Record, Buffer)) return false;
  FCache.SetCapacity(this->FileInfo().NumberOfRecords());
  FCache.Put(Record, Buffer);
  return true;
}

template <typename TFile>
void TBufferedFile<TFile>::RecordStored(int32_t Record, const TDynSmallIntArray& Samples) {
  FCache.SetCapacity(this->FileInfo().NumberOfRecords());
  FCache.Put(Record, Samples);
}

template class TBufferedFile<TEDFFile>;
template class TBufferedFile<TEDFplusFile>;

}  // namespace quorvel

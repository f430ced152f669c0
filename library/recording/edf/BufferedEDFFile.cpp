// Record transfer of the buffered file objects through their record cache.
#include "recording/edf/BufferedEDFFile.h"

#include <mutex>
#include <shared_mutex>

namespace quorvel {

namespace {

// The checks of the file object's own transfer, made before the cache is asked.
bool RecordRequestValid(const TCustomBaseEDFFile& File, int32_t Record, const TDynSmallIntArray& Buffer) {
  return File.Active() && Record >= 0 && Record < File.FileInfo().NumberOfRecords() && File.RecordSize() > 0 &&
         Buffer.size() == static_cast<size_t>(File.RecordSize());
}

}  // namespace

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
bool TBufferedFile<TFile>::ReadRecord(int32_t Record, TDynSmallIntArray& Buffer) {
  if (!RecordRequestValid(*this, Record, Buffer)) return false;
  FCache.SetCapacity(this->FileInfo().NumberOfRecords());
  {
    std::shared_lock Lock(FCache.Lock());
    if (FCache.GetLocked(Record, Buffer)) return true;
  }
  if (!TFile::ReadRecord(Record, Buffer)) return false;
  std::unique_lock Lock(FCache.Lock());
  if (FCache.HasLocked(Record)) return FCache.GetLocked(Record, Buffer);
  FCache.PutLocked(Record, Buffer);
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

// Record transfer of the buffered file objects through their record cache.
#include "recording/BufferedEDFFile.h"

#include <mutex>
#include <shared_mutex>

namespace quorvel {

namespace {

// The checks of the file object's own transfer, made before the cache is asked.
bool RecordRequestValid(const TCustomBaseEDFFile& File, int32_t Record, const TDynSmallIntArray& Buffer) {
  // A record found in the cache never reaches the checks of the base class, so a bad request has
  // to be refused here. Records run from 0 to the count less one, and the buffer must have exactly
  // the record's size. The size is tested to be above 0 before it is cast to an unsigned type.
  return File.Active() && Record >= 0 && Record < File.FileInfo().NumberOfRecords() && File.RecordSize() > 0 &&
         Buffer.size() == static_cast<size_t>(File.RecordSize());
}

}  // namespace

// ---- TBufferedEDFFile ----

TBufferedEDFFile::~TBufferedEDFFile() { ShutDown(); }

void TBufferedEDFFile::Open() {
  // Records kept from an earlier opening may not match the file any more. A file already open or
  // being created keeps its cache.
  if (!Active() && !Creating()) FCache.Clear();
  TEDFFile::Open();
}

void TBufferedEDFFile::DoCreateNew(int32_t Count, bool Overwrite) {
  TEDFFile::DoCreateNew(Count, Overwrite);
  FCache.Clear();
}

bool TBufferedEDFFile::ReadRecord(int32_t Record, TDynSmallIntArray& Buffer) {
  if (!RecordRequestValid(*this, Record, Buffer)) return false;
  FCache.SetCapacity(FileInfo().NumberOfRecords());
  // The call names the base class, as a plain ReadRecord would come back to this method without
  // end.
  return ReadRecordThroughCache(FCache, Record, Buffer, [&] { return TEDFFile::ReadRecord(Record, Buffer); });
}

bool TBufferedEDFFile::WriteRecord(int32_t Record, const TDynSmallIntArray& Buffer) {
  // The file comes first: a record that could not be written must not enter the cache, where later
  // reads would find it.
  if (!TEDFFile::WriteRecord(Record, Buffer)) return false;
  // The capacity is set after the write, which may have added a record to the count.
  FCache.SetCapacity(FileInfo().NumberOfRecords());
  FCache.Put(Record, Buffer);
  return true;
}

// ---- TBufferedEDFplusFile ----

TBufferedEDFplusFile::~TBufferedEDFplusFile() { ShutDown(); }

void TBufferedEDFplusFile::Open() {
  if (!Active() && !Creating()) FCache.Clear();
  TEDFplusFile::Open();
}

void TBufferedEDFplusFile::DoCreateNew(int32_t Count, bool Overwrite) {
  // Cleared after the creation, so nothing cached until then is taken for a record of the new
  // file.
  TEDFplusFile::DoCreateNew(Count, Overwrite);
  FCache.Clear();
}

bool TBufferedEDFplusFile::ReadRecord(int32_t Record, TDynSmallIntArray& Buffer) {
  // This class has its own cache and base class but the same steps as TBufferedEDFFile, so a
  // change to one belongs in the other.
  if (!RecordRequestValid(*this, Record, Buffer)) return false;
  FCache.SetCapacity(FileInfo().NumberOfRecords());
  return ReadRecordThroughCache(FCache, Record, Buffer, [&] { return TEDFplusFile::ReadRecord(Record, Buffer); });
}

bool TBufferedEDFplusFile::WriteRecord(int32_t Record, const TDynSmallIntArray& Buffer) {
  if (!TEDFplusFile::WriteRecord(Record, Buffer)) return false;
  FCache.SetCapacity(FileInfo().NumberOfRecords());
  FCache.Put(Record, Buffer);
  return true;
}

}  // namespace quorvel

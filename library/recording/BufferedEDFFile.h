// The buffered file objects that the open-files list works with: plain EDF and EDF+ files
// that keep every data record they read or write in a record cache, so that the display,
// the derived signals and the annotation loader can read the same records repeatedly
// without touching the disk.
#pragma once

#include <cstdint>
#include <mutex>
#include <shared_mutex>

#include "recording/EDFDatablockList.h"
#include "recording/EDFFile.h"
#include "recording/EDFplusFile.h"

namespace quorvel {

// Reads record Record through Cache: a cached copy when there is one, else from the file
// through ReadFromFile, then stored. The read lock is never held while the file is read
// and never upgraded: after the disk read the write lock is taken and the slot checked
// again, so a record stored meanwhile (by a write, or by another reader) wins.
template <typename TReadFromFile>
bool ReadRecordThroughCache(TEDFDatablockList& Cache, int32_t Record, TDynSmallIntArray& Buffer,
                            TReadFromFile&& ReadFromFile) {
  {
    std::shared_lock Lock(Cache.Lock());
    if (Cache.GetLocked(Record, Buffer)) return true;
  }
  if (!ReadFromFile()) return false;
  std::unique_lock Lock(Cache.Lock());
  if (Cache.HasLocked(Record)) return Cache.GetLocked(Record, Buffer);
  Cache.PutLocked(Record, Buffer);
  return true;
}

// A plain EDF file with a record cache. Thread rule: ReadRecord may run in several
// threads at once; everything else belongs to the thread that owns the file object.
class TBufferedEDFFile : public TEDFFile {
 public:
  TBufferedEDFFile() = default;
  ~TBufferedEDFFile() override;

  // Opening empties the cache: records cached before belong to whatever file was open.
  void Open() override;
  bool ReadRecord(int32_t Record, TDynSmallIntArray& Buffer) override;
  bool WriteRecord(int32_t Record, const TDynSmallIntArray& Buffer) override;

  TEDFDatablockList& Cache() { return FCache; }
  int64_t GetCacheSize() const { return FCache.CurrentBytes(); }
  void SetCacheLimit(int64_t Bytes) { FCache.SetLimit(Bytes); }

 protected:
  // A new file starts with an empty cache.
  void DoCreateNew(int32_t Count, bool Overwrite) override;

 private:
  TEDFDatablockList FCache;
};

// An EDF+ file with a record cache; the cache outlives the closing of the file, which
// may still read and write records (annotations are saved through them).
class TBufferedEDFplusFile : public TEDFplusFile {
 public:
  TBufferedEDFplusFile() = default;
  ~TBufferedEDFplusFile() override;

  // Opening empties the cache: records cached before belong to whatever file was open.
  void Open() override;
  bool ReadRecord(int32_t Record, TDynSmallIntArray& Buffer) override;
  bool WriteRecord(int32_t Record, const TDynSmallIntArray& Buffer) override;

  TEDFDatablockList& Cache() { return FCache; }
  int64_t GetCacheSize() const { return FCache.CurrentBytes(); }
  void SetCacheLimit(int64_t Bytes) { FCache.SetLimit(Bytes); }

 protected:
  // A new file starts with an empty cache.
  void DoCreateNew(int32_t Count, bool Overwrite) override;

 private:
  TEDFDatablockList FCache;
};

}  // namespace quorvel

// The buffered file objects that the open-files list works with: plain EDF and EDF+ files
// that keep every data record they read or write in a record cache, so that the display,
// the derived signals and the annotation loader can read the same records repeatedly
// without touching the disk.
#pragma once

#include <atomic>
#include <cstdint>

#include "recording/edf/EDFDatablockList.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {

// The record cache of a file object holds up to this many bytes until the open-files
// list's owner shares out the memory (SetCacheLimit): enough for many pages of a
// display, and far below a night's size.
inline constexpr int64_t DefaultRecordCacheBytes = int64_t{16} << 20;
// A miss that goes on where the last one ended (a pass through the recording) reads
// the records ahead of it too, up to this many bytes (and a quarter of the limit) in one
// read.
inline constexpr int64_t CacheReadAheadBytes = int64_t{1} << 20;
inline constexpr int32_t MaxReadAheadRecords = 256;

// A file object of class TFile (plain EDF or EDF+) with a record cache. Thread rule:
// ReadRecord may run in several threads at once; everything else belongs to the thread
// that owns the file object. The cache outlives the closing of the file in the
// destructor, which may still read and write records (EDF+ annotations are saved
// through them).
template <typename TFile>
class TBufferedFile : public TFile {
 public:
  // The cache starts with DefaultRecordCacheBytes as its limit.
  TBufferedFile();
  ~TBufferedFile() override;

  // Opening empties the cache: records cached before belong to whatever file was open.
  void Open() override;
  // A cached copy when there is one, else read from the file straight into a cache
  // cell and copied out from there (one copy into the cache, one out). A miss where the
  // last miss's read ended reads ahead into cells of the records after it (up to the
  // first one cached). No cache lock is held while the file is read, and the read lock
  // is never upgraded: the cells are reserved under the write lock, filled without it
  // and published under it again, so a record stored meanwhile (by a write, or by
  // another reader) wins. Each read from the file is followed by CheckFileOnDisk: once
  // another program changed the file, the records read are not served, the cache is
  // emptied and nothing more is delivered (false). A file that grew under its header goes
  // on being read while the records the cache holds are what the file holds.
  bool ReadRecord(int32_t Record, TDynSmallIntArray& Buffer) override;
  // Written to the file, then stored, so the cache always holds what the file holds.
  bool WriteRecord(int32_t Record, const TDynSmallIntArray& Buffer) override;

  TEDFDatablockList& Cache() { return FCache; }
  int64_t GetCacheSize() const { return FCache.CurrentBytes(); }
  void SetCacheLimit(int64_t Bytes) { FCache.SetLimit(Bytes); }

 protected:
  // A new file starts with an empty cache.
  void DoCreateNew(int32_t Count, bool Overwrite) override;
  // What an in-place save wrote is what the cache holds.
  void RecordStored(int32_t Record, const TDynSmallIntArray& Samples) override;

 private:
  // Empties the cache of a file that another program changed.
  void DropChangedFile();
  // CheckFileOnDisk, where a file that grew under its header counts as changed when a record the cache holds is
  // no longer what the file holds.
  TFileOnDisk FileOnDisk();
  // Whether every record the cache holds reads the same from the file.
  bool CachedRecordsAsOnDisk();
  // How many records a miss at Record reads (1 unless it goes on where the last one ended).
  int32_t RecordsToRead(int32_t Record) const;

  TEDFDatablockList FCache;
  // Where the last miss's read ended: a miss there is a pass going on.
  std::atomic<int32_t> FNextSequential{-1};
};

extern template class TBufferedFile<TEDFFile>;
extern template class TBufferedFile<TEDFplusFile>;

// The buffered plain EDF file the open-files list works with.
class TBufferedEDFFile : public TBufferedFile<TEDFFile> {};

// The buffered EDF+ file the open-files list works with.
class TBufferedEDFplusFile : public TBufferedFile<TEDFplusFile> {};

}  // namespace quorvel

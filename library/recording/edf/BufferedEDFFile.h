// The buffered file objects that the open-files list works with: plain EDF and EDF+ files
// that keep every data record they read or write in a record cache, so that the display,
// the derived signals and the annotation loader can read the same records repeatedly
// without touching the disk.
#pragma once

#include <cstdint>

#include "recording/edf/EDFDatablockList.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {

// A file object of class TFile (plain EDF or EDF+) with a record cache. Thread rule:
// ReadRecord may run in several threads at once; everything else belongs to the thread
// that owns the file object. The cache outlives the closing of the file in the
// destructor, which may still read and write records (EDF+ annotations are saved
// through them).
template <typename TFile>
class TBufferedFile : public TFile {
 public:
  TBufferedFile() = default;
  ~TBufferedFile() override;

  // Opening empties the cache: records cached before belong to whatever file was open.
  void Open() override;
  // A cached copy when there is one, else read from the file and stored. The read lock
  // is never held while the file is read and never upgraded: after the disk read the
  // write lock is taken and the slot checked again, so a record stored meanwhile (by a
  // write, or by another reader) wins.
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
  TEDFDatablockList FCache;
};

extern template class TBufferedFile<TEDFFile>;
extern template class TBufferedFile<TEDFplusFile>;

// The buffered plain EDF file the open-files list works with.
class TBufferedEDFFile : public TBufferedFile<TEDFFile> {};

// The buffered EDF+ file the open-files list works with.
class TBufferedEDFplusFile : public TBufferedFile<TEDFplusFile> {};

}  // namespace quorvel

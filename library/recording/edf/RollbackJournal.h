// Saving into a recording in place without ever leaving it half-written: every range
// about to change is first copied, with the file's length, into a rollback journal beside
// the file (a hidden sidecar in the same folder), which is flushed to disk before the file
// is touched and removed once the file is. A crash in between leaves a complete journal,
// and the next opening puts the original bytes back: the save never happened. A failed
// write puts them back at once.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/FileStream.h"

namespace quorvel {

// The rollback journal of a recording: ".<name>.journal" in the recording's folder.
std::string RollbackJournalPath(const std::string& FileName);

// One in-place save: the byte ranges to write (new data records may lie beyond the end of
// the file) and then Commit. The stream is the file's own; its owner holds the file's
// stream lock for the whole commit.
class TInPlaceSave {
 public:
  // FileName is the file the stream is open on (empty: no journal can be kept, as for a
  // stream on a memory copy).
  TInPlaceSave(TStream& Stream, std::string FileName);

  // Bytes to be written at Offset (ranges must not overlap).
  void Write(int64_t Offset, std::string Bytes);
  bool Empty() const { return FRanges.empty(); }

  // Writes every range. With Journal (and a file on disk): the original bytes of every
  // range that changes and the original length go into the journal, which is flushed
  // with its folder; then the ranges are written and the file flushed; then the journal
  // goes. Without it the ranges are only written (the cost of the journal is measured
  // against that). True when the file holds every range. On failure the file is put back
  // as it was, byte for byte and length, and the journal removed; only when even that
  // fails is the journal left for the next opening. Error is the system error (errno),
  // Message says what failed in the system's words.
  bool Commit(bool Journal, int& Error, std::string& Message);

 private:
  struct TRange {
    int64_t Offset;
    std::string Bytes;
    std::string Original;  // the bytes there before, as far as the file reached
  };
  bool ReadOriginals(int64_t OldLength);
  bool WriteRanges(bool Original, int64_t OldLength);
  bool WriteJournal(int64_t OldLength);
  bool RemoveJournal();
  // Applies a journal that an earlier failed save of this opening left behind.
  bool RestoreLeftover();
  // Puts the original bytes and length back and removes the journal.
  bool RollBack(int64_t OldLength);
  void Fail(const std::string& What, int Error);

  TStream& FStream;
  TFileStream* FFile;
  std::string FFileName;
  std::string FJournalPath;
  std::vector<TRange> FRanges;
  int64_t FContextSize = 0;     // the leading bytes that name the file in the journal
  uint64_t FContextDigest = 0;  // and their digest
  int FError = 0;
  std::string FMessage;
};

// What opening a recording found beside it.
enum class TJournalRecovery {
  None,         // no journal
  Incomplete,   // a journal cut short (the crash came before the file was touched): removed
                // when the file is opened for writing
  RolledBack,   // a complete journal: the file was put back, the journal removed
  InUse,        // another opening of the file holds it for writing: its save is running
  NotRestored,  // a complete journal that could not be applied (opened read-only, a
                // read-only medium, an error): the file and the journal are left as they are
  KeptAside,    // a journal that does not belong to the file as it is (another file of the
                // name, a file changed since, a journal that names no file state): never
                // applied; moved aside under a new name when the file is opened for writing
};

// Looks for the rollback journal of FileName and deals with it (see TJournalRecovery).
// A read-only opening (ReadOnly) writes nothing: it only reports. Report says what
// happened, for the cases the user must hear of (RolledBack, NotRestored, KeptAside).
// Never raises.
TJournalRecovery RecoverInterruptedSave(const std::string& FileName, bool ReadOnly, std::string& Report);

}  // namespace quorvel

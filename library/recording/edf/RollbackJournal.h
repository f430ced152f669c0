// Saving into a recording in place without ever leaving it half-written: every range
// about to change is first copied, with the file's length, into a rollback journal beside
// the file (a hidden sidecar in the same folder), which is flushed to disk before the file
// is touched and removed once the file is. A crash in between leaves a complete journal,
// and the next opening puts the original bytes back: the save never happened (a read-only
// opening shows them in place of the file's own, writing nothing). A failed write puts
// them back at once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/FileStream.h"

namespace quorvel {

// The rollback journal of a recording: ".<name>.journal" in the recording's folder.
std::string RollbackJournalPath(const std::string& FileName);

// When something that is not a rollback journal (it lacks the journal's signature: a user's
// file, a link, a folder) stands at the journal name of FileName: a sentence that names it,
// says it was left as it is, that FileName cannot be saved while it stands there and what to
// do. Empty when the name is free or holds a journal (complete or cut short). Every refusal
// of a save for that reason uses these words.
std::string JournalNameTakenBy(const std::string& FileName);

// Why the file open on Stream no longer stands at FileName, in words for the user: deleted
// or moved by another program (Error ENOENT), or replaced by another file (EEXIST). Empty
// when it still does, when Stream is not a file's, or when that cannot be told.
std::string FileLeftItsName(TStream& Stream, const std::string& FileName, int* Error = nullptr);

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
  // fails is the journal left for the next opening (Message says so). A file whose name
  // no longer leads to it (deleted, moved or replaced by another program) is not written
  // at all, nor one whose journal name another file takes (JournalNameTakenBy: that file
  // is left as it is, Error is EEXIST). Error is the system error (errno), Message says
  // what failed in the system's words.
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
  // Whether the file's name still leads to the file the stream has open (not deleted,
  // moved or replaced by another program); Fail says why when it does not.
  bool StillAtItsName();
  // RollBack after a failed step; when even that fails, Message says what it means.
  void RollBackAfterFailure(int64_t OldLength);
  void Fail(const std::string& What, int Error);
  // Fails with the words of JournalNameTakenBy alone (the system's "File exists" would say nothing more).
  void FailNameTaken();

  TStream& FStream;
  TFileStream* FFile;
  std::string FFileName;
  std::string FJournalPath;
  // Which file the journal at FJournalPath is (written or applied by this save), so that only it goes.
  uint64_t FJournalDevice = 0;
  uint64_t FJournalInode = 0;
  std::vector<TRange> FRanges;
  int64_t FContextSize = 0;     // the leading bytes that name the file in the journal
  uint64_t FContextDigest = 0;  // and their digest
  int FError = 0;
  std::string FMessage;
};

// What a read-only opening shows of a file whose save was interrupted: the file as it was
// before that save, made of the file's bytes up to its old length with the journal's
// original bytes in place of those the save changed. Nothing of it is written.
struct TJournalView {
  int64_t Length = -1;  // the length before the save; -1: no view, the file is read as it is
  struct TPiece {
    int64_t Offset;
    std::string Bytes;
  };
  std::vector<TPiece> Originals;  // ascending, not overlapping, all before Length
  bool Empty() const { return Length < 0; }
};

// A stream that reads File as View shows it; it writes nothing (writes and size changes
// fail). It owns File.
std::unique_ptr<TStream> NewJournalViewStream(std::unique_ptr<TStream> File, TJournalView View);

// What opening a recording found beside it.
enum class TJournalRecovery {
  None,         // no journal
  Incomplete,   // a journal cut short (the crash came before the file was touched; it has the
                // signature): removed when the file is opened for writing
  RolledBack,   // a complete journal: the file was put back, the journal removed
  InUse,        // another opening of the file holds it for writing: its save is running
  NotRestored,  // a complete journal that could not be applied (opened read-only, a
                // read-only medium, an error): the file and the journal are left as they are
  KeptAside,    // a journal that does not belong to the file as it is (another file of the
                // name, a file changed since, a journal that names no file state): never
                // applied; moved aside under a new name when the file is opened for writing
  NameTaken,    // a file that is not a journal (no signature) at the journal's name: left as it
                // is, and reported to an opening for writing, whose saves it stops
  ShownBefore,  // a complete journal of the file as it is, not applied on disk because the
                // opening is read-only or another opening holds the file for writing (its
                // save failed and could not be undone, or is still running): View shows the
                // file as it was before that save
};

// Looks for the rollback journal of FileName and deals with it (see TJournalRecovery).
// A read-only opening (ReadOnly) writes nothing: it only reports, and with View it gets the
// view of the file before the interrupted save (ShownBefore); so does an opening for
// writing that finds the file held by another one (it will read the file, read-only).
// Report says what happened, for the cases the user must hear of (RolledBack, NotRestored,
// KeptAside, NameTaken, ShownBefore: for the last, once the view is used). Never raises.
TJournalRecovery RecoverInterruptedSave(const std::string& FileName, bool ReadOnly, std::string& Report,
                                        TJournalView* View = nullptr);

}  // namespace quorvel

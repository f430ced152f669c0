// The annotation list of an EDF+ recording: every annotation in onset order plus one
// bookkeeping block per data record, with the list that file objects use, which reads
// a record's annotations from the file the first time its block is needed.
#pragma once

#include "recording/annotations/EDFplusAnnotation.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// Values of TCustomEDFplusAnnotationList::LastError besides the TAL error bits.
constexpr uint16_t AnnListErrAddFailed = 128;     // adding an annotation failed
constexpr uint16_t AnnListErrNoBlock = 256;       // no block holds the time
constexpr uint16_t AnnListErrNoPrior = 2048;      // no prior annotation
constexpr uint16_t AnnListErrNoCurrent = 4096;    // NextItem without a current annotation
constexpr uint16_t AnnListErrWriteFailed = 8192;  // saving: the file could not be written

// Deletes an annotation of a list: one made in a cell of the list's slabs is destroyed
// and its cell goes back to the list, any other is deleted.
struct TAnnotationDelete {
  void operator()(TEDFPlusAnnotation* Annotation) const;
};
using TAnnotationPtr = std::unique_ptr<TEDFPlusAnnotation, TAnnotationDelete>;

// The annotations of one recording, sorted by onset and then by order key, and the
// blocks of its data records (indexed by record number, empty where a record has no
// block yet).
//
// Threads and locks: the annotations lock guards the annotation array (every access,
// sorting included); the blocks lock guards the block array and is held while a
// missing block is loaded. A thread that needs both takes the blocks lock first (the
// record cache and stream locks of the file lie between the two). A background loader
// only calls GetBlock; the internal cursor, the cursor stack and iterators belong to
// the GUI thread, which is also the only thread that changes or removes annotations.
class TCustomEDFplusAnnotationList {
 public:
  // (Sender block, data record, code, text (may be changed), annotation signal)
  using TTALErrorEvent = std::function<void(TEDFPlusAnnotationDataBlock* Sender, int32_t DataRecord, int32_t Code,
                                            std::string& Text, int32_t AnnotationSignal)>;

  explicit TCustomEDFplusAnnotationList(long double RecordDuration);
  virtual ~TCustomEDFplusAnnotationList();
  TCustomEDFplusAnnotationList(const TCustomEDFplusAnnotationList&) = delete;
  TCustomEDFplusAnnotationList& operator=(const TCustomEDFplusAnnotationList&) = delete;

  // The number of annotations (clears LastError).
  int32_t Count();
  // Annotation Index, or nullptr outside the list.
  TEDFPlusAnnotation* Items(int32_t Index);
  int32_t IndexOf(const TEDFPlusAnnotation* Annotation);
  // Any annotation or block modified.
  bool IsModified();
  // Every record of the recording has a loaded block.
  bool AllBlocksLoaded();

  // Adds an annotation to the block whose record holds Onset (seconds from the list
  // start). Returns its index, or -1 with LastError 256 when no block holds the time
  // and 128 when the annotation cannot be added (a text holding byte 0, 20 or 21, a
  // onset or duration that is not finite or beyond
  // MaxTALSeconds).
  int32_t Add(const std::string& Text, int32_t AnnotationSignal, long double Duration, long double Onset);
  // Adds an annotation to the block of DataRecord, which becomes modified. Returns its
  // index (the position it was appended at while an update bracket is open), or -1 with
  // LastError 128 when the record has no block or the annotation is refused. The text is
  // held, and judged, as the file will hold it (AnnotationTextAsRead).
  int32_t AddToBlock(int32_t DataRecord, const std::string& Text, int32_t AnnotationSignal, long double Duration,
                     long double Onset);
  // Add of a copy of Annotation moved by Shift seconds.
  int32_t AddCopy(const TEDFPlusAnnotation& Annotation, long double Shift);
  // A copy of Annotation (of another list) in the block of its data record, with its order key, so that the copy
  // stands among annotations of the same onset where the original stands among theirs; null when the list refuses
  // it. Copies added in the original list's order make a list in the same order.
  TEDFPlusAnnotation* AddExactCopy(const TEDFPlusAnnotation& Annotation);
  // Removes and frees annotation Index; its block becomes modified.
  void Delete(int32_t Index);
  // Removes and frees Annotation; returns its former index, or -1 when it is not in
  // the list.
  int32_t Remove(const TEDFPlusAnnotation* Annotation);
  // The first annotation with the same onset and duration (extended tolerance), the same
  // signal and the same text ignoring case; -1 when there is none.
  int32_t IndexOfEqual(const TEDFPlusAnnotation& Annotation);
  // Deletes every annotation that repeats an earlier one with the same onset and
  // duration (tolerance), the same text (case-sensitive) and, unless IgnoreSignal, the
  // same signal.
  void RemoveDuplicates(bool IgnoreSignal);

  // Sorting is suspended while an update bracket is open and runs when the outermost
  // bracket closes. Annotations read from the file are sorted in before anything looks
  // at the list (outside a bracket), so that reading many records costs one sort.
  void BeginUpdate();
  void EndUpdate();
  bool Updating() const { return FUpdateCount.load() > 0; }

  // Seconds; set on the GUI thread (the loader never reads it).
  long double RecordDuration() const { return FRecordDuration; }
  void SetRecordDuration(long double Seconds) {
    FRecordDuration = Seconds;
    BlocksChanged();
  }
  void SetRecordCount(int32_t N) { SetBlockCapacity(N, false); }

  // Creates block r (modified) or sets its onset (NaN leaves an existing onset alone);
  // true when block r exists afterwards.
  bool SetBlockOnset(int32_t DataRecord, long double Onset);
  // Blocks First .. First + Count - 1 with the onsets Onset + i x RecordDuration.
  bool AddContinuousBlocks(int32_t First, int32_t Count, long double Onset);
  // Whether block r exists (never loads it).
  bool BlockExists(int32_t DataRecord);

  // The date-time from which onsets count (empty until set).
  const IHPDateTime& StartDateTime() const { return FStartDateTime; }
  // Moves the list start to a copy of T: blocks and annotations keep their absolute
  // times, blocks before the new start are dropped and empty blocks are put in front
  // where the new start lies earlier. Raises EEDFplusTAL "Unable to perform requested
  // operation" when the new start lies after the first annotation.
  void SetStartDateTime(const IHPDateTime& T);
  // The date-time of the first annotation's onset, and of the latest annotation end
  // (reading every record); the list start when there is none.
  IHPDateTime GetFirstAnnotationTime();
  IHPDateTime GetLastAnnotationEndTime();
  // BlockIndexOfTime of T in seconds from the list start; -1 without a start.
  int32_t BlockIndexOfDateTime(const IHPDateTime& T);

  // Seconds from the list start of the first annotation's onset and of the latest
  // annotation end (reading every record first); 0 when empty.
  long double FirstAnnotationOffset();
  long double LastAnnotationEndOffset();

  // Every annotation's data record becomes the block of its onset; false with
  // LastError 256 at the first onset that no block holds.
  bool ReassignDataRecords();
  // Moves Annotation into the block of DataRecord; both records become modified. False
  // when the annotation is not in the list or the record has no block.
  bool MoveToRecord(const TEDFPlusAnnotation* Annotation, int32_t DataRecord);

  // Parses the TAL bytes of one annotation signal of record r into block r (created
  // with an unknown onset when missing). True when the block exists; LastError holds
  // the block's TAL errors. The annotations are sorted in when the list is next looked at.
  bool ParseBlockTALs(int32_t DataRecord, const uint8_t* Bytes, int32_t AnnotationSignal, int32_t Count);
  // Writes the TALs of block r for one annotation signal into Buffer; true when they
  // fit (and the block may be written). LastError holds the block's TAL errors.
  bool WriteBlockTALs(int32_t DataRecord, uint8_t* Buffer, int32_t AnnotationSignal, int32_t Length);
  // The largest number of TAL bytes that any record needs for the signal (loading every
  // block); -1 with LastError when a block cannot be written.
  int32_t MaxTALBytes(int32_t AnnotationSignal);

  // The internal cursor (GUI thread only): the first and the next annotation, nullptr
  // at the end.
  TEDFPlusAnnotation* First();
  TEDFPlusAnnotation* Next();

  // The annotations that sorting has placed since the list was made: each sort adds the
  // length of the stretch it rearranged. What keeping the order has cost, for tests and
  // benchmarks.
  uint64_t SortWork() const { return FSortWork.load(); }

  uint16_t LastError() const { return FLastError.load(); }
  void SetLastError(uint16_t Value) { FLastError.store(Value); }

  // Called for every TAL error, on the thread that parses or writes the block (a
  // background loader included) while it holds the list's locks: a handler records
  // what it is told and calls nothing of the list.
  TTALErrorEvent OnTALError;

  // ---- Sleep stages behind their gate ----
  // A guarded list (the scoring file's) lets only the gate of stage edits (EditSleepStages,
  // SleepStageEdits.h) change its sleep stages: adding or removing a stage, moving or resizing
  // one, or changing a text into or out of a stage anywhere else raises EProgram before anything
  // changes. Reading the file into the list, clearing it and moving annotations between records
  // are no edits and pass. A list stays guarded once guarded.
  void GuardSleepStages() { FStagesGuarded = true; }
  bool SleepStagesGuarded() const { return FStagesGuarded; }
  // Raises EProgram when the list is guarded, its gate is not open and Text is a sleep stage;
  // What says what was done to it ("added", "removed", ...).
  void RequireStageGate(std::string_view Text, const char* What) const;

  virtual void PushCursor();
  virtual void PopCursor();
  // Reserves room for N blocks (with Grow rounded up to whole steps of 1024).
  virtual void SetBlockCapacity(int32_t N, bool Grow);
  // Block r, or nullptr when it does not exist.
  virtual TEDFPlusAnnotationDataBlock* GetBlock(int32_t DataRecord);
  virtual int32_t BlockCount();
  // Every block present and starting where the previous one ends.
  virtual bool BlocksContinuous();
  // The onsets of the existing blocks increase strictly, the first above -1.
  virtual bool BlocksAscending();
  // Removes every annotation and every block.
  virtual void Clear();
  // The record whose block holds X (seconds from the list start): a time in a gap
  // between records belongs to the earlier record, a time before the first record to
  // the first one; -1 when there is no block.
  virtual int32_t BlockIndexOfTime(long double X);
  // The first annotation whose onset is at least X.
  virtual bool FindFirstFrom(TEDFPlusAnnotation*& Annotation, long double X);
  virtual bool FirstItem(TEDFPlusAnnotation*& Annotation);
  // Where a walk for the annotations that overlap times from X on may begin: an
  // annotation at or before the first one that ends at or after X (the first
  // annotation when X is NaN or the list is not in order). False when there is none.
  virtual bool FirstItemFrom(TEDFPlusAnnotation*& Annotation, long double X);
  virtual bool LastItem(TEDFPlusAnnotation*& Annotation);
  virtual bool NextItem(TEDFPlusAnnotation*& Annotation);
  virtual bool PriorItem(TEDFPlusAnnotation*& Annotation);

  // --- Internal to the recording library (annotation objects, TAL codec, files) ---

  // A block was added or moved, or its onset changed.
  void BlocksChanged() { FBlocksVersion.fetch_add(1); }
  // Keeps the longest duration up to date (no annotation lasts longer).
  void DurationChanging(long double Duration);
  // Stores a new onset for an annotation of this list under the annotations lock.
  void OnsetChanging(TEDFPlusAnnotation* Annotation, long double Onset);
  void ClearModifiedOfRecord(int32_t DataRecord);
  bool AnyModifiedInRecord(int32_t DataRecord);
  // Appends an annotation to Block without sorting; the caller holds the blocks lock
  // and the annotations lock. Returns the new annotation.
  TEDFPlusAnnotation* AppendParsed(TEDFPlusAnnotationDataBlock& Block, std::string Text, int32_t AnnotationSignal,
                                   long double Duration, long double Onset);
  // The annotations of a record, in list order (caller holds the annotations lock). The
  // grouping is built once per change of the list, so a walk over every record stays
  // linear.
  const std::vector<TEDFPlusAnnotation*>& RecordGroupLocked(int32_t DataRecord);
  // The annotations of a record for one signal, in list order (caller holds the
  // annotations lock).
  std::vector<const TEDFPlusAnnotation*> AnnotationsOfRecordLocked(int32_t DataRecord, int32_t AnnotationSignal);
  int32_t CountLocked() const { return static_cast<int32_t>(FItems.size()); }
  std::recursive_mutex& AnnotationsLock() { return FAnnotationsLock; }
  std::recursive_mutex& BlocksLock() { return FBlocksLock; }
  // Sorts in the annotations read from the file now, unless an update bracket is open.
  void SortParsed();
  // The same with the annotations lock held; every look at the order begins with it.
  void SortParsedLocked() {
    if (FParsedUnsorted && !Updating()) SortLocked();
  }
  // Visits records From..To-1 in order under the blocks lock with their blocks, loading
  // none (nullptr where a record has no block); stops when Visit returns false. Blocks
  // lie apart in memory: the walk fetches ahead.
  void VisitBlocks(int32_t From, int32_t To,
                   const std::function<bool(int32_t DataRecord, const TEDFPlusAnnotationDataBlock* Block)>& Visit);

 protected:
  // Block r without loading it (caller holds the blocks lock).
  TEDFPlusAnnotationDataBlock* BlockLocked(int32_t DataRecord) const;
  int32_t BlockEntriesLocked() const { return static_cast<int32_t>(FBlocks.size()); }
  bool BlocksContinuousLocked() const;
  // Every block entry exists and the onsets follow each other without overlap, so that
  // the block of a time can be found by bisection (caller holds the blocks lock).
  bool BlocksOrderedLocked();
  int32_t IndexOfLocked(const TEDFPlusAnnotation* Annotation);
  void ClearAnnotations();
  void ClearBlocks();
  void SortLocked();
  // What was added since the last sort is in strict order and starts clearly (beyond the
  // tolerance) after the sorted part, as the annotations of records read in time order
  // do: sorting then moves nothing.
  bool AddedFollowInOrder() const;
  // Where the first annotation added since the last sort goes into the sorted part,
  // found by walking back from its end for at most a few steps (records read in order
  // after the last one, which the opening read, go just before its annotations): false
  // when the walk does not settle it. The place is then the one a binary search gives.
  bool InsertionPointNearEnd(size_t& Place) const;
  // Orders the runs of onsets equal within the tolerance in [From, To) by key.
  void FixClusters(size_t From, size_t To);
  // Removes annotation Index (caller holds the annotations lock); returns its record.
  int32_t EraseLocked(size_t Index);
  // Marks the blocks of the given records modified (takes the blocks lock).
  void MarkRecordsModified(const std::vector<int32_t>& Records);
  // Takes the end of the annotation just appended into the latest end.
  void NoteAppendedEnd();
  // Whether a file list may load missing blocks on demand.
  virtual bool CanLoadBlocks() const { return false; }
  // Whether a walk over the annotations could still read records (a file list that has
  // not read or tried every record); false means the list holds all it ever will.
  virtual bool CanReadMoreBlocks() { return false; }

  // Cells for the annotations read from the file, many to an allocation, so that
  // reading a recording costs no allocation per annotation and closing it no free per
  // annotation; cells given back are used again. Declared before the annotations, which
  // give their cells back as they go. Guarded by the annotations lock.
  struct alignas(TEDFPlusAnnotation) TAnnotationCell {
    std::byte Bytes[sizeof(TEDFPlusAnnotation)];
  };
  std::vector<std::unique_ptr<TAnnotationCell[]>> FSlabs;
  size_t FSlabSize = 0;
  size_t FSlabUsed = 0;
  std::vector<TAnnotationCell*> FFreeCells;
  // A cell for an annotation; the cell of an annotation that went.
  void* NewCell();
  void FreeCell(void* Cell) noexcept;
  // Removes every annotation and gives back the slabs (caller holds the annotations lock).
  void DropAnnotations() noexcept;
  friend struct TAnnotationDelete;

  // The gate of stage edits opens the list while it makes an edit (TSleepStageGateOpening,
  // SleepStageEdits.cpp); nothing else can.
  friend class TSleepStageGateOpening;
  bool FStagesGuarded = false;
  int32_t FStageGateOpen = 0;

  std::vector<TAnnotationPtr> FItems;
  std::recursive_mutex FAnnotationsLock;
  long double FRecordDuration;
  std::vector<std::unique_ptr<TEDFPlusAnnotationDataBlock>> FBlocks;
  TEDFPlusAnnotation* FCursor = nullptr;
  std::recursive_mutex FBlocksLock;
  std::atomic<uint16_t> FLastError{0};
  std::atomic<int32_t> FUpdateCount{0};
  std::vector<TEDFPlusAnnotation*> FCursorStack;
  IHPDateTime FStartDateTime;
  // The leading annotations known to be in order; the rest is sorted in at the next
  // sort. Guarded by the annotations lock.
  size_t FSortedCount = 0;
  // Annotations were read from the file since the last sort (guarded by the annotations
  // lock). Unlike a changed onset, which waits for the next addition or bracket end,
  // they are sorted in as soon as anything looks at the list.
  bool FParsedUnsorted = false;
  std::atomic<uint64_t> FSortWork{0};
  // Where the last search found an annotation, to make walking the list linear.
  size_t FHint = 0;
  // Changes of membership, order or data records; the per-record grouping is rebuilt
  // when it is older. Guarded by the annotations lock.
  uint64_t FStructureVersion = 0;
  uint64_t FGroupsVersion = ~uint64_t{0};
  std::vector<std::vector<TEDFPlusAnnotation*>> FGroups;
  std::vector<TAnnotationPtr> FScratch;
  // At least the longest duration of any annotation (guarded by the annotations lock).
  long double FMaxDuration = 0;
  // The latest end (onset + duration) of the annotations, kept up as they are added and
  // worked out again after a change that may lower it (guarded by the annotations lock).
  long double FLastEnd = 0;
  bool FLastEndKnown = true;
  std::atomic<uint64_t> FBlocksVersion{0};
  // The result of BlocksOrderedLocked for the blocks version it was computed for.
  uint64_t FOrderedVersion = ~uint64_t{0};
  bool FOrdered = false;
  // The leading records whose blocks a file list has read (or tried to read); guarded
  // by the blocks lock, forgotten when blocks are cleared or moved.
  int32_t FBlocksReadThrough = 0;
  // The records hold their annotations out of time order: walks read every record left
  // (guarded by the blocks lock, forgotten when blocks are cleared).
  bool FReadEveryRecord = false;
};

// The annotation list of an EDF+ file object: missing blocks are read from the file
// through OnNeedBlock, the first time they are needed, under the blocks lock.
class TEDFplusAnnotationList : public TCustomEDFplusAnnotationList {
 public:
  // (Sender list, data record, ok) -> integer. Must read the annotations of the record
  // into the list and set ok; with record -1 it returns the file's number of records.
  using TNeedBlockEvent = std::function<int32_t(TEDFplusAnnotationList* Sender, int32_t DataRecord, bool& Ok)>;

  explicit TEDFplusAnnotationList(long double RecordDuration);

  TNeedBlockEvent OnNeedBlock;
  bool Reloading() const { return FReloading; }

  // Loads block r when it is missing.
  TEDFPlusAnnotationDataBlock* GetBlock(int32_t DataRecord) override;
  // The larger of the block entries and the file's number of data records.
  int32_t BlockCount() override;
  bool BlocksContinuous() override;
  // Every block starts at or after the end of the previous one (gaps allowed).
  bool BlocksAscending() override;
  // Forgets every annotation and reads the annotations of every record again.
  void Clear() override;
  // Removes every annotation and every block without reading anything.
  void ClearAll();
  bool FindFirstFrom(TEDFPlusAnnotation*& Annotation, long double X) override;
  bool FirstItem(TEDFPlusAnnotation*& Annotation) override;
  bool FirstItemFrom(TEDFPlusAnnotation*& Annotation, long double X) override;
  bool LastItem(TEDFPlusAnnotation*& Annotation) override;
  bool NextItem(TEDFPlusAnnotation*& Annotation) override;
  bool PriorItem(TEDFPlusAnnotation*& Annotation) override;

 protected:
  bool CanLoadBlocks() const override { return true; }
  bool CanReadMoreBlocks() override;
  // Block r exists, or OnNeedBlock read it.
  bool LoadBlock(int32_t DataRecord);
  // The cursor operations see every annotation, whatever has been read: records are
  // read in order, from the first one not read yet, through record Through and on
  // until the records after the one just read start after the time that Limit gives for
  // the annotations read so far (every record when it gives none, or once the records
  // have shown that they hold their annotations out of time order). Records are in time
  // order without overlap and an annotation lies in or after the record that holds it,
  // so no record left unread can hold an annotation before that time.
  void ReadRecordsUntil(int32_t Through, const std::function<bool(long double& Limit)>& Limit);

 private:
  bool FReloading = false;  // guarded by the blocks lock
};

}  // namespace quorvel

// The EDF+ branch of the file objects: annotation signals, continuity, the onsets of data
// records and the EDF+ validity rules, and the file's annotations: read into its
// annotation list on first need, all at opening or by a background loader thread, and
// written back into the data records they belong to.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <utility>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/SimpleThread.h"
#include "recording/edf/EDFFile.h"
#include "recording/annotations/EDFplusAnnotationList.h"

namespace quorvel {

// How a file reads its annotations: a record's block on first need, all of them when
// the file is opened, or in a background loader thread (settings keep these numbers).
enum TAnnotationLoadMode : int32_t {
  AnnotationsOnDemand = 0,
  AnnotationsAtOpening = 1,
  AnnotationsInBackground = 2,
};

// Codes of AnnotationErrors: loading failed, the data records are not in time order, and
// a data record holds annotations that cannot be read.
constexpr int32_t AnnotationErrorLoading = 1;
constexpr int32_t AnnotationErrorRecordOrder = 1000;
constexpr int32_t AnnotationErrorDamagedRecord = 1001;
// A warning: the onsets of an EDF+C file's records do not follow one another.
constexpr int32_t AnnotationErrorNotContinuous = 1002;

// How every save of annotations that fails begins its reason in Errors ("...: " and why).
inline constexpr const char* AnnotationsSaveFailedText = "Saving the annotations failed";

class TAnnotationLoaderLink;
struct TAnnotationRecordLayout;

// Whether the modified annotations of a file can be saved in place (AnnotationsFitInPlace).
enum class TInPlaceFit {
  Fits,     // every modified record's TALs fit its annotation signals
  NoRoom,   // some do not fit: the annotations need other records
  Refused,  // a save in place refuses a record whatever the room (not read whole, unknown onset), or cannot write
};

// A load of every annotation reads the records (of up to a read-ahead block each) in
// chunks of about this many bytes, or, where the annotation signals take a small part of
// each record, copies out their bytes alone from windows of this many bytes of the file.
inline constexpr int64_t AnnotationChunkBytes = int64_t{1} << 20;
inline constexpr int64_t AnnotationSliceWindowBytes = int64_t{8} << 20;

// EDF+ rules on top of the common file object. Same life cycle and thread rules as
// TCustomBaseEDFFile.
//
// Annotations: the loader thread (load mode 2) only reads blocks through the list's
// GetBlock, which reads one record at a time under the list's blocks lock; everything
// else, the events included, runs on the GUI thread. The loader's end reaches the GUI
// thread as a queued call through the message pump. Stopping the loader, and destroying
// the file, set its stop request (checked before each record) and wait for it to end,
// so the loader never outlives the file object.
class TCustomEDFPlusFile : public TCustomBaseEDFFile {
 public:
  TCustomEDFPlusFile();
  ~TCustomEDFPlusFile() override;

  void Open() override;
  void Close() override;
  bool IsValid() override;
  void ReadSignalHeaders() override;

  // The indices of the annotation signals in file order.
  const std::vector<int32_t>& AnnotationSignals() const { return FAnnotationSignals; }
  // Position of signal SignalIndex among the annotation signals; -1 when it is none.
  int32_t AnnotationSignalNumber(int32_t SignalIndex) const;

  // ---- Annotations ----
  TEDFplusAnnotationList& Annotations() { return *FAnnotations; }
  const TEDFplusAnnotationList& Annotations() const { return *FAnnotations; }
  // The faults of the last load (code 1: a record could not be loaded; 1000: the data
  // records are not in time order) and, code 1001, every data record read so far (by
  // any thread) whose annotations could not all be read, once each, with its number
  // (counted from 0). A background load adds its other faults when it ends. A load that
  // reads every record of an EDF+C file also warns (code 1002) when a record's onset is
  // not the sub-second start + record x duration. GUI thread.
  TErrorMessage& AnnotationErrors();
  bool AnnotationsLoading() const { return FAnnotationsLoading; }
  // The handle that is set when the running background loader ends; an invalid handle when none runs.
  TWaitHandle AnnotationLoaderHandle() const;
  TAnnotationLoadMode AnnotationLoadMode() const { return FAnnotationLoadMode; }
  // Stops a running loader first when leaving mode 2; on an open file mode 1 loads every
  // record at once (without event) and mode 2 starts a loader.
  void SetAnnotationLoadMode(TAnnotationLoadMode Mode);
  // Starts the background loader (stopping a running one first).
  void StartAnnotationLoader();
  // Asks the loader to stop and waits for it; OnAnnotationLoaderStopped follows. While
  // not destroying, the GUI thread's messages are dispatched during the wait (the
  // loader's end may be reported then); when destroying, the end is never reported.
  void StopAnnotationLoader(bool Destroying);
  // Reads the annotations of every record not read yet, in order, until the loader is
  // asked to stop (Thread) or a record fails (AnnotationErrors code 1); then checks that
  // the records are in time order (code 1000). Without Thread it runs on the caller's
  // thread and reports into AnnotationErrors directly.
  void LoadAllAnnotations(TSimpleThread* Thread);
  // Writes the annotations of every modified record back into the file, all of them or
  // none: every record is made in memory first, and when one cannot be written (the TALs
  // of an annotation signal do not fit, it failed to parse, its onset is unknown, it
  // cannot be read) nothing is written, every record stays modified, Errors names that
  // record and why, and the list's LastError holds its TAL errors. A continuous file
  // whose records to be written leave its time line (onset = sub-second start + record
  // x duration) is written as EDF+D; a changed header (the number of records with it) is
  // written in the same save. Everything is written in one in-place save through the
  // rollback journal: when the disk refuses it (full, failing, not permitted) the file is
  // left byte for byte as it was, the edits stay modified in memory, the list's LastError
  // is AnnListErrWriteFailed and Errors says why in the system's words; false then. A
  // file that another program changed since it was opened is not written, and that is the
  // one reason said (RefuseSaveIntoChangedFile). A read-only file saves nothing (false when
  // anything is modified).
  bool SaveAnnotations();
  // Whether SaveAnnotations can write every modified record as it stands, judged without writing anything: the
  // annotations of every record are sized as the save would write them.
  TInPlaceFit AnnotationsFitInPlace();
  // Writes the file whole into Out as a new file: its headers as they stand in memory, the samples of its ordinary
  // signals as the file holds them, and every annotation of its list laid out over records that hold them
  // (LayOutAnnotationRecords, with ReservePercent of each record free): records of duration 0 added as needed,
  // annotation signals made larger only where they must; the new header gives the new number of records and
  // samples per record. Every record's annotations are read first. Raises EDataFileWriteData with the reason when
  // the annotations were not read whole, do not fit any layout, or the file or Out fails; nothing written into Out
  // is then meant to be kept. Returns the layout written. GUI thread.
  TAnnotationRecordLayout WriteAnnotationFile(TStream& Out, int32_t ReservePercent);
  // Rewrites the annotation signals of record Record (Record = the number of records
  // appends a record of zeros holding only annotations), as SaveAnnotations does.
  void RewriteAnnotationRecord(int32_t Record, bool& Ok);
  // The list's OnNeedBlock handler: reads the annotations of record Record into the
  // list; with a record outside the file, false and the number of records.
  int32_t ReadAnnotationBlock(TEDFplusAnnotationList* Sender, int32_t Record, bool& Ok);
  // Parses every annotation signal of one record's samples into block Record.
  void ParseRecordTALs(int32_t Record, const TDynSmallIntArray& Samples, bool& Ok);

  std::function<void(TCustomEDFPlusFile* Sender)> OnAnnotationsLoaded;
  std::function<void(TCustomEDFPlusFile* Sender, bool Destroying)> OnAnnotationLoaderStopped;
  std::function<void(TCustomEDFPlusFile* Sender)> OnAnnotationLoaderStarted;

  // The onset of data record Record in seconds from the header's start date and time,
  // as read from its time-keeping annotation or set when it was written; NaN when it is
  // not known.
  long double RecordOnset(int32_t Record) const;
  // The end of the latest annotation; empty when there is none.
  IHPDateTime GetLastAnnotationEndTime() const;
  // Why the opening found the times of the records impossible (the last record starts
  // before the first); empty when they are not.
  const std::string& TimingFault() const { return FTimingFault; }
  // What the lenient opening left out at the end with the annotations it holds: a record cut short, records the
  // header gives that the file lacks, records whose time-keeping cannot be read; one text each, as Errors says it.
  // Empty when every record is read (bytes after the records the header gives are no record).
  const std::vector<std::string>& RecordsLeftOut() const { return FRecordsLeftOut; }
  // Strict rules refuse data records larger than the recommended 61440 bytes. With this set
  // (the checker, which reports that size as a recommendation) they accept them up to the
  // limit that strict rules put on plain EDF records.
  void SetLargeRecordsAccepted(bool Value) { FLargeRecordsAccepted = Value; }
  // The start of the annotations moved to Start (empty: day 0), with Block0Onset as the
  // onset of data record 0.
  void MoveAnnotationStart(const IHPDateTime& Start, long double Block0Onset);
  // The record duration handed on by the main header.
  void AnnotationsSetRecordDuration(long double Seconds);

 protected:
  std::unique_ptr<TCustomEDFFileInfo> CreateFileInfo() override;
  std::unique_ptr<TCustomEDFSignalInfo> CreateSignalInfo() override;
  void DoFlush() override;
  void DoCreateNew(int32_t Count, bool Overwrite) override;
  void RecalcSignalOffsets() override;
  void DoShutDown() override;

  // Whether data record Record has its annotation bookkeeping yet.
  bool HasAnnotationBlock(int32_t Record) const;
  // Takes the annotations of a record read through RecordBuffer into the bookkeeping;
  // false when they cannot be read.
  bool ParseRecordAnnotations(int32_t Record, const TDynSmallIntArray& Samples);
  // Reads the annotations of data record Record from the file unless they were read
  // already (true then); false when the record cannot be read.
  bool ReadAnnotationBlock(int32_t Record);
  // Sets the onset of data record Record, creating its bookkeeping when missing.
  void SetBlockOnset(int32_t Record, long double Onset);
  // Writes the annotations of data record Record (its time-keeping annotation first)
  // into the annotation signals of Samples. When they do not fit, an existing record
  // keeps the annotation bytes it has in the file and a new one gets its time-keeping
  // annotation alone; the block then stays modified, so that saving reports it.
  void FillAnnotationSignals(int32_t Record, TDynSmallIntArray& Samples);
  // After record Record was written with the annotations FillAnnotationSignals put in.
  void AnnotationSignalsWritten(int32_t Record);
  // Writes the annotations of Records (ascending; one beyond the last appends) and a
  // changed header in one in-place save; see SaveAnnotations.
  bool SaveRecords(const std::vector<int32_t>& Records);
  // Makes an EDF+C file EDF+D when a record about to be written leaves its time line.
  void KeepRecordTimesSound();
  // Forgets every annotation (before a file is opened).
  void ClearAnnotations();
  void RebuildAnnotationSignals();

  // The record array used for reading annotations, so that the shared RecordBuffer is
  // never disturbed.
  TDynSmallIntArray FAnnotationRecord;

 private:
  // The EDF+ checks of opening: duration 0, annotations of the first and last record.
  void CheckOpenedFile();
  // Lenient openings: leaves out a record cut short, bytes after the records the header
  // gives and records at the end whose time-keeping cannot be read, each said in Errors
  // (EDFErrorRecordsLeftOut).
  void LeaveOutDamagedTail();
  std::string FTimingFault;
  std::vector<std::string> FRecordsLeftOut;
  bool FLargeRecordsAccepted = false;

  // Keeps a record whose annotations could not all be read (any thread), once.
  void NoteDamagedRecord(int32_t Record, int32_t TALError);
  // Empties AnnotationErrors; every damaged record is reported in it again.
  void ClearAnnotationErrors();
  // The loader's end, on the GUI thread: the file forgets the thread, takes over its
  // faults and fires OnAnnotationsLoaded.
  void AnnotationLoaderEnded(TAnnotationLoaderLink* Link);
  // Waits (dispatching messages) until a running loader has ended by itself.
  void FinishAnnotationLoader();
  // What a load checks the records against, taken from the header on the GUI thread.
  struct TRecordTimes {
    int32_t Records = 0;
    bool Continuous = false;
    long double Start = 0;     // the onset of record 0 (the sub-second start)
    long double Duration = 0;  // the record duration
  };
  TRecordTimes CurrentRecordTimes();
  void LoadAllAnnotationsInto(TSimpleThread* Thread, const TRecordTimes& Times, TErrorMessage& Errors);
  // The bytes of every annotation signal of Record, when all of them fit.
  bool AnnotationSignalBytes(int32_t Record, std::vector<std::vector<uint8_t>>& Bytes);
  // The bytes of a record that its annotation signals span (from the first one's start
  // to the last one's end; signals that do not lie inside the record left out); Length
  // 0 without annotation signals.
  void AnnotationByteSpan(int64_t& First, int64_t& Length) const;
  // Reads the annotation span of Record straight from the file (First: where it starts
  // in the record); false when the file does not hold the whole record.
  bool ReadAnnotationBytes(int32_t Record, std::vector<uint8_t>& Bytes, int64_t& First);
  // Parses every annotation signal of Record into its block from Bytes, the Length bytes
  // of the record from byte First on; Ok false when a signal does not lie in them or its
  // TALs cannot all be read.
  void ParseAnnotationSignals(int32_t Record, const uint8_t* Bytes, int64_t First, int64_t Length, bool& Ok);
  // Loads the annotations of the records from First on that one chunk of the file holds
  // (a record read already is passed over, a record the file does not hold whole is
  // read on its own); the record to go on with. Stops before a record when the loader is
  // asked to.
  int32_t LoadAnnotationChunk(TSimpleThread* Thread, int32_t First, int32_t Records, std::vector<uint8_t>& Chunk);

  std::vector<int32_t> FAnnotationSignals;
  std::unique_ptr<TEDFplusAnnotationList> FAnnotations;
  TErrorMessage FAnnotationErrors;
  TAnnotationLoadMode FAnnotationLoadMode = AnnotationsOnDemand;
  bool FAnnotationsLoading = false;
  // The running loader (it frees itself after its end is reported) and what it shares
  // with its end report.
  TSimpleThread* FLoader = nullptr;
  std::shared_ptr<TAnnotationLoaderLink> FLoaderLink;
  // Whether FillAnnotationSignals wrote the record's annotations whole.
  bool FAnnotationsFilled = false;
  // The records whose annotations could not all be read, with the TAL error that
  // stopped the reading, as the threads that read them found them (guarded by
  // FDamageLock, taken after every other lock); the first FDamageReported of them are
  // in FAnnotationErrors (GUI thread).
  std::mutex FDamageLock;
  std::vector<std::pair<int32_t, int32_t>> FDamagedRecords;
  size_t FDamageReported = 0;
};

// A concrete EDF+ file with its shared record buffer.
class TEDFplusFile : public TCustomEDFPlusFile {
 public:
  TEDFplusFile() = default;
  ~TEDFplusFile() override;

  TDynSmallIntArray& RecordBuffer() override { return FRecordBuffer; }
  // Reads the record into RecordBuffer and takes in its annotations when they are new;
  // raises EDataFileReadData "Error while reading Annotations" when they cannot be read.
  void ReadDataRecord(int32_t Record) override;
  // Writes RecordBuffer as record Record. A record without an onset gets
  // SubsecondStart + Record x duration on a continuous file and raises
  // EDataFileNotContinuous on a discontinuous one. The annotation signals of the record
  // are filled from the record's annotations (its time-keeping annotation first).
  void WriteDataRecord(int32_t Record) override;
  // The same with an explicit onset (0 <= onset < 1 for record 0; on a continuous file
  // exactly SubsecondStart + Record x duration).
  void WriteDataRecordAt(int32_t Record, long double Onset);

 protected:
  void RecalcSignalOffsets() override;

 private:
  void WriteBuffer(int32_t Record);

  TDynSmallIntArray FRecordBuffer;
};

// Whether File holds signals besides annotations: a recording, not an annotation file such as a
// scorer's (a plain EDF file with signals holds them; one without signals does not).
bool HoldsSignals(const TCustomBaseEDFFile& File);

// Whether two patient fields name one patient: equal without their trailing blanks, letter case ignored (as the
// open recordings' patient ids are told apart).
bool SamePatientField(std::string_view A, std::string_view B);

}  // namespace quorvel

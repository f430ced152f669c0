// The file object of a recording: its stream, its header records, its status word and
// the transfer of whole data records, with the exceptions raised when it is misused.
// TCustomBaseEDFFile is the common base; TCustomEDFFile and TEDFFile are the plain EDF
// branch (the EDF+ branch is in EDFplusFile.h, the cached leaves in BufferedEDFFile.h).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/ErrorMessage.h"
#include "foundation/Exceptions.h"
#include "foundation/FileStream.h"
#include "foundation/FileWriter.h"
#include "foundation/TemporaryFile.h"
#include "recording/edf/EDFFileInfo.h"
#include "recording/edf/EDFHeader.h"
#include "recording/edf/EDFSignalInfo.h"
#include "recording/edf/RollbackJournal.h"

namespace quorvel {

// ---- The EDataFile family ----
QUORVEL_DECLARE_EXCEPTION(EDataFile, Exception);
QUORVEL_DECLARE_EXCEPTION(EDataFileIsCreating, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EDataFileIsOpen, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EDataFileReadOnly, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EDataFileNotContinuous, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EDataFileContinuous, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EDataFileInvalidBlock0Onset, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EEDFPlusFileNameExt, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EDataFileReadData, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EDataFileWriteData, EDataFile);

// A data record that the file cannot deliver: names the file and says why (the file shorter than its
// header gives, or the reason the stream gave), so that a reader of several files can name the one at fault.
class EDataFileRecordUnreadable : public EDataFileReadData {
 public:
  EDataFileRecordUnreadable(std::string FileName, std::string Reason)
      : EDataFileReadData(FileName + ": " + Reason), FFileName(std::move(FileName)), FReason(std::move(Reason)) {}
  const char* ClassName() const noexcept override { return "EDataFileRecordUnreadable"; }
  const std::string& FileName() const { return FFileName; }
  const std::string& Reason() const { return FReason; }

 private:
  std::string FFileName;
  std::string FReason;
};

// Data that the file no longer delivers because another program changed the file after it was opened (see
// TCustomBaseEDFFile::CheckFileOnDisk). FirstNotice is true for the first one raised in an opening, so that
// the user is told once.
class EDataFileChanged : public EDataFileRecordUnreadable {
 public:
  EDataFileChanged(std::string FileName, std::string Reason, bool FirstNotice)
      : EDataFileRecordUnreadable(std::move(FileName), std::move(Reason)), FFirstNotice(FirstNotice) {}
  const char* ClassName() const noexcept override { return "EDataFileChanged"; }
  bool FirstNotice() const { return FFirstNotice; }

 private:
  bool FFirstNotice;
};
QUORVEL_DECLARE_EXCEPTION(EDataFileExists, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EDataFileDataExists, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EDataFileFieldValue, EDataFile);
QUORVEL_DECLARE_EXCEPTION(EDataFileHeaderInvalid, EDataFile);

// Codes of a file's Errors.
constexpr int32_t EDFErrorSaveFailed = 2000;         // a save failed; the file was put back as it was
constexpr int32_t EDFErrorSaveRolledBack = 2001;     // opening rolled an interrupted save back
constexpr int32_t EDFErrorJournalNotApplied = 2002;  // opening found an interrupted save it could not roll back
constexpr int32_t EDFErrorOpenedReadOnly = 2003;     // another program writes the file: opened read-only
constexpr int32_t EDFErrorRecordRead = 2004;         // a data record could not be read
constexpr int32_t EDFErrorRecordWrite = 2005;        // a data record could not be written
constexpr int32_t EDFErrorJournalKeptAside = 2006;   // a journal that does not belong to the file: never applied
constexpr int32_t EDFErrorRecordsLeftOut = 2007;     // lenient opening: records or bytes at the end left out
constexpr int32_t EDFErrorStartMoved = 2008;         // EDF+: record 0 starts 1 s or more from the header's start
constexpr int32_t EDFErrorSaveShownBefore = 2009;    // read-only: shown as before a save that did not end
constexpr int32_t EDFErrorJournalNameTaken = 2010;   // a file that is not a journal at the journal's name
constexpr int32_t EDFErrorChangedOnDisk = 2011;      // another program changed the file after it was opened

// What a look at an open file on disk found, against what its opening read.
enum class TFileOnDisk {
  Unchanged,  // as opened (or it cannot be told: no file of its own, the system does not answer)
  CutShort,   // shorter, its header as it was: the records it still holds are read, the others are missing
  Grown,      // longer, its header as it was (a recorder still writing): the records known are read as before
  Changed,    // its header's bytes differ, or it was written in place: nothing more is read
};

class TCustomBaseEDFFile;
// Lets an owner supply the stream: set Stream (and OwnsStream, true on entry) to use it.
using TEDFCreateStreamEvent = std::function<void(TCustomBaseEDFFile& Sender, TStream*& Stream, bool& OwnsStream)>;

// The read-ahead block of a recording's stream: the largest whole number of data records
// (of RecordSamples samples) that fits in RecordReadAheadLimit bytes, or 0 (no
// read-ahead) for a record that size or larger. Large enough that reading a recording
// record by record costs few system calls, small enough to stay in the processor cache.
inline constexpr int64_t RecordReadAheadLimit = int64_t{256} * 1024;
int32_t RecordReadAheadBytes(int32_t RecordSamples);

// Writes a message about an exception caught where none may escape (destructors).
void LogSuppressedError(const char* Where, const std::exception* Error);

// One EDF or EDF+ recording.
//
// Life cycle: closed -> SetActive(true)/Open -> open (valid or not) -> Close -> closed;
// closed -> CreateNew -> creating (stream open, headers in memory) -> Flush with all
// headers valid -> open and valid. Misuse raises the EDataFile family; faults in the
// file itself are reported through Status and Valid, never as exceptions.
//
// Threads: every stream access takes StreamLock (re-entrant). The header records and
// the shared RecordBuffer belong to the thread that uses the file object (the GUI
// thread); ReadRecord and WriteRecord may be called from other threads as well.
//
// Destruction never throws: closing, flushing and saving in a destructor catch and log.
// Each concrete class calls ShutDown() in its destructor so that the closing runs while
// all of its overrides are still in place.
//
// Writing in place: the headers of an open file and the annotations saved into its data
// records are written through a rollback journal beside the file (RollbackJournal.h), so
// that a crash or a failed write never leaves a mix of old and new bytes; opening a file
// rolls back a save that a crash interrupted, and a read-only opening reads the file as it
// was before that save without writing (EDFErrorSaveShownBefore says so). A file open for writing holds
// an exclusive advisory lock on it: a second opening for writing (by this or another
// program) gets the file read-only, with a message in Errors. Readers take no lock.
class TCustomBaseEDFFile {
 public:
  TCustomBaseEDFFile();
  virtual ~TCustomBaseEDFFile();
  TCustomBaseEDFFile(const TCustomBaseEDFFile&) = delete;
  TCustomBaseEDFFile& operator=(const TCustomBaseEDFFile&) = delete;

  // ---- State ----
  bool Active() const { return FActive; }
  bool Creating() const { return FCreating; }
  bool Valid() const { return FValid; }
  TEDFHeaderErrorTypes Status() const { return FStatus; }
  // Samples per data record over all signals; 0 for an invalid file.
  int32_t RecordSize() const { return FRecordSize; }
  const std::string& FileName() const { return FFileName; }
  bool ReadOnly() const { return FReadOnly; }
  bool Strict() const { return FStrict; }
  bool InMemory() const { return FInMemory; }
  void SetInMemory(bool Value) { FInMemory = Value; }
  bool OwnsStream() const { return FOwnsStream; }
  // Whether the object works on the file at its name itself (not on a memory copy or a stream supplied to it, such
  // as a writer's temporary file): only such a file can be written anew under its name.
  bool OnItsOwnFile() const { return !FInMemory && !FStreamSupplied; }
  TStream* Stream() const { return FStream; }
  std::recursive_mutex& StreamLock() const { return FStreamLock; }
  char DecimalSeparator() const { return FDecimalSeparator; }
  // The character code 0 means none.
  char ThousandSeparator() const { return FThousandSeparator; }

  // Faults met while working on the file (codes EDFError...). A record transfer that fails in the
  // stream or the file adds its reason (EDFErrorRecordRead, EDFErrorRecordWrite; a reason equal to
  // the last one is not repeated) under StreamLock: take that lock to read them while other
  // threads may be transferring records.
  TErrorMessage& Errors() { return FErrors; }
  // Why the file this object has open no longer stands at its name (another program deleted,
  // moved or replaced it: a save would not reach it); empty when it does, or when the
  // object is not open on a file of its own.
  std::string LeftItsName() const;

  // Whether another program changed the file since it was opened (found by CheckFileOnDisk): from then on
  // no data record is delivered (ReadRecord gives false, ReadDataRecord raises EDataFileChanged), until the
  // file is opened again. Any thread.
  bool ChangedOnDisk() const { return FChangedOnDisk.load(std::memory_order_acquire); }
  // Compares the open file on disk with what its opening read: the size and time of change of the
  // file the stream has open (its device and inode too), and the bytes of its header, which catch a
  // rewrite that kept the size and set the time back. The header is read again only while the time of
  // the file's last status change (which the system stamps at every write and no program sets back)
  // could still hide a write: when it changed, when it lies less than a few seconds back, or on a file
  // system of whole seconds. The file's own writes (records, headers, in-place saves) are what it is
  // compared with next. Changed marks the file (ChangedOnDisk) and adds the reason to Errors once (code
  // EDFErrorChangedOnDisk). A file that grew with its header as it was (Grown) is compared with its new size
  // from then on; the records known keep being read (the buffered files compare the records they hold with
  // the disk, MarkChangedOnDisk when one differs), the new ones are not counted, and no in-place save writes
  // into it any more. Costs a stat: the buffered files call it when a read misses their cache, never per
  // record served. Any thread.
  TFileOnDisk CheckFileOnDisk();
  // Marks the file changed by another program (ChangedOnDisk), adding the reason to Errors once. Any thread.
  void MarkChangedOnDisk();
  // What the user is told of a file that another program changed while it was open.
  static std::string ChangedOnDiskReason();
  // What a save into such a file says as its reason: "<name>" was changed by another program while it was open.
  std::string ChangedWhileOpen() const;
  // How long ago (2 s) the file's last status change must lie before CheckFileOnDisk trusts it and stops
  // reading the header; returns the margin before. Tests set less, to reach that path at once.
  static int64_t SetStatusTimeMargin(int64_t Seconds);

  // In-place writes go through the rollback journal. Off only to measure what the journal
  // costs: a crash then leaves whatever was written.
  bool UseRollbackJournal = true;

  TCustomEDFFileInfo& FileInfo() { return *FFileInfo; }
  const TCustomEDFFileInfo& FileInfo() const { return *FFileInfo; }
  int32_t SignalCount() const { return static_cast<int32_t>(FSignals.size()); }
  TCustomEDFSignalInfo& SignalInfo(int32_t Index) { return *FSignals.at(static_cast<size_t>(Index)); }
  const TCustomEDFSignalInfo& SignalInfo(int32_t Index) const { return *FSignals.at(static_cast<size_t>(Index)); }

  TEDFCreateStreamEvent OnCreateStream;
  // Works on Temporary (a file a writer made for itself beside its output) through its stream:
  // sets the file name, and the object never opens, creates, removes or journals anything by
  // that name (a write that fails loses only the temporary file, so saves into it need no
  // journal). Temporary must outlive the object's openings.
  // NewName is the name the file takes once it is whole: a new file's name is judged by it (an
  // EDF+ file's ends in ".edf"), never by the temporary file's, which ends in no recording's
  // extension.
  void UseTemporaryFile(TTemporaryFile& Temporary, const std::string& NewName);
  // The same for the temporary file of Output (a new file for its target, renamed over it by Output's
  // Commit; the name it takes is Output's Target). Output must be open and outlive the object's
  // openings.
  void UseOutputFile(TOutputFile& Output);

  // ---- Setters ----
  // Raise EDataFileIsOpen when open or creating.
  void SetFileName(const std::string& Value);
  // Raises EDataFileIsOpen when open and EDataFileIsCreating when creating.
  void SetReadOnly(bool Value);
  // Stored; when open or creating every header record is revalidated with it.
  void SetStrict(bool Value);
  // True opens (when neither open nor creating), false closes (when open or creating).
  void SetActive(bool Value);
  virtual void SetDecimalSeparator(char Value);
  virtual void SetThousandSeparator(char Value);

  // ---- Operations ----
  virtual void Open();
  virtual void Close();
  // Starts a new file with Count signals (the headers are then set through the records).
  void CreateNew(int32_t Count, bool Overwrite);
  // Writes modified headers; finishes a new file once its headers are all valid.
  void Flush();
  // Whether the file is valid; sets Status. A closed file is opened, judged and closed.
  virtual bool IsValid();
  // 64-bit size of the stream (of the file by name when there is no stream; -1 when
  // neither exists).
  int64_t GetFileSize() const;

  // A zeroed record of RecordSize samples (empty when the file is not valid).
  TDynSmallIntArray NewRecordBuffer() const;
  // Raw record transfer: false when the file is not open (or read-only for writing),
  // Record is out of range or Buffer is not RecordSize samples long, and false with the
  // reason in Errors when the stream or the file fails. Only memory exhaustion raises.
  virtual bool ReadRecord(int32_t Record, TDynSmallIntArray& Buffer);
  virtual bool WriteRecord(int32_t Record, const TDynSmallIntArray& Buffer);
  // The file's shared record array (the same object on every call).
  virtual TDynSmallIntArray& RecordBuffer() = 0;
  // Read record Record into RecordBuffer / write RecordBuffer as record Record (the
  // record count appends). Raise the EDataFile family on failure.
  virtual void ReadDataRecord(int32_t Record);
  virtual void WriteDataRecord(int32_t Record);
  // Raises EDataFileRecordUnreadable for a record that ReadRecord could not deliver: EDataFileChanged when
  // another program changed the file, else what the file lacks or the reason of the last failure.
  [[noreturn]] void RaiseRecordUnreadable(int32_t Record);

  // ---- Headers ----
  void ReadMainHeader();
  virtual void ReadSignalHeaders();
  // Write the header at once, without the journal (a new file's headers).
  void WriteMainHeader();
  void WriteSignalHeaders();
  // The bytes of the main header and of the signal headers as they would be written.
  std::string MainHeaderBytes() const;
  std::string SignalHeaderBytes() const;

 protected:
  virtual void RecalcRecordSize();
  virtual std::unique_ptr<TCustomEDFFileInfo> CreateFileInfo() = 0;
  virtual std::unique_ptr<TCustomEDFSignalInfo> CreateSignalInfo() = 0;
  virtual void DoFlush();
  virtual void DoCreateNew(int32_t Count, bool Overwrite);
  // Signal offsets within a record and the record size (only when valid).
  virtual void RecalcSignalOffsets();
  virtual void CreateStream();
  // The part of destruction that may fail (closing); runs once, from ShutDown.
  virtual void DoShutDown();
  // Commits an in-place save (through the journal unless switched off or the stream is a
  // memory copy), holding the stream lock. On failure the file is as before, and Errors
  // gets What with the system's reason (code EDFErrorSaveFailed). A file that another
  // program changed since it was opened is not written (its records may no longer lie where
  // the header read at opening puts them). What the save wrote is the file's own: it does
  // not count as a change.
  bool CommitInPlace(TInPlaceSave& Save, const std::string& What);
  // Whether a save must not write into the file because another program changed it since it was opened
  // (CheckFileOnDisk): then Errors gets What with that reason (ChangedWhileOpen, code EDFErrorSaveFailed), the
  // save's one reason, and the save ends before it reads or builds anything. Holds the stream lock.
  bool RefuseSaveIntoChangedFile(const std::string& What);
  // A write of the file's bytes failed since it was opened or created (the disk full, the device gone): what the
  // object holds may no longer match the file, so closing writes nothing more.
  bool WriteFailed() const { return FWriteFailed; }
  // The file name an in-place save keeps its journal beside; empty for a stream that is
  // not the file's own (a memory copy, a supplied stream).
  std::string JournalFileName() const;
  // Record Record now holds Samples on disk (an in-place save wrote it): a cache keeps it.
  virtual void RecordStored(int32_t Record, const TDynSmallIntArray& Samples);
  // Runs DoShutDown once, catching and logging what it raises.
  void ShutDown() noexcept;

  // Plain EDF and EDF+ checks shared by both branches.
  bool MainAndSignalHeadersValid() const;
  bool AnyHeaderModified() const;
  // Samples per data record over all signals, summed in 64 bits.
  int64_t RecordSamples64() const;
  void SetStatusBit(TEDFHeaderErrorType Member) { FStatus |= EDFStatusBit(Member); }
  void ReleaseStream();
  // Creates the main header record (when needed) and installs it.
  void ResetFileInfo();
  void AddSignal(std::unique_ptr<TCustomEDFSignalInfo> Signal) { FSignals.push_back(std::move(Signal)); }
  void SetHasDataEverywhere();

  bool FActive = false;
  bool FCreating = false;
  bool FValid = false;
  bool FInIsValid = false;
  bool FStrict = true;
  bool FReadOnly = false;
  bool FInMemory = false;
  bool FOwnsStream = false;
  bool FStreamSupplied = false;
  // Opened read-only because another opening holds the file for writing.
  bool FReadOnlyByLock = false;
  // What opening found of a save that did not end, for a stream that reads the file as it
  // was before that save (when it is opened read-only), and what to say then.
  TJournalView FJournalView;
  std::string FJournalViewReport;
  int32_t FRecordSize = 0;
  TEDFHeaderErrorTypes FStatus = 0;
  char FDecimalSeparator = '.';
  char FThousandSeparator = 0;
  std::string FFileName;
  // The name a new file written into a supplied temporary file takes once it is whole; empty when
  // the file has no other name than FFileName.
  std::string FNewFileName;

  // Reads Count bytes at Position of the stream (under the stream lock); false when the
  // stream does not hold them all.
  bool StreamReadAt(int64_t Position, void* Buffer, int64_t Count);
  // Reads the Count consecutive data records from Record on straight into Cells
  // (RecordSize samples each), under the stream lock: in one vectored read of the file
  // when the stream is a file's (past any read-ahead block), else record by record.
  // False when the file does not hold them all.
  bool ReadRecordsInto(int32_t Record, int32_t Count, int16_t* const* Cells);

 private:
  // As StreamReadAt, but the bytes read (fewer at the end of the stream), or -1 without a stream.
  int64_t StreamReadSome(int64_t Position, void* Buffer, int64_t Count);
  // Adds Text to Errors unless it repeats the last message.
  void AddRecordError(const std::string& Text, int32_t Code);
  // What CheckFileOnDisk compares the file with: taken at opening and after the file's own
  // writes (under the stream lock).
  void TakeDiskSnapshot();
  // Whether the snapshot's time of status change lies far enough back that any later write moves it.
  bool StatusTimeSettled() const;
  // Reads the first Count bytes of the open file into Out; false when it does not hold them.
  bool ReadHeaderFromDisk(int64_t Count, std::string& Out) const;
  void StreamWriteAt(int64_t Position, const void* Buffer, int64_t Count);
  // Writes Text padded with blanks and cut to Width, or Width blanks when not Valid.
  static void AppendHeaderField(std::string& Out, bool Valid, std::string_view Text, int32_t Width);

  mutable std::recursive_mutex FStreamLock;
  TErrorMessage FErrors;
  std::unique_ptr<TCustomEDFFileInfo> FFileInfo;
  std::vector<std::unique_ptr<TCustomEDFSignalInfo>> FSignals;
  TStream* FStream = nullptr;
  bool FShutDown = false;
  // The open file under the stream (also under a view of it), -1 for a memory copy or a
  // supplied stream: what CheckFileOnDisk looks at.
  int FDiskHandle = -1;
  // The file on disk as the opening read it, or as the file's own last write left it
  // (guarded by the stream lock).
  struct TDiskSnapshot {
    bool Known = false;
    uint64_t Device = 0;
    uint64_t Inode = 0;
    int64_t Size = 0;
    int64_t ModifiedSeconds = 0;
    int64_t ModifiedNanoseconds = 0;
    int64_t StatusChangedSeconds = 0;
    int64_t StatusChangedNanoseconds = 0;
    // The file system keeps times finer than whole seconds.
    bool FineTimes = false;
    // The time of the status change lies far enough back that any write moves it (StatusTimeSettled):
    // while it stands, the header need not be read again.
    bool Settled = false;
    std::string Header;
  };
  TDiskSnapshot FDisk;
  // The file's own writes since the snapshot: the next check takes a new one.
  bool FDiskWritten = false;
  // The header as the last check read it (kept to spare an allocation per check).
  std::string FDiskHeaderNow;
  std::atomic<bool> FChangedOnDisk{false};
  std::atomic<bool> FChangeNoticed{false};
  // The file grew under its header since it was opened (guarded by the stream lock).
  bool FGrewOnDisk = false;
  // See WriteFailed.
  bool FWriteFailed = false;
};

// Plain EDF rules: lenient headers, the record-size and file-size checks.
class TCustomEDFFile : public TCustomBaseEDFFile {
 public:
  TCustomEDFFile();
  bool IsValid() override;
  // Stored and copied into every header record, which is revalidated.
  void SetDecimalSeparator(char Value) override;
  void SetThousandSeparator(char Value) override;

 protected:
  std::unique_ptr<TCustomEDFFileInfo> CreateFileInfo() override;
  std::unique_ptr<TCustomEDFSignalInfo> CreateSignalInfo() override;
  void DoCreateNew(int32_t Count, bool Overwrite) override;
};

// A plain EDF file with its shared record buffer.
class TEDFFile : public TCustomEDFFile {
 public:
  TEDFFile() = default;
  ~TEDFFile() override;
  TDynSmallIntArray& RecordBuffer() override { return FRecordBuffer; }
  void ReadDataRecord(int32_t Record) override;
  void WriteDataRecord(int32_t Record) override;

 protected:
  void RecalcSignalOffsets() override;

 private:
  TDynSmallIntArray FRecordBuffer;
};

}  // namespace quorvel

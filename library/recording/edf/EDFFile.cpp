// Opening, creating, validating and closing recording files, and the transfer of whole
// data records, for both branches; the plain EDF rules and leaf.
#include "recording/edf/EDFFile.h"

#include "foundation/MinimalReadBufferSizeFileStream.h"
#include "recording/edf/EDFMemoryStream.h"
#include "recording/edf/RollbackJournal.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <iostream>

namespace quorvel {

namespace {

bool FileExists(const std::string& Name) {
  struct stat St {};
  return !Name.empty() && ::stat(Name.c_str(), &St) == 0 && S_ISREG(St.st_mode);
}

int64_t FileSizeByName(const std::string& Name) {
  struct stat St {};
  if (Name.empty() || ::stat(Name.c_str(), &St) != 0) return -1;
  return St.st_size;
}

// Samples are little-endian in the file.
void SwapSamplesIfBigEndian([[maybe_unused]] int16_t* Samples, [[maybe_unused]] size_t Count) {
  if constexpr (std::endian::native == std::endian::big) {
    for (size_t I = 0; I < Count; ++I) {
      const auto U = static_cast<uint16_t>(Samples[I]);
      Samples[I] = static_cast<int16_t>(static_cast<uint16_t>((U >> 8) | (U << 8)));
    }
  }
}

}  // namespace

void LogSuppressedError(const char* Where, const std::exception* Error) {
  std::clog << "quorvel: error ignored in " << Where << ": " << (Error != nullptr ? Error->what() : "unknown error")
            << std::endl;
}

// ---- TCustomBaseEDFFile ----

TCustomBaseEDFFile::TCustomBaseEDFFile() = default;

TCustomBaseEDFFile::~TCustomBaseEDFFile() {
  ShutDown();
  ReleaseStream();
}

void TCustomBaseEDFFile::ShutDown() noexcept {
  if (FShutDown) return;
  FShutDown = true;
  try {
    DoShutDown();
  } catch (const std::exception& E) {
    LogSuppressedError("closing a recording", &E);
  } catch (...) {
    LogSuppressedError("closing a recording", nullptr);
  }
}

void TCustomBaseEDFFile::DoShutDown() { SetActive(false); }

void TCustomBaseEDFFile::ResetFileInfo() {
  FFileInfo = CreateFileInfo();
  FFileInfo->InitializeStrict(FStrict);
}

void TCustomBaseEDFFile::SetFileName(const std::string& Value) {
  if (FActive || FCreating) throw EDataFileIsOpen("Data file is already open");
  FFileName = Value;
  FNewFileName.clear();
}

void TCustomBaseEDFFile::SetReadOnly(bool Value) {
  if (FActive) throw EDataFileIsOpen("Data file is already open");
  if (FCreating) throw EDataFileIsCreating("Busy creating new file");
  FReadOnly = Value;
}

void TCustomBaseEDFFile::SetStrict(bool Value) {
  FStrict = Value;
  if (FActive || FCreating) {
    FFileInfo->SetStrict(Value);
    for (auto& Signal : FSignals) Signal->SetStrict(Value);
    FValid = MainAndSignalHeadersValid();
  }
}

void TCustomBaseEDFFile::SetActive(bool Value) {
  if (Value) {
    if (!FActive && !FCreating) Open();
  } else if (FActive || FCreating) {
    Close();
  }
}

void TCustomBaseEDFFile::SetDecimalSeparator(char Value) { FDecimalSeparator = Value; }

void TCustomBaseEDFFile::SetThousandSeparator(char Value) { FThousandSeparator = Value; }

bool TCustomBaseEDFFile::MainAndSignalHeadersValid() const {
  if (!FFileInfo->AllFieldsValid() || FSignals.empty()) return false;
  for (const auto& Signal : FSignals) {
    if (!Signal->AllFieldsValid()) return false;
  }
  return true;
}

bool TCustomBaseEDFFile::AnyHeaderModified() const {
  if (FFileInfo->Modified()) return true;
  for (const auto& Signal : FSignals) {
    if (Signal->Modified()) return true;
  }
  return false;
}

int64_t TCustomBaseEDFFile::RecordSamples64() const {
  int64_t Sum = 0;
  for (const auto& Signal : FSignals) Sum += std::max<int32_t>(0, Signal->SamplesPerRecord());
  return Sum;
}

void TCustomBaseEDFFile::SetHasDataEverywhere() {
  FFileInfo->SetHasData(true);
  for (auto& Signal : FSignals) Signal->SetHasData(true);
}

// ---- Stream ----

void TCustomBaseEDFFile::CreateStream() {
  FOwnsStream = true;
  FStreamSupplied = false;
  if (OnCreateStream) {
    TStream* Supplied = nullptr;
    OnCreateStream(*this, Supplied, FOwnsStream);
    if (Supplied != nullptr) {
      FStream = Supplied;
      FStreamSupplied = true;
      return;
    }
    FOwnsStream = true;
  }
  if (FInMemory) {
    auto Memory = std::make_unique<TEDFMemoryStream>();
    if (FileExists(FFileName)) Memory->LoadFromFile(FFileName);
    FStream = Memory.release();
    return;
  }
  // Nothing is created by the name (a new file comes in a supplied stream); opening a missing
  // file fails instead of leaving an empty file behind.
  if (FCreating) throw EDataFile("A new file is written only through a temporary file: " + FFileName);
  const uint16_t Mode = FReadOnly ? (fmOpenRead | fmShareDenyWrite) : fmOpenReadWrite;
  auto File = std::make_unique<TMinimalReadBufferSizeFileStream>(FFileName, Mode);
  if (Mode == fmOpenReadWrite && !File->TryLockExclusive()) {
    // Another opening writes the file: this one may read it, as denying others the right
    // to write did where the system enforced it.
    FErrors.Add("\"" + FFileName + "\" is opened read-only: another program is writing it", EDFErrorOpenedReadOnly);
    FReadOnly = true;
    FReadOnlyByLock = true;
    File = std::make_unique<TMinimalReadBufferSizeFileStream>(FFileName, fmOpenRead | fmShareDenyWrite);
  }
  FDiskHandle = File->Handle();
  if (FReadOnly && !FJournalView.Empty()) {
    // A save that did not end: the file is read as it was before it.
    FStream = NewJournalViewStream(std::move(File), std::move(FJournalView)).release();
    FErrors.Add(FJournalViewReport, EDFErrorSaveShownBefore);
    return;
  }
  FStream = File.release();
}

void TCustomBaseEDFFile::UseTemporaryFile(TTemporaryFile& Temporary, const std::string& NewName) {
  SetFileName(Temporary.FileName());
  FNewFileName = NewName;
  OnCreateStream = [&Temporary](TCustomBaseEDFFile&, TStream*& Stream, bool& OwnsStream) {
    Stream = &Temporary.Stream();
    OwnsStream = false;
  };
}

void TCustomBaseEDFFile::UseOutputFile(TOutputFile& Output) {
  SetFileName(Output.TemporaryName());
  FNewFileName = Output.Target();
  OnCreateStream = [&Output](TCustomBaseEDFFile&, TStream*& Stream, bool& OwnsStream) {
    Stream = &Output.Stream();
    OwnsStream = false;
  };
}

std::string TCustomBaseEDFFile::JournalFileName() const {
  return FInMemory || FStreamSupplied ? std::string() : FFileName;
}

std::string TCustomBaseEDFFile::LeftItsName() const {
  std::lock_guard Lock(FStreamLock);
  if (FStream == nullptr || FInMemory || FStreamSupplied) return {};
  return FileLeftItsName(*FStream, FFileName);
}

bool TCustomBaseEDFFile::RefuseSaveIntoChangedFile(const std::string& What) {
  std::lock_guard Lock(FStreamLock);
  if (CheckFileOnDisk() != TFileOnDisk::Changed) return false;
  FErrors.Add(What + ": " + ChangedWhileOpen(), EDFErrorSaveFailed);
  return true;
}

bool TCustomBaseEDFFile::CommitInPlace(TInPlaceSave& Save, const std::string& What) {
  std::lock_guard Lock(FStreamLock);
  if (RefuseSaveIntoChangedFile(What)) return false;
  // Another program is writing records after those this object knows: a save would write over them.
  if (FGrewOnDisk) {
    FErrors.Add(What + ": \"" + FFileName + "\" grew while it was open (another program is still writing it)",
                EDFErrorSaveFailed);
    return false;
  }
  int Error = 0;
  std::string Message;
  const bool Committed = Save.Commit(UseRollbackJournal, Error, Message);
  // The save's writes, and the putting back of a failed one, are the file's own.
  TakeDiskSnapshot();
  if (Committed) return true;
  FWriteFailed = true;
  FErrors.Add(What + ": " + Message, EDFErrorSaveFailed);
  return false;
}

// ---- Changes by other programs ----

std::string TCustomBaseEDFFile::ChangedOnDiskReason() {
  return "The file was changed by another program after it was opened. Nothing more is read from it, so that "
         "no signal is drawn under the label of another: close the file and open it again.";
}

std::string TCustomBaseEDFFile::ChangedWhileOpen() const {
  return "\"" + FFileName + "\" was changed by another program while it was open";
}

bool TCustomBaseEDFFile::ReadHeaderFromDisk(int64_t Count, std::string& Out) const {
  Out.resize(static_cast<size_t>(Count));
  int64_t Done = 0;
  while (Done < Count) {
    const ssize_t N =
        ::pread(FDiskHandle, Out.data() + Done, static_cast<size_t>(Count - Done), static_cast<off_t>(Done));
    if (N < 0 && errno == EINTR) continue;
    if (N <= 0) break;
    Done += N;
  }
  Out.resize(static_cast<size_t>(Done));
  return Done == Count;
}

void TCustomBaseEDFFile::TakeDiskSnapshot() {
  std::lock_guard Lock(FStreamLock);
  FDisk = TDiskSnapshot();
  FDiskWritten = false;
  if (FDiskHandle < 0 || !FActive || !FValid) return;
  struct stat St {};
  if (::fstat(FDiskHandle, &St) != 0) return;
  if (!ReadHeaderFromDisk(FFileInfo->HeaderBytes(), FDisk.Header)) return;
  FDisk.Device = static_cast<uint64_t>(St.st_dev);
  FDisk.Inode = static_cast<uint64_t>(St.st_ino);
  FDisk.Size = St.st_size;
  FDisk.ModifiedSeconds = St.st_mtim.tv_sec;
  FDisk.ModifiedNanoseconds = St.st_mtim.tv_nsec;
  FDisk.StatusChangedSeconds = St.st_ctim.tv_sec;
  FDisk.StatusChangedNanoseconds = St.st_ctim.tv_nsec;
  // Whole seconds (FAT, some network file systems) may not tell two writes apart.
  FDisk.FineTimes = St.st_mtim.tv_nsec != 0 || St.st_ctim.tv_nsec != 0;
  FDisk.Known = true;
  FDisk.Settled = StatusTimeSettled();
}

namespace {

std::atomic<int64_t> StatusTimeMargin{2};

}  // namespace

int64_t TCustomBaseEDFFile::SetStatusTimeMargin(int64_t Seconds) { return StatusTimeMargin.exchange(Seconds); }

bool TCustomBaseEDFFile::StatusTimeSettled() const {
  // The system takes the times it stamps from a clock that moves in ticks (of a few milliseconds): a write
  // in the tick of the one before may leave the time of the status change as it was. Once that time lies
  // well in the past, any later write moves it. The margin covers the tick and a file server's clock
  // somewhat behind this one.
  if (!FDisk.Known || !FDisk.FineTimes) return false;
  timespec Now{};
  if (::clock_gettime(CLOCK_REALTIME, &Now) != 0) return false;
  return Now.tv_sec > FDisk.StatusChangedSeconds + StatusTimeMargin.load(std::memory_order_relaxed);
}

TFileOnDisk TCustomBaseEDFFile::CheckFileOnDisk() {
  std::lock_guard Lock(FStreamLock);
  if (FChangedOnDisk.load(std::memory_order_relaxed)) return TFileOnDisk::Changed;
  if (FDiskWritten) {
    TakeDiskSnapshot();
    return TFileOnDisk::Unchanged;
  }
  if (!FDisk.Known || FDiskHandle < 0) return TFileOnDisk::Unchanged;
  // When the system does not answer, the file counts as it was.
  struct stat St {};
  if (::fstat(FDiskHandle, &St) != 0) return TFileOnDisk::Unchanged;
  const bool SameState = static_cast<uint64_t>(St.st_dev) == FDisk.Device &&
                         static_cast<uint64_t>(St.st_ino) == FDisk.Inode && St.st_size == FDisk.Size &&
                         St.st_mtim.tv_sec == FDisk.ModifiedSeconds && St.st_mtim.tv_nsec == FDisk.ModifiedNanoseconds;
  // The system stamps the time of a status change at every write and every change of the times, which no
  // program can set back: while it stands, nothing was written, and the header need not be read.
  const bool SameStatusTime =
      St.st_ctim.tv_sec == FDisk.StatusChangedSeconds && St.st_ctim.tv_nsec == FDisk.StatusChangedNanoseconds;
  if (SameState && SameStatusTime && FDisk.Settled) return TFileOnDisk::Unchanged;
  // The header as far as the file still holds it.
  const auto HeaderSize = static_cast<int64_t>(FDisk.Header.size());
  const int64_t Held = std::clamp<int64_t>(St.st_size, 0, HeaderSize);
  // A header that cannot be read tells nothing of a file whose size and time are as they were.
  if (!ReadHeaderFromDisk(Held, FDiskHeaderNow) && SameState) return TFileOnDisk::Unchanged;
  const bool SameHeader = FDiskHeaderNow.size() == static_cast<size_t>(Held) &&
                          FDiskHeaderNow.compare(0, std::string::npos, FDisk.Header, 0, static_cast<size_t>(Held)) == 0;
  if (SameState && SameHeader) {
    // A change of its status alone (renamed, another owner or mode): what follows is compared with that.
    FDisk.StatusChangedSeconds = St.st_ctim.tv_sec;
    FDisk.StatusChangedNanoseconds = St.st_ctim.tv_nsec;
    FDisk.Settled = StatusTimeSettled();
    return TFileOnDisk::Unchanged;
  }
  // A file that lost its end and kept its header is cut short, as it was noticed before: the records it
  // still holds are read, those it lost are reported missing.
  if (SameHeader && St.st_size < FDisk.Size) return TFileOnDisk::CutShort;
  // The same file, longer under the same header: a recorder still writing it. What is compared next is the
  // file as it is now.
  const bool SameFile =
      static_cast<uint64_t>(St.st_dev) == FDisk.Device && static_cast<uint64_t>(St.st_ino) == FDisk.Inode;
  if (SameFile && SameHeader && St.st_size > FDisk.Size) {
    FGrewOnDisk = true;
    TakeDiskSnapshot();
    return TFileOnDisk::Grown;
  }
  MarkChangedOnDisk();
  return TFileOnDisk::Changed;
}

void TCustomBaseEDFFile::MarkChangedOnDisk() {
  std::lock_guard Lock(FStreamLock);
  if (!FChangedOnDisk.exchange(true, std::memory_order_acq_rel)) {
    FErrors.Add("\"" + FFileName + "\": " + ChangedOnDiskReason(), EDFErrorChangedOnDisk);
  }
}

void TCustomBaseEDFFile::RecordStored(int32_t /*Record*/, const TDynSmallIntArray& /*Samples*/) {}

void TCustomBaseEDFFile::ReleaseStream() {
  std::lock_guard Lock(FStreamLock);
  if (FOwnsStream) delete FStream;
  FStream = nullptr;
  FOwnsStream = false;
  FDiskHandle = -1;
  FDisk = TDiskSnapshot();
}

int64_t TCustomBaseEDFFile::GetFileSize() const {
  std::lock_guard Lock(FStreamLock);
  if (FStream != nullptr) return FStream->Size();
  return FileSizeByName(FFileName);
}

int64_t TCustomBaseEDFFile::StreamReadSome(int64_t Position, void* Buffer, int64_t Count) {
  std::lock_guard Lock(FStreamLock);
  if (FStream == nullptr) return -1;
  if (FStream->Position() != Position) FStream->SetPosition(Position);
  return FStream->Read(Buffer, Count);
}

bool TCustomBaseEDFFile::StreamReadAt(int64_t Position, void* Buffer, int64_t Count) {
  return StreamReadSome(Position, Buffer, Count) == Count;
}

bool TCustomBaseEDFFile::ReadRecordsInto(int32_t Record, int32_t Count, int16_t* const* Cells) {
  if (Count <= 0 || FRecordSize <= 0) return Count == 0;
  const int64_t Bytes = static_cast<int64_t>(FRecordSize) * 2;
  const int64_t Position = FFileInfo->HeaderBytes() + static_cast<int64_t>(Record) * Bytes;
  std::lock_guard Lock(FStreamLock);
  auto* File = dynamic_cast<TFileStream*>(FStream);
  if (File == nullptr) {
    for (int32_t I = 0; I < Count; ++I) {
      if (!StreamReadAt(Position + I * Bytes, Cells[I], Bytes)) return false;
    }
  } else {
    // preadv takes at most IOV_MAX buffers and may deliver fewer bytes than asked. Cells
    // that lie one after the other become one buffer: the system copies a long buffer
    // faster than many short ones.
    std::vector<iovec> Parts;
    Parts.reserve(static_cast<size_t>(Count));
    for (int32_t I = 0; I < Count; ++I) {
      if (!Parts.empty() &&
          static_cast<char*>(Parts.back().iov_base) + Parts.back().iov_len == reinterpret_cast<char*>(Cells[I])) {
        Parts.back().iov_len += static_cast<size_t>(Bytes);
      } else {
        Parts.push_back({Cells[I], static_cast<size_t>(Bytes)});
      }
    }
    size_t Next = 0;
    int64_t Offset = Position;
    while (Next < Parts.size()) {
      const int Batch = static_cast<int>(std::min<size_t>(Parts.size() - Next, IOV_MAX));
      const ssize_t N = ::preadv(File->Handle(), Parts.data() + Next, Batch, static_cast<off_t>(Offset));
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) return false;
      Offset += N;
      for (size_t Done = static_cast<size_t>(N); Done > 0;) {
        const size_t Take = std::min(Done, Parts[Next].iov_len);
        Parts[Next].iov_base = static_cast<char*>(Parts[Next].iov_base) + Take;
        Parts[Next].iov_len -= Take;
        Done -= Take;
        if (Parts[Next].iov_len == 0) ++Next;
      }
    }
  }
  for (int32_t I = 0; I < Count; ++I) SwapSamplesIfBigEndian(Cells[I], static_cast<size_t>(FRecordSize));
  return true;
}

void TCustomBaseEDFFile::StreamWriteAt(int64_t Position, const void* Buffer, int64_t Count) {
  std::lock_guard Lock(FStreamLock);
  if (FStream == nullptr) throw EDataFileWriteData("Error writing file data");
  FDiskWritten = true;
  try {
    if (FStream->Position() != Position) FStream->SetPosition(Position);
    FStream->WriteBuffer(Buffer, Count);
  } catch (...) {
    FWriteFailed = true;
    throw;
  }
}

// ---- Opening and closing ----

void TCustomBaseEDFFile::Open() {
  if (FActive) return;
  FWriteFailed = false;
  FChangedOnDisk = false;
  FChangeNoticed = false;
  FGrewOnDisk = false;
  if (!FCreating && !FInMemory && !OnCreateStream) {
    // A save that a crash interrupted is undone before anything is read.
    std::string Report;
    const TJournalRecovery Found = RecoverInterruptedSave(FFileName, FReadOnly, Report, &FJournalView);
    if (Found == TJournalRecovery::RolledBack) FErrors.Add(Report, EDFErrorSaveRolledBack);
    if (Found == TJournalRecovery::NotRestored) FErrors.Add(Report, EDFErrorJournalNotApplied);
    if (Found == TJournalRecovery::KeptAside) FErrors.Add(Report, EDFErrorJournalKeptAside);
    if (Found == TJournalRecovery::NameTaken) FErrors.Add(Report, EDFErrorJournalNameTaken);
    if (Found == TJournalRecovery::ShownBefore) FJournalViewReport = Report;
  }
  try {
    CreateStream();
  } catch (...) {
    FJournalView = TJournalView();
    throw;
  }
  FJournalView = TJournalView();
  if (FCreating) return;
  FActive = true;
  ReadMainHeader();
  ReadSignalHeaders();

  const bool MainValid = FFileInfo->AllFieldsValid();
  FValid = MainAndSignalHeadersValid();
  FStatus = FValid ? 0
                   : (MainValid ? EDFStatusBit(TEDFHeaderErrorType::EDFSignalInfoError)
                                : EDFStatusBit(TEDFHeaderErrorType::EDFFileInfoError));
  if (FValid) {
    // Record buffers are sized from the header: a record that does not fit a 32-bit
    // sample count makes the file invalid before anything is allocated for it, and so
    // does a record beyond the strict 10 MiB limit that the file does not hold (a file
    // without records, or cut short): nothing bounds what such a header claims. Smaller
    // records are judged by the size rules.
    const int64_t RecordBytes = RecordSamples64() * 2;
    const int64_t DataBytes = GetFileSize() - FFileInfo->HeaderBytes();
    if (RecordBytes > INT32_MAX) {
      SetStatusBit(TEDFHeaderErrorType::EDFRecommendedRecordSizeError);
      FValid = false;
    } else if (RecordBytes > std::max<int64_t>(DataBytes, 0) && RecordBytes > EDFMaxStrictRecordBytes) {
      SetStatusBit(TEDFHeaderErrorType::EDFFileSizeMismatchError);
      FValid = false;
    }
  }
  if (FValid) FValid = IsValid();

  if (FValid) {
    RecalcRecordSize();
    const int64_t RecordBytes = static_cast<int64_t>(FRecordSize) * 2;
    const int64_t Count = RecordBytes > 0 ? (GetFileSize() - FFileInfo->HeaderBytes()) / RecordBytes : 0;
    FFileInfo->SetNumberOfRecordsUnmodified(static_cast<int32_t>(std::clamp<int64_t>(Count, 0, INT32_MAX)));
    RecalcSignalOffsets();
  } else {
    FRecordSize = 0;
    FFileInfo->SetNumberOfRecordsUnmodified(0);
  }
  TakeDiskSnapshot();
}

void TCustomBaseEDFFile::Close() {
  if (!FActive && !FCreating) return;
  try {
    // Destruction after a failed write writes nothing more (see WriteFailed).
    if (!FReadOnly && !(FShutDown && FWriteFailed) && AnyHeaderModified()) Flush();
  } catch (...) {
    ReleaseStream();
    FActive = false;
    FCreating = false;
    if (FReadOnlyByLock) {
      FReadOnly = false;
      FReadOnlyByLock = false;
    }
    throw;
  }
  ReleaseStream();
  FActive = false;
  FCreating = false;
  if (FReadOnlyByLock) {
    // The next opening asks for the file again.
    FReadOnly = false;
    FReadOnlyByLock = false;
  }
}

bool TCustomBaseEDFFile::IsValid() {
  if (FActive) return FValid;
  if (FCreating) return MainAndSignalHeadersValid();
  FStatus = 0;
  try {
    Open();
  } catch (const std::exception&) {
    ReleaseStream();
    FActive = false;
    FValid = false;
    FStatus = EDFStatusBit(TEDFHeaderErrorType::EDFFileInfoError);
    return false;
  }
  const bool Result = FValid;
  Close();
  return Result;
}

// ---- Creating and flushing ----

void TCustomBaseEDFFile::CreateNew(int32_t Count, bool Overwrite) { DoCreateNew(Count, Overwrite); }

void TCustomBaseEDFFile::Flush() { DoFlush(); }

void TCustomBaseEDFFile::DoFlush() {
  if (FStream == nullptr) return;
  bool SignalsModified = false;
  for (const auto& Signal : FSignals) SignalsModified = SignalsModified || Signal->Modified();
  if (FActive && !FCreating) {
    // The headers of a file that exists are rewritten in place, through the journal.
    if (!FFileInfo->Modified() && !SignalsModified) return;
    TInPlaceSave Save(*FStream, JournalFileName());
    if (FFileInfo->Modified()) Save.Write(0, MainHeaderBytes());
    if (SignalsModified) Save.Write(EDFMainHeaderSize, SignalHeaderBytes());
    if (!CommitInPlace(Save, "Writing the header failed")) {
      throw EDataFileWriteData("Error writing file data");
    }
    FFileInfo->SetModified(false);
    for (auto& Signal : FSignals) Signal->SetModified(false);
    if (SignalsModified) RecalcSignalOffsets();
    return;
  }
  if (FFileInfo->Modified()) WriteMainHeader();
  if (SignalsModified) {
    WriteSignalHeaders();
    RecalcSignalOffsets();
  }
  if (FCreating && MainAndSignalHeadersValid() && RecordSamples64() <= INT32_MAX / 2) {
    FCreating = false;
    FActive = true;
    FValid = true;
    RecalcRecordSize();
    RecalcSignalOffsets();
  }
}

void TCustomBaseEDFFile::DoCreateNew(int32_t Count, bool Overwrite) {
  // A creation already running is refused before anything is deleted.
  if (FCreating) throw EDataFileIsCreating("Busy creating new file");
  if (FActive) throw EDataFileIsOpen("Data file is already open");
  if (!FInMemory) {
    if (FFileName.find_first_not_of(' ') == std::string::npos) throw EDataFile("No filename");
    // A new file is written only into a stream supplied for it (a temporary file of the file
    // writer, which takes its name once it is whole): the object never creates, empties or
    // removes anything by a name, a link at it or a file another program put there.
    if (!OnCreateStream) throw EDataFile("A new file is written only through a temporary file: " + FFileName);
  }
  SetReadOnly(false);
  ResetFileInfo();
  FSignals.clear();
  FStatus = 0;
  FValid = false;
  FRecordSize = 0;
  FWriteFailed = false;
  FCreating = true;
  (void)Count;
  (void)Overwrite;
}

// ---- Records ----

int32_t RecordReadAheadBytes(int32_t RecordSamples) {
  // Whole records, so that a block never ends inside one. A record of the block size or
  // more is read on its own.
  const int64_t RecordBytes = int64_t{2} * RecordSamples;
  if (RecordBytes <= 0 || RecordBytes >= RecordReadAheadLimit) return 0;
  return static_cast<int32_t>(RecordBytes * (RecordReadAheadLimit / RecordBytes));
}

void TCustomBaseEDFFile::RecalcRecordSize() {
  const int64_t Samples = RecordSamples64();
  FRecordSize = Samples <= INT32_MAX / 2 ? static_cast<int32_t>(Samples) : 0;
  std::lock_guard Lock(FStreamLock);
  if (auto* ReadAhead = dynamic_cast<TMinimalReadBufferSizeFileStream*>(FStream)) {
    ReadAhead->SetMinimalReadBufferSize(RecordReadAheadBytes(FRecordSize));
  }
}

void TCustomBaseEDFFile::RecalcSignalOffsets() {
  if (!FValid) return;
  int32_t Offset = 0;
  for (auto& Signal : FSignals) {
    Signal->SetRecordOffset(Offset);
    Offset += std::max<int32_t>(0, Signal->SamplesPerRecord());
  }
  RecalcRecordSize();
}

TDynSmallIntArray TCustomBaseEDFFile::NewRecordBuffer() const {
  if (!FValid) return {};
  return TDynSmallIntArray(static_cast<size_t>(FRecordSize), 0);
}

void TCustomBaseEDFFile::AddRecordError(const std::string& Text, int32_t Code) {
  std::lock_guard Lock(FStreamLock);
  if (FErrors.Count() > 0 && FErrors.Message(FErrors.Count() - 1).Text == Text) return;
  FErrors.Add(Text, Code);
}

bool TCustomBaseEDFFile::ReadRecord(int32_t Record, TDynSmallIntArray& Buffer) {
  if (!FActive || Record < 0 || Record >= FFileInfo->NumberOfRecords() || FRecordSize <= 0 ||
      Buffer.size() != static_cast<size_t>(FRecordSize) || ChangedOnDisk()) {
    return false;
  }
  const std::string Failed = "Cannot read data record " + std::to_string(Record) + " of " + FFileName + ": ";
  // Only the stream's and the file's own faults are a reason; anything else (memory
  // exhaustion above all) is not this record's fault and goes to the caller.
  try {
    const int64_t Bytes = static_cast<int64_t>(FRecordSize) * 2;
    const int64_t Position = FFileInfo->HeaderBytes() + static_cast<int64_t>(Record) * Bytes;
    const int64_t Read = StreamReadSome(Position, Buffer.data(), Bytes);
    if (Read != Bytes) {
      AddRecordError(Failed + (Read < 0 ? std::string("the file has no stream")
                                        : std::to_string(std::max<int64_t>(Read, 0)) + " of " + std::to_string(Bytes) +
                                              " bytes read"),
                     EDFErrorRecordRead);
      return false;
    }
    SwapSamplesIfBigEndian(Buffer.data(), Buffer.size());
    return true;
  } catch (const EStreamError& E) {
    AddRecordError(Failed + E.Message(), EDFErrorRecordRead);
  } catch (const EInOutError& E) {
    AddRecordError(Failed + E.Message(), EDFErrorRecordRead);
  } catch (const EDataFile& E) {
    AddRecordError(Failed + E.Message(), EDFErrorRecordRead);
  }
  return false;
}

void TCustomBaseEDFFile::RaiseRecordUnreadable(int32_t Record) {
  if (CheckFileOnDisk() == TFileOnDisk::Changed) {
    throw EDataFileChanged(FFileName, ChangedOnDiskReason(), !FChangeNoticed.exchange(true));
  }
  const int64_t Bytes = static_cast<int64_t>(FRecordSize) * 2;
  const int32_t Records = FFileInfo->NumberOfRecords();
  const int64_t Size = GetFileSize();
  const int64_t Expected = FFileInfo->HeaderBytes() + static_cast<int64_t>(Records) * Bytes;
  if (Size >= 0 && Records > 0 && Size < Expected) {
    // The file lost its end after it was opened (or another program is still writing it).
    throw EDataFileRecordUnreadable(
        FFileName, "The file is shorter than its header says: it holds " + std::to_string(Size) + " bytes, not the " +
                       std::to_string(Expected) + " bytes of its header and " + std::to_string(Records) +
                       " data records; data record " + std::to_string(Record) + " is missing.");
  }
  std::lock_guard Lock(FStreamLock);
  const size_t Count = FErrors.Count();
  throw EDataFileRecordUnreadable(FFileName, Count > 0 ? FErrors.Message(Count - 1).Text
                                                       : "Data record " + std::to_string(Record) + " cannot be read.");
}

bool TCustomBaseEDFFile::WriteRecord(int32_t Record, const TDynSmallIntArray& Buffer) {
  const int32_t Count = FFileInfo->NumberOfRecords();
  if (!FActive || FReadOnly || Record < 0 || Record > Count || Count == INT32_MAX || FRecordSize <= 0 ||
      Buffer.size() != static_cast<size_t>(FRecordSize)) {
    return false;
  }
  const std::string Failed = "Cannot write data record " + std::to_string(Record) + " of " + FFileName + ": ";
  try {
    const int64_t Bytes = static_cast<int64_t>(FRecordSize) * 2;
    const int64_t Position = FFileInfo->HeaderBytes() + static_cast<int64_t>(Record) * Bytes;
    {
      std::lock_guard Lock(FStreamLock);
      if constexpr (std::endian::native == std::endian::big) {
        TDynSmallIntArray Swapped(Buffer);
        SwapSamplesIfBigEndian(Swapped.data(), Swapped.size());
        StreamWriteAt(Position, Swapped.data(), Bytes);
      } else {
        StreamWriteAt(Position, Buffer.data(), Bytes);
      }
      if (Record == Count) FFileInfo->SetNumberOfRecords(Count + 1);
    }
    SetHasDataEverywhere();
    return true;
  } catch (const EStreamError& E) {
    AddRecordError(Failed + E.Message(), EDFErrorRecordWrite);
  } catch (const EInOutError& E) {
    AddRecordError(Failed + E.Message(), EDFErrorRecordWrite);
  } catch (const EDataFile& E) {
    AddRecordError(Failed + E.Message(), EDFErrorRecordWrite);
  }
  return false;
}

void TCustomBaseEDFFile::ReadDataRecord(int32_t Record) {
  if (!FActive) throw EDataFileHeaderInvalid("Invalid or incomplete file header");
  if (Record < 0 || Record >= FFileInfo->NumberOfRecords()) throw EDataFileReadData("Error reading file data");
}

void TCustomBaseEDFFile::WriteDataRecord(int32_t Record) {
  if (!FActive) throw EDataFileHeaderInvalid("Invalid or incomplete file header");
  if (FReadOnly) throw EDataFileReadOnly("File is opened read-only");
  if (Record < 0 || Record > FFileInfo->NumberOfRecords()) throw EDataFileReadData("Error reading file data");
}

// ---- TCustomEDFFile ----

TCustomEDFFile::TCustomEDFFile() { ResetFileInfo(); }

std::unique_ptr<TCustomEDFFileInfo> TCustomEDFFile::CreateFileInfo() {
  auto Info = std::make_unique<TEDFFileInfo>(this);
  Info->SetDecimalSeparator(FDecimalSeparator);
  Info->SetThousandSeparator(FThousandSeparator);
  return Info;
}

std::unique_ptr<TCustomEDFSignalInfo> TCustomEDFFile::CreateSignalInfo() {
  auto Info = std::make_unique<TEDFSignalInfo>(this);
  Info->SetDecimalSeparator(FDecimalSeparator);
  Info->SetThousandSeparator(FThousandSeparator);
  return Info;
}

void TCustomEDFFile::SetDecimalSeparator(char Value) {
  TCustomBaseEDFFile::SetDecimalSeparator(Value);
  FileInfo().SetDecimalSeparator(Value);
  FileInfo().Revalidate();
  for (int32_t I = 0; I < SignalCount(); ++I) {
    SignalInfo(I).SetDecimalSeparator(Value);
    SignalInfo(I).Revalidate();
  }
}

void TCustomEDFFile::SetThousandSeparator(char Value) {
  TCustomBaseEDFFile::SetThousandSeparator(Value);
  FileInfo().SetThousandSeparator(Value);
  FileInfo().Revalidate();
  for (int32_t I = 0; I < SignalCount(); ++I) {
    SignalInfo(I).SetThousandSeparator(Value);
    SignalInfo(I).Revalidate();
  }
}

void TCustomEDFFile::DoCreateNew(int32_t Count, bool Overwrite) {
  TCustomBaseEDFFile::DoCreateNew(Count, Overwrite);
  try {
    for (int32_t I = 0; I < Count; ++I) {
      auto Signal = CreateSignalInfo();
      Signal->InitializeStrict(FStrict);
      AddSignal(std::move(Signal));
    }
    Open();
    FileInfo().SetVersion("0");
    FileInfo().SetNumberOfSignals(Count);
    FileInfo().SetNumberOfRecords(0);
  } catch (...) {
    FCreating = false;
    ReleaseStream();
    throw;
  }
}

bool TCustomEDFFile::IsValid() {
  bool Result = TCustomBaseEDFFile::IsValid();
  if (!FActive || !Result || FInIsValid) return Result;
  FInIsValid = true;
  const int64_t RecordBytes = RecordSamples64() * 2;
  const long double Duration = FileInfo().RecordDuration();
  const int32_t Records = FileInfo().NumberOfRecords();
  if (RecordBytes > EDFRecommendedRecordBytes) {
    SetStatusBit(TEDFHeaderErrorType::EDFRecommendedRecordSizeError);
    if (FStrict && RecordBytes > EDFMaxStrictRecordBytes) Result = false;
  }
  if (Duration < 1 && Duration > 0 && static_cast<long double>(RecordBytes) / Duration < EDFRecommendedRecordBytes) {
    SetStatusBit(TEDFHeaderErrorType::EDFSampleRecDurationError);
    if (FStrict) Result = false;
  }
  if (Records >= 0 && GetFileSize() != FileInfo().HeaderBytes() + static_cast<int64_t>(Records) * RecordBytes) {
    SetStatusBit(TEDFHeaderErrorType::EDFFileSizeMismatchError);
    if (FStrict) Result = false;
  }
  if (Records < 0 && !FCreating) SetStatusBit(TEDFHeaderErrorType::EDFUnkownNumberOfDataRecords);
  FValid = Result;
  FInIsValid = false;
  return Result;
}

// ---- TEDFFile ----

TEDFFile::~TEDFFile() { ShutDown(); }

void TEDFFile::RecalcSignalOffsets() {
  TCustomEDFFile::RecalcSignalOffsets();
  if (FValid) FRecordBuffer.assign(static_cast<size_t>(FRecordSize), 0);
}

void TEDFFile::ReadDataRecord(int32_t Record) {
  TCustomEDFFile::ReadDataRecord(Record);
  if (!ReadRecord(Record, FRecordBuffer)) RaiseRecordUnreadable(Record);
}

void TEDFFile::WriteDataRecord(int32_t Record) {
  TCustomEDFFile::WriteDataRecord(Record);
  if (!WriteRecord(Record, FRecordBuffer)) throw EDataFileWriteData("Error writing file data");
}

}  // namespace quorvel

// The annotations of an EDF+ file object: reading one record's annotation signals into
// the annotation list, the three load modes with the background loader, and writing
// modified annotations back into their data records.
#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <string>

#include "foundation/FileSlices.h"
#include "foundation/FileStream.h"
#include "foundation/MessagePump.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/annotations/TALCodec.h"
#include "recording/edf/RollbackJournal.h"

namespace quorvel {

namespace {

constexpr long double Unknown = std::numeric_limits<long double>::quiet_NaN();

// The bytes of one signal of a record, in file order (two per sample, low byte first).
std::vector<uint8_t> SignalBytes(const TDynSmallIntArray& Samples, int32_t Offset, int32_t Count) {
  std::vector<uint8_t> Bytes(static_cast<size_t>(Count) * 2);
  for (int32_t I = 0; I < Count; ++I) {
    const auto U = static_cast<uint16_t>(Samples[static_cast<size_t>(Offset) + static_cast<size_t>(I)]);
    Bytes[2 * static_cast<size_t>(I)] = static_cast<uint8_t>(U & 0xFF);
    Bytes[2 * static_cast<size_t>(I) + 1] = static_cast<uint8_t>(U >> 8);
  }
  return Bytes;
}

void PutSignalBytes(TDynSmallIntArray& Samples, int32_t Offset, int32_t Count, const std::vector<uint8_t>& Bytes) {
  for (int32_t I = 0; I < Count; ++I) {
    const size_t Low = 2 * static_cast<size_t>(I);
    const uint8_t L = Low < Bytes.size() ? Bytes[Low] : 0;
    const uint8_t H = Low + 1 < Bytes.size() ? Bytes[Low + 1] : 0;
    Samples[static_cast<size_t>(Offset) + static_cast<size_t>(I)] =
        static_cast<int16_t>(static_cast<uint16_t>(L | (H << 8)));
  }
}

// What stopped the reading of a record's annotations, by TAL error code.
std::string DamageText(int32_t TALError) {
  switch (TALError) {
    case TALErrUnterminated: return "the last annotation list has no closing byte 0";
    case TALErrTimeKeeping: return "the record's time-keeping annotation holds text or a duration";
    case TALErrOnset: return "an onset is malformed, has no sign or lies beyond any date";
    case TALErrDuration: return "a duration is malformed or lies beyond any date";
    default: return "not a time-stamped annotation list";
  }
}

}  // namespace

// What the file shares with its loader thread and the loader's end report. File is
// read and cleared on the GUI thread only; Errors is written by the loader and read
// after it ended.
class TAnnotationLoaderLink {
 public:
  TCustomEDFPlusFile* File = nullptr;
  TErrorMessage Errors;
};

// ---- Reading ----

void TCustomEDFPlusFile::ClearAnnotations() {
  FAnnotations->ClearAll();
  FAnnotations->SetStartDateTime(nullptr);
  std::lock_guard Guard(FDamageLock);
  FDamagedRecords.clear();
  FDamageReported = 0;
}

void TCustomEDFPlusFile::NoteDamagedRecord(int32_t Record, int32_t TALError) {
  std::lock_guard Guard(FDamageLock);
  for (const auto& [Known, Error] : FDamagedRecords) {
    if (Known == Record) return;
  }
  FDamagedRecords.emplace_back(Record, TALError);
}

TErrorMessage& TCustomEDFPlusFile::AnnotationErrors() {
  std::lock_guard Guard(FDamageLock);
  for (; FDamageReported < FDamagedRecords.size(); ++FDamageReported) {
    const auto& [Record, TALError] = FDamagedRecords[FDamageReported];
    FAnnotationErrors.Add(
        "Annotations of data record " + std::to_string(Record) + " cannot be read: " + DamageText(TALError),
        AnnotationErrorDamagedRecord);
  }
  return FAnnotationErrors;
}

void TCustomEDFPlusFile::ClearAnnotationErrors() {
  std::lock_guard Guard(FDamageLock);
  FAnnotationErrors.Clear();
  FDamageReported = 0;
}

bool TCustomEDFPlusFile::HasAnnotationBlock(int32_t Record) const { return FAnnotations->BlockExists(Record); }

long double TCustomEDFPlusFile::RecordOnset(int32_t Record) const {
  const TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record);
  return Block != nullptr ? Block->RecordOnset() : Unknown;
}

void TCustomEDFPlusFile::SetBlockOnset(int32_t Record, long double Onset) {
  FAnnotations->SetBlockOnset(Record, Onset);
}

int32_t TCustomEDFPlusFile::ReadAnnotationBlock(TEDFplusAnnotationList* /*Sender*/, int32_t Record, bool& Ok) {
  if (!FActive) return -1;
  const int32_t Records = FileInfo().NumberOfRecords();
  if (Record < 0 || Record >= Records) {
    Ok = false;
    return Records;
  }
  try {
    std::lock_guard<std::recursive_mutex> Guard(FAnnotations->BlocksLock());
    const bool Created = !FAnnotations->BlockExists(Record);
    if (Created) FAnnotations->SetBlockOnset(Record, Unknown);
    // Only the annotation signals' bytes, into an array of this call's own: the loader
    // thread and the GUI thread never share it, and neither the shared RecordBuffer nor
    // the record cache is disturbed.
    std::vector<uint8_t> Bytes;
    int64_t First = 0;
    if (FRecordSize <= 0 || !ReadAnnotationBytes(Record, Bytes, First)) {
      // Nothing of this record is known, so there is nothing to write back either.
      if (Created) FAnnotations->GetBlock(Record)->SetModified(false);
      Ok = false;
      return Records;
    }
    ParseAnnotationSignals(Record, Bytes.data(), First, static_cast<int64_t>(Bytes.size()), Ok);
    return Record;
  } catch (...) {
    Ok = false;
    return Records;
  }
}

void TCustomEDFPlusFile::AnnotationByteSpan(int64_t& First, int64_t& Length) const {
  const int64_t RecordBytes = int64_t{2} * FRecordSize;
  int64_t Begin = RecordBytes, End = 0;
  for (int32_t Index : FAnnotationSignals) {
    const TCustomEDFSignalInfo& Signal = SignalInfo(Index);
    const int64_t From = int64_t{2} * Signal.RecordOffset();
    const int64_t To = From + int64_t{2} * Signal.SamplesPerRecord();
    if (From < 0 || Signal.SamplesPerRecord() < 0 || To > RecordBytes) continue;  // reported by the parse
    Begin = std::min(Begin, From);
    End = std::max(End, To);
  }
  First = End > Begin ? Begin : 0;
  Length = End > Begin ? End - Begin : 0;
}

bool TCustomEDFPlusFile::ReadAnnotationBytes(int32_t Record, std::vector<uint8_t>& Bytes, int64_t& First) {
  const int64_t RecordBytes = int64_t{2} * FRecordSize;
  const int64_t Start = FileInfo().HeaderBytes() + static_cast<int64_t>(Record) * RecordBytes;
  // A record that the file does not hold whole cannot be read, whatever part of it the
  // annotations take.
  if (Start + RecordBytes > GetFileSize()) return false;
  int64_t Length = 0;
  AnnotationByteSpan(First, Length);
  Bytes.resize(static_cast<size_t>(Length));
  return Length == 0 || StreamReadAt(Start + First, Bytes.data(), Length);
}

void TCustomEDFPlusFile::ParseAnnotationSignals(int32_t Record, const uint8_t* Bytes, int64_t First, int64_t Length,
                                                bool& Ok) {
  Ok = true;
  const int64_t RecordBytes = int64_t{2} * FRecordSize;
  for (size_t K = 0; K < FAnnotationSignals.size(); ++K) {
    const TCustomEDFSignalInfo& Signal = SignalInfo(FAnnotationSignals[K]);
    const int64_t From = int64_t{2} * Signal.RecordOffset();
    const int64_t To = From + int64_t{2} * Signal.SamplesPerRecord();
    if (From < 0 || Signal.SamplesPerRecord() < 0 || To > RecordBytes || From < First || To > First + Length) {
      Ok = false;
      continue;
    }
    Ok = FAnnotations->ParseBlockTALs(Record, Bytes + (From - First), static_cast<int32_t>(K),
                                      static_cast<int32_t>(To - From));
  }
  if (const TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record); Block && Block->ParseFailed()) {
    NoteDamagedRecord(Record, Block->ParseFailure());
  }
}

bool TCustomEDFPlusFile::ReadAnnotationBlock(int32_t Record) {
  // A record read already keeps what it gave: parsed again, its annotations would be in the list twice.
  std::lock_guard<std::recursive_mutex> Guard(FAnnotations->BlocksLock());
  if (FAnnotations->BlockExists(Record)) {
    const TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record);
    if (Block != nullptr && Block->Loaded()) return true;
  }
  bool Ok = false;
  ReadAnnotationBlock(FAnnotations.get(), Record, Ok);
  return Ok;
}

void TCustomEDFPlusFile::ParseRecordTALs(int32_t Record, const TDynSmallIntArray& Samples, bool& Ok) {
  Ok = true;
  for (size_t K = 0; K < FAnnotationSignals.size(); ++K) {
    const TCustomEDFSignalInfo& Signal = SignalInfo(FAnnotationSignals[K]);
    const int64_t End = static_cast<int64_t>(Signal.RecordOffset()) + Signal.SamplesPerRecord();
    if (Signal.RecordOffset() < 0 || Signal.SamplesPerRecord() < 0 || End > static_cast<int64_t>(Samples.size())) {
      Ok = false;
      continue;
    }
    std::vector<uint8_t> Bytes = SignalBytes(Samples, Signal.RecordOffset(), Signal.SamplesPerRecord());
    Ok =
        FAnnotations->ParseBlockTALs(Record, Bytes.data(), static_cast<int32_t>(K), static_cast<int32_t>(Bytes.size()));
  }
  if (const TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record); Block && Block->ParseFailed()) {
    NoteDamagedRecord(Record, Block->ParseFailure());
  }
}

bool TCustomEDFPlusFile::ParseRecordAnnotations(int32_t Record, const TDynSmallIntArray& Samples) {
  std::lock_guard<std::recursive_mutex> Guard(FAnnotations->BlocksLock());
  if (FAnnotations->BlockExists(Record)) return true;
  bool Ok = false;
  ParseRecordTALs(Record, Samples, Ok);
  return Ok && FAnnotations->BlockExists(Record);
}

// ---- Load modes and the loader ----

void TCustomEDFPlusFile::SetAnnotationLoadMode(TAnnotationLoadMode Mode) {
  if (Mode == FAnnotationLoadMode) return;
  if (FAnnotationLoadMode == AnnotationsInBackground) StopAnnotationLoader(false);
  FAnnotationLoadMode = Mode;
  if (!FActive || !FValid) return;
  if (Mode == AnnotationsAtOpening) {
    LoadAllAnnotations(nullptr);
  } else if (Mode == AnnotationsInBackground) {
    StartAnnotationLoader();
  }
}

void TCustomEDFPlusFile::LoadAllAnnotations(TSimpleThread* Thread) {
  if (Thread == nullptr || !FLoaderLink) {
    LoadAllAnnotationsInto(Thread, CurrentRecordTimes(), FAnnotationErrors);
  } else {
    LoadAllAnnotationsInto(Thread, CurrentRecordTimes(), FLoaderLink->Errors);
  }
}

TCustomEDFPlusFile::TRecordTimes TCustomEDFPlusFile::CurrentRecordTimes() {
  TRecordTimes Times;
  Times.Records = FileInfo().NumberOfRecords();
  Times.Continuous = FileInfo().GetContinuous();
  Times.Start = FileInfo().SubsecondStart();
  Times.Duration = FileInfo().RecordDuration();
  return Times;
}

void TCustomEDFPlusFile::LoadAllAnnotationsInto(TSimpleThread* Thread, const TRecordTimes& Times,
                                                TErrorMessage& Errors) {
  const int32_t Records = Times.Records;
  if (&Errors == &FAnnotationErrors) {
    ClearAnnotationErrors();
  } else {
    Errors.Clear();
  }
  // Annotations that cannot be read are reported and do not stop the load. Records of
  // up to a read-ahead block are read many at a time into one bounded buffer (their
  // annotation bytes alone when they are a small part of the record, else the whole
  // records) and their annotation signals parsed there; longer records one by one, their
  // annotation bytes alone. Either way no record goes into the record cache.
  const bool InChunks = RecordReadAheadBytes(FRecordSize) > 0;
  std::vector<uint8_t> Chunk;
  int32_t Record = 0;
  while ((Thread == nullptr || !Thread->Terminated()) && Record < Records && !Errors.HasCode(AnnotationErrorLoading)) {
    const int32_t Next = Record + 1;
    try {
      if (InChunks) {
        Record = LoadAnnotationChunk(Thread, Record, Records, Chunk);
        continue;
      }
      FAnnotations->SetLastError(0);
      FAnnotations->GetBlock(Record);
    } catch (const std::exception& E) {
      Errors.Add(E.what(), AnnotationErrorLoading);
    } catch (...) {
      Errors.Add("Error while reading Annotations", AnnotationErrorLoading);
    }
    Record = Next;
  }
  // The records read are sorted in once, by the loader rather than by whatever looks at
  // the list next.
  FAnnotations->SortParsed();
  if (Record < Records || Errors.HasCode(AnnotationErrorLoading) || (Thread != nullptr && Thread->Terminated())) return;
  if (!FAnnotations->BlocksAscending()) Errors.Add("Data records are not in time order", AnnotationErrorRecordOrder);
  if (!Times.Continuous) return;
  FAnnotations->VisitBlocks(1, Records, [&](int32_t R, const TEDFPlusAnnotationDataBlock* Block) {
    const long double Onset = Block != nullptr ? Block->RecordOnset() : RecordOnset(R);
    const long double Expected = Times.Start + static_cast<long double>(R) * Times.Duration;
    // The writers of EDF+ spell onsets to 100 ns at best.
    if (std::isnan(Onset) || std::fabs(Onset - Expected) <= std::max(1e-7L, 1e-15L * std::fabs(Expected))) return true;
    Errors.Add("Data record " + std::to_string(R) + " of a continuous recording starts at " +
                   FormatTALNumber(Onset, 15) + " s instead of " + FormatTALNumber(Expected, 15) + " s",
               AnnotationErrorNotContinuous);
    return false;
  });
}

int32_t TCustomEDFPlusFile::LoadAnnotationChunk(TSimpleThread* Thread, int32_t First, int32_t Records,
                                                std::vector<uint8_t>& Chunk) {
  // Records read already (the first and last at opening, those fetched on demand) are
  // passed over without reading.
  if (FAnnotations->BlockExists(First)) return First + 1;
  const int64_t RecordBytes = int64_t{2} * FRecordSize;
  const int64_t Data = FileInfo().HeaderBytes() + static_cast<int64_t>(First) * RecordBytes;
  // Only records that the file holds whole; the others are judged one by one.
  const int64_t Held = std::min<int64_t>(Records - First, std::max<int64_t>(0, GetFileSize() - Data) / RecordBytes);
  int64_t SpanFirst = 0, SpanLength = 0;
  AnnotationByteSpan(SpanFirst, SpanLength);
  auto* File = dynamic_cast<TFileStream*>(Stream());
  // Annotation signals that take a small part of each record: only their bytes, copied
  // out of a mapping of the file; otherwise the whole records, read into the chunk.
  const bool Sliced = File != nullptr && SpanLength > 0 && SpanLength * 4 <= RecordBytes;
  const int64_t Window = Sliced ? AnnotationSliceWindowBytes : AnnotationChunkBytes;
  const auto Count = static_cast<int32_t>(std::min<int64_t>(std::max<int64_t>(1, Window / RecordBytes), Held));
  const int64_t Stride = Sliced ? SpanLength : RecordBytes;
  bool Read = Count > 0;
  if (Read) {
    Chunk.resize(static_cast<size_t>(Count * Stride));
    Read = Sliced ? CopyFileSlices(File->Handle(), Data + SpanFirst, RecordBytes, SpanLength, Count, Chunk.data())
                  : StreamReadAt(Data, Chunk.data(), Count * RecordBytes);
  }
  if (!Read) {
    // The record on its own, judged as it is on first need.
    FAnnotations->SetLastError(0);
    FAnnotations->GetBlock(First);
    return First + 1;
  }
  std::lock_guard<std::recursive_mutex> Guard(FAnnotations->BlocksLock());
  for (int32_t K = 0; K < Count; ++K) {
    if (Thread != nullptr && Thread->Terminated()) return First + K;
    const int32_t Record = First + K;
    if (FAnnotations->BlockExists(Record)) continue;
    FAnnotations->SetLastError(0);
    FAnnotations->SetBlockOnset(Record, Unknown);
    bool Ok = false;
    ParseAnnotationSignals(Record, Chunk.data() + K * Stride, Sliced ? SpanFirst : 0, Stride, Ok);
  }
  return First + Count;
}

void TCustomEDFPlusFile::StartAnnotationLoader() {
  if (FLoader != nullptr) StopAnnotationLoader(false);
  ClearAnnotationErrors();
  auto Link = std::make_shared<TAnnotationLoaderLink>();
  Link->File = this;
  const TRecordTimes Times = CurrentRecordTimes();
  TSimpleThread* Loader = TSimpleThread::Create(true, 0, [this, Link, Times](TSimpleThread& Thread, int32_t) {
    LoadAllAnnotationsInto(&Thread, Times, Link->Errors);
  });
  Loader->OnTerminate = [Link](TObject*) {
    if (Link->File != nullptr) Link->File->AnnotationLoaderEnded(Link.get());
  };
  FLoader = Loader;
  FLoaderLink = Link;
  FAnnotationsLoading = true;
  Loader->Start();
  if (OnAnnotationLoaderStarted) OnAnnotationLoaderStarted(this);
}

TWaitHandle TCustomEDFPlusFile::AnnotationLoaderHandle() const {
  return FLoader != nullptr ? FLoader->Handle() : TWaitHandle();
}

void TCustomEDFPlusFile::AnnotationLoaderEnded(TAnnotationLoaderLink* Link) {
  if (Link == nullptr || FLoaderLink.get() != Link) return;
  std::shared_ptr<TAnnotationLoaderLink> Ended = std::move(FLoaderLink);
  Ended->File = nullptr;
  FLoader = nullptr;
  FAnnotationsLoading = false;
  for (size_t I = 0; I < Ended->Errors.Count(); ++I) {
    FAnnotationErrors.Add(Ended->Errors.Message(I).Text, Ended->Errors.Message(I).Code);
  }
  if (OnAnnotationsLoaded) OnAnnotationsLoaded(this);
}

void TCustomEDFPlusFile::StopAnnotationLoader(bool Destroying) {
  if (FLoader == nullptr) return;
  std::shared_ptr<TAnnotationLoaderLink> Link = FLoaderLink;
  // The handle outlives the thread object, which frees itself once its end is reported.
  const TWaitHandle Done = FLoader->Handle();
  FLoader->Terminate();
  if (Destroying) {
    // The end report must never reach a file that is going away; no messages are
    // dispatched in a destructor.
    Link->File = nullptr;
    FLoader = nullptr;
    FLoaderLink.reset();
    FAnnotationsLoading = false;
    Done.WaitFor(-1);
  } else {
    while (!Done.IsSet()) {
      if (WaitForHandleProcessingMessages(Done, 250) == WaitFailedOrAbandoned) Done.WaitFor(-1);
    }
    // The end report may still be queued: the file takes the end now.
    AnnotationLoaderEnded(Link.get());
  }
  if (OnAnnotationLoaderStopped) OnAnnotationLoaderStopped(this, Destroying);
}

void TCustomEDFPlusFile::FinishAnnotationLoader() {
  if (FLoader == nullptr) return;
  std::shared_ptr<TAnnotationLoaderLink> Link = FLoaderLink;
  const TWaitHandle Done = FLoader->Handle();
  while (!Done.IsSet()) {
    if (WaitForHandleProcessingMessages(Done, 250) == WaitFailedOrAbandoned) Done.WaitFor(-1);
  }
  AnnotationLoaderEnded(Link.get());
}

// ---- Writing ----

bool TCustomEDFPlusFile::AnnotationSignalBytes(int32_t Record, std::vector<std::vector<uint8_t>>& Bytes) {
  bool Ok = true;
  Bytes.assign(FAnnotationSignals.size(), {});
  for (size_t K = 0; K < FAnnotationSignals.size(); ++K) {
    const TCustomEDFSignalInfo& Signal = SignalInfo(FAnnotationSignals[K]);
    Bytes[K].assign(static_cast<size_t>(std::max(Signal.SamplesPerRecord(), 0)) * 2, 0);
    // Every signal is tried, so that the block records the errors of all of them; the
    // record is written only when all fit.
    if (!FAnnotations->WriteBlockTALs(Record, Bytes[K].data(), static_cast<int32_t>(K),
                                      static_cast<int32_t>(Bytes[K].size()))) {
      Ok = false;
    }
  }
  return Ok;
}

void TCustomEDFPlusFile::RewriteAnnotationRecord(int32_t Record, bool& Ok) {
  Ok = false;
  if (!FActive) return;
  FinishAnnotationLoader();
  Ok = SaveRecords({Record});
}

void TCustomEDFPlusFile::KeepRecordTimesSound() {
  TCustomEDFFileInfo& Info = FileInfo();
  if (!Info.GetContinuous()) return;
  const int32_t Count = FAnnotations->BlockCount();
  for (int32_t Record = 0; Record < Count; ++Record) {
    if (!FAnnotations->BlockExists(Record)) continue;
    const TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record);
    if (Block == nullptr || !Block->IsModified() || std::isnan(Block->RecordOnset())) continue;
    const long double Expected = Info.SubsecondStart() + static_cast<long double>(Record) * Info.RecordDuration();
    if (std::fabs(Block->RecordOnset() - Expected) > std::max(1e-7L, 1e-15L * std::fabs(Expected))) {
      Info.SetContinuous(false);
      return;
    }
  }
}

bool TCustomEDFPlusFile::SaveAnnotations() {
  if (!FActive) return false;
  // Records may be appended: the loader must not be reading the record count meanwhile.
  FinishAnnotationLoader();
  std::vector<int32_t> Records;
  const int32_t Count = FAnnotations->BlockCount();
  for (int32_t Record = 0; Record < Count; ++Record) {
    if (!FAnnotations->BlockExists(Record)) continue;
    const TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record);
    if (Block != nullptr && Block->IsModified()) Records.push_back(Record);
  }
  if (Records.empty() && !FileInfo().Modified()) return true;
  return SaveRecords(Records);
}

bool TCustomEDFPlusFile::SaveRecords(const std::vector<int32_t>& Records) {
  if (FReadOnly || FRecordSize <= 0) return Records.empty();
  // Every annotation signal lies within the record as the file holds it; a changed header that could not be
  // written leaves them apart, and nothing is then written by it.
  for (const int32_t Index : FAnnotationSignals) {
    const TCustomEDFSignalInfo& Signal = SignalInfo(Index);
    if (Signal.RecordOffset() < 0 ||
        static_cast<int64_t>(Signal.RecordOffset()) + Signal.SamplesPerRecord() > FRecordSize)
      return Records.empty();
  }
  TCustomEDFFileInfo& Info = FileInfo();
  // What the header says now, for a save that fails: the file object then still
  // describes the file as it is.
  const int32_t OldCount = Info.NumberOfRecords();
  const std::string OldReserved = Info.Reserved();
  const bool HeaderWasModified = Info.Modified();
  const auto PutHeaderBack = [&] {
    Info.SetNumberOfRecordsUnmodified(OldCount);
    if (Info.Reserved() != OldReserved) Info.SetReserved(OldReserved);
    Info.SetModified(HeaderWasModified);
  };
  // A file another program changed is not saved into, and that alone is said: its records are no longer read (a
  // read would only add that it cannot be).
  if (RefuseSaveIntoChangedFile(AnnotationsSaveFailedText)) {
    FAnnotations->SetLastError(AnnListErrWriteFailed);
    return false;
  }
  KeepRecordTimesSound();

  // Every record is made in memory before a byte is written: a record that cannot be written whole (its TALs do not
  // fit, it was not read whole, its onset is unknown, it cannot be read) makes the save write nothing at all, so
  // that the file never holds part of the annotations.
  std::vector<std::pair<int32_t, TDynSmallIntArray>> Written;
  std::vector<std::vector<std::vector<uint8_t>>> Signals;
  int32_t NewCount = OldCount;
  {
    std::lock_guard<std::recursive_mutex> Guard(FAnnotations->BlocksLock());
    for (int32_t Record : Records) {
      TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record);
      std::string Why;
      if (Block != nullptr && Block->ParseFailed()) {
        Why = "those of data record " + std::to_string(Record) + " were not read whole (" +
              DamageText(Block->ParseFailure()) + ")";
      } else if (Block == nullptr || Record < 0 || Record > NewCount) {
        Why = "data record " + std::to_string(Record) + " would not follow the last one, data record " +
              std::to_string(NewCount - 1);
      } else if (std::isnan(Block->RecordOnset())) {
        Why = "the onset of data record " + std::to_string(Record) + " is unknown";
      }
      TDynSmallIntArray Samples(static_cast<size_t>(FRecordSize), 0);
      if (Why.empty() && Record < OldCount && !ReadRecord(Record, Samples))
        Why = "data record " + std::to_string(Record) + " cannot be read";
      std::vector<std::vector<uint8_t>> Bytes;
      if (Why.empty() && !AnnotationSignalBytes(Record, Bytes)) {
        for (size_t K = 0; K < FAnnotationSignals.size() && Why.empty(); ++K) {
          const int32_t Needed = TALBytesNeeded(*Block, static_cast<int32_t>(K));
          if (Needed > static_cast<int32_t>(Bytes[K].size())) {
            Why = "those of " + std::string(Record < OldCount ? "" : "a new ") + "data record " +
                  std::to_string(Record) + " need " + std::to_string(Needed) + " bytes in annotation signal " +
                  std::to_string(K + 1) + ", which holds " + std::to_string(Bytes[K].size());
          }
        }
        if (Why.empty()) Why = "those of data record " + std::to_string(Record) + " cannot be written";
      }
      if (!Why.empty()) {
        // The list keeps every edit, still modified; LastError holds the TAL errors of the record that failed.
        PutHeaderBack();
        FAnnotations->SetLastError(Block != nullptr && Block->TALErrors() != 0 ? Block->TALErrors()
                                                                               : AnnListErrNoBlock);
        Errors().Add("The annotations are not saved: " + Why);
        return false;
      }
      if (Record >= OldCount) NewCount = Record + 1;
      Written.emplace_back(Record, std::move(Samples));
      Signals.push_back(std::move(Bytes));
    }
  }

  const int64_t RecordBytes = static_cast<int64_t>(FRecordSize) * 2;
  TInPlaceSave Save(*Stream(), JournalFileName());
  for (size_t I = 0; I < Written.size(); ++I) {
    auto& [Record, Samples] = Written[I];
    const int64_t Start = Info.HeaderBytes() + static_cast<int64_t>(Record) * RecordBytes;
    for (size_t K = 0; K < FAnnotationSignals.size(); ++K) {
      const TCustomEDFSignalInfo& Signal = SignalInfo(FAnnotationSignals[K]);
      const std::vector<uint8_t>& Bytes = Signals[I][K];
      PutSignalBytes(Samples, Signal.RecordOffset(), Signal.SamplesPerRecord(), Bytes);
      // Only the annotation bytes of a record that exists change.
      if (Record < OldCount)
        Save.Write(Start + 2 * static_cast<int64_t>(Signal.RecordOffset()), std::string(Bytes.begin(), Bytes.end()));
    }
    if (Record >= OldCount) {
      const std::vector<uint8_t> Whole = SignalBytes(Samples, 0, FRecordSize);
      Save.Write(Start, std::string(Whole.begin(), Whole.end()));
    }
  }
  if (NewCount != OldCount) Info.SetNumberOfRecords(NewCount);
  // The header goes with the records (their number, the continuity), in the same save.
  bool SignalsModified = false;
  for (int32_t I = 0; I < SignalCount(); ++I) SignalsModified = SignalsModified || SignalInfo(I).Modified();
  if (Info.Modified()) Save.Write(0, MainHeaderBytes());
  if (SignalsModified) Save.Write(EDFMainHeaderSize, SignalHeaderBytes());

  if (!CommitInPlace(Save, AnnotationsSaveFailedText)) {
    PutHeaderBack();
    FAnnotations->SetLastError(AnnListErrWriteFailed);
    return false;
  }
  Info.SetModified(false);
  for (int32_t I = 0; I < SignalCount(); ++I) SignalInfo(I).SetModified(false);
  if (NewCount > OldCount) SetHasDataEverywhere();
  for (const auto& [Record, Samples] : Written) {
    RecordStored(Record, Samples);
    if (TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record)) Block->SetModified(false);
  }
  return true;
}

TInPlaceFit TCustomEDFPlusFile::AnnotationsFitInPlace() {
  if (!FActive || FReadOnly || FRecordSize <= 0) return TInPlaceFit::Refused;
  FinishAnnotationLoader();
  std::lock_guard<std::recursive_mutex> Guard(FAnnotations->BlocksLock());
  TInPlaceFit Result = TInPlaceFit::Fits;
  int32_t Count = FileInfo().NumberOfRecords();
  const int32_t Blocks = FAnnotations->BlockCount();
  for (int32_t Record = 0; Record < Blocks; ++Record) {
    if (!FAnnotations->BlockExists(Record)) continue;
    TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record);
    if (Block == nullptr || !Block->IsModified()) continue;
    // What a save in place refuses whatever the room (it says why), it refuses before any rewrite would.
    if (Block->ParseFailed() || std::isnan(Block->RecordOnset()) || Record > Count) return TInPlaceFit::Refused;
    if (Record == Count) ++Count;
    for (size_t K = 0; K < FAnnotationSignals.size(); ++K) {
      const int32_t Needed = TALBytesNeeded(*Block, static_cast<int32_t>(K));
      if (Needed < 0) return TInPlaceFit::Refused;
      if (Needed > 2 * SignalInfo(FAnnotationSignals[K]).SamplesPerRecord()) Result = TInPlaceFit::NoRoom;
    }
  }
  return Result;
}

void TCustomEDFPlusFile::FillAnnotationSignals(int32_t Record, TDynSmallIntArray& Samples) {
  FAnnotationsFilled = false;
  std::lock_guard<std::recursive_mutex> Guard(FAnnotations->BlocksLock());
  TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record);
  if (Block == nullptr || Block->ParseFailed()) return;
  std::vector<std::vector<uint8_t>> Bytes;
  if (AnnotationSignalBytes(Record, Bytes)) {
    FAnnotationsFilled = true;
  } else if (Record < FileInfo().NumberOfRecords()) {
    // The record keeps the annotations it has in the file.
    TDynSmallIntArray Current(static_cast<size_t>(FRecordSize), 0);
    if (!ReadRecord(Record, Current)) return;
    for (int32_t Signal : FAnnotationSignals) {
      const TCustomEDFSignalInfo& Info = SignalInfo(Signal);
      std::copy_n(Current.begin() + Info.RecordOffset(), Info.SamplesPerRecord(),
                  Samples.begin() + Info.RecordOffset());
    }
    return;
  } else {
    // A new record gets its time-keeping annotation alone.
    for (auto& B : Bytes) std::fill(B.begin(), B.end(), 0);
    if (!Bytes.empty() && !std::isnan(Block->RecordOnset())) {
      std::string TAL = FormatTALOnset(Block->RecordOnset(), 15) + "\x14\x14";
      if (TAL.size() < Bytes[0].size()) std::copy(TAL.begin(), TAL.end(), Bytes[0].begin());
    }
  }
  for (size_t K = 0; K < FAnnotationSignals.size(); ++K) {
    const TCustomEDFSignalInfo& Signal = SignalInfo(FAnnotationSignals[K]);
    const int64_t End = static_cast<int64_t>(Signal.RecordOffset()) + Signal.SamplesPerRecord();
    if (Signal.RecordOffset() < 0 || End > static_cast<int64_t>(Samples.size())) continue;
    PutSignalBytes(Samples, Signal.RecordOffset(), Signal.SamplesPerRecord(), Bytes[K]);
  }
}

void TCustomEDFPlusFile::AnnotationSignalsWritten(int32_t Record) {
  if (!FAnnotationsFilled) return;
  FAnnotationsFilled = false;
  if (TEDFPlusAnnotationDataBlock* Block = FAnnotations->GetBlock(Record)) Block->SetModified(false);
}

// ---- The start and the record duration, from the main header ----

IHPDateTime TCustomEDFPlusFile::GetLastAnnotationEndTime() const { return FAnnotations->GetLastAnnotationEndTime(); }

void TCustomEDFPlusFile::MoveAnnotationStart(const IHPDateTime& Start, long double Block0Onset) {
  if (!Start) {
    FAnnotations->SetStartDateTime(nullptr);
  } else {
    // Onsets count from the whole second of the start; its fraction is the onset of
    // record 0.
    FAnnotations->SetStartDateTime(CopyHPDateTimePlusSeconds(Start, -Block0Onset));
  }
  if (!FAnnotations->SetBlockOnset(0, Block0Onset)) throw EEDFplusTAL("Unable to add TAL block 0");
}

void TCustomEDFPlusFile::AnnotationsSetRecordDuration(long double Seconds) { FAnnotations->SetRecordDuration(Seconds); }

}  // namespace quorvel

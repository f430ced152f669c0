// The EDF+ file objects: creating, opening and validating EDF+ files, and writing data
// records with their onsets.
#include "recording/edf/EDFplusFile.h"

#include <charconv>
#include <cmath>

#include "foundation/TextHelpers.h"
#include "recording/annotations/TALCodec.h"

namespace quorvel {

namespace {

// A dot before the last slash belongs to a directory, so "a.edf/rec" has no extension. Mixed case
// such as ".Edf" is refused.
bool HasEDFExtension(const std::string& FileName) {
  const size_t Slash = FileName.find_last_of('/');
  const size_t Dot = FileName.find_last_of('.');
  if (Dot == std::string::npos || (Slash != std::string::npos && Dot < Slash)) return false;
  const std::string Extension = FileName.substr(Dot);
  return Extension == ".edf" || Extension == ".EDF";
}

}  // namespace

// ---- TCustomEDFPlusFile ----

TCustomEDFPlusFile::TCustomEDFPlusFile() : FAnnotations(std::make_unique<TEDFplusAnnotationList>(0)) {
  // The list fetches blocks on demand through this object, so the callback must not be used after
  // the file is gone.
  FAnnotations->OnNeedBlock = [this](TEDFplusAnnotationList* Sender, int32_t Record, bool& Ok) {
    return ReadAnnotationBlock(Sender, Record, Ok);
  };
  ResetFileInfo();
}

TCustomEDFPlusFile::~TCustomEDFPlusFile() {
  ShutDown();
  // Whatever happened above, no loader may outlive the file.
  StopAnnotationLoader(true);
}

std::unique_ptr<TCustomEDFFileInfo> TCustomEDFPlusFile::CreateFileInfo() {
  return std::make_unique<TEDFPlusFileInfo>(this);
}

std::unique_ptr<TCustomEDFSignalInfo> TCustomEDFPlusFile::CreateSignalInfo() {
  return std::make_unique<TEDFPlusSignalInfo>(this);
}

// Turns a signal index into its place among the annotation signals; -1 marks an ordinary signal.
int32_t TCustomEDFPlusFile::AnnotationSignalNumber(int32_t SignalIndex) const {
  for (size_t I = 0; I < FAnnotationSignals.size(); ++I) {
    if (FAnnotationSignals[I] == SignalIndex) return static_cast<int32_t>(I);
  }
  return -1;
}

void TCustomEDFPlusFile::RebuildAnnotationSignals() {
  FAnnotationSignals.clear();
  for (int32_t I = 0; I < SignalCount(); ++I) {
    if (SignalInfo(I).IsAnnotationSignal()) FAnnotationSignals.push_back(I);
  }
}

void TCustomEDFPlusFile::ReadSignalHeaders() {
  TCustomBaseEDFFile::ReadSignalHeaders();
  FAnnotationSignals.clear();
  // With fewer signal headers than the main header announces, the list stays empty, and IsValid
  // then reports the missing annotation signal.
  if (SignalCount() == FileInfo().NumberOfSignals()) RebuildAnnotationSignals();
}

// Leftovers of an earlier file are cleared before the base class opens the new one. The annotation
// list needs its record count and start time before CheckOpenedFile reads blocks through it, and
// annotations are loaded only once the file has passed that check.
void TCustomEDFPlusFile::Open() {
  if (FActive) return;
  ClearAnnotations();
  FTimingFault.clear();
  TCustomBaseEDFFile::Open();
  // A file being created has no records yet, so there is nothing to check or load.
  if (!FActive || FCreating) return;
  FAnnotations->SetRecordCount(FileInfo().NumberOfRecords());
  FAnnotations->SetStartDateTime(THPDateTime::Create(FileInfo().StartDateTime()));
  CheckOpenedFile();
  if (!FValid) return;
  if (FAnnotationLoadMode == AnnotationsAtOpening) {
    LoadAllAnnotations(nullptr);
    if (OnAnnotationsLoaded) OnAnnotationsLoaded(this);
  } else if (FAnnotationLoadMode == AnnotationsInBackground) {
    StartAnnotationLoader();
  }
}

// Judges the time-keeping by the first and the last record alone, which keeps opening quick for
// long recordings. Records between them are not examined here.
void TCustomEDFPlusFile::CheckOpenedFile() {
  FRecordsLeftOut.clear();
  TCustomEDFFileInfo& Info = FileInfo();
  if (FValid && Info.RecordDuration() == 0) {
    // Without a record duration only annotations and single samples make sense, and
    // records of ordinary samples cannot be continuous.
    bool AnyOrdinary = false;
    bool Fits = true;
    for (int32_t I = 0; I < SignalCount(); ++I) {
      if (AnnotationSignalNumber(I) >= 0) continue;
      AnyOrdinary = true;
      if (SignalInfo(I).SamplesPerRecord() > 1) Fits = false;
    }
    if (!Fits || (AnyOrdinary && Info.GetContinuous())) {
      FValid = false;
      Info.InvalidateField(efiRecordDuration);
    }
  }
  if (!FValid) return;

  if (!FStrict) LeaveOutDamagedTail();
  // Taken after LeaveOutDamagedTail, which may have lowered the count.
  const int32_t Count = Info.NumberOfRecords();
  const bool Read = ReadAnnotationBlock(0) && (Count <= 1 || ReadAnnotationBlock(Count - 1));
  if (!Read) {
    FValid = false;
    SetStatusBit(TEDFHeaderErrorType::EDFPlusAnnotationSignalError);
    return;
  }
  const long double First = RecordOnset(0);
  if (std::isnan(First)) {
    FValid = false;
    SetStatusBit(TEDFHeaderErrorType::EDFPlusAnnotationOffsetError);
  } else {
    // An onset outside 0 <= t < 1 is reported but does not make the file invalid. With a first
    // onset of 3.5 s, the subsecond start below becomes 3.5, and later times count from there.
    if (First < 0 || First >= 1) {
      SetStatusBit(TEDFHeaderErrorType::EDFPlusAnnotationFirstOffsetError);
      // The recording is shown from its first record, not from the start the header gives.
      Errors().Add("Data record 0 starts at " + FormatTALNumber(First, 15) +
                       " s from the start time in the header: the recording is shown from its first data record",
                   EDFErrorStartMoved);
    }
    Info.SetSubsecondStart(First);
  }
  if (Count > 1 && std::isnan(RecordOnset(Count - 1))) {
    FValid = false;
    // A NaN first onset makes the comparison in the next branch false, so no timing fault is
    // recorded on top of the onset error.
    SetStatusBit(TEDFHeaderErrorType::EDFPlusAnnotationOffsetError);
  } else if (Count > 1 && RecordOnset(Count - 1) < First) {
    // No period starts after it ends: the time-keeping of such a file means nothing.
    FValid = false;
    FTimingFault = "data record " + std::to_string(Count - 1) + " starts at " +
                   FormatTALNumber(RecordOnset(Count - 1), 15) + " s, before data record 0 (at " +
                   FormatTALNumber(First, 15) + " s)";
  }
}

// Works in two steps: it settles the record count from the header and the file size, then drops
// records from the end while their onset cannot be read. Called for files not opened as strict.
void TCustomEDFPlusFile::LeaveOutDamagedTail() {
  const auto LeftOut = [this](const std::string& Text) {
    Errors().Add(Text, EDFErrorRecordsLeftOut);
    FRecordsLeftOut.push_back(Text);
  };
  TCustomEDFFileInfo& Info = FileInfo();
  const int64_t RecordBytes = static_cast<int64_t>(FRecordSize) * 2;
  if (RecordBytes <= 0) return;
  // The header's count, when it gives one: bytes beyond those records are not read.
  std::string Text = Info.RawFields().NumberOfRecords();
  // A text of blanks alone becomes empty here: the first search finds nothing, and erasing up to
  // npos clears it.
  Text.erase(0, Text.find_first_not_of(' '));
  Text.erase(Text.find_last_not_of(' ') + 1);
  int64_t HeaderCount = -1;
  const auto Parsed = std::from_chars(Text.data(), Text.data() + Text.size(), HeaderCount);
  // The whole text must be a number, so "12x" counts as no number. A header value of -1 ends up
  // the same way, as an unknown count.
  if (Text.empty() || Parsed.ec != std::errc() || Parsed.ptr != Text.data() + Text.size()) HeaderCount = -1;
  int32_t Count = Info.NumberOfRecords();
  if (HeaderCount >= 0 && Count > HeaderCount) Count = static_cast<int32_t>(HeaderCount);
  // With 768 header bytes, records of 1000 bytes and a file of 9268 bytes, a Count of 8 leaves 500
  // bytes. If the header promises 10 records, these are the start of a ninth, cut short; if it
  // promises 8, they are surplus bytes.
  const int64_t Extra = GetFileSize() - Info.HeaderBytes() - static_cast<int64_t>(Count) * RecordBytes;
  if (Extra > 0 && (HeaderCount < 0 || Count < HeaderCount)) {
    LeftOut("The last data record is cut short (" + std::to_string(Extra) + " of " + std::to_string(RecordBytes) +
            " bytes): it is left out");
  } else if (Extra > 0) {
    // Added to the errors but not to FRecordsLeftOut, because no record is lost.
    Errors().Add(std::to_string(Extra) + " bytes after the last data record are not read", EDFErrorRecordsLeftOut);
  } else if (HeaderCount > Count) {
    LeftOut("The file ends after data record " + std::to_string(Count - 1) + " of the " + std::to_string(HeaderCount) +
            " the header gives");
  }
  // Records at the end whose time-keeping cannot be read are left out: their times would
  // be guesses. The loop stops at a damage that is no tail.
  constexpr int32_t MaxLeftOut = 64;
  // Record 0 is kept in any case, and at most 64 records are dropped. If the new last record is
  // still unreadable after that, CheckOpenedFile declares the file invalid.
  for (int32_t Left = 0; Count > 1 && Left < MaxLeftOut; ++Left) {
    if (ReadAnnotationBlock(Count - 1) && !std::isnan(RecordOnset(Count - 1))) break;
    // Lowered before the message, so Count is then the zero-based number of the dropped record:
    // from 100 records, number 99 goes first.
    --Count;
    LeftOut("Data record " + std::to_string(Count) + " is left out: its time-keeping annotation cannot be read");
  }
  // Open gave the list the earlier count, so the header and the list have to be lowered together.
  if (Count != Info.NumberOfRecords()) {
    Info.SetNumberOfRecordsUnmodified(Count);
    FAnnotations->SetRecordCount(Count);
  }
}

void TCustomEDFPlusFile::Close() {
  // The loader has to stop before the base class closes the file.
  StopAnnotationLoader(false);
  TCustomBaseEDFFile::Close();
}

// The handlers are cleared once the loader has been stopped, and the annotations are saved before
// the base class shuts down, while the file is still open.
void TCustomEDFPlusFile::DoShutDown() {
  StopAnnotationLoader(true);
  OnAnnotationLoaderStopped = nullptr;
  OnAnnotationsLoaded = nullptr;
  // After a failed write the annotations are not saved again: the caller was told, and the object may no longer
  // describe the file (a header change that was not written).
  if (FActive && !FReadOnly && !WriteFailed() && !SaveAnnotations()) {
    const std::string Reason = Errors().Count() > 0 ? Errors().Message(Errors().Count() - 1).Text
                                                    : std::string("the annotations do not fit their records");
    // Built to carry the reason into the log, not to be thrown: the destructors call ShutDown, and
    // an exception leaving a destructor ends the program.
    const EDataFileWriteData Failure(Reason);
    LogSuppressedError("saving the annotations of a recording", &Failure);
  }
  TCustomBaseEDFFile::DoShutDown();
}

bool TCustomEDFPlusFile::IsValid() {
  bool Result = TCustomBaseEDFFile::IsValid();
  if (!FActive && !FCreating) return Result;
  if (FAnnotationSignals.empty()) {
    SetStatusBit(TEDFHeaderErrorType::EDFPlusMissingAnnotationSignal);
    Result = false;
  }
  // FInIsValid keeps a nested call from entering the size checks again.
  if (Result && FActive && !FInIsValid) {
    FInIsValid = true;
    const int64_t RecordBytes = RecordSamples64() * 2;
    if (RecordBytes > EDFRecommendedRecordBytes) {
      SetStatusBit(TEDFHeaderErrorType::EDFRecommendedRecordSizeError);
      // A record above the recommended size is noted in the status in both modes, but fails the
      // file only in strict mode, unless large records were accepted and it stays within the
      // strict maximum.
      if (FStrict && !(FLargeRecordsAccepted && RecordBytes <= EDFMaxStrictRecordBytes)) Result = false;
    }
    const int64_t Expected =
        FileInfo().HeaderBytes() + static_cast<int64_t>(FileInfo().NumberOfRecords()) * RecordBytes;
    if (GetFileSize() != Expected) {
      SetStatusBit(TEDFHeaderErrorType::EDFFileSizeMismatchError);
      // Lenient: a record cut short is left out and bytes after the last record are not
      // read (CheckOpenedFile says so), as long as one whole record is there.
      if (FStrict || RecordBytes <= 0 || GetFileSize() < FileInfo().HeaderBytes() + RecordBytes) Result = false;
    }
    FInIsValid = false;
  }
  // During creation the result is returned without touching FValid.
  if (FActive) FValid = Result;
  return Result;
}

void TCustomEDFPlusFile::DoFlush() {
  TCustomBaseEDFFile::DoFlush();
  // Header changes may have turned a signal into an annotation signal or back, so the list is
  // rebuilt after the flush.
  RebuildAnnotationSignals();
}

void TCustomEDFPlusFile::DoCreateNew(int32_t Count, bool Overwrite) {
  // Checked before the base class creates anything, so a wrong name leaves an existing file alone.
  // Files in memory need no extension.
  if (!FInMemory && !HasEDFExtension(FNewFileName.empty() ? FFileName : FNewFileName)) {
    throw EEDFPlusFileNameExt("Invalid filename extension. Should be .edf or .EDF");
  }
  TCustomBaseEDFFile::DoCreateNew(Count, Overwrite);
  try {
    // One signal is added for the annotations: a Count of 3 gives 4 signals with the annotations
    // at index 3, and a negative Count leaves just the annotation signal.
    const int32_t Signals = std::max<int32_t>(Count, 0) + 1;
    for (int32_t I = 0; I < Signals; ++I) {
      auto Signal = CreateSignalInfo();
      Signal->InitializeStrict(FStrict);
      AddSignal(std::move(Signal));
    }
    Open();
    ClearAnnotations();
    TCustomEDFFileInfo& Info = FileInfo();
    Info.SetVersion("0");
    Info.SetNumberOfSignals(Signals);
    Info.SetNumberOfRecords(0);
    // Entered by hand, since the signal gets the values IsAnnotationSignal looks for only in the
    // lines below.
    FAnnotationSignals.assign(1, Signals - 1);
    TCustomEDFSignalInfo& Annotations = SignalInfo(Signals - 1);
    Annotations.SetLabel("EDF Annotations");
    Annotations.SetPhysicalMinimum(0);
    Annotations.SetPhysicalMaximum(1);
    Annotations.SetDigitalMinimum(-32768);
    Annotations.SetDigitalMaximum(32767);
    // Ten samples of 2 bytes give 20 bytes of annotation text per record.
    Annotations.SetSamplesPerRecord(10);
    Info.SetContinuous(true);
  } catch (...) {
    // A failed creation must not leave the object in the creating state or holding the stream.
    FCreating = false;
    ReleaseStream();
    throw;
  }
}

void TCustomEDFPlusFile::RecalcSignalOffsets() {
  TCustomBaseEDFFile::RecalcSignalOffsets();
  // FRecordSize counts samples, and the base class has to work it out before the buffer is sized.
  if (FValid) FAnnotationRecord.assign(static_cast<size_t>(FRecordSize), 0);
}

// ---- TEDFplusFile ----

TEDFplusFile::~TEDFplusFile() { ShutDown(); }

void TEDFplusFile::RecalcSignalOffsets() {
  TCustomEDFPlusFile::RecalcSignalOffsets();
  if (FValid) FRecordBuffer.assign(static_cast<size_t>(FRecordSize), 0);
}

// The annotations are parsed from the buffer just read, so samples and annotations come from one
// read of the record.
void TEDFplusFile::ReadDataRecord(int32_t Record) {
  TCustomEDFPlusFile::ReadDataRecord(Record);
  if (!ReadRecord(Record, FRecordBuffer)) RaiseRecordUnreadable(Record);
  if (!ParseRecordAnnotations(Record, FRecordBuffer)) throw EDataFileReadData("Error while reading Annotations");
}

void TEDFplusFile::WriteDataRecord(int32_t Record) {
  TCustomEDFPlusFile::WriteDataRecord(Record);
  // A record that already has an annotation block keeps its onset, so rewriting samples does not
  // move it in time.
  if (!HasAnnotationBlock(Record)) {
    if (!FileInfo().GetContinuous()) {
      throw EDataFileNotContinuous("Data file is not continuous. Specify datablock Offset.");
    }
    if (Record == 0) FileInfo().SetSubsecondStart(0);
    // A subsecond start of 0.25 s and records of 2 s put record 3 at 6.25 s.
    SetBlockOnset(Record, FileInfo().SubsecondStart() + static_cast<long double>(Record) * FileInfo().RecordDuration());
  }
  WriteBuffer(Record);
}

void TEDFplusFile::WriteDataRecordAt(int32_t Record, long double Onset) {
  TCustomEDFPlusFile::WriteDataRecord(Record);
  TCustomEDFFileInfo& Info = FileInfo();
  if (Record == 0) {
    // Written as a negation so that NaN is refused too.
    if (!(Onset >= 0 && Onset < 1)) {
      throw EDataFileInvalidBlock0Onset("Invalid datablock 0 onset (should be 0 <= t < 1)");
    }
    Info.SetSubsecondStart(Onset);
  }
  // Compared without tolerance, so the caller should compute the onset by the same formula in long
  // double. Record 0 passes because its onset has just become the subsecond start.
  if (Info.GetContinuous() &&
      Onset != static_cast<long double>(Record) * Info.RecordDuration() + Info.SubsecondStart()) {
    throw EDataFileContinuous("Data file is continuous. Invalid datablock Offset specified.");
  }
  SetBlockOnset(Record, Onset);
  WriteBuffer(Record);
}

// The annotation signals must be filled in before the record goes out, since they are part of the
// same buffer. They are reported as written only after the write succeeded.
void TEDFplusFile::WriteBuffer(int32_t Record) {
  FillAnnotationSignals(Record, FRecordBuffer);
  if (!WriteRecord(Record, FRecordBuffer)) throw EDataFileWriteData("Error writing file data");
  AnnotationSignalsWritten(Record);
}

// Tells whether there is any signal besides annotations: 4 signals with 1 for annotations give
// true, a file of annotations alone gives false. For a file that is not EDF+ the cast gives null,
// and all its signals count.
bool HoldsSignals(const TCustomBaseEDFFile& File) {
  const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(&File);
  const size_t Annotations = Plus != nullptr ? Plus->AnnotationSignals().size() : 0;
  return File.SignalCount() > 0 && static_cast<size_t>(File.SignalCount()) > Annotations;
}

// Header fields are padded with blanks to a fixed width, so trailing blanks are cut before
// comparing.
bool SamePatientField(std::string_view A, std::string_view B) { return SameText(TrimRight(A), TrimRight(B)); }

}  // namespace quorvel

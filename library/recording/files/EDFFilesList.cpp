// The open-files list: opening and accepting files, removing them, the overall time range,
// the patient ids, the annotation-loading policy and the relays of the loaders' events.
#include "recording/files/EDFFilesList.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <system_error>
#include <unistd.h>

#include "foundation/Exceptions.h"
#include "foundation/FileOperations.h"
#include "foundation/FileStream.h"
#include "foundation/FileWriter.h"
#include "foundation/TextHelpers.h"
#include "recording/edf/BufferedEDFFile.h"
#include "recording/edf/RollbackJournal.h"
#include "recording/files/EDFTools.h"

namespace quorvel {

namespace {

int CompareTextAscii(const std::string& A, const std::string& B) {
  const size_t N = std::min(A.size(), B.size());
  for (size_t I = 0; I < N; ++I) {
    const int CA = std::tolower(static_cast<unsigned char>(A[I]));
    const int CB = std::tolower(static_cast<unsigned char>(B[I]));
    if (CA != CB) return CA < CB ? -1 : 1;
  }
  return A.size() == B.size() ? 0 : (A.size() < B.size() ? -1 : 1);
}

// Why FileName cannot be opened with the access the list needs, in the system's words;
// empty when it can.
std::string OpenFailure(const std::string& FileName, bool ReadOnly) {
  std::string Reason;
  const int Handle = OpenRegularFile(FileName, ReadOnly ? O_RDONLY : O_RDWR, Reason);
  if (Handle < 0) return Reason;
  ::close(Handle);
  return {};
}

std::string CannotOpenText(const std::string& FileName, const std::string& Reason) {
  return "Cannot open file \"" + FileName + "\": " + Reason;
}

bool SameTimes(const IHPDateTime& A, const IHPDateTime& B) {
  if (!A || !B) return !A && !B;
  return A->Compare(B, opCmpEQ);
}

}  // namespace

void TMultiCastEDFFilesListChange::Notify(TEDFFilesListChange AKind) {
  Kind = AKind;
  FireWithSender(Sender);
}

TCustomEDFFilesList::TCustomEDFFilesList()
    : FFiles(true), FChanges(this), FPreloadSizeLimit(std::numeric_limits<int64_t>::max()) {
  // Every name a user chooses for an output is checked against the files open here (ChosenNameReason).
  RegisterOpenFiles(this, [this]() { return FileNames(); });
}

TCustomEDFFilesList::~TCustomEDFFilesList() {
  UnregisterOpenFiles(this);
  for (int32_t I = 0; I < Count(); ++I) {
    if (OnBeforeRemove) OnBeforeRemove(this, I);
  }
  // From the first file on; each file stops its loader while the list can still relay it.
  while (FFiles.Count() > 0) FFiles.Delete(0);
}

std::vector<std::string> TCustomEDFFilesList::FileNames() const {
  std::vector<std::string> Names;
  for (int32_t I = 0; I < Count(); ++I) Names.push_back(Files(I)->FileName());
  return Names;
}

std::unique_ptr<TCustomBaseEDFFile> TCustomEDFFilesList::CreateFileObject(const std::string& FileName, bool ReadOnly) {
  OpeningNotes.clear();
  // A save that a crash interrupted is rolled back before the file is probed, so that the
  // report reaches the list's messages.
  // A read-only opening that reads the file as it was before such a save says so itself.
  std::string Report;
  TJournalView Unused;
  switch (RecoverInterruptedSave(FileName, ReadOnly, Report, &Unused)) {
    case TJournalRecovery::RolledBack: OpeningNotes.push_back({Report, EDFErrorSaveRolledBack}); break;
    case TJournalRecovery::NotRestored: OpeningNotes.push_back({Report, EDFErrorJournalNotApplied}); break;
    case TJournalRecovery::KeptAside: OpeningNotes.push_back({Report, EDFErrorJournalKeptAside}); break;
    case TJournalRecovery::NameTaken: OpeningNotes.push_back({Report, EDFErrorJournalNameTaken}); break;
    default: break;
  }
  std::unique_ptr<TCustomBaseEDFFile> Result;
  // A file whose header says EDF+ is read as EDF+ whenever its annotations and the times
  // of its records can be: as plain EDF its annotations, gaps and record order would be
  // lost. Whatever makes the difference is said.
  const TEDFplusLeniency Probe = ProbeEDFplusLeniency(FileName);
  if (!Probe.TimingFault.empty()) {
    OpeningNotes.push_back({"Invalid file format: " + Probe.TimingFault, flecInvalidFormat});
    return nullptr;
  }
  if (Probe.ValidWhenLenient) {
    for (const std::string& Fault : Probe.StrictFaults) OpeningNotes.push_back({Fault, flecLenientEDFplus});
  } else if (Probe.ClaimsEDFplus && !Probe.Valid) {
    for (const std::string& Fault : Probe.Faults) {
      OpeningNotes.push_back({"Read as plain EDF although the header says EDF+: " + Fault, flecReadAsPlainEDF});
    }
  }
  if (Probe.Valid || Probe.ValidWhenLenient) {
    auto File = std::make_unique<TBufferedEDFplusFile>();
    File->SetStrict(Probe.Valid);
    std::error_code Error;
    const auto Size = std::filesystem::file_size(FileName, Error);
    const bool Small = !Error && static_cast<int64_t>(Size) <= FPreloadSizeLimit;
    File->SetAnnotationLoadMode(Small ? AnnotationsAtOpening : FAnnotationLoadMode);
    File->OnAnnotationsLoaded = [this](TCustomEDFPlusFile* Sender) { AnnotationsLoadedRelay(Sender); };
    File->OnAnnotationLoaderStopped = [this](TCustomEDFPlusFile* Sender, bool Destroying) {
      AnnotationLoaderStoppedRelay(Sender, Destroying);
    };
    File->OnAnnotationLoaderStarted = [this](TCustomEDFPlusFile* Sender) { AnnotationLoaderStartedRelay(Sender); };
    Result = std::move(File);
  } else if (IsEDFFile(FileName, false)) {
    auto File = std::make_unique<TBufferedEDFFile>();
    File->SetStrict(false);
    Result = std::move(File);
  } else {
    return nullptr;
  }
  Result->SetFileName(FileName);
  Result->SetReadOnly(ReadOnly);
  Result->SetActive(true);
  // What opening met (opened read-only because another program writes the file).
  // A journal the list met before probing is met again by the file (read-only, or kept
  // where it could not be applied): it is said once.
  for (size_t I = 0; I < Result->Errors().Count(); ++I) {
    const TErrorMessage::TMessage& Note = Result->Errors().Message(I);
    const bool Said = std::any_of(OpeningNotes.begin(), OpeningNotes.end(), [&](const TErrorMessage::TMessage& M) {
      return M.Code == Note.Code && M.Text == Note.Text;
    });
    if (!Said) OpeningNotes.push_back(Note);
  }
  return Result;
}

std::unique_ptr<TCustomBaseEDFFile> TCustomEDFFilesList::OpenFileObject(const std::string& FileName, bool ReadOnly) {
  if (const std::string Reason = OpenFailure(FileName, ReadOnly); !Reason.empty()) {
    FErrors.Add(CannotOpenText(FileName, Reason), flecCannotOpen);
    return nullptr;
  }
  std::unique_ptr<TCustomBaseEDFFile> File;
  try {
    File = CreateFileObject(FileName, ReadOnly);
  } catch (const EFOpenError& E) {
    const std::string Reason = OpenFailure(FileName, ReadOnly);
    FErrors.Add(Reason.empty() ? E.Message() : CannotOpenText(FileName, Reason), flecCannotOpen);
    return nullptr;
  }
  if (!File) {
    // The reason: the probe's, when it gave one, else what the reader found wrong (which
    // field holds what, which size differs).
    if (OpeningNotes.empty() || OpeningNotes.back().Code != flecInvalidFormat) {
      FErrors.Add(EDFRefusalText(FileName), flecInvalidFormat);
    } else {
      FErrors.Add(OpeningNotes.back().Text, flecInvalidFormat);
    }
  }
  return File;
}

bool TCustomEDFFilesList::Acceptable(TCustomBaseEDFFile& File, bool CheckPatientId, int32_t Replaced) {
  // The same file under any name (a link, a hard link, another spelling of the path) is in the list already.
  const std::string Key = FileIdentityKey(File.FileName());
  for (int32_t I = 0; I < Count(); ++I) {
    if (I != Replaced && FileIdentityKey(Files(I)->FileName()) == Key) {
      FErrors.Add("File already in list", flecAlreadyInList);
      return false;
    }
  }
  File.SetActive(true);
  const std::string Patient = TrimRight(File.FileInfo().GetPatient());
  if (CheckPatientId && !FPatientIds.empty() && !HasPatientId(Patient)) {
    FErrors.Add("Invalid PatientId", flecInvalidPatientId);
    return false;
  }
  if (MaxRecordBytes > 0 && 2 * static_cast<int64_t>(File.RecordSize()) > MaxRecordBytes) {
    FErrors.AddFmt("Invalid data block size (exceeds %d bytes)", {MaxRecordBytes}, flecRecordTooLarge);
    return false;
  }
  try {
    // Times that no date can hold would spoil the range of every file in the list.
    RecordingStartTime(File);
    RecordingEndTime(File);
  } catch (const std::exception& E) {
    FErrors.Add("Invalid file format", flecInvalidFormat);
    FErrors.Add(std::string("The times of the recording cannot be computed: ") + E.what());
    return false;
  }
  return true;
}

int32_t TCustomEDFFilesList::Add(const std::string& FileName, bool CheckPatientId, bool ReadOnly, bool CloseAfterAdd) {
  FErrors.Clear();
  std::unique_ptr<TCustomBaseEDFFile> File = OpenFileObject(FileName, ReadOnly);
  if (!File) return -1;
  const int32_t Index = AddFile(File, CheckPatientId, CloseAfterAdd);
  if (Index >= 0) {
    for (const TErrorMessage::TMessage& Note : OpeningNotes) FErrors.Add(Note.Text, Note.Code);
  }
  return Index;
}

int32_t TCustomEDFFilesList::AddFile(std::unique_ptr<TCustomBaseEDFFile>& Owned, bool CheckPatientId,
                                     bool CloseAfterAdd) {
  if (!Owned) throw EProgram("No file object to add");
  TCustomBaseEDFFile* File = Owned.get();
  if (!Acceptable(*File, CheckPatientId, -1)) return -1;
  const std::string Patient = TrimRight(File->FileInfo().GetPatient());
  const int32_t Index = FFiles.Add(std::move(Owned));
  UpdateTimeRange();
  AddPatientId(Patient);
  if (CloseAfterAdd) File->SetActive(false);
  FChanges.Notify(flcAdded);
  return Index;
}

bool TCustomEDFFilesList::Reopen(int32_t Index, bool ReadOnly) {
  const std::string FileName = Files(Index)->FileName();  // raises for an index out of range
  FErrors.Clear();
  std::unique_ptr<TCustomBaseEDFFile> File = OpenFileObject(FileName, ReadOnly);
  if (!File || !Acceptable(*File, false, Index)) return false;
  const std::string Patient = TrimRight(File->FileInfo().GetPatient());
  if (OnBeforeRemove) OnBeforeRemove(this, Index);
  // The new object takes the old one's place: the files after it keep their indices.
  FFiles.Delete(Index);
  for (int32_t At = FFiles.Add(std::move(File)); At > Index; --At) FFiles.Exchange(At, At - 1);
  UpdateTimeRange();
  AddPatientId(Patient);
  for (const TErrorMessage::TMessage& Note : OpeningNotes) FErrors.Add(Note.Text, Note.Code);
  FChanges.Notify(flcRemoved);
  FChanges.Notify(flcAdded);
  return true;
}

void TCustomEDFFilesList::Clear() {
  for (int32_t I = 0; I < Count(); ++I) {
    if (OnBeforeRemove) OnBeforeRemove(this, I);
  }
  DoClear();
  FChanges.Notify(flcCleared);
}

void TCustomEDFFilesList::DoClear() {
  FFiles.Clear();
  FPatientIds.clear();
  FStartTime = nullptr;
  FEndTime = nullptr;
}

void TCustomEDFFilesList::Delete(int32_t Index) {
  Files(Index);  // raises for an index out of range before anyone is told
  if (OnBeforeRemove) OnBeforeRemove(this, Index);
  DoDelete(Index);
  FChanges.Notify(flcRemoved);
}

void TCustomEDFFilesList::DoDelete(int32_t Index) { FFiles.Delete(Index); }

void TCustomEDFFilesList::Exchange(int32_t Index1, int32_t Index2) {
  DoExchange(Index1, Index2);
  FChanges.Notify(flcMoved);
}

void TCustomEDFFilesList::DoExchange(int32_t Index1, int32_t Index2) { FFiles.Exchange(Index1, Index2); }

void TCustomEDFFilesList::UpdateTimeRange() {
  const IHPDateTime Start = FFiles.GetStartTime();
  const IHPDateTime End = FFiles.GetEndTime();
  if (SameTimes(Start, FStartTime) && SameTimes(End, FEndTime)) return;
  FStartTime = CopyHPDateTime(Start);
  FEndTime = CopyHPDateTime(End);
  FChanges.Notify(flcTimeRangeChanged);
}

long double TCustomEDFFilesList::MinRecordDuration() const {
  long double Result = 0;
  for (int32_t I = 0; I < Count(); ++I) {
    const long double Duration = Files(I)->FileInfo().RecordDuration();
    if (Duration > 0 && (Result == 0 || Duration < Result)) Result = Duration;
  }
  return Result;
}

bool TCustomEDFFilesList::HasPatientId(const std::string& Id) const {
  return std::binary_search(FPatientIds.begin(), FPatientIds.end(), Id,
                            [](const std::string& A, const std::string& B) { return CompareTextAscii(A, B) < 0; });
}

void TCustomEDFFilesList::AddPatientId(const std::string& Id) {
  const auto Less = [](const std::string& A, const std::string& B) { return CompareTextAscii(A, B) < 0; };
  const auto It = std::lower_bound(FPatientIds.begin(), FPatientIds.end(), Id, Less);
  if (It != FPatientIds.end() && CompareTextAscii(*It, Id) == 0) return;
  FPatientIds.insert(It, Id);
}

void TCustomEDFFilesList::SetPatientIds(const std::vector<std::string>& Ids) {
  FPatientIds.clear();
  for (const std::string& Id : Ids) AddPatientId(TrimRight(Id));
}

void TCustomEDFFilesList::RebuildPatientIds() {
  FPatientIds.clear();
  for (int32_t I = 0; I < Count(); ++I) AddPatientId(TrimRight(Files(I)->FileInfo().GetPatient()));
}

void TCustomEDFFilesList::SetAnnotationLoadMode(TAnnotationLoadMode Mode) {
  if (Mode == FAnnotationLoadMode) return;
  FAnnotationLoadMode = Mode;
  for (int32_t I = 0; I < Count(); ++I) {
    if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(Files(I))) Plus->SetAnnotationLoadMode(Mode);
  }
}

bool TCustomEDFFilesList::ResumeAnnotationLoaders() {
  bool Any = false;
  for (int32_t I = 0; I < Count(); ++I) {
    if (auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(Files(I)); Plus != nullptr && Plus->AnnotationsLoading()) {
      Any = true;
    }
  }
  return Any;
}

void TCustomEDFFilesList::AnnotationsLoadedRelay(TCustomEDFPlusFile* File) {
  if (OnAnnotationsLoaded) OnAnnotationsLoaded(File);
  if (!OnAllAnnotationsLoaded) return;
  for (int32_t I = 0; I < Count(); ++I) {
    auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(Files(I));
    if (Plus != nullptr && !Plus->AnnotationErrors().HasCode(AnnotationErrorLoading) &&
        !Plus->Annotations().AllBlocksLoaded())
      return;
  }
  OnAllAnnotationsLoaded(this);
}

void TCustomEDFFilesList::AnnotationLoaderStoppedRelay(TCustomEDFPlusFile* File, bool Destroying) {
  if (OnAnnotationLoaderStopped) OnAnnotationLoaderStopped(File, Destroying);
  if (!OnAllAnnotationLoadersStopped) return;
  for (int32_t I = 0; I < Count(); ++I) {
    auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(Files(I));
    if (Plus != nullptr && Plus->AnnotationsLoading()) return;
  }
  OnAllAnnotationLoadersStopped(this, Destroying);
}

void TCustomEDFFilesList::AnnotationLoaderStartedRelay(TCustomEDFPlusFile* File) {
  if (OnAnnotationLoaderStarted) OnAnnotationLoaderStarted(File);
}

}  // namespace quorvel

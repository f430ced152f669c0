// Manual analysis in the full program's window: entering and leaving it, the scoring file's
// name, creation and opening, the scoring tool windows and rows, applied annotations,
// selections in delta mode, saving, autosave and the check before the file is closed.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QToolButton>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

#include "foundation/Exceptions.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/FileOperations.h"
#include "foundation/FileStream.h"
#include "foundation/FileWriter.h"
#include "foundation/Format.h"
#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/Placeholders.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/Prompter.h"
#include "foundation/TemporaryFile.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingRanges.h"
#include "platform/os/PlatformOS.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/ScoringEpochGrid.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "recording/edf/AnnotationFileSave.h"
#include "recording/edf/EDFInfoString.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/edf/RollbackJournal.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/edf/UnreadAnnotations.h"
#include "recording/signals/CombinationDefinition.h"
#include "viewer/display/calibration/QVCustomCalibration.h"
#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"
#include "viewer/display/export/ConsensusHypnogramExport.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/helpers/QVLib.h"
#include "viewer/display/helpers/rows/RowGeometry.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/panels/QVCustomTimingPanel.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/scoring/FrmAddUserAnnotationList.h"
#include "viewer/shell/scoring/FrmShowSelectionPercentage.h"
#include "viewer/shell/scoring/FrmSleepStaging.h"
#include "viewer/shell/scoring/ManualAnalysisRules.h"
#include "viewer/shell/scoring/ScoringAnnotations.h"
#include "viewer/shell/scoring/ScoringKeys.h"
#include "viewer/shell/scoring/UserAnnotationResources.h"

namespace quorvel {

namespace {

// A resource text read as a stream.
class TScoringResourceStream final : public TStream {
 public:
  explicit TScoringResourceStream(std::string Text) : FText(std::move(Text)) {}
  int64_t Read(void* Buffer, int64_t Count) override {
    const int64_t N = std::clamp<int64_t>(static_cast<int64_t>(FText.size()) - FPosition, 0, Count);
    if (N > 0) std::copy_n(FText.data() + FPosition, N, static_cast<char*>(Buffer));
    FPosition += N;
    return N;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t Offset, TSeekOrigin Origin) override {
    const int64_t Base = Origin == TSeekOrigin::soBeginning ? 0
                         : Origin == TSeekOrigin::soCurrent ? FPosition
                                                            : static_cast<int64_t>(FText.size());
    FPosition = std::clamp<int64_t>(Base + Offset, 0, static_cast<int64_t>(FText.size()));
    return FPosition;
  }

 private:
  std::string FText;
  int64_t FPosition = 0;
};

// The refusal of the scoring file's stages at the start of scoring, said in its own box already: entering manual
// analysis ends without a second box.
class EScoringFileStagesRefused final : public EQuorvel {
 public:
  using EQuorvel::EQuorvel;
};

// Whether a list kind's file may be written: it exists and is writable, or its folder is.
bool ScoringListEditable(const std::string& FileName) {
  std::error_code Ec;
  if (std::filesystem::exists(FileName, Ec)) return ::access(FileName.c_str(), W_OK) == 0;
  return IsDirectoryWritable(ExtractFilePath(FileName));
}

// The temporary file a scoring file is written in beside Target before it takes Target's name:
// hidden, ".<name>.partial<n>", never ending in a recording's extension, so that one a crash
// leaves is not taken for a scoring file.
TTemporaryName ScoringTemporaryName(const std::string& Target) {
  return {PathJoin(ExtractFilePath(Target), "." + ExtractFileName(Target) + ".partial"), std::string()};
}

// Closes File and opens it again, read-only or for writing, reading all its annotations. A
// file that cannot be opened so is found out before it is closed (its work stays in memory)
// and raises with the reason in the system's words.
void ReopenScoringFile(TCustomEDFPlusFile& File, bool ReadOnly) {
  std::string Reason;
  const int Handle = OpenRegularFile(File.FileName(), ReadOnly ? O_RDONLY : O_RDWR, Reason);
  if (Handle < 0) throw EQuorvel("Cannot open file \"" + File.FileName() + "\": " + Reason);
  ::close(Handle);
  File.Close();
  File.SetReadOnly(ReadOnly);
  File.SetAnnotationLoadMode(AnnotationsAtOpening);
  File.Open();
}

// Whether every row of Rows reads consensus files alone (the window a consensus adds).
bool ShowsConsensusOnly(const TEDFCalibrationLinksList& Rows) {
  bool Any = false;
  for (int32_t R = 0; R < Rows.GetCount(); ++R) {
    const TEDFCalibrationToSignalsLink* Row = Rows.GetItem(R);
    for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
      const TCustomEDFCombiSignal* Signal = Row->GetSource(S)->GetCombiSignal();
      for (int32_t T = 0; Signal != nullptr && T < Signal->SourceCount(); ++T) {
        const TCustomEDFCombinationSignalSource* Term = Signal->GetSource(T);
        const TCustomBaseEDFFile* File = Term != nullptr ? Term->SourceFile() : nullptr;
        if (File == nullptr || !IsConsensusHypnogramFile(*File)) return false;
        Any = true;
      }
    }
  }
  return Any;
}

// One update of the screen for the length of a scope.
class TScoringScreenUpdate {
 public:
  explicit TScoringScreenUpdate(TQVCustomPanelContainer& Screen) : FScreen(Screen) { FScreen.BeginUpdate(); }
  ~TScoringScreenUpdate() { FScreen.EndUpdate(); }
  TScoringScreenUpdate(const TScoringScreenUpdate&) = delete;
  TScoringScreenUpdate& operator=(const TScoringScreenUpdate&) = delete;

 private:
  TQVCustomPanelContainer& FScreen;
};

// Where a new scoring file starts: at the scored recording's first sample, so that its clock agrees with the epochs
// it is scored on (its onsets count from that recording's header second, its record 0 at the first sample). Without
// a recording, at the earliest start of the open files: the open-files list's own start also reaches back to the
// earliest annotation of any file.
IHPDateTime ScoringFileStart(const TCustomEDFFilesList& Files, const TCustomBaseEDFFile* Recording) {
  if (Recording != nullptr)
    if (IHPDateTime First = TEDFplusTimeBase::OfFile(*Recording).FirstSample()) return First;
  IHPDateTime Earliest;
  for (int32_t I = 0; I < Files.Count(); ++I) {
    const IHPDateTime First = TEDFplusTimeBase::OfFile(*Files.Files(I)).FirstSample();
    if (First && (!Earliest || First->Compare(Earliest, opCmpLT))) Earliest = First;
  }
  return Earliest ? Earliest : Files.GetStartTime();
}

// The open file, first in list order, named as Default (a scorer's scoring file) in another
// folder, while Default itself is not open; empty when there is none.
std::string OpenCopyOfScoringFile(const std::vector<std::string>& Names, const std::string& Default) {
  if (Default.empty()) return {};
  const std::string Name = ExtractFileName(Default);
  for (const std::string& Open : Names)
    if (Open == Default || IsSameFile(Open, Default)) return {};
  for (const std::string& Open : Names)
    if (ExtractFileName(Open) == Name) return Open;
  return {};
}

// A digest of the annotations of File (text, signal, onset and duration of each, in list
// order): equal digests mean the same work.
uint64_t ScoringWorkDigest(TCustomEDFPlusFile& File) {
  uint64_t Hash = 14695981039346656037ULL;
  const auto Mix = [&Hash](const void* Bytes, size_t Size) {
    for (size_t I = 0; I < Size; ++I) {
      Hash ^= static_cast<const unsigned char*>(Bytes)[I];
      Hash *= 1099511628211ULL;
    }
  };
  TCustomEDFplusAnnotationList& List = File.Annotations();
  const int32_t Count = List.Count();
  Mix(&Count, sizeof Count);
  for (int32_t I = 0; I < Count; ++I) {
    const TEDFPlusAnnotation* A = List.Items(I);
    if (A == nullptr) continue;
    // As doubles: a long double's padding bytes hold nothing defined.
    const double Times[2] = {static_cast<double>(A->Onset()), static_cast<double>(A->Duration())};
    const int32_t Signal = A->AnnotationSignal();
    const uint64_t Length = A->Text().size();
    Mix(Times, sizeof Times);
    Mix(&Signal, sizeof Signal);
    Mix(&Length, sizeof Length);
    Mix(A->Text().data(), A->Text().size());
  }
  return Hash;
}

}  // namespace

TCustomEDFPlusFile* TFrmQuorvelMain_FullVersion::ScoringFile() const {
  const TQVEDFPanelXMLLayoutContainerGUI_FullVersion* C = FullContainer();
  return C != nullptr ? C->GetScoringFile() : nullptr;
}

int32_t TFrmQuorvelMain_FullVersion::ScoringAnnotationSignal() const {
  const TCustomEDFPlusFile* Scoring = ScoringFile();
  return Scoring != nullptr && !Scoring->AnnotationSignals().empty() ? Scoring->AnnotationSignals().front() : 0;
}

void TFrmQuorvelMain_FullVersion::InScoringOperation(const std::function<void()>& Fn) {
  const bool Was = FInScoringOperation;
  FInScoringOperation = true;
  try {
    Fn();
  } catch (...) {
    FInScoringOperation = Was;
    throw;
  }
  FInScoringOperation = Was;
}

// ---- Entering and leaving ----

bool TFrmQuorvelMain_FullVersion::EnterManualAnalysis(const std::string& Name, uint8_t Mode) {
  bool Ok = true;
  try {
    StopAutoSaveTimer();
    if (!AutoSaveScoringFile()) throw EQuorvel("The manual analysis file could not be saved");
    ReopenScoringFileReadOnly();
    // The recording scored from this login on: its first sample is where the epochs start.
    if (Mode == 1) ChooseScoredRecording();
    SelectScorer(Name);
    SetManualAnalysisMode(Mode);
  } catch (const EScoringFileStagesRefused&) {
    SetManualAnalysisMode(0);
    Ok = false;
  } catch (const std::exception& E) {
    MessageDlg(std::string("Unable to set manual analysis mode.\r\n\r\nErrorMessage:\r\n\r\n") + E.what(),
               TMsgDlgType::mtError, mbOK, "Error");
    SetManualAnalysisMode(0);
    Ok = false;
  }
  RestartAutoSaveTimer();
  return Ok;
}

void TFrmQuorvelMain_FullVersion::SelectScorer(const std::string& Name) {
  const std::string Trimmed = Trim(Name);
  if (Trimmed != FScorerName || ScoringFile() == nullptr) {
    ReopenScoringFileReadOnly();
    FScorerName = Trimmed;
    bool Opened = false;
    try {
      Opened = OpenScoringFile();
    } catch (...) {
      FScorerName.clear();
      throw;
    }
    if (!Opened) {
      FScorerName.clear();
      throw EQuorvel("Unable to open Manual Analysis File");
    }
  }
  TCustomEDFPlusFile* File = ScoringFile();
  if (File != nullptr && File->ReadOnly()) {
    const size_t Known = File->Errors().Count();
    ReopenWithoutRepeatedWarning(*File, [File] { ReopenScoringFile(*File, false); });
    ReportOpeningNotes(File->FileName(), File->Errors(), Known);
  }
  // Another program holding the file for writing leaves it read-only: scoring cannot save there.
  if (File != nullptr && File->ReadOnly())
    throw EQuorvel("The manual analysis file " + File->FileName() + " is in use by another program");
}

void TFrmQuorvelMain_FullVersion::ReopenScoringFileReadOnly() {
  TCustomEDFPlusFile* File = ScoringFile();
  if (File == nullptr) return;
  // A file that another program deleted, moved or replaced cannot be opened again: it stays
  // open as it is, and its work in memory with it (saved or copied when it leaves the list).
  if (!File->LeftItsName().empty()) return;
  StopAutoSaveTimer();
  try {
    ReopenWithoutRepeatedWarning(*File, [File] { ReopenScoringFile(*File, true); });
  } catch (...) {
    RestartAutoSaveTimer();
    throw;
  }
  RestartAutoSaveTimer();
}

std::string TFrmQuorvelMain_FullVersion::GetScoringFileName() {
  if (FScorerName.empty()) return {};
  const int32_t Index = FScorerList.IndexOfName(FScorerName);
  const std::string Ext = Index >= 0 ? FScorerList.GetUser(Index).FileExt() : std::string();
  if (!IsSafeScoringFileExt(Ext)) return {};
  std::string Stem = DefaultLayoutName();
  if (Stem.size() <= 1) {
    // The open files share no name (a scoring file saved under another name, recordings of
    // other names) or one of a single letter: the base name of the scoring files already open
    // is proposed, so that every scorer's file of the night goes by the same one.
    const std::string InUse = ScoringBaseNameInUse();
    if (!InUse.empty()) Stem = InUse;
    const std::string Prompt = "Please enter a basefilename\r\nThe manual analysis file of " + FScorerName +
                               " is named after it: basefilename_" + Ext + ".edf";
    // Any name that makes a file name is taken, one letter too; another is refused with the
    // reason and asked again.
    for (;;) {
      std::string Answer = Stem;
      if (!Prompter().InputQuery("Enter (unique) Manual Analysis Base Filename", Prompt, Answer)) return {};
      Stem = Trim(Answer);
      const std::string Refusal = ScoringBaseNameRefusal(Stem, Ext);
      if (Refusal.empty()) break;
      MessageDlg(Refusal, TMsgDlgType::mtError, mbOK, "Invalid basefilename");
    }
  }
  return ScoringFileNameFor(ManualAnalysisFolder(), Stem, Ext);
}

std::string TFrmQuorvelMain_FullVersion::ManualAnalysisFolder() {
  std::string Folder;
  std::string Reason;
  if (!TryGetSettingsDirectory(kvDirManualAnalysis, "", Folder, Reason))
    throw EQuorvel(SettingsDirectoryProblem("manual analysis folder", Folder, Reason) +
                   ".\r\n\r\nAn administrator chooses another folder in Tools > Options..., page System/Folders.");
  return Folder;
}

std::string TFrmQuorvelMain_FullVersion::NameAsOpened(const std::string& FileName) const {
  for (auto It = FSavedAsScoringFiles.rbegin(); It != FSavedAsScoringFiles.rend(); ++It)
    if (IsSameFileOrName(It->Name, FileName)) return It->Default;
  return FileName;
}

std::string TFrmQuorvelMain_FullVersion::ScoringBaseNameInUse() const {
  const std::string Folder = ManualAnalysisFolder();
  for (const std::string& Open : FilesList()->FileNames()) {
    const std::string Name = NameAsOpened(Open);
    const std::string Base = ExtractFileBaseName(Name);
    // A scorer's file is <base name>_<extension>.edf in the manual-analysis folder.
    for (int32_t U = 0; U < FScorerList.Count(); ++U) {
      const std::string Suffix = "_" + FScorerList.GetUser(U).FileExt();
      // The ending picks the stem; whether the file is the scorer's file decides the file itself.
      if (Base.size() <= Suffix.size() || !SameText(Base.substr(Base.size() - Suffix.size()), Suffix)) continue;
      std::string Stem = Base.substr(0, Base.size() - Suffix.size());
      if (IsSameFileOrName(ScoringFileNameFor(Folder, Stem, FScorerList.GetUser(U).FileExt()), Name)) return Stem;
    }
  }
  return {};
}

std::vector<TScoringFileOther> TFrmQuorvelMain_FullVersion::ScoringFileOthers() const {
  std::vector<TScoringFileOther> Others;
  TCustomEDFFilesList& Files = *FilesList();
  for (int32_t I = 0; I < Files.Count(); ++I)
    if (HoldsSignals(*Files.Files(I))) Others.push_back({Files.Files(I)->FileName(), "the open recording", false});
  // The other scorers' names of the base name this scorer's file goes by (the name it was saved from, for a copy
  // saved under another name).
  const int32_t Own = FScorerList.IndexOfName(FScorerName);
  const std::string OwnSuffix = "_" + (Own >= 0 ? FScorerList.GetUser(Own).FileExt() : std::string());
  const std::string Base = ExtractFileBaseName(NameAsOpened(FScoringFileName));
  const bool Named =
      Base.size() > OwnSuffix.size() && Base.compare(Base.size() - OwnSuffix.size(), OwnSuffix.size(), OwnSuffix) == 0;
  const std::string Stem = Named ? Base.substr(0, Base.size() - OwnSuffix.size()) : std::string();
  const std::string Folder = ManualAnalysisFolder();
  for (int32_t U = 0; U < FScorerList.Count(); ++U) {
    const TManualAnalysisUser& Scorer = FScorerList.GetUser(U);
    if (SameText(Scorer.Name(), FScorerName)) continue;
    const std::string What = "the manual analysis file of " + Scorer.Name();
    if (!Stem.empty()) Others.push_back({ScoringFileNameFor(Folder, Stem, Scorer.FileExt()), What, true});
    for (const TSavedAsScoringFile& Saved : FSavedAsScoringFiles)
      if (Saved.Scorer == Scorer.Name()) Others.push_back({Saved.Name, What, true});
  }
  return Others;
}

bool TFrmQuorvelMain_FullVersion::OpenScoringFile() {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  C.ScoringFileIndex = -1;
  if (FScorerName.empty()) return false;
  const std::vector<std::string> Names = FilesList()->FileNames();
  // A scoring file the scorer saved under another name stays theirs: the file still open, or,
  // for the recording it was saved from, the file that still exists.
  const auto SavedAs = [&](const std::string* Default) {
    for (auto It = FSavedAsScoringFiles.rbegin(); It != FSavedAsScoringFiles.rend(); ++It) {
      if (It->Scorer != FScorerName) continue;
      std::error_code Ec;
      const bool Usable = Default == nullptr
                              ? IndexOfSameFileOrName(It->Name, Names) >= 0
                              : IsSameFileOrName(It->Default, *Default) && std::filesystem::exists(It->Name, Ec);
      if (Usable) return It->Name;
    }
    return std::string();
  };
  FScoringFileName = SavedAs(nullptr);
  if (FScoringFileName.empty()) {
    const std::string Default = GetScoringFileName();
    FScoringFileName = SavedAs(&Default);
    if (FScoringFileName.empty()) {
      // A copy saved with Save As... under the scorer's own file name, opened beside the
      // recording after a restart, is the scorer's file: scoring goes on there. While the
      // scorer's own file exists too (the copy may be an archive opened to compare), the
      // scorer chooses.
      const std::string Copy = OpenCopyOfScoringFile(Names, Default);
      bool InCopy = !Copy.empty();
      if (InCopy) {
        std::error_code Ec;
        if (std::filesystem::exists(Default, Ec)) {
          const TModalResult Answer = AskScoringFileOrOpenCopy(Default, Copy);
          if (Answer == mrCancel) return false;
          InCopy = Answer == mrNo;
        }
      }
      if (InCopy) {
        FScoringFileName = Copy;
        FSavedAsScoringFiles.push_back({FScorerName, Default, FScoringFileName});
      } else {
        FScoringFileName = Default;
      }
    }
  }
  if (FScoringFileName.empty()) return false;
  // The scorer's file is never an open recording nor another scorer's file under a second name (a link, a hard link):
  // scoring would write into that file. Refused with the reason before anything is read or written.
  if (const std::string Refusal = ScoringFileIdentityRefusal(FScoringFileName, ScoringFileOthers()); !Refusal.empty())
    throw EQuorvel(Refusal);
  // The scorer's file may be open under any name that leads to it (a link, a hard link); one that only differs in
  // letter case is another file.
  int32_t Index = IndexOfSameFileOrName(FScoringFileName, Names);
  if (Index >= 0) {
    if (auto* File = dynamic_cast<TCustomEDFPlusFile*>(FilesList()->Files(Index)); File != nullptr) {
      if (const std::string Gone = File->LeftItsName(); !Gone.empty()) {
        // Taken away while it was open: written again from its work in memory, or (another
        // file stands at its name) left as it is, with the reason.
        if (!WriteScoringFileAgain(*File)) throw EQuorvel(Gone);
      } else {
        const size_t Known = File->Errors().Count();
        ReopenWithoutRepeatedWarning(*File, [File] { ReopenScoringFile(*File, false); });
        ReportOpeningNotes(File->FileName(), File->Errors(), Known);
      }
      C.ScoringFileIndex = Index;
    }
    return C.ScoringFileIndex >= 0;
  }
  std::error_code Ec;
  if (!std::filesystem::exists(FScoringFileName, Ec) && !CreateScoringFile(FScoringFileName)) {
    // No patient and recording information for a new file.
    MessageDlg("Unable to get valid EDF+ header info.\r\n\r\nPlease supply valid patient and recording information.",
               TMsgDlgType::mtError, mbOK, "EDF+ file info error");
    return false;
  }
  Index = FilesList()->Add(FScoringFileName, false, false, false);
  auto* File = Index >= 0 ? dynamic_cast<TCustomEDFPlusFile*>(FilesList()->Files(Index)) : nullptr;
  if (File == nullptr) {
    // Something else has the scoring file's name (a text, a plain EDF hypnogram): it is named, and left as it
    // is and closed again.
    std::string Reason;
    if (Index >= 0) {
      Reason = "it is a plain EDF file";
      FilesList()->Delete(Index);
    } else if (FilesList()->Errors().HasCode(flecInvalidFormat)) {
      Reason = TrimRight(FilesList()->Errors().GetText());
    } else {
      throw EQuorvel(TrimRight(FilesList()->Errors().GetText()));
    }
    throw EQuorvel("The manual analysis file " + FScoringFileName + " is not an EDF+ annotation file (" + Reason +
                   ").\r\n\r\nMove or rename that file to score this recording.");
  }
  ReportOpeningNotes(FScoringFileName, FilesList()->Errors());
  // The scoring file's annotations are read at once: scoring must not meet a loader.
  File->SetAnnotationLoadMode(AnnotationsAtOpening);
  C.ScoringFileIndex = Index;
  return C.ScoringFileIndex >= 0;
}

TModalResult TFrmQuorvelMain_FullVersion::AskScoringFileOrOpenCopy(const std::string& Own, const std::string& Copy) {
  // A copy saved with Save As... after a failed save may hold the latest work; an archive opened to compare
  // must not take new work: only the scorer can tell which.
  return Prompter().MessageDlg({TMsgDlgType::mtConfirmation,
                                "Two manual analysis files",
                                "The manual analysis file of " + FScorerName +
                                    " is in the manual analysis folder:\r\n" + Own +
                                    "\r\n\r\nA file of the same name from another folder is open:\r\n" + Copy +
                                    "\r\n\r\nWhich one do you want to score in?",
                                mbYes | mbNo | mbCancel,
                                0,
                                mbYes,
                                {{mbYes, "The manual analysis folder's"}, {mbNo, "The open one"}}});
}

const TCustomEDFPlusFile* TFrmQuorvelMain_FullVersion::ScoredPatientFile() const {
  TCustomEDFFilesList& Files = *FilesList();
  const TCustomBaseEDFFile* Scored = FullContainer()->ScoredRecording();
  if (Scored == nullptr) {
    // No recording: the one EDF+ file's fields, when every open file names one patient.
    TEDFFileObjectsList All(false);
    for (int32_t I = 0; I < Files.Count(); ++I) All.Add(Files.Files(I));
    if (PatientsOf(All).size() != 1) return nullptr;
    for (int32_t I = 0; I < Files.Count(); ++I)
      if (const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(Files.Files(I)); Plus != nullptr) return Plus;
    return nullptr;
  }
  if (const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(Scored); Plus != nullptr) return Plus;
  // A plain EDF recording holds no EDF+ fields: those of an EDF+ recording of its patient, when one is open.
  for (int32_t I = 0; I < Files.Count(); ++I) {
    const auto* Plus = dynamic_cast<const TCustomEDFPlusFile*>(Files.Files(I));
    if (Plus != nullptr && HoldsSignals(*Plus) &&
        SamePatientField(Plus->FileInfo().GetPatient(), Scored->FileInfo().GetPatient()))
      return Plus;
  }
  return nullptr;
}

void TFrmQuorvelMain_FullVersion::ChooseScoredRecording() {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  // The file of the first sampled row of the window scored on, else of the active window: the recording whose
  // signals the scoring page shows.
  std::string Name;
  for (const int32_t W : {ScoringPageWindow(), C.ActiveTimeWindow()}) {
    const TEDFCalibrationLinksList* Rows = C.IsValidWindow(W) ? C.GetCalibrationLinks(W) : nullptr;
    for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount() && Name.empty(); ++R) {
      const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
      for (int32_t S = 0; S < Row->GetSourceCount() && Name.empty(); ++S) {
        const TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(S);
        const TCustomEDFCombiSignal* Signal = Source->IsAnnotationSource() ? nullptr : Source->GetCombiSignal();
        for (int32_t T = 0; Signal != nullptr && T < Signal->SourceCount() && Name.empty(); ++T) {
          const TCustomEDFCombinationSignalSource* Term = Signal->GetSource(T);
          const TCustomBaseEDFFile* File = Term != nullptr ? Term->SourceFile() : nullptr;
          if (File != nullptr && HoldsSignals(*File)) Name = File->FileName();
        }
      }
    }
    if (!Name.empty()) break;
  }
  // No signal on those pages: the first recording of the patient the screen names.
  const std::string Shown = C.GetDisplayedPatientID();
  TCustomEDFFilesList& Files = *FilesList();
  for (int32_t I = 0; I < Files.Count() && Name.empty() && !Shown.empty(); ++I) {
    const TCustomBaseEDFFile* File = Files.Files(I);
    if (HoldsSignals(*File) && SamePatientField(File->FileInfo().GetPatient(), Shown)) Name = File->FileName();
  }
  C.SetScoredRecordingName(Name);
}

bool TFrmQuorvelMain_FullVersion::CreateScoringFile(const std::string& FileName) {
  // The fields of the scored recording: never those of another patient whose recording or scoring is open beside
  // it. A recording without EDF+ fields of its own is asked for, the scored recording's patient proposed.
  std::string Patient, Recording;
  if (const TCustomEDFPlusFile* Fields = ScoredPatientFile(); Fields != nullptr) {
    Patient = Fields->FileInfo().GetPatient();
    Recording = Fields->FileInfo().GetRecording();
  } else if (!AskPatientRecording(Patient, Recording)) {
    return false;
  }
  std::error_code DirError;
  std::filesystem::create_directories(ExtractFilePath(FileName), DirError);
  // Written in a temporary file in the same folder and linked into place whole: a crash
  // leaves no half file, and a file that appeared meanwhile is opened, never overwritten.
  TTemporaryFile Temporary(ScoringTemporaryName(FileName));
  {
    TEDFplusFile File;
    File.UseTemporaryFile(Temporary, FileName);
    File.CreateNew(0, true);
    TCustomEDFFileInfo& Info = File.FileInfo();
    Info.SetPatient(Patient);
    Info.SetRecording(Recording);
    Info.SetRecordingAdditional(FScoringMethod == 1 ? "SleepScoring=AASM2007" : "SleepScoring=R&K");
    // Onsets count from the scored recording's header second; its first sample a fraction later is record 0's
    // onset.
    SetEDFStartTime(File, ScoringFileStart(*FilesList(), FullContainer()->ScoredRecording()));
    Info.SetRecordDuration(0);
    File.SignalInfo(0).SetSamplesPerRecord(8192);
    File.Flush();
    File.WriteDataRecord(0);
    if (!File.SaveAnnotations() && File.Annotations().IsModified())
      throw EQuorvel("The new manual analysis file could not be written");
    File.Close();
  }
  if (!Temporary.Sync()) throw EQuorvel("The new manual analysis file could not be written to disk");
  // Another program may have made the file meanwhile: that one is opened. Any other failure is said.
  std::string Error;
  if (!Temporary.MoveTo(FileName, false, Error) && errno != EEXIST)
    throw EQuorvel("The new manual analysis file could not be written: " + Error);
  return true;
}

// ---- Manual analysis mode ----

void TFrmQuorvelMain_FullVersion::SetManualAnalysisMode(uint8_t Mode) {
  if (Mode == FManualAnalysisMode) return;
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  const TScoringScreenUpdate Update(C);
  if (!AutoSaveScoringFile() && Mode == 0) {
    // The file is reopened read-only below, which drops what could not be saved: a copy keeps it.
    if (TCustomEDFPlusFile* File = ScoringFile(); File != nullptr && HasUnsavedWork(*File)) {
      const std::string Copy = WriteRecoveryCopy(*File);
      MessageDlg(Copy.empty() ? std::string("The manual analysis could not be saved, nor copied.")
                              : "The manual analysis could not be saved.\r\n\r\nA copy is in " + Copy,
                 TMsgDlgType::mtError, mbOK, "Error saving manual analysis");
    }
  }
  C.SetScoringRow(nullptr);
  if (Mode == 0) ReopenScoringFileReadOnly();
  FreeScoringTools();
  FManualAnalysisMode = Mode;
  C.SetAnalysisMode(Mode);
  C.SetScoringAnnotationFileIndex(-1);
  C.SetScoringAnnotationSignalIndex(-1);
  C.ScoringFileIndex = Mode == 0 ? -1 : C.ScoringFileIndex;
  if (Mode == 0) {
    AutoSaveScoringFile();
    SetScoringMethod(IsAASMSleepAnalysisMode() ? 1 : 0);
  } else {
    // The one reading of the scoring file's stages decides whether scoring may start and on which epochs. Scoring
    // writes its stages on the epochs of the scored recording's first sample (the screen's grid), so the stages'
    // grid must also pass through it. Refused before the scoring tools and rows are made, so that the file's
    // annotations stay as they are and its row draws no stages of another length: stages without a duration with
    // the error box of entering manual analysis alone, any other refusal with the epoch error box alone, which names
    // the file, the stage and the place, says what is off (the box blames the epoch duration only where the
    // durations fit no epoch) and what the scorer can do. Overlapping stages are scored over (the later one
    // counts, and a stage scored there replaces them); the scoring row says where they lie. The stages of every
    // annotation signal are read, as the report reads them.
    const int32_t Setting = GetEpochDuration();
    int32_t Epoch = 0;
    if (TCustomEDFPlusFile* File = ScoringFile()) {
      // A file whose annotations were not read whole is not scored in: its stages would be scored over as if the
      // unread records held none, and saves would write around records they cannot rewrite.
      if (const std::string Unread = UnreadAnnotationsRefusal(*File, TAnnotationsUse::Scoring, true); !Unread.empty()) {
        C.SetAnalysisMode(0);
        throw EQuorvel(Unread);
      }
      TScoringEpochGrid Grid = C.EpochGrid();
      TSleepStageEpochs Epochs;
      std::vector<std::string> Texts;
      if (!ReadSleepStageEpochs(SleepStageMarksOf(File->Annotations(), -1, nullptr, &Texts), Setting, Epochs) ||
          !RequireSleepStageGridThrough(Epochs, Grid.Origin)) {
        const std::string Refusal = ScoringFileStagesRefusal(Epochs, File->FileName(), Texts, Setting);
        if (Epochs.Fault == TSleepStageEpochsFault::NoDuration) throw EQuorvel(Refusal);
        MessageDlg(Refusal, TMsgDlgType::mtError, mbOK, "Hypnogram epoch duration error");
        // Scoring over a file whose stages do not fit would write stages of another length or on other epochs:
        // manual analysis ends altogether, with nothing more to say.
        C.SetAnalysisMode(0);
        throw EScoringFileStagesRefused(SleepStageEpochsFaultText(Epochs, File->FileName()));
      }
      Epoch = Epochs.Epoch;
      // The reading takes stages within half a millisecond of the grid (onsets such as 29.9996 s that other
      // programs write) as on it; the scoring edits work on the grid itself, so each stage is put now on the grid
      // line the reading placed it on, through the gate of every stage edit. Otherwise scoring an epoch beside one
      // would leave a sliver of it that no reader reads.
      if (Epoch > 0 && !File->ReadOnly()) {
        Grid.Epoch = Epoch;
        EditSleepStages(File->Annotations(), Grid, File->FileName(),
                        [](TCustomEDFplusAnnotationList&, const TSleepStageEditPass&) { return true; });
      }
    }
    StartScoringTools();
    // The page goes on the epochs of the file being opened, not on those of the scoring before
    // it (20-s epochs, say, where this file holds 30-s ones). Without stages, the setting's epoch where a
    // scoring may have it: what is scored must read again.
    if (Epoch < 1) Epoch = ScoringEpochOf(Setting);
    C.SetEpochDuration(Epoch);
    C.AlignScoringPage(C.ActiveTimeWindow());
    TEDFSourceDataToScreenSignalLink* Row = AddScoringRows();
    if (Row == nullptr) throw EQuorvel("Unable to add Manual Analysis Signal to screen");
    C.SetScoringRow(Row);
    if (TEDFCalibrationToSignalsLink* R = Row->Row(); R != nullptr && !R->GetShowAsHypnogram())
      R->SetShowAsHypnogram(true);
    ApplySidePanelWidths();
    // The login leaves the page scored on active, one epoch long: not a window added meanwhile (a
    // consensus adds one over the whole night), where the first stage would ask about the night.
    if (const int32_t Page = ScoringPageWindow(); Page >= 0 && Page != C.ActiveTimeWindow()) {
      C.SetActiveTimeWindow(Page);
      C.AlignScoringPage(Page);
    }
    const int32_t W = C.ActiveTimeWindow();
    if (TQVCustomFilePanel* Page = C.GetFilePanel(W); Page != nullptr && Page->PageStart() && Page->PageEnd())
      C.SetTimeWindowPeriod(W, Page->PageStart(), Page->PageEnd());
    // Every signal row, the page scored on among them, shows as bars the scoring file's events
    // marked over it (tagged with its label), where they can be selected.
    C.SetScoringAnnotationSignalIndex(ScoringAnnotationSignal());
    C.SetScoringAnnotationFileIndex(C.ScoringFileIndex);
    CheckScoringMethod();
  }
  UpdateMenus();
}

void TFrmQuorvelMain_FullVersion::ApplySidePanelWidths() {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  const auto Left = static_cast<double>(ReadRangedSetting(GetSettings(), kvSleepAnalysisTimeWindowSidePanelWidthLeft));
  const auto Right =
      static_cast<double>(ReadRangedSetting(GetSettings(), kvSleepAnalysisTimeWindowSidePanelWidthRight));
  for (int32_t W = 0; W < C.GetTimeWindowCount(); ++W) {
    TQVCustomFilePanel* Page = C.GetFilePanel(W);
    if (Page == nullptr) continue;
    const bool Whole = Page->PageStart() && Page->PageEnd() && Page->FirstStartTime() && Page->LastEndTime() &&
                       Page->PageStart()->SecondsSince(Page->FirstStartTime()) == 0 &&
                       Page->PageEnd()->SecondsSince(Page->LastEndTime()) == 0;
    // The consensus window keeps its row alone: no scoring panels beside it either.
    const TEDFCalibrationLinksList* Rows = C.GetCalibrationLinks(W);
    if (Whole || (Rows != nullptr && ShowsConsensusOnly(*Rows))) continue;
    Page->SetSidePanelWidthLeft(Left);
    Page->SetSidePanelWidthRight(Right);
    Page->SetSidePanelsEnabled(true);
  }
}

void TFrmQuorvelMain_FullVersion::CheckScoringMethod() {
  const int32_t Default = IsAASMSleepAnalysisMode() ? 1 : 0;
  const int32_t Method = SleepScoringModeOfFile(ScoringFile(), Default);
  if (Method != 0 && Method != 1) throw EQuorvel("Unhandled sleep staging mode");
  SetScoringMethod(static_cast<uint8_t>(Method));
  if (Method != Default) {
    MessageDlg(Format("You are now analysing this recording using the \"%s\" \r\nsleep analysis method. This is not "
                      "the program default method.",
                      {Method == 0 ? std::string("R&K") : std::string("AASM 2007")}),
               TMsgDlgType::mtWarning, mbOK, "Not the default manual sleep analysis method");
  }
}

void TFrmQuorvelMain_FullVersion::SetScoringMethod(uint8_t Method) {
  FScoringMethod = Method;
  if (FManualAnalysisMode != 0) {
    FreeScoringTools();
    StartScoringTools();
  }
}

void TFrmQuorvelMain_FullVersion::ScoringFileLost(uint8_t Mode) {
  const bool Was = FManualAnalysisMode != 0;
  SetManualAnalysisMode(Mode);
  if (Was && Mode == 0)
    MessageDlg(
        "Analysis mode has been disabled because of a screen layout change.\r\n\r\nTo enable analysis again, "
        "please use the Analysis menu.",
        TMsgDlgType::mtInformation, mbOK, "Analysis mode disabled");
}

// ---- Scoring tools ----

void TFrmQuorvelMain_FullVersion::StartScoringTools() {
  FreeScoringTools();
  if (FManualAnalysisMode != 1) return;
  auto* Percentage = new TFrmShowSelectionPercentage(this);
  Percentage->setWindowFlag(Qt::Tool);
  Percentage->installEventFilter(this);
  FFrmShowSelectionPercentage = Percentage;
  auto* Pad = new TFrmSleepStaging(this);
  Pad->setWindowFlag(Qt::Tool);
  Pad->installEventFilter(this);
  Pad->SetScoringMethod(FScoringMethod);
  Pad->SetOnUseAnnotation([this](QObject*, TUserAnnotationListItem* Item) {
    GuardCall("FrmQuorvelMain_FullVersion", "ApplyUserAnnotation", [&] { ApplyUserAnnotation(Item); });
  });
  FFrmSleepStaging = Pad;
  auto* Palette = new TFrmAddUserAnnotationList(this);
  Palette->setWindowFlag(Qt::Tool);
  Palette->installEventFilter(this);
  Palette->ExecDialog = ExecDialog;
  Palette->SetContainerDragging(FullContainer()->IsDragging());
  // Keys the palette has no item for reach the screen, as if it had the focus.
  Palette->KeyDownSink = [this](uint16_t& Key, TShiftState Shift, bool) {
    TQVEDFPanelXMLLayoutContainerGUI_FullVersion* Screen = FullContainer();
    if (Screen == nullptr) return;
    if (Screen->IsDragging()) {
      Key = 0;
      return;
    }
    Screen->DoKeyDown(Key, Shift);
  };
  FFrmAddUserAnnotations = Palette;
  {
    const std::string Resource = DefaultUserAnnotationsResource(FScoringMethod);
    TScoringResourceStream Stream(UserAnnotationResourceText(Resource));
    if (!Palette->LoadListFromStream(ualtProgramDefault, &Stream))
      MessageDlg(Format("There was an error reading the %s Annotations file", {std::string("Default")}),
                 TMsgDlgType::mtError, mbOK, "Invalid XML file.");
  }
  const std::string Lab = GetLaboratoryAnnotationsFileName(), User = GetUserAnnotationsFileName();
  std::error_code Ec;
  if (std::filesystem::exists(Lab, Ec) && !Palette->LoadListFromFile(ualtLaboratory, Lab))
    MessageDlg(Format("There was an error reading the %s Annotations file", {std::string("Laboratory")}),
               TMsgDlgType::mtError, mbOK, "Invalid XML file.");
  if (std::filesystem::exists(User, Ec) && !Palette->LoadListFromFile(ualtUser, User))
    MessageDlg(Format("There was an error reading the %s Annotations file", {std::string("User")}),
               TMsgDlgType::mtError, mbOK, "Invalid XML file.");
  Palette->SetListEditable(ualtLaboratory, ScoringListEditable(Lab));
  Palette->SetListEditable(ualtUser, ScoringListEditable(User));
  const TScoringPaletteAction& Delta = cDeltaPaletteAction;
  Palette->AddAction(Delta.Text, Delta.ActionId, Delta.Hint, Delta.Sticky, Delta.ShortCut);
  Palette->OnSaveList = [this](QObject*, TUserAnnotationsListType Kind, bool& Handled) {
    GuardCall("FrmQuorvelMain_FullVersion", "SaveUserAnnotationList", [&] { SaveUserAnnotationList(Kind, Handled); });
  };
  Palette->OnUseAnnotation = [this](QObject*, TUserAnnotationListItem* Item) {
    GuardCall("FrmQuorvelMain_FullVersion", "ApplyUserAnnotation", [&] { ApplyUserAnnotation(Item); });
  };
  // Bottom right of the last window's page, 10 pixels inside.
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  QWidget* Anchor = C.GetTimeWindowCount() > 0 ? static_cast<QWidget*>(C.GetFilePanel(C.GetTimeWindowCount() - 1))
                                               : static_cast<QWidget*>(&C);
  const QPoint Corner = Anchor->mapToGlobal(QPoint(Anchor->width(), Anchor->height()));
  Palette->move(Corner.x() - Palette->width() - 10, Corner.y() - Palette->height() - 10);
  Palette->show();
  activateWindow();
}

void TFrmQuorvelMain_FullVersion::FreeScoringTools() {
  const char* Current = "";
  try {
    // Each window stops reporting to this one before it goes.
    const auto Release = [this](QWidget* Tool) {
      if (Tool == nullptr) return;
      Tool->removeEventFilter(this);
      delete Tool;
    };
    Current = "FFrmShowSelectionPercentage";
    Release(FFrmShowSelectionPercentage.data());
    FFrmShowSelectionPercentage = nullptr;
    Current = "FFrmSleepStaging";
    Release(FFrmSleepStaging.data());
    FFrmSleepStaging = nullptr;
    Current = "FFrmAddUserAnnotations";
    Release(FFrmAddUserAnnotations.data());
    FFrmAddUserAnnotations = nullptr;
  } catch (const std::exception&) {
    MessageDlg(std::string("Error freeing scoring forms\r\n\r\n") + Current, TMsgDlgType::mtError, mbOK, "Exception");
  }
  FDeltaMode = false;
}

void TFrmQuorvelMain_FullVersion::PercentageWindowClosed() {
  TUserAnnotationListItem Item;
  Item.ActionId = 1000;
  Item.ListKind = ualtTemporary;
  ApplyUserAnnotation(&Item);
  if (TQVCustomFilePanel* Page = ActiveFilePanel(); Page != nullptr) {
    Page->ClearSelections();
    Page->update();
  }
}

// ---- Rows ----

int32_t TFrmQuorvelMain_FullVersion::ScoringHypnogramWindow() const {
  const TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  const std::string Stages = TEDFplusAllSleepAnnotations::Class().RegExpr();
  const int32_t Signal = ScoringAnnotationSignal();
  for (int32_t W = 0; W < C.GetTimeWindowCount(); ++W) {
    const TEDFCalibrationLinksList* Rows = C.GetCalibrationLinks(W);
    for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) {
      const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
      if (Row->GetSamplesCombiSignalCount() > 0 || !Row->GetShowAsHypnogram()) continue;
      for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
        const TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(S);
        const TCustomEDFCombiSignal* Combination = Source->GetCombiSignal();
        if (Source->IsAnnotationSource() && Combination != nullptr &&
            CombinationUsesSignal(Combination->Definition(), C.ScoringFileIndex, Signal) &&
            SameText(Combination->FilterText(), Stages))
          return W;
      }
    }
  }
  return -1;
}

int32_t TFrmQuorvelMain_FullVersion::ChooseAnalysisWindow() const {
  const TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  // A scorer's rows stay where they are, whatever windows were added meanwhile (a consensus
  // adds one that holds annotations only): the window of the scorer's hypnogram comes first.
  int32_t W = ScoringHypnogramWindow();
  if (W >= 0) return W;
  // A scorer's first rows go beside the other hypnograms (the recording's own, other scorers'): the window that
  // shows one over the longest period (the whole night, not the page), else the first window of annotations only,
  // else of two hours or more, else the active one; never a window that shows a consensus alone (of annotations
  // only, over the whole night) while there is another.
  int32_t Hypnograms = -1, AnnotationsOnly = -1, Long = -1, Other = -1;
  const auto ShowsHypnogram = [](const TEDFCalibrationLinksList& Rows) {
    for (int32_t R = 0; R < Rows.GetCount(); ++R)
      if (Rows.GetItem(R)->GetShowAsHypnogram()) return true;
    return false;
  };
  for (int32_t A = 0; A < C.GetTimeWindowCount(); ++A) {
    const TEDFCalibrationLinksList* Rows = C.GetCalibrationLinks(A);
    if (Rows != nullptr && ShowsConsensusOnly(*Rows)) continue;
    const long double Duration = C.GetFilePanel(A)->GetDuration();
    if (Rows != nullptr && ShowsHypnogram(*Rows) &&
        (Hypnograms < 0 || Duration > C.GetFilePanel(Hypnograms)->GetDuration()))
      Hypnograms = A;
    if (AnnotationsOnly < 0 && Rows != nullptr && Rows->GetCount() > 0 && Rows->GetSamplesCombiSignalCount() == 0)
      AnnotationsOnly = A;
    if (Long < 0 && Duration >= 7200) Long = A;
    if (Other < 0 || A == C.ActiveTimeWindow()) Other = A;
  }
  W = Hypnograms >= 0 ? Hypnograms : AnnotationsOnly >= 0 ? AnnotationsOnly : Long >= 0 ? Long : Other;
  if (W < 0) W = C.ActiveTimeWindow();
  return C.IsValidWindow(W) ? W : -1;
}

int32_t TFrmQuorvelMain_FullVersion::ScoringPageWindow() const {
  const TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  const auto Page = [&C](int32_t W) -> long double {
    const TEDFCalibrationLinksList* Rows = C.IsValidWindow(W) ? C.GetCalibrationLinks(W) : nullptr;
    if (Rows == nullptr || Rows->GetSamplesCombiSignalCount() == 0) return -1;
    const long double Seconds = C.GetFilePanel(W)->GetDuration();
    return Seconds > 0 && Seconds <= StageWithoutQuestionSeconds ? Seconds : -1;
  };
  if (Page(C.ActiveTimeWindow()) > 0) return C.ActiveTimeWindow();
  int32_t Shortest = -1;
  for (int32_t W = 0; W < C.GetTimeWindowCount(); ++W)
    if (Page(W) > 0 && (Shortest < 0 || Page(W) < Page(Shortest))) Shortest = W;
  return Shortest >= 0 ? Shortest : ChooseAnalysisWindow();
}

TEDFSourceDataToScreenSignalLink* TFrmQuorvelMain_FullVersion::FindOrAddAnnotationRow(const std::string& Filter,
                                                                                      bool HypnogramOnly,
                                                                                      int32_t Height,
                                                                                      const std::string& Label) {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  if (C.ScoringFileIndex < 0) return nullptr;
  const int32_t W = ChooseAnalysisWindow();
  if (W < 0) {
    MessageDlg("Unable to select a TimePanel to display analysis signal", TMsgDlgType::mtError, mbOK, "Program Error");
    return nullptr;
  }
  // The row shows the scoring file's first annotation signal, which comes after any ordinary
  // signals the file holds.
  const int32_t Signal = ScoringAnnotationSignal();
  const auto Find = [&](int32_t In) -> TEDFSourceDataToScreenSignalLink* {
    const TEDFCalibrationLinksList* Rows = C.GetCalibrationLinks(In);
    for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) {
      TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
      // Rows of sampled signals are passed over. The kind of the combinations decides, not the
      // kind drawn: a hypnogram reads annotations and is drawn as a sampled signal.
      if (Row->GetSamplesCombiSignalCount() > 0) continue;
      for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
        TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(S);
        const TCustomEDFCombiSignal* Combination = Source->GetCombiSignal();
        if (!Source->IsAnnotationSource() || Combination == nullptr) continue;
        // Only a row of this scoring file is one of its scoring rows: another scorer's row with
        // the same filter stays that scorer's.
        if (!CombinationUsesSignal(Combination->Definition(), C.ScoringFileIndex, Signal)) continue;
        if (SameText(Combination->FilterText(), Filter) && (!HypnogramOnly || Row->GetShowAsHypnogram())) return Source;
      }
    }
    return nullptr;
  };
  // A scoring row stays in the window it is in: the chosen window is searched first, then the
  // others, and only a row found nowhere is added.
  if (TEDFSourceDataToScreenSignalLink* Found = Find(W)) return Found;
  for (int32_t Other = 0; Other < C.GetTimeWindowCount(); ++Other)
    if (Other != W)
      if (TEDFSourceDataToScreenSignalLink* Found = Find(Other)) return Found;
  TEDFSourceDataToScreenSignalLink* Added = C.AddSignal(
      W, std::to_string(C.ScoringFileIndex) + ":(+" + std::to_string(Signal) + ")", -1, Height > 0 ? Height : 0);
  if (Added == nullptr) return nullptr;
  if (TCustomEDFCombiSignal* Combination = Added->GetCombiSignal(); Combination != nullptr)
    Combination->SetFilterText(Filter);
  if (TCustomPanelSignal* Drawn = Added->GetPanelSignal(); Drawn != nullptr) Drawn->SetColor(clRed);
  if (TQVBufferedAnnotationSignal* Bars = Added->GetAnnotationPanelSignal(); Bars != nullptr)
    Bars->Font().Color = clBlack;
  if (TQVEDFCalibration* Calibration = Added->GetCalibration(); Calibration != nullptr) {
    Calibration->SetAnnotationOrientation(aoPiled);
    if (!Label.empty()) Calibration->SetLabel(Label);
  }
  Added->SetNeedsReload(true);
  C.RefreshScoringAnnotations();
  return Added;
}

TEDFSourceDataToScreenSignalLink* TFrmQuorvelMain_FullVersion::AddScoringRows() {
  if (FManualAnalysisMode != 1) return nullptr;
  TEDFSourceDataToScreenSignalLink* S =
      FindOrAddAnnotationRow(TEDFplusAllSleepAnnotations::Class().RegExpr(), true, -1, "");
  if (S == nullptr) return nullptr;
  if (TEDFCalibrationToSignalsLink* Row = S->Row(); Row != nullptr && !Row->GetShowAsHypnogram())
    Row->SetShowAsHypnogram(true);
  // The scorer's hypnogram says whose it is: the window may show the recording's own and other
  // scorers' hypnograms beside it. A row found again (a layout saved while scoring, brought to
  // this scorer's file) takes this scorer's name too.
  if (TQVEDFCalibration* Calibration = S->GetCalibration(); Calibration != nullptr && !FScorerName.empty())
    Calibration->SetLabel("Hypnogram (" + FScorerName + ")");
  // The event rows are one and a half lines of label text high.
  const int32_t H = static_cast<int32_t>(std::ceil(TextMeasurer().TextExtent(TFont(), "Xy").cy * 1.5));
  // The event rows show bars only, three quarters of the row high, so that a night of events
  // stays readable in a thin row.
  // Like the hypnogram, each event row says whose it is, so that it keeps saying so once
  // another scorer scores beside it.
  const auto StyleEventRow = [this](TEDFSourceDataToScreenSignalLink& Row, const std::string& Label, TColor BarColor,
                                    TColor TextColor) {
    // A row found shown as a hypnogram has no bars to style.
    if (auto* Bars = dynamic_cast<TQVBufferedAnnotationSignal*>(Row.GetPanelSignal()); Bars != nullptr) {
      Bars->SetColor(BarColor);
      Bars->Font().Color = TextColor;
      Bars->SetShowText(false);
    }
    if (TQVEDFCalibration* Calibration = Row.GetCalibration(); Calibration != nullptr) {
      Calibration->SetAnnotationHeightPercentage(75);
      if (!FScorerName.empty()) Calibration->SetLabel(Label + " (" + FScorerName + ")");
    }
    Row.SetNeedsReload(true);
  };
  const std::string LMFilter = TEDFplusLMAnnotations::Class().RegExpr();
  const std::string RespFilter = TEDFplusApneaAnnotations::Class().RegExpr();
  TEDFSourceDataToScreenSignalLink* L = FindOrAddAnnotationRow(LMFilter, false, H, "LMs");
  if (L != nullptr) StyleEventRow(*L, "LMs", clGreen, clBlack);
  TEDFSourceDataToScreenSignalLink* R = FindOrAddAnnotationRow(RespFilter, false, H, "Resp.Events");
  if (R != nullptr) StyleEventRow(*R, "Resp.Events", clBlue, clWhite);
  // The event rows of this and of earlier scorers keep their height of one and a half lines:
  // the rows added after them must not squeeze them until their labels no longer fit. The
  // other rows share the rest.
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  const int32_t W = L != nullptr && R != nullptr && L->Row() != nullptr ? L->Row()->GetWindowIndex() : -1;
  const TEDFCalibrationLinksList* Rows = C.IsValidWindow(W) ? C.GetCalibrationLinks(W) : nullptr;
  if (TQVCustomSignalCalibrationPanel* Labels = Rows != nullptr ? C.GetCalibrationPanel(W) : nullptr) {
    std::vector<int32_t> Heights;
    for (int32_t I = 0; I < Rows->GetCount(); ++I) {
      const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(I);
      bool Event = Row->GetSamplesCombiSignalCount() == 0 && !Row->GetShowAsHypnogram() && Row->GetSourceCount() > 0;
      for (int32_t K = 0; Event && K < Row->GetSourceCount(); ++K) {
        const TCustomEDFCombiSignal* Combination = Row->GetSource(K)->GetCombiSignal();
        Event = Row->GetSource(K)->IsAnnotationSource() && Combination != nullptr &&
                (SameText(Combination->FilterText(), LMFilter) || SameText(Combination->FilterText(), RespFilter));
      }
      Heights.push_back(Event ? H : -1);
    }
    // Every other row keeps room for its label: the window grows for them while the others keep theirs, and they
    // share what the event rows leave in proportion to their heights, a row squeezed below its label counting as
    // high as the label. Where the windows cannot make that room, the rows share what there is.
    int64_t EventRows = 0, LabelRows = 0;
    std::vector<long double> Weights;
    std::vector<int64_t> Needs;
    for (int32_t I = 0; I < Rows->GetCount() && I < Labels->GetCalibrationCount(); ++I) {
      if (Heights[static_cast<size_t>(I)] > 0) {
        EventRows += H;
        continue;
      }
      const int32_t Room = Labels->GetCalibration(I)->LabelRoom();
      LabelRows += Room;
      Needs.push_back(Room);
      Weights.push_back(std::max(Labels->GetCalibration(I)->Height(), std::max(Room, 1)));
    }
    std::vector<int64_t> Shares;
    if (Rows->GetCount() == Labels->GetCalibrationCount() && !Needs.empty() &&
        C.GrowWindowRows(W, static_cast<int32_t>(std::min<int64_t>(EventRows + LabelRows, INT32_MAX))) &&
        ShareRowHeights(Labels->GetRowsHeight() - EventRows, Weights, Needs, Shares)) {
      size_t K = 0;
      for (int32_t& Height : Heights)
        if (Height <= 0) Height = static_cast<int32_t>(Shares[K++]);
    }
    Labels->SetRowHeights(Heights);
  }
  return S;
}

// ---- Applying user annotations ----

TQVCustomFilePanel* TFrmQuorvelMain_FullVersion::ActiveFilePanel() const {
  const TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  return C.IsValidWindow(C.ActiveTimeWindow()) ? C.GetFilePanel(C.ActiveTimeWindow()) : nullptr;
}

void TFrmQuorvelMain_FullVersion::ApplyUserAnnotation(TUserAnnotationListItem* Item) {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  if (Item == nullptr || C.AnalysisMode() != 1) return;
  const int32_t Action = Item->ActionId;
  InScoringOperation([&] {
    if (Action < 0) {
      ApplyPlainAnnotation(*Item);
    } else if (Action <= 7) {
      ApplyStage(Action);
    } else if (Action == 10 || Action == 11) {
      C.Autopage = Action == 11;
    } else if (Action == 1000) {
      TQVCustomFilePanel* Page = ActiveFilePanel();
      const bool On = !FDeltaMode && Page != nullptr && Page->Selections().Count() > 0;
      // The row of the first selection, taken before switching clears the selections.
      const int32_t Middle = On ? (Page->Selections().GetItem(0)->Top + Page->Selections().GetItem(0)->Bottom) / 2 : -1;
      SetDeltaMode(On);
      if (FDeltaMode) {
        if (Palette() != nullptr) Palette()->LockItemByActionId(1000);
        C.DeltaRow = C.RowAtY(C.ActiveTimeWindow(), Middle);
      } else {
        C.ClearAnnotationSelection(C.ActiveTimeWindow());
        if (Page != nullptr) Page->update();
      }
    } else if (Action == 1001 || Action == 1002) {
      SBLockedAnnotation->setEnabled(Action == 1001);
    }
  });
  if (Action != 1000 && Action != 1001 && Action != 1002) SetDeltaMode(false);
}

void TFrmQuorvelMain_FullVersion::ApplyStage(int32_t ActionId) {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  static const char Stages[] = {'W', '1', '2', '3', '4', 'R', 'M', '?'};
  if (C.IsWindowEpochAligned(ActiveFilePanel())) {
    const TScoringScreenUpdate Update(C);
    C.AssignSleepStage(Stages[ActionId]);
    C.RefreshScoringAnnotations();
    return;
  }
  const std::string Epoch = std::to_string(C.EpochDuration());
  if (MessageDlg("You are trying to assign a sleep stage to a time window that is not aligned to the " + Epoch +
                     "s epoch duration.\r\n\r\nDo you want to align the current active window to the " + Epoch +
                     "s epoch duration?\r\n(You will have to assign the sleep stage again)",
                 TMsgDlgType::mtError, mbYesNo, "Epoch alignment error") == mrYes)
    C.AlignWindowToEpoch(C.ActiveTimeWindow());
}

void TFrmQuorvelMain_FullVersion::ApplyPlainAnnotation(TUserAnnotationListItem& Item) {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  if (TSelectedAnnotation* Selected = C.SelectedAnnotation(); Selected != nullptr) {
    try {
      // The text a used item gives the selected annotation, its tag kept; a text that makes or unmakes a stage passes
      // the gate of stage edits, which finds the annotation in its trial copy by identity.
      TCustomEDFPlusFile* File = ScoringFile();
      if (File == nullptr) return;
      TEDFPlusAnnotation& A = *Selected->Annotation;
      if (!C.StageEditDone(ChangeAnnotationText(File->Annotations(), C.EpochGrid(), File->FileName(), A,
                                                TextKeepingTag(Item.Text, A.Text()))))
        return;
      C.AnnotationTextMRU.Add(Item.Text);
      C.ClearAnnotationSelection(C.ActiveTimeWindow());
      C.RefreshScoringAnnotations();
    } catch (const std::exception&) {
      MessageDlg(
          "There was an error while changing the annotation text.\r\nMaybe Quorvel was still drawing "
          "signals.\r\n\r\nPlease try again.",
          TMsgDlgType::mtError, mbOK, "Changing annotation error");
    }
    return;
  }
  TQVCustomFilePanel* Page = ActiveFilePanel();
  TCustomEDFPlusFile* File = ScoringFile();
  if (Page == nullptr || File == nullptr || Page->Selections().Count() != 1) return;
  const TQVCustomFilePanelSelection Selection = *Page->Selections().GetItem(0);
  const IHPDateTime Start = Page->PixelToTime(Selection.Left, true);
  const IHPDateTime End = Page->PixelToTime(Selection.Right, false);
  TCustomEDFplusAnnotationList& List = File->Annotations();
  if (!Start || !End || !List.StartDateTime()) return;
  int32_t Decimals = 0;
  const long double Selected = RoundToPixelResolution(*Page, Decimals, End->SecondsSince(Start));
  const long double Duration = AppliedAnnotationDuration(Item.Duration, Item.DurationMin, Item.DurationMax, Selected);
  // The item's text as the scoring file will hold it: " Sleep stage 2" is a stage there.
  const std::string ItemText(AnnotationTextAsRead(Item.Text));
  std::string Text = ItemText;
  const int32_t W = C.ActiveTimeWindow();
  const int32_t R = C.RowAtY(W, (Selection.Top + Selection.Bottom) / 2);
  if (const TEDFCalibrationLinksList* Rows = C.GetCalibrationLinks(W);
      Rows != nullptr && R >= 0 && R < Rows->GetCount())
    if (const TEDFSourceDataToScreenSignalLink* Sampled = Rows->GetItem(R)->GetFirstSamplesSource())
      if (const TCustomEDFCombiSignal* Combination = Sampled->GetCombiSignal(); Combination != nullptr)
        Text = ItemText + "@@" + Combination->DerivedLabel();
  const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFile(*File);
  const long double Onset = Base.Onset(Start);
  if (SleepStageOfText(ItemText) != TSleepStage::None) {
    // A stage is scored over the whole epochs the selection covers, as a stage key scores the page's: the item's
    // durations, which size events, stretch it over no epoch the selection does not touch.
    if (!C.AssignSleepStageText(ItemText, Onset, Base.Onset(End))) return;
  } else {
    RemoveOverlappingAnnotations(List, Text, 0, Duration, Onset);
    if (List.Add(Text, 0, Duration, Onset) < 0)
      throw EQuorvel("The annotation \"" + Text + "\" could not be added to the manual analysis file");
  }
  C.AnnotationTextMRU.Add(Item.Text);
  Page->ClearSelections();
  C.RefreshScoringAnnotations();
}

void TFrmQuorvelMain_FullVersion::ApplyAnnotationText(const std::string& Text) {
  TUserAnnotationListItem Item;
  Item.ListKind = ualtTemporary;
  Item.ActionId = -1;
  Item.Text = Text;
  ApplyUserAnnotation(&Item);
}

void TFrmQuorvelMain_FullVersion::SaveUserAnnotationList(TUserAnnotationsListType Kind, bool& Handled) {
  if (Palette() == nullptr || (Kind != ualtLaboratory && Kind != ualtUser)) return;
  const std::string FileName =
      Kind == ualtLaboratory ? GetLaboratoryAnnotationsFileName() : GetUserAnnotationsFileName();
  Handled = true;
  if (std::string Error; !Palette()->SaveListToFile(Kind, Kind, FileName, &Error))
    MessageDlg("The annotation list could not be written to " + FileName + (Error.empty() ? "" : ":\r\n\r\n" + Error),
               TMsgDlgType::mtError, mbOK, "Error saving annotation list");
}

void TFrmQuorvelMain_FullVersion::ScoringAnnotationsChanged() {
  FRescuedFile = nullptr;
  RefreshAnnotationLinks();
}

// ---- Selections and delta mode ----

void TFrmQuorvelMain_FullVersion::WindowSelectionsChanged(int32_t W) {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  if (W < 0 || !C.IsValidWindow(W)) return;
  if (FDeltaMode) {
    if (FManualAnalysisMode != 1 || FSelectionGuard) return;
    FSelectionGuard = true;
    try {
      TQVCustomFilePanel& Page = *C.GetFilePanel(W);
      TQVCustomFilePanelSelectionList& List = Page.Selections();
      TPanelSelections Work;
      for (int32_t I = 0; I < List.Count(); ++I) Work.push_back(*List.GetItem(I));
      ApplyEraserSelections(Work);
      MergeSelections(Work);
      TRect Area;
      Page.GetDataAreaRect(Area);
      ClipSelections(Work, Area.Left, Area.Right);
      List.BeginUpdate();
      List.Clear();
      for (const TQVCustomFilePanelSelection& S : Work) List.Add(std::make_unique<TQVCustomFilePanelSelection>(S));
      List.EndUpdate();
      if (PercentageWindow() != nullptr)
        PercentageWindow()->SetPercentage(SelectionPercentage(Work, Area.Right - Area.Left));
    } catch (...) {
      FSelectionGuard = false;
      throw;
    }
    FSelectionGuard = false;
    return;
  }
  if (Palette() != nullptr && C.SelectedAnnotation() == nullptr && Palette()->LockedItem() != nullptr)
    ApplyUserAnnotation(Palette()->LockedItem());
}

void TFrmQuorvelMain_FullVersion::SetDeltaMode(bool On) {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion* C = FullContainer();
  if (C == nullptr) return;
  if (!On && FDeltaMode && Palette() != nullptr) Palette()->UnlockItem();
  FDeltaMode = On;
  C->SetAutoClearSelections(!On);
  if (PercentageWindow() != nullptr) {
    PercentageWindow()->setVisible(On);
    activateWindow();
  }
  if (TQVCustomFilePanel* Page = ActiveFilePanel(); Page != nullptr) {
    TQVCustomFilePanelSelectionList& List = Page->Selections();
    const bool Was = List.NotifyDisabled();
    List.SetNotifyDisabled(true);
    List.Clear();
    List.SetNotifyDisabled(Was);
    if (PercentageWindow() != nullptr) PercentageWindow()->SetPercentage(0);
  }
  C->DeltaRow = -1;
}

// ---- Saving ----

bool TFrmQuorvelMain_FullVersion::SaveScoringFile(TCustomEDFPlusFile& File, bool Quietly) {
  bool Ok = false;
  bool ReadAnew = false;
  const size_t Known = File.Errors().Count();
  InScoringOperation([&] {
    try {
      // The one save of an annotation file: in place when the annotations fit the file's records, else the file
      // written anew with records that hold them, which File then reads: the screen lets go of the annotations it
      // points at first.
      Ok = SaveAnnotationFile(File, [&] {
        if (FullContainer() != nullptr) FullContainer()->DropSelectedAnnotation();
        ReadAnew = true;
      });
    } catch (const std::exception& E) {
      // A disk that refuses the file (full, gone, not permitted) is a failed save like any other.
      File.Errors().Add(E.what());
      Ok = false;
    }
  });
  if (ReadAnew) {
    if (FullContainer() != nullptr && ScoringFile() == &File)
      FullContainer()->RefreshScoringAnnotations();
    else
      RefreshAnnotationLinks();
  }
  if (Ok) {
    if (FRescuedFile == &File) FRescuedFile = nullptr;
  } else if (!Quietly) {
    std::string Text = "There was an error while saving the manual analysis file";
    if ((File.Annotations().LastError() & (1u << TALErrNoRoom)) != 0)
      Text += "\r\n\r\n- Buffer to small to store all data";
    // Why, in the system's words (a full disk, a file another program deleted, ...). A change by another program
    // that the save found also marks the file with the readers' notice (close and open it again, which would lose
    // the work): the save's own reason says it, with the question that follows.
    std::string Cause;
    for (size_t I = Known; I < File.Errors().Count(); ++I)
      if (File.Errors().Message(I).Code != EDFErrorChangedOnDisk)
        Cause += (Cause.empty() ? "" : "\r\n") + File.Errors().Message(I).Text;
    if (!Cause.empty()) Text += "\r\n\r\n" + Cause;
    MessageDlg(Text, TMsgDlgType::mtError, mbOK, "Error saving manual analysis");
  }
  return Ok;
}

bool TFrmQuorvelMain_FullVersion::HasUnsavedWork(TCustomEDFPlusFile& File) {
  return !File.ReadOnly() && &File != FRescuedFile && File.Annotations().IsModified();
}

bool TFrmQuorvelMain_FullVersion::WriteScoringFileAgain(TCustomEDFPlusFile& File) {
  std::error_code Ec;
  if (std::filesystem::exists(File.FileName(), Ec) || File.LeftItsName().empty()) return false;
  const auto Refuse = [&File](const std::string& Error) {
    MessageDlg("The manual analysis file " + File.FileName() + " could not be written again:\r\n\r\n" + Error,
               TMsgDlgType::mtError, mbOK, "Error saving manual analysis");
    return false;
  };
  // The file written again is saved from then on, and every save needs its rollback journal's name: while a file
  // that is not a journal stands there, nothing is written, as for every other save of the file.
  if (const std::string Taken = JournalNameTakenBy(File.FileName()); !Taken.empty()) return Refuse(Taken);
  std::string Error;
  if (!SaveScoringFileCopy(File, File.FileName(), Error, false)) return Refuse(Error);
  // The file object reads the file written from its work; what it had open is gone.
  InScoringOperation([&] {
    if (FullContainer() != nullptr) FullContainer()->DropSelectedAnnotation();
    try {
      File.Close();
    } catch (const std::exception&) {
      // Headers that could not reach the gone file are read again from the new one.
    }
    File.SetReadOnly(false);
    File.SetAnnotationLoadMode(AnnotationsAtOpening);
    File.Open();
  });
  if (FRescuedFile == &File) FRescuedFile = nullptr;
  if (FullContainer() != nullptr && ScoringFile() == &File)
    FullContainer()->RefreshScoringAnnotations();
  else
    RefreshAnnotationLinks();
  return true;
}

bool TFrmQuorvelMain_FullVersion::AutoSaveScoringFile() {
  StopAutoSaveTimer();
  bool Ok = true;
  try {
    TCustomEDFPlusFile* File = ScoringFile();
    if (File != nullptr && HasUnsavedWork(*File)) Ok = SaveScoringFile(*File);
  } catch (...) {
    RestartAutoSaveTimer();
    throw;
  }
  RestartAutoSaveTimer();
  return Ok;
}

void TFrmQuorvelMain_FullVersion::AutoSaveScoringFileAsking() {
  StopAutoSaveTimer();
  try {
    TCustomEDFPlusFile* File = ScoringFile();
    if (File != nullptr && HasUnsavedWork(*File)) {
      if (File == FAutoSaveDeclinedFile && ScoringWorkDigest(*File) == FAutoSaveDeclinedWork) {
        // The question was cancelled for this work: the save is still tried at every interval,
        // without a box, so that a disk or share that comes back is written; once it is, all
        // is as before.
        if (SaveScoringFile(*File, true)) FAutoSaveDeclinedFile = nullptr;
      } else if (EnsureScoringFileSaved()) {
        FAutoSaveDeclinedFile = nullptr;
      } else if (TCustomEDFPlusFile* Kept = ScoringFile(); Kept != nullptr) {
        // Cancel: scoring goes on; the question comes again with new work, and at every
        // command that closes the file.
        FAutoSaveDeclinedFile = Kept;
        FAutoSaveDeclinedWork = ScoringWorkDigest(*Kept);
      }
    }
  } catch (...) {
    RestartAutoSaveTimer();
    throw;
  }
  RestartAutoSaveTimer();
}

bool TFrmQuorvelMain_FullVersion::SafeToAutoSaveNow() const {
  const TQVEDFPanelXMLLayoutContainerGUI_FullVersion* C = FullContainer();
  return C != nullptr && !C->IsBusy() && !C->IsDragging() && !FInScoringOperation &&
         QApplication::activeModalWidget() == nullptr;
}

void TFrmQuorvelMain_FullVersion::AutoSaveTimerTick() {
  if (SafeToAutoSaveNow()) {
    FAutoSavePending = false;
    AutoSaveScoringFileAsking();
    return;
  }
  // Never inside a load, a dialog, a drag or a scoring operation, and never dropped: the save
  // waits for the next idle moment.
  if (FAutoSavePending) return;
  FAutoSavePending = true;
  const QPointer<TFrmQuorvelMain_FullVersion> Self = this;
  FullContainer()->RunWhenIdle([Self] {
    if (Self != nullptr) Self->RetryPendingAutoSave();
  });
}

void TFrmQuorvelMain_FullVersion::RetryPendingAutoSave() {
  if (!FAutoSavePending) return;
  if (!SafeToAutoSaveNow()) {
    QTimer::singleShot(250, this,
                       Guarded("FrmQuorvelMain_FullVersion", "AutoSaveTimerTick", [this] { RetryPendingAutoSave(); }));
    return;
  }
  FAutoSavePending = false;
  AutoSaveScoringFileAsking();
}

void TFrmQuorvelMain_FullVersion::StopAutoSaveTimer() {
  if (FAutoSaveTimer != nullptr) FAutoSaveTimer->stop();
}

void TFrmQuorvelMain_FullVersion::RestartAutoSaveTimer() {
  if (FAutoSaveTimer == nullptr) return;
  if (FAutoSaveIntervalMs != 0 && FManualAnalysisMode != 0 && !ReadOnlyMode()) {
    FAutoSaveTimer->start(FAutoSaveIntervalMs);
  } else {
    FAutoSaveTimer->stop();
  }
}

TModalResult TFrmQuorvelMain_FullVersion::AskAfterFailedSave() {
  // Yes stands for Save As...: the box shows that caption on it.
  return Prompter().MessageDlg(TPrompt{TMsgDlgType::mtError,
                                       "Manual analysis not saved",
                                       "The manual analysis has NOT been saved.\r\n\r\nRetry saves it again, "
                                       "Save As... saves it under a name you choose and scores on in that file, "
                                       "Cancel keeps the file open with your changes.",
                                       mbRetry | mbYes | mbCancel,
                                       0,
                                       mbRetry,
                                       {{mbYes, "Save As..."}}});
}

bool TFrmQuorvelMain_FullVersion::EnsureScoringFileSaved() {
  for (;;) {
    TCustomEDFPlusFile* File = ScoringFile();
    if (File == nullptr || !HasUnsavedWork(*File)) return true;
    if (SaveScoringFile(*File)) return true;
    const TModalResult Answer = AskAfterFailedSave();
    if (Answer == mrRetry) {
      // A file that another program deleted is written again, whole, from the work in memory.
      WriteScoringFileAgain(*File);
      continue;
    }
    if (Answer != mrYes) return false;
    // A copy of a file not read whole would hold only what was read, and scoring would go on in it.
    if (const std::string Unread = UnreadAnnotationsRefusal(*File, TAnnotationsUse::Scoring, true); !Unread.empty()) {
      MessageDlg(Unread, TMsgDlgType::mtError, mbOK, "Error saving manual analysis");
      continue;
    }
    TFileDialogRequest Request;
    Request.ObjectName = "DlgSaveScoringCopy";
    Request.Title = "Save the manual analysis as";
    Request.Folder = ExtractFilePath(File->FileName());
    Request.Filter = "EDF+ files|*.edf";
    Request.DefaultExt = "edf";
    // The scorer's own file name, in whatever folder: the login finds such a copy again
    // among the open files after a restart.
    Request.ProposedName = ExtractFileName(NameAsOpened(File->FileName()));
    Request.Save = true;
    Request.OverwritePrompt = true;
    std::vector<std::string> Chosen;
    if (!ChooseFiles(Request, Chosen) || Chosen.empty()) continue;
    const std::string Target = Chosen.front();
    // The scoring file goes on at the new name: another open file or one of the program's own files (settings,
    // the log) cannot be overwritten by it, under any name (a link to it or a hard link). Its own name is the
    // file written again.
    const bool Itself = IsSameFileOrName(Target, File->FileName());
    if (const std::string Reason = Itself ? std::string() : ChosenNameReason(Target); !Reason.empty()) {
      std::string Text = "The manual analysis cannot be saved as ";
      Text.append(Target).append(": that file is ").append(Reason).append(".\r\n\r\nPlease choose another name.");
      MessageDlg(Text, TMsgDlgType::mtError, mbOK, "Error saving manual analysis");
      continue;
    }
    // Scoring goes on in the copy, whose saves need its rollback journal's name: a file there
    // that is not a journal is left as it is, and the copy goes elsewhere.
    if (const std::string Taken = JournalNameTakenBy(Target); !Taken.empty()) {
      std::string Text = "The manual analysis cannot be saved as " + Target;
      Text += ": ";
      Text += Taken;
      Text += ".\r\n\r\nPlease choose another name.";
      MessageDlg(Text, TMsgDlgType::mtError, mbOK, "Error saving manual analysis");
      continue;
    }
    std::string Error;
    if (SaveScoringFileCopy(*File, Target, Error, true, !Itself)) {
      AdoptScoringFileCopy(*File, Target);
      return true;
    }
    MessageDlg("The copy could not be written:\r\n\r\n" + Error, TMsgDlgType::mtError, mbOK,
               "Error saving manual analysis");
  }
}

void TFrmQuorvelMain_FullVersion::AdoptScoringFileCopy(TCustomEDFPlusFile& File, const std::string& Name) {
  // The copy holds the headers and every annotation: header changes not yet written stay
  // out of the old file, which is closed without a write.
  File.FileInfo().SetModified(false);
  for (int32_t I = 0; I < File.SignalCount(); ++I) File.SignalInfo(I).SetModified(false);
  const std::string Old = File.FileName();
  size_t Known = 0;
  InScoringOperation([&] {
    if (FullContainer() != nullptr) FullContainer()->DropSelectedAnnotation();
    try {
      File.Close();
    } catch (const std::exception&) {
      // Nothing is left to write to the old file: its work is in the copy.
    }
    Known = File.Errors().Count();
    File.SetFileName(Name);
    File.SetReadOnly(false);
    File.SetAnnotationLoadMode(AnnotationsAtOpening);
    File.Open();
  });
  // What opening the copy met beside it (a file at its journal's name that is not one).
  ReportOpeningNotes(Name, File.Errors(), Known);
  if (FRescuedFile == &File) FRescuedFile = nullptr;
  FScoringFileName = Name;
  const auto Saved = std::find_if(FSavedAsScoringFiles.begin(), FSavedAsScoringFiles.end(), [&](const auto& S) {
    return S.Scorer == FScorerName && IsSameFileOrName(S.Name, Old);
  });
  if (Saved != FSavedAsScoringFiles.end())
    Saved->Name = Name;
  else if (!IsSameFileOrName(Old, Name))
    FSavedAsScoringFiles.push_back({FScorerName, Old, Name});
  if (FullContainer() != nullptr && ScoringFile() == &File)
    FullContainer()->RefreshScoringAnnotations();
  else
    RefreshAnnotationLinks();
  UpdateApplicationTitle();
}

bool TFrmQuorvelMain_FullVersion::SaveScoringFileCopy(TCustomEDFPlusFile& File, const std::string& Target,
                                                      std::string& Error, bool ReplaceExisting, bool Chosen) {
  try {
    // A name the user chose is written through a link at it and checked as every chosen name is: never the
    // program's own files nor another open file.
    TWriteOptions Options = Chosen ? ChosenNameOptions() : TWriteOptions();
    Options.OnlyNew = !ReplaceExisting;
    TOutputFile Output(Target, Options);
    if (!Output.IsOpen()) throw EQuorvel(Output.Error());
    WriteScoringFileCopy(File, Output);
    std::string Why;
    if (!Output.Commit(Why)) {
      const std::string Exists = SystemErrorText(EEXIST);
      const bool Taken =
          Why.size() >= Exists.size() && Why.compare(Why.size() - Exists.size(), Exists.size(), Exists) == 0;
      throw EQuorvel(!ReplaceExisting && Taken ? "\"" + Target + "\" exists already: another program made it meanwhile"
                                               : Why);
    }
  } catch (const std::exception& E) {
    Error = E.what();
    return false;
  }
  return true;
}

void TFrmQuorvelMain_FullVersion::WriteScoringFileCopy(TCustomEDFPlusFile& File, TOutputFile& Output) {
  // The work in memory makes the copy whole, with records that hold it, whatever became of the file on disk: the
  // file's own annotation records are never copied (they may not hold the work), its samples are.
  WriteAnnotationFileCopy(File, Output);
}

std::string TFrmQuorvelMain_FullVersion::WriteRecoveryCopy(TCustomEDFPlusFile& File) {
  const std::string Folder = PathJoin(ExpandCSIDLPlaceholders("%LOCAL_APPDATA%"), "Quorvel/Recovery");
  std::error_code Ec;
  std::filesystem::create_directories(Folder, Ec);
  std::string Stem = ExtractFileName(File.FileName());
  if (const size_t Dot = Stem.find_last_of('.'); Dot != std::string::npos && Dot > 0) Stem.erase(Dot);
  char Stamp[32] = {};
  const std::time_t Clock = std::time(nullptr);
  std::tm Local{};
  localtime_r(&Clock, &Local);
  std::strftime(Stamp, sizeof Stamp, "%Y%m%d-%H%M%S", &Local);
  std::string Target = PathJoin(Folder, Stem + "-" + Stamp + "-" + std::to_string(::getpid()) + ".edf");
  std::string Error;
  if (!SaveScoringFileCopy(File, Target, Error)) return {};
  // A file another program took away cannot be saved: once its work is in the copy, it is
  // not tried (nor copied) again until it changes.
  if (!File.LeftItsName().empty()) FRescuedFile = &File;
  return Target;
}

}  // namespace quorvel

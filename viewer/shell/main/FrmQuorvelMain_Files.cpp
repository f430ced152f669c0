// TFrmQuorvelMain: opening recordings. Every road that opens recordings ends in AddFiles,
// which checks the names in a temporary list before any of them touches the screen.
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QScreen>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "foundation/FileOperations.h"
#include "foundation/MessagePump.h"
#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmBlinkMessage.h"
#include "foundation/gui/forms/FrmWait.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingRanges.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/UnreadAnnotations.h"
#include "recording/files/EDFInfo.h"
#include "recording/files/EDFTools.h"
#include "recording/files/EdfSequentialFileFinder.h"
#include "recording/files/EdfSequentialFileFinderSelector.h"
#include "recording/gui/FrmSequentialFiles.h"
#include "viewer/shell/QVLibFindFiles.h"
#include "viewer/shell/files/AddFilesError.h"
#include "viewer/shell/files/FrmAddFilesResult.h"
#include "viewer/shell/files/FrmOpenFiles.h"
#include "viewer/shell/files/FrmSelectPatientIds.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {

namespace {

// The wait window of one run, closed and the other windows enabled again however it ends.
class TAddFilesWait {
 public:
  TAddFilesWait() : FWait(new TFrmWait) {
    FWait->UseHourGlassAnimation();
    FWait->SetMessage("Checking files...");
    FWait->BtnCancel->hide();
    ShowFormDisablingOthers(FWait, FDisabled);
    // Reading a large recording keeps the event loop from running for seconds: the box and the
    // windows behind it are painted first (on the command line the main window has only just
    // been shown, and nothing of it is drawn yet).
    PaintBeforeWork();
  }
  ~TAddFilesWait() {
    if (FWait != nullptr) CloseFormEnablingOthers(FWait, FDisabled);
  }
  TAddFilesWait(const TAddFilesWait&) = delete;
  TAddFilesWait& operator=(const TAddFilesWait&) = delete;
  void SetMessage(const std::string& Text) {
    if (FWait != nullptr) FWait->SetMessage(Text);
  }

 private:
  QPointer<TFrmWait> FWait;
  TWindowList FDisabled;
};

// The first error code of a failed Add; 0 when none.
int32_t FirstCode(TCustomEDFFilesList& List) { return List.Errors().Count() > 0 ? List.Errors().Message(0).Code : 0; }

// A Boolean setting: "True" or "False" (any case), else Default.
bool SettingFlag(TQuorvelKeyValueId Id, bool Default) {
  const std::string Text = Trim(GetSettings().GetValue(Id, slAll, ""));
  if (SameText(Text, "True")) return true;
  if (SameText(Text, "False")) return false;
  return Default;
}

int32_t SettingNumber(TQuorvelKeyValueId Id) { return static_cast<int32_t>(ReadRangedSetting(GetSettings(), Id)); }

// The file is open under any name that leads to it (a link, a hard link).
bool AlreadyOpen(const TCustomEDFFilesList& List, const std::string& Name) {
  return IndexOfSameFileOrName(Name, List.FileNames()) >= 0;
}

}  // namespace

bool TFrmQuorvelMain::AddFiles(std::vector<std::string>& FileNames, bool ShowReport) {
  TAddFilesError Errors;
  const int32_t Total = static_cast<int32_t>(FileNames.size());
  const std::vector<std::string> Given = FileNames;
  bool Result = false;
  bool Report = ShowReport;
  {
    TAddFilesWait Wait;
    TEDFFilesList Temporary;
    if (OnFilesChecking) OnFilesChecking();
    try {
      // Files already open, under any name that leads to them.
      std::erase_if(FileNames, [&](const std::string& Name) {
        if (!AlreadyOpen(*FFilesList, Name)) return false;
        Errors.Add(flecAlreadyInList, Name);
        return true;
      });
      Temporary.SetPreloadSizeLimit(524288);
      Temporary.SetAnnotationLoadMode(AnnotationsOnDemand);
      std::vector<std::string> Checked;
      for (const std::string& Name : FileNames) {
        ProcessMessages();
        if (Temporary.Add(Name, false, true, true) >= 0) {
          Checked.push_back(Name);
          continue;
        }
        const int32_t Code = FirstCode(Temporary);
        // A file that is no recording says which field or check failed, as the list's refusal
        // names it ("Invalid file format: ..."); other reasons, where they say more than the
        // heading of their list, become notes.
        static constexpr std::string_view Refused = "Invalid file format";
        std::string Reason;
        for (size_t I = 0; I < Temporary.Errors().Count(); ++I) {
          const TErrorMessage::TMessage& Message = Temporary.Errors().Message(I);
          if (Code == flecInvalidFormat && I == 0) {
            Reason = Message.Text.starts_with(Refused) ? Message.Text.substr(Refused.size()) : Message.Text;
            if (Reason.starts_with(": ")) Reason.erase(0, 2);
          } else if (Message.Text != Refused) {
            Errors.AddNote(Name, Message.Text);
          }
        }
        // A name that fails for another reason (the same recording twice in one batch) is not
        // counted as opened.
        if (Code == flecInvalidFormat) {
          Errors.Add(Code, Name, Reason);
        } else {
          Errors.Add(flecCannotOpen, Name);
        }
      }
      FileNames.clear();
      bool Go = Temporary.Count() > 0;
      std::vector<std::string> NewIds;
      if (Go) {
        const std::vector<std::string>& Accepted = FFilesList->PatientIds();
        NewIds = NewPatientIds(Temporary.PatientIds(), Accepted);
        if (NeedsPatientIdChoice(NewIds, Accepted) && !SelectValidPatientIds(NewIds, Accepted)) {
          Go = false;
          Report = false;
        }
      }
      if (Go) {
        // Each file is held against what is open and the files of the batch before it, as if the
        // files were opened one by one: recordings named together (on the command line) are asked
        // for as well.
        IHPDateTime OpenEnd = FFilesList->Count() > 0 ? FFilesList->GetEndTime() : nullptr;
        for (int32_t I = 0; I < Temporary.Count(); ++I) {
          const TCustomBaseEDFFile* File = Temporary.Files(I);
          const IHPDateTime End = File->FileInfo().GetRecordsEndTime();
          if (!RecordedPeriodsApart(OpenEnd, File->FileInfo().GetStartTime(), End)) {
            if (End && (!OpenEnd || End->Compare(OpenEnd, opCmpGT))) OpenEnd = CopyHPDateTime(End);
            continue;
          }
          if (MessageDlg("The recorded periods of the file(s) you are \r\nadding are more than 1 day apart from the "
                         "\r\nones you have already opened.\r\n\r\nAre you sure you want to open the selected "
                         "file(s)?",
                         TMsgDlgType::mtWarning, mbYesNo, "Recorded periods are different", mbNo) != mrYes) {
            Go = false;
            Report = false;
          }
          break;
        }
      }
      if (Go) {
        Wait.SetMessage("Adding files...");
        std::vector<std::string> Ids = FFilesList->PatientIds();
        Ids.insert(Ids.end(), NewIds.begin(), NewIds.end());
        FFilesList->SetPatientIds(Ids);
        FindSequentialFiles(&Temporary, nullptr);
        const std::vector<std::string> Allowed = FFilesList->PatientIds();
        for (int32_t I = 0; I < Temporary.Count(); ++I) {
          const std::string Name = Temporary.Files(I)->FileName();
          ProcessMessages();
          // A patient the user did not accept is refused also while the list has no ids yet (the list
          // itself checks only against ids it holds).
          if (IndexOfText(TrimRight(Temporary.Files(I)->FileInfo().GetPatient()), Allowed) < 0) {
            Errors.Add(flecInvalidPatientId, Name);
            continue;
          }
          if (FFilesList->Add(Name, true, true, false) >= 0) {
            FileNames.push_back(Name);
            // How it was opened (a save rolled back, records left out, read leniently).
            for (size_t K = 0; K < FFilesList->Errors().Count(); ++K) {
              Errors.AddNote(Name, FFilesList->Errors().Message(K).Text);
            }
            FindVideoInfoFiles(Name);
            continue;
          }
          const int32_t Code = FirstCode(*FFilesList);
          // The list refuses for these reasons; anything else leaves the name out as well and
          // counts it as not opened (the result comes from the files added).
          Errors.Add(Code == flecInvalidPatientId || Code == flecRecordTooLarge ? Code : flecCannotOpen, Name);
        }
        Result = !FileNames.empty();
        const std::vector<std::string>& Accepted = FFilesList->PatientIds();
        if (Accepted.size() == 1)
          FContainer->SetDisplayedPatientID(Accepted.front());
        else if (Result)
          SelectShownPatientId();
      }
    } catch (...) {
      UpdateApplicationTitle();
      throw;
    }
  }
  // The report counts the names given; continuing recordings opened besides them are not among them.
  const auto Opened = std::count_if(FileNames.begin(), FileNames.end(), [&](const std::string& Name) {
    return std::find(Given.begin(), Given.end(), Name) != Given.end();
  });
  for (const std::string& Note : Errors.Notes()) ApplicationLog().LogMessage("Opening " + Note, lcAlways);
  if (Report) ShowAddFilesResult(Total, static_cast<int32_t>(Opened), Errors);
  UpdateApplicationTitle();
  // The screen takes the keys of the recordings just opened (paging with the arrows).
  if (Result && FContainer != nullptr) FContainer->setFocus();
  return Result;
}

bool TFrmQuorvelMain::OpenFiles(std::vector<std::string>& FileNames) {
  const bool Result = AddFiles(FileNames, true);
  UpdateMenus();
  SetCaption(GetCaption());
  return Result;
}

void TFrmQuorvelMain::FindSequentialFiles(TCustomEDFFilesList* FilesList, std::vector<std::string>* Names) {
  if ((FilesList == nullptr) == (Names == nullptr))
    throw EProgram("Either EdfFilesListToOpen or FilesToOpen should be nil");
  if (!SettingFlag(kvSequentialFileSearchEnabled, true)) return;
  const int32_t Prefix = SettingNumber(kvSequentialFileSearchMinCharacters);
  const int32_t MaxGap = SettingNumber(kvSequentialFileSearchMaxSeparation);
  const bool Subfolders = SettingFlag(kvSequentialFileSearchSubdirectories, false);
  const std::vector<std::string> Sources = FilesList != nullptr ? FilesList->FileNames() : *Names;
  const std::vector<std::string> Open = FFilesList->FileNames();
  std::vector<std::string> Accepted, Rejected;
  const auto Known = [&](const std::string& Name) {
    for (const std::vector<std::string>* List :
         std::initializer_list<const std::vector<std::string>*>{&Sources, &Accepted, &Rejected, &Open})
      if (IndexOfSameFileOrName(Name, *List) >= 0) return true;
    return false;
  };
  for (size_t I = 0; I < Sources.size(); ++I) {
    std::unique_ptr<TEdfSequentialFileFinder> Finder =
        FilesList != nullptr && static_cast<int32_t>(I) < FilesList->Count()
            ? TEdfSequentialFileFinder::CreateByFile(*FilesList->Files(static_cast<int32_t>(I)), &Open, Prefix, "*.*",
                                                     Subfolders)
            : TEdfSequentialFileFinder::CreateByName(Sources[I], &Open, Prefix, "*.*", Subfolders);
    if (Finder->Count() == 0) continue;
    TEdfSequentialFileFinderSelectorMaxInterFileDuration Selector(Finder.get());
    Selector.SetMaxInterFileDuration(MaxGap);
    std::vector<TEDFInfo*> Offered;
    for (int32_t S = 0; S < Selector.Count(); ++S)
      if (!Known(Selector.Items(S)->FileName())) Offered.push_back(Selector.Items(S));
    if (Offered.empty()) continue;
    TFrmSequentialFiles Dialog(this);
    Dialog.SetSourceFile(Finder->SourceInfo());
    for (TEDFInfo* Info : Offered) Dialog.AddFile(Info);
    if (ExecDialog(Dialog) != QDialog::Accepted) continue;
    for (int32_t N = 0; N < Dialog.CheckedCount(); ++N) Accepted.push_back(Dialog.Checked(N)->FileName());
    for (int32_t N = 0; N < Dialog.UncheckedCount(); ++N) Rejected.push_back(Dialog.Unchecked(N)->FileName());
  }
  for (const std::string& Name : Accepted) {
    if (FilesList != nullptr)
      FilesList->Add(Name, false, true, false);
    else
      Names->push_back(Name);
  }
}

void TFrmQuorvelMain::ShowAddFilesResult(int32_t Total, int32_t Opened, const TAddFilesError& Errors) {
  if (Opened == Total && Errors.Notes().empty()) return;
  TFrmAddFilesResult Dialog(this);
  Dialog.SetResult(Opened, Total, Errors.DetailsText());
  // With every file open the summary reads as plain success: the notes (an interrupted save, records left out)
  // are shown at once instead of behind the details button.
  if (Opened == Total) Dialog.BtnMoreInfoClick();
  ExecDialog(Dialog);
}

void TFrmQuorvelMain::ReportOpeningNotes(const std::string& FileName, const TErrorMessage& Notes, size_t From) {
  TAddFilesError Opening;
  for (size_t I = From; I < Notes.Count(); ++I) Opening.AddNote(FileName, Notes.Message(I).Text);
  if (Opening.Notes().empty()) return;
  for (const std::string& Note : Opening.Notes()) ApplicationLog().LogMessage("Opening " + Note, lcAlways);
  ShowAddFilesResult(1, 1, Opening);
}

bool TFrmQuorvelMain::SelectValidPatientIds(std::vector<std::string>& NewIds,
                                            const std::vector<std::string>& AcceptedIds) {
  TFrmSelectValidPatientIDs Dialog(this);
  Dialog.SetIds(AcceptedIds, NewIds);
  NewIds.clear();
  if (ExecDialog(Dialog) != QDialog::Accepted) return false;
  NewIds = Dialog.CheckedIds();
  return true;
}

void TFrmQuorvelMain::SelectShownPatientId() {
  TFrmSelectPatientId Dialog(this);
  Dialog.SetIds(FFilesList->PatientIds(), FContainer->GetDisplayedPatientID());
  const std::string Preselected = Dialog.SelectedId();
  const bool Ok = ExecDialog(Dialog) == QDialog::Accepted;
  FContainer->SetDisplayedPatientID(Ok ? Dialog.SelectedId() : Preselected);
}

// ---- The annotation loaders ----

void TFrmQuorvelMain::ShowReadingAnnotations() {
  if (FReadingAnnotations != nullptr) return;
  FReadingAnnotations = new TFrmBlinkMessage(this);
  FReadingAnnotations->SetMessage("Reading Annotations....");
  FReadingAnnotations->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
  FReadingAnnotations->setAttribute(Qt::WA_ShowWithoutActivating);
  FReadingAnnotations->adjustSize();
  HandleResize();
  FReadingAnnotations->show();
  activateWindow();
  ProcessMessages();
}

void TFrmQuorvelMain::AnnotationsPreReadStopped(bool Destroying) {
  delete FReadingAnnotations.data();
  if (!Destroying) RefreshAnnotationLinks();
}

void TFrmQuorvelMain::AnnotationsPreReadDone() {
  delete FReadingAnnotations.data();
  TCustomUndoRedoList& History = FContainer->UndoRedoList();
  History.Lock();
  try {
    for (int32_t W = 0; W < FContainer->GetTimeWindowCount(); ++W)
      FContainer->GetFilePanel(W)->SetReloadRequired(false);
    FFilesList->UpdateTimeRange();
    RefreshAnnotationLinks();
  } catch (...) {
    History.Unlock();
    throw;
  }
  History.Unlock();
}

void TFrmQuorvelMain::AnnotationsLoaded(TCustomEDFPlusFile* File) {
  ReportPreReadErrors(File);
  if (FContainer == nullptr) return;
  // The loader filled in annotations the windows drew before it got there. A page being read
  // now would clear the marks when it ends, so the refresh waits for the panels to go idle.
  QPointer<TQVEDFPanelXMLLayoutContainerGUI> C = FContainer;
  FContainer->RunWhenIdle([C] {
    if (C == nullptr) return;
    C->DisplayedAnnotationsChanged();
    for (int32_t W = 0; W < C->GetTimeWindowCount(); ++W) {
      const TEDFCalibrationLinksList* Rows = C->GetCalibrationLinks(W);
      if (Rows == nullptr) continue;
      for (int32_t R = 0; R < Rows->GetCount(); ++R) {
        if (Rows->GetItem(R)->GetAnnotationSourceCount() == 0) continue;
        C->RefreshTimeWindowData(W, true);
        break;
      }
    }
  });
}

void TFrmQuorvelMain::ReportPreReadErrors(TCustomEDFPlusFile* File) {
  if (File == nullptr || File->AnnotationErrors().Count() == 0) return;
  const int32_t Code = File->AnnotationErrors().Message(0).Code;
  if (Code == AnnotationErrorLoading) {
    MessageDlg(
        "There was an error during pre-reading the EDF+ annotations.\r\n\r\nProgram will continue normally, "
        "but it is possible that not all\r\nannotations will be displayed.\r\n\r\nErrorMessage: " +
            File->AnnotationErrors().GetText(),
        TMsgDlgType::mtError, mbOK, "EDF+ TAL preread error");
  } else if (Code == AnnotationErrorRecordOrder) {
    MessageDlg("EDF+ file\r\n" + File->FileName() +
                   "\r\ncontains datarecords that are not ordered in time and is\r\ntherefore not a valid EDF+ "
                   "file.\r\n\r\nPlease check this file and try again.",
               TMsgDlgType::mtError, mbOK, "EDF+ fileformat error");
  } else if (File->AnnotationErrors().HasCode(AnnotationErrorDamagedRecord)) {
    // Said when the file is opened, not first when a report leaves out what the records hold.
    const std::string Records = UnreadAnnotationRecordsText(*File, "\r\n");
    if (!FUnreadAlreadySaid.empty() && FUnreadAlreadySaid == File->FileName() + "\n" + Records) return;
    MessageDlg("The annotations of EDF+ file\r\n" + File->FileName() + "\r\nwere not read whole:\r\n" + Records +
                   "\r\n\r\nThe file is shown with the annotations that could be read; no report, consensus, "
                   "export, import or scoring is made from it.",
               TMsgDlgType::mtError, mbOK, "EDF+ annotation error");
  }
}

void TFrmQuorvelMain::ReopenWithoutRepeatedWarning(TCustomEDFPlusFile& File, const std::function<void()>& Reopen) {
  FUnreadAlreadySaid = File.AnnotationErrors().HasCode(AnnotationErrorDamagedRecord)
                           ? File.FileName() + "\n" + UnreadAnnotationRecordsText(File, "\r\n")
                           : std::string();
  try {
    Reopen();
  } catch (...) {
    FUnreadAlreadySaid.clear();
    throw;
  }
  FUnreadAlreadySaid.clear();
}

void TFrmQuorvelMain::RefreshAnnotationLinks() {
  // A page being read would clear the marks when it ends: the refresh waits for the panels to
  // go idle (a running read is aborted and read again then).
  QPointer<TQVEDFPanelXMLLayoutContainerGUI> C = FContainer;
  FContainer->RunWhenIdle([C] {
    if (C == nullptr) return;
    for (int32_t W = 0; W < C->GetTimeWindowCount(); ++W) {
      TEDFCalibrationLinksList* Rows = C->GetCalibrationLinks(W);
      if (Rows == nullptr) continue;
      bool Any = false;
      for (int32_t R = 0; R < Rows->GetCount(); ++R) {
        TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
        for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
          TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(S);
          if (!Source->IsAnnotationSource()) continue;
          Source->SetNeedsReload(true);
          Any = true;
        }
      }
      if (Any) C->GetFilePanel(W)->Repaint();
    }
  });
  RefreshAnnotationsWindow();
}

// ---- File menu ----

void TFrmQuorvelMain::MenuItem_OpenFilesClick() {
  TQuorvelSettingsINIStorage& S = GetSettings();
  TFileDialogRequest R;
  R.ObjectName = "DlgOpen";
  R.Title = "Open File";
  std::string Folder = ExpandPath(S.GetValue(kvLastBrowsePathOpenFile, slAll, ""));
  std::error_code Ec;
  if (!Folder.empty() && std::filesystem::is_directory(Folder, Ec)) R.Folder = Folder;
  R.Filter = "EDF+ files (*.edf)|*.edf|EDF/EDF+ files (*.*)|*.*";
  R.FilterIndex = 1;
  R.MultiSelect = true;
  std::vector<std::string> Chosen;
  if (!ChooseFiles(R, Chosen) || Chosen.empty()) return;
  S.SetValue(kvLastBrowsePathOpenFile, ExtractFilePath(Chosen.front()), slUser);
  if (OpenFiles(Chosen) && FContainer->GetTimeWindowCount() == 1) FContainer->AddSignalsWithDialog(0);
}

void TFrmQuorvelMain::MenuItem_GroupofFilesClick() {
  TQuorvelSettingsINIStorage& S = GetSettings();
  TFrmOpenFiles Dialog(this);
  Dialog.SetFolder(ExpandPath(S.GetValue(kvLastBrowsePathOpenFile, slAll, "")));
  Dialog.CBAddNewTimeWindow->setChecked(FFilesList->Count() > 0);
  Dialog.ChooseFiles = ChooseFiles;
  if (ExecDialog(Dialog) != QDialog::Accepted) return;
  S.SetValue(kvLastBrowsePathOpenFile, Dialog.Folder(), slUser);
  std::vector<std::string> Found = Dialog.Result();
  if (Found.size() > 25 &&
      MessageDlg("Your search for files resulted in a large number of files.\r\nChecking all of these files can take "
                 "some time.\r\n\r\nDo you want to check all of these files?",
                 TMsgDlgType::mtConfirmation, mbYesNo, "Found " + std::to_string(Found.size()) + " files") != mrYes)
    return;
  const bool Opened = OpenFiles(Found);
  if (Dialog.CBAddNewTimeWindow->isChecked()) {
    FContainer->NewTimeWindow(true);
    if (FFilesList->Count() > 0) FContainer->AddSignalsWithDialog(FContainer->ActiveTimeWindow());
  } else if (Opened && FContainer->GetTimeWindowCount() == 1) {
    FContainer->AddSignalsWithDialog(FContainer->ActiveTimeWindow());
  }
}

}  // namespace quorvel

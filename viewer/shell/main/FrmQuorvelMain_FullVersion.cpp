// The full program's main window: creation, the settings of manual analysis, the overrides of
// the viewing window, the commands and the menu states.
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"

#include <QAction>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMenu>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/HtmlHelp.h"
#include "foundation/Prompter.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "recording/annotations/SleepStageScoring.h"
#include "recording/edf/EDFplusFile.h"
#include "viewer/analyses/core/framework/AnnotationImport.h"
#include "viewer/analyses/dialogs/respiration/SaO2Parameters.h"
#include "recording/files/EDFFileObjectsList.h"
#include "viewer/display/export/FrmEditEDFplusPatRecInfo.h"
#include "viewer/display/helpers/QVLib.h"
#include "viewer/shell/help/HelpPages.h"
#include "viewer/shell/main/FullVersionMenus.h"
#include "viewer/shell/main/MainCommands.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/shell/scoring/FrmAddUserAnnotationList.h"
#include "viewer/shell/scoring/FrmEnterScorerUsername.h"
#include "viewer/shell/scoring/FrmSetupManualScoring.h"
#include "viewer/shell/scoring/FrmShowSelectionPercentage.h"
#include "viewer/shell/scoring/FrmSleepStaging.h"
#include "viewer/shell/scoring/ManualAnalysisRules.h"

namespace quorvel {

// The settings of manual analysis, applied to the window before the viewer's own.
class TFrmQuorvelMain_FullVersion::TFullSettingsApplication final : public TSettingsApplication {
 public:
  TFullSettingsApplication(TFrmQuorvelMain_FullVersion& Window, ISettingsApplicationHost& Host)
      : TSettingsApplication(GetSettings(), Host), FWindow(Window) {}

  // Returning from a case without calling the base keeps that setting away from the viewer's own
  // handler. The epoch duration and the two side panel widths are added to Changed and applied at
  // once through ApplyDisplaySettings, which takes them out again. Ids not named here go to the
  // base.
  void ApplySettingChange(TQuorvelKeyValueId Id, TQuorvelKeyValueIds& Changed) override {
    switch (Id) {
      case kvAnalysisAutoSaveInterval:
        // The timer is stopped before the interval changes and restarted after it, so no tick
        // falls due under the old length once the new one is stored.
        FWindow.StopAutoSaveTimer();
        FWindow.FAutoSaveIntervalMs = AutoSaveIntervalMs(IntToStr(IntegerOrDefault(Id)));
        FWindow.RestartAutoSaveTimer();
        break;
      case kvManualAnalysisUsers: FWindow.FScorerList.Load(slProgram); break;
      case kvSleepAnalysisAutopage:
        // Only the word False, in whatever case and with spaces around it, turns automatic paging
        // off. An empty value, or a text such as 0, leaves it on.
        if (auto* C = FWindow.FullContainer()) C->Autopage = !SameText(Trim(Text(Id)), "False");
        break;
      case kvSleepAnalysisDefaultReportTemplate: break;
      case kvSleepAnalysisEpochDuration:
      case kvSleepAnalysisTimeWindowSidePanelWidthLeft:
      case kvSleepAnalysisTimeWindowSidePanelWidthRight:
        Changed.Include(Id);
        ApplyDisplaySettings(Changed);
        break;
      case kvSleepAnalysisMode:
        // The method is set on the window before the container is told, because the label mode is
        // read back from FScoringMethod. With no container yet, CreateDisplayContainer hands the
        // same field over later.
        FWindow.SetScoringMethod(IsAASMSleepAnalysisMode() ? 1 : 0);
        if (auto* C = FWindow.FullContainer()) C->SetHypnogramLabelMode(FWindow.FScoringMethod);
        FWindow.StartScoringTools();
        break;
      default: TSettingsApplication::ApplySettingChange(Id, Changed);
    }
  }

  // Handles the scoring settings first, removes their ids from Changed and passes the rest to the
  // base. An epoch length that differs from the current one is tested against the open scoring
  // file, since stages already scored have to stay readable on the new grid.
  void ApplyDisplaySettings(TQuorvelKeyValueIds& Changed) override {
    auto* C = FWindow.FullContainer();
    if (C != nullptr && Changed.Contains(kvSleepAnalysisEpochDuration)) {
      const auto Setting = static_cast<int32_t>(IntegerOrDefault(kvSleepAnalysisEpochDuration));
      TCustomEDFPlusFile* Scoring = FWindow.ScoringFile();
      // Keep stays false when there is no scoring file or the length is the one in use, so the
      // test below is skipped and the setting goes straight to the container.
      bool Keep = false;
      if (Scoring != nullptr && C->EpochDuration() != Setting) {
        // The stages scored so far must be read on epochs of the new length (the one reading, with the new setting
        // as the epoch it names), on the grid from the scored recording's first sample that scoring writes on.
        // Scoring writes only epochs a scoring may have (20 or 30 s), which every reader reads again.
        TSleepStageEpochs Epochs;
        // The order of these conditions matters: ReadSleepStageEpochs fills Epochs, which the next
        // two then examine. A setting of 25 s already fails at IsScoringEpoch. A file without
        // stages passes the comparison of lengths through Empty(), but must still pass the check
        // against the grid's origin.
        const bool Fits = IsScoringEpoch(Setting) &&
                          ReadSleepStageEpochs(SleepStageMarksOf(Scoring->Annotations(), -1), Setting, Epochs) &&
                          (Epochs.Empty() || Epochs.Epoch == Setting) &&
                          RequireSleepStageGridThrough(Epochs, C->EpochGrid().Origin);
        if (!Fits) {
          Keep = true;
          MessageDlg(
              "You have changed the default sleep analysis epoch duration.\r\n\r\nBecause manual sleep analysis is "
              "active now, this change\r\nwill be saved, but NOT applied to the current analysis.",
              TMsgDlgType::mtWarning, mbOK, "Sleep analysis epoch duration changed");
        }
      }
      // When the new length is refused, the container goes on with its present one and only the
      // stored setting differs.
      if (!Keep) C->SetEpochDuration(Setting);
    }
    // Side panel widths matter only in mode 1. They are applied on each pass in that mode, whether
    // or not Changed names them, so an epoch change refreshes them too.
    if (C != nullptr && FWindow.FManualAnalysisMode == 1) FWindow.ApplySidePanelWidths();
    // The ids are removed even when the epoch length was refused, so the base is never handed a
    // value that was just turned down.
    Changed.Exclude(kvSleepAnalysisEpochDuration);
    Changed.Exclude(kvSleepAnalysisTimeWindowSidePanelWidthLeft);
    Changed.Exclude(kvSleepAnalysisTimeWindowSidePanelWidthRight);
    TSettingsApplication::ApplyDisplaySettings(Changed);
  }

 private:
  TFrmQuorvelMain_FullVersion& FWindow;
};

// Puts the dialogs of manual scoring behind replaceable function members. Each lambda captures the
// window and reads ExecDialog only when it runs, so an ExecDialog assigned after construction is
// the one used.
TFrmQuorvelMain_FullVersion::TFrmQuorvelMain_FullVersion() {
  ShowLogin = [this](TFrmEnterScorerUsername& Dialog) {
    Dialog.ExecDialog = ExecDialog;
    return Dialog.ShowModal();
  };
  ShowSetupNotice = [this](TFrmSetupManualScoring& Dialog) {
    Dialog.ExecDialog = ExecDialog;
    return Dialog.ShowModal();
  };
  // Edits the settings object it is given and answers true only when the dialog is accepted. If
  // the System/Folders sheet is not found, the dialog opens on its own default sheet.
  ShowSetupOptions = [this](TQuorvelSettingsINIStorage& Settings) {
    TFrmOptions Options(this);
    Options.ExecDialog = ExecDialog;
    Options.SetSettings(&Settings);
    if (QWidget* Sheet = Options.FindSheet("System/Folders"); Sheet != nullptr) Options.ShowSheet(Sheet);
    return ExecDialog(Options) == QDialog::Accepted;
  };
  // Fills Patient and Recording only on acceptance; after a cancel it returns false and both
  // strings keep what the caller had in them. The container must exist, as it is asked for the
  // scored recording without a test.
  AskPatientRecording = [this](std::string& Patient, std::string& Recording) {
    TFrmEditEDFplusPatRecInfo Dialog(this);
    Dialog.SetTask(TIdentificationTask::ScoringFile);
    Dialog.SetFilesList(FilesList());
    // The scored recording's patient is proposed, and its start date is the scoring file's.
    TEDFFileObjectsList Scored(false);
    if (TCustomBaseEDFFile* File = FullContainer()->ScoredRecording()) Scored.Add(File);
    Dialog.SetExportedFiles(Scored);
    // The start date is looked for in two places: first the scored recording, then the whole files
    // list. If neither has a start time, the dialog is given no date.
    IHPDateTime Start = Scored.Count() > 0 ? Scored.Files(0)->FileInfo().GetStartTime() : nullptr;
    if (!Start) Start = FilesList()->GetStartTime();
    if (Start) Dialog.SetRecordingStartDate(Start->AsDateTime());
    if (ExecDialog(Dialog) != QDialog::Accepted) return false;
    Patient = Dialog.GetPatientIdentification();
    Recording = Dialog.GetRecordingIdentification();
    return true;
  };
}

// A virtual call made from the base's destructor no longer reaches this class, so the finalisation
// is run here. FFinalized makes this harmless when the window was already finalised.
TFrmQuorvelMain_FullVersion::~TFrmQuorvelMain_FullVersion() {
  // The base's destructor reaches only its own finalisation.
  FinalizeWindow();
}

// The unchecked cast holds because NewDisplayContainer creates exactly this type. A null container
// stays null, so callers that can run before creation or after the end must test the result.
TQVEDFPanelXMLLayoutContainerGUI_FullVersion* TFrmQuorvelMain_FullVersion::FullContainer() const {
  return static_cast<TQVEDFPanelXMLLayoutContainerGUI_FullVersion*>(Container());
}

// ---- Creation and end ----

void TFrmQuorvelMain_FullVersion::InitializeWindow() {
  // The timer and the scorer list's settings store are prepared before the base's initialisation,
  // so settings applied from then on find both in place.
  FAutoSaveTimer = new QTimer(this);
  FAutoSaveTimer->setObjectName("AutoSaveTimer");
  connect(FAutoSaveTimer, &QTimer::timeout, this,
          Guarded("FrmQuorvelMain_FullVersion", "AutoSaveTimerTick", [this] { AutoSaveTimerTick(); }));
  FScorerList.SetSettingsStore(&GetSettings());
  TFrmQuorvelMain::InitializeWindow();
  WireFullCommands();
  WireImportCommands();
  FManualAnalysisMode = 0;
  FScorerList.Load(slProgram);
  // The button is made in CreateDisplayContainer, which therefore has to have run by now;
  // connecting it before the base's initialisation would use a null pointer.
  connect(SBLockedAnnotation, &QToolButton::clicked, this,
          Guarded("FrmQuorvelMain_FullVersion", "UnlockPaletteItem", [this] { UnlockPaletteItem(); }));
  UpdateMenus();
}

// The base has to create the container first, since the reference taken below is used without a
// test. The callbacks set here lead from the container back to the window and capture only the
// window.
void TFrmQuorvelMain_FullVersion::CreateDisplayContainer() {
  TFrmQuorvelMain::CreateDisplayContainer();
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion& C = *FullContainer();
  C.SetHypnogramLabelMode(FScoringMethod);
  // The folder's name only: the program starts without the folder, and the login says when it cannot be made.
  C.ManualAnalysisFolder = [] { return SettingsDirectoryName(kvDirManualAnalysis, ""); };
  C.OnSelectionsChange = [this](TQVCustomFilePanelSelectionList*, int32_t W) {
    GuardCall("FrmQuorvelMain_FullVersion", "WindowSelectionsChanged", [&] { WindowSelectionsChanged(W); });
  };
  C.OnAnnotationsChanged = [this](QObject*) { ScoringAnnotationsChanged(); };
  C.AnnotationTextMRU.OnMRUClick = [this](TObject*, const std::string& Text) {
    GuardCall("FrmQuorvelMain_FullVersion", "ApplyAnnotationText", [&] { ApplyAnnotationText(Text); });
  };
  C.OnScoringFileLost = [this](QObject*, uint8_t Mode) {
    GuardCall("FrmQuorvelMain_FullVersion", "ScoringFileLost", [&] { ScoringFileLost(Mode); });
  };
  C.OnScoringKeyDown = [this](TScoringKey& Key) { HandleKeyDown(Key); };
  // The window's answer goes back to the container, which thereby learns whether the present
  // scoring file was dealt with before another takes its place.
  C.OnBeforeScoringFileChange = [this] { return EnsureScoringFileSaved(); };
  // The locked item of the palette, beside the undo buttons.
  SBLockedAnnotation = new QToolButton(this);
  SBLockedAnnotation->setObjectName("SBLockedAnnotation");
  SBLockedAnnotation->setText("Unlock");
  SBLockedAnnotation->setToolTip("Release the locked annotation");
  // Without a focus policy, a click on the button leaves the keyboard focus where it was, so
  // scoring by keys can go on at once.
  SBLockedAnnotation->setFocusPolicy(Qt::NoFocus);
  SBLockedAnnotation->setEnabled(false);
  if (QToolBar* Bar = findChild<QToolBar*>("TBUnRedo"); Bar != nullptr) Bar->addWidget(SBLockedAnnotation);
}

std::unique_ptr<TSettingsApplication> TFrmQuorvelMain_FullVersion::NewSettingsApplication(
    ISettingsApplicationHost& Host) {
  return std::make_unique<TFullSettingsApplication>(*this, Host);
}

// FullContainer casts to this type without checking; another type returned here would break each
// of its callers.
std::unique_ptr<TQVEDFPanelXMLLayoutContainerGUI> TFrmQuorvelMain_FullVersion::NewDisplayContainer() {
  return std::make_unique<TQVEDFPanelXMLLayoutContainerGUI_FullVersion>();
}

// May be called repeatedly: the item is recognised by its object name and added once. A missing
// test menu is no failure, so the answer is then still true.
bool TFrmQuorvelMain_FullVersion::AddTestMenuItems() {
  if (!TFrmQuorvelMain::AddTestMenuItems()) return false;
  QMenu* Test = SubMenu("MenuItem_Test");
  if (Test == nullptr || Test->findChild<QAction*>("MenuItem_TestNewOptionsDialog") != nullptr) return true;
  QAction* Item = Test->addAction("Dialog Options");
  Item->setObjectName("MenuItem_TestNewOptionsDialog");
  connect(Item, &QAction::triggered, this,
          Guarded("FrmQuorvelMain_FullVersion", "MenuItem_TestNewOptionsDialog", [this] {
            TFrmOptions Options(this);
            Options.ExecDialog = ExecDialog;
            ExecDialog(Options);
          }));
  return true;
}

// The flag is set before any work, so a nested or second call returns at once and eventFilter
// stops reacting to tools that hide. Manual analysis ends while the container and tools still
// exist, then the tools are freed, and the base finishes last.
void TFrmQuorvelMain_FullVersion::FinalizeWindow() {
  if (FFinalized) return;
  FFinalized = true;
  if (FullContainer() != nullptr) {
    try {
      SetManualAnalysisMode(0);
    } catch (const std::exception&) {
      // The window goes anyway; the scoring file was saved as far as it could be.
    }
  }
  FreeScoringTools();
  if (FAutoSaveTimer != nullptr) FAutoSaveTimer->stop();
  TFrmQuorvelMain::FinalizeWindow();
}

// Only a refusal is decided here. Once the scoring file is dealt with, the base still has its own
// say on CanClose.
void TFrmQuorvelMain_FullVersion::HandleClose(bool& CanClose) {
  if (!EnsureScoringFileSaved()) {
    CanClose = false;
    return;
  }
  TFrmQuorvelMain::HandleClose(CanClose);
}

bool TFrmQuorvelMain_FullVersion::FirstIdle() { return TFrmQuorvelMain::FirstIdle(); }

// During a drag the key is emptied, both code and text, so whoever handles it next finds nothing
// to act on. Otherwise the palette gets it and may change it, as it is passed by reference.
void TFrmQuorvelMain_FullVersion::HandleKeyDown(TScoringKey& Key) {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion* C = FullContainer();
  if (C != nullptr && C->IsDragging()) {
    Key.Key = 0;
    Key.Text.clear();
    return;
  }
  if (Palette() != nullptr) Palette()->FormKeyDown(Key);
}

void TFrmQuorvelMain_FullVersion::ActiveTimeWindowChanged() {
  SetDeltaMode(false);
  TFrmQuorvelMain::ActiveTimeWindowChanged();
}

// The save comes first because it can be refused, and then nothing has changed yet. Manual
// analysis must end while its file is still in the list, and the index is cleared before the base
// empties that list.
bool TFrmQuorvelMain_FullVersion::CloseAllFiles() {
  if (!EnsureScoringFileSaved()) return false;
  SetManualAnalysisMode(0);
  FullContainer()->ScoringFileIndex = -1;
  return TFrmQuorvelMain::CloseAllFiles();
}

bool TFrmQuorvelMain_FullVersion::OpenLayout(const std::string& FileName) {
  if (!EnsureScoringFileSaved()) return false;
  SetManualAnalysisMode(0);
  return TFrmQuorvelMain::OpenLayout(FileName);
}

// Runs while the file is still in the list, so its annotations can be saved. There is no way to
// stop the closing here, hence the fallback from saving to a recovery copy to a plain error
// message.
void TFrmQuorvelMain_FullVersion::BeforeFileClose(TCustomEDFFilesList* List, int32_t Index) {
  TFrmQuorvelMain::BeforeFileClose(List, Index);
  auto* File = dynamic_cast<TCustomEDFPlusFile*>(List->Files(Index));
  if (File == nullptr) return;
  // The pointer is forgotten before the file goes; a file created later at the same address would
  // otherwise be taken for the declined one.
  if (FAutoSaveDeclinedFile == File) FAutoSaveDeclinedFile = nullptr;
  if (!HasUnsavedWork(*File)) {
    if (FRescuedFile == File) FRescuedFile = nullptr;
    return;
  }
  if (SaveScoringFile(*File)) return;
  // The file leaves the list whatever happens here: its annotations go to the recovery folder.
  const std::string Copy = WriteRecoveryCopy(*File);
  if (FRescuedFile == File) FRescuedFile = nullptr;
  // An empty path means that the recovery copy failed as well, and the message then says so
  // instead of naming a place.
  MessageDlg(Copy.empty()
                 ? "The annotations of " + File->FileName() + " could not be saved, nor copied."
                 : "The annotations of " + File->FileName() + " could not be saved.\r\n\r\nA copy is in " + Copy,
             TMsgDlgType::mtError, mbOK, "Error saving manual analysis");
}

// ---- Commands ----

void TFrmQuorvelMain_FullVersion::WireFullCommands() {
  Connect("MenuItem_SleepScoring", [this] { StartManualScoring(); });
  Connect("MenuItem_StopManualAnalysis", [this] { StopManualAnalysis(); });
  Connect("MenuItem_ViewAddAnnotation", [this] { ToggleAnnotationPalette(); });
  Connect("MenuItem_ViewRKSleepStaging", [this] { ToggleSleepStagingPad(); });
  Connect("MenuItem_RemoveSleepstages", [this] { RemoveSleepStages(); });
  Connect("MenuItem_RemoveRespiratory", [this] { RemoveRespiratoryAnnotations(); });
  Connect("MenuItem_RemoveLM", [this] { RemoveLMAnnotations(); });
  Connect("MenuItem_RemoveSaO2", [this] { RemoveSaO2Annotations(); });
  Connect("MenuItem_AutomaticLMAnalysis", [this] { RunLMAnalysis(); });
  Connect("MenuItem_AutomaticOxygenSaturationAnalysis", [this] { RunOxygenSaturationAnalysis(); });
  Connect("MenuItem_AutomaticPulseRateAnalysis", [this] { RunPulseRateAnalysis(); });
  Connect("MenuItem_AutomaticRespiratoryAnalysis", [this] { RunRespiratoryAnalysis(); });
  Connect("MenuItem_AutomaticBodyPositionAnalysis", [this] { RunBodyPositionAnalysis(); });
  // These must be checkable before menus are updated, because UpdateMenus sets the check mark only
  // on checkable actions, and the two toggle commands read it to decide between showing and
  // hiding.
  for (const char* Name : {"MenuItem_ViewAddAnnotation", "MenuItem_ViewRKSleepStaging", "MenuItem_SleepScoring"})
    if (QAction* A = Action(Name); A != nullptr) A->setCheckable(true);
}

// Runs setup notice, login, saving and the change of mode in that order. Leaving at the login or
// at the save changes neither the undo history nor the mode. Cancelling the setup notice does not
// stop the login from following.
void TFrmQuorvelMain_FullVersion::StartManualScoring() {
  if (GetAskSetupManualAnalysis()) AskSetupManualScoring();
  TFrmEnterScorerUsername Login(this);
  Login.SetUserList(&FScorerList);
  Login.SelectUserName(FScorerName);
  if (ShowLogin(Login) != mrOk) return;
  const std::string Name = Login.GetUserName();
  // Another scorer's login closes the present scoring file: it must be saved first.
  if (!EnsureScoringFileSaved()) return;
  TCustomUndoRedoList& History = Container()->UndoRedoList();
  History.AddStateAndLock("Set sleep analysis layout", false, 0);
  try {
    EnterManualAnalysis(Name, 1);
  } catch (...) {
    // The history has to be unlocked on both ways out; an exception that left it locked would
    // affect the undo steps after it.
    History.Unlock();
    throw;
  }
  History.Unlock();
}

void TFrmQuorvelMain_FullVersion::StopManualAnalysis() {
  if (!EnsureScoringFileSaved()) return;
  SetManualAnalysisMode(0);
}

bool TFrmQuorvelMain_FullVersion::GetAskSetupManualAnalysis() const {
  // Asking is the default: a missing or empty value gives true, and only False, trimmed and in
  // whatever case, gives false.
  const std::string Value = Trim(GetSettings().GetValue(kvAskSetupManualAnalysis, slProgram, ""));
  return !SameText(Value, "False");
}

void TFrmQuorvelMain_FullVersion::SetAskSetupManualAnalysis(bool Value) {
  if (!GetSettings().SetValue(kvAskSetupManualAnalysis, Value ? "True" : "False", slProgram))
    MessageDlg("The setting Main/AskSetupManualAnalysis could not be written to the program settings file.",
               TMsgDlgType::mtError, mbOK, "Setup manual scoring");
}

// Accepting the options and answering Yes ends the asking for good; answering No starts the round
// again from the notice. Cancelling the options leads to a second notice, where Ok also ends the
// asking. Cancelling either notice leaves the setting as it was, so the next start asks again.
void TFrmQuorvelMain_FullVersion::AskSetupManualScoring() {
  for (;;) {
    TFrmSetupManualScoring Notice(this);
    Notice.SetDetailText(
        "Therefore in the options dialogue, you must now:\r\n   - Define folders for scoring results\r\n   - Define at "
        "least one user\r\n   - Choose between AASM and R&&K scoring\r\n\r\nSee the help section Install for detailed "
        "instructions");
    if (ShowSetupNotice(Notice) != mrOk) return;
    HelpViewer().ShowContextHelp(cHelpContextInstall);
    if (SettingsApplication()->ShowOptions(ShowSetupOptions)) {
      if (MessageDlg(
              "Are you sure you have set up the following items:\r\n\r\n   - Folders for scoring results\r\n   - At "
              "least one user\r\n   - Choosen between AASM and R&K scoring",
              TMsgDlgType::mtInformation, mbYesNo, "Setup manual scoring") == mrYes) {
        SetAskSetupManualAnalysis(false);
        return;
      }
      continue;
    }
    TFrmSetupManualScoring Again(this);
    Again.SetDetailText("If you press the Ok button Quorvel will not\r\nask you to set up the manual scoring again");
    if (ShowSetupNotice(Again) == mrOk) SetAskSetupManualAnalysis(false);
    return;
  }
}

// Qt has already flipped the check mark when the command runs, so it gives the wanted visibility.
// UpdateMenus then works from the palette's real state.
void TFrmQuorvelMain_FullVersion::ToggleAnnotationPalette() {
  QAction* A = Action("MenuItem_ViewAddAnnotation");
  if (Palette() != nullptr) Palette()->setVisible(A->isChecked());
  UpdateMenus();
}

void TFrmQuorvelMain_FullVersion::ToggleSleepStagingPad() {
  QAction* A = Action("MenuItem_ViewRKSleepStaging");
  if (StagingPad() != nullptr) StagingPad()->setVisible(A->isChecked());
}

// Removes what matches one or more of the patterns in a single edit of the scoring file. Any is
// set from inside the operation and stays false if nothing was removed.
void TFrmQuorvelMain_FullVersion::RemoveAnnotationsMatching(const std::vector<std::string>& Patterns) {
  TCustomEDFPlusFile* File = ScoringFile();
  if (File == nullptr) return;
  bool Any = false;
  // Removing stages is a stage edit: through the gate.
  InScoringOperation([&] {
    Any = FullContainer()->StageEditDone(
        RemoveScoringAnnotations(File->Annotations(), FullContainer()->EpochGrid(), File->FileName(),
                                 [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
                                   // The loop goes on after a hit, so later patterns are applied
                                   // too; the result only reports whether at least one of them
                                   // removed something.
                                   bool Removed = false;
                                   for (const std::string& Pattern : Patterns)
                                     if (DeleteAnnotations(L, Pattern, true)) Removed = true;
                                   return Removed;
                                 }));
  });
  // The selected annotation may be among those removed, so the selection is dropped before the
  // links are rebuilt.
  if (Any) {
    FullContainer()->DropSelectedAnnotation();
    RefreshAnnotationLinks();
  }
}

// Answers true only after an explicit Yes, with No as the default button. With no file or no match
// it returns false, so the caller never starts an edit that would remove nothing.
bool TFrmQuorvelMain_FullVersion::ConfirmRemoval(const std::string& What, const std::string& Caption,
                                                 const std::vector<std::string>& Patterns) {
  TCustomEDFPlusFile* File = ScoringFile();
  if (File == nullptr) return false;
  const int32_t Count = CountAnnotationsMatching(File->Annotations(), Patterns);
  if (Count == 0) {
    MessageDlg("The scoring file holds no " + What + ".", TMsgDlgType::mtInformation, mbOK, Caption);
    return false;
  }
  return MessageDlg("Are you absolutely sure you want to remove all " + What + "?\r\n\r\n" +
                        Format("%d will be removed from the scoring file.", {Count}) +
                        "\r\n\r\nThis process is irreversible!",
                    TMsgDlgType::mtWarning, mbYesNo, Caption, mbNo) == mrYes;
}

// One pattern list serves both the count and the removal, so the number shown in the question is
// that of the annotations the removal looks for.
void TFrmQuorvelMain_FullVersion::RemoveSleepStages() {
  const std::vector<std::string> Patterns{AnySleepStageExpression()};
  if (ConfirmRemoval("sleep stages", "Remove Sleep stages", Patterns)) RemoveAnnotationsMatching(Patterns);
}

void TFrmQuorvelMain_FullVersion::RemoveRespiratoryAnnotations() {
  // Desaturations are covered here as well as by the SaO2 command, so either of the two removes
  // them.
  const std::vector<std::string> Patterns{TEDFplusApneaAnnotations::Class().RegExpr(),
                                          TEDFplusDesaturationAnnotations::Class().RegExpr()};
  if (ConfirmRemoval("respiratory annotations", "Remove respiratory annotations", Patterns))
    RemoveAnnotationsMatching(Patterns);
}

void TFrmQuorvelMain_FullVersion::RemoveSaO2Annotations() {
  // What the oxygen saturation analysis writes and counts as its earlier annotations: the desaturations and its
  // histogram results.
  const std::vector<std::string> Patterns{SaO2AnnotationsPattern()};
  if (ConfirmRemoval("SaO2 annotations", "Remove SaO2 annotations", Patterns)) RemoveAnnotationsMatching(Patterns);
}

void TFrmQuorvelMain_FullVersion::UnlockPaletteItem() {
  if (Palette() != nullptr) Palette()->UnlockItem();
  SBLockedAnnotation->setEnabled(false);
}

// ---- Menus ----

void TFrmQuorvelMain_FullVersion::UpdateMenus() {
  TFrmQuorvelMain::UpdateMenus();
  // Menus can be updated before the container and the button exist; the base's part is then all
  // that can be done.
  if (Container() == nullptr || SBLockedAnnotation == nullptr) return;
  TFullVersionMenuState S;
  S.ManualAnalysisMode = FManualAnalysisMode;
  S.PaletteVisible = Palette() != nullptr && Palette()->isVisible();
  // LastMenuInfo is read after the base's update, so these states rest on the current information.
  // They are applied last and override what the base set for the same actions.
  const auto States = ComputeFullVersionMenuStates(LastMenuInfo(), S, ReadOnlyMode(), AvailableShellFeatures());
  for (const auto& [Name, State] : States) {
    QAction* A = Action(Name);
    if (A == nullptr) continue;
    A->setEnabled(State.Enabled);
    A->setVisible(State.Visible);
    if (A->isCheckable()) A->setChecked(State.Checked);
  }
  SBLockedAnnotation->setEnabled(Palette() != nullptr && Palette()->LockedItem() != nullptr);
  ShowFirstPageKey();
}

void TFrmQuorvelMain_FullVersion::ShowFirstPageKey() {
  // While scoring, Ctrl+Home belongs to the screen (the first unscored epoch): a window
  // shortcut would take it first. First page then shows the screen's own key for it, Home.
  QAction* First = Action("MenuItem_FirstPage");
  const TMainCommand* Command = FindMainCommand("MenuItem_FirstPage");
  if (First == nullptr || Command == nullptr) return;
  const bool Scoring = FManualAnalysisMode == 1;
  const QKeySequence Key = Scoring ? QKeySequence() : QKeySequence(QString::fromUtf8(Command->ShortCut));
  // This runs with each menu update, so shortcut and text are written only when they differ. In
  // mode 1 the shortcut is empty, and the text after the tab merely shows Home in the menu without
  // binding it.
  if (First->shortcut() != Key) First->setShortcut(Key);
  const QString Caption = QString::fromUtf8(Command->Caption) + (Scoring ? QStringLiteral("\tHome") : QString());
  if (First->text() != Caption) First->setText(Caption);
}

bool TFrmQuorvelMain_FullVersion::eventFilter(QObject* Watched, QEvent* Event) {
  // The null test is needed because Palette and StagingPad can be null themselves, and a null
  // Watched would then count as a tool.
  const bool Tool = Watched != nullptr && (Watched == Palette() || Watched == StagingPad());
  if (Tool && Event->type() == QEvent::Hide && !FFinalized) {
    // The update is put off to the event loop, so it sees the tool's visibility after the hiding
    // is complete. With the window as context, the call is dropped if the window is destroyed
    // first.
    QTimer::singleShot(0, this, Guarded("FrmQuorvelMain_FullVersion", "UpdateMenus", [this] { UpdateMenus(); }));
  }
  if (Watched != nullptr && Watched == PercentageWindow() && Event->type() == QEvent::Close && !FFinalized) {
    GuardCall("FrmQuorvelMain_FullVersion", "PercentageWindowClosed", [&] { PercentageWindowClosed(); });
  }
  // Nothing is swallowed here: the base sees each event and decides whether it goes on to its
  // target.
  return TFrmQuorvelMain::eventFilter(Watched, Event);
}

}  // namespace quorvel

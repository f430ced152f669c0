// The main window of the full program: the viewing window plus manual sleep analysis. A scorer
// logs in, the scorer's own annotation-only EDF+ file (the scoring file) beside the recording
// is opened or created and shown as hypnogram and event rows, and stages, events and marks
// are put into it from the palette, the staging pad, the keys and the mouse; the file is saved
// through the recording's rollback journal, on a timer and before anything closes it.
// FrmQuorvelMain_FullVersion.cpp holds creation, settings, menus and the commands;
// FrmQuorvelMain_FullVersion_Scoring.cpp the manual analysis and the scoring file;
// FrmQuorvelMain_FullVersion_Analyses.cpp the automatic analyses that write into it.
//
// GUI thread only. The three scoring tool windows are the window's and exist only in sleep
// analysis mode. A save that fails never lets a command close or reopen the scoring file as if
// it had been saved: every such command first runs EnsureScoringFileSaved.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/TemporaryFile.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "viewer/shell/main/DelayedProgress.h"
#include "viewer/shell/main/FrmQuorvelMain.h"
#include "viewer/shell/scoring/FrmAddUserAnnotationList.h"
#include "viewer/shell/scoring/FrmShowSelectionPercentage.h"
#include "viewer/shell/scoring/FrmSleepStaging.h"
#include "viewer/shell/scoring/ManualAnalysisRules.h"
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"
#include "viewer/shell/scoring/ScoringKeys.h"
#include "viewer/shell/scoring/UserAnnotationList.h"

class QTimer;
class QToolButton;

namespace quorvel {

class TCustomEDFPlusFile;
class TEDFFileObjectsList;
class TCustomFrmAutomaticAnalysis;
class TFrmEnterScorerUsername;
class TFrmSetupManualScoring;

// The automatic analyses whose events go into the scoring file.
enum class TScoringAnalysis { saLimbMovements, saOxygenSaturation, saPulseRate, saRespiratory, saBodyPosition };

class TFrmQuorvelMain_FullVersion : public TFrmQuorvelMain {
  Q_OBJECT

 public:
  TFrmQuorvelMain_FullVersion();
  ~TFrmQuorvelMain_FullVersion() override;

  // ---- Overrides ----

  void CreateDisplayContainer() override;
  bool AddTestMenuItems() override;
  void BeforeFileClose(TCustomEDFFilesList* List, int32_t Index) override;
  bool CloseAllFiles() override;
  std::unique_ptr<TQVEDFPanelXMLLayoutContainerGUI> NewDisplayContainer() override;
  std::unique_ptr<TSettingsApplication> NewSettingsApplication(ISettingsApplicationHost& Host) override;
  void HandleClose(bool& CanClose) override;
  void InitializeWindow() override;
  void FinalizeWindow() override;
  void ActiveTimeWindowChanged() override;
  bool OpenLayout(const std::string& FileName) override;
  void ShowReport() override;
  void UpdateMenus() override;
  bool FirstIdle() override;
  std::string NameAsOpened(const std::string& FileName) const override;
  // The keys of the screen: consumed while dragging; otherwise the palette sees them first.
  virtual void HandleKeyDown(TScoringKey& Key);
  virtual void StartScoringTools();
  virtual void FreeScoringTools();

  // ---- Commands ----

  void StartManualScoring();
  // Leaves manual analysis once the scoring file is saved (or the user chose otherwise).
  void StopManualAnalysis();
  void AskSetupManualScoring();
  bool GetAskSetupManualAnalysis() const;
  void SetAskSetupManualAnalysis(bool Value);
  void ToggleAnnotationPalette();
  void ToggleSleepStagingPad();
  void RemoveSleepStages();
  void RemoveRespiratoryAnnotations();
  // Asks first; deletes every limb movement of the scoring file.
  void RemoveLMAnnotations();
  void RemoveSaO2Annotations();
  void UnlockPaletteItem();

  // ---- Automatic analyses into the scoring file ----

  void RunLMAnalysis();
  void RunOxygenSaturationAnalysis();
  void RunPulseRateAnalysis();
  void RunRespiratoryAnalysis();
  void RunBodyPositionAnalysis();
  // The dialog of Kind, owned by the caller (tests make scripted ones).
  virtual std::unique_ptr<TCustomFrmAutomaticAnalysis> NewAnalysisDialog(TScoringAnalysis Kind);

  // ---- Manual analysis ----

  bool EnterManualAnalysis(const std::string& Name, uint8_t Mode);
  void SelectScorer(const std::string& Name);
  void ReopenScoringFileReadOnly();
  // Opens (or creates) the scorer's file and makes it the scoring file. A file of the same name
  // from another folder that is open is taken instead when the scorer's own file does not exist;
  // while both exist the scorer is asked (AskScoringFileOrOpenCopy), and Cancel gives false.
  // Raises, naming the file, when what has the name is not an EDF+ annotation file.
  bool OpenScoringFile();
  // Which file to score in: mrYes the scorer's own file Own, mrNo the open Copy, mrCancel none.
  TModalResult AskScoringFileOrOpenCopy(const std::string& Own, const std::string& Copy);
  // The scoring file of the scorer for the open files; empty without a scorer, when the base
  // name is not given or the scorer's extension cannot be part of a file name. When the open
  // files have no common name, or one of a single letter, the base name is asked for, proposing
  // the one in use; an answer that makes no file name is refused with the reason.
  std::string GetScoringFileName();
  // The folder of the scoring files (Directories/ManualAnalysis), made when missing. The program starts without it:
  // raises EQuorvel naming the folder, the system's reason and where to choose another when it cannot be made, so
  // that the login says it.
  static std::string ManualAnalysisFolder();
  // The base name of the open scoring files (PSG01 for PSG01_jd.edf in the manual-analysis
  // folder, by the names they were opened by); empty when none is open.
  std::string ScoringBaseNameInUse() const;
  // What the scoring file FScoringFileName must not be: the open recordings (files that hold signals) and the other
  // scorers' files of its base name in the manual-analysis folder and those saved under another name.
  std::vector<TScoringFileOther> ScoringFileOthers() const;
  // A new scoring file (the annotation signal alone) starting at the scored recording's first sample, so that its
  // clock agrees with the epochs it is scored on, with the scored recording's patient.
  bool CreateScoringFile(const std::string& FileName);
  // Names the scored recording to the screen at login: the recording whose signals the scoring page shows (the file
  // of the first sampled row of the page's window, else of the active window); when those windows show no signal,
  // the first recording of the patient the screen names; else none (the screen's fallback).
  void ChooseScoredRecording();
  // The EDF+ file whose patient and recording fields a new scoring file takes: the scored recording, or for a plain
  // EDF one an EDF+ recording of its patient; without a recording, the EDF+ file of the open files when they name
  // one patient. Null when there is none (the fields are asked for).
  const TCustomEDFPlusFile* ScoredPatientFile() const;
  void SetManualAnalysisMode(uint8_t Mode);
  void CheckScoringMethod();
  void SetScoringMethod(uint8_t Method);
  void ScoringFileLost(uint8_t Mode);
  void ApplyUserAnnotation(TUserAnnotationListItem* Item);
  void ApplyAnnotationText(const std::string& Text);
  void SaveUserAnnotationList(TUserAnnotationsListType Kind, bool& Handled);
  void ScoringAnnotationsChanged();
  void WindowSelectionsChanged(int32_t W);
  void SetDeltaMode(bool On);
  void PercentageWindowClosed();
  TEDFSourceDataToScreenSignalLink* AddScoringRows();
  TEDFSourceDataToScreenSignalLink* FindOrAddAnnotationRow(const std::string& Filter, bool HypnogramOnly,
                                                           int32_t Height, const std::string& Label);
  // The window of the scoring rows: where the scorer's hypnogram is, else the first window of
  // annotations only, of two hours or more, or the active one; of these, never a window that
  // shows a consensus alone while there is another.
  int32_t ChooseAnalysisWindow() const;
  // The first window with the scoring file's hypnogram row; -1 when none.
  int32_t ScoringHypnogramWindow() const;
  // The window a login leaves active, the page the stages are scored on: a window that shows
  // signals over a page a stage is written on without a question (StageWithoutQuestionSeconds),
  // the active one when it is such a page, else the one of the shortest page (so not the window
  // a consensus adds over the whole night); without any, the window of the scoring rows
  // (ChooseAnalysisWindow).
  int32_t ScoringPageWindow() const;

  // ---- Saving ----

  // The annotations into File (repacked first when they outgrow its records); false when that
  // fails, with the error box unless Quietly.
  bool SaveScoringFile(TCustomEDFPlusFile& File, bool Quietly = false);
  // Saves a writable, modified scoring file; the timer is stopped meanwhile. False when a save
  // was needed and failed.
  bool AutoSaveScoringFile();
  // The timer's save: a save that fails asks what a command that closes the file asks
  // (EnsureScoringFileSaved). After Cancel the timer still tries the save at every interval,
  // without a box; the question comes back only when the annotations change.
  void AutoSaveScoringFileAsking();
  void AutoSaveTimerTick();
  void StopAutoSaveTimer();
  void RestartAutoSaveTimer();
  // Before a command that may close or reopen the scoring file: true when the file needs no
  // save or was saved, or when the user saved it under another name with "Save As..." (that
  // file is the scoring file from then on); false when the user cancelled (the command must
  // not run). Retry writes a scoring file that another program deleted again, whole, from the
  // work in memory.
  bool EnsureScoringFileSaved();
  // Whether File holds annotations that a save should write: writable, modified, and not a
  // file that another program took away whose work is already in a recovery copy.
  bool HasUnsavedWork(TCustomEDFPlusFile& File);
  // When nothing stands at File's name any more (another program deleted or moved it), the
  // file is written there again from the work in memory and File reads it; false (with a box
  // when writing failed) otherwise.
  bool WriteScoringFileAgain(TCustomEDFPlusFile& File);
  // A complete copy of File with its current annotations at Target (a temporary file renamed
  // into place; without ReplaceExisting a file that stands at Target is kept). An
  // annotation-only file is written from its headers and annotations in memory, so that the
  // copy does not depend on the file on disk. With Chosen, Target is a name the user chose: a link
  // there is written through and the name is checked (ChosenNameReason). False with Error.
  bool SaveScoringFileCopy(TCustomEDFPlusFile& File, const std::string& Target, std::string& Error,
                           bool ReplaceExisting = true, bool Chosen = false);
  // A copy into the recovery folder ($XDG_STATE_HOME/Quorvel/Recovery); its name, empty when
  // the copy failed.
  std::string WriteRecoveryCopy(TCustomEDFPlusFile& File);

  // ---- Imports ----

  // The annotations checked in the import dialog, copied into the scoring file with their
  // onsets moved into its time; one equal to an annotation already there (after the move) is
  // left out. A progress window appears when the check takes more than a second; its Cancel
  // leaves the scoring file as it was. The number added.
  int32_t ImportAnnotations();
  // The clock of the import's progress window (seconds); tests give their own.
  std::function<double()> ImportProgressClock = TDelayedProgress::SteadySeconds;
  // The sleep stages of the scoring file replaced by those converted from a recorder's stage
  // signal; whether the import succeeded (a box says so either way).
  bool ImportMarvekHypnogram();

  // ---- State ----

  TQVEDFPanelXMLLayoutContainerGUI_FullVersion* FullContainer() const;
  uint8_t ManualAnalysisMode() const { return FManualAnalysisMode; }
  uint8_t ScoringMethod() const { return FScoringMethod; }
  const std::string& ScorerName() const { return FScorerName; }
  const std::string& ScoringFileName() const { return FScoringFileName; }
  TCustomEDFPlusFile* ScoringFile() const;
  // The index of the scoring file's first annotation signal (0 without a scoring file).
  int32_t ScoringAnnotationSignal() const;
  bool DeltaMode() const { return FDeltaMode; }
  TManualAnalysisUserList& ScorerList() { return FScorerList; }
  QTimer* AutoSaveTimer() const { return FAutoSaveTimer; }
  TFrmAddUserAnnotationList* Palette() const { return FFrmAddUserAnnotations.data(); }
  TFrmSleepStaging* StagingPad() const { return FFrmSleepStaging.data(); }
  TFrmShowSelectionPercentage* PercentageWindow() const { return FFrmShowSelectionPercentage.data(); }
  QToolButton* LockedAnnotationButton() const { return SBLockedAnnotation; }
  // Saves put off by a busy screen, a modal dialog, a drag or a scoring operation, waiting
  // for the next idle moment.
  bool AutoSavePending() const { return FAutoSavePending; }

  // ---- Seams (tests replace them) ----

  // The login dialog's modal run.
  std::function<TModalResult(TFrmEnterScorerUsername& Dialog)> ShowLogin;
  // The setup notice's modal run.
  std::function<TModalResult(TFrmSetupManualScoring& Dialog)> ShowSetupNotice;
  // The options dialog over the settings at the sheet "System/Folders"; whether it ended with OK.
  std::function<bool(TQuorvelSettingsINIStorage& Settings)> ShowSetupOptions;
  // The patient and recording dialog for a scoring file of recordings without EDF+ header
  // fields; false when cancelled.
  std::function<bool(std::string& Patient, std::string& Recording)> AskPatientRecording;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  class TFullSettingsApplication;
  // Runs Fn with the scoring guard set: autosave ticks wait until it ends.
  void InScoringOperation(const std::function<void()>& Fn);
  bool SafeToAutoSaveNow() const;
  // A save put off by AutoSaveTimerTick, tried again until the moment is idle.
  void RetryPendingAutoSave();
  // The copy of SaveScoringFileCopy written into Output; raises what fails.
  void WriteScoringFileCopy(TCustomEDFPlusFile& File, TOutputFile& Output);
  // After Save As...: File, in the same place of the open files, reads the complete copy at
  // Name and saves there from now on; nothing more is written at its old name. The scorer's
  // later logins open that file too.
  void AdoptScoringFileCopy(TCustomEDFPlusFile& File, const std::string& Name);
  void WireFullCommands();
  // Time windows > Page > First page with the key that pages there in the present mode.
  void ShowFirstPageKey();
  void WireImportCommands();
  void ApplyStage(int32_t ActionId);
  void ApplyPlainAnnotation(TUserAnnotationListItem& Item);
  // The active window's file panel; null without one.
  TQVCustomFilePanel* ActiveFilePanel() const;
  // Whether a failure box was answered: mrRetry, mrCancel or mrYes (Save As).
  TModalResult AskAfterFailedSave();
  void RemoveAnnotationsMatching(const std::vector<std::string>& Patterns);
  // The question before a removal command ("Are you absolutely sure you want to remove all <What>?"), naming
  // how many annotations of the scoring file Patterns select, No the default; when there are none, a box
  // says so and nothing is asked. Whether to remove them.
  bool ConfirmRemoval(const std::string& What, const std::string& Caption, const std::vector<std::string>& Patterns);
  // The dialog of Kind over the screen's rows with the scoring file as its result file.
  void RunScoringAnalysis(TScoringAnalysis Kind);
  // The side panel widths of sleep analysis on every window but the whole-recording ones.
  void ApplySidePanelWidths();

  QTimer* FAutoSaveTimer = nullptr;
  int32_t FAutoSaveIntervalMs = 300000;
  bool FAutoSavePending = false;
  bool FInScoringOperation = false;
  uint8_t FManualAnalysisMode = 0;
  uint8_t FScoringMethod = 0;
  std::string FScorerName;
  std::string FScoringFileName;
  TManualAnalysisUserList FScorerList;
  bool FDeltaMode = false;
  bool FSelectionGuard = false;
  bool FFinalized = false;
  // A file another program took away whose work a recovery copy holds (until it changes).
  const TCustomEDFPlusFile* FRescuedFile = nullptr;
  // A file whose failed autosave the user cancelled, and the digest of its work then.
  const TCustomEDFPlusFile* FAutoSaveDeclinedFile = nullptr;
  uint64_t FAutoSaveDeclinedWork = 0;
  // Scoring files saved under another name: the scorer, the name they were opened by (the
  // scorer's name for the recording) and the name that holds them now.
  struct TSavedAsScoringFile {
    std::string Scorer;
    std::string Default;
    std::string Name;
  };
  std::vector<TSavedAsScoringFile> FSavedAsScoringFiles;
  QPointer<TFrmAddUserAnnotationList> FFrmAddUserAnnotations;
  QPointer<TFrmSleepStaging> FFrmSleepStaging;
  QPointer<TFrmShowSelectionPercentage> FFrmShowSelectionPercentage;
  QToolButton* SBLockedAnnotation = nullptr;
};

}  // namespace quorvel

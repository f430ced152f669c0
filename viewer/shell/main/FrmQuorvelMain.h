// The main window of the viewer: it owns the screen (the display container) and the
// open-files list, carries the main menu in a tool bar with the undo and redo buttons and
// the two status images, wires the container's and the list's events to itself, and keeps
// the caption and the application title. Its behaviour is split into virtual operations so
// that a fuller window can override them. The other files of the class hold opening
// recordings (FrmQuorvelMain_Files.cpp), the menu commands with layouts, MRU lists, screen
// image and print (FrmQuorvelMain_Commands.cpp) and the command line
// (FrmQuorvelMain_CommandLine.cpp).
//
// GUI thread only. The container is a child widget; the open-files list is the window's and
// goes after the container has let go of it. Every file and modal dialog runs through the
// seams below (ChooseFiles, ExecDialog), every message box through the prompter, so that
// tests script them.
#pragma once

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/gui/controls/MenuMRUList.h"
#include "foundation/gui/forms/FrmBlinkMessage.h"
#include "foundation/mru/MRUListSettingsStorage.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/annotations/FrmShowAnnotations.h"
#include "viewer/display/layout/FrmPopupUndoRedo.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/shell/main/LayoutRestoreProgress.h"
#include "viewer/shell/MatchMissingFiles.h"
#include "viewer/shell/SettingsApplication.h"
#include "viewer/shell/main/MainCommands.h"

class QAction;
class QDialog;
class QImage;
class QLabel;
class QMenu;
class QMenuBar;
class QPrinter;
class QTimer;
class QToolBar;
class QToolButton;

namespace quorvel {

class TAddFilesError;
class TOutputFile;
class TMenuBar;

// What a file dialog is asked for. Filter uses "Description|masks|..." pairs; FilterIndex
// counts from 0.
struct TFileDialogRequest {
  std::string ObjectName;  // "DlgOpen", "DlgSave", "SavePictureDialog"
  std::string Title;
  std::string Folder;
  std::string Filter;
  int32_t FilterIndex = 0;
  std::string DefaultExt;
  std::string ProposedName;
  // When set, the dialog stays inside this folder.
  std::string BaseFolder;
  // When not empty, listed above the dialog (the save dialog of the last layout).
  std::vector<std::string> OpenFiles;
  bool Save = false;
  bool MultiSelect = false;
  bool OverwritePrompt = false;
};

class TFrmQuorvelMain : public QWidget {
  Q_OBJECT

 public:
  // Builds nothing yet: FormCreate does, so that a derived window's operations take part.
  TFrmQuorvelMain();
  ~TFrmQuorvelMain() override;
  // The window's creation: InitializeWindow, then AddTestMenuItems. Call once.
  void FormCreate();
  TFrmQuorvelMain(const TFrmQuorvelMain&) = delete;
  TFrmQuorvelMain& operator=(const TFrmQuorvelMain&) = delete;

  // The program's parameters, processed at the first idle moment.
  void SetParameters(std::vector<std::string> Parameters) { FParameters = std::move(Parameters); }

  // ---- Virtual operations ----

  virtual void CreateDisplayContainer();
  // Whether the test menu is shown: a debugger is attached, or its stand-in (TestMenuWanted)
  // holds; a fuller window then adds a test item.
  virtual bool AddTestMenuItems();
  virtual void BeforeFileClose(TCustomEDFFilesList* List, int32_t Index);
  virtual void Redo();
  // False when the user kept the files open (the save question answered No).
  virtual bool CloseAllFiles();
  virtual std::unique_ptr<TQVEDFPanelXMLLayoutContainerGUI> NewDisplayContainer();
  virtual void HandleClose(bool& CanClose);
  virtual void InitializeWindow();
  virtual void FinalizeWindow();
  virtual void HandleResize();
  virtual void HandleShow();
  virtual void RefreshAnnotationsWindow();
  virtual void ActiveTimeWindowChanged();
  virtual void UpdateMarkerMenus();
  // Reads the layout file with its recordings; a failure puts the screen back and shows why.
  virtual bool OpenLayout(const std::string& FileName);
  virtual void RemoveOldLayouts();
  virtual void SetupHelp();
  virtual void UpdateMenus();
  virtual std::string GetCaption() const { return FCaption; }
  virtual void SelectionChanged();
  // Unhooks itself and processes the command line; whether it ran.
  virtual bool FirstIdle();
  virtual void UpdateApplicationTitle();
  // "Quorvel", or "Quorvel - " with the open files' common name, as the last
  // UpdateApplicationTitle found it; the main window's title unless its caption says more.
  const std::string& ApplicationTitle() const { return FApplicationTitle; }
  virtual void SetCaption(const std::string& Text);
  // The screen hears that the screen saver started (true) or ended (false).
  virtual void ScreenSaverStarted();
  virtual void ScreenSaverStopped();
  // A menu shortcut is taken (Handled) without running while a panel is being dragged.
  virtual void HandleShortCut(bool& Handled);
  // The sleep report; nothing in the viewing window.
  virtual void ShowReport() {}
  // The object that applies the settings to the screen and the window.
  virtual std::unique_ptr<TSettingsApplication> NewSettingsApplication(ISettingsApplicationHost& Host);
  // The name an open file goes by where names are proposed after the files (the consensus
  // file): its own name here; the full window gives a scoring file saved under another name
  // the name it was opened by.
  virtual std::string NameAsOpened(const std::string& FileName) const { return FileName; }

  // ---- Last layout ----

  // Saves the screen's layout as the last layout (asking for a name when there is no default one);
  // false when it was not saved, with Failure saying why (empty when the user cancelled).
  bool SaveLastLayout(std::string& Failure);
  bool ConfirmSaveLastLayout();
  std::string DefaultLayoutName() const;
  const std::string& LastLayoutFile() const { return FLastLayoutFile; }

  // ---- Opening recordings ----

  // Checks the names in a temporary list, asks for new patient ids and the one-day warning,
  // opens the accepted files; FileNames keeps the names opened. True when one was added.
  bool AddFiles(std::vector<std::string>& FileNames, bool ShowReport);
  // AddFiles with the report, then the menus and the caption.
  bool OpenFiles(std::vector<std::string>& FileNames);
  // Offers the recordings that continue the given ones (setting Files/SequentialFileSearch*):
  // the accepted ones are opened in FilesList (checked, kept open, read-only) or appended to
  // Names; exactly one of the two is given (EProgram otherwise).
  void FindSequentialFiles(TCustomEDFFilesList* FilesList, std::vector<std::string>* Names);
  // The result window; nothing when every file opened.
  void ShowAddFilesResult(int32_t Total, int32_t Opened, const TAddFilesError& Errors);
  // The notes of opening FileName outside File > Open and the layouts (Notes from its message
  // From on: what the file or the files list recorded while opening it): logged, and shown in
  // the result window as File > Open shows them. Nothing without notes.
  void ReportOpeningNotes(const std::string& FileName, const TErrorMessage& Notes, size_t From = 0);
  // The patient-id dialogs.
  bool SelectValidPatientIds(std::vector<std::string>& NewIds, const std::vector<std::string>& AcceptedIds);
  void SelectShownPatientId();
  // The loader events of the open-files list.
  void ShowReadingAnnotations();
  void AnnotationsPreReadStopped(bool Destroying);
  void AnnotationsPreReadDone();
  // One file's loader has ended: its errors are reported and the windows that show
  // annotations are read again once the panels are idle.
  void AnnotationsLoaded(TCustomEDFPlusFile* File);
  void ReportPreReadErrors(TCustomEDFPlusFile* File);
  void RefreshAnnotationLinks();
  TFrmBlinkMessage* ReadingAnnotationsWindow() const { return FReadingAnnotations.data(); }
  // The floating list of the screen's annotations: opened by "Annotations list", closed by
  // the same command or its own close box.
  void ShowAnnotationsWindow();
  TFrmShowAnnotations* AnnotationsListWindow() const { return FAnnotationsWindow.data(); }

  // The notice of DC-attenuated signals (Reason 0: the un-attenuator was put on Links),
  // unless the user chose not to see it again.
  void ShowDCAttenuatedNotice(const TDynLinkArray& Links, uint8_t Reason);
  // Opens Address in the desktop's browser.
  void OpenInBrowser(const std::string& Address);

  // ---- Command line ----

  // Parameters loses the switches and named values it takes.
  bool ProcessCommandLine(std::vector<std::string>& Parameters);
  bool OpenParameterFile(const std::string& FileName, TErrorMessage& Errors);
  // The error window of a layout that cannot be applied, Details behind its details button
  // after a line naming the layout file.
  void ShowApplyLayoutError(const std::string& FileName, const std::string& Details);
  // After a layout file was read: the notes of opening its files are logged, and shown in the
  // error window when it was not applied (Details: its errors), else in the result window; a
  // layout applied to recordings whose signals no longer carry the labels it stored for its
  // rows says which rows read another label, in a box.
  void ReportLayoutOpening(const std::string& FileName, bool Applied, const std::string& Details,
                           const std::vector<TQVEDFPanelXMLLayoutContainer::TOpeningNote>& Notes);
  bool SearchAndOpenFiles(const std::vector<std::string>& Arguments, const std::string& TemplateFileName,
                          TErrorMessage& Errors);
  // Adds the video-information or video files named in NamesText (one a line) to the screen's
  // video list in one update; a missing file is noted in the list's errors. True when a video was
  // added.
  bool LoadVideoInfoFiles(const std::string& NamesText);

  // ---- Videos (FrmQuorvelMain_Video.cpp) ----

  // The video indicator: 0 hidden, 1 no video, 2 video for the active window's period, 3 videos
  // but none for that period.
  void UpdateVideoIndicator();
  void SetVideoIndicator(int32_t State);
  int32_t VideoIndicatorState() const { return FVideoIndicatorState; }
  const QLabel* VideoIndicator() const { return ImgVideo; }
  // Shows or hides the screen's video window when that changes its state.
  void ShowVideoWindow(bool Value);
  // The video-information files (else the videos) found for a recording just opened.
  void FindVideoInfoFiles(const std::string& RecordingFileName);
  void MenuItem_VideoFilesClick();
  void MenuItem_VideoInformationFileClick();
  // The dialog that copies a video under a name holding its start, over the open recordings
  // and the screen's videos.
  void MenuItem_SyncVideoFilesClick();
  bool ReadKrelParameterFile(const std::string& FileName);
  bool ApplyKrelFilePair(const std::vector<std::string>& Lines, std::string& ErrorText);
  bool ApplyKrelPatientAndFilePair(const std::vector<std::string>& Lines, std::string& ErrorText);
  bool ReadOnlyMode() const { return FReadOnly; }
  // Whether FirstIdle asked the container for its add-signals dialog.
  bool AddSignalsPosted() const { return FAddSignalsPosted; }

  // ---- Screen image and print ----

  // The window as a picture.
  QImage FormImage();
  // Saves the window's picture in the format of the name's extension (WriteScreenImage); false
  // (reported) when it cannot be written.
  bool SaveScreenImage(const std::string& FileName);
  // Prints the window's picture on Printer, or into the file it prints into (PrintPages); false
  // (reported) when it cannot be printed.
  bool PrintScreen(QPrinter& Printer);

  // ---- Screen saver ----

  // The desktop's notice that its screen saver started (the screen-saver monitor's on Linux,
  // where no screen-save command reaches the window): the screen hears of it and the watch
  // timer runs until the screen saver has ended.
  void ScreenSaveMessage();
  // The watch timer's tick: nothing while the screen saver runs; then the timer stops, the
  // screen hears of the end and pending events are processed.
  void CheckScreenSaverTimerTimer();
  QTimer* CheckScreenSaverTimer() const { return FCheckScreenSaverTimer; }

  // ---- Mouse cursor ----

  // The menu of TBMouseMode's arrow: the markers, cursor tracking and the marker size.
  QMenu* PopupMenuMouseCursor() const { return FPopupMenuMouseCursor; }
  // 1 selection with time-span readout, 5 cursor tracking.
  int32_t MouseCursorMode() const { return FMouseCursorMode; }
  void TBMouseModeClick();
  void PopupMenuMouseCursorPopup();
  void MenuItem_ActiveSignalMarkerClick();
  void MenuItem_MarkerFollowsPaneClick();
  void MenuItem_SignalSetMarkerSizeClick();
  // Every page tracks the pointer's instant (mode 5) until TBMouseMode switches back.
  void MenuItem_CursorTrackClick();

  // ---- Parts ----

  TQVEDFPanelXMLLayoutContainerGUI* Container() const { return FContainer; }
  TEDFFilesList* FilesList() const { return FFilesList.get(); }
  QAction* Action(const std::string& Name) const;
  QMenu* SubMenu(const std::string& Name) const;
  QMenuBar* MainMenu() const { return FMainMenu; }
  TMenuMRUList& MRUOpen() { return FMRUOpen; }
  TMenuMRUList& MRUOpenTemplate() { return FMRUOpenTemplate; }
  TMenuMRUList& MRUApplyTemplate() { return FMRUApplyTemplate; }
  // Applies the settings to the screen and the window, and shares the record caches out.
  TSettingsApplication* SettingsApplication() const { return FSettingsApplication.get(); }
  bool ActiveWindowShowsSignals() const { return FActiveWindowShowsSignals; }
  // The last snapshot UpdateMenus made.
  const TPanelsAndSignalsInfo& LastMenuInfo() const { return FLastInfo; }
  TPanelsAndSignalsInfo GetPanelsAndSignalsInfo() const;

  // ---- Seams (tests replace them) ----

  // A file dialog: true with the chosen names after OK.
  std::function<bool(const TFileDialogRequest& Request, std::vector<std::string>& Chosen)> ChooseFiles;
  // Runs a modal dialog; its result.
  std::function<int(QDialog& Dialog)> ExecDialog;
  // The clock of a layout restore's progress window (seconds).
  std::function<double()> LayoutRestoreClock = TLayoutRestoreProgress::SteadySeconds;
  // Called by AddFiles when its wait window is up, before the first file is read.
  std::function<void()> OnFilesChecking;
  // Shows the undo drop-down (filled and placed) and returns its modal result.
  std::function<TModalResult(TFrmPopupUndoRedo& Popup)> ShowUndoPopup;
  // What the file choice of a template gets besides the window and the panel lock (tests
  // script its grid through ShowModal).
  TMatchFilesContext MatchFilesContext;

  // ---- Templates ----

  // The template file dialog in Folder: Browse lets the user leave it. True with the chosen name.
  bool AskTemplateFile(const std::string& Folder, std::string& FileName, bool Browse);
  // The template applied to the open files; its errors in the box "Apply layout error", else
  // it joins the list of applied templates. True without errors.
  bool ApplyLayoutTemplate(const std::string& FileName);
  // The template opened on files the user chooses; its errors in the box "Open template
  // error", else it joins the list of opened templates. True without errors.
  bool OpenLayoutTemplate(const std::string& FileName);

  // ---- Menu handlers ----

  void MenuItem_OpenFilesClick();
  void MenuItem_GroupofFilesClick();
  void MenuItem_PreviousLayoutClick();
  void MenuItem_SaveCurrentLayoutClick();
  void MenuItem_CloseAllClick();
  void MenuItem_ScreenToClipboardClick();
  void MenuItem_ScreentoImageFileClick();
  void MenuItem_ScreentoPrinterClick();
  void MenuItem_ExitClick();
  void MenuItem_AddNewTimeWindowClick();
  void MenuItem_RemoveActiveTimeWindowClick();
  void MenuItem_RemoveAllTimeWindowsClick();
  void MenuItem_AboutClick();
  void MenuItem_HelpFileClick();
  void MenuItem_ContactInformationClick();
  // The options dialog over the settings; after OK the changed settings are applied.
  void MenuItem_OptionsClick();
  // The tonic EMG dialog over the screen's rows; after a run its output signal is shown.
  void MenuItem_AutomaticTonicEMGAnalysisClick();
  // The neuro loop gain dialog over the sampled rows of the active window; after a run the output's gain
  // signal (signal 11) is shown, labelled after the row it was made from.
  void MenuItem_NeuroLoopGainAnalysisClick();
  // Shows signal SignalIndex of the analysis output FileName: the file is found among the open files or opened
  // (read-only, without the patient check); the row goes to the first window that shows only annotations,
  // else the first of at least 7200 s, else the first showing another file of the output's folder, else a new
  // window over the whole recording. With a Text the row's label becomes LabelFormat filled with it. False
  // when the file cannot be opened (said in an error box) or the signal not added.
  bool ShowAnalysisOutputSignal(const std::string& FileName, int32_t SignalIndex, const std::string& LabelFormat,
                                const std::string& Text);
  // The active window's signals to an EDF or EDF+ file: the export dialog, the header texts
  // (the EDF+ editors for EDF+), then the export under a notice window.
  void MenuItem_ActiveTimeWindowToEDFClick();
  // The checker window on the open files, shown modally.
  void MenuItem_CheckEDFClick();
  // The consensus of the active window's hypnograms: the dialog, the header texts, the export
  // and the row "Consensus", in the one undo step "Compute consensus hypnogram".
  void MenuItem_ActiveTimeWindowConsensusHypnogramClick();
  // The active window's rows to text files (the container's export); a failure in an error box.
  void MenuItem_ActiveTimeWindowSignalstoASCIIClick();
  // The signal details window over the active window's rows, shown modally.
  void MenuItem_ScreenInformationClick();
  // The threshold dialog over the active window; the rows and period of the last OK come back.
  void MenuItem_AutomaticThresholdExcessesAnalysisClick();
  void MRUOpenMRUFileClick(const std::string& Name);
  void MRUOpenGetMenuCaption(std::string& Caption);
  void MRUOpenTemplateMRUFileClick(const std::string& Name);
  void MRUApplyTemplateMRUFileClick(const std::string& Name);
  void MenuItem_OpenTemplateLaboratoryClick();
  void MenuItem_OpenTemplatePersonalClick();
  void MenuItem_OpenTemplateBrowseClick();
  void MenuItem_ApplyLaboratoryClick();
  void MenuItem_ApplyTemplatePersonalClick();
  void MenuItem_ApplyBrowseClick();
  void MenuItem_SaveAsTemplateBrowseClick();
  // Also the handler of the laboratory item (Laboratory true): the lab-template folder.
  void MenuItem_SaveAsTemplatePersonalClick(bool Laboratory = false);
  void BtnUndoClick();
  void BtnRedoClick();
  void BtnUndoDropDownClick();
  // Test menu: the wait message captioned "ASCII Export", for five seconds.
  void MenuItem_TestWaitmessageClick();
  // A debugger is attached, or QUORVEL_TEST_MENU is 1.
  static bool TestMenuWanted();

 protected:
  // Connects the action Name to Handler (not run while the action is disabled or refused in
  // read-only mode; the menus are updated afterwards).
  void Connect(const char* Name, std::function<void()> Handler);
  void closeEvent(QCloseEvent* Event) override;
  void showEvent(QShowEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Opens File again (Reopen) without repeating the warning of its annotations not read whole that was already said
  // for it, while the damage is the same: scoring reopens its file for writing and back.
  void ReopenWithoutRepeatedWarning(TCustomEDFPlusFile& File, const std::function<void()>& Reopen);

 private:
  void BuildControls();
  void BuildMenus();
  // The test menu of developers (FrmQuorvelMain_Test.cpp).
  void BuildTestMenu();
  void WireCommands();
  void WireContainer();
  void WireVideo();
  void BindMRUStorage(TMenuMRUList& List, TMRUListSettingsStorage& Storage, TQuorvelKeyValueId Id);
  void FilesListChange(TObject* Sender, TEDFFilesListChange Kind);
  void BusyChanged();
  void UndoHistoryChanged();
  // Runs Fn on the active window and row when there are both.
  void WithActiveRow(const std::function<void(int32_t W, int32_t R, TEDFCalibrationToSignalsLink& Row)>& Fn);
  int32_t ActiveWindow() const;
  bool ChooseOne(const TFileDialogRequest& Request, std::string& Chosen);
  void ActiveWindowTiming(QAction* Item);
  // The filter (Filters) or calibration dialog over the active window's rows, as one step.
  void EditRowsOfActiveWindow(bool Filters);
  void SetMouseCursorMode(int32_t Mode);
  // The screen's commands of the menus: event paging, marker sizes, the mouse-cursor menu and
  // the screen-saver watch.
  void WireScreenCommands();
  // The title bar: the caption, or the application title while the caption is the plain one.
  void ApplyWindowTitle();
  // The template commands: a template file from Folder (Browse: from anywhere, remembered in
  // LastBrowsePath/OpenTemplate), applied or opened once no page is loading.
  void TemplateCommand(const std::string& Folder, bool Browse, bool Apply);
  // Runs a template operation once no page is loading (a running load is aborted first).
  void RunTemplate(std::function<void()> Operation);
  // The save dialog of a template; saves the layout there and adds it to the opened templates.
  bool SaveAsTemplate(const std::string& Folder, bool Browse);
  TMatchFilesContext MatchContext();
  // Keeps open file Index in a backup, commits Output (renamed over the file) and opens it again
  // at the same index (FrmQuorvelMain_Consensus.cpp), so that no other file moves. Index; -1
  // after a failure, which was shown and left the old content in place and open (its backup
  // stays only when even renaming it back failed).
  int32_t ReplaceOpenConsensusFile(int32_t Index, TOutputFile& Output);

  class TSettingsHost;

  QPointer<TQVEDFPanelXMLLayoutContainerGUI> FContainer;
  QPointer<QWidget> FLabelHeader;
  std::unique_ptr<TEDFFilesList> FFilesList;
  QWidget* PnlTopBar = nullptr;
  TMenuBar* TBMenu = nullptr;
  QToolBar* TBUnRedo = nullptr;
  QToolButton* BtnUndo = nullptr;
  QToolButton* BtnRedo = nullptr;
  QToolButton* BtnUndoDropDown = nullptr;
  QToolButton* TBMouseMode = nullptr;
  QLabel* ImgEDF = nullptr;
  QLabel* ImgVideo = nullptr;
  QWidget* PnlDock = nullptr;
  QMenuBar* FMainMenu = nullptr;
  std::map<std::string, QAction*> FActions;
  std::map<std::string, QMenu*> FMenus;
  TMenuMRUList FMRUOpen;
  TMenuMRUList FMRUOpenTemplate;
  TMenuMRUList FMRUApplyTemplate;
  TMRUListSettingsStorage MRUStorageOpen;
  TMRUListSettingsStorage MRUStorageOpenTemplate;
  TMRUListSettingsStorage MRUStorageApplyTemplate;
  std::unique_ptr<TSettingsHost> FSettingsHost;
  std::unique_ptr<TSettingsApplication> FSettingsApplication;
  QPointer<TFrmBlinkMessage> FReadingAnnotations;
  // The file and records of the warning of annotations not read whole that a reopening does not repeat.
  std::string FUnreadAlreadySaid;
  QPointer<TFrmShowAnnotations> FAnnotationsWindow;
  std::string FApplicationTitle = "Quorvel";
  QMenu* FPopupMenuMouseCursor = nullptr;
  QTimer* FCheckScreenSaverTimer = nullptr;
  int32_t FMouseCursorMode = 1;
  std::string FLastLayoutFile;
  std::string FCaption;
  bool FReadOnly = false;
  // The threshold dialog's choices after its last OK (kept while the program runs).
  bool FHasThresholdChoice = false;
  std::string FThresholdSignalNames;
  bool FThresholdUseTimeWindow = false;
  bool FActiveWindowShowsSignals = false;
  int32_t FVideoIndicatorState = 0;
  // The folders of the two video open dialogs; empty until first needed.
  std::string FVideoFolder;
  std::string FVideoInfoFolder;
  bool FFirstIdlePending = true;
  bool FAddSignalsPosted = false;
  bool FShown = false;
  bool FDestroying = false;
  TPanelsAndSignalsInfo FLastInfo;
  std::vector<std::string> FParameters;
};

}  // namespace quorvel

// TFrmQuorvelMain: the menu commands. Most hand over to the container; this file also holds
// the layouts (last layout, open, save), the templates, the MRU lists, "close all", the
// screen image and its print, and the about box.
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>

#include <filesystem>

#include "foundation/ExceptionGuard.h"
#include "foundation/HtmlHelp.h"
#include "foundation/MessagePump.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/FrmShowErrorMsg.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "platform/report/PrinterOutput.h"
#include "viewer/display/container/PopupMenuItems.h"
#include "viewer/display/dialogs/FrmSetCalibrations.h"
#include "viewer/display/dialogs/FrmSetSignalFilters.h"
#include "viewer/display/helpers/layout/LayoutStoredLabels.h"
#include "viewer/shell/files/AddFilesError.h"
#include "viewer/display/spectrum/FrmShowFrequencyAnalysis.h"
#include "viewer/shell/image/ScreenImageFile.h"
#include "viewer/shell/image/ScreenPrint.h"
#include "viewer/shell/main/FrmAboutQuorvel.h"
#include "viewer/shell/main/FrmQuorvelMain.h"
#include "viewer/shell/main/KrelPath.h"
#include "viewer/shell/main/ShellNames.h"
#include "viewer/shell/options/FrmOptions.h"

namespace quorvel {

namespace {

// Descriptions and patterns alternate, separated by bars. The layout dialogs and the template open
// dialog share this text, while SaveAsTemplate has its own without the "All files" entry.
constexpr const char* LayoutFilter = "Layout files (*.xml)|*.xml|All files (*.*)|*.*";
constexpr const char* ImageFilter =
    "JPEG Image File (*.jpg)|*.jpg|JPEG Image File (*.jpeg)|*.jpeg|PNG Image File (*.png)|*.png|GIF Image File "
    "(*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp";

}  // namespace

// Binds menu items, by name, to handlers or directly to container calls. The lambdas ask for the
// active window or row when the command runs, not when it is wired, so they follow later changes
// of the active window.
void TFrmQuorvelMain::WireCommands() {
  Connect("MenuItem_OpenFiles", [this] { MenuItem_OpenFilesClick(); });
  Connect("MenuItem_GroupofFiles", [this] { MenuItem_GroupofFilesClick(); });
  Connect("MenuItem_PreviousLayout", [this] { MenuItem_PreviousLayoutClick(); });
  Connect("MenuItem_OpenTemplateLaboratory", [this] { MenuItem_OpenTemplateLaboratoryClick(); });
  Connect("MenuItem_OpenTemplatePersonal", [this] { MenuItem_OpenTemplatePersonalClick(); });
  Connect("MenuItem_OpenTemplateBrowse", [this] { MenuItem_OpenTemplateBrowseClick(); });
  Connect("MenuItem_ApplyLaboratory", [this] { MenuItem_ApplyLaboratoryClick(); });
  Connect("MenuItem_ApplyPersonal", [this] { MenuItem_ApplyTemplatePersonalClick(); });
  Connect("MenuItem_ApplyBrowse", [this] { MenuItem_ApplyBrowseClick(); });
  // Both fixed-folder save commands share one handler; the flag picks the laboratory folder when
  // true and the personal one when false.
  Connect("MenuItem_SaveAsTemplateLaboratory", [this] { MenuItem_SaveAsTemplatePersonalClick(true); });
  Connect("MenuItem_SaveAsTemplatePersonal", [this] { MenuItem_SaveAsTemplatePersonalClick(false); });
  Connect("MenuItem_SaveAsTemplateBrowse", [this] { MenuItem_SaveAsTemplateBrowseClick(); });
  Connect("MenuItem_SaveCurrentLayout", [this] { MenuItem_SaveCurrentLayoutClick(); });
  Connect("MenuItem_CloseAll", [this] { MenuItem_CloseAllClick(); });
  Connect("MenuItem_ScreenToClipboard", [this] { MenuItem_ScreenToClipboardClick(); });
  Connect("MenuItem_ScreentoImageFile", [this] { MenuItem_ScreentoImageFileClick(); });
  Connect("MenuItem_ScreentoPrinter", [this] { MenuItem_ScreentoPrinterClick(); });
  Connect("MenuItem_OpenFileInformation", [this] { FContainer->ShowOpenFileInformation(); });
  Connect("MenuItem_Exit", [this] { MenuItem_ExitClick(); });
  Connect("MenuItem_Options", [this] { MenuItem_OptionsClick(); });
  Connect("MenuItem_AutomaticTonicEMGAnalysis", [this] { MenuItem_AutomaticTonicEMGAnalysisClick(); });
  Connect("MenuItem_NeuroLoopGainAnalysis", [this] { MenuItem_NeuroLoopGainAnalysisClick(); });
  Connect("MenuItem_ActiveTimeWindowToEDF", [this] { MenuItem_ActiveTimeWindowToEDFClick(); });
  Connect("MenuItem_CheckEDF", [this] { MenuItem_CheckEDFClick(); });
  Connect("MenuItem_ActiveTimeWindowConsensusHypnogram",
          [this] { MenuItem_ActiveTimeWindowConsensusHypnogramClick(); });
  Connect("MenuItem_ActiveTimeWindowSignalstoASCII", [this] { MenuItem_ActiveTimeWindowSignalstoASCIIClick(); });
  Connect("MenuItem_ScreenInformation", [this] { MenuItem_ScreenInformationClick(); });
  Connect("MenuItem_AutomaticThresholdExcessesAnalysis",
          [this] { MenuItem_AutomaticThresholdExcessesAnalysisClick(); });
  Connect("MenuItem_Report", [this] { ShowReport(); });
  Connect("MenuItem_AddNewTimeWindow", [this] { MenuItem_AddNewTimeWindowClick(); });
  Connect("MenuItem_RemoveActiveTimeWindow", [this] { MenuItem_RemoveActiveTimeWindowClick(); });
  Connect("MenuItem_RemoveAllTimeWindows", [this] { MenuItem_RemoveAllTimeWindowsClick(); });
  Connect("MenuItem_MoveActiveTimeWindowUp", [this] { FContainer->MoveTimeWindowUp(ActiveWindow()); });
  Connect("MenuItem_MoveActiveTimeWindowDown", [this] { FContainer->MoveTimeWindowDown(ActiveWindow()); });
  Connect("MenuItem_AllTimeWindowsSameSize", [this] { FContainer->MakeAllTimeWindowsSameSize(); });
  Connect("MenuItem_TimeCouplingFree", [this] { FContainer->SetTimeSynchronisationMode(0); });
  Connect("MenuItem_TimeCouplingExact", [this] { FContainer->SetTimeSynchronisationMode(1); });
  Connect("MenuItem_TimeCouplingLazy", [this] { FContainer->SetTimeSynchronisationMode(2); });
  Connect("MenuItem_FirstPage", [this] { FContainer->GotoFirstPage(); });
  Connect("MenuItem_LastPage", [this] { FContainer->GotoLastPage(); });
  Connect("MenuItem_GoForward1Page", [this] { FContainer->PageForward(1); });
  Connect("MenuItem_GoForward10Pages", [this] { FContainer->PageForward(10); });
  Connect("MenuItem_GoBackward1Page", [this] { FContainer->PageBackward(1); });
  Connect("MenuItem_GoBackward10Pages", [this] { FContainer->PageBackward(10); });
  // Commands with a nonzero tag share one handler. The action pointer is captured by value, so
  // each connection keeps its own item after the loop variable has moved on.
  for (const TMainCommand& C : MainCommands())
    if (C.Tag != 0) {
      QAction* A = FActions.at(C.Name);
      Connect(C.Name, [this, A] { ActiveWindowTiming(A); });
    }
  Connect("MenuItem_ActiveTimeWindowProperties", [this] { FContainer->EditTimeWindowProperties(ActiveWindow()); });
  Connect("MenuItem_AddNewSignals", [this] { FContainer->AddSignalsWithDialog(ActiveWindow()); });
  Connect("MenuItem_Removesignals", [this] { FContainer->RemoveSignalsWithDialog(ActiveWindow()); });
  Connect("MenuItem_ActiveSignalRemove",
          [this] { WithActiveRow([this](int32_t W, int32_t R, auto&) { FContainer->RemovePane(W, R); }); });
  Connect("MenuItem_ActiveSignalShowAsHypnogram", [this] {
    WithActiveRow(
        [](int32_t, int32_t, TEDFCalibrationToSignalsLink& Row) { Row.SetShowAsHypnogram(!Row.GetShowAsHypnogram()); });
  });
  Connect("MenuItem_ActiveSignalFitToPane",
          [this] { WithActiveRow([this](int32_t W, int32_t R, auto&) { FContainer->ScaleToFit(W, R); }); });
  Connect("MenuItem_ActiveSignalDefaultValue",
          [this] { WithActiveRow([this](int32_t W, int32_t R, auto&) { FContainer->ScaleToDefault(W, R); }); });
  Connect("MenuItem_ActiveSignalClipToPane",
          [this] { WithActiveRow([this](int32_t W, int32_t R, auto&) { FContainer->ToggleClipToPane(W, R); }); });
  Connect("MenuItem_Frequencyanalysis", [this] {
    WithActiveRow(
        [this](int32_t, int32_t, TEDFCalibrationToSignalsLink& Row) { FContainer->ToggleFrequencyAnalysis(&Row); });
  });
  // The window is shown only if it exists and still has at least one linked row; otherwise the
  // command does nothing.
  Connect("MenuItem_ShowFrequencyAnalysis", [this] {
    if (FContainer->FrequencyAnalysis() != nullptr && FContainer->FrequencyAnalysis()->LinkCount() > 0)
      FContainer->FrequencyAnalysis()->show();
  });
  Connect("MenuItem_ActiveSignalSetCalibration", [this] {
    WithActiveRow([this](int32_t, int32_t, TEDFCalibrationToSignalsLink& Row) {
      FContainer->EditPhysicalCalibration(Row.GetCalibration());
    });
  });
  Connect("MenuItem_ActiveSignalSetLabel", [this] {
    WithActiveRow([this](int32_t, int32_t, TEDFCalibrationToSignalsLink& Row) {
      FContainer->EditSignalLabel(Row.GetCalibration());
    });
  });
  Connect("MenuItem_ActiveSignalSetFilters", [this] {
    WithActiveRow([this](int32_t, int32_t, TEDFCalibrationToSignalsLink& Row) { FContainer->EditSignalFilter(Row); });
  });
  Connect("MenuItem_ActiveSignalComposition", [this] {
    WithActiveRow(
        [this](int32_t, int32_t, TEDFCalibrationToSignalsLink& Row) { FContainer->EditSignalComposition(Row); });
  });
  Connect("MenuItem_ActiveSignalAddViewAnnotations", [this] {
    WithActiveRow([this](int32_t, int32_t, TEDFCalibrationToSignalsLink& Row) { FContainer->EditAnnotationBars(Row); });
  });
  // Activation moves by index within the active window: from row 2, up asks for row 1 and down
  // asks for row 3. The order of the rows is left alone, unlike with the two move commands below.
  Connect("MenuItem_ActiveSignalActivationUp",
          [this] { WithActiveRow([this](int32_t, int32_t R, auto&) { FContainer->SetActiveSignal(R - 1); }); });
  Connect("MenuItem_ActiveSignalActivationDown",
          [this] { WithActiveRow([this](int32_t, int32_t R, auto&) { FContainer->SetActiveSignal(R + 1); }); });
  Connect("MenuItem_ViewAnnotationsList", [this] { ShowAnnotationsWindow(); });
  Connect("MenuItem_ActiveSignalMoveUp", [this] { FContainer->MoveSignalUpDown(true); });
  Connect("MenuItem_ActiveSignalMoveDown", [this] { FContainer->MoveSignalUpDown(false); });
  Connect("MenuItem_AllSignalsRemove", [this] { FContainer->RemoveAllSignals(ActiveWindow()); });
  Connect("MenuItem_AllSignalsFitToPane", [this] { FContainer->ScaleAllToFit(ActiveWindow()); });
  Connect("MenuItem_AllSignalsScaleToDefaultValue", [this] { FContainer->ScaleAllToDefault(ActiveWindow()); });
  Connect("MenuItem_AllSignalsEqualPanes", [this] { FContainer->MakeAllSignalsSameSize(ActiveWindow()); });
  Connect("MenuItem_AllSignalsCliptoPaneOn", [this] { FContainer->SetAllClipToPane(ActiveWindow(), true); });
  Connect("MenuItem_AllSignalsCliptoPaneOff", [this] { FContainer->SetAllClipToPane(ActiveWindow(), false); });
  Connect("MenuItem_AllSignalsSetFilters", [this] { EditRowsOfActiveWindow(true); });
  Connect("MenuItem_AllSignalsSetCalibration", [this] { EditRowsOfActiveWindow(false); });
  Connect("MenuItem_HelpFile", [this] { MenuItem_HelpFileClick(); });
  Connect("MenuItem_ContactInformation", [this] { MenuItem_ContactInformationClick(); });
  Connect("MenuItem_About", [this] { MenuItem_AboutClick(); });
  WireScreenCommands();
}

// Gives Fn the active window, the row's index in it and the row itself. Without an active row or
// without rows in the window, Fn is not called, so the callers need no null checks of their own.
void TFrmQuorvelMain::WithActiveRow(
    const std::function<void(int32_t W, int32_t R, TEDFCalibrationToSignalsLink& Row)>& Fn) {
  const int32_t W = ActiveWindow();
  TEDFCalibrationToSignalsLink* Row = FContainer->GetActiveSignalRow();
  const TEDFCalibrationLinksList* Rows = FContainer->GetCalibrationLinks(W);
  if (Row == nullptr || Rows == nullptr) return;
  Fn(W, Rows->IndexOfRow(Row), *Row);
}

// Both "all signals" dialogs run through here; Filters chooses the dialog, the undo text and the
// way a change is detected.
void TFrmQuorvelMain::EditRowsOfActiveWindow(bool Filters) {
  const int32_t W = ActiveWindow();
  TEDFCalibrationLinksList* Rows = FContainer->GetCalibrationLinks(W);
  if (Rows == nullptr) return;
  // The step is opened before the dialog so that it covers what is edited there; that is also why
  // it has to be cancelled when nothing changed.
  TUndoStep Step(FContainer->UndoRedoList(), Filters ? "Filter(s) changed" : "Calibration(s) changed");
  bool Changed = false;
  if (Filters) {
    TFrmSetSignalFilters Dialog(this);
    Dialog.SetDefaultCalibrations(&FContainer->DefaultCalibrations());
    Dialog.SetCalibrationLinks(Rows);
    ExecDialog(Dialog);
    Changed = Dialog.FiltersApplied();
  } else {
    TFrmSetCalibrations Dialog(this);
    Dialog.SetDefaultCalibrations(&FContainer->DefaultCalibrations());
    Dialog.SetCalibrationLinks(Rows);
    ExecDialog(Dialog);
    Changed = Dialog.Changed();
  }
  // A dialog that changed nothing leaves no step.
  if (!Changed) {
    Step.Cancel();
    return;
  }
  // Reached only after a real change: the window's data is refreshed first, so that the repaint
  // draws the new values.
  FContainer->RefreshTimeWindowData(W, true);
  FContainer->GetFilePanel(W)->Repaint();
}

// Serves all tagged menu items: the number stored in the action's data is passed on as the
// command's argument, so a new timing item needs a tag but no handler.
void TFrmQuorvelMain::ActiveWindowTiming(QAction* Item) {
  TQVCustomFilePanel* Panel = FContainer->GetActiveFilePanel();
  if (Panel == nullptr) return;
  FContainer->ExecuteCommand(Panel, acNone, Item->data().toInt());
}

// Reduces a dialog that can return several names to the first one. On cancel, or with an empty
// result, it returns false and leaves Chosen as it was.
bool TFrmQuorvelMain::ChooseOne(const TFileDialogRequest& Request, std::string& Chosen) {
  std::vector<std::string> Names;
  if (!ChooseFiles(Request, Names) || Names.empty()) return false;
  Chosen = Names.front();
  return true;
}

// ---- Last layout and closing ----

bool TFrmQuorvelMain::SaveLastLayout(std::string& Failure) {
  // The caller depends on this text: false with an empty Failure means that the user cancelled the
  // dialog, false with a text means that the save failed.
  Failure.clear();
  std::string FileName;
  // Named after the files as they were opened: a scoring file saved under a name of its own on the way out
  // (Save As... at the exit question) does not make closing ask for a layout name.
  std::vector<std::string> Opened = FFilesList->FileNames();
  // Only this local copy of the names is changed; the file list keeps the current ones.
  for (std::string& Open : Opened) Open = NameAsOpened(Open);
  // The qualifier is needed because the member function of the same name, called without arguments
  // elsewhere in this class, would hide the free one.
  const std::string Name = quorvel::DefaultLayoutName(Opened);
  const std::string LayoutFolder = GetLayoutDirectory();
  if (!Name.empty()) {
    FileName = PathJoin(LayoutFolder, Name);
  } else {
    // No name could be derived from the open files, so the user has to choose one. The dialog
    // starts in the last layout's folder if that still exists, else in the layout folder.
    TFileDialogRequest R;
    R.ObjectName = "DlgSave";
    R.Title = "Save Screen Layout As";
    std::error_code Ec;
    const std::string LastFolder = ExtractFilePath(FLastLayoutFile);
    R.Folder = !LastFolder.empty() && std::filesystem::is_directory(LastFolder, Ec) ? LastFolder : LayoutFolder;
    R.Filter = LayoutFilter;
    R.DefaultExt = "xml";
    R.ProposedName = ExtractFileBaseName(FLastLayoutFile);
    R.Save = true;
    R.OpenFiles = FFilesList->FileNames();
    // Failure is still empty here, which marks this as a cancel and not as an error.
    if (!ChooseOne(R, FileName)) return false;
  }
  const std::string Ext = ExtractFileExt(FileName);
  // The old extension is cut off before the new one is added: "night.xml" has 9 characters, of
  // which 4 are extension, so the first 5 are kept and give "night.XML".
  FileName = FileName.substr(0, FileName.size() - Ext.size()) + ".XML";
  TErrorMessage Errors;
  bool Saved = false;
  try {
    Saved = FContainer->SaveLayout(FileName, Errors);
  } catch (const std::exception& E) {
    // A save that raises is a failed save: the caller asks whether to go on without it.
    Errors.Add(E.what());
  }
  if (!Saved) {
    Failure = TrimRight(Errors.GetText());
    // A save can fail without any error text. It must still leave Failure filled, or
    // ConfirmSaveLastLayout would take it for a cancel and give no reason.
    if (Failure.empty()) Failure = "Cannot write file \"" + FileName + "\"";
    return false;
  }
  FMRUOpen.Add(FileName);
  return true;
}

// True means that closing may go on, either because the layout was saved or because the user
// agreed to lose it. False means that the files must stay open.
bool TFrmQuorvelMain::ConfirmSaveLastLayout() {
  std::string Failure;
  if (SaveLastLayout(Failure)) return true;
  // A save that failed says why before it asks; a save the user cancelled only asks.
  const std::string Question = "Do you really want to close all files without saving the last layout?";
  return MessageDlg(
             Failure.empty() ? Question : "The last layout could not be saved: " + Failure + "\r\n\r\n" + Question,
             TMsgDlgType::mtConfirmation, mbYesNo, "Close without saving layout") == mrYes;
}

// Returns false, with files and windows untouched, when the user decides against closing.
// Otherwise it leaves one empty window and no open files, and forgets the last layout.
bool TFrmQuorvelMain::CloseAllFiles() {
  if (FContainer->IsBusy()) {
    // The abort is only a request: messages are processed until the container reports that it is
    // idle, so that windows and files are not removed under a running drawing.
    FContainer->AbortDrawing();
    while (FContainer->IsBusy()) ProcessMessages();
  }
  // The question comes only if the active window shows signals and something has changed. The
  // conditions are tested from left to right, so the layout is not saved unless both hold.
  if (FActiveWindowShowsSignals && FContainer->UndoRedoList().Modified && !ConfirmSaveLastLayout()) return false;
  {
    // Holds back updates while windows, files, video and navigator are taken apart one after
    // another, so the states in between are not shown.
    FContainer->BeginUpdate();
    try {
      // The windows go before the files, so no displayed row is left when the file list is
      // cleared.
      FContainer->RemoveAllTimeWindows();
      FFilesList->Clear();
      FContainer->HideVideo();
      FContainer->VideoList().Clear();
      // The navigator forgets the recordings' span and its period.
      if (TQVTimeNavigatorPanel* Navigator = FContainer->Navigator(); Navigator != nullptr) {
        Navigator->SetFirstStartTime(nullptr);
        Navigator->SetLastEndTime(nullptr);
        Navigator->SetPeriod(nullptr, nullptr);
      }
      FContainer->NewTimeWindow(true);
      // Without this, a layout saved for the next set of files would be proposed under the name of
      // the previous one.
      FLastLayoutFile.clear();
    } catch (...) {
      FContainer->EndUpdate();
      throw;
    }
    FContainer->EndUpdate();
  }
  // Runs after EndUpdate, when the new empty window is in place and the menus and title can be
  // brought in line with it.
  ActiveTimeWindowChanged();
  UpdateApplicationTitle();
  return true;
}

void TFrmQuorvelMain::MenuItem_CloseAllClick() {
  // The step is opened before the closing so that everything removed falls into one undo entry.
  TUndoStep Step(FContainer->UndoRedoList(), "Close all");
  // Files kept open leave no step behind.
  if (!CloseAllFiles()) Step.Cancel();
}

// ---- Layouts ----

void TFrmQuorvelMain::ShowApplyLayoutError(const std::string& FileName, const std::string& Details) {
  TFrmShowErrorMsg Box(this);
  Box.setWindowTitle("Unable to apply layout");
  Box.SetErrorMessage(
      "Unable to apply selected layout file.\r\n\r\nPossible errors:\r\n- Invalid layout file format\r\n- File is "
      "opened by another application\r\n- Unable to open files specified in the layout file");
  Box.SetExtendedInfo(AppendLine("Layout file: " + FileName, Details));
  ExecDialog(Box);
}

// Common end of OpenLayout and OpenParameterFile. Notes are logged in every case, then a cancelled
// restore ends silently, a failed one gets the error box and a successful one shows its notes and
// label warnings. The cancel test must come before the error box, or cancelling would look like a
// failure.
void TFrmQuorvelMain::ReportLayoutOpening(const std::string& FileName, bool Applied, const std::string& Details,
                                          const std::vector<TQVEDFPanelXMLLayoutContainer::TOpeningNote>& Notes) {
  TAddFilesError Opening;
  for (const auto& Note : Notes) Opening.AddNote(Note.FileName, Note.Text);
  for (const std::string& Note : Opening.Notes()) ApplicationLog().LogMessage("Opening " + Note, lcAlways);
  // A restore the user cancelled put the screen back: there is nothing to report.
  if (!Applied && FContainer->RestoreCancelled()) return;
  if (!Applied) {
    // The notes on the single files are added to the details, as they may tell which file kept the
    // layout from being applied.
    ShowApplyLayoutError(FileName, AppendLine(Details, Opening.DetailsText()));
    return;
  }
  if (!Opening.Notes().empty()) ShowAddFilesResult(FFilesList->Count(), FFilesList->Count(), Opening);
  // Rows that read another signal than the one whose label the layout stored for them.
  const std::string Labels = StoredLabelsMessage(FContainer->TakeStoredLabelNotes());
  if (!Labels.empty()) MessageDlg(Labels, TMsgDlgType::mtWarning, mbOK, StoredLabelsCaption);
}

// Opens a layout as all or nothing: the current screen is kept as text first, and if reading fails
// or reports an error that text is restored. Callers ask about unsaved changes beforehand, as
// nothing is asked here.
bool TFrmQuorvelMain::OpenLayout(const std::string& FileName) {
  // Must be taken before the drawing is aborted and the file is read, since it is the only copy of
  // the old screen.
  const std::string Before = FContainer->GetLayoutText(true);
  FContainer->AbortDrawing();
  // The earlier state is put back at the end, not simply "unlocked", so a lock that was already
  // set before this call survives it.
  const bool WasLocked = FContainer->InteractionLocked();
  FContainer->SetInteractionLocked(true);
  TErrorMessage Errors;
  bool Ok = false;
  try {
    const TLayoutRestoreProgress Progress(*FContainer, FileName, this, LayoutRestoreClock);
    // Both conditions count: a read that returns true but has collected errors is rolled back like
    // a failed one.
    Ok = FContainer->ReadLayoutFromFile(FileName, Errors) && !Errors.HasErrors;
  } catch (const std::exception& E) {
    Errors.Add(E.what());
  }
  // The notes of the layout's own files (the roll-back below reopens the files from before).
  const std::vector<TQVEDFPanelXMLLayoutContainer::TOpeningNote> Notes = FContainer->TakeOpeningNotes();
  if (Ok) {
    FMRUOpen.Add(FileName);
    // The screen now equals the file, so closing or opening another layout need not ask to save.
    FContainer->UndoRedoList().Modified = false;
    FLastLayoutFile = FileName;
    ReportLayoutOpening(FileName, true, "", Notes);
  } else {
    // Errors of the roll-back are collected apart and appended to the report, so they do not
    // replace the reason why the layout itself failed.
    TErrorMessage RestoreErrors;
    try {
      FContainer->RestoreLayoutText(Before, RestoreErrors);
    } catch (const std::exception& E) {
      RestoreErrors.Add(E.what());
    }
    ReportLayoutOpening(FileName, false, AppendLine(Errors.GetText(), RestoreErrors.GetText()), Notes);
  }
  FContainer->SetInteractionLocked(WasLocked);
  UpdateApplicationTitle();
  return Ok;
}

void TFrmQuorvelMain::MenuItem_PreviousLayoutClick() {
  TFileDialogRequest R;
  R.ObjectName = "DlgOpen";
  R.Title = "Open layout";
  R.Folder = GetLayoutDirectory();
  R.Filter = LayoutFilter;
  std::string Name;
  if (!ChooseOne(R, Name)) return;
  // Choosing the layout that is already the last one skips the question: the user goes back to its
  // stored state, and changes since then are dropped. The comparison is exact, including upper and
  // lower case.
  if (FActiveWindowShowsSignals && FContainer->UndoRedoList().Modified && Name != FLastLayoutFile &&
      !ConfirmSaveLastLayout())
    return;
  OpenLayout(Name);
  SetCaption(GetCaption());
}

void TFrmQuorvelMain::MenuItem_SaveCurrentLayoutClick() {
  TFileDialogRequest R;
  R.ObjectName = "DlgSave";
  R.Title = "Save Screen Layout As";
  R.Folder = GetLayoutDirectory();
  R.BaseFolder = R.Folder;
  R.Filter = LayoutFilter;
  R.DefaultExt = "xml";
  // A layout opened or saved before keeps its name as the proposal; only without one is a name
  // derived by DefaultLayoutName.
  R.ProposedName = FLastLayoutFile.empty() ? DefaultLayoutName() : ExtractFileBaseName(FLastLayoutFile);
  R.Save = true;
  R.OverwritePrompt = true;
  std::string Name;
  if (!ChooseOne(R, Name)) return;
  TErrorMessage Errors;
  if (!FContainer->SaveLayout(Name, Errors)) {
    MessageDlg("The layout could not be saved.\r\n\r\n" + Errors.GetText(), TMsgDlgType::mtError, mbOK,
               "Save layout error");
    return;
  }
  FMRUOpen.Add(Name);
  // From here on this file supplies the proposed name, and choosing it again from the menu or the
  // recent list skips the save question.
  FLastLayoutFile = Name;
}

// The recent list holds layouts and recordings together, so the extension decides, in either case:
// "night.XML" and "night.xml" are layouts, anything else is opened as a recording.
void TFrmQuorvelMain::MRUOpenMRUFileClick(const std::string& Name) {
  if (!SameText(ExtractFileExt(Name), ".XML")) {
    std::vector<std::string> Names{Name};
    OpenFiles(Names);
    return;
  }
  // Same rule as in MenuItem_PreviousLayoutClick: going back to the last layout does not ask, and
  // a refusal leaves the screen as it is.
  if (FActiveWindowShowsSignals && FContainer->UndoRedoList().Modified && Name != FLastLayoutFile &&
      !ConfirmSaveLastLayout())
    return;
  OpenLayout(Name);
  SetCaption(GetCaption());
  UpdateApplicationTitle();
}

// Passes pairs of folder and short tag to AbbreviateFolders, which changes the caption in place.
// Only the menu text is affected, as the click handler receives the file name separately.
void TFrmQuorvelMain::MRUOpenGetMenuCaption(std::string& Caption) {
  std::vector<std::pair<std::string, std::string>> Folders;
  Folders.emplace_back(GetUserSettingsFolder(), "[User]");
  Folders.emplace_back(GetLayoutDirectory(), "[Layout]");
  std::string Krel;
  // The pair is added only if a Krel path is found, so that no tag stands for a folder that is not
  // set up.
  if (GetKrelPath(Krel)) Folders.emplace_back(GetKrelDirectory(), "[Krel]");
  Folders.emplace_back(GetLabTemplateDirectory(), "[LabTemplate]");
  Folders.emplace_back(GetUserTemplateDirectory(), "[UserTemplate]");
  AbbreviateFolders(Caption, Folders);
}

// ---- Templates ----

namespace {

// The folder the template browse dialogs start in: the one remembered last, else the
// lab-template folder.
std::string TemplateBrowseFolder() {
  // One remembered folder serves opening, applying and saving by browsing, so a template saved
  // somewhere is where the next browse begins. A folder that has since been removed falls back to
  // the laboratory one.
  const std::string Folder = ExpandPath(GetSettings().GetValue(kvLastBrowsePathOpenTemplate, slAll, ""));
  std::error_code Ec;
  return !Folder.empty() && std::filesystem::is_directory(Folder, Ec) ? Folder : GetLabTemplateDirectory();
}

}  // namespace

bool TFrmQuorvelMain::AskTemplateFile(const std::string& Folder, std::string& FileName, bool Browse) {
  TFileDialogRequest R;
  R.ObjectName = "DlgOpen";
  R.Title = "Open Template";
  R.Folder = Folder;
  R.Filter = LayoutFilter;
  // Only the laboratory and personal commands set a base folder; browsing leaves it empty.
  if (!Browse) R.BaseFolder = Folder;
  return ChooseOne(R, FileName);
}

// Used by the menu, the recent list and the Krel parameter file. Collected errors give false even
// if the container reports the template as applied, and only a clean application joins the recent
// list.
bool TFrmQuorvelMain::ApplyLayoutTemplate(const std::string& FileName) {
  TErrorMessage Errors;
  bool Cancelled = false;
  const bool Applied = FContainer->ApplyTemplate(FileName, Cancelled, Errors);
  if (Errors.HasErrors) {
    MessageDlg(Errors.GetText(), TMsgDlgType::mtError, mbOK, "Apply layout error");
    return false;
  }
  if (Applied) FMRUApplyTemplate.Add(FileName);
  return Applied;
}

// Works like ApplyLayoutTemplate but has its own recent list and always refreshes the title, since
// the set of open files may be different afterwards.
bool TFrmQuorvelMain::OpenLayoutTemplate(const std::string& FileName) {
  TErrorMessage Errors;
  bool Cancelled = false;
  const bool Opened = FContainer->OpenTemplate(FileName, Cancelled, true, Errors);
  if (Errors.HasErrors) {
    MessageDlg(Errors.GetText(), TMsgDlgType::mtError, mbOK, "Open template error");
  } else if (Opened) {
    // A file choice the user cancelled opened nothing: the template does not join the list.
    FMRUOpenTemplate.Add(FileName);
  }
  UpdateApplicationTitle();
  return Opened && !Errors.HasErrors;
}

// Operation may run after this call has returned, so it must own what it uses; the callers capture
// names by value and not by reference.
void TFrmQuorvelMain::RunTemplate(std::function<void()> Operation) {
  // A template restores the whole screen: a page that is loading is aborted first and the
  // template follows once the load has unwound.
  const QPointer<TFrmQuorvelMain> Self(this);
  FContainer->RunWhenIdle([Self, Operation = std::move(Operation)] {
    // The form can be destroyed while the operation waits. QPointer then reads as null, and since
    // the operations use the form through a plain this, they must not start.
    if (Self == nullptr) return;
    Operation();
    Self->UpdateMenus();
  });
}

// Common path of the six open and apply commands: ask for the file, remember its folder if
// browsing, then run once the container is idle. Cancelling the dialog leaves both screen and
// settings unchanged.
void TFrmQuorvelMain::TemplateCommand(const std::string& Folder, bool Browse, bool Apply) {
  std::string Name;
  if (!AskTemplateFile(Folder, Name, Browse)) return;
  // Stored as soon as a file is chosen, so the folder is remembered even if the template then
  // turns out not to work.
  if (Browse) GetSettings().SetValue(kvLastBrowsePathOpenTemplate, ExtractFilePath(Name), slUser);
  // Name and Apply are copied because both are locals of a call that may be over when the template
  // runs.
  RunTemplate([this, Name, Apply] {
    if (Apply)
      ApplyLayoutTemplate(Name);
    else
      OpenLayoutTemplate(Name);
  });
}

void TFrmQuorvelMain::MenuItem_OpenTemplateLaboratoryClick() {
  TemplateCommand(GetLabTemplateDirectory(), false, false);
}

void TFrmQuorvelMain::MenuItem_OpenTemplatePersonalClick() {
  TemplateCommand(GetUserTemplateDirectory(), false, false);
}

void TFrmQuorvelMain::MenuItem_OpenTemplateBrowseClick() { TemplateCommand(TemplateBrowseFolder(), true, false); }

void TFrmQuorvelMain::MenuItem_ApplyLaboratoryClick() { TemplateCommand(GetLabTemplateDirectory(), false, true); }

void TFrmQuorvelMain::MenuItem_ApplyTemplatePersonalClick() {
  TemplateCommand(GetUserTemplateDirectory(), false, true);
}

void TFrmQuorvelMain::MenuItem_ApplyBrowseClick() { TemplateCommand(TemplateBrowseFolder(), true, true); }

// The recent lists skip the file dialog but still go through RunTemplate, because a page may be
// loading when the entry is clicked.
void TFrmQuorvelMain::MRUOpenTemplateMRUFileClick(const std::string& Name) {
  RunTemplate([this, Name] { OpenLayoutTemplate(Name); });
}

void TFrmQuorvelMain::MRUApplyTemplateMRUFileClick(const std::string& Name) {
  RunTemplate([this, Name] { ApplyLayoutTemplate(Name); });
}

// A template is written by the same SaveLayout as a layout, but FLastLayoutFile stays as it was,
// so saving a template does not change which layout the next save proposes.
bool TFrmQuorvelMain::SaveAsTemplate(const std::string& Folder, bool Browse) {
  TFileDialogRequest R;
  R.ObjectName = "DlgSave";
  R.Title = "Save Screen Template As";
  R.Folder = Folder;
  if (!Browse) R.BaseFolder = Folder;
  R.Filter = "Layout files (*.xml)|*.xml";
  R.DefaultExt = "xml";
  R.ProposedName = DefaultLayoutName();
  R.Save = true;
  R.OverwritePrompt = true;
  std::string Name;
  if (!ChooseOne(R, Name)) return false;
  TErrorMessage Errors;
  if (!FContainer->SaveLayout(Name, Errors)) {
    MessageDlg("The template could not be saved.\r\n\r\n" + Errors.GetText(), TMsgDlgType::mtError, mbOK,
               "Save template error");
    return false;
  }
  // The new template joins the list for opening, not the one for applying.
  FMRUOpenTemplate.Add(Name);
  if (Browse) GetSettings().SetValue(kvLastBrowsePathOpenTemplate, ExtractFilePath(Name), slUser);
  return true;
}

void TFrmQuorvelMain::MenuItem_SaveAsTemplateBrowseClick() { SaveAsTemplate(TemplateBrowseFolder(), true); }

void TFrmQuorvelMain::MenuItem_SaveAsTemplatePersonalClick(bool Laboratory) {
  SaveAsTemplate(Laboratory ? GetLabTemplateDirectory() : GetUserTemplateDirectory(), false);
}

// ---- Time windows ----

void TFrmQuorvelMain::MenuItem_AddNewTimeWindowClick() {
  FContainer->NewTimeWindow(true);
  // The signal dialog is offered only when files are open, as there is nothing to choose from
  // otherwise. The window stays empty in that case.
  if (FFilesList->Count() > 0) FContainer->AddSignalsWithDialog(FContainer->ActiveTimeWindow());
}

void TFrmQuorvelMain::MenuItem_RemoveActiveTimeWindowClick() {
  // The last window is not simply removed: that case goes to the "remove all" command, which puts
  // an empty window in its place, so the screen is not left without one.
  if (FContainer->GetTimeWindowCount() < 2)
    MenuItem_RemoveAllTimeWindowsClick();
  else
    FContainer->RemoveTimeWindow(ActiveWindow());
}

// Removing and adding run under one update, so the moment without a window is not shown.
void TFrmQuorvelMain::MenuItem_RemoveAllTimeWindowsClick() {
  FContainer->BeginUpdate();
  try {
    FContainer->RemoveAllTimeWindows();
    FContainer->NewTimeWindow(true);
  } catch (...) {
    FContainer->EndUpdate();
    throw;
  }
  FContainer->EndUpdate();
  // The empty new window leaves no step of its own.
  FContainer->UndoRedoList().RevertLastAdd();
}

// ---- Screen image, print ----

QImage TFrmQuorvelMain::FormImage() { return grab().toImage(); }

// The reason for a failure goes both into the log and into the message, and the result tells the
// caller whether the file was written.
bool TFrmQuorvelMain::SaveScreenImage(const std::string& FileName) {
  std::string Error;
  if (WriteScreenImage(FormImage(), FileName, Error)) return true;
  ApplicationLog().LogMessage(Error, lcException);
  MessageDlg("The screen image could not be written to\r\n" + FileName + "\r\n\r\n" + Error, TMsgDlgType::mtError, mbOK,
             "Save image error");
  return false;
}

void TFrmQuorvelMain::MenuItem_ScreenToClipboardClick() { QApplication::clipboard()->setImage(FormImage()); }

void TFrmQuorvelMain::MenuItem_ScreentoImageFileClick() {
  TFileDialogRequest R;
  R.ObjectName = "SavePictureDialog";
  R.Title = "Save screen image";
  R.Filter = ImageFilter;
  // Counted from zero, entry 2 of ImageFilter is the PNG one, which agrees with the default
  // extension set next.
  R.FilterIndex = 2;
  R.DefaultExt = "png";
  R.Save = true;
  R.OverwritePrompt = true;
  std::string Name;
  if (ChooseOne(R, Name)) SaveScreenImage(Name);
}

bool TFrmQuorvelMain::PrintScreen(QPrinter& Printer) {
  // Grabbed once before printing starts, so the painting callback works on a fixed picture even if
  // the form is repainted meanwhile.
  const QImage Image = FormImage();
  std::string Error;
  // A print into a file (the print dialog's "Print to File") is written as a name the user chose (PrintPages).
  const auto Paint = [&Image](QPagedPaintDevice& Device, int, std::string&) {
    PrintImage(Image, Device);
    return true;
  };
  // The callback itself reports success, so the text shown on failure is the one PrintPages puts
  // into Error.
  if (PrintPages(Printer, Paint, Error)) return true;
  ApplicationLog().LogMessage(Error, lcException);
  MessageDlg("The screen could not be printed.\r\n\r\n" + Error, TMsgDlgType::mtError, mbOK, "Print error");
  return false;
}

void TFrmQuorvelMain::MenuItem_ScreentoPrinterClick() {
  QPrinter Printer;
  // The dialog works on this same printer object, so the user's choices are already in it when
  // PrintScreen receives it.
  QPrintDialog Dialog(&Printer, this);
  Dialog.setObjectName("PrintDialog");
  if (ExecDialog(Dialog) == QDialog::Accepted) PrintScreen(Printer);
}

// Qt's close() sends the form a close event, so leaving by the menu takes the same route as
// closing the window.
void TFrmQuorvelMain::MenuItem_ExitClick() { close(); }

// ---- Options ----

void TFrmQuorvelMain::MenuItem_OptionsClick() {
  // The callback runs the dialog on the settings object it is handed and returns whether the user
  // accepted; what follows from that is decided by ShowOptions.
  FSettingsApplication->ShowOptions([this](TQuorvelSettingsINIStorage& Settings) {
    TFrmOptions Options(this);
    // The form's own way of running dialogs is passed on, so dialogs opened from the options run
    // in the same way.
    Options.ExecDialog = ExecDialog;
    Options.SetSettings(&Settings);
    return ExecDialog(Options) == QDialog::Accepted;
  });
  // Done after a cancel too, which is harmless as the menus are only brought in line with the
  // current state.
  UpdateMenus();
}

// ---- Help ----

void TFrmQuorvelMain::MenuItem_HelpFileClick() { HelpViewer().ShowTableOfContents(); }

void TFrmQuorvelMain::MenuItem_ContactInformationClick() { HelpViewer().ShowTopicHelp("contact.html"); }

void TFrmQuorvelMain::MenuItem_AboutClick() {
  TFrmAboutQuorvel About(this);
  ExecDialog(About);
}

}  // namespace quorvel

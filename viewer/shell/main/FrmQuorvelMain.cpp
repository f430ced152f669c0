// The main window: controls, menus, creation and end, the container's wiring, the undo
// buttons, captions and the menu state.
#include "viewer/shell/main/FrmQuorvelMain.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QUrl>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>
#include <filesystem>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileWriter.h"
#include "foundation/HtmlHelp.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/controls/MenuBar.h"
#include "foundation/gui/forms/DialogPlacement.h"
#include "foundation/gui/forms/FrmBlinkMessage.h"
#include "foundation/gui/forms/FrmShowMessageAgain.h"
#include "foundation/gui/forms/WidgetPlacement.h"
#include "foundation/gui/graphics/Graphics.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingRanges.h"
#include "platform/os/PlatformOS.h"
#include "viewer/display/spectrum/FrmShowFrequencyAnalysis.h"
#include "viewer/shell/main/KrelPath.h"
#include "viewer/shell/main/ShellNames.h"

namespace quorvel {

namespace {

// "Description|masks|..." as Qt's "Description (masks);;..." filter list.
QStringList QtFilters(const std::string& Filter) {
  // Splits on "|" into description and mask pairs: "Recordings (*.edf)|*.edf;*.bdf" becomes
  // "Recordings (*.edf *.bdf)".
  QStringList Result;
  const QStringList Parts = QString::fromStdString(Filter).split('|');
  // Steps by pairs; a description left without a mask part at the end is dropped, and an empty
  // filter gives an empty list.
  for (int I = 0; I + 1 < Parts.size(); I += 2) {
    QString Masks = Parts[I + 1];
    // Qt separates the masks of one filter by spaces, not by ";".
    Masks.replace(';', ' ');
    // A mask already written in the description is cut off from its first "(", or the masks would
    // stand there twice.
    Result << (Parts[I].contains('(') ? Parts[I].left(Parts[I].indexOf('(')).trimmed() : Parts[I]) + " (" + Masks + ")";
  }
  return Result;
}

// Turns one request into a QFileDialog, run either alone or inside an outer dialog that also lists
// the open files. Returns true only when the user accepted and at least one name came back. After
// a cancel Chosen keeps what the caller had in it; after an acceptance its old content is
// replaced.
bool QtFileDialog(QWidget* Parent, const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
  QFileDialog Dialog(Parent, QString::fromStdString(R.Title), QString::fromStdString(R.Folder));
  Dialog.setObjectName(QString::fromStdString(R.ObjectName));
  const QStringList Filters = QtFilters(R.Filter);
  Dialog.setNameFilters(Filters);
  // The index counts from 0 within the converted list. One out of range is passed over, and the
  // dialog keeps its own first choice.
  if (R.FilterIndex >= 0 && R.FilterIndex < Filters.size()) Dialog.selectNameFilter(Filters[R.FilterIndex]);
  Dialog.setAcceptMode(R.Save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  Dialog.setFileMode(R.Save ? QFileDialog::AnyFile
                            : (R.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile));
  if (!R.DefaultExt.empty()) Dialog.setDefaultSuffix(QString::fromStdString(R.DefaultExt));
  if (!R.OverwritePrompt) Dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
  if (!R.ProposedName.empty()) Dialog.selectFile(QString::fromStdString(R.ProposedName));
  if (R.Save) {
    // The default extension follows the chosen filter (the part of its mask after the first ".").
    QObject::connect(&Dialog, &QFileDialog::filterSelected, &Dialog, [&Dialog](const QString& Filter) {
      // For "Layout (*.xml *.txt)" Open is the bracket and Dot the first "." after it. The rest,
      // "xml *.txt)", is cut at the first space, ";" or ")", which leaves "xml".
      const qsizetype Open = Filter.indexOf('('), Dot = Filter.indexOf('.', Open);
      if (Open < 0 || Dot < 0) return;
      const QString Ext = Filter.mid(Dot + 1).section(QRegularExpression("[ ;)]"), 0, 0);
      // A mask such as "*.*" yields "*", which is no extension: the suffix set before stays in
      // force.
      if (!Ext.isEmpty() && !Ext.contains('*')) Dialog.setDefaultSuffix(Ext);
    });
  }
  if (!R.BaseFolder.empty()) {
    // The user cannot leave the base folder (nor go up from it).
    Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // Both sides are compared as absolute paths, so the request may name the base folder
    // relatively.
    const QString Base = QDir(QString::fromStdString(R.BaseFolder)).absolutePath();
    QObject::connect(&Dialog, &QFileDialog::directoryEntered, &Dialog, [&Dialog, Base](const QString& Folder) {
      const QString Path = QDir(Folder).absolutePath();
      // The "/" is part of the comparison: with the base "/data/a", the folder "/data/a/x" is
      // inside, but "/data/ab" is not and sends the dialog back to the base.
      if (Path != Base && !Path.startsWith(Base + "/")) Dialog.setDirectory(Base);
    });
  }
  bool Accepted = false;
  if (R.OpenFiles.empty()) {
    Accepted = ExecPlacedDialog(Dialog) == QDialog::Accepted;
  } else {
    // The open files above the dialog: a double click takes a file's base name as the name.
    Dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    // As a plain widget instead of a window, the file dialog can sit in the layout of the outer
    // dialog.
    Dialog.setWindowFlags(Qt::Widget);
    QDialog Outer(Parent);
    Outer.setObjectName(QString::fromStdString(R.ObjectName) + "Form");
    Outer.setWindowTitle(QString::fromStdString(R.Title));
    auto* Layout = new QVBoxLayout(&Outer);
    Layout->addWidget(new QLabel("You have opened the following files:", &Outer));
    auto* Files = new QListWidget(&Outer);
    Files->setObjectName("LBOpenedFiles");
    for (const std::string& Name : R.OpenFiles) Files->addItem(QString::fromStdString(Name));
    // The list shows two to four lines: one open file still gets two, nine files get four and
    // scroll.
    const int Lines = std::clamp(static_cast<int>(R.OpenFiles.size()), 2, 4);
    Files->setFixedHeight(Lines * Files->fontMetrics().height() + 2 * Files->frameWidth() + 4);
    Layout->addWidget(Files);
    Layout->addWidget(new QLabel("Set a filename for your last screen layout", &Outer));
    Layout->addWidget(&Dialog, 1);
    QObject::connect(Files, &QListWidget::itemDoubleClicked, &Dialog, [&Dialog](QListWidgetItem* Item) {
      // Only the last extension goes: "night.1.edf" proposes "night.1".
      Dialog.selectFile(QFileInfo(Item->text()).completeBaseName());
    });
    // Only Outer runs modally here, so the buttons of the embedded dialog must end it; without
    // these two connections they would hide the inner dialog and leave Outer open.
    QObject::connect(&Dialog, &QFileDialog::accepted, &Outer, &QDialog::accept);
    QObject::connect(&Dialog, &QFileDialog::rejected, &Outer, &QDialog::reject);
    Accepted = ExecPlacedDialog(Outer) == QDialog::Accepted;
    // Adding Dialog to the layout made it a child of Outer. Outer ends with this block and would
    // delete its children, but Dialog lives on the stack and its selection is still read below, so
    // it has to be detached first.
    Layout->removeWidget(&Dialog);
    Dialog.setParent(nullptr);
  }
  if (!Accepted) return false;
  Chosen.clear();
  for (const QString& Name : Dialog.selectedFiles()) Chosen.push_back(Name.toStdString());
  return !Chosen.empty();
}

// The rows of the active window as the menus see them.
void FillRowInfo(const TQVEDFPanelXMLLayoutContainerGUI& C, TPanelsAndSignalsInfo& I) {
  // Fills the row fields for the active time window. A window without a row list counts as having
  // no rows, and fields that need an active row keep their defaults when there is none.
  const int32_t W = C.ActiveTimeWindow();
  const TEDFCalibrationLinksList* Rows = C.GetCalibrationLinks(W);
  const int32_t RowCount = Rows != nullptr ? Rows->GetCount() : 0;
  I.WindowHasSignals = RowCount > 0;
  I.SeveralRows = RowCount > 1;
  // One row with a sampled source is enough; rows that hold annotations alone do not set the flag.
  for (int32_t R = 0; R < RowCount; ++R)
    if (Rows->GetItem(R)->GetSamplesSourceCount() > 0) I.WindowHasSampledSignals = true;
  const TEDFCalibrationToSignalsLink* Active = C.GetActiveSignalRow();
  I.HasActiveRow = Active != nullptr;
  if (Active != nullptr) {
    // The position among the rows decides whether the active row is first or last. A single row is
    // both: R is 0 and RowCount - 1 is 0.
    const int32_t R = Rows != nullptr ? Rows->IndexOfRow(Active) : -1;
    I.FirstRow = R == 0;
    I.LastRow = R == RowCount - 1;
    I.ActiveRowHasAnnotations = Active->GetAnnotationSourceCount() > 0;
    I.ActiveRowHasSampledSources = Active->GetSamplesSourceCount() > 0;
    I.ActiveRowShowsHypnogram = Active->GetShowAsHypnogram();
    const TQVEDFCalibration* Calibration = Active->GetCalibration();
    I.ActiveRowClipsToPane = Calibration != nullptr && Calibration->ClipToPane();
    // The row counts as being in the analysis only while that window exists and is visible; a
    // hidden one is treated like none.
    I.ActiveRowInFrequencyAnalysis =
        C.FrequencyAnalysis() != nullptr && C.FrequencyAnalysis()->isVisible() && C.InFrequencyAnalysis(Active);
  }
}

// The settings of the viewing window alone. The ids of manual scoring (1, 51, 74 to 79) belong
// to the full window (which applies them itself): they are passed over here, where the base
// would refuse them as unhandled.
class TViewerSettingsApplication final : public TSettingsApplication {
 public:
  using TSettingsApplication::TSettingsApplication;
  void ApplySettingChange(TQuorvelKeyValueId Id, TQuorvelKeyValueIds& Changed) override {
    if (!IsManualScoringSetting(Id)) TSettingsApplication::ApplySettingChange(Id, Changed);
  }
};

}  // namespace

// What the settings change in the window itself: its MRU lists with their storages, the
// layout folder's trimming and the annotations window's font.
class TFrmQuorvelMain::TSettingsHost final : public ISettingsApplicationHost {
 public:
  // Holds a reference to the window and hands out the addresses of its members, so it must not be
  // used after the window is gone.
  explicit TSettingsHost(TFrmQuorvelMain& Window) : FWindow(Window) {}
  TCustomMRUList* MRUApplyTemplate() override { return &FWindow.FMRUApplyTemplate; }
  TCustomMRUList* MRUOpen() override { return &FWindow.FMRUOpen; }
  TCustomMRUList* MRUOpenTemplate() override { return &FWindow.FMRUOpenTemplate; }
  TCustomMRUListStorage* MRUStorageApplyTemplate() override { return &FWindow.MRUStorageApplyTemplate; }
  TCustomMRUListStorage* MRUStorageOpen() override { return &FWindow.MRUStorageOpen; }
  TCustomMRUListStorage* MRUStorageOpenTemplate() override { return &FWindow.MRUStorageOpenTemplate; }
  void RemoveOldLayouts() override { FWindow.RemoveOldLayouts(); }
  // Null while no annotations window is open, because the pointer is cleared when that window is
  // deleted.
  QWidget* AnnotationsWindow() override { return FWindow.FAnnotationsWindow.data(); }

 private:
  TFrmQuorvelMain& FWindow;
};

// Sets only the object name and the three functions through which dialogs are run; they can be
// replaced, so that callers need not show real dialogs. Controls, menus and container do not exist
// until FormCreate has run, and methods that use them directly must not be called earlier.
TFrmQuorvelMain::TFrmQuorvelMain() {
  setObjectName("FrmQuorvelMain");
  ChooseFiles = [this](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
    return QtFileDialog(this, R, Chosen);
  };
  ExecDialog = [](QDialog& Dialog) { return ExecPlacedDialog(Dialog); };
  ShowUndoPopup = [](TFrmPopupUndoRedo& Popup) { return Popup.ShowModal(); };
}

// Second step of construction, called once after the constructor and before the window is shown.
void TFrmQuorvelMain::FormCreate() {
  InitializeWindow();
  AddTestMenuItems();
}

TFrmQuorvelMain::~TFrmQuorvelMain() {
  // Set before anything is taken down: the resize handler and the queued handler of the
  // annotations window test it and then leave the half-removed window alone.
  FDestroying = true;
  FinalizeWindow();
}

// ---- Creation ----

void TFrmQuorvelMain::InitializeWindow() {
  // The order matters. The menu bar control needs the menus, the container is put into the layout
  // made by BuildControls, and WireContainer needs the container, the files list and the EDF
  // label.
  SetCaption("Quorvel");
  SetupHelp();
  BuildControls();
  BuildMenus();
  TBMenu->SetMenu(FMainMenu);
  // More than a hint: eventFilter opens the tooltip's text as the address when the label is
  // clicked, so changing one changes the other.
  ImgEDF->setToolTip("https://www.edfplus.info");
  SetVideoIndicator(1);
  CreateDisplayContainer();
  WireContainer();
  // Every setting: the MRU sizes, the annotation font, the default calibrations and marker
  // sizes (a list text that cannot be read leaves the built-in list) and the display.
  FSettingsApplication->ApplyChangedSettings({}, true);
  // Loading happens inside BindMRUStorage, so the size limits of the lists are already applied
  // when their entries arrive.
  BindMRUStorage(FMRUOpen, MRUStorageOpen, kvMRUOpenFile);
  BindMRUStorage(FMRUOpenTemplate, MRUStorageOpenTemplate, kvMRUOpenTemplate);
  BindMRUStorage(FMRUApplyTemplate, MRUStorageApplyTemplate, kvMRUApplyTemplate);
  std::string KrelFolder;
  if (GetKrelPath(KrelFolder)) {
    // Left by an earlier run; a link a user put there stays.
    std::string Ignored;
    RemoveFile(PathJoin(KrelFolder, "krelparam.txt"), Ignored);
  }
  // Once more, now that the MRU lists are bound to their storages.
  FSettingsApplication->ApplyChangedSettings({}, true);
  RemoveOldLayouts();
  // With a delay of 0 this runs from the event loop, after FormCreate has returned. The command
  // line is handled there, on a fully built window.
  QTimer::singleShot(0, this, Guarded("FrmQuorvelMain", "FirstIdle", [this] { FirstIdle(); }));
  UpdateMenus();
}

void TFrmQuorvelMain::BuildControls() {
  // The outer layout has two items in a fixed order: the top bar at index 0 and the body row at
  // index 1. CreateDisplayContainer finds the body row by that index, so nothing may be inserted
  // before it.
  auto* Layout = new QVBoxLayout(this);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->setSpacing(0);
  PnlTopBar = new QWidget(this);
  PnlTopBar->setObjectName("PnlTopBar");
  auto* Top = new QHBoxLayout(PnlTopBar);
  Top->setContentsMargins(0, 0, 5, 0);
  Top->setSpacing(0);
  TBMenu = new TMenuBar(PnlTopBar);
  TBMenu->setObjectName("TBMenu");
  Top->addWidget(TBMenu);
  TBUnRedo = new QToolBar(PnlTopBar);
  TBUnRedo->setObjectName("TBUnRedo");
  // Makes one tool button and adds it to the undo toolbar; the order of the calls below is the
  // order on the screen.
  const auto Tool = [this](const char* Name, const char* Text, const char* Hint) {
    auto* B = new QToolButton(TBUnRedo);
    B->setObjectName(Name);
    B->setText(Text);
    B->setToolTip(Hint);
    B->setAutoRaise(true);
    // The screen keeps the focus (its keys are the arrows the buttons would move between).
    B->setFocusPolicy(Qt::NoFocus);
    TBUnRedo->addWidget(B);
    return B;
  };
  BtnUndo = Tool("BtnUndo", "Undo", "Undo the last screen change");
  BtnUndoDropDown = Tool("BtnUndoDropDown", "\u25BE", "Undo or redo several steps");
  BtnRedo = Tool("BtnRedo", "Redo", "Redo the screen change undone last");
  TBMouseMode = Tool("TBMouseMode", "Cursor", "Mouse cursor mode");
  Top->addWidget(TBUnRedo);
  Top->addStretch(1);
  ImgVideo = new QLabel("Video", PnlTopBar);
  ImgVideo->setObjectName("ImgVideo");
  ImgVideo->setEnabled(false);
  Top->addWidget(ImgVideo);
  Top->addSpacing(5);
  ImgEDF = new QLabel("EDF+", PnlTopBar);
  ImgEDF->setObjectName("ImgEDF");
  Top->addWidget(ImgEDF);
  Layout->addWidget(PnlTopBar);
  auto* Body = new QHBoxLayout;
  Body->setSpacing(0);
  PnlDock = new QWidget(this);
  PnlDock->setObjectName("PnlDock");
  PnlDock->setFixedWidth(3);
  // The dock strip keeps its 3 px; the container is added to its right later and takes the
  // remaining width.
  Body->addWidget(PnlDock);
  Layout->addLayout(Body, 1);
  connect(BtnUndo, &QToolButton::clicked, this, Guarded("FrmQuorvelMain", "BtnUndoClick", [this] { BtnUndoClick(); }));
  connect(BtnRedo, &QToolButton::clicked, this, Guarded("FrmQuorvelMain", "BtnRedoClick", [this] { BtnRedoClick(); }));
  connect(TBMouseMode, &QToolButton::clicked, this,
          Guarded("FrmQuorvelMain", "TBMouseModeClick", [this] { TBMouseModeClick(); }));
  connect(BtnUndoDropDown, &QToolButton::clicked, this,
          Guarded("FrmQuorvelMain", "BtnUndoDropDownClick", [this] { BtnUndoDropDownClick(); }));
  // Enabled by the undo history (UndoHistoryChanged).
  BtnUndoDropDown->setEnabled(false);
  // Most of the screen unless a stored placement says otherwise (HandleShow).
  if (const QScreen* S = QGuiApplication::primaryScreen(); S != nullptr) {
    // A twentieth is left free on each side: an available area of 1920 x 1080 loses 96 px left and
    // right and 54 px above and below, which gives 1728 x 972.
    const QRect Area = S->availableGeometry();
    setGeometry(Area.adjusted(Area.width() / 20, Area.height() / 20, -Area.width() / 20, -Area.height() / 20));
  } else {
    // Without a primary screen there is no area to measure, so a fixed size is used.
    resize(1280, 860);
  }
}

void TFrmQuorvelMain::BuildMenus() {
  // This menu bar is never shown itself. It holds the menus and actions, and TBMenu in the top bar
  // is given it to display.
  FMainMenu = new QMenuBar(this);
  FMainMenu->setObjectName("MainMenu");
  FMainMenu->hide();
  // Goes through the command table once and builds FMenus and FActions by name. A submenu must
  // stand in the table before its children, since at() throws for a parent not yet made, and a
  // plain command needs a parent because Into is used without a test.
  for (const TMainCommand& C : MainCommands()) {
    const std::string Parent = C.Parent;
    QMenu* Into = Parent.empty() ? nullptr : FMenus.at(Parent);
    if (C.IsSubMenu) {
      auto* Menu = new QMenu(QString::fromUtf8(C.Caption), Into != nullptr ? static_cast<QWidget*>(Into) : FMainMenu);
      Menu->setObjectName(QString(C.Name) + "_Menu");
      // The action that opens the submenu bears the command's own name, as plain actions do, and
      // the menu object gets the "_Menu" suffix. Both kinds can then be looked up alike in
      // FActions.
      Menu->menuAction()->setObjectName(C.Name);
      if (Into != nullptr)
        Into->addMenu(Menu);
      else
        FMainMenu->addMenu(Menu);
      FMenus[C.Name] = Menu;
      FActions[C.Name] = Menu->menuAction();
      continue;
    }
    auto* Action = new QAction(QString::fromUtf8(C.Caption), this);
    Action->setObjectName(C.Name);
    if (C.ScreenKey) {
      // Shown beside the caption only: the screen acts on the key when it has the focus.
      Action->setText(QString::fromUtf8(C.Caption) + '\t' + QString::fromUtf8(C.ShortCut));
    } else if (*C.ShortCut != 0) {
      // The menu bar holding the action is hidden, so the action is also added to the window
      // itself, where its shortcut is active whenever this window is.
      Action->setShortcut(QKeySequence(QString::fromUtf8(C.ShortCut)));
      Action->setShortcutContext(Qt::WindowShortcut);
      addAction(Action);
      // Its shortcut asks HandleShortCut first (eventFilter).
      Action->installEventFilter(this);
    }
    // Commands without a tag get no data; reading it as an integer then gives 0 as well.
    if (C.Tag != 0) Action->setData(C.Tag);
    Into->addAction(Action);
    FActions[C.Name] = Action;
  }
  // UpdateMenus sets a check mark only on checkable actions, so a new command with a check state
  // must be added here. A name missing from the command table throws at start.
  for (const char* Name : {"MenuItem_TimeCouplingFree", "MenuItem_TimeCouplingExact", "MenuItem_TimeCouplingLazy",
                           "MenuItem_ActiveSignalShowAsHypnogram", "MenuItem_ActiveSignalClipToPane",
                           "MenuItem_ViewAnnotationsList", "MenuItem_ShowVideo", "MenuItem_Frequencyanalysis"})
    FActions.at(Name)->setCheckable(true);
  // The recently opened files have the Reopen submenu as their parent, while the two template
  // lists below share theirs with fixed commands.
  FMRUOpen.SetParentMenuItem(FMenus.at("MenuItem_Reopen"));
  // The templates used last follow the template commands, below a separator.
  FMenus.at("MenuItem_OpenTemplate")->addSeparator();
  FMenus.at("MenuItem_ApplyTemplate")->addSeparator();
  FMRUOpenTemplate.SetParentMenuItem(FMenus.at("MenuItem_OpenTemplate"));
  FMRUApplyTemplate.SetParentMenuItem(FMenus.at("MenuItem_ApplyTemplate"));
  for (TMenuMRUList* List : {&FMRUOpen, &FMRUOpenTemplate, &FMRUApplyTemplate})
    List->OnGetMenuCaption = [this](TObject*, std::string& Caption) { MRUOpenGetMenuCaption(Caption); };
  FMRUOpen.OnMRUClick = [this](TObject*, const std::string& Name) {
    // Entries of the recent files do not pass through Connect, so the menu refresh that Connect
    // does for commands is made here.
    GuardCall("FrmQuorvelMain", "MRUOpenMRUFileClick", [&] {
      MRUOpenMRUFileClick(Name);
      UpdateMenus();
    });
  };
  FMRUOpenTemplate.OnMRUClick = [this](TObject*, const std::string& Name) {
    GuardCall("FrmQuorvelMain", "MRUOpenTemplateMRUFileClick", [&] { MRUOpenTemplateMRUFileClick(Name); });
  };
  FMRUApplyTemplate.OnMRUClick = [this](TObject*, const std::string& Name) {
    GuardCall("FrmQuorvelMain", "MRUApplyTemplateMRUFileClick", [&] { MRUApplyTemplateMRUFileClick(Name); });
  };
  // Comes after the loop because Connect looks the actions up by name and throws for one that does
  // not exist yet.
  WireCommands();
  BuildTestMenu();
}

// Common path of the menu commands: check that the command is allowed, run the handler, then
// recompute the menus from the new state. Handlers need not call UpdateMenus themselves. If one
// throws, the refresh is skipped, since the exception leaves this function before it.
void TFrmQuorvelMain::Connect(const char* Name, std::function<void()> Handler) {
  QAction* A = FActions.at(Name);
  connect(A, &QAction::triggered, this, Guarded("FrmQuorvelMain", Name, [this, A, Handler = std::move(Handler)] {
            // A disabled command does nothing, also through its shortcut.
            if (!A->isEnabled()) return;
            // In read-only mode the table entry is consulted again at the moment of the call, so
            // the rule does not rest on the enabled state alone. An action without a table entry
            // passes this test.
            const TMainCommand* C = FindMainCommand(A->objectName().toStdString());
            if (C != nullptr && FReadOnly && !AllowedInReadOnly(C->Needs)) return;
            Handler();
            UpdateMenus();
          }));
}

// Gives null for an unknown name, unlike the at() used while building; UpdateMenus relies on this
// to skip states that have no action.
QAction* TFrmQuorvelMain::Action(const std::string& Name) const {
  const auto It = FActions.find(Name);
  return It == FActions.end() ? nullptr : It->second;
}

QMenu* TFrmQuorvelMain::SubMenu(const std::string& Name) const {
  const auto It = FMenus.find(Name);
  return It == FMenus.end() ? nullptr : It->second;
}

// Ties one recent list to its place in the user's settings, then loads it and drops dead entries.
// Storage id, section, key and settings object are set before Load, which reads through them.
void TFrmQuorvelMain::BindMRUStorage(TMenuMRUList& List, TMRUListSettingsStorage& Storage, TQuorvelKeyValueId Id) {
  TQuorvelSettingsINIStorage& S = GetSettings();
  Storage.SetStorageId(slUser);
  Storage.SetSection(S.GetKeySection(Id, false));
  Storage.SetIdentifier(S.GetKeyName(Id));
  Storage.SetStorage(&S);
  List.SetMRUStorage(&Storage);
  List.Load();
  // Entries of files that no longer exist go, from the settings and the menu alike.
  const int32_t Loaded = List.Count();
  List.BeginUpdate();
  // Runs from the last entry down, so that a deletion does not shift the entries still to be
  // visited. A path whose check ends in an error counts as missing too; the error code form keeps
  // it from throwing.
  for (int32_t I = List.Count() - 1; I >= 0; --I) {
    std::error_code Ec;
    if (!std::filesystem::exists(List.Items()[static_cast<size_t>(I)], Ec)) List.Delete(I);
  }
  List.EndUpdate();
  // The change is announced once, and only when something went: five entries loaded and two
  // missing leaves three, which differs from five.
  if (List.Count() != Loaded) List.Changed();
}

void TFrmQuorvelMain::CreateDisplayContainer() {
  std::unique_ptr<TQVEDFPanelXMLLayoutContainerGUI> New = NewDisplayContainer();
  // The window takes the container over from the unique pointer. SetParent below makes it a child
  // widget, and FinalizeWindow deletes it explicitly so that it goes before the files list.
  FContainer = New.release();
  FContainer->setObjectName("DisplayContainer");
  FContainer->SetParent(this);
  // Item 1 of the outer layout is the body row made in BuildControls; the cast holds only while
  // that row stays a QHBoxLayout.
  static_cast<QHBoxLayout*>(layout()->itemAt(1)->layout())->addWidget(FContainer, 1);
  FFilesList = std::make_unique<TEDFFilesList>();
  // 0xA00000 is 10485760, that is 10 times 1024 times 1024.
  FFilesList->MaxRecordBytes = 0xA00000;
  FFilesList->SetPreloadSizeLimit(524288);
  FFilesList->SetAnnotationLoadMode(AnnotationsInBackground);
  // The four annotation callbacks report to the window through GuardCall: loading started, one
  // file done, all loaders stopped, and all files done.
  FFilesList->OnAnnotationLoaderStarted = [this](TCustomEDFPlusFile*) {
    GuardCall("FrmQuorvelMain", "ShowReadingAnnotations", [&] { ShowReadingAnnotations(); });
  };
  FFilesList->OnAnnotationsLoaded = [this](TCustomEDFPlusFile* File) {
    GuardCall("FrmQuorvelMain", "AnnotationsLoaded", [&] { AnnotationsLoaded(File); });
  };
  FFilesList->OnAllAnnotationLoadersStopped = [this](TObject*, bool Destroying) {
    GuardCall("FrmQuorvelMain", "AnnotationsPreReadStopped", [&] { AnnotationsPreReadStopped(Destroying); });
  };
  FFilesList->OnAllAnnotationsLoaded = [this](TObject*) {
    GuardCall("FrmQuorvelMain", "AnnotationsPreReadDone", [&] { AnnotationsPreReadDone(); });
  };
  FFilesList->OnBeforeRemove = [this](TObject*, int32_t Index) { BeforeFileClose(FFilesList.get(), Index); };
  FContainer->SetFilesList(FFilesList.get());
  // The files chosen for a template being opened are offered their continuing recordings.
  FContainer->OnBeforeTemplateFilesOpen = [this](TQVEDFPanelXMLLayoutContainer*, TDynStringArray& Names) {
    FindSequentialFiles(nullptr, &Names);
  };
  // The host comes first because the settings application is constructed with it. Container and
  // files list are attached afterwards and detached again in FinalizeWindow before either is
  // deleted.
  FSettingsHost = std::make_unique<TSettingsHost>(*this);
  FSettingsApplication = NewSettingsApplication(*FSettingsHost);
  FSettingsApplication->SetContainer(FContainer);
  // Opening, closing and clearing files share the record caches out again.
  FSettingsApplication->SetFilesList(FFilesList.get());
}

// Chooses the settings application that passes over the settings of manual scoring; its caller,
// CreateDisplayContainer, supplies the host.
std::unique_ptr<TSettingsApplication> TFrmQuorvelMain::NewSettingsApplication(ISettingsApplicationHost& Host) {
  return std::make_unique<TViewerSettingsApplication>(GetSettings(), Host);
}

std::unique_ptr<TQVEDFPanelXMLLayoutContainerGUI> TFrmQuorvelMain::NewDisplayContainer() {
  return std::make_unique<TQVEDFPanelXMLLayoutContainerGUI>();
}

// Connects what happens in the container to the window's reactions. Changes of selection, signals,
// windows or calibration all end in UpdateMenus, while undo and busy changes touch just the
// buttons and the menu bar.
void TFrmQuorvelMain::WireContainer() {
  TQVEDFPanelXMLLayoutContainerGUI& C = *FContainer;
  const auto Selection = [this](QObject*) { SelectionChanged(); };
  // A general state change may also alter which annotations are listed, so the annotations window
  // is refreshed besides the menus.
  C.OnStateChange = [this](QObject*) {
    SelectionChanged();
    RefreshAnnotationsWindow();
  };
  C.OnActiveSignalChange = Selection;
  C.OnTimeWindowsChange = Selection;
  C.OnSignalsChange = Selection;
  C.OnCalibrationChange = Selection;
  C.OnPanelBusyChange = [this](QObject*) { BusyChanged(); };
  C.UndoRedoList().OnChange = [this](TObject*) { UndoHistoryChanged(); };
  C.SetOnTimeWindowPeriodChange([this](QObject*) { ActiveTimeWindowChanged(); });
  C.OnDisplayedAnnotationsChange = [this](QObject*) { RefreshAnnotationsWindow(); };
  // The context is built anew at each call, so it carries the current MatchFilesContext.
  C.OnMatchFiles = [this](const std::string& Name, const TDynStringArray& Files, const TDynStringArray* Open,
                          TDynStringArray& Result) {
    return MatchMissingFiles(Name, Files, Open, Result, MatchContext());
  };
  C.OnSourceLinksNotify = [this](TQVEDFPanelContainer*, const TDynLinkArray& Links, uint8_t Kind) {
    GuardCall("FrmQuorvelMain", "ShowDCAttenuatedNotice", [&] { ShowDCAttenuatedNotice(Links, Kind); });
  };
  // A QLabel has no clicked signal; its mouse events are caught in eventFilter instead.
  ImgEDF->installEventFilter(this);
  WireVideo();
  FLabelHeader = C.LabelHeader();
  if (FLabelHeader != nullptr) {
    FLabelHeader->setToolTip("Left click to hide the menubar");
    FLabelHeader->installEventFilter(this);
  }
  // Has its counterpart in FinalizeWindow, which removes the handler before the files list is
  // cleared.
  FFilesList->Changes().Add(this, &TFrmQuorvelMain::FilesListChange);
}

// The title is made from the names of the open files, so every change of the list recomputes it.
void TFrmQuorvelMain::FilesListChange(TObject*, TEDFFilesListChange) { UpdateApplicationTitle(); }

TMatchFilesContext TFrmQuorvelMain::MatchContext() {
  // Starts from a copy of the window's own context and fills in the owner and the lock; the stored
  // one stays unchanged.
  TMatchFilesContext Context = MatchFilesContext;
  Context.Owner = this;
  // A guarded pointer, so unlocking does nothing if the container was deleted while files were
  // being matched.
  const QPointer<TQVEDFPanelXMLLayoutContainerGUI> C = FContainer;
  Context.LockPanels = [C](bool Locked) {
    if (C != nullptr) C->SetInteractionLocked(Locked);
  };
  return Context;
}

bool TFrmQuorvelMain::eventFilter(QObject* Watched, QEvent* Event) {
  // Qt sends the shortcut event to the action before triggering it. Returning true swallows it and
  // the command does not run, which HandleShortCut asks for during a drag.
  if (Event->type() == QEvent::Shortcut && qobject_cast<QAction*>(Watched) != nullptr) {
    bool Handled = false;
    GuardCall("FrmQuorvelMain", "FormShortCut", [&] { HandleShortCut(Handled); });
    if (Handled) return true;
  }
  if (Watched == ImgEDF && Event->type() == QEvent::MouseButtonRelease) {
    GuardCall("FrmQuorvelMain", "ImgEDFClick", [&] { OpenInBrowser(ImgEDF->toolTip().toStdString()); });
    // The release is consumed here, unlike the press on the label header below, which still
    // reaches the header after the bar was switched.
    return true;
  }
  if (FLabelHeader != nullptr && Watched == FLabelHeader.data() && Event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton) {
    // The header lies in the container, outside the bar it hides, so it stays available to bring
    // the bar back. The tooltip is chosen from the new state.
    PnlTopBar->setVisible(!PnlTopBar->isVisible());
    FLabelHeader->setToolTip(PnlTopBar->isVisible() ? "Left click to hide the menubar"
                                                    : "Left click to show the menubar");
  }
  return QWidget::eventFilter(Watched, Event);
}

bool TFrmQuorvelMain::AddTestMenuItems() { return TestMenuWanted(); }

// Takes the parts down so that none is left pointing at a deleted one: links of the settings
// application, the change handler, the annotations window, the container and at last the files.
// Parts that were never created are skipped by the tests for null.
void TFrmQuorvelMain::FinalizeWindow() {
  if (FSettingsApplication) {
    FSettingsApplication->SetFilesList(nullptr);
    FSettingsApplication->SetContainer(nullptr);
  }
  // Must precede Clear below, or emptying the list would call back into the window to rebuild its
  // title.
  if (FFilesList) FFilesList->Changes().Remove(this, &TFrmQuorvelMain::FilesListChange);
  delete FReadingAnnotations.data();
  // The annotations window watches the screen and the files: it goes first.
  if (FAnnotationsWindow != nullptr) {
    FAnnotationsWindow->SetContainer(nullptr);
    delete FAnnotationsWindow.data();
  }
  if (FLabelHeader != nullptr) FLabelHeader->removeEventFilter(this);
  FLabelHeader = nullptr;
  if (FContainer != nullptr) {
    // The container lets go of the files before it is deleted, and the files are closed only after
    // it is gone, so nothing on the screen still reads from them.
    FContainer->SetFilesList(nullptr);
    delete FContainer.data();
  }
  // Unbinds the lists from their storages, which are members of the window too, before the members
  // themselves are destroyed.
  FMRUOpen.SetMRUStorage(nullptr);
  FMRUOpenTemplate.SetMRUStorage(nullptr);
  FMRUApplyTemplate.SetMRUStorage(nullptr);
  if (FFilesList) FFilesList->Clear();
  FFilesList.reset();
}

void TFrmQuorvelMain::HandleShortCut(bool& Handled) {
  // Handled is changed only during a drag; otherwise it keeps the false that eventFilter set.
  if (FContainer != nullptr && FContainer->IsDragging()) Handled = true;
}

void TFrmQuorvelMain::SetupHelp() {
  // The program's name with ".chm": the help control shows the pages of the help folder beside
  // it, whose topics end in ".html".
  std::string Name = ExtractFileName(os::ExecutablePath());
  // "Quorvel.exe" gives "Quorvel" and thus "Quorvel.chm". A dot in first place is not taken for
  // the start of an extension, since nothing would be left of the name.
  if (const size_t Dot = Name.find_last_of('.'); Dot != std::string::npos && Dot > 0) Name.erase(Dot);
  TStoHtmlHelpViewer& Help = HelpViewer();
  Help.SetApplicationHelpFile(PathJoin(GetExeFolder(), Name + ".chm"));
  Help.SetDefaultTopicExtension(".html");
}

// ---- Events of the form ----

void TFrmQuorvelMain::closeEvent(QCloseEvent* Event) {
  // Closing is the default; only a layout question answered with a refusal in HandleClose turns it
  // to false.
  bool CanClose = true;
  GuardCall("FrmQuorvelMain", "FormClose", [&] { HandleClose(CanClose); });
  if (CanClose)
    Event->accept();
  else
    Event->ignore();
}

void TFrmQuorvelMain::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  // A window can be shown many times, for example after being hidden. The stored placement is
  // applied the first time only, or it would undo what the user has moved since.
  if (FShown) return;
  FShown = true;
  GuardCall("FrmQuorvelMain", "FormShow", [&] { HandleShow(); });
}

void TFrmQuorvelMain::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  // During destruction the container and the notice may already be gone, so the resize is not
  // followed any more.
  if (!FDestroying) GuardCall("FrmQuorvelMain", "FormResize", [&] { HandleResize(); });
}

void TFrmQuorvelMain::HandleShow() {
  TWidgetPlacement Placement(*this);
  RestoreFormPlacement(GetSettings(), TQtScreens(), Placement, kvDlgMainForm, true, true);
  TBMouseModeClick();
}

void TFrmQuorvelMain::HandleResize() {
  // Keeps the reading notice in the top right corner of the first file panel, 2 px from its edge.
  // With a panel 800 px wide and a notice of 200 px, the notice starts 598 px from the panel's
  // left. The position is mapped to global coordinates for the move.
  if (FReadingAnnotations != nullptr && FContainer != nullptr && FContainer->GetTimeWindowCount() > 0) {
    QWidget* Panel = FContainer->GetFilePanel(0);
    const QPoint TopRight = Panel->mapToGlobal(QPoint(Panel->width() - 2, 0));
    FReadingAnnotations->move(TopRight.x() - FReadingAnnotations->width(), TopRight.y());
  }
  if (FContainer != nullptr) {
    try {
      FContainer->UpdateHintArea();
    } catch (...) {
      // The hint area follows at the next change.
    }
  }
}

void TFrmQuorvelMain::HandleClose(bool& CanClose) {
  // Asks about the layout only when the active window showed signals at the last UpdateMenus and
  // the history is marked as modified. A refusal returns before the placement is written.
  if (FActiveWindowShowsSignals && FContainer->UndoRedoList().Modified && !ConfirmSaveLastLayout()) {
    CanClose = false;
    return;
  }
  TWidgetPlacement Placement(*this);
  // SaveError is read after the placement was stored, so a failure in that step is covered as
  // well. The message does not stop the window from closing.
  SaveFormPlacement(GetSettings(), Placement, kvDlgMainForm, true);
  // The window's placement and the recent files live in the settings: a save that failed is said.
  if (const std::string Failure = GetSettings().SaveError(); !Failure.empty())
    MessageDlg("The settings could not be saved.\r\n\r\n" + Failure, TMsgDlgType::mtError, mbOK);
}

// ---- Captions, title, menus ----

void TFrmQuorvelMain::SetCaption(const std::string& Text) {
  // The caption is kept apart from the title shown: ApplyWindowTitle may replace it with the one
  // made from the open files.
  FCaption = Text;
  ApplyWindowTitle();
}

void TFrmQuorvelMain::UpdateApplicationTitle() {
  // Kept here, not as Qt's application display name: the platform would append that name to
  // every window's title, and a small dialog would then show "Display opti...night.edf".
  FApplicationTitle = ApplicationTitleFor(FFilesList ? FFilesList->FileNames() : std::vector<std::string>());
  ApplyWindowTitle();
}

void TFrmQuorvelMain::ApplyWindowTitle() {
  // The desktop has no title of the application apart from its windows' titles, so the main
  // window shows the open files ("Quorvel - night*.edf") unless its caption says more (read-only).
  const std::string Caption = GetCaption();
  // "Quorvel" must match the caption set in InitializeWindow; with a different text there, the
  // file names would no longer appear in the title.
  const std::string Title = Caption == "Quorvel" ? ApplicationTitle() : Caption;
  setWindowTitle(QString::fromStdString(Title));
}

// The namespace is needed: without it the name would mean this method and hide the free function.
std::string TFrmQuorvelMain::DefaultLayoutName() const { return quorvel::DefaultLayoutName(FFilesList->FileNames()); }

void TFrmQuorvelMain::SelectionChanged() { UpdateMenus(); }

void TFrmQuorvelMain::RefreshAnnotationsWindow() {
  if (FAnnotationsWindow != nullptr) FAnnotationsWindow->RefreshList();
}

void TFrmQuorvelMain::ShowAnnotationsWindow() {
  // Works as a switch: a second call closes the open window, which then deletes itself and clears
  // FAnnotationsWindow.
  if (FAnnotationsWindow != nullptr) {
    FAnnotationsWindow->close();
    return;
  }
  auto* Window = new TFrmShowAnnotations(this);
  Window->setWindowFlag(Qt::Tool);
  Window->setAttribute(Qt::WA_DeleteOnClose);
  FAnnotationsWindow = Window;
  // The settings reach an open annotations window through the host; one created later has to fetch
  // the current font itself.
  if (FSettingsApplication) Window->setFont(ToQFont(FSettingsApplication->AnnotationFont()));
  // Closed by its own close box: the menu item is unchecked (queued, once the pointer is cleared).
  connect(
      Window, &QObject::destroyed, this,
      [this] {
        if (!FDestroying) UpdateMenus();
      },
      Qt::QueuedConnection);
  FContainer->ConnectAnnotationsWindow(*Window);
  FContainer->OnFocusMainWindow = [this] {
    activateWindow();
    raise();
  };
  // 10 px inside the main window's right edge, 10 px below the top of the screen's windows.
  const QRect Frame = frameGeometry();
  const int32_t Top = FContainer->mapToGlobal(QPoint(0, 0)).y() + 10;
  Window->move(Frame.right() - Window->width() - 10, Top);
  Window->show();
  ActiveTimeWindowChanged();
  // Showing the new window may take the focus, so the main window is made active again.
  activateWindow();
}

void TFrmQuorvelMain::BeforeFileClose(TCustomEDFFilesList*, int32_t) {}

void TFrmQuorvelMain::RemoveOldLayouts() {
  const int64_t Keep = ReadRangedSetting(GetSettings(), kvMaxNrUserLayoutFilesToKeep);
  // A negative number switches the trimming off; zero is passed on like other counts.
  if (Keep < 0) return;
  RemoveOldLayoutFiles(GetLayoutDirectory(), static_cast<int32_t>(Keep));
}

int32_t TFrmQuorvelMain::ActiveWindow() const { return FContainer->ActiveTimeWindow(); }

// Takes a fresh snapshot of everything the menu states depend on. It changes nothing, and requires
// that the container and the files list exist.
TPanelsAndSignalsInfo TFrmQuorvelMain::GetPanelsAndSignalsInfo() const {
  TPanelsAndSignalsInfo I;
  const TQVEDFPanelXMLLayoutContainerGUI& C = *FContainer;
  const int32_t W = C.ActiveTimeWindow();
  const int32_t Count = C.GetTimeWindowCount();
  I.HasActiveWindow = C.IsValidWindow(W);
  I.FilesOpen = FFilesList->Count() > 0;
  // Positions count from 0: with three windows, window 2 is the last one, and a single window is
  // both first and last.
  I.FirstWindow = W == 0;
  I.LastWindow = W == Count - 1;
  I.SeveralWindows = Count > 1;
  // Looks through all windows, while the row fields filled below concern the active one alone.
  for (int32_t V = 0; V < Count; ++V)
    if (const TEDFCalibrationLinksList* Rows = C.GetCalibrationLinks(V); Rows != nullptr && Rows->GetCount() > 0)
      I.AnySignals = true;
  if (I.HasActiveWindow) FillRowInfo(C, I);
  I.TimeSynchronisationMode = C.TimeSynchronisationMode();
  I.AnnotationsWindowOpen = FAnnotationsWindow != nullptr;
  I.VideoShown = C.VideoVisible();
  return I;
}

void TFrmQuorvelMain::UpdateMenus() {
  // Can be reached when the container does not exist, for instance before it is created or after
  // it was deleted.
  if (FContainer == nullptr) return;
  // The single place where menu states are set: snapshot, computed states by command name, then
  // the actions. A command's state should therefore be changed in ComputeMenuStates, since a value
  // set elsewhere lasts only until the next call.
  FLastInfo = GetPanelsAndSignalsInfo();
  const auto States = ComputeMenuStates(FLastInfo, FReadOnly, AvailableShellFeatures());
  for (const auto& [Name, State] : States) {
    QAction* A = Action(Name);
    if (A == nullptr) continue;
    A->setEnabled(State.Enabled);
    A->setVisible(State.Visible);
    // Qt ignores setChecked on an action that is not checkable, so the test limits the call to
    // actions that can show a mark.
    if (A->isCheckable()) A->setChecked(State.Checked);
  }
  TBMouseMode->setEnabled(FLastInfo.WindowHasSignals);
  UndoHistoryChanged();
  // Remembered for HandleClose, which decides with it whether to ask about the layout.
  FActiveWindowShowsSignals = FLastInfo.WindowHasSignals;
  TBMenu->SetMenu(FMainMenu);
  UpdateVideoIndicator();
}

void TFrmQuorvelMain::BusyChanged() {
  const bool Busy = FContainer->IsBusy();
  // Undo is left out on purpose of this method's changes: while drawing is in progress its click
  // stops the drawing.
  TBMenu->setEnabled(!Busy);
  BtnRedo->setEnabled(!Busy && FContainer->UndoRedoList().RedoCount() > 0);
}

void TFrmQuorvelMain::UndoHistoryChanged() {
  const TCustomUndoRedoList& H = FContainer->UndoRedoList();
  // Follows the history alone and not the busy state; Redo tests for a running drawing itself, so
  // a click at that time has no effect.
  BtnUndo->setEnabled(H.UndoCount() > 0);
  BtnRedo->setEnabled(H.RedoCount() > 0);
  // The list offers both directions, so one step to undo or one to redo is enough to enable it.
  BtnUndoDropDown->setEnabled(IsFeatureAvailable(TShellFeature::fsUndoDropDown) &&
                              (H.UndoCount() > 0 || H.RedoCount() > 0));
}

void TFrmQuorvelMain::BtnUndoClick() {
  // One button, two meanings: during drawing it aborts, and the history is not touched; otherwise
  // it takes back one step.
  if (FContainer->IsBusy())
    FContainer->AbortDrawing();
  else
    FContainer->Undo();
}

void TFrmQuorvelMain::BtnRedoClick() { Redo(); }

void TFrmQuorvelMain::BtnUndoDropDownClick() {
  // If someone else holds the lock, the popup is not opened. Going on would release that lock at
  // the end of this method.
  if (FContainer->InteractionLocked()) return;
  FContainer->SetInteractionLocked(true);
  try {
    TFrmPopupUndoRedo Popup(this);
    Popup.Lines().AddHistory(FContainer->UndoRedoList());
    Popup.SetActionRunning(FContainer->IsBusy());
    Popup.move(BtnUndoDropDown->mapToGlobal(QPoint(0, BtnUndoDropDown->height())));
    // The chosen steps are carried out while the panels are still locked, so no other input comes
    // between them.
    if (ShowUndoPopup(Popup) == mrOk) CarryOutUndoRedoChoice(*FContainer, Popup.Chosen);
  } catch (...) {
    // Releases the lock on an exception too, or the panels would stay locked; the exception then
    // goes on to the guard around the click.
    FContainer->SetInteractionLocked(false);
    throw;
  }
  FContainer->SetInteractionLocked(false);
}

void TFrmQuorvelMain::Redo() {
  if (!FContainer->IsBusy()) FContainer->Redo();
}

void TFrmQuorvelMain::OpenInBrowser(const std::string& Address) {
  QDesktopServices::openUrl(QUrl(QString::fromStdString(Address)));
}

void TFrmQuorvelMain::ShowDCAttenuatedNotice(const TDynLinkArray& Links, uint8_t Reason) {
  // The notice belongs to reason 0 alone; other reasons and an empty list end here without a
  // dialog.
  if (Reason != 0 || Links.empty()) return;
  TQuorvelSettingsINIStorage& S = GetSettings();
  // Read without regard to case or surrounding spaces, so " true" counts as well. A setting that
  // is absent gives "" and the notice is shown.
  if (SameText(Trim(S.GetValue(kvDontShowAgainAppliedDCunAttenuator, slAll, "")), "True")) return;
  std::string Text = "The following signals contain DC-attenuated components:\r\n\r\n";
  for (const TEDFSourceDataToScreenSignalLink* Source : Links) {
    // Links that are null or have no combined signal add no line to the message.
    const TCustomEDFCombiSignal* Combi = Source != nullptr ? Source->GetCombiSignal() : nullptr;
    if (Combi != nullptr) Text += " - " + Combi->DerivedLabel() + "\r\n";
  }
  Text += "\r\nQuorvel will add DC-unattenuator filters.";
  TFrmShowMessageAgain Dialog(this);
  Dialog.SetMessage(Text);
  Dialog.CBDontShowAgain->setEnabled(true);
  ExecDialog(Dialog);
  // Written whatever way the dialog was closed, and also as "False"; it is stored at user level,
  // though the reading above covers all levels.
  S.SetValue(kvDontShowAgainAppliedDCunAttenuator, Dialog.DontShowAgain() ? "True" : "False", slUser);
}

// ---- First idle moment ----

bool TFrmQuorvelMain::FirstIdle() {
  // Runs its work once and returns false on later calls; the flag is cleared before the work, so a
  // call made meanwhile finds nothing to do.
  if (!FFirstIdlePending) return false;
  FFirstIdlePending = false;
  // Works on a local copy, so FParameters keeps the parameters as they were given.
  std::vector<std::string> Parameters = FParameters;
  const bool Opened = ProcessCommandLine(Parameters);
  // Needs at least one parameter, and each must be an existing regular file: "night.edf" together
  // with a folder or a switch gives false. A path that cannot be checked counts as no file.
  bool AllFiles = !Parameters.empty();
  for (const std::string& P : Parameters) {
    std::error_code Ec;
    if (!std::filesystem::is_regular_file(P, Ec)) AllFiles = false;
  }
  // Rows a template made are not covered by the dialog.
  const TEDFCalibrationLinksList* Rows =
      FContainer != nullptr ? FContainer->GetCalibrationLinks(FContainer->ActiveTimeWindow()) : nullptr;
  // The dialog for adding signals is offered when recordings were opened by name alone and the
  // active window has no rows yet.
  if (Opened && AllFiles && FContainer != nullptr && (Rows == nullptr || Rows->GetCount() == 0)) {
    FAddSignalsPosted = true;
    // The dialog waits for the next turn of the event loop, after the menus below are updated. The
    // container may be gone by then, hence the guarded pointer, and the active window is read at
    // that time, not now.
    QPointer<TQVEDFPanelXMLLayoutContainerGUI> C = FContainer;
    QTimer::singleShot(0, this, Guarded("FrmQuorvelMain", "AddSignals", [C] {
                         if (C != nullptr) C->AddSignalsWithDialog(C->ActiveTimeWindow());
                       }));
  }
  UpdateMenus();
  return true;
}

}  // namespace quorvel

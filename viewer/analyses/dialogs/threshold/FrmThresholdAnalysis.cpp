// The threshold dialog: row selection, default results name, the run with its progress and its report.
#include "viewer/analyses/dialogs/threshold/FrmThresholdAnalysis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

#include "foundation/ExceptionGuard.h"
#include "foundation/MessagePump.h"
#include "foundation/NumericHelpers.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/mru/MRUList.h"
#include "foundation/mru/MRUListSettingsStorage.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/analyses/core/threshold/ThresholdAnalysis.h"
#include "viewer/analyses/dialogs/threshold/FrmSelectScreenSignals.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/panels/QVEDFFilePanel.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

namespace {

// Lives outside the dialog so that the check box state carries over from one dialog instance to
// the next within the same process; nothing here writes it to the settings.
bool KeepFileNameState = false;

// Decodes as UTF-8, matching what QString::toStdString produces on the way back, so names with
// non-ASCII characters survive the round trip.
QString ThresholdText(const std::string& Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

template <class T>
T* NamedThresholdWidget(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

// Gives an empty string for a row without calibration. The same label serves to match rows by
// name, to list the selected names and to name the inputs of the analysis.
std::string RowLabel(const TEDFCalibrationToSignalsLink& Row) {
  std::string Label;
  if (Row.GetCalibration() != nullptr) Row.GetCalibration()->GetLabel(Label);
  return Label;
}

}  // namespace

bool ThresholdKeepFileName() { return KeepFileNameState; }
void SetThresholdKeepFileName(bool Value) { KeepFileNameState = Value; }

TFrmThresholdAnalysis::TFrmThresholdAnalysis(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmThresholdAnalysis");
  setWindowTitle("Threshold excesses analysis");
  auto* File = new QWidget(this);
  auto* LblFile = new QLabel("Output file:", File);
  EdtOutputFileName = NamedThresholdWidget(new QComboBox(File), "EdtOutputFileName");
  EdtOutputFileName->setEditable(true);
  EdtOutputFileName->setMinimumWidth(380);
  BtnBrowse = NamedThresholdWidget(new QPushButton("...", File), "BtnBrowse");
  CBKeepFilename = NamedThresholdWidget(new QCheckBox("Keep file name", File), "CBKeepFilename");
  LblAppended = NamedThresholdWidget(new QLabel("The results are appended to the file.", File), "LblAppended");
  gbSelectedSignals = NamedThresholdWidget(new QGroupBox("Selected signals", this), "gbSelectedSignals");
  FrameSelectedSignals =
      NamedThresholdWidget(new TFrameTreeViewSelectSignals(gbSelectedSignals), "FrameSelectedSignals");
  // This tree only displays the choice; rows are picked in the separate chooser, so selecting
  // several here would serve no purpose.
  FrameSelectedSignals->SetMultiSelect(false);
  FrameSelectedSignals->SetShowSelectBy(false);
  FrameSelectedSignals->SetIncludeAnnotationSignals(false);
  FrameSelectedSignals->SetShowSourceSignals(false);
  FrameSelectedSignals->SetColumns({ckSignal, ckMin, ckMax, ckDimension});
  // The levels are shown with all their digits: their columns widen to them instead of cutting them short.
  FrameSelectedSignals->SetColumnFitsContents(1, true);
  FrameSelectedSignals->SetColumnFitsContents(2, true);
  // The tree is given every row of the window and hides those outside FSelectedRows. Any change to
  // that vector needs a Rebuild of the tree to become visible.
  FrameSelectedSignals->OnHideSignal = [this](TFrameTreeViewSelectSignals*, TEDFCalibrationToSignalsLink* Row,
                                              int32_t) { return !IsSelected(Row); };
  PnlRight = NamedThresholdWidget(new QWidget(gbSelectedSignals), "PnlRight");
  BtnSelect = NamedThresholdWidget(new QPushButton("Select...", PnlRight), "BtnSelect");
  auto* Period = new QWidget(this);
  LblAnalyseTimePeriod = NamedThresholdWidget(new QLabel("Analyse time period:", Period), "LblAnalyseTimePeriod");
  RBTimeWindowTiming = NamedThresholdWidget(new QRadioButton("Time window", Period), "RBTimeWindowTiming");
  RBWholeRecording = NamedThresholdWidget(new QRadioButton("Whole recording", Period), "RBWholeRecording");
  // The two radio buttons exclude each other because they share the parent Period; moving one to
  // another parent would break that.
  RBWholeRecording->setChecked(true);
  PnlBottom = NamedThresholdWidget(new QWidget(this), "PnlBottom");
  BtnStartAnalysis = NamedThresholdWidget(new QPushButton("Start analysis", PnlBottom), "BtnStartAnalysis");
  BtnStartAnalysis->setDefault(true);
  BtnCancel = NamedThresholdWidget(new QPushButton("Cancel", PnlBottom), "BtnCancel");

  auto* FileGrid = new QGridLayout(File);
  FileGrid->addWidget(LblFile, 0, 0);
  FileGrid->addWidget(EdtOutputFileName, 0, 1);
  FileGrid->addWidget(BtnBrowse, 0, 2);
  FileGrid->addWidget(CBKeepFilename, 1, 1);
  FileGrid->addWidget(LblAppended, 2, 1);
  FileGrid->setColumnStretch(1, 1);
  // The select button centred vertically beside the tree.
  auto* Right = new QVBoxLayout(PnlRight);
  Right->addStretch(1);
  Right->addWidget(BtnSelect);
  Right->addStretch(1);
  auto* Rows = new QHBoxLayout(gbSelectedSignals);
  Rows->addWidget(FrameSelectedSignals, 1);
  Rows->addWidget(PnlRight);
  auto* PeriodRow = new QHBoxLayout(Period);
  PeriodRow->addWidget(LblAnalyseTimePeriod);
  PeriodRow->addWidget(RBTimeWindowTiming);
  PeriodRow->addWidget(RBWholeRecording);
  PeriodRow->addStretch(1);
  // Start ends 10 pixels left of the bottom panel's middle, Cancel starts 10 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  auto* Left = new QHBoxLayout;
  Left->addStretch(1);
  Left->addWidget(BtnStartAnalysis);
  auto* RightButtons = new QHBoxLayout;
  RightButtons->addWidget(BtnCancel);
  RightButtons->addStretch(1);
  // Equal stretch on both halves keeps the 20 pixel gap centred, which yields the 10 pixels on
  // each side.
  Buttons->addLayout(Left, 1);
  Buttons->addSpacing(20);
  Buttons->addLayout(RightButtons, 1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(File);
  Main->addWidget(gbSelectedSignals, 1);
  Main->addWidget(Period);
  Main->addWidget(PnlBottom);
  // Wide enough for the four columns with levels of 18 digits.
  resize(760, 460);

  const char* Self = "TFrmThresholdAnalysis";
  connect(BtnBrowse, &QPushButton::clicked, this, Guarded(Self, "BtnBrowseClick", [this] { BtnBrowseClick(); }));
  connect(BtnSelect, &QPushButton::clicked, this, Guarded(Self, "BtnSelectClick", [this] { BtnSelectClick(); }));
  connect(BtnStartAnalysis, &QPushButton::clicked, this,
          Guarded(Self, "BtnStartAnalysisClick", [this] { BtnStartAnalysisClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Covers typing as well as names set by code, since Qt emits editTextChanged for both; the start
  // button follows the file name either way.
  connect(EdtOutputFileName, &QComboBox::editTextChanged, this,
          Guarded(Self, "EdtOutputFileNameChange", [this] { UpdateStartButton(); }));
  // Comes last because it fills the combo box and updates the start button, both of which must
  // exist by then.
  FormCreate();
}

// FProgress is set only while RunAnalysis is under way. The progress form has no parent, so Qt
// would not delete it together with this dialog.
TFrmThresholdAnalysis::~TFrmThresholdAnalysis() {
  if (FProgress != nullptr) FProgress->deleteLater();
}

// Restores the check box and loads the history of output files. The storage must know its section,
// identifier and settings before Load is called.
void TFrmThresholdAnalysis::FormCreate() {
  CBKeepFilename->setChecked(ThresholdKeepFileName());
  TQuorvelSettingsINIStorage& Settings = GetSettings();
  FMRUList = std::make_unique<TMRUList>();
  FMRUStorage = std::make_unique<TMRUListSettingsStorage>();
  FMRUList->SetMaxHistory(10);
  // Saving is left to BtnStartAnalysisClick, which stores the list after a successful run.
  FMRUList->SetAutoSaveList(false);
  FMRUStorage->SetStorageId(slUser);
  FMRUStorage->SetSection(Settings.GetKeySection(kvMRUDlgThresholdAnalysis, false));
  FMRUStorage->SetIdentifier(Settings.GetKeyName(kvMRUDlgThresholdAnalysis));
  FMRUStorage->SetStorage(&Settings);
  FMRUList->SetMRUStorage(FMRUStorage.get());
  FMRUList->Load();
  for (const std::string& Name : FMRUList->Items()) EdtOutputFileName->addItem(ThresholdText(Name));
  // An empty QComboBox makes its first added item current, so the index is reset to -1 and the
  // text cleared; otherwise a history name would appear as if it had been proposed.
  EdtOutputFileName->setCurrentIndex(-1);
  EdtOutputFileName->setEditText("");
  UpdateStartButton();
}

// Reads the rows anew, as SetTimeWindowIndex does, and so drops the selection. Call both before
// SetSelectedSignalNames, or the names set there are lost.
void TFrmThresholdAnalysis::SetContainer(TQVEDFPanelContainer* Container) {
  FContainer = Container;
  ReadRows();
}

void TFrmThresholdAnalysis::SetTimeWindowIndex(int32_t Index) {
  FWindow = Index;
  ReadRows();
}

// Container and window together determine the rows, so a change of either comes through here.
// Without a container FRows is null, which also keeps the start button disabled.
void TFrmThresholdAnalysis::ReadRows() {
  FRows = FContainer != nullptr ? FContainer->GetCalibrationLinks(FWindow) : nullptr;
  // The old pointers belong to the previous row list. They go before the tree gets the new list,
  // because its filter looks rows up in this vector.
  FSelectedRows.clear();
  FrameSelectedSignals->SetCalibrationLinks(FRows);
  DefaultOutputName();
  UpdateStartButton();
}

void TFrmThresholdAnalysis::DefaultOutputName() {
  // Keeping the file name takes the first history entry, and only if there is one; with an empty
  // history the name is derived from the window caption as usual.
  if (CBKeepFilename->isChecked() && EdtOutputFileName->count() > 0) {
    EdtOutputFileName->setCurrentIndex(0);
    return;
  }
  // Leaves the present text alone when there is no window to derive a name from.
  if (FContainer == nullptr || !FContainer->IsValidWindow(FWindow)) return;
  std::string Caption;
  FContainer->GetTimeWindowCaption(FWindow, Caption);
  // Asterisks go first, as they would otherwise end up in the file name. A caption "night1.edf*"
  // becomes "night1.edf", then "night1.txt", and is finally placed in the results directory.
  std::erase(Caption, '*');
  const std::filesystem::path Name = std::filesystem::path(Caption).filename().replace_extension(".txt");
  // Files that share no name give no name to propose: the user types one (a bare ".txt" would be hidden).
  if (Name.stem().empty() || Name.stem().string().front() == '.') {
    EdtOutputFileName->setEditText(QString());
    return;
  }
  EdtOutputFileName->setEditText(
      ThresholdText((std::filesystem::path(GetThresholdResultsDirectory()) / Name).string()));
}

bool TFrmThresholdAnalysis::IsSelected(const TEDFCalibrationToSignalsLink* Row) const {
  return std::find(FSelectedRows.begin(), FSelectedRows.end(), Row) != FSelectedRows.end();
}

// Replaces the selection by the rows whose labels appear in Names, one per line, in the order of
// the lines. Names without a matching row are passed over, and a row named twice is taken once.
void TFrmThresholdAnalysis::SetSelectedSignalNames(const std::string& Names) {
  FSelectedRows.clear();
  if (FRows != nullptr) {
    // For "A\r\nB" the first pass finds the line feed at 2, trims "A\r" to "A" and moves Pos to 3.
    // The second finds none, so End is the size 4, the name is "B", and Pos 5 ends the loop. An
    // empty string makes one pass with an empty name.
    for (size_t Pos = 0; Pos <= Names.size();) {
      const size_t End = std::min(Names.find('\n', Pos), Names.size());
      const std::string Name = TrimRight(std::string_view(Names).substr(Pos, End - Pos));
      Pos = End + 1;
      if (Name.empty()) continue;
      for (int32_t I = 0; I < FRows->GetCount(); ++I) {
        TEDFCalibrationToSignalsLink* Row = FRows->GetItem(I);
        if (SameText(RowLabel(*Row), Name)) {
          if (!IsSelected(Row)) FSelectedRows.push_back(Row);
          // The first row with the label wins; later rows with the same label are not selected by
          // name.
          break;
        }
      }
    }
  }
  FrameSelectedSignals->Rebuild();
  UpdateStartButton();
}

// Writes the format SetSelectedSignalNames reads, with "\r\n" between labels and none after the
// last. A row without a label leaves an empty line, which is skipped on reading.
std::string TFrmThresholdAnalysis::GetSelectedSignalNames() const {
  std::string Names;
  for (const TEDFCalibrationToSignalsLink* Row : FSelectedRows) {
    if (!Names.empty()) Names += "\r\n";
    Names += RowLabel(*Row);
  }
  return Names;
}

void TFrmThresholdAnalysis::SetUseTimeWindow(bool Value) {
  (Value ? RBTimeWindowTiming : RBWholeRecording)->setChecked(true);
}

bool TFrmThresholdAnalysis::GetUseTimeWindow() const { return RBTimeWindowTiming->isChecked(); }

// Starting needs a row list, at least one selected row and a file name that is more than blanks.
// Every method that changes one of these calls this or sets the edit text.
void TFrmThresholdAnalysis::UpdateStartButton() {
  BtnStartAnalysis->setEnabled(FRows != nullptr && !FSelectedRows.empty() &&
                               !Trim(EdtOutputFileName->currentText().toStdString()).empty());
}

void TFrmThresholdAnalysis::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Qt sends a show event each time the dialog becomes visible; the flag limits FormShow, and with
  // it the automatic chooser, to the first.
  if (FShown) return;
  FShown = true;
  GuardCall("TFrmThresholdAnalysis", "FormShow", [this] { FormShow(); });
}

void TFrmThresholdAnalysis::FormShow() {
  // Pending messages are handled first so that this dialog can appear before the modal chooser
  // opens on top of it.
  ProcessMessages();
  UpdateStartButton();
  // With nothing preselected the user goes straight to choosing rows.
  if (FSelectedRows.empty() && FRows != nullptr) BtnSelectClick();
}

void TFrmThresholdAnalysis::BtnBrowseClick() {
  const std::string Folder = GetThresholdResultsDirectory();
  // A set OnChooseFile takes the place of the file dialog; both give an empty string when nothing
  // was chosen. The dialog is one for opening because results are appended to a file that may
  // already exist; a new name can be typed into the combo box.
  const std::string Chosen = OnChooseFile ? OnChooseFile(Folder)
                                          : QFileDialog::getOpenFileName(this, "Results file", ThresholdText(Folder),
                                                                         "Text files (*.txt *.csv);;All files (*)",
                                                                         nullptr, QFileDialog::DontConfirmOverwrite)
                                                .toStdString();
  if (!Chosen.empty()) EdtOutputFileName->setEditText(ThresholdText(Chosen));
}

void TFrmThresholdAnalysis::BtnSelectClick() {
  if (FRows != nullptr) {
    // The chooser works on its own copy of the selection and lives only in this block, so its
    // result is copied out before the block ends. Anything but acceptance leaves FSelectedRows as
    // it was.
    TFrmSelectScreenSignals Chooser(this);
    Chooser.SetCalibrationLinks(FRows, FSelectedRows);
    const bool Ok = OnExecRowChooser ? OnExecRowChooser(Chooser) : Chooser.exec() == QDialog::Accepted;
    if (Ok) {
      FSelectedRows = Chooser.Chosen();
      FrameSelectedSignals->Rebuild();
    }
  }
  UpdateStartButton();
}

// Builds one analysis from the selected rows, runs it behind a progress form and returns true only
// if it succeeded without being cancelled. FContainer must not be null; BtnStartAnalysisClick
// checks that. On failure the reason is left in FErrorText.
bool TFrmThresholdAnalysis::RunAnalysis() {
  FAbort = false;
  FAnalysis = std::make_unique<TThresholdAnalysis>();
  FAnalysis->SetFilesList(FContainer->FilesList());
  FAnalysis->OutputFileName = EdtOutputFileName->currentText().toStdString();
  FAnalysis->SetProtectedFiles(QuorvelOwnFiles());
  FProgress = new TFrmProgress(nullptr);
  FProgress->setWindowTitle("Automatic Analysis Progress");
  FProgress->SetDescription("Detecting threshold excesses");
  FProgress->SetCurrentStage("Analysing....");
  // Two flags are needed: Abort tells the running analysis to stop, while FAbort outlives the
  // analysis object and decides the result and the message below.
  FProgress->OnCancel = [this](TFrmProgress&) {
    FAbort = true;
    if (FAnalysis) FAnalysis->Abort = true;
  };
  FAnalysis->OnProgress = [this](TCustomEDFSignalAnalysis&, int32_t, const std::string&, double Percent) {
    const auto Position = static_cast<int32_t>(RoundAwayFromZero(Percent));
    // Repaints only when the rounded percentage changes: 41.6 and 42.3 both give 42, so the second
    // costs nothing. repaint draws at once instead of waiting for the event loop, which the run
    // may be holding up.
    if (FProgress != nullptr && Position != FProgress->Position()) {
      FProgress->SetPosition(Position);
      FProgress->repaint();
    }
  };
  for (TEDFCalibrationToSignalsLink* Row : FSelectedRows) {
    const TQVEDFCalibration* Calibration = Row->GetCalibration();
    // A row may combine several sources, and each usable one becomes an input of its own under the
    // row's label. A row with two such sources gives two inputs with the same label and the same
    // thresholds.
    for (int32_t I = 0; I < Row->GetSourceCount(); ++I) {
      const TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(I);
      const TCustomEDFCombiSignal* Combi = Source->GetCombiSignal();
      // Annotation sources and those without a combined signal have no samples to hold against a
      // level.
      if (Source->IsAnnotationSource() || Combi == nullptr) continue;
      int32_t Index = -1;
      try {
        Index = FAnalysis->AddSignal(Combi->Definition(), RowLabel(*Row), Combi->FilterText());
      } catch (const std::exception&) {
        continue;  // a source whose input cannot be made is skipped
      }
      // Without a valid index there is no input to configure, and without calibration there are no
      // levels, so the input keeps the thresholds it was created with.
      if (Index < 0 || Calibration == nullptr) continue;
      auto& Input = static_cast<TThresholdAnalysisSignal&>(FAnalysis->Input(Index));
      // The thresholds are the row's calibration limits, the same Min and Max the tree shows. A
      // row scaled from -50 to 50 is thus analysed with -50 and 50.
      Input.ThresholdMax = Calibration->Maximum();
      Input.ThresholdMin = Calibration->Minimum();
    }
  }
  const TQVEDFFilePanel* Page = FContainer->GetEDFFilePanel(FWindow);
  if (Page != nullptr) {
    // The window's page, or the whole span of the recordings as the window knows it.
    FAnalysis->SetStartDateTime(GetUseTimeWindow() ? Page->PageStart() : Page->FirstStartTime());
    FAnalysis->SetEndDateTime(GetUseTimeWindow() ? Page->PageEnd() : Page->LastEndTime());
  }
  // Disabled remembers which windows were turned off for the run, so that closing the progress
  // form can hand exactly that list back.
  TWindowList Disabled;
  ShowFormDisablingOthers(FProgress, Disabled);
  if (OnProgressShown) OnProgressShown(*FProgress);
  bool Ok = false;
  try {
    // An exception becomes an error entry rather than leaving this method; otherwise the steps
    // below would be skipped and the other windows would stay disabled.
    Ok = FAnalysis->Run();
  } catch (const std::exception& E) {
    FAnalysis->Errors.Add(E.what());
  }
  // The cancel handler is detached before the form closes, so closing cannot count as a user
  // abort. Clearing FProgress afterwards keeps the destructor from touching a form that is already
  // dealt with.
  FProgress->OnCancel = nullptr;
  CloseFormEnablingOthers(FProgress, Disabled);
  FProgress = nullptr;
  // Has to be read before the analysis object, which owns the error list, is destroyed. A cancel
  // takes precedence over any collected errors.
  FErrorText = FAbort ? "User abort" : TrimRight(FAnalysis->Errors.GetText());
  FAnalysis.reset();
  return Ok && !FAbort;
}

void TFrmThresholdAnalysis::BtnStartAnalysisClick() {
  // Stored before anything can fail, so the check box state is remembered even if the run does not
  // succeed.
  SetThresholdKeepFileName(CBKeepFilename->isChecked());
  if (FContainer == nullptr) return;
  if (RunAnalysis()) {
    // Only a file name that led to a successful run enters the history, and it is saved at once
    // because automatic saving is off.
    FMRUList->Add(EdtOutputFileName->currentText().toStdString());
    FMRUList->Save();
    MessageDlgTimeout("The analysis ended successfully", TMsgDlgType::mtInformation, mbOK, 1000);
  } else {
    Prompter().MessageDlg({TMsgDlgType::mtError, "Threshold analysis error",
                           "There was an error during the analysis:\r\n\r\n" + FErrorText, mbOK, 0});
  }
  // The dialog closes as accepted after either outcome, once the user has been told; its result
  // therefore does not say whether the analysis succeeded.
  accept();
}

}  // namespace quorvel

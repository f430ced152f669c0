// The neuro loop gain dialog: presets, the prefiltering note, the output name proposal, validation and the run.
#include "viewer/analyses/dialogs/nlg/FrmNeuroLoopGainAnalysis.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <system_error>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumberTexts.h"
#include "foundation/NumericHelpers.h"
#include "foundation/OutputNameCheck.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/dialogs/nlg/NeuroLoopGainController.h"

namespace quorvel {

namespace {

// Shown alone when the signal has no recorded prefiltering, and otherwise as the opening of the
// longer note built in SelectionChanged.
constexpr const char* NlgPrefilterText =
    "This analysis prefers unfiltered signals, so it will not apply the Quorvel display filters.";

// Removes only spaces; tabs and line breaks stay. For "  uV " the first other character is at 2
// and the last at 3, so 3 - 2 + 1 = 2 characters are kept. A text of spaces alone returns empty
// before the subtraction.
std::string NlgTrimmed(const std::string& Text) {
  const auto First = Text.find_first_not_of(' ');
  if (First == std::string::npos) return {};
  return Text.substr(First, Text.find_last_not_of(' ') - First + 1);
}

// Counts bytes, not characters, and accepts an empty text. A micro sign in UTF-8 takes two bytes
// above 126, so a dimension containing it fails and ValidDimension asks for another.
bool NlgValidDimension(const std::string& Dimension) {
  if (Dimension.size() > 8) return false;
  return std::all_of(Dimension.begin(), Dimension.end(), [](char C) {
    return static_cast<unsigned char>(C) >= 32 && static_cast<unsigned char>(C) <= 126;
  });
}

// Both the checks in BtnOkClick and TransferParameters read through this function, so a box that
// passed the check gives the same number when it is transferred.
bool NlgReadNumber(QLineEdit* Edit, double& Value) {
  return TryStrToDoubleDetectFS(NlgTrimmed(Edit->text().toStdString()), Value, EnglishFormatSettings(), true);
}

QPushButton* NlgButton(const char* Name, const QString& Text, QWidget* Parent) {
  auto* B = new QPushButton(Text, Parent);
  B->setObjectName(Name);
  return B;
}

QLabel* NlgLabel(const char* Name, const QString& Text, QWidget* Parent) {
  auto* L = new QLabel(Text, Parent);
  L->setObjectName(Name);
  return L;
}

QLineEdit* NlgEdit(const char* Name, QWidget* Parent) {
  auto* E = new QLineEdit(Parent);
  E->setObjectName(Name);
  return E;
}

}  // namespace

TFrmNeuroLoopGainAnalysis::TFrmNeuroLoopGainAnalysis(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmNeuroLoopGainAnalysis");
  setWindowTitle("Neuro loop gain analysis");
  auto* Main = new QVBoxLayout(this);
  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  Main->addWidget(PnlClient, 1);
  Main->addWidget(PnlBottom);
  auto* Client = new QHBoxLayout(PnlClient);
  PnlLeft = new QWidget(PnlClient);
  PnlLeft->setObjectName("PnlLeft");
  PnlSettings = new QWidget(PnlClient);
  PnlSettings->setObjectName("PnlSettings");
  Client->addWidget(PnlLeft, 1);
  Client->addWidget(PnlSettings, 1);

  // The signal rows: single selection, columns Signal, Dimension and Fs (Hz).
  FrameSignals = new QTreeWidget(PnlLeft);
  FrameSignals->setObjectName("FrameSignals");
  FrameSignals->setColumnCount(3);
  FrameSignals->setHeaderLabels({"Signal", "Dimension", "Fs (Hz)"});
  FrameSignals->setRootIsDecorated(false);
  FrameSignals->setSelectionMode(QAbstractItemView::SingleSelection);
  auto* Left = new QVBoxLayout(PnlLeft);
  Left->setContentsMargins(0, 0, 0, 0);
  Left->addWidget(FrameSignals);

  auto* Settings = new QVBoxLayout(PnlSettings);
  Settings->setContentsMargins(0, 0, 0, 0);
  GBQuickSettings = new QGroupBox("Quick settings", PnlSettings);
  GBQuickSettings->setObjectName("GBQuickSettings");
  auto* Quick = new QHBoxLayout(GBQuickSettings);
  BtnSlowWave = NlgButton("BtnSlowWave", "&Slow waves", GBQuickSettings);
  BtnSpindles = NlgButton("BtnSpindles", "S&pindles", GBQuickSettings);
  BtnCustom = NlgButton("BtnCustom", "&Custom", GBQuickSettings);
  Quick->addWidget(BtnSlowWave);
  Quick->addWidget(BtnSpindles);
  Quick->addWidget(BtnCustom);
  Settings->addWidget(GBQuickSettings);

  GBAnalysisParameters = new QGroupBox("Analysis parameters", PnlSettings);
  GBAnalysisParameters->setObjectName("GBAnalysisParameters");
  auto* ParametersBox = new QVBoxLayout(GBAnalysisParameters);
  PnlFilters = new QWidget(GBAnalysisParameters);
  PnlFilters->setObjectName("PnlFilters");
  auto* Filters = new QGridLayout(PnlFilters);
  LblPrefilters = NlgLabel("LblPrefilters", "", PnlFilters);
  LblPrefilters->setWordWrap(true);
  EdtHighestHPFilter = NlgEdit("EdtHighestHPFilter", PnlFilters);
  LblTill = NlgLabel("LblTill", "till", PnlFilters);
  EdtLowestLPFilter = NlgEdit("EdtLowestLPFilter", PnlFilters);
  LblHz = NlgLabel("LblHz", "Hz", PnlFilters);
  Filters->addWidget(LblPrefilters, 0, 0, 1, 4);
  Filters->addWidget(EdtHighestHPFilter, 1, 0);
  Filters->addWidget(LblTill, 1, 1);
  Filters->addWidget(EdtLowestLPFilter, 1, 2);
  Filters->addWidget(LblHz, 1, 3);
  ParametersBox->addWidget(PnlFilters);

  PnlParameters = new QWidget(GBAnalysisParameters);
  PnlParameters->setObjectName("PnlParameters");
  auto* Grid = new QGridLayout(PnlParameters);
  LblFo = NlgLabel("LblFo", "Center frequency F0:", PnlParameters);
  EdtF0 = NlgEdit("EdtF0", PnlParameters);
  LblF0Dimension = NlgLabel("LblF0Dimension", "Hz", PnlParameters);
  LblB = NlgLabel("LblB", "Bandwidth B0:", PnlParameters);
  EdtB0 = NlgEdit("EdtB0", PnlParameters);
  LblBDimension = NlgLabel("LblBDimension", "Hz", PnlParameters);
  LblFc = NlgLabel("LblFc", "Low-pass -3dB frequency Fc:", PnlParameters);
  EdtFc = NlgEdit("EdtFc", PnlParameters);
  LblFcDimension = NlgLabel("LblFcDimension", "Hz", PnlParameters);
  LblSmootherRate = NlgLabel("LblSmootherRate", "Smoother rate:", PnlParameters);
  EdtSmootherRate = NlgEdit("EdtSmootherRate", PnlParameters);
  LblSmootherRateDimension = NlgLabel("LblSmootherRateDimension", "/s", PnlParameters);
  LblUnderSampling = NlgLabel("LblUnderSampling", "The signal is under-sampled to about 56 Hz.", PnlParameters);
  // Rows and Units are matched by position. A further parameter needs an entry in both, a higher
  // loop bound and a lower grid row for LblUnderSampling, which now sits in row 4 just below rows
  // 0 to 3.
  const std::pair<QLabel*, QLineEdit*> Rows[] = {
      {LblFo, EdtF0}, {LblB, EdtB0}, {LblFc, EdtFc}, {LblSmootherRate, EdtSmootherRate}};
  QLabel* Units[] = {LblF0Dimension, LblBDimension, LblFcDimension, LblSmootherRateDimension};
  for (int Row = 0; Row < 4; ++Row) {
    Grid->addWidget(Rows[Row].first, Row, 0);
    Grid->addWidget(Rows[Row].second, Row, 1);
    Grid->addWidget(Units[Row], Row, 2);
  }
  Grid->addWidget(LblUnderSampling, 4, 0, 1, 3);
  ParametersBox->addWidget(PnlParameters);
  Settings->addWidget(GBAnalysisParameters);

  PnlOutputFilename = new QWidget(PnlSettings);
  PnlOutputFilename->setObjectName("PnlOutputFilename");
  auto* Output = new QHBoxLayout(PnlOutputFilename);
  LblOutputFilename = NlgLabel("LblOutputFilename", "Output file:", PnlOutputFilename);
  EdtOutputFileName = NlgEdit("EdtOutputFileName", PnlOutputFilename);
  BtnBrowse = NlgButton("BtnBrowse", "...", PnlOutputFilename);
  Output->addWidget(LblOutputFilename);
  Output->addWidget(EdtOutputFileName, 1);
  Output->addWidget(BtnBrowse);
  Settings->addWidget(PnlOutputFilename);
  Settings->addStretch(1);

  // OK and Cancel sit 10 pixels either side of the middle of the bottom panel.
  auto* Bottom = new QHBoxLayout(PnlBottom);
  BtnOk = NlgButton("BtnOk", "&OK", PnlBottom);
  BtnCancel = NlgButton("BtnCancel", "&Cancel", PnlBottom);
  Bottom->addStretch(1);
  Bottom->addWidget(BtnOk);
  Bottom->addSpacing(20);
  Bottom->addWidget(BtnCancel);
  Bottom->addStretch(1);

  DlgOpen = new QFileDialog(this, "Output file", QString(), "EDF files (*.edf);;All files (*)");
  DlgOpen->setObjectName("DlgOpen");
  // Save mode lets the user name a file that does not exist yet.
  DlgOpen->setAcceptMode(QFileDialog::AcceptSave);

  const char* Me = "TFrmNeuroLoopGainAnalysis";
  connect(BtnSlowWave, &QPushButton::clicked, this, Guarded(Me, "BtnSlowWaveClick", [this] { BtnSlowWaveClick(); }));
  connect(BtnSpindles, &QPushButton::clicked, this, Guarded(Me, "BtnSpindlesClick", [this] { BtnSpindlesClick(); }));
  connect(BtnCustom, &QPushButton::clicked, this, Guarded(Me, "BtnCustomClick", [this] { BtnCustomClick(); }));
  connect(BtnBrowse, &QPushButton::clicked, this, Guarded(Me, "BtnBrowseClick", [this] { BtnBrowseClick(); }));
  connect(BtnOk, &QPushButton::clicked, this, Guarded(Me, "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, Guarded(Me, "BtnCancelClick", [this] { BtnCancelClick(); }));
  // The signal also comes when ShowParameters fills the box, so a preset that changes F0 renews
  // the proposed output name as typing does.
  connect(EdtF0, &QLineEdit::textChanged, this, Guarded(Me, "EdtF0Change", [this] { EdtF0Change(); }));
  // This one also fires for names set by the code; FSettingName tells those apart from the user's
  // edits.
  connect(EdtOutputFileName, &QLineEdit::textChanged, this,
          Guarded(Me, "EdtOutputFileNameChange", [this] { EdtOutputFileNameChange(); }));
  connect(FrameSignals, &QTreeWidget::itemSelectionChanged, this,
          Guarded(Me, "SelectionChanged", [this] { SelectionChanged(); }));

  // The handler captures this dialog, so the destructor must remove it. Otherwise a later change
  // of the shared controller would call into a destroyed object.
  FChangeSubscription = NeuroLoopGainController().OnChange.Add([this](TCustomMCAnalysis&) { ShowParameters(); });
  // Comes after the subscription because the parameter boxes get their numbers through
  // ShowParameters, not from the click handler itself.
  BtnSlowWaveClick();
  // The empty tree has sent no selection signal yet, so this call hides the parameter panels and
  // disables OK for the start.
  SelectionChanged();
}

TFrmNeuroLoopGainAnalysis::~TFrmNeuroLoopGainAnalysis() {
  NeuroLoopGainController().OnChange.Remove(FChangeSubscription);
}

// Rows are added in the order of FSignals, and SelectedSignal turns a row number straight into an
// index of that vector. Sorting the tree or adding other rows would break this link.
void TFrmNeuroLoopGainAnalysis::SetContainer(TCustomEDFFilesList* FilesList, const std::string& PatientId,
                                             const std::vector<TNlgScreenSignal>& Signals) {
  FFilesList = FilesList;
  FPatientId = PatientId;
  FSignals = Signals;
  FrameSignals->clear();
  for (const TNlgScreenSignal& S : FSignals)
    FrameSignals->addTopLevelItem(
        new QTreeWidgetItem(QStringList{QString::fromStdString(S.Label), QString::fromStdString(S.Dimension),
                                        QString::fromStdString(FloatToStrF(S.SampleFrequency, TFloatFormat::ffGeneral,
                                                                           15, 0, EnglishFormatSettings()))}));
  // Adding rows selects nothing and sends no signal, so the panels, the note and the proposed name
  // are brought up to date here.
  SelectionChanged();
}

// The pointer leads into FSignals, so it is valid only until SetContainer replaces that vector. It
// is nullptr when no row is selected.
const TNlgScreenSignal* TFrmNeuroLoopGainAnalysis::SelectedSignal() const {
  const QList<QTreeWidgetItem*> Items = FrameSignals->selectedItems();
  if (Items.isEmpty()) return nullptr;
  const int Index = FrameSignals->indexOfTopLevelItem(Items.front());
  return Index >= 0 && Index < static_cast<int>(FSignals.size()) ? &FSignals[static_cast<size_t>(Index)] : nullptr;
}

void TFrmNeuroLoopGainAnalysis::SelectSignal(int32_t Index) {
  // Clearing first means that an index out of range, such as -1, leaves no row selected. The rest
  // of the dialog follows through SelectionChanged.
  FrameSignals->clearSelection();
  if (Index >= 0 && Index < FrameSignals->topLevelItemCount()) FrameSignals->topLevelItem(Index)->setSelected(true);
}

void TFrmNeuroLoopGainAnalysis::ShowParameters() {
  // BtnOkClick writes to the controller while FRunning is set. A change notice arriving then must
  // not overwrite what the user typed.
  if (FRunning) return;
  auto& C = NeuroLoopGainController();
  TCustomNeuroLoopGainController::ShowValue(EdtF0, C.F0());
  TCustomNeuroLoopGainController::ShowValue(EdtB0, C.B0());
  TCustomNeuroLoopGainController::ShowValue(EdtFc, C.Fc());
  TCustomNeuroLoopGainController::ShowValue(EdtSmootherRate, C.SmoothRate());
}

// The boxes are not written here: ShowParameters fills them when the controller reports a change.
// The focus is moved after the preset is applied, so that it can go to a box the preset left
// empty.
void TFrmNeuroLoopGainAnalysis::BtnSlowWaveClick() {
  NeuroLoopGainController().ApplyPreset(1);
  TCustomNeuroLoopGainController::FocusFirstEmpty({EdtF0, EdtB0, EdtFc, EdtSmootherRate});
}

void TFrmNeuroLoopGainAnalysis::BtnSpindlesClick() {
  NeuroLoopGainController().ApplyPreset(4);
  TCustomNeuroLoopGainController::FocusFirstEmpty({EdtF0, EdtB0, EdtFc, EdtSmootherRate});
}

// Works like the two handlers above, with preset 0.
void TFrmNeuroLoopGainAnalysis::BtnCustomClick() {
  NeuroLoopGainController().ApplyPreset(0);
  TCustomNeuroLoopGainController::FocusFirstEmpty({EdtF0, EdtB0, EdtFc, EdtSmootherRate});
}

// Brings everything that depends on the selected signal up to date. The name proposal comes before
// the early return, so that a proposed name also disappears when no signal is left.
void TFrmNeuroLoopGainAnalysis::SelectionChanged() {
  const TNlgScreenSignal* Signal = SelectedSignal();
  PnlFilters->setVisible(Signal != nullptr);
  PnlParameters->setVisible(Signal != nullptr);
  BtnOk->setEnabled(Signal != nullptr);
  ProposeOutputName();
  // The frequency range belongs to one signal, so the numbers typed for the previous signal are
  // not carried over.
  EdtLowestLPFilter->clear();
  EdtHighestHPFilter->clear();
  if (Signal == nullptr) {
    LblPrefilters->clear();
    return;
  }
  // The set drops repeated words and sorts the rest. "HP:0.1Hz LP:75Hz" and "HP:0.1Hz N:50Hz"
  // together give "HP:0.1Hz LP:75Hz N:50Hz". Texts with nothing but white space count as no
  // prefiltering.
  std::set<std::string> Words;
  for (const std::string& Text : Signal->Prefilterings) {
    std::istringstream In(Text);
    std::string Word;
    while (In >> Word) Words.insert(Word);
  }
  if (Words.empty()) {
    LblPrefilters->setText(NlgPrefilterText);
    return;
  }
  std::string Joined;
  for (const std::string& W : Words) Joined += (Joined.empty() ? "" : " ") + W;
  LblPrefilters->setText(QString::fromStdString(
      Format("%s However, the selected signal was prefiltered by \"%s\" at recording time.\r\nBased on this "
             "information, please specify the unfiltered frequency range (3dB points):",
             {std::string(NlgPrefilterText), Joined})));
}

// setText calls EdtOutputFileNameChange before it returns, so the flag covers exactly that call
// and the name is not taken for the user's own edit.
void TFrmNeuroLoopGainAnalysis::SetOutputNameQuietly(const QString& Name) {
  FSettingName = true;
  EdtOutputFileName->setText(Name);
  FSettingName = false;
}

// Builds the name from the recording, the signal and F0, and runs again whenever the selection or
// F0 changes. Once the user has edited the name, it is left alone.
void TFrmNeuroLoopGainAnalysis::ProposeOutputName() {
  if (FNameEdited) return;
  const TNlgScreenSignal* Signal = SelectedSignal();
  if (Signal == nullptr) {
    SetOutputNameQuietly(QString());
    return;
  }
  // Only the stem of the recording's name is used. For night1.edf, the label EEG and F0 of 1 the
  // file is "night1 NeuroLoopGain(EEG F0=1Hz).edf" in the analysis directory.
  const std::string Base = std::filesystem::path(Signal->RecordingFileName).stem().string();
  const std::string Folder = (std::filesystem::path(GetNeuroLoopGainAnalysisDirectory()) / Base).string();
  const std::string F0Text = NlgTrimmed(EdtF0->text().toStdString());
  double F0 = 0;
  std::string Name;
  // The number is tried with English settings first and then with the default ones, and is written
  // back in English form either way. If neither reads it, as with a half-typed number, the name
  // leaves F0 out.
  if (TryStrToFloat(F0Text, F0, EnglishFormatSettings()) || TryStrToFloat(F0Text, F0))
    Name = Format("%s NeuroLoopGain(%s F0=%sHz).edf",
                  {Folder, Signal->Label, FloatToStrF(F0, TFloatFormat::ffGeneral, 15, 0, EnglishFormatSettings())});
  else
    Name = Format("%s NeuroLoopGain(%s).edf", {Folder, Signal->Label});
  SetOutputNameQuietly(QString::fromStdString(Name));
  // Kept only while the name is a proposal; EdtOutputFileNameChange clears it at the user's first
  // edit.
  FResultLabel = Signal->Label;
  FNameEdited = false;
}

void TFrmNeuroLoopGainAnalysis::EdtF0Change() { ProposeOutputName(); }

// Any change not made through SetOutputNameQuietly counts as the user's and ends the automatic
// proposals.
void TFrmNeuroLoopGainAnalysis::EdtOutputFileNameChange() {
  if (FSettingName) return;
  FNameEdited = true;
  FResultLabel.clear();
}

void TFrmNeuroLoopGainAnalysis::BtnBrowseClick() {
  DlgOpen->selectFile(EdtOutputFileName->text());
  if (DlgOpen->exec() != QDialog::Accepted || DlgOpen->selectedFiles().isEmpty()) return;
  // Set without FSettingName, so a browsed name counts as the user's edit and later proposals do
  // not replace it. Choosing the name already in the box changes nothing and sends no signal.
  EdtOutputFileName->setText(DlgOpen->selectedFiles().front());
}

// Asks until the text fits or the user cancels, offering the rejected text for correction.
// "microvolts" has 10 characters and is asked about; "uV" passes at once. On false the caller must
// give up the run, as Dimension then still holds the rejected text.
bool TFrmNeuroLoopGainAnalysis::ValidDimension(std::string& Dimension) {
  Dimension = NlgTrimmed(Dimension);
  while (!NlgValidDimension(Dimension)) {
    std::string Answer = Dimension;
    if (!Prompter().InputQuery("Invalid signal dimension",
                               "Please enter a valid EDF signal dimension (max 8 ASCII printable characters)", Answer))
      return false;
    Dimension = NlgTrimmed(Answer);
  }
  return true;
}

// Needs a selected signal and boxes that have passed the checks of BtnOkClick. That is why the
// pointer is not tested and the results of NlgReadNumber are ignored.
void TFrmNeuroLoopGainAnalysis::TransferParameters(const std::string& Dimension) {
  auto& C = NeuroLoopGainController();
  const TNlgScreenSignal& Signal = *SelectedSignal();
  double LP = 0, HP = 0, F0 = 0, B0 = 0, Fc = 0, Rate = 0;
  NlgReadNumber(EdtLowestLPFilter, LP);
  NlgReadNumber(EdtHighestHPFilter, HP);
  NlgReadNumber(EdtF0, F0);
  NlgReadNumber(EdtB0, B0);
  NlgReadNumber(EdtFc, Fc);
  NlgReadNumber(EdtSmootherRate, Rate);
  // The setters up to EndUpdate form one update of the controller, so the parameters change as a
  // set and not one by one.
  C.BeginUpdate();
  C.SetFilesList(FFilesList);
  C.SetSignalDefinition(Signal.Definition);
  // The dimension may have been corrected by the user, so it is given separately from the signal's
  // own definition.
  C.SetDimensionOverride(Dimension);
  C.SetLP(LP);
  C.SetHP(HP);
  C.SetF0(F0);
  C.SetB0(B0);
  C.SetFc(Fc);
  C.SetSmoothRate(Rate);
  // BtnOkClick has already put the absolute, normalized path into the box, so the controller gets
  // the same name that was checked.
  C.SetOutputFileName(EdtOutputFileName->text().toStdString());
  C.SetProtectedFiles(QuorvelOwnFiles());
  C.SetPatientId(FPatientId);
  C.EndUpdate();
}

// Called through the controller's OnProgress during a run. The percentage is rounded to a whole
// number with halves going away from zero, so 41.5 shows as 42.
void TFrmNeuroLoopGainAnalysis::AnalysisProgress(const std::string& Text, double Percent) {
  if (FProgress == nullptr) return;
  FProgress->SetCurrentStage(Text);
  FProgress->SetPosition(static_cast<int32_t>(RoundAwayFromZero(Percent)));
  // Cancelling is noticed only here, so it is passed on to the controller with the next progress
  // report and not at the moment of the click.
  if (FProgress->Cancelled()) NeuroLoopGainController().Cancel();
}

// The order matters: check all the boxes, ask about overwriting, settle the dimension, and only
// then change the controller's parameters and run. Each return before the transfer leaves the
// dialog open with the user's input in place.
void TFrmNeuroLoopGainAnalysis::BtnOkClick() {
  FErrors.Clear();
  FRunning = true;
  // The destructor clears FRunning on every way out, including the early returns and an exception.
  // If the flag stayed set, ShowParameters would ignore all later presets.
  struct TRunningReset {
    bool& Flag;
    ~TRunningReset() { Flag = false; }
  } Reset{FRunning};
  QWidget* FirstBad = nullptr;
  // Collects the errors instead of stopping at the first, so that one message lists them all. The
  // focus goes to the first bad box in the order of the calls: with F0 and Fc both wrong there are
  // two lines, and EdtF0 gets the focus.
  auto Check = [&](bool Ok, QWidget* Box, const char* Text) {
    if (Ok) return;
    FErrors.Add(Text);
    if (FirstBad == nullptr) FirstBad = Box;
  };
  // Only receives the numbers for the checks; TransferParameters reads the boxes again.
  double Value = 0;
  Check(NlgReadNumber(EdtLowestLPFilter, Value), EdtLowestLPFilter, "Invalid LP filter value");
  Check(NlgReadNumber(EdtHighestHPFilter, Value), EdtHighestHPFilter, "Invalid HP filter value");
  Check(NlgReadNumber(EdtF0, Value), EdtF0, "Invalid F0 value");
  Check(NlgReadNumber(EdtB0, Value), EdtB0, "Invalid B0 value");
  Check(NlgReadNumber(EdtFc, Value), EdtFc, "Invalid Fc value");
  Check(NlgReadNumber(EdtSmootherRate, Value), EdtSmootherRate, "Invalid SmootherRate value");
  std::string Output = NlgTrimmed(EdtOutputFileName->text().toStdString());
  std::error_code Error;
  // In the folder /data, "out/../night.edf" becomes "/data/night.edf". An empty name is not
  // expanded, and a failed conversion gives an empty path, so both end in the output name error
  // below.
  if (!Output.empty()) Output = std::filesystem::absolute(Output, Error).lexically_normal().string();
  // The full path is shown to the user, but it does not count as an edit.
  SetOutputNameQuietly(QString::fromStdString(Output));
  // Decided by looking: nothing is made, opened or removed at the name (a link there stays as it is, a FIFO is
  // never opened).
  Check(!Output.empty() && CanWriteOutputName(Output), EdtOutputFileName, "Invalid Output filename");
  // An open file under any name: a link, a hard link, another spelling of the path.
  const bool InUse = FFilesList != nullptr && IndexOfSameFileOrName(Output, FFilesList->FileNames()) >= 0;
  Check(!InUse, EdtOutputFileName, "The selected output file is already in use by Quorvel. Please select another.");
  if (FErrors.Count() > 0) {
    if (FirstBad != nullptr) FirstBad->setFocus();
    Prompter().MessageDlg({TMsgDlgType::mtError, "Parameter error", FErrors.GetText(), mbOK, 0});
    return;
  }
  const TNlgScreenSignal* Signal = SelectedSignal();
  if (Signal == nullptr) return;
  // An existing output is replaced only when the user says so; a file that appears after
  // the question is refused.
  std::error_code Exists;
  // symlink_status looks at the link itself, so a link whose target is missing still counts as
  // existing. The answer is taken before the question, as SetOverwrite must reflect what was there
  // when the user was asked.
  const bool Replace = std::filesystem::exists(std::filesystem::symlink_status(Output, Exists));
  if (!MayOverwriteFile(Output)) return;
  // A copy, so a corrected dimension serves this run only and the signal's entry in FSignals keeps
  // its own.
  std::string Dimension = Signal->Dimension;
  auto& C = NeuroLoopGainController();
  C.ResetAnalysis();
  if (!ValidDimension(Dimension)) return;
  TransferParameters(Dimension);
  C.SetOverwrite(Replace);
  FProgress = new TFrmProgress(nullptr);
  FProgress->setWindowTitle("Neuro loop gain analysis");
  FProgress->SetDescription("Neuro loop gain analysis");
  // The handler uses this dialog and FProgress, so it is subscribed for this run only and removed
  // on both the normal and the failing path.
  const int32_t Subscription =
      C.OnProgress.Add([this](const std::string& Text, double Percent) { AnalysisProgress(Text, Percent); });
  bool Ok = false;
  try {
    ShowFormDisablingOthers(FProgress, FDisabledWindows);
    Ok = C.Run();
  } catch (...) {
    C.OnProgress.Remove(Subscription);
    CloseFormEnablingOthers(FProgress, FDisabledWindows);
    FProgress = nullptr;
    throw;
  }
  // Unsubscribing comes before closing, so that no progress report can reach a form that is
  // already closed.
  C.OnProgress.Remove(Subscription);
  CloseFormEnablingOthers(FProgress, FDisabledWindows);
  FProgress = nullptr;
  // When the run does not succeed the dialog stays open, so the user can change the settings and
  // press OK again.
  if (Ok) accept();
}

}  // namespace quorvel

// The tonic EMG dialog: its controls, the proposed output file, the checks of the parameters and the analysis
// it prepares.
#include "viewer/analyses/dialogs/emg/FrmAutomaticTonicEMGAnalysis.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/NumberTexts.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "viewer/analyses/core/emg/TonicEMGAnalysis.h"
#include "viewer/analyses/core/emg/TonicEMGDialogRules.h"

namespace quorvel {

namespace {

// Returns the pointer it was given, in its concrete type, so one expression can create a control,
// name it and assign it to its member.
template <class T>
T* NamedEmgControl(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

// Uses the English settings rather than those of the user's locale, so the numbers put into the
// edits look the same on every machine.
QString EnglishNumber(double Value) { return QString::fromStdString(Format("%g", {Value}, EnglishFormatSettings())); }

// Gives the text as typed, blanks included. PrepareAnalysis trims it before converting.
std::string EditText(const QLineEdit* Edit) { return Edit->text().toStdString(); }

// What the first source of Definition tells: its rate (1 when it is no sampled signal) and its file's header.
struct TTonicEMGSource {
  // The defaults are also the answer for "nothing found": SourceOf returns them unchanged from
  // each of its early exits.
  long double Rate = 1;
  std::string Patient;
  std::string Recording;
};

// Resolves Definition in a temporary signal array on List and reads the result. Nothing is cached,
// so each call repeats the lookup. The texts are stored in the returned struct's own strings and
// stay valid after the array is gone.
TTonicEMGSource SourceOf(TCustomEDFFilesList* List, const std::string& Definition) {
  TTonicEMGSource Source;
  if (List == nullptr || Definition.empty()) return Source;
  TEDFCombiSignalArray Array;
  Array.SetFilesList(List);
  const int32_t Index = Array.AddDefinition(Definition);
  if (Index < 0) return Source;
  // The pointer form of the cast gives nullptr for another kind of signal instead of throwing.
  // SourceCount is tested before SamplesSource(0) is touched below.
  auto* Samples = dynamic_cast<TEDFSamplesCombiSignal*>(&Array.Signals(Index));
  if (Samples == nullptr || Samples->SourceCount() == 0) return Source;
  Source.Rate = Samples->SampleFrequency();
  // The rate belongs to the combined signal, the header texts to its first source alone. Without a
  // file behind that source the rate is still returned and both texts stay empty.
  if (const TCustomBaseEDFFile* File = Samples->SamplesSource(0).SourceFile()) {
    Source.Patient = File->FileInfo().GetPatient();
    Source.Recording = File->FileInfo().GetRecording();
  }
  return Source;
}

}  // namespace

// Creates the controls, lays them out, connects them and only then runs FormCreate, so no handler
// can meet a control pointer that is not yet set. FMRU is still null here; InitialiseForm sets it.
TFrmAutomaticTonicEMGAnalysis::TFrmAutomaticTonicEMGAnalysis(QWidget* Parent) : TCustomFrmAutomaticAnalysis(Parent) {
  setObjectName("FrmAutomaticTonicEMGAnalysis");
  setWindowTitle("Automatic tonic EMG analysis");
  GBAnalysisParameters = NamedEmgControl(new QGroupBox("Analysis parameters", this), "GBAnalysisParameters");
  GBSelectedSignals = NamedEmgControl(new QGroupBox("Selected signals", GBAnalysisParameters), "GBSelectedSignals");
  LblTonicEMG = NamedEmgControl(new QLabel("EMG:", GBSelectedSignals), "LblTonicEMG");
  EdtTonicEMG = NamedEmgControl(new QLineEdit(GBSelectedSignals), "EdtTonicEMG");
  // The user cannot type here, so the text changes only through setText. FDefinition holds what is
  // analysed; this edit only shows it.
  EdtTonicEMG->setReadOnly(true);
  BtnSelectTonicEMG = NamedEmgControl(new QPushButton("...", GBSelectedSignals), "BtnSelectTonicEMG");

  GBAnalysisSettings = NamedEmgControl(new QGroupBox("Analysis settings", GBAnalysisParameters), "GBAnalysisSettings");
  // One line of the settings grid. The pointer fields are references to the dialog's members,
  // because those members have no value yet: the loop below creates each control and stores it
  // through the reference, which a const row still allows.
  struct TRow {
    QLabel*& Label;
    const char* LabelName;
    const char* Caption;
    QLineEdit*& Edit;
    const char* EditName;
    QLabel*& Unit;
    const char* UnitName;
    const char* UnitCaption;
  };
  // The order here is the order on screen.
  const TRow Rows[] = {
      {LblHP, "LblHP", "High-pass filter (-3dB):", EdtHP, "EdtHP", LblHPHz, "LblHPHz", "Hz"},
      {LblNotch, "LblNotch", "Notch filter center frequency:", EdtNotchFc, "EdtNotchFc", LblNotchCenterHz,
       "LblNotchCenterHz", "Hz"},
      {LblNotchBandwidth, "LblNotchBandwidth", "Notch filter bandwidth:", EdtNotchBandwidth, "EdtNotchBandwidth",
       LblNotchBandwidthHz, "LblNotchBandwidthHz", "Hz"},
      {LblMedianWindow, "LblMedianWindow", "Median window size:", EdtMedianWindowSize, "EdtMedianWindowSize",
       LblMedianWindowSizeS, "LblMedianWindowSizeS", "s"},
      {LblPercentillianWindowSize, "LblPercentillianWindowSize",
       "Percentillian window size:", EdtPercentillianWindowSize, "EdtPercentillianWindowSize",
       LblPercentillianWindowSizeS, "LblPercentillianWindowSizeS", "s"},
      {LblPercentillianPercent, "LblPercentillianPercent", "Percentillian:", EdtPercentillianPercentage,
       "EdtPercentillianPercentage", LblPercentillianPercentage, "LblPercentillianPercentage", "%"},
  };
  auto* Settings = new QGridLayout(GBAnalysisSettings);
  // After the six rows Line is 6, so the restore button lands in grid row 6, below the last edit.
  // A row added to the table moves it down by itself.
  int Line = 0;
  for (const TRow& Row : Rows) {
    Row.Label = NamedEmgControl(new QLabel(Row.Caption, GBAnalysisSettings), Row.LabelName);
    Row.Edit = NamedEmgControl(new QLineEdit(GBAnalysisSettings), Row.EditName);
    Row.Unit = NamedEmgControl(new QLabel(Row.UnitCaption, GBAnalysisSettings), Row.UnitName);
    Settings->addWidget(Row.Label, Line, 0);
    Settings->addWidget(Row.Edit, Line, 1);
    Settings->addWidget(Row.Unit, Line, 2);
    ++Line;
  }
  BtnRestoreDefaults = NamedEmgControl(new QPushButton("Restore defaults", GBAnalysisSettings), "BtnRestoreDefaults");
  Settings->addWidget(BtnRestoreDefaults, Line, 1);
  Settings->setColumnStretch(1, 1);

  GBResults = NamedEmgControl(new QGroupBox("Results", GBAnalysisParameters), "GBResults");
  LblOutputFilename = NamedEmgControl(new QLabel("Output file:", GBResults), "LblOutputFilename");
  EdtOutputFileName = NamedEmgControl(new QLineEdit(GBResults), "EdtOutputFileName");
  BtnBrowse = NamedEmgControl(new QPushButton("...", GBResults), "BtnBrowse");
  LblOutputSignalFrequency =
      NamedEmgControl(new QLabel("Output signal frequency:", GBResults), "LblOutputSignalFrequency");
  CBOutputSignalFrequency = NamedEmgControl(new QComboBox(GBResults), "CBOutputSignalFrequency");
  Label1 = NamedEmgControl(new QLabel("Hz", GBResults), "Label1");
  auto* Results = new QGridLayout(GBResults);
  Results->addWidget(LblOutputFilename, 0, 0);
  Results->addWidget(EdtOutputFileName, 0, 1);
  Results->addWidget(BtnBrowse, 0, 2);
  Results->addWidget(LblOutputSignalFrequency, 1, 0);
  Results->addWidget(CBOutputSignalFrequency, 1, 1);
  Results->addWidget(Label1, 1, 2);
  Results->setColumnStretch(1, 1);

  auto* Signals = new QGridLayout(GBSelectedSignals);
  Signals->addWidget(LblTonicEMG, 0, 0);
  Signals->addWidget(EdtTonicEMG, 0, 1);
  Signals->addWidget(BtnSelectTonicEMG, 0, 2);
  Signals->setColumnStretch(1, 1);
  auto* Parameters = new QVBoxLayout(GBAnalysisParameters);
  Parameters->addWidget(GBSelectedSignals);
  Parameters->addWidget(GBAnalysisSettings);
  Parameters->addWidget(GBResults);
  ClientLayout()->addWidget(GBAnalysisParameters);
  resize(520, 560);

  // Naming this as the context ends each connection with the dialog, so the lambdas cannot run on
  // a destroyed one.
  connect(BtnRestoreDefaults, &QPushButton::clicked, this,
          Guarded("TFrmAutomaticTonicEMGAnalysis", "BtnRestoreDefaultsClick", [this] { BtnRestoreDefaultsClick(); }));
  connect(BtnSelectTonicEMG, &QPushButton::clicked, this,
          Guarded("TFrmAutomaticTonicEMGAnalysis", "BtnSelectTonicEMGClick", [this] { BtnSelectTonicEMGClick(); }));
  connect(BtnBrowse, &QPushButton::clicked, this,
          Guarded("TFrmAutomaticTonicEMGAnalysis", "BtnBrowseClick", [this] { BtnBrowseClick(); }));
  // textChanged also fires for setText. textEdited would never come from this read-only edit, and
  // neither the proposed name nor the start button would follow the signal.
  connect(EdtTonicEMG, &QLineEdit::textChanged, this,
          Guarded("TFrmAutomaticTonicEMGAnalysis", "EdtTonicEMGChange", [this] { EdtTonicEMGChange(); }));
  // Only what the user types (not the proposals) marks the name as the user's.
  connect(EdtOutputFileName, &QLineEdit::textEdited, this,
          Guarded("TFrmAutomaticTonicEMGAnalysis", "EdtOutputFileNameChange", [this] { EdtOutputFileNameChange(); }));
  FormCreate();
}

// Has to run before SelectDefaultSignals, BtnSelectTonicEMGClick and BeforeRun, which all
// dereference FMRU without a check.
void TFrmAutomaticTonicEMGAnalysis::InitialiseForm() {
  TCustomFrmAutomaticAnalysis::InitialiseForm();
  // The result is a file, not annotations: no import settings, and the window loses their height.
  const int ImportHeight = GBImportSettings->sizeHint().height();
  GBImportSettings->hide();
  resize(width(), height() - ImportHeight);
  // Keeps only the address of the list that the base class hands out by reference; this class does
  // not delete it.
  FMRU = &SetupSignalMRU(EdtTonicEMG, kvMRUAutomaticTonicEMGAnalysisSignal);
  // No signal is chosen yet, so the list is filled for a rate of 1, the same value SignalRate
  // gives for none. It must be filled before the defaults are restored, because that step searches
  // it for "1".
  FillOutputFrequencies(1);
  BtnRestoreDefaultsClick();
}

// Takes the values from a newly made analysis, so a default changed in TTonicEMGAnalysis shows up
// here without an edit. The chosen signal and the output file name are left alone.
void TFrmAutomaticTonicEMGAnalysis::BtnRestoreDefaultsClick() {
  const TTonicEMGAnalysis Fresh;
  EdtHP->setText(EnglishNumber(Fresh.Parameters.HighPass));
  EdtNotchFc->setText(EnglishNumber(Fresh.Parameters.NotchCenter));
  EdtNotchBandwidth->setText(EnglishNumber(Fresh.Parameters.NotchBandwidth));
  EdtMedianWindowSize->setText(EnglishNumber(Fresh.Parameters.MedianWindow));
  EdtPercentillianWindowSize->setText(EnglishNumber(Fresh.Parameters.PercentileWindow));
  EdtPercentillianPercentage->setText(EnglishNumber(Fresh.Parameters.Percentile));
  // findText compares whole items by default, so "1" does not hit "10". If the list has no such
  // item, the present choice stays.
  const int One = CBOutputSignalFrequency->findText("1");
  if (One >= 0) CBOutputSignalFrequency->setCurrentIndex(One);
}

// Rebuilds the list from nothing, so an earlier choice of the user is lost and the first item is
// selected.
void TFrmAutomaticTonicEMGAnalysis::FillOutputFrequencies(long double Rate) {
  CBOutputSignalFrequency->clear();
  for (const std::string& Item : TonicEMGOutputFrequencies(Rate))
    CBOutputSignalFrequency->addItem(QString::fromStdString(Item));
  // With no items the index is -1, and PrepareAnalysis then leaves the analysis its own
  // OutputRate.
  CBOutputSignalFrequency->setCurrentIndex(CBOutputSignalFrequency->count() > 0 ? 0 : -1);
}

long double TFrmAutomaticTonicEMGAnalysis::SignalRate() const { return SourceOf(FilesList(), FDefinition).Rate; }

// A signal labelled for the analysis first, else the chin EMG as our demo night labels it.
void TFrmAutomaticTonicEMGAnalysis::SelectDefaultSignals() {
  // Fills both the edit and FDefinition. The edit reports a change only when its text differs, so
  // the frequencies are refilled explicitly to match FDefinition in either case.
  SelectDefaultSignal(*FMRU, EdtTonicEMG, {"TonicEMG", "EMG Chin"}, FDefinition);
  FillOutputFrequencies(SignalRate());
}

// Runs on each change of the shown signal. The file name is proposed anew until the user has typed
// or browsed for one; from then on it is kept, whichever signal is chosen.
void TFrmAutomaticTonicEMGAnalysis::EdtTonicEMGChange() {
  if (!FOutputFileNameTyped && FilesList() != nullptr) {
    std::vector<std::string> Open;
    for (int32_t I = 0; I < FilesList()->Count(); ++I) Open.push_back(FilesList()->Files(I)->FileName());
    const std::string Signal = SignalText();
    // A blank signal text gets an empty folder, and the stored result directory is not looked up.
    const std::string Folder = Trim(Signal).empty() ? "" : GetSettingsDirectory(kvDirTonicEMGAnalysisResult, "");
    // setText does not emit textEdited, so a proposal leaves FOutputFileNameTyped false and the
    // next signal can replace it.
    EdtOutputFileName->setText(QString::fromStdString(ProposeTonicEMGOutputFileName(Signal, Open, Folder)));
  }
  // Without a definition the old items stay. With one, the refill puts the frequency back to the
  // first item.
  if (!FDefinition.empty()) FillOutputFrequencies(SignalRate());
  UpdateStartButton();
}

void TFrmAutomaticTonicEMGAnalysis::UpdateStartButton() { BtnStartAnalysis->setEnabled(!FDefinition.empty()); }

void TFrmAutomaticTonicEMGAnalysis::BtnBrowseClick() {
  // A cancelled dialog gives an empty name, which leaves both the edit and the flag as they were.
  const QString Name = QFileDialog::getSaveFileName(this, "Output file", EdtOutputFileName->text(),
                                                    "EDF files (*.edf *.EDF);;All files (*)");
  if (Name.isEmpty()) return;
  EdtOutputFileName->setText(Name);
  // Set by hand because setText does not emit textEdited. Without it the next change of signal
  // would overwrite the browsed name.
  FOutputFileNameTyped = true;
}

std::string TFrmAutomaticTonicEMGAnalysis::SignalText() const { return EditText(EdtTonicEMG); }

std::string TFrmAutomaticTonicEMGAnalysis::OutputFileName() const { return EditText(EdtOutputFileName); }

// Checks in stages: first the signal, then the six parameters, then the file name. A later stage
// runs only when the earlier ones found nothing, so the user sees one group of messages at a time.
bool TFrmAutomaticTonicEMGAnalysis::ValidateParameters() {
  TCustomFrmAutomaticAnalysis::ValidateParameters();
  if (FDefinition.empty()) {
    Errors().Add("- No signal selected.");
    return false;
  }
  // Filled by position, and all six are strings: two swapped lines would compile and have the
  // wrong parameter checked. Keep the order of the struct's fields.
  const TTonicEMGParameterTexts Texts{EditText(EdtHP),
                                      EditText(EdtNotchFc),
                                      EditText(EdtNotchBandwidth),
                                      EditText(EdtMedianWindowSize),
                                      EditText(EdtPercentillianWindowSize),
                                      EditText(EdtPercentillianPercentage)};
  std::vector<std::string> Lines = TonicEMGParameterErrors(SignalRate(), Texts);
  if (Lines.empty()) {
    std::vector<std::string> Open;
    if (FilesList() != nullptr)
      for (int32_t I = 0; I < FilesList()->Count(); ++I) Open.push_back(FilesList()->Files(I)->FileName());
    // Lines was empty and is reused, so after this block it holds either parameter errors or file
    // name errors, not both.
    Lines = TonicEMGOutputFileNameErrors(OutputFileName(), Open);
    if (!Lines.empty()) EdtOutputFileName->setFocus();
  }
  for (const std::string& Line : Lines) Errors().Add(Line);
  return Lines.empty();
}

// PrepareAnalysis casts the analysis to this type without a check, so the two must change
// together.
std::unique_ptr<TCustomEDFSignalAnalysis> TFrmAutomaticTonicEMGAnalysis::CreateAnalysis() {
  return std::make_unique<TTonicEMGAnalysis>();
}

void TFrmAutomaticTonicEMGAnalysis::BeforeRun() { FMRU->Save(); }

// Expects a run of ValidateParameters that returned true, since it converts the texts without
// reporting errors of its own. The base class goes first, then the signal, the parameters, the
// rate and the output file are set.
void TFrmAutomaticTonicEMGAnalysis::PrepareAnalysis() {
  TCustomFrmAutomaticAnalysis::PrepareAnalysis();
  auto& Tonic = static_cast<TTonicEMGAnalysis&>(*Analysis());
  Tonic.AddExpressionSignal(FDefinition);
  auto Number = [](const QLineEdit* Edit) { return static_cast<double>(StrToFloatDetect(Trim(EditText(Edit)), true)); };
  Tonic.Parameters.HighPass = Number(EdtHP);
  Tonic.Parameters.NotchCenter = Number(EdtNotchFc);
  Tonic.Parameters.NotchBandwidth = Number(EdtNotchBandwidth);
  Tonic.Parameters.MedianWindow = Number(EdtMedianWindowSize);
  Tonic.Parameters.PercentileWindow = Number(EdtPercentillianWindowSize);
  Tonic.Parameters.Percentile = Number(EdtPercentillianPercentage);
  // The chosen item is the output rate: a choice that changed nothing would be a wrong result.
  if (CBOutputSignalFrequency->currentIndex() >= 0)
    Tonic.OutputRate =
        static_cast<double>(StrToFloatDetect(CBOutputSignalFrequency->currentText().toStdString(), true));
  // Looks the source up once more, this time for its header: the patient and recording texts go to
  // the new file's info, and stay empty when no source file is found. The analysis takes ownership
  // of that info.
  const TTonicEMGSource Source = SourceOf(FilesList(), FDefinition);
  Tonic.SetOutputFileInfo(
      std::make_unique<TEDFSignalAnalysisOutputFileInfo>(OutputFileName(), Source.Patient, Source.Recording));
}

}  // namespace quorvel

// The text export's dialog: the row tree, the target and separators, and the remembered
// choices.
#include "viewer/display/export/FrmExportSignalstoASCIIInfo.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "foundation/AnsiCodePage.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/FileOperations.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/dialogs/OkCancelPanel.h"
#include "viewer/display/export/EDFASCIIExport.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

namespace {

// The one copy of the remembered choices, shared by every use of the dialog in this process. As a
// function-local static it is created empty on the first call, so the pointer inside stays null
// until btnExportClick fills it.
std::unique_ptr<TFormSettings>& StoredASCIIExportSettings() {
  static std::unique_ptr<TFormSettings> Settings;
  return Settings;
}

// The Windows-1252 bytes of a box's text.
std::string AsciiDialogText(const QString& Text) { return UTF8ToAnsi(Text.toStdString()); }

}  // namespace

// The static keeps ownership. The pointer returned here dangles after
// ResetASCIIExportFormSettings, so it should be fetched again rather than kept.
TFormSettings* ASCIIExportFormSettings() { return StoredASCIIExportSettings().get(); }
void ResetASCIIExportFormSettings() { StoredASCIIExportSettings().reset(); }

// Builds the widgets, lays them out, connects the handlers and calls FormCreate last. The order
// matters: FormCreate changes the boxes, their change signals reach UpdateExportButton, and that
// reads Frame, the three inputs and btnExport, which must exist by then. The Qt parents own the
// widgets, so nothing is deleted by hand.
TfrmExportSignalstoASCIIInfo::TfrmExportSignalstoASCIIInfo(QWidget* Parent, const QLocale& SystemLocale)
    : QDialog(Parent) {
  setObjectName("frmExportSignalstoASCIIInfo");
  setWindowTitle("Export signals to ASCII");

  pnlSelectSignals = new QWidget(this);
  pnlSelectSignals->setObjectName("pnlSelectSignals");
  Frame = new TFrameTreeViewSelectSignals(pnlSelectSignals);
  auto* TreeLayout = new QVBoxLayout(pnlSelectSignals);
  TreeLayout->setContentsMargins(0, 0, 0, 0);
  TreeLayout->addWidget(Frame);

  gbExportSettings = new QGroupBox("Export settings", this);
  gbExportSettings->setObjectName("gbExportSettings");
  const auto MakeLabel = [this](const char* Name, const char* Text) {
    auto* L = new QLabel(Text, gbExportSettings);
    L->setObjectName(Name);
    return L;
  };
  lblFilename = MakeLabel("lblFilename", "Output file:");
  edtFilename = new QLineEdit(gbExportSettings);
  edtFilename->setObjectName("edtFilename");
  btnBrowseFilename = new QPushButton("...", gbExportSettings);
  btnBrowseFilename->setObjectName("btnBrowseFilename");
  btnBrowseFilename->setFixedWidth(btnBrowseFilename->fontMetrics().horizontalAdvance("...") + 20);
  lblFieldSeparator = MakeLabel("lblFieldSeparator", "Field separator:");
  cbFieldSeparator = new QComboBox(gbExportSettings);
  cbFieldSeparator->setObjectName("cbFieldSeparator");
  // Editable, so a separator outside the list can be typed. GetFieldSeparator therefore has to
  // check the text and cannot rely on the list index.
  cbFieldSeparator->setEditable(true);
  cbFieldSeparator->addItems({"TAB", ";", ",", "|"});
  lblDecimalSeparator = MakeLabel("lblDecimalSeparator", "Decimal separator:");
  cbDecimalSeparator = new QComboBox(gbExportSettings);
  cbDecimalSeparator->setObjectName("cbDecimalSeparator");
  cbDecimalSeparator->setEditable(true);
  cbDecimalSeparator->addItems({".", ","});
  lblExportTime = MakeLabel("lblExportTime", "Export time:");
  rbCurrentScreenTime = new QRadioButton("Current screen time", gbExportSettings);
  rbCurrentScreenTime->setObjectName("rbCurrentScreenTime");
  rbCurrentScreenTime->setChecked(true);
  rbWholeRecording = new QRadioButton("Whole recording", gbExportSettings);
  rbWholeRecording->setObjectName("rbWholeRecording");
  cbApplyScreenFilters = new QCheckBox("Apply screen filters", gbExportSettings);
  cbApplyScreenFilters->setObjectName("cbApplyScreenFilters");
  cbApplyScreenFilters->setChecked(true);

  auto* Settings = new QGridLayout(gbExportSettings);
  Settings->addWidget(lblFilename, 0, 0, 1, 2);
  auto* NameRow = new QHBoxLayout;
  NameRow->addWidget(edtFilename, 1);
  NameRow->addWidget(btnBrowseFilename);
  Settings->addLayout(NameRow, 1, 0, 1, 2);
  Settings->addWidget(lblFieldSeparator, 2, 0);
  Settings->addWidget(cbFieldSeparator, 2, 1);
  Settings->addWidget(lblDecimalSeparator, 3, 0);
  Settings->addWidget(cbDecimalSeparator, 3, 1);
  Settings->addWidget(lblExportTime, 4, 0);
  Settings->addWidget(rbCurrentScreenTime, 4, 1);
  Settings->addWidget(rbWholeRecording, 5, 1);
  Settings->addWidget(cbApplyScreenFilters, 6, 0, 1, 2);
  // Row 7 holds no widget. It takes the spare height, which keeps the controls together at the top
  // of the group.
  Settings->setRowStretch(7, 1);

  Splitter1 = new QSplitter(Qt::Horizontal, this);
  Splitter1->setObjectName("Splitter1");
  Splitter1->addWidget(pnlSelectSignals);
  Splitter1->addWidget(gbExportSettings);
  // Only the tree side has a stretch factor, so a wider dialog gives its extra width to the
  // signals.
  Splitter1->setStretchFactor(0, 1);
  Splitter1->setChildrenCollapsible(false);

  const TOkCancelPanel Bottom = MakeOkCancelPanel(this, true);
  pnlBottom = Bottom.PnlBottom;
  pnlBottom->setObjectName("pnlBottom");
  btnExport = Bottom.BtnOk;
  btnExport->setObjectName("btnExport");
  btnExport->setText("Export");
  btnCancel = Bottom.BtnCancel;
  btnCancel->setObjectName("btnCancel");

  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Splitter1, 1);
  Main->addWidget(pnlBottom);
  resize(720, 420);

  connect(btnBrowseFilename, &QPushButton::clicked, this,
          Guarded("TfrmExportSignalstoASCIIInfo", "btnBrowseFilenameClick", [this] { btnBrowseFilenameClick(); }));
  // The button is not connected to accept directly: btnExportClick may refuse the name or get a
  // No, and then the dialog has to stay open.
  connect(btnExport, &QPushButton::clicked, this,
          Guarded("TfrmExportSignalstoASCIIInfo", "btnExportClick", [this] { btnExportClick(); }));
  connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // One guarded handler serves the three inputs, since a change in any of them can make the Export
  // button valid or invalid.
  const auto Changed = Guarded("TfrmExportSignalstoASCIIInfo", "edtChange", [this] { edtChange(); });
  connect(edtFilename, &QLineEdit::textChanged, this, Changed);
  connect(cbFieldSeparator, &QComboBox::currentTextChanged, this, Changed);
  connect(cbDecimalSeparator, &QComboBox::currentTextChanged, this, Changed);
  FormCreate(SystemLocale);
}

TfrmExportSignalstoASCIIInfo::~TfrmExportSignalstoASCIIInfo() = default;

// Sets up the tree, then the starting values in two layers: first the decimal separator of the
// system, then the remembered choices, which override it when an earlier export left some.
void TfrmExportSignalstoASCIIInfo::FormCreate(const QLocale& SystemLocale) {
  Frame->SetShowSelectBy(false);
  Frame->SetIncludeAnnotationSignals(false);
  Frame->SetIncludeSampleSignals(true);
  Frame->SetShowSourceSignals(false);
  Frame->SetColumns({ckSignal, ckDimension, ckSampleFrequency});
  Frame->OnSelectionChange = [this](TFrameTreeViewSelectSignals*) { edtChange(); };
  // The operating system's decimal separator, added when the list lacks it.
  const QString Decimal = SystemLocale.decimalPoint();
  // With the list ".", "," a system comma is found at index 1. A sign that is in neither entry is
  // appended and becomes index 2, so the index passed on below is valid in both cases.
  int Index = cbDecimalSeparator->findText(Decimal);
  if (Index < 0) {
    cbDecimalSeparator->addItem(Decimal);
    Index = cbDecimalSeparator->count() - 1;
  }
  cbDecimalSeparator->setCurrentIndex(Index);
  // Null before the first confirmed export; the defaults set in the constructor and the system's
  // decimal separator then stand.
  if (const TFormSettings* Stored = ASCIIExportFormSettings(); Stored != nullptr) {
    cbApplyScreenFilters->setChecked(Stored->ApplyScreenFilters);
    edtFilename->setText(QString::fromStdString(Stored->FileName));
    // The stored text is Windows-1252 and Qt needs Unicode, hence the conversion through UTF-8. On
    // an editable box setCurrentText also accepts text that is not in the list, so a typed
    // separator comes back too.
    cbFieldSeparator->setCurrentText(QString::fromStdString(AnsiToUTF8(Stored->FieldSeparatorText)));
    // A stored 0 means that there was no character. It must become an empty text, not a string
    // holding a zero byte.
    cbDecimalSeparator->setCurrentText(
        Stored->DecimalSeparator != '\0' ? QString::fromStdString(AnsiToUTF8(std::string(1, Stored->DecimalSeparator)))
                                         : QString());
    // Both buttons are set because exactly one of the two calls passes true, and in an exclusive
    // pair it is checking a button that moves the choice.
    rbWholeRecording->setChecked(Stored->WholeRecording);
    rbCurrentScreenTime->setChecked(!Stored->WholeRecording);
  }
  // Called explicitly because the signals above fire only when a text really changes; with
  // unchanged values nothing else would set the button's first state.
  UpdateExportButton();
}

// Replacing the rows can change the number of selected entries, so the button is checked again
// here.
void TfrmExportSignalstoASCIIInfo::SetCalibrationLinks(TCustomEDFCalibrationLinksList* List) {
  Frame->SetCalibrationLinks(List);
  UpdateExportButton();
}

// Row and SourceIndex together are the position of the walk. Hand both back unchanged to
// GetNextSelected, as ForEachSelectedSource does.
void TfrmExportSignalstoASCIIInfo::GetFirstSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex) {
  Frame->GetFirstSelected(Row, SourceIndex);
}

void TfrmExportSignalstoASCIIInfo::GetNextSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex) {
  Frame->GetNextSelected(Row, SourceIndex);
}

bool TfrmExportSignalstoASCIIInfo::GetApplyScreenFilters() const { return cbApplyScreenFilters->isChecked(); }

bool TfrmExportSignalstoASCIIInfo::GetWholeRecording() const { return rbWholeRecording->isChecked(); }

// Only the first character counts, so ",x" gives a comma. The result is one byte: a character
// whose conversion does not yield exactly one byte counts as no separator, and 0 keeps Export
// disabled.
char TfrmExportSignalstoASCIIInfo::GetDecimalSeparator() const {
  const QString Text = cbDecimalSeparator->currentText();
  if (Text.isEmpty()) return '\0';
  const std::string Ansi = AsciiDialogText(Text.left(1));
  return Ansi.size() == 1 ? Ansi[0] : '\0';
}

// "tab" and " TAB " give a tab, ";" gives itself and ";;" gives 0. Trimming comes first, so a lone
// space or a typed tab character becomes empty and also gives 0; a tab can be chosen only by its
// word.
char TfrmExportSignalstoASCIIInfo::GetFieldSeparator() const {
  const QString Text = cbFieldSeparator->currentText().trimmed();
  if (Text.compare("TAB", Qt::CaseInsensitive) == 0) return '\t';
  if (Text.size() != 1) return '\0';
  const std::string Ansi = AsciiDialogText(Text);
  return Ansi.size() == 1 ? Ansi[0] : '\0';
}

// An empty result stands for both a blank box and a name that CanCreateFileName turns down.
// UpdateExportButton and PlanExport rely on that single test for empty.
std::string TfrmExportSignalstoASCIIInfo::GetFileName() const {
  const std::string Name = Trim(edtFilename->text().toStdString());
  return !Name.empty() && CanCreateFileName(Name) ? Name : std::string();
}

// The getters report bad input as 0 or as an empty string, so the same functions that deliver the
// values also decide whether the button is enabled.
void TfrmExportSignalstoASCIIInfo::UpdateExportButton() {
  btnExport->setEnabled(Frame->GetSelectedCount() > 0 && GetDecimalSeparator() != '\0' && GetFieldSeparator() != '\0' &&
                        !GetFileName().empty());
}

void TfrmExportSignalstoASCIIInfo::edtChange() { UpdateExportButton(); }

// Cancelling leaves the box as it was. A chosen name goes in through setText, whose textChanged
// signal updates the Export button.
void TfrmExportSignalstoASCIIInfo::btnBrowseFilenameClick() {
  std::string Name = edtFilename->text().toStdString();
  bool Chosen = false;
  if (ChooseFileName) {
    Chosen = ChooseFileName(Name);
  } else {
    // The file dialog's own overwrite question is switched off because btnExportClick asks about
    // the files that the export will really write, and their names can differ from the one picked
    // here.
    const QString Picked =
        QFileDialog::getSaveFileName(this, "Export to", QString::fromStdString(Name),
                                     "Text files (*.txt);;All files (*)", nullptr, QFileDialog::DontConfirmOverwrite);
    Chosen = !Picked.isEmpty();
    Name = Picked.toStdString();
  }
  if (Chosen) edtFilename->setText(QString::fromStdString(Name));
}

void AddASCIIExportSource(TEDFASCIIExportBase& Exporter, TEDFCalibrationToSignalsLink& Row, bool ApplyFilters,
                          int32_t SourceIndex) {
  const TEDFSourceDataToScreenSignalLink* Source = Row.GetSource(SourceIndex);
  // A missing source, an annotation source or one without a signal is skipped without a message,
  // so the exporter can receive fewer signals than there are selected entries.
  if (Source == nullptr || Source->IsAnnotationSource()) return;
  const TCustomEDFCombiSignal* Signal = Source->GetCombiSignal();
  if (Signal == nullptr) return;
  std::string Label;
  // A row without a calibration still exports its signal, with an empty label.
  if (const TQVEDFCalibration* Calibration = Row.GetCalibration(); Calibration != nullptr) Calibration->GetLabel(Label);
  Exporter.AddSignal(Signal->Definition(), ApplyFilters ? Signal->FilterText() : std::string(), Label);
}

// An entry with a source index gives one call. An entry with index -1 stands for the whole row:
// with three sources, Add is called with 0, 1 and 2.
void TfrmExportSignalstoASCIIInfo::ForEachSelectedSource(
    const std::function<void(TEDFCalibrationToSignalsLink& Row, int32_t SourceIndex)>& Add) {
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t SourceIndex = -1;
  for (GetFirstSelected(Row, SourceIndex); Row != nullptr; GetNextSelected(Row, SourceIndex)) {
    if (SourceIndex >= 0) {
      Add(*Row, SourceIndex);
      continue;
    }
    for (int32_t I = 0; I < Row->GetSourceCount(); ++I) Add(*Row, I);
  }
}

// Returns the reason for a refusal, or an empty string when the export may go on; only then can
// Existing hold names. It writes nothing itself.
std::string TfrmExportSignalstoASCIIInfo::PlanExport(const std::string& Name, std::vector<std::string>& Existing) {
  Existing.clear();
  const TCustomEDFCalibrationLinksList* Links = Frame->CalibrationLinks();
  TCustomEDFFilesList* Files = Links != nullptr ? Links->FilesList() : nullptr;
  if (Name.empty()) return std::string();
  // Without a files list no export can be planned, so just the name itself is tested. The
  // error_code overload does not throw, and a path that cannot be examined counts as not existing.
  if (Files == nullptr) {
    std::error_code Error;
    if (std::filesystem::is_regular_file(Name, Error)) Existing.push_back(Name);
    return std::string();
  }
  // The export the command will run, so that the names are those it writes.
  TEDFtoASCIIExporter Plan;
  Plan.SetFilesList(Files);
  const bool Filters = GetApplyScreenFilters();
  // Uses the same selection walk and the same AddASCIIExportSource that are open to the caller, so
  // the plan sees the sources in the same order and with the same filters.
  ForEachSelectedSource(
      [&](TEDFCalibrationToSignalsLink& Row, int32_t Source) { AddASCIIExportSource(Plan, Row, Filters, Source); });
  const TEDFASCIIExportInfo Info(Name, GetFieldSeparator(), GetDecimalSeparator(), nullptr, nullptr);
  // A refusal is returned before the existing files are looked up, so the user is not asked to
  // overwrite something that would be refused anyway.
  if (std::string Refusal = Plan.TargetRefusal(Info); !Refusal.empty()) return Refusal;
  Existing = Plan.ExistingOutputFiles(Info);
  return std::string();
}

// Runs in three stages: refuse, ask, then remember and accept. Each early return leaves the dialog
// open and the remembered choices untouched.
void TfrmExportSignalstoASCIIInfo::btnExportClick() {
  // The question is about the names that will be written: the trimmed text and the names made from it.
  const std::string Name = GetFileName();
  std::vector<std::string> Existing;
  // An open recording (the same file under any name) is never replaced, whatever the answer to the question below.
  if (const std::string Refusal = PlanExport(Name, Existing); !Refusal.empty()) {
    MessageDlg(Refusal + ".\r\n\r\nPlease choose another name.", TMsgDlgType::mtError, mbOK, "Invalid file name");
    return;
  }
  // One question names every file that would be replaced; No writes nothing.
  if (!Existing.empty()) {
    std::string Text = Existing.size() == 1 ? "Do you want to overwrite the existing output file?"
                                            : "Do you want to overwrite the existing output files?";
    Text += "\r\n";
    for (const std::string& File : Existing) Text += "\r\n" + File;
    // Any answer other than Yes, such as closing the box, counts as No.
    if (MessageDlg(Text, TMsgDlgType::mtConfirmation, mbYesNo, "Output file already exists", mbNo) != mrYes) return;
  }
  // Reached with existing files only after a Yes. It is false when none were found, so a file that
  // appears later is not covered by an agreement the user never gave.
  FOverwriteConfirmed = !Existing.empty();
  auto& Stored = StoredASCIIExportSettings();
  if (!Stored) Stored = std::make_unique<TFormSettings>();
  Stored->ApplyScreenFilters = GetApplyScreenFilters();
  // The texts are stored as the boxes show them, not as the getters interpret them: "TAB" stays
  // "TAB" and the name keeps its spaces, so the next dialog looks the same.
  Stored->FileName = edtFilename->text().toStdString();
  Stored->FieldSeparatorText = AsciiDialogText(cbFieldSeparator->currentText());
  const std::string Decimal = AsciiDialogText(cbDecimalSeparator->currentText());
  Stored->DecimalSeparator = Decimal.empty() ? '\0' : Decimal[0];
  Stored->WholeRecording = GetWholeRecording();
  accept();
}

}  // namespace quorvel

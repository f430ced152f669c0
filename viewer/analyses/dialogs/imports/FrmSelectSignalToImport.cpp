// The file and signal chooser of the hypnogram import.
#include "viewer/analyses/dialogs/imports/FrmSelectSignalToImport.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <filesystem>
#include <system_error>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileOperations.h"
#include "foundation/TextHelpers.h"
#include "recording/edf/EDFFile.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {

namespace {

// The length is passed along with the bytes, so the conversion does not stop at a zero byte inside
// the text.
QString ImportText(const std::string& Text) {
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// Names the widget and hands it back with its own type, so creating, naming and storing fit in one
// assignment.
template <class T>
T* NamedImportWidget(T* Widget, const char* Name) {
  Widget->setObjectName(Name);
  return Widget;
}

// Takes one label per signal, in file order and with none skipped. The position in the vector is
// therefore the signal's index in the file, which GetSignalIndex relies on.
std::vector<std::string> LabelsOf(const TCustomBaseEDFFile& File) {
  std::vector<std::string> Labels;
  for (int32_t I = 0; I < File.SignalCount(); ++I) Labels.push_back(File.SignalInfo(I).Label());
  return Labels;
}

}  // namespace

TFrmSelectSignalToImport::TFrmSelectSignalToImport(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSelectSignalToImport");
  setWindowTitle("Select signal to import");
  PnlClient = NamedImportWidget(new QWidget(this), "PnlClient");
  LblFilename = NamedImportWidget(new QLabel("Filename:", PnlClient), "LblFilename");
  CBFileName = NamedImportWidget(new QComboBox(PnlClient), "CBFileName");
  CBFileName->setEditable(true);
  CBFileName->setMinimumWidth(360);
  BtnBrowse = NamedImportWidget(new QPushButton("...", PnlClient), "BtnBrowse");
  LblSignalName = NamedImportWidget(new QLabel("Signal:", PnlClient), "LblSignalName");
  CBSignalLabel = NamedImportWidget(new QComboBox(PnlClient), "CBSignalLabel");
  PnlBottom = NamedImportWidget(new QWidget(this), "PnlBottom");
  BtnOk = NamedImportWidget(new QPushButton("OK", PnlBottom), "BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = NamedImportWidget(new QPushButton("Cancel", PnlBottom), "BtnCancel");

  auto* Grid = new QGridLayout(PnlClient);
  Grid->addWidget(LblFilename, 0, 0);
  Grid->addWidget(CBFileName, 0, 1);
  Grid->addWidget(BtnBrowse, 0, 2);
  Grid->addWidget(LblSignalName, 1, 0);
  Grid->addWidget(CBSignalLabel, 1, 1, 1, 2);
  Grid->setColumnStretch(1, 1);
  // OK ends 10 pixels left of the bottom panel's middle, Cancel starts 10 pixels right of it.
  auto* Buttons = new QHBoxLayout(PnlBottom);
  auto* Left = new QHBoxLayout;
  Left->addStretch(1);
  Left->addWidget(BtnOk);
  auto* Right = new QHBoxLayout;
  Right->addWidget(BtnCancel);
  Right->addStretch(1);
  Buttons->addLayout(Left, 1);
  Buttons->addSpacing(20);
  Buttons->addLayout(Right, 1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlClient);
  Main->addStretch(1);
  Main->addWidget(PnlBottom);

  connect(BtnBrowse, &QPushButton::clicked, this,
          Guarded("TFrmSelectSignalToImport", "BtnBrowseClick", [this] { BtnBrowseClick(); }));
  // This signal comes for typed text as well as for a picked item, so both ways of naming a file
  // refresh the signal list.
  connect(CBFileName, &QComboBox::editTextChanged, this,
          Guarded("TFrmSelectSignalToImport", "CBFileNameChange", [this] { CBFileNameChange(); }));
  connect(CBSignalLabel, &QComboBox::currentIndexChanged, this,
          Guarded("TFrmSelectSignalToImport", "CBSignalLabelChange", [this] { CBSignalLabelChange(); }));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Runs last because it ends in CBFileNameChange and UpdateOk, which use CBSignalLabel and BtnOk.
  FormCreate();
}

TFrmSelectSignalToImport::~TFrmSelectSignalToImport() = default;

void TFrmSelectSignalToImport::FormCreate() { SetFilesList(nullptr); }

// Clearing the box and adding items change its text, and each change would look up the file and
// its signals. FUpdating mutes those calls, and one explicit call at the end does the work once.
void TFrmSelectSignalToImport::SetFilesList(TCustomEDFFilesList* List) {
  FFilesList = List;
  ++FUpdating;
  CBFileName->clear();
  if (List != nullptr)
    for (const std::string& Name : List->FileNames()) CBFileName->addItem(ImportText(Name));
  // Qt selects the first item added to an empty box; emptying the text makes the dialog start
  // without a file.
  CBFileName->setEditText("");
  --FUpdating;
  CBFileNameChange();
}

std::string TFrmSelectSignalToImport::GetFileName() const { return CBFileName->currentText().toStdString(); }

int32_t TFrmSelectSignalToImport::GetSignalIndex() const { return CBSignalLabel->currentIndex(); }

void TFrmSelectSignalToImport::BtnBrowseClick() {
  const std::string Start = GetFileName();
  std::string Chosen;
  if (OnChooseFile)
    Chosen = OnChooseFile(Start);
  else
    Chosen = QFileDialog::getOpenFileName(this, "Open", ImportText(Start), "EDF files (*.edf *.rec);;All files (*)")
                 .toStdString();
  if (Chosen.empty()) return;
  CBFileName->setEditText(ImportText(Chosen));
  // The box sends no signal when the chosen name equals the text already there. This call
  // refreshes the signals in that case too.
  CBFileNameChange();
}

// An open file answers from the list, matched as the same file or by name, and is not opened a
// second time. The result is empty on failure, so the caller shows no signals rather than an
// error.
std::vector<std::string> TFrmSelectSignalToImport::SignalLabels(const std::string& FileName) const {
  if (FFilesList != nullptr)
    if (const int32_t Open = IndexOfSameFileOrName(FileName, FFilesList->FileNames()); Open >= 0)
      return LabelsOf(*FFilesList->Files(Open));
  // Any other file is read for its header only: read-only, the lenient rules, closed right after.
  try {
    TEDFFilesList Probe;
    // Probe is a new list, so its first file has index 0; any other result is taken as a failure.
    if (Probe.Add(FileName, false, true, false) != 0) return {};
    std::vector<std::string> Labels = LabelsOf(*Probe.Files(0));
    // The labels are already copied into strings here, so they stay valid once the file is gone.
    Probe.Clear();
    return Labels;
  } catch (const std::exception&) {
    return {};
  }
}

void TFrmSelectSignalToImport::CBFileNameChange() {
  if (FUpdating > 0) return;
  const std::string Name = GetFileName();
  std::error_code Error;
  ++FUpdating;
  // Runs on each edit, so a half-typed name just empties the signal box. The overload with an
  // error code reports an unreadable path as false instead of throwing.
  if (!Trim(Name).empty() && std::filesystem::is_regular_file(Name, Error)) {
    CBSignalLabel->clear();
    for (const std::string& Label : SignalLabels(Name)) CBSignalLabel->addItem(ImportText(Label));
  } else if (CBSignalLabel->count() > 0) {
    CBSignalLabel->clear();
  }
  // Adding the first label makes Qt select index 0. Going back to -1 makes the user pick a signal:
  // with three labels the index goes from 0 to -1, and OK stays disabled until a choice is made.
  CBSignalLabel->setCurrentIndex(-1);
  --FUpdating;
  UpdateOk();
}

void TFrmSelectSignalToImport::CBSignalLabelChange() {
  if (FUpdating > 0) return;
  UpdateOk();
}

// At index -1 the box has no text, which disables OK.
void TFrmSelectSignalToImport::UpdateOk() {
  BtnOk->setEnabled(!Trim(CBSignalLabel->currentText().toStdString()).empty());
}

}  // namespace quorvel

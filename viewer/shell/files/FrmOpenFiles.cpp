// The group-of-files dialog.
#include "viewer/shell/files/FrmOpenFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "viewer/shell/QVLibFindFiles.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {

// Lets the user type, pick from the history or browse for file names and masks, and turns the text
// into a list of files on OK. The first show goes straight to the browse dialog, whose choice is
// written back as quoted names. BtnOkClick splits that text again and either searches for the
// parts or takes them as they are. FFolder links the two: browsing starts there and updates it,
// and masks without a folder are searched in it. ChooseFiles must be set before the dialog is
// shown, or no browsing happens.
TFrmOpenFiles::TFrmOpenFiles(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmOpenFiles");
  setWindowTitle("Open group of files");
  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(new QLabel("File name(s) or search mask:", this));
  auto* Row = new QHBoxLayout;
  CBFilename = new QComboBox(this);
  CBFilename->setObjectName("CBFilename");
  CBFilename->setEditable(true);
  CBFilename->setMinimumWidth(420);
  BtnBrowse = new QPushButton("Browse...", this);
  BtnBrowse->setObjectName("BtnBrowse");
  Row->addWidget(CBFilename, 1);
  Row->addWidget(BtnBrowse);
  Layout->addLayout(Row);
  CBSearchSubDirs = new QCheckBox("Search sub-folders", this);
  CBSearchSubDirs->setObjectName("CBSearchSubDirs");
  CBSearchSubDirs->setChecked(true);
  // Checked and disabled, the box only informs; BtnOkClick does not read it.
  CBSearchSubDirs->setEnabled(false);
  Layout->addWidget(CBSearchSubDirs);
  CBAddNewTimeWindow = new QCheckBox("Add a new time window", this);
  CBAddNewTimeWindow->setObjectName("CBAddNewTimeWindow");
  Layout->addWidget(CBAddNewTimeWindow);
  auto* Bottom = new QHBoxLayout;
  BtnOk = new QPushButton("OK", this);
  BtnOk->setObjectName("BtnOk");
  BtnCancel = new QPushButton("Cancel", this);
  BtnCancel->setObjectName("BtnCancel");
  Bottom->addStretch();
  Bottom->addWidget(BtnOk);
  Bottom->addSpacing(40);
  Bottom->addWidget(BtnCancel);
  Bottom->addStretch();
  Layout->addLayout(Bottom);
  TQuorvelSettingsINIStorage& S = GetSettings();
  MRUStorage.SetStorageId(slUser);
  MRUStorage.SetSection(S.GetKeySection(kvMRUOpenFile, false));
  MRUStorage.SetIdentifier(S.GetKeyName(kvMRUOpenFile));
  // The storage has its section, identifier and settings before the list is attached to it and
  // loaded below.
  MRUStorage.SetStorage(&S);
  MRUList.SetMaxHistory(10);
  MRUList.SetMRUStorage(&MRUStorage);
  MRUList.Load();
  for (const std::string& Item : MRUList.Items()) CBFilename->addItem(QString::fromStdString(Item));
  // Adding items to an empty editable combo box puts the first one into the edit field; the dialog
  // is to start blank.
  CBFilename->setEditText(QString());
  connect(CBFilename, &QComboBox::editTextChanged, this,
          Guarded("FrmOpenFiles", "EdtFileNameMRUChange", [this] { EdtFileNameMRUChange(); }));
  connect(BtnBrowse, &QPushButton::clicked, this,
          Guarded("FrmOpenFiles", "BtnBrowseClick", [this] { BtnBrowseClick(); }));
  connect(BtnOk, &QPushButton::clicked, this, Guarded("FrmOpenFiles", "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // The text was cleared before the signal was connected, so the first state is set by hand: OK
  // disabled, the sub-folder box hidden.
  EdtFileNameMRUChange();
}

// MRUStorage is declared after MRUList and so is destroyed before it; detaching keeps the list
// from holding a dead pointer.
TFrmOpenFiles::~TFrmOpenFiles() { MRUList.SetMRUStorage(nullptr); }

void TFrmOpenFiles::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  if (FShown) return;
  FShown = true;
  // Right after the dialog is on the screen: a modal browse dialog run from inside its show
  // would leave it unmapped until then, and mapped afterwards at the window system's default
  // size instead of its laid-out one.
  QTimer::singleShot(0, this, Guarded("FrmOpenFiles", "FormShow", [this] { BtnBrowseClick(); }));
}

void TFrmOpenFiles::BtnBrowseClick() {
  if (!ChooseFiles) return;
  TFileDialogRequest R;
  R.ObjectName = "OpenDialog";
  R.Title = "Open File";
  R.Folder = FFolder;
  R.Filter = "EDF+ files (*.edf)|*.edf|EDF/EDF+ files (*.*)|*.*";
  R.FilterIndex = 1;
  R.MultiSelect = true;
  std::vector<std::string> Chosen;
  if (!ChooseFiles(R, Chosen) || Chosen.empty()) return;
  std::string Text;
  for (const std::string& Name : Chosen) Text += " " + QuoteStr(Name);
  CBFilename->setEditText(QString::fromStdString(Trim(Text)));
  // The folder of the first chosen file starts the next browse and serves masks typed without a
  // folder.
  FFolder = ExtractFilePath(Chosen.front());
}

void TFrmOpenFiles::EdtFileNameMRUChange() {
  const std::string Text = CBFilename->currentText().toStdString();
  CBSearchSubDirs->setVisible(HasWildcards(Text));
  BtnOk->setEnabled(!Trim(Text).empty());
}

std::vector<std::string> TFrmOpenFiles::SplitNames(const std::string& Text) {
  std::string Rest = Trim(Text);
  // A text without quotes is one name, so my file.edf stays one part in spite of its space.
  if (Rest.find('"') == std::string::npos) Rest = QuoteStr(Rest);
  std::vector<std::string> Parts;
  // Takes the quotes in pairs and drops what lies between the pairs: x "a.edf" "b.edf" gives a.edf
  // and b.edf. A quote without a partner ends the loop.
  for (size_t Open = Rest.find('"'); Open != std::string::npos; Open = Rest.find('"', Open)) {
    const size_t Close = Rest.find('"', Open + 1);
    if (Close == std::string::npos) break;
    const std::string Part = Rest.substr(Open + 1, Close - Open - 1);
    if (!Trim(Part).empty()) Parts.push_back(Part);
    Open = Close + 1;
  }
  return Parts;
}

void TFrmOpenFiles::BtnOkClick() {
  const std::string Text = Trim(CBFilename->currentText().toStdString());
  if (Text.empty()) return;
  MRUList.Add(Text);
  FResult.clear();
  const std::vector<std::string> Parts = SplitNames(Text);
  // One wildcard anywhere sends every part through the search, plain names included.
  if (HasWildcards(Text)) {
    for (const std::string& Part : Parts) {
      const std::string Path = NormalizePathDelimiters(Part);
      qvlib::TFindFiles Search(ExtractFilePath(Path).empty() ? FFolder : ExtractFilePath(Path), ExtractFileName(Path));
      Search.Execute();
      FResult.insert(FResult.end(), Search.FoundNames().begin(), Search.FoundNames().end());
      // Cancelling skips the remaining parts but keeps the names found so far, so the dialog can
      // still close with OK.
      if (Search.Cancelled()) break;
    }
  } else {
    // Plain names are taken as typed, neither checked for existence nor joined to FFolder.
    FResult = Parts;
  }
  if (FResult.empty())
    reject();
  else
    accept();
}

}  // namespace quorvel

// The interactive window's controls, preview and save.
#include "tools/config-migrator/FrmMain.h"

#include <QFileDialog>
#include <QFontDatabase>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

#include <unistd.h>

#include <filesystem>

#include "foundation/Prompter.h"
#include "foundation/UTF8Detection.h"
#include "tools/config-migrator/BatchUpgrade.h"
#include "foundation/settings/SettingsFiles.h"

namespace quorvel::configmigrator {

namespace {

// Settings files may hold UTF-8 or, from older installations, Windows-1252 bytes.
QString DisplayText(const std::vector<std::string>& Lines) {
  std::string Text;
  for (size_t I = 0; I < Lines.size(); ++I) {
    // Line breaks go between lines and not after the last, as in the CR LF form below, so that
    // equal lines give equal memo texts.
    if (I > 0) Text += '\n';
    Text += Lines[I];
  }
  return QString::fromStdU16String(UTF8ToWideString(Text, true));
}

// The same for lines each ended by CR LF.
QString DisplayText(std::string_view CrLfText) {
  std::string Text;
  Text.reserve(CrLfText.size());
  for (size_t Start = 0; Start < CrLfText.size();) {
    size_t End = CrLfText.find("\r\n", Start);
    if (End == std::string_view::npos) End = CrLfText.size();
    if (Start > 0) Text += '\n';
    Text.append(CrLfText.substr(Start, End - Start));
    // Steps over both bytes of the line end. With no CR LF left, End is the size and Start passes
    // it, which ends the loop. "a\r\nb\r\n" becomes "a\nb".
    Start = End + 2;
  }
  return QString::fromStdU16String(UTF8ToWideString(Text, true));
}

// The memo is made without a parent; the caller must add it to a layout, which gives it an owner.
QPlainTextEdit* MakeMemo(const char* Name) {
  auto* Memo = new QPlainTextEdit;
  Memo->setObjectName(Name);
  Memo->setReadOnly(true);
  Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  return Memo;
}

// Runs a modal dialog. An empty result means nothing was chosen, and the caller then leaves the
// file name as it is.
std::string ChooseWithDialog(QWidget* Parent, const std::string& Current) {
  QFileDialog Dialog(Parent);
  Dialog.setObjectName("DlgOpen");
  Dialog.setFileMode(QFileDialog::ExistingFile);
  Dialog.setNameFilters({"Configuration files (*.ini)", "All Files (*)"});
  if (!Current.empty()) Dialog.selectFile(QString::fromStdString(Current));
  if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty()) return {};
  return Dialog.selectedFiles().front().toStdString();
}

}  // namespace

TFrmMain::TFrmMain(QWidget* Parent) : QWidget(Parent) {
  setObjectName("FrmMain");
  setWindowTitle(FrmMainCaption);

  // The widgets are made without parents. Adding them to the layouts and the splitter makes them
  // descendants of this window, which deletes them with itself.
  GBInputFile = new QGroupBox("Input File");
  GBInputFile->setObjectName("GBInputFile");
  RBProgramIni = new QRadioButton("Program configuration file");
  RBProgramIni->setObjectName("RBProgramIni");
  // One kind is chosen from the start. The two buttons share a parent, so checking one unchecks
  // the other, and RefreshPreview needs to look at this one alone.
  RBProgramIni->setChecked(true);
  RBUserIni = new QRadioButton("User configuration file");
  RBUserIni->setObjectName("RBUserIni");
  LblInputFilename = new QLabel("Filename");
  LblInputFilename->setObjectName("LblInputFilename");
  EdtInputFilename = new QLineEdit;
  EdtInputFilename->setObjectName("EdtInputFilename");
  LblInputFilename->setBuddy(EdtInputFilename);
  BtnBrowsInputeFilename = new QPushButton("...");
  BtnBrowsInputeFilename->setObjectName("BtnBrowsInputeFilename");
  MemoInputFile = MakeMemo("MemoInputFile");

  auto* Kinds = new QHBoxLayout;
  Kinds->addWidget(RBProgramIni);
  Kinds->addWidget(RBUserIni);
  Kinds->addStretch();
  auto* FileRow = new QHBoxLayout;
  FileRow->addWidget(LblInputFilename);
  FileRow->addWidget(EdtInputFilename, 1);
  FileRow->addWidget(BtnBrowsInputeFilename);
  auto* InputLayout = new QVBoxLayout(GBInputFile);
  InputLayout->addLayout(Kinds);
  InputLayout->addLayout(FileRow);
  InputLayout->addWidget(MemoInputFile, 1);

  GBOutputFile = new QGroupBox("Output File");
  GBOutputFile->setObjectName("GBOutputFile");
  MemoOutputFile = MakeMemo("MemoOutputFile");
  BtnSave = new QPushButton("Save");
  BtnSave->setObjectName("BtnSave");
  // There is no upgraded text yet; UpdateSaveEnabled decides from the first preview on.
  BtnSave->setEnabled(false);
  auto* SaveRow = new QHBoxLayout;
  SaveRow->addStretch();
  SaveRow->addWidget(BtnSave);
  auto* OutputLayout = new QVBoxLayout(GBOutputFile);
  OutputLayout->addWidget(MemoOutputFile, 1);
  OutputLayout->addLayout(SaveRow);

  Splitter = new QSplitter(Qt::Vertical);
  Splitter->setObjectName("Splitter");
  Splitter->setChildrenCollapsible(false);
  Splitter->addWidget(GBInputFile);
  Splitter->addWidget(GBOutputFile);

  PnlBottom = new QWidget;
  PnlBottom->setObjectName("PnlBottom");
  BtnClose = new QPushButton("Close");
  BtnClose->setObjectName("BtnClose");
  auto* BottomLayout = new QHBoxLayout(PnlBottom);
  BottomLayout->setContentsMargins(0, 0, 0, 0);
  BottomLayout->addStretch();
  BottomLayout->addWidget(BtnClose);

  auto* Layout = new QVBoxLayout(this);
  Layout->addWidget(Splitter, 1);
  Layout->addWidget(PnlBottom);
  resize(760, 640);

  // textChanged comes for typed text and for setText alike, so a file picked with the browse
  // button is previewed through this connection too.
  connect(EdtInputFilename, &QLineEdit::textChanged, this, [this] { Guarded([this] { EdtInputFilenameChange(); }); });
  connect(RBProgramIni, &QRadioButton::clicked, this, [this] { Guarded([this] { RBProgramIniClick(); }); });
  // Both buttons lead to the same handler, as the preview reads for itself which kind is checked.
  connect(RBUserIni, &QRadioButton::clicked, this, [this] { Guarded([this] { RBProgramIniClick(); }); });
  connect(BtnBrowsInputeFilename, &QPushButton::clicked, this,
          [this] { Guarded([this] { BtnBrowsInputeFilenameClick(); }); });
  connect(BtnSave, &QPushButton::clicked, this, [this] { Guarded([this] { BtnSaveClick(); }); });
  connect(BtnClose, &QPushButton::clicked, this, [this] { Guarded([this] { BtnCloseClick(); }); });
}

// Turns what Body throws into a message box. RefreshPreview relies on this to report its errors by
// throwing. A handler called directly, not through a signal or showEvent, has no such guard and
// throws to its caller.
void TFrmMain::Guarded(const std::function<void()>& Body) {
  try {
    Body();
  } catch (const std::exception& E) {
    MessageDlg(E.what(), TMsgDlgType::mtError, mbOK);
  } catch (...) {
    MessageDlg("Unknown error", TMsgDlgType::mtError, mbOK);
  }
}

void TFrmMain::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  Guarded([this] { FormShow(); });
}

void TFrmMain::FormShow() { RefreshPreview(); }
void TFrmMain::EdtInputFilenameChange() { RefreshPreview(); }
void TFrmMain::RBProgramIniClick() { RefreshPreview(); }
void TFrmMain::CBProgramConfigurationClick() { RefreshPreview(); }

std::string TFrmMain::InputFileName() const { return EdtInputFilename->text().toStdString(); }

// Empties both memos and FNewText, shows the file as read, then runs the upgrade on it and shows
// the old and new text. Nothing is written to disk here. Failures are thrown with the text that
// the user is to see.
void TFrmMain::RefreshPreview() {
  const std::string Name = InputFileName();
  // Cleared before anything can fail or return, so that the text of an earlier file can never be
  // saved under the new name.
  FNewText.clear();
  MemoInputFile->clear();
  MemoOutputFile->clear();
  std::error_code Ec;
  // This runs at each change of the edit, so a half-typed name is no error and just leaves the
  // memos empty. The error_code form keeps a failed lookup from throwing.
  if (Name.empty() || !std::filesystem::is_regular_file(Name, Ec)) {
    UpdateSaveEnabled();
    return;
  }
  {
    // The file is shown before the upgrade is tried, so the user can still see it when the upgrade
    // fails.
    std::vector<std::string> Lines;
    std::string Error;
    if (!ReadTextLines(Name, Lines, Error)) {
      UpdateSaveEnabled();
      throw std::runtime_error(Error);
    }
    MemoInputFile->setPlainText(DisplayText(Lines));
  }
  try {
    const auto Upgrade = MakeUpgrade(RBProgramIni->isChecked() ? TUpgradeKind::Program : TUpgradeKind::User);
    Upgrade->Upgrade(Name);
    // Replaces the lines read above with the upgrade's own old text, so both memos now show texts
    // of the same upgrade object.
    MemoInputFile->setPlainText(DisplayText(Upgrade->OldText()));
    FNewText = Upgrade->NewText();
    MemoOutputFile->setPlainText(DisplayText(FNewText));
  } catch (...) {
    // The file stays on view; the output stays empty and cannot be saved. The message names
    // the file and the cause.
    FNewText.clear();
    MemoOutputFile->clear();
    UpdateSaveEnabled();
    throw std::runtime_error(UpgradeFailureText(Name, std::current_exception()));
  }
  UpdateSaveEnabled();
}

void TFrmMain::UpdateSaveEnabled() {
  // Compares the texts as displayed, not the bytes: a difference that the memos do not show leaves
  // Save disabled. The first test also covers a missing file and a failed upgrade.
  BtnSave->setEnabled(!FNewText.empty() && MemoOutputFile->toPlainText() != MemoInputFile->toPlainText());
}

void TFrmMain::BtnBrowsInputeFilenameClick() {
  const std::string Chosen = FFileChooser ? FFileChooser(InputFileName()) : ChooseWithDialog(this, InputFileName());
  // Setting a different name starts the preview by way of textChanged; choosing the name already
  // there changes nothing and starts none.
  if (!Chosen.empty()) EdtInputFilename->setText(QString::fromStdString(Chosen));
}

// FNewText belongs to the name in the edit, because each change of that name rebuilds or clears
// it.
void TFrmMain::BtnSaveClick() {
  const std::string Name = InputFileName();
  const std::string OldName = Name + ".old";
  std::string Error;
  // Has to succeed before the file is replaced, as the old content is kept nowhere else: "a.ini"
  // is kept as "a.ini.old". On failure the settings file has not been touched.
  if (!KeepAsOld(Name, OldName, Error)) {
    MessageDlg(Error + ".\r\nThe upgraded file has not been saved.", TMsgDlgType::mtWarning, mbOK);
    return;
  }
  if (!SaveTextReplacing(Name, FNewText, Error)) {
    // The file still has its old content: its second name goes again.
    std::string Ignored;
    // The result is dropped, since the message that matters to the user is why the save failed.
    RemoveFile(OldName, Ignored);
    MessageDlg(Error + ".\r\nThe upgraded file has not been saved.", TMsgDlgType::mtError, mbOK);
    return;
  }
  // Reads the saved file back. If the upgrade has nothing more to change, both memos match and
  // Save is disabled.
  RefreshPreview();
}

void TFrmMain::BtnCloseClick() { close(); }

}  // namespace quorvel::configmigrator

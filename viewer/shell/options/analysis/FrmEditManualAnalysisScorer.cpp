// The scorer account editor.
#include "viewer/shell/options/analysis/FrmEditManualAnalysisScorer.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileOperations.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "viewer/shell/options/AdminPasswords.h"

namespace quorvel {

// Shows and checks the data of one scorer account in a modal form. The caller fills the boxes
// through the setters, runs the dialog and reads the getters after it was accepted; OK closes it
// only when every check in BtnOkClick has passed. The password is tracked by two fields: the
// stored digest and a flag telling whether the box was edited since. Together they decide whether
// PasswordDigest returns the stored digest or makes one from the typed text.
bool IsValidScorerFileExt(const std::string& Ext) {
  const std::string Trimmed = Trim(Ext);
  // The extension becomes part of a path: a name with a folder part would move the
  // scoring file out of its folder.
  return !Trimmed.empty() && Trimmed != "." && Trimmed != ".." && IsValidFileName(Trimmed) &&
         CanCreateFileName(Trimmed);
}

namespace {

QString Q(const std::string& Text) { return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size())); }

}  // namespace

TFrmEditManualAnalysisScorer::TFrmEditManualAnalysisScorer(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEditManualAnalysisScorer");
  setWindowTitle("Manual analysis scorer");
  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  // Makes one label and edit pair and stores both through the references into the members. The
  // buddy link lets the letter after the ampersand in the caption move the focus to the edit.
  const auto Row = [this](QLabel*& Label, const char* LabelName, const char* Caption, QLineEdit*& Edit,
                          const char* EditName) {
    Label = new QLabel(Caption, PnlClient);
    Label->setObjectName(LabelName);
    Edit = new QLineEdit(PnlClient);
    Edit->setObjectName(EditName);
    Label->setBuddy(Edit);
  };
  Row(LblUsername, "LblUsername", "&Username:", EdtUsername, "EdtUsername");
  Row(LblFullName, "LblFullName", "&Full name:", EdtFullname, "EdtFullname");
  Row(LblPassword, "LblPassword", "&Password:", EdtPassword, "EdtPassword");
  Row(LblFileExtension, "LblFileExtension", "File &extension:", EdtFileExt, "EdtFileExt");
  EdtPassword->setEchoMode(QLineEdit::Password);
  auto* Grid = new QGridLayout(PnlClient);
  int Line = 0;
  for (auto [Label, Edit] : {std::pair{LblUsername, EdtUsername}, std::pair{LblFullName, EdtFullname},
                             std::pair{LblPassword, EdtPassword}, std::pair{LblFileExtension, EdtFileExt}}) {
    Grid->addWidget(Label, Line, 0);
    Grid->addWidget(Edit, Line, 1);
    ++Line;
  }
  Grid->setColumnMinimumWidth(1, 220);
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");
  // The buttons sit 10 pixels either side of the middle.
  auto* Bottom = new QHBoxLayout(PnlBottom);
  Bottom->addStretch(1);
  Bottom->addWidget(BtnOk);
  Bottom->addSpacing(20);
  Bottom->addWidget(BtnCancel);
  Bottom->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlClient);
  Main->addWidget(PnlBottom);
  // OK runs the checks instead of accept, so a refused value leaves the dialog open with
  // everything typed still in it.
  connect(BtnOk, &QPushButton::clicked, this,
          Guarded("TFrmEditManualAnalysisScorer", "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  connect(EdtPassword, &QLineEdit::textChanged, this,
          Guarded("TFrmEditManualAnalysisScorer", "EdtPasswordChange", [this] { EdtPasswordChange(); }));
}

std::string TFrmEditManualAnalysisScorer::UserName() const { return EdtUsername->text().toStdString(); }
void TFrmEditManualAnalysisScorer::SetUserName(const std::string& Value) { EdtUsername->setText(Q(Value)); }
std::string TFrmEditManualAnalysisScorer::FullName() const { return EdtFullname->text().toStdString(); }
void TFrmEditManualAnalysisScorer::SetFullName(const std::string& Value) { EdtFullname->setText(Q(Value)); }
std::string TFrmEditManualAnalysisScorer::FileExt() const { return Trim(EdtFileExt->text().toStdString()); }
void TFrmEditManualAnalysisScorer::SetFileExt(const std::string& Value) { EdtFileExt->setText(Q(Value)); }

// An empty digest is ignored, so an account without a password keeps the box empty and must get
// one before OK. Setting the digest already held changes nothing either: text typed meanwhile
// stays and still counts as edited.
void TFrmEditManualAnalysisScorer::SetPasswordDigest(const std::string& Digest) {
  if (Digest.empty() || Digest == FPasswordDigest) return;
  FPasswordDigest = Digest;
  // setText emits textChanged just as typing does; the blocker keeps EdtPasswordChange for edits,
  // and the flag is set here by hand.
  const QSignalBlocker Blocker(EdtPassword);
  EdtPassword->setText(PasswordPlaceholder);
  FPasswordEdited = false;
}

// The untouched box holds the placeholder, which must never be digested as if it were a password,
// hence the early return. The free function is qualified because this member hides it by name.
std::string TFrmEditManualAnalysisScorer::PasswordDigest() const {
  if (!FPasswordEdited) return FPasswordDigest;
  std::string Digest;
  quorvel::PasswordDigest(EdtPassword->text().toStdString(), Digest);
  return Digest;
}

// Without a stored digest any change counts as an edit, even typing the very text of the
// placeholder.
void TFrmEditManualAnalysisScorer::EdtPasswordChange() {
  // Typing the placeholder back (or undoing an edit) leaves the stored password as it was.
  FPasswordEdited = FPasswordDigest.empty() || EdtPassword->text() != PasswordPlaceholder;
}

void TFrmEditManualAnalysisScorer::BtnOkClick() {
  const std::string Password = EdtPassword->text().toStdString();
  // Two ways to have no password: the box was edited and left empty, or it was never edited and no
  // digest is stored. An untouched placeholder with a digest passes.
  if ((FPasswordEdited && Password.empty()) || (!FPasswordEdited && FPasswordDigest.empty())) {
    MessageDlg("Please type a password", TMsgDlgType::mtError, mbOK, "Invalid password");
    return;
  }
  // Only typed text is tested, since an untouched box stands for a digest that exists already.
  if (FPasswordEdited && !IsDigestablePassword(Password)) {
    MessageDlg("The password holds a character that cannot be stored", TMsgDlgType::mtError, mbOK, "Invalid password");
    return;
  }
  const std::string Name = Trim(UserName());
  if (Name.empty()) {
    MessageDlg("The username can not be empty.\r\n\r\nPlease try again.", TMsgDlgType::mtError, mbOK,
               "Invalid username");
    return;
  }
  for (const std::string& Other : FOtherNames) {
    if (SameText(Other, UserName())) {
      MessageDlg("The username you typed already exists.", TMsgDlgType::mtError, mbOK, "User exists");
      return;
    }
  }
  // The raw text can be passed because the check trims it itself, just as FileExt does, so the
  // name tested is the one the caller reads back.
  if (!IsValidScorerFileExt(EdtFileExt->text().toStdString())) {
    MessageDlg(
        "Please type a valid filename extension.\r\n\r\nYou can use only valid Windows filename "
        "characters.\r\nLeading and trailing spaces will be stripped.",
        TMsgDlgType::mtError, mbOK, "Invalid File Extension");
    return;
  }
  accept();
}

}  // namespace quorvel

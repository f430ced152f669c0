// The scorer login dialog.
#include "viewer/shell/scoring/FrmEnterScorerUsername.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>
#include <cctype>

#include "foundation/ExceptionGuard.h"
#include "foundation/TextHelpers.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "viewer/shell/options/AdminPasswords.h"

namespace quorvel {

// Logs a scorer in by account name and password. SetUserList must come first: it fills the names
// from the caller's list, and ShowModal refuses to run without accounts. OK is enabled only while
// a name is selected; BtnOkClick then looks the account up by that name and has the password
// checked against its digest, accepting the dialog only on a match. GetUserName still gives the
// chosen name afterwards, while the password is cleared on each way out.
bool IsScorerPasswordRight(const std::string& Typed, const std::string& Stored) {
  // The stored digest is compared as written: capitals are another text.
  const bool Lower = std::none_of(Stored.begin(), Stored.end(),
                                  [](char C) { return std::isupper(static_cast<unsigned char>(C)) != 0; });
  // The comparison runs only when both checks on the stored text pass. An empty text contains no
  // capitals, so it passes Lower and is left to the check of the digest's form.
  return Lower && IsWellFormedDigest(Stored) && IsPasswordRight(Typed, Stored, "");
}

TFrmEnterScorerUsername::TFrmEnterScorerUsername(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEnterScorerUsername");
  setWindowTitle("Manual analysis login");
  ExecDialog = [](QDialog& Dialog) { return Dialog.exec(); };
  LblUserName = new QLabel("User name:", this);
  LblUserName->setObjectName("LblUserName");
  CBUserName = new QComboBox(this);
  CBUserName->setObjectName("CBUserName");
  LblPassword = new QLabel("Password:", this);
  LblPassword->setObjectName("LblPassword");
  EdtPassword = new QLineEdit(this);
  EdtPassword->setObjectName("EdtPassword");
  EdtPassword->setEchoMode(QLineEdit::Password);
  BtnOk = new QPushButton("OK", this);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  // Matches the empty name box; CBUserNameChange enables it once a name is selected.
  BtnOk->setEnabled(false);
  BtnCancel = new QPushButton("Cancel", this);
  BtnCancel->setObjectName("BtnCancel");
  auto* Grid = new QGridLayout;
  Grid->addWidget(LblUserName, 0, 0);
  Grid->addWidget(CBUserName, 0, 1);
  Grid->addWidget(LblPassword, 1, 0);
  Grid->addWidget(EdtPassword, 1, 1);
  Grid->setColumnStretch(1, 1);
  // The two buttons 30 pixels apart about the middle.
  auto* Buttons = new QHBoxLayout;
  Buttons->addStretch(1);
  Buttons->addWidget(BtnOk);
  Buttons->addSpacing(30);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
  auto* Main = new QVBoxLayout(this);
  Main->addLayout(Grid);
  Main->addLayout(Buttons);
  connect(CBUserName, &QComboBox::currentIndexChanged, this,
          Guarded("TFrmEnterScorerUsername", "CBUserNameChange", [this] { CBUserNameChange(); }));
  connect(BtnOk, &QPushButton::clicked, this,
          Guarded("TFrmEnterScorerUsername", "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  resize(320, sizeHint().height());
}

TFrmEnterScorerUsername::~TFrmEnterScorerUsername() = default;

void TFrmEnterScorerUsername::SetUserList(TManualAnalysisUserList* Users) {
  FUsers = Users;
  {
    // Filling the box moves its current index, so the signal is held back and the handler is
    // called once, after the final selection is set.
    const QSignalBlocker Block(CBUserName);
    CBUserName->clear();
    if (Users != nullptr)
      for (int32_t I = 0; I < Users->Count(); ++I)
        CBUserName->addItem(QString::fromStdString(Users->GetUser(I).Name()));
    // A single account is the only choice there is.
    CBUserName->setCurrentIndex(CBUserName->count() == 1 ? 0 : -1);
  }
  CBUserNameChange();
}

// An empty or unknown name leaves the selection as it is. With two names differing only in case,
// the first in the list wins.
void TFrmEnterScorerUsername::SelectUserName(const std::string& Name) {
  if (Name.empty()) return;
  for (int I = 0; I < CBUserName->count(); ++I) {
    if (SameText(CBUserName->itemText(I).toStdString(), Name)) {
      CBUserName->setCurrentIndex(I);
      break;
    }
  }
  // Called directly because selecting the index that is already current sends no signal.
  CBUserNameChange();
}

TModalResult TFrmEnterScorerUsername::ShowModal() {
  if (FUsers == nullptr || FUsers->Count() == 0) {
    MessageDlg(
        "Unable to load manual scorers names from the configuration file.\r\n\r\nPlease ask your system administrator "
        "to add manual scorers first\r\nusing View\\Options\\Scoring",
        TMsgDlgType::mtError, mbOK, "Unable to load manual scorers names");
    return mrCancel;
  }
  // A password left from before must not be there when the dialog opens.
  EdtPassword->clear();
  // With a name chosen only the password is left to type (Enter logs in); otherwise the name first.
  if (CBUserName->currentIndex() >= 0) {
    EdtPassword->setFocus();
  } else {
    CBUserName->setFocus();
  }
  // Anything but Accepted counts as a cancel, including Escape and the title bar's close.
  return ExecDialog(*this) == QDialog::Accepted ? mrOk : mrCancel;
}

std::string TFrmEnterScorerUsername::GetUserName() const { return CBUserName->currentText().toStdString(); }

void TFrmEnterScorerUsername::CBUserNameChange() { BtnOk->setEnabled(CBUserName->currentIndex() >= 0); }

void TFrmEnterScorerUsername::BtnOkClick() {
  if (FUsers == nullptr) return;
  // Looked up by name in the account list, not by the row in the box. If the name is not found,
  // the click does nothing and the dialog stays open.
  const int32_t Index = FUsers->IndexOfName(GetUserName());
  if (Index < 0) return;
  if (IsScorerPasswordRight(EdtPassword->text().toStdString(), FUsers->GetUser(Index).PasswordMD5())) {
    accept();
    return;
  }
  // Cleared before the message appears, so the wrong password is not kept while the box waits for
  // an answer.
  EdtPassword->clear();
  MessageDlg("The password you typed is not correct.\r\n\r\nPlease try again.", TMsgDlgType::mtWarning, mbOK, "Error");
  EdtPassword->setFocus();
}

// Both accept() and reject() end here, so one override clears the password for either outcome.
// BtnOkClick has read it before it calls accept().
void TFrmEnterScorerUsername::done(int Result) {
  EdtPassword->clear();
  QDialog::done(Result);
}

}  // namespace quorvel

// The login dialog.
#include "viewer/shell/options/FrmLogin.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "viewer/display/dialogs/OkCancelPanel.h"
#include "viewer/shell/options/AdminPasswords.h"
#include "viewer/shell/options/FrmNewPassword.h"

namespace quorvel {

// The login collects users, lets one be chosen and checks the typed password with IsPasswordRight
// before it closes with OK. AddUser and SetFallbackDigest supply the data before the dialog is
// run. The combo box index is also the index into FUsers, and Selected relies on that to find the
// digest. When a new password is asked for, its digest is written into the selected user, where
// the caller reads it after PasswordChanged reports true.
TFrmLogin::TFrmLogin(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmLogin");
  setWindowTitle("Login");
  ExecDialog = [](QDialog& Dialog) { return Dialog.exec(); };
  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  LblUsername = new QLabel("User name:", PnlClient);
  LblUsername->setObjectName("LblUsername");
  CBUsername = new QComboBox(PnlClient);
  CBUsername->setObjectName("CBUsername");
  LblPassword = new QLabel("Password:", PnlClient);
  LblPassword->setObjectName("LblPassword");
  EdtPassword = new QLineEdit(PnlClient);
  EdtPassword->setObjectName("EdtPassword");
  EdtPassword->setEchoMode(QLineEdit::Password);
  CBChangePassword = new QCheckBox("Change password", PnlClient);
  CBChangePassword->setObjectName("CBChangePassword");
  auto* Grid = new QGridLayout(PnlClient);
  Grid->addWidget(LblUsername, 0, 0);
  Grid->addWidget(CBUsername, 0, 1);
  Grid->addWidget(LblPassword, 1, 0);
  Grid->addWidget(EdtPassword, 1, 1);
  Grid->addWidget(CBChangePassword, 2, 1);
  Grid->setColumnStretch(1, 1);
  const TOkCancelPanel Bottom = MakeOkCancelPanel(this, true);
  PnlBottom = Bottom.PnlBottom;
  BtnOk = Bottom.BtnOk;
  BtnCancel = Bottom.BtnCancel;
  connect(BtnOk, &QPushButton::clicked, this, Guarded("TFrmLogin", "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlClient);
  Main->addWidget(PnlBottom);
  resize(340, sizeHint().height());
}

TFrmLogin::~TFrmLogin() = default;

// A blank name adds nothing but still sets selection and focus, which suits a list that stays
// empty. After "Ann" alone, Ann is selected and the list is locked; adding "Bob" unlocks it and
// clears the selection.
void TFrmLogin::AddUser(const std::string& Name, const std::string& Digest) {
  if (!Trim(Name).empty()) {
    FUsers.push_back(std::make_unique<TLoginUserUserItem>(Name, Digest));
    // Refilled from FUsers in order, which keeps each combo row equal to its index there.
    CBUsername->clear();
    for (const auto& User : FUsers) CBUsername->addItem(QString::fromStdString(User->Name));
  }
  if (CBUsername->count() == 1) {
    CBUsername->setCurrentIndex(0);
    CBUsername->setEnabled(false);
    EdtPassword->setFocus();
  } else {
    CBUsername->setCurrentIndex(-1);
    // The cast gives both branches of the conditional a common pointer type.
    CBUsername->setEnabled(CBUsername->count() > 0);
    (CBUsername->isEnabled() ? static_cast<QWidget*>(CBUsername) : BtnCancel)->setFocus();
  }
}

const TLoginUserUserItem* TFrmLogin::SelectedUser() const { return Selected(); }

TLoginUserUserItem* TFrmLogin::Selected() const {
  const int Index = CBUsername->currentIndex();
  // Qt reports -1 when nothing is selected.
  if (Index < 0 || Index >= static_cast<int>(FUsers.size())) return nullptr;
  return FUsers[static_cast<size_t>(Index)].get();
}

void TFrmLogin::BtnOkClick() {
  TLoginUserUserItem* User = Selected();
  const std::string Stored = User != nullptr ? User->Digest : std::string();
  // No selection gives the same message as a wrong password, and IsPasswordRight is then not
  // called.
  if (User == nullptr || !IsPasswordRight(EdtPassword->text().toStdString(), Stored, FFallbackDigest)) {
    MessageDlg("The password you typed is not correct.\r\n\r\nPlease try again.", TMsgDlgType::mtError, mbOK,
               "Wrong password");
    EdtPassword->selectAll();
    return;
  }
  if (CBChangePassword->isChecked()) {
    TFrmNewPassword NewPassword(this);
    // Leaves the login open with the old digest untouched, also when the dialog was accepted but
    // gave no digest.
    if (ExecDialog(NewPassword) != QDialog::Accepted || NewPassword.GetPasswordDigest().empty()) return;
    User->Digest = NewPassword.GetPasswordDigest();
    FPasswordChanged = true;
  }
  accept();
}

// Both accept and reject end here, so the password edit is emptied either way. BtnOkClick has
// finished its check by then.
void TFrmLogin::done(int Result) {
  EdtPassword->clear();
  QDialog::done(Result);
}

}  // namespace quorvel

// The new-password dialog.
#include "viewer/shell/options/FrmNewPassword.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/TextHelpers.h"
#include "viewer/display/dialogs/OkCancelPanel.h"
#include "viewer/shell/options/AdminPasswords.h"

namespace quorvel {

// The dialog takes a new password twice and yields only its digest. Each change in either edit
// runs EdtPasswordChange, whose verdict is kept in the enabled state of OK; BtnOkClick asks for
// that verdict again before it computes the digest. The digest has to be taken before accept,
// because done empties both edits. GetPasswordDigest still works after the dialog has closed.
TFrmNewPassword::TFrmNewPassword(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmNewPassword");
  setWindowTitle("New password");
  PnlClient = new QWidget(this);
  PnlClient->setObjectName("PnlClient");
  LblNewPassword = new QLabel("New password:", PnlClient);
  LblNewPassword->setObjectName("LblNewPassword");
  LblConfirmPassword = new QLabel("Confirm password:", PnlClient);
  LblConfirmPassword->setObjectName("LblConfirmPassword");
  EdtNewPassword = new QLineEdit(PnlClient);
  EdtNewPassword->setObjectName("EdtNewPassword");
  EdtConfirmPassword = new QLineEdit(PnlClient);
  EdtConfirmPassword->setObjectName("EdtConfirmPassword");
  for (QLineEdit* Edit : {EdtNewPassword, EdtConfirmPassword}) {
    Edit->setEchoMode(QLineEdit::Password);
    connect(Edit, &QLineEdit::textChanged, this,
            Guarded("TFrmNewPassword", "EdtPasswordChange", [this] { EdtPasswordChange(); }));
  }
  auto* Grid = new QGridLayout(PnlClient);
  Grid->addWidget(LblNewPassword, 0, 0);
  Grid->addWidget(EdtNewPassword, 0, 1);
  Grid->addWidget(LblConfirmPassword, 1, 0);
  Grid->addWidget(EdtConfirmPassword, 1, 1);
  const TOkCancelPanel Bottom = MakeOkCancelPanel(this, true);
  PnlBottom = Bottom.PnlBottom;
  BtnOk = Bottom.BtnOk;
  BtnCancel = Bottom.BtnCancel;
  connect(BtnOk, &QPushButton::clicked, this, Guarded("TFrmNewPassword", "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(PnlClient);
  Main->addWidget(PnlBottom);
  // Nothing has been typed yet, so no signal has set the state of OK; this call disables it.
  EdtPasswordChange();
}

TFrmNewPassword::~TFrmNewPassword() = default;

void TFrmNewPassword::EdtPasswordChange() {
  const std::string New = EdtNewPassword->text().toStdString();
  const bool Digestable = IsDigestablePassword(New);
  // Trimming serves only the test for blank text. " ab" is allowed and its space counts in the
  // digest, and "ab" confirmed as "ab " keeps OK disabled.
  BtnOk->setEnabled(!Trim(New).empty() && Digestable && EdtConfirmPassword->text() == EdtNewPassword->text());
  BtnOk->setToolTip(Digestable ? QString() : QString("The password holds a character that cannot be stored"));
}

// Can be called without a click, so the conditions are evaluated afresh instead of relying on the
// button's last state.
void TFrmNewPassword::BtnOkClick() {
  EdtPasswordChange();
  if (!BtnOk->isEnabled()) return;
  // On failure FDigest is empty and the dialog stays open.
  if (!PasswordDigest(EdtNewPassword->text().toStdString(), FDigest)) return;
  accept();
}

// Emptying the edits emits textChanged and so disables OK again, but FDigest is not touched.
// Cancelling passes through here as well and leaves no text behind in the edits.
void TFrmNewPassword::done(int Result) {
  EdtNewPassword->clear();
  EdtConfirmPassword->clear();
  QDialog::done(Result);
}

}  // namespace quorvel

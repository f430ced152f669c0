// The dialog in which a user who has just logged in chooses a new password: typed twice, the
// two texts must agree exactly. OK takes the digest of the new password and empties both
// edits, so the password itself does not outlive the dialog's confirmation.
#pragma once

#include <QDialog>

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmNewPassword : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmNewPassword(QWidget* Parent = nullptr);
  ~TFrmNewPassword() override;

  // The digest of the confirmed password (empty before OK).
  const std::string& GetPasswordDigest() const { return FDigest; }

  // The change handler of both edits: OK is enabled when the new password is not blank, the
  // confirmation equals it exactly and every character can be digested.
  void EdtPasswordChange();
  // Takes the digest, empties the edits and closes with OK.
  void BtnOkClick();

  QWidget* PnlClient;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
  QLabel* LblNewPassword;
  QLabel* LblConfirmPassword;
  QLineEdit* EdtNewPassword;
  QLineEdit* EdtConfirmPassword;

 protected:
  void done(int Result) override;

 private:
  std::string FDigest;
};

}  // namespace quorvel

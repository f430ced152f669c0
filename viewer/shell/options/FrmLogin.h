// The login dialog: a list of users that may log in (for administrator mode exactly one), the
// password, and the choice to set a new password once the typed one is right. The typed
// password is checked against the user's stored digest, else against the fallback digest;
// it is cleared when the dialog ends. A new password reaches the caller only as its digest.
#pragma once

#include <QDialog>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorvel {

// One user the login offers.
class TLoginUserUserItem {
 public:
  TLoginUserUserItem(std::string AName, std::string ADigest) : Digest(std::move(ADigest)), Name(std::move(AName)) {}
  // The password digest; empty when none is stored.
  std::string Digest;
  std::string Name;
};

// Made for one use. GUI thread only.
class TFrmLogin : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmLogin(QWidget* Parent = nullptr);
  ~TFrmLogin() override;

  // Appends a user unless Name is blank, then: with exactly one name it is selected, the
  // list is disabled and the password edit has the focus; otherwise nothing is selected and
  // the list (when it has names) or Cancel has the focus.
  void AddUser(const std::string& Name, const std::string& Digest);
  // The digest that counts for a user without a stored one; empty = none.
  void SetFallbackDigest(const std::string& Digest) { FFallbackDigest = Digest; }
  // Whether a new password was chosen; the selected user then carries its digest.
  bool PasswordChanged() const { return FPasswordChanged; }
  // The selected user; null without a selection.
  const TLoginUserUserItem* SelectedUser() const;
  int32_t UserCount() const { return static_cast<int32_t>(FUsers.size()); }

  // Checks the password: a wrong one is told and the dialog stays; a right one ends it with
  // OK, after the new-password dialog when CBChangePassword is checked (cancelling that one
  // keeps the login open).
  void BtnOkClick();

  // Runs the new-password dialog (tests script it); its result.
  std::function<int(QDialog& Dialog)> ExecDialog;

  QWidget* PnlClient;
  QWidget* PnlBottom;
  QCheckBox* CBChangePassword;
  QLabel* LblUsername;
  QLabel* LblPassword;
  QLineEdit* EdtPassword;
  QComboBox* CBUsername;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 protected:
  void done(int Result) override;

 private:
  TLoginUserUserItem* Selected() const;

  std::vector<std::unique_ptr<TLoginUserUserItem>> FUsers;
  std::string FFallbackDigest;
  bool FPasswordChanged = false;
};

}  // namespace quorvel

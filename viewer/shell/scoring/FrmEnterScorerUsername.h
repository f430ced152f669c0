// The scorer's login before manual analysis: a drop-down list of the scorer accounts and the
// password, checked against the account's stored digest on every login. The typed password
// lives only in the edit and is cleared when the dialog ends.
#pragma once

#include <QDialog>

#include <functional>
#include <string>

#include "foundation/Prompter.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class TManualAnalysisUserList;

// Whether Typed is the password of an account whose stored digest is Stored: the digest of the
// typed text's Windows-1252 bytes must equal the stored 32 lower-case hexadecimal digits (a
// digest stored in capitals never matches; a character outside Windows-1252 never logs in).
bool IsScorerPasswordRight(const std::string& Typed, const std::string& Stored);

// Made for one use. GUI thread only. The scorer list is the caller's and must outlive the
// dialog.
class TFrmEnterScorerUsername : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEnterScorerUsername(QWidget* Parent = nullptr);
  ~TFrmEnterScorerUsername() override;

  // Keeps the list and fills CBUserName with its names in list order; a single name is
  // selected.
  void SetUserList(TManualAnalysisUserList* Users);
  // Selects the item of that name (ignoring case) when there is one.
  void SelectUserName(const std::string& Name);
  // Without scorers: the error box and mrCancel, nothing shown. Otherwise the modal run
  // through ExecDialog, the focus in the password box when a name is selected (else in the
  // names): mrOk after a right password, mrCancel otherwise.
  TModalResult ShowModal();
  // The text of CBUserName.
  std::string GetUserName() const;

  void CBUserNameChange();
  // A right password ends the dialog with OK; a wrong one is told and the edit cleared.
  void BtnOkClick();

  // Runs the dialog modally (tests script it); its QDialog result.
  std::function<int(QDialog& Dialog)> ExecDialog;

  QLabel* LblUserName;
  QLabel* LblPassword;
  QComboBox* CBUserName;
  QLineEdit* EdtPassword;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 protected:
  void done(int Result) override;

 private:
  TManualAnalysisUserList* FUsers = nullptr;
};

}  // namespace quorvel

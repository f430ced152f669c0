// The editor of one scorer account: login name, full name, password and the extension of
// the scorer's files. A stored password is shown as a fixed placeholder and its digest kept
// until the password box is edited; the password itself never leaves the box except as its
// digest.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

// Whether a scorer's file extension can stand in a scoring file's name: not blank, a valid
// file name that a file can be made with, and neither "." nor "..". Blanks around it do not
// count.
bool IsValidScorerFileExt(const std::string& Ext);

// Made for one use; GUI thread only. Its message boxes go through the prompter.
class TFrmEditManualAnalysisScorer : public QDialog {
  Q_OBJECT

 public:
  // What the password box shows for a stored password (16 characters).
  static constexpr const char* PasswordPlaceholder = "~stored~digest~~";

  explicit TFrmEditManualAnalysisScorer(QWidget* Parent = nullptr);

  std::string UserName() const;
  void SetUserName(const std::string& Value);
  std::string FullName() const;
  void SetFullName(const std::string& Value);
  // Read back without surrounding blanks.
  std::string FileExt() const;
  void SetFileExt(const std::string& Value);
  // The digest of the typed password when the box was edited, else the stored one.
  std::string PasswordDigest() const;
  // A digest that is not empty and differs from the stored one is stored, and the box shows
  // the placeholder as untouched.
  void SetPasswordDigest(const std::string& Digest);
  // The names of the other accounts; the user name may not become one of them.
  void SetOtherUserNames(std::vector<std::string> Names) { FOtherNames = std::move(Names); }
  bool PasswordEdited() const { return FPasswordEdited; }

  void BtnOkClick();
  void EdtPasswordChange();

  QWidget* PnlClient;
  QLabel* LblUsername;
  QLineEdit* EdtUsername;
  QLabel* LblFullName;
  QLineEdit* EdtFullname;
  QLabel* LblPassword;
  QLineEdit* EdtPassword;
  QLabel* LblFileExtension;
  QLineEdit* EdtFileExt;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  std::string FPasswordDigest;
  bool FPasswordEdited = false;
  std::vector<std::string> FOtherNames;
};

}  // namespace quorvel

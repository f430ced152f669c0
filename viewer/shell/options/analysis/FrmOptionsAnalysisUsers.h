// The option page "Analysis/Users": the scorer accounts of manual scoring. Every user sees
// them; only the administrator adds, changes and removes them, and they are written into the
// program layer alone.
#pragma once

#include <memory>
#include <string>

#include "viewer/shell/options/FrmOptionsFramework.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quorvel {

class TManualAnalysisUserList;

class TFrmOptionsAnalysisUsers : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsAnalysisUsers(TFrmOptions& Dialog);
  ~TFrmOptionsAnalysisUsers() override;

  void InitializePage() override;
  void FinalizePage() override;
  void SetSettings(TQuorvelSettingsINIStorage* Settings) override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override {}
  void UpdateEditRights() override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  void BtnAddUserClick();
  void BtnModifyUserClick();
  void BtnRemoveUserClick();
  void LBUsersClick();

  // The accounts as the page holds them (null before InitializePage).
  TManualAnalysisUserList* Users() const { return FUsers.get(); }

  QWidget* TSUsers;
  QGroupBox* GBScorers;
  QWidget* PnlUsers;
  QListWidget* LBUsers;
  QWidget* PnlButtons;
  QPushButton* BtnAddUser;
  QPushButton* BtnModifyUser;
  QPushButton* BtnRemoveUser;
  QGroupBox* GBUserDetails;
  QWidget* PnlUserDetails;
  QLabel* LblScorerUserName;
  QLineEdit* EdtUserName;
  QLabel* LblScorerName;
  QLineEdit* EdtFullName;
  QLabel* LblScorerPassword;
  QLineEdit* EdtPassword;
  QLabel* LblFilenameExtension;
  QLineEdit* EdtFileExt;

 private:
  // The account editor over the account at Index; true when it ended with OK.
  bool EditUser(int32_t Index);
  // LBUsers lists the accounts' names; Selected (compared without case) stays selected.
  void FillList(const std::string& Selected);
  std::string SelectedName() const;

  std::unique_ptr<TManualAnalysisUserList> FUsers;
};

}  // namespace quorvel

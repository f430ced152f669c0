// The option page "System/Configuration files": the names of the program and user settings
// files in use, each with a button that shows the file. It edits nothing.
#pragma once

#include "viewer/shell/options/FrmOptionsFramework.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

class TFrmOptionsSystemInformation : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsSystemInformation(TFrmOptions& Dialog);

  void InitializePage() override;
  void CollectChanges() override {}
  void ClearControls() override {}
  void LoadControls(TSettingsLayerMask, QWidget*) override {}
  void ApplyChanges() override {}
  void AfterLoad() override {}
  void UpdateEditRights() override;

  // A file viewer over the edit's file when it exists; nothing otherwise.
  void BtnQuorvelIniFileViewClick();
  void BtnUserIniFileViewClick();

  QWidget* TSSystemInformation;
  QGroupBox* GBProgramINI;
  QLabel* LblProgramINIFilename;
  QLineEdit* EdtQuorvelIniFilename;
  QPushButton* BtnQuorvelIniFileView;
  QGroupBox* GBUserIni;
  QLabel* LblUserINIFilename;
  QLineEdit* EdtUserIniFilename;
  QPushButton* BtnUserIniFileView;

 private:
  void ViewFile(const QLineEdit* Edit);
};

}  // namespace quorvel

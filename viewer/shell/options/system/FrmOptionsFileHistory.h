// The option page "System/File history": how many user layout files are kept and how long
// the recently-used lists of opened files, opened templates and applied templates are, with
// a button per list that empties it. Every user edits it.
#pragma once

#include "viewer/shell/options/FrmOptionsFramework.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QSpinBox;

namespace quorvel {

class TFrmOptionsFileHistory : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsFileHistory(TFrmOptions& Dialog);

  void InitializePage() override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override;
  QWidget* FindInvalidSheet() override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  // Each empties its stored list in the user layer of the working copy; the files follow
  // with the next Apply changes or OK, and the page does not count it as a change.
  void BtnOpenFileClearClick();
  void BtnOpenTemplateClearClick();
  void BtnApplyTemplateClearClick();

  QWidget* TSFileHistory;
  QGroupBox* GBUserLayout;
  QLabel* LblMaximumNrUserLayouts;
  QSpinBox* EdtMaxNrUserLayoutFiles;
  QGroupBox* GBOpenFile;
  QLabel* LblNrOpenFileToRemember;
  QSpinBox* EdtNrOpenFileToRemember;
  QPushButton* BtnOpenFileClear;
  QGroupBox* GBOpenTemplate;
  QLabel* LblNrOpenTemplateToRemember;
  QSpinBox* EdtNrOpenTemplateToRemember;
  QPushButton* BtnOpenTemplateClear;
  QGroupBox* GBApplyTemplate;
  QLabel* LblNrApplyTemplateToRemember;
  QSpinBox* EdtNrApplyTemplateToRemember;
  QPushButton* BtnApplyTemplateClear;

 private:
  void ClearStoredList(TQuorvelKeyValueId Id);
};

}  // namespace quorvel

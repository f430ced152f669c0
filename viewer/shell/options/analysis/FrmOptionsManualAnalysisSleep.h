// The option page "Analysis/Sleep": the defaults of manual sleep scoring: the scoring rules
// (R&K or AASM, which fixes 30-second epochs), the epoch duration, automatic paging, the side
// panels of the scoring window and the default report template.
#pragma once

#include "viewer/shell/options/FrmOptionsFramework.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;

namespace quorvel {

class TFrmOptionsManualAnalysisSleep : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsManualAnalysisSleep(TFrmOptions& Dialog);

  void InitializePage() override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override;
  // Every fault of the page at once.
  QWidget* FindInvalidSheet() override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  void RBScoringModeAASM2007Click();
  void RBScoringModeRKClick();
  void RBTimeGridCustomClick();
  void BtnBrowseDefaultReportTemplateClick();
  void EdtChanged();

  // The texts the page stores for the mode and the epoch duration ("" when none is chosen).
  std::string ModeText() const;
  std::string EpochText() const;

  QWidget* TSAnalysisSleep;
  QGroupBox* GBManualSleepAnalysis;
  QGroupBox* GBAnalysisMode;
  QWidget* PnlScoreMode;
  QLabel* LblSleepAnalysisMode;
  QRadioButton* RBScoringModeRK;
  QRadioButton* RBScoringModeAASM2007;
  QWidget* PnlTimeGrid;
  QLabel* LblEpochDuration;
  QRadioButton* RBTimeGrid20;
  QRadioButton* RBTimeGrid30;
  QRadioButton* RBTimeGridCustom;
  QSpinBox* edtTimeGridCustom;
  QCheckBox* CBAutopage;
  QGroupBox* GBTimeWindow;
  QLabel* LblTW_SidePanelLeftWidth;
  QSpinBox* EdtTW_SidePanelWidthLeft;
  QLabel* LblTW_SidePanelRightWidth;
  QSpinBox* EdtTW_SidePanelWidthRight;
  QGroupBox* GBDefaultReportTemplate;
  QLabel* LblDefaultReportTemplateFilename;
  QLineEdit* EdtDefaultReportTemplate;
  QPushButton* BtnBrowseDefaultReportTemplate;

 private:
  // The epoch choice's enabled states after the mode (nothing checked or unchecked).
  void UpdateEpochLock();
};

}  // namespace quorvel

// The option page "Analysis/General": the autosave interval of manual scoring, in minutes
// (0: no autosave).
#pragma once

#include <string>

#include "foundation/settings/SettingRanges.h"
#include "viewer/shell/options/FrmOptionsFramework.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QSpinBox;

namespace quorvel {

// The interval a stored text stands for: its integer (5 when not a number) clamped to
// 0 ... MaxAutoSaveMinutes (SettingRanges.h: the largest interval the page offers).
int AutoSaveMinutesOf(const std::string& Stored);
// The hint of the autosave box for an interval.
std::string AutoSaveHint(int Minutes);

class TFrmOptionsAnalysisGeneral : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsAnalysisGeneral(TFrmOptions& Dialog);

  void InitializePage() override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  // Checked: the stored interval comes back (the box unchecks itself again when it is 0);
  // unchecked: the interval becomes 0.
  void CBAutoSaveEnabledClick();
  void EdtChanged();

  QWidget* TSAnalysisGeneral;
  QGroupBox* GBAutosaveManualAnalysis;
  QCheckBox* CBAutoSaveEnabled;
  QSpinBox* EdtAutoSaveInterval;
  QLabel* LblAutoSavePeriod;

 private:
  std::string IntervalText() const;

  bool FInClick = false;
};

}  // namespace quorvel

// The option page "Analysis/Automatic/Respiratory": the oxygen saturation defaults of the
// respiratory analysis and its recently used flow, effort and saturation signals.
#pragma once

#include <array>
#include <memory>

#include "viewer/shell/options/FrmOptionsFramework.h"
#include "viewer/shell/options/analysis/RecentSignalsList.h"

// Declares a page of the options dialog with four bounded numbers and four signal lists. The
// numbers are plain spin boxes read and written by the page itself; each list is handed to a
// TRecentSignalsList, which the page owns and calls from its own overrides. InitializePage has to
// run before the lists take part in binding, loading or applying.
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace quorvel {

class TFrmOptionsAutomaticRespiratoryAnalysis : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsAutomaticRespiratoryAnalysis(TFrmOptions& Dialog);
  ~TFrmOptionsAutomaticRespiratoryAnalysis() override;

  void InitializePage() override;
  void SetSettings(TQuorvelSettingsINIStorage* Settings) override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  // Empty because no control here needs a refresh after a load.
  void AfterLoad() override {}
  void UpdateEditRights() override;
  QWidget* FindInvalidSheet() override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  // Flow, chest effort, abdomen effort, oxygen saturation (null before InitializePage).
  TRecentSignalsList* Recent(size_t Index) const { return FRecent.at(Index).get(); }

  // These pointers have no initialiser; the constructor sets them all. The widgets belong to Qt's
  // parent tree below this sheet, not to the pointers.
  QWidget* TSAutomaticRespiratoryAnalysis;
  QGroupBox* GBDefaultAnalysisParameters;
  QGroupBox* GBSaO2;
  QLabel* LblValidSignalRange;
  QSpinBox* EdtValidFrom;
  QLabel* LblTill;
  QSpinBox* EdtValidTill;
  QLabel* LblDesaturationThreshold;
  QSpinBox* EdtThreshold;
  QLabel* LblDesaturationMinimalDuration;
  QSpinBox* EdtDurationMin;
  QGroupBox* GBRecentlyUsedSignals;
  QWidget* PnlRecentlyUsedSignalsTop;
  QWidget* PnlRecentlyUsedSignalsClient;
  QWidget* PnlRecentlyUsedSignalsBottom;
  QLabel* LblRespiratoryFlow;
  QListWidget* LBRespiratoryFlow;
  QPushButton* BtnRemoveFlow;
  QLabel* LblChestEffort;
  QListWidget* LBChestEffort;
  QPushButton* BtnRemoveChest;
  QLabel* LblAbdomenEffort;
  QListWidget* LBAbdomenEffort;
  QPushButton* BtnRemoveAbdomen;
  QLabel* LblOxygenSaturation;
  QListWidget* LBOxygenSaturation;
  QPushButton* BtnRemoveSaO2;

 private:
  // Same order as Recent(). The at() there throws std::out_of_range for an index of 4 or more.
  std::array<std::unique_ptr<TRecentSignalsList>, 4> FRecent;
};

}  // namespace quorvel

// The option page "Analysis/Automatic/LM": the detection threshold of the limb movement
// analysis and its recently used left and right leg signals.
#pragma once

#include <array>
#include <memory>

#include "viewer/shell/options/FrmOptionsFramework.h"
#include "viewer/shell/options/analysis/RecentSignalsList.h"

// Declares a page of the options dialog that edits one threshold and two signal lists. The
// controls are public members, while the logic of each list sits in a TRecentSignalsList held by
// the page. The overrides are the steps the framework asks of a page: set up, take the settings,
// load, check, collect and apply.
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quorvel {

class TFrmOptionsAutomaticLMAnalysis : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsAutomaticLMAnalysis(TFrmOptions& Dialog);
  ~TFrmOptionsAutomaticLMAnalysis() override;

  void InitializePage() override;
  void SetSettings(TQuorvelSettingsINIStorage* Settings) override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  // Empty because this page has nothing to refresh after a load.
  void AfterLoad() override {}
  void UpdateEditRights() override;
  QWidget* FindInvalidSheet() override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  // Left, right (null before InitializePage).
  TRecentSignalsList* Recent(size_t Index) const { return FRecent.at(Index).get(); }

  QWidget* TSAutomaticLMAnalysis;
  QGroupBox* GBDefaultAnalysisParameters;
  QWidget* PnlAnalysisParameters;
  QLabel* LblDetectionThreshold;
  QLineEdit* EdtDetectionThreshold;
  QGroupBox* GBRecentlyUsedSignals;
  QWidget* PnlRecentlyUsedSignalsTop;
  QWidget* PnlRecentlyUsedSignalsClient;
  QWidget* PnlRecentlyUsedSignalsBottom;
  QLabel* LblLeftLimb;
  QListWidget* LBLeftLimb;
  QPushButton* BtnRemoveLeftLimb;
  QLabel* LblRightLimb;
  QListWidget* LBRightLimb;
  QPushButton* BtnRemoveRightLimb;

 private:
  // Owned by the page; index 0 is left and 1 is right. Recent() uses at(), so an index of 2 or
  // more throws std::out_of_range.
  std::array<std::unique_ptr<TRecentSignalsList>, 2> FRecent;
};

}  // namespace quorvel

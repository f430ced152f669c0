// The option page "Display/General": the side panels of new time windows, the mouse-move
// bar and its time, the range lines between signal panes, the time ticks, how hypnograms
// draw unscored epochs and movement time, and the hints.
#pragma once

#include "viewer/shell/options/FrmOptionsFramework.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QSpinBox;

namespace quorvel {

// The letters of the time-tick formats, items 1 to 7 of CBTimeTickFormat (item 0: none).
inline constexpr const char* TimeTickLetters = "SNHDMYC";

// The item of a stored time-tick format: the 1-based place of the text in TimeTickLetters
// (exact case), 0 when it is empty or not found.
int32_t TimeTickItemOf(const std::string& Stored);
// The letter of an item ("" for item 0 and anything outside 1 to 7).
std::string TimeTickLetterOf(int32_t Item);
// The mouse-move drawing options: 1 for the bar plus 2 for the time.
int64_t MouseMoveDrawOptions(bool Bar, bool Time);

class TFrmOptionsDisplayGeneral : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsDisplayGeneral(TFrmOptions& Dialog);

  void InitializePage() override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  // The time box follows the bar box; the dialog hears of the change.
  void CBShowMouseTimeBarClick();
  void EdtChanged();

  QWidget* TSDisplayGeneral;
  QGroupBox* GBTimeWindowDefaults;
  QLabel* LblTW_SidePanelLeftWidth;
  QSpinBox* EdtTW_SidePanelWidthLeft;
  QLabel* LblTW_SidePanelRightWidth;
  QSpinBox* EdtTW_SidePanelWidthRight;
  QCheckBox* CBShowMouseTimeBar;
  QCheckBox* CBShowMouseTimeBarTime;
  QCheckBox* CBShowSignalPaneSeparatorLines;
  QLabel* LblShowTimeTickMarks;
  QComboBox* CBTimeTickFormat;
  QGroupBox* GBHypnograms;
  QWidget* PnlHypnogramUnscored;
  QLabel* LblIfUnscored;
  QRadioButton* RBUpwardJumps;
  QRadioButton* RBInterruptTopBar;
  QWidget* PnlHypnogramMovement;
  QLabel* LblIfMovementTime;
  QRadioButton* RBDownwardJumps;
  QRadioButton* RBInterruptBottomBar;
  QGroupBox* GBHints;
  QCheckBox* CBShowSignalHints;
  QCheckBox* CBShowAnnotationHints;

 private:
  std::string Text(TQuorvelKeyValueId Id, TSettingsLayerMask Mask) const;
};

}  // namespace quorvel

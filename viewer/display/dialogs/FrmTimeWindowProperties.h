// The properties of a time window: the annotation transparency and the range display of
// every window, and the mouse-move time bar, the time ticks and the side panels of the
// chosen window (or of all windows), optionally stored as the user's defaults.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace quorvel {

class TCustomSettingsStorage;
class TQVCustomFilePanel;
class TQVEDFPanelContainer;

// The letters of the time-tick formats, in the order of CBShowTimeTicks' items 1 .. 7
// (item 0: no ticks).
inline constexpr const char* TimeTickLetters = "SNHDMYC";
// The item of a time-tick format: the first letter of TimeTickLetters found in it, 0 when none.
int32_t TimeTickItemOfFormat(const std::string& Format);

// Made for one use; GUI thread only. The container (not owned) must outlive the dialog.
class TFrmTimeWindowProperties : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmTimeWindowProperties(QWidget* Parent = nullptr);
  ~TFrmTimeWindowProperties() override;

  // Each loads the controls from the container's window.
  void SetContainer(TQVEDFPanelContainer* Container);
  void SetTimeWindowIndex(int32_t W);
  int32_t TimeWindowIndex() const { return FTimeWindowIndex; }
  // Where "set as current user default" writes (its user layer); the program's settings
  // when none is set.
  void SetSettings(TCustomSettingsStorage* Settings) { FSettings = Settings; }

  // The dialog's choices.
  int32_t MouseMoveOptions() const;
  std::string TimeTickFormat() const;

  // The handlers (the controls' signals run them through the exception guard).
  void BtnOkClick();
  void CBShowMouseTimeBarClick();
  void ChkBSidePanelsEnabledClick();

  QWidget* PnlClient;
  QGroupBox* GBAllTimeWindowProperties;
  QLabel* LblTransparancy;
  QLineEdit* EdtTransparency;
  QCheckBox* CBShowRangeInSignalPane;
  QGroupBox* GBSelectedTimeWindow;
  QCheckBox* CBShowMouseTimeBar;
  QCheckBox* CBShowMouseTimeBarTime;
  QLabel* LblShowTimeTicks;
  QComboBox* CBShowTimeTicks;
  QCheckBox* ChkBSidePanelsEnabled;
  QLabel* LblSidePanelWidthLeft;
  QLineEdit* EdtSidePanelWidthLeft;
  QLabel* LblSidePanelWidthRight;
  QLineEdit* EdtSidePanelWidthRight;
  QCheckBox* CBApplyToAllTimeWindows;
  QCheckBox* CBSetAsCurrentUserDefault;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  void LoadWindow();
  void ApplyToWindow(TQVCustomFilePanel& Panel);
  // The number in a width edit; false for a text that is not a number.
  static bool WidthOf(const QLineEdit* Edit, double& Value);

  TQVEDFPanelContainer* FContainer = nullptr;
  TCustomSettingsStorage* FSettings = nullptr;
  int32_t FTimeWindowIndex = -1;
};

}  // namespace quorvel

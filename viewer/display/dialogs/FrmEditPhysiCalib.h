// The dialog in which the user sets the calibration of one signal row: the calibration frame
// between OK and Cancel. A double click on a default picks it and confirms. The opener fills
// it through the setters, shows it modally and on OK reads the values and the dimension.
#pragma once

#include <QDialog>

#include <string>

class QPushButton;
class QWidget;

namespace quorvel {

class TFrameSetCalibration;
class TQVDefaultCalibrationValuesList;

// Made for one use. GUI thread only.
class TFrmEditPhysiCalib : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEditPhysiCalib(QWidget* Parent = nullptr);
  ~TFrmEditPhysiCalib() override;

  void SetShowDimension(bool Value);
  void SetDefaults(const TQVDefaultCalibrationValuesList* List);
  void SetTopValue(double X);
  void SetBottomValue(double X);
  void SetDimension(const std::string& Text);
  // NaN when the edit holds no number.
  double GetTopValue() const;
  double GetBottomValue() const;
  std::string GetDimension() const;

  // The handlers (the controls' signals run them through the exception guard).
  void BtnOkClick();
  // A double click on a default: the release that ends it presses OK.
  void DefaultsDblClick();
  void LBDefaultsMouseUp();

  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
  QWidget* PnlCalibration;
  TFrameSetCalibration* Frame;

 protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  bool FOkOnMouseUp = false;
};

}  // namespace quorvel

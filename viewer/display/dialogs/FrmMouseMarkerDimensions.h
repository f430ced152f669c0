// The dialog in which the user sets the size of a signal row's mouse marker: its height,
// absolute in a physical dimension or a percentage of the row, and its width in seconds; and,
// when it edits all rows of a window, which rows take the values. The opener fills it from
// the row (FillMouseMarkerDimensions), shows it modally and on OK reads the getters.
#pragma once

#include <QDialog>

#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QWidget;

namespace quorvel {

class TQVDefaultMarkerSizeList;
class TQVEDFCalibration;

// Made for one use. GUI thread only. Numbers are written in English notation and read with
// either decimal separator.
class TFrmMouseMarkerDimensions : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmMouseMarkerDimensions(QWidget* Parent = nullptr);
  ~TFrmMouseMarkerDimensions() override;

  // Both not owned; the default button is enabled when a default size exists for the row.
  void SetMarkerSizes(const TQVDefaultMarkerSizeList* List);
  void SetCalibration(TQVEDFCalibration* Row);
  // Shows or hides the choice of rows; the form grows or shrinks by its height.
  void SetApplyChoiceShown(bool Value);
  void SetHeightIsPercentage(bool Value);
  // NaN gives 1.
  void SetHeight(double X);
  // NaN gives 1.
  void SetWidth(double X);
  // Offers Text's base dimension under every prefix and selects Text.
  void SetDimension(const std::string& Text);

  bool GetHeightIsPercentage() const;
  // The spin value in percentage mode, else the absolute edit's number; EConvertError for a
  // text that is no number.
  double GetHeight() const;
  std::string GetDimension() const;
  double GetWidth() const;
  bool IsApplyActiveOnly() const;
  bool IsApplyToAll() const;
  bool ApplyChoiceShown() const { return FApplyChoiceShown; }

  // The handlers (the controls' signals run them through the exception guard).
  void btnDefaultClick();
  void EdtChange();
  void RBHeightAbsoluteClick();
  void RBHeightPercentageClick();
  void RBApplySignalsClick();
  void FormCreate();

  QWidget* PnlTop;
  QWidget* PnlClient;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
  QPushButton* btnDefault;
  QRadioButton* RBHeightAbsolute;
  QRadioButton* RBHeightPercentage;
  QRadioButton* RBApplyActiveSignalOnly;
  QRadioButton* RBApplyToAllSignals;
  QRadioButton* RBSameBaseDimensionOnly;
  QLineEdit* EdtMarkerHeightAbsolute;
  QLineEdit* EdtWidth;
  QSpinBox* EdtMarkerHeightPercentage;
  QComboBox* CBDimension;
  QLabel* LblMarkerHeight;
  QLabel* LblMarkerHeightDimension;
  QLabel* LblWidth;

 private:
  void UpdateDefaultButton();

  TQVEDFCalibration* FCalibration = nullptr;
  const TQVDefaultMarkerSizeList* FMarkerSizes = nullptr;
  bool FApplyChoiceShown = true;
};

// Fills the dialog from a row as the container opens it: the row's marker height when it has
// one, else the row's range to its precision's significant digits; its marker width, else 1
// second; its marker dimension, else the row's unit.
void FillMouseMarkerDimensions(TFrmMouseMarkerDimensions& Form, TQVEDFCalibration& Row);

}  // namespace quorvel

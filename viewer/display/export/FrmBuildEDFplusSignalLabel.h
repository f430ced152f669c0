// The label builder of the EDF+ signal wizard: a signal type of the EDF+ standard starts
// the label; for EEG and ECG the electrodes or leads of the standard are added or
// subtracted, and the label is normalised as a derivation.
#pragma once

#include <QDialog>

#include <string>

class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmBuildEDFplusSignalLabel : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmBuildEDFplusSignalLabel(QWidget* Parent = nullptr);

  // Selects the label's signal type (none when unknown) without changing the text.
  void SetLabel(const std::string& Text);
  std::string GetLabel() const;

  // The handlers (the controls' signals run them through the exception guard).
  // A type chosen by the user: the label becomes its name.
  void LBSignalTypeClick();
  // "+" or "-" and the selected specification appended; nothing without a selection.
  void BtnAddClick();
  void BtnSubtractClick();

  QLineEdit* EdtSignalLabel;
  QListWidget* LBSignalType;
  QGroupBox* GBSignalSpecification;
  QListWidget* LBSignalSpecification;
  QWidget* PnlButtons;
  QPushButton* BtnAdd;
  QPushButton* BtnSubtract;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  void ShowSpecifications(int32_t Type);
  void AppendSpecification(char Sign);
};

}  // namespace quorvel

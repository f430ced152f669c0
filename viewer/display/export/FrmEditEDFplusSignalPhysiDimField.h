// The dimension chooser of the EDF+ signal wizard: the EDF+ default dimensions with their
// meanings to copy from, and an edit whose list offers the current base dimension under
// every SI prefix. A dimension is at most 8 printable ASCII characters.
#pragma once

#include <QDialog>

#include <string>

class QComboBox;
class QGroupBox;
class QHeaderView;
class QLabel;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmEditEDFplusSignalPhysiDimField : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEditEDFplusSignalPhysiDimField(QWidget* Parent = nullptr);

  // The caption names the signal.
  void SetSignalLabel(const std::string& Label);
  // The text in the edit; the default row of its base dimension selected.
  void SetDimension(const std::string& Text);
  std::string GetDimension() const;

  // The handlers (the controls' signals run them through the exception guard).
  void BtnCopySelectedValueClick();
  void CBValueChange();
  // Rebuilds the edit's list from its base dimension (on drop-down).
  void CBValueDropDown();

  QGroupBox* GBDimensions;
  QHeaderView* HCDefaultDimensions;
  QTreeWidget* LBDefaultDimensions;
  QWidget* PnlMiddle;
  QPushButton* BtnCopySelectedValue;
  QLabel* LblValue;
  QComboBox* CBValue;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
};

}  // namespace quorvel

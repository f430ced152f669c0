// The text chooser of the EDF+ signal wizard: the user picks one of the texts the exported
// signal's terms carry (prefiltering or transducer) or types one, of at most a maximum
// length of printable ASCII.
#pragma once

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmEditExportedSignalInfoField : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmEditExportedSignalInfoField(QWidget* Parent = nullptr);

  // The caption names the field.
  void SetFieldName(const std::string& Name);
  void SetMaxLength(int32_t Value);
  // The non-blank choices, trimmed, in order.
  void SetAvailableValues(const std::vector<std::string>& Values);
  void SetValue(const std::string& Text);
  std::string GetValue() const;

  // The handlers (the controls' signals run them through the exception guard).
  void BtnCopySelectedValueClick();
  void LBAvailableValuesChange();
  void EdtValueChange();

  QListWidget* LBAvailableValues;
  QWidget* PnlMiddle;
  QPushButton* BtnCopySelectedValue;
  QLabel* LblValue;
  QLineEdit* EdtValue;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;

 private:
  int32_t FMaxLength = 80;
};

}  // namespace quorvel

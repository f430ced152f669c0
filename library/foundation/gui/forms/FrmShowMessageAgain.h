// A message with a "don't show this again" check box, whose state the caller stores.
#pragma once

#include <QDialog>
#include <string>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace quorvel {

// Made for one use, shown modally. GUI thread only.
class TFrmShowMessageAgain : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmShowMessageAgain(QWidget* Parent = nullptr);
  // Shows Text; the height fits the text.
  void SetMessage(const std::string& Text);
  bool DontShowAgain() const;

  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QCheckBox* CBDontShowAgain;
  QWidget* PnlMessage;
  QLabel* LblMessage;
};

}  // namespace quorvel

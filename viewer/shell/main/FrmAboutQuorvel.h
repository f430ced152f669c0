// The about box: the program's version, two lines about it and its web address.
#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace quorvel {

// Made for one use, shown modally.
class TFrmAboutQuorvel : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmAboutQuorvel(QWidget* Parent = nullptr);

  QLabel* LblFileVersion;
  QLabel* LblAbout;
  QLabel* RzURLLabel1;
  QPushButton* BtnOk;
};

}  // namespace quorvel

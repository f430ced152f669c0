// A small notice that stays on top of the program's windows while background work runs
// ("Reading Annotations....").
#pragma once

#include <QDialog>
#include <string>

class QLabel;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmBlinkMessage : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmBlinkMessage(QWidget* Parent = nullptr);
  void SetMessage(const std::string& Text);

  QLabel* LblMessage;
};

}  // namespace quorvel

// A notice window sized to its text, shown while the other windows are disabled for a
// short piece of work ("Export to EDF(+) in progress.").
#pragma once

#include <QDialog>
#include <string>

class QLabel;

namespace quorvel {

// Made for one use. GUI thread only.
class TFrmFlashingMessage : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmFlashingMessage(QWidget* Parent = nullptr);
  // Shows Text ("\r\n" or "\n" between lines); the client area becomes the widest line
  // plus 20 pixels wide and the text's height plus 16 pixels high.
  void SetMessage(const std::string& Text);

  QLabel* LblMessage;
};

}  // namespace quorvel

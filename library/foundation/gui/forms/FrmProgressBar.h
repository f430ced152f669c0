// A percentage progress window for work on the GUI thread: every change lets the
// window's messages run, so that it repaints and its Cancel button works.
#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quorvel {

// Made for one use. GUI thread only. Texts are UTF-8.
class TFrmProgressBar : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmProgressBar(QWidget* Parent = nullptr);

  // Percent, clamped to 0 .. 100; then pending messages are processed.
  void SetPosition(int32_t Percent);
  int32_t Position() const;
  // Shows Text, then processes pending messages.
  void SetMessage(const std::string& Text);
  bool Cancelled() const { return FCancelled; }

  QPushButton* BtnCancel;
  QLabel* LblMessage;
  QProgressBar* ProgressBar;

 private:
  void BtnCancelClick();

  bool FCancelled = false;
};

}  // namespace quorvel

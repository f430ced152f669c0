// The two small windows the checker window shows while it works: the progress of an EDF+
// check with its Cancel button, and the wait until a recording's background annotation
// loading has ended. Both are shown as if modal (every other window of the program takes
// no input) while the caller keeps running its own loop.
#pragma once

#include <QDialog>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quorvel {

// Made for one use. GUI thread only. Texts are UTF-8.
class TCheckProgressWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TCheckProgressWindow(QWidget* Parent = nullptr);

  void SetDescription(const std::string& Text);
  std::string Description() const;
  void SetCurrentStage(const std::string& Text);
  std::string CurrentStage() const;
  // Percent, kept within 0 .. 100.
  void SetPosition(int Percent);
  int Position() const;
  bool Cancelled() const { return FCancelled; }

  // Called when Cancel is pressed.
  std::function<void()> OnCancel;

  QLabel* LblDescription;
  QLabel* LblCurrentStage;
  QProgressBar* ProgressBar;
  QPushButton* BtnCancel;

 protected:
  // Closing the window by its frame counts as Cancel; the owner closes it at the end.
  void reject() override;

 private:
  void BtnCancelClick();

  bool FCancelled = false;
};

// Made for one use. GUI thread only. Texts are UTF-8.
class TCheckWaitWindow : public QDialog {
  Q_OBJECT

 public:
  explicit TCheckWaitWindow(QWidget* Parent = nullptr);

  void SetMessage(const std::string& Text);
  std::string Message() const;
  bool Cancelled() const { return FCancelled; }

  QLabel* LblMessage;
  QPushButton* BtnCancel;

 protected:
  void reject() override;

 private:
  bool FCancelled = false;
};

}  // namespace quorvel

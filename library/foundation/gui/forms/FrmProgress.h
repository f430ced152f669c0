// A progress window with a bar, the current stage, a description and a Cancel button
// that tells its owner through OnCancel.
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <string>

class QLabel;
class QProgressBar;
class QPushButton;

namespace quorvel {

// Made for one use. GUI thread only. Texts are UTF-8.
class TFrmProgress : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmProgress(QWidget* Parent = nullptr);

  std::string CurrentStage() const;
  void SetCurrentStage(const std::string& Text);
  std::string Description() const;
  void SetDescription(const std::string& Text);
  // Percent, kept within 0 .. 100.
  int32_t Position() const;
  void SetPosition(int32_t Percent);
  bool Cancelled() const { return FCancelled; }

  // Called with the window when Cancel is pressed.
  std::function<void(TFrmProgress&)> OnCancel;

  QProgressBar* ProgressBar;
  QLabel* LblProgress;
  QLabel* LblCurrentStage;
  QLabel* LblDescription;
  QPushButton* BtnCancel;

 private:
  void BtnCancelClick();

  bool FCancelled = false;
};

}  // namespace quorvel

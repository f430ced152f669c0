// The wait window: an animation, a message, the file being worked on and a Cancel
// button that the working loop polls. Shown with ShowFormDisablingOthers while the caller
// keeps running its own loop.
#pragma once

#include <QDialog>
#include <string>

#include "foundation/gui/forms/Animate.h"

class QLabel;
class QPushButton;

namespace quorvel {

// Made for one use. GUI thread only. Texts are UTF-8.
class TFrmWait : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmWait(QWidget* Parent = nullptr);

  // Plays a standard animation, centred; aviNone stops it.
  void SetAnimation(TCommonAVI Kind);
  void UseHourGlassAnimation();
  void SetMessage(const std::string& Text);
  // Shows Path shortened to the width of the message label minus 20 pixels.
  void SetFileName(const std::string& Path);

  const std::string& Message() const { return FMessage; }
  const std::string& FileName() const { return FFileName; }
  bool Cancelled() const { return FCancelled; }

  TAnimate* Animate;
  QLabel* LblMessage;
  QLabel* LblFilename;
  QPushButton* BtnCancel;

 private:
  void FormCreate();
  void BtnCancelClick();

  std::string FMessage;
  std::string FFileName;
  bool FCancelled = false;
};

}  // namespace quorvel

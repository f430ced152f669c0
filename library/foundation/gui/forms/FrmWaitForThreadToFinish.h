// A modal wait for a worker thread: closes with mrOk once the thread has ended, with
// mrCancel when the user presses Cancel. The window's messages keep running while it waits.
#pragma once

#include <QDialog>
#include <string>

#include "foundation/MessagePump.h"

class QLabel;
class QPushButton;
class QWidget;

namespace quorvel {

// Made for one use: set the thread's handle, then exec(). GUI thread only.
class TFrmWaitForThreadToFinish : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmWaitForThreadToFinish(QWidget* Parent = nullptr);

  // The handle that is set when the thread ends (TThread::Handle()); an invalid handle
  // counts as a thread that has ended.
  void SetThread(const TWaitHandle& Handle) { FThread = Handle; }
  // Shows Text; the window fits it.
  void SetMessage(const std::string& Text);
  bool Cancelled() const { return FCancelled; }

  QWidget* pnlBottom;
  QPushButton* BtnCancel;
  QWidget* pnlClient;
  QLabel* LblTheMessage;

 protected:
  void showEvent(QShowEvent* Event) override;

 private:
  void FormActivate();
  void BtnCancelClick();

  TWaitHandle FThread;
  bool FCancelled = false;
  bool FActivated = false;
};

}  // namespace quorvel

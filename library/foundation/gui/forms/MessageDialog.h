// The program's standard message dialog: a Qt message box built from a prompt (icon,
// caption, buttons), shown modally, closing itself with mrOk when the prompt has a
// time-out. The Qt prompter shows every message box through it.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/Prompter.h"

class QDialog;
class QTimer;
class QWidget;

namespace quorvel {

// Qt's standard buttons for a set of prompt buttons (OK when there is none), and the modal
// result of a Qt button.
QMessageBox::StandardButtons QtButtonsOf(TMsgDlgButtons Buttons);
TModalResult ModalResultOfQtButton(QMessageBox::StandardButton Button);
// The caption of a box: the given one, else the application's name, else "Quorvel".
QString BoxCaption(const std::string& Caption);

// The message box of a prompt, not yet shown. Texts are UTF-8.
std::unique_ptr<QMessageBox> CreateMessageDialog(const TPrompt& Prompt, QWidget* Parent);
// Shows the prompt's box modally and returns the modal result of the button chosen, or
// mrOk when its time-out passed first.
TModalResult ExecuteMessageDialog(const TPrompt& Prompt, QWidget* Parent);

// Closes a modal dialog with mrOk after a time-out. The timer belongs to the form; the
// form is not owned. GUI thread only.
class TAutoCloseDlgHandler {
 public:
  // Milliseconds; 0 or less: no time-out. Also changes the timer of an attached form.
  void SetTimeout(int32_t Ms);
  // Attaches the form and gives it a timer with the stored time-out.
  void SetForm(QDialog* Form);
  // Starts the timer and shows the form modally; returns its result (mrOk after the
  // time-out, mrNone without a form).
  int Execute();
  bool TimedOut() const { return FTimedOut; }

 private:
  QPointer<QDialog> FForm;
  QPointer<QTimer> FTimer;
  int32_t FTimeoutMs = 0;
  bool FTimedOut = false;
};

}  // namespace quorvel

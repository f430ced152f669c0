// Message boxes of prompts and the handler that closes a dialog after a time-out.
#include "foundation/gui/forms/DialogPlacement.h"
#include "foundation/gui/forms/MessageDialog.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <utility>

namespace quorvel {

namespace {

// Turns a prompt into a QMessageBox, runs it with an optional time-out and translates the pressed
// button back into a modal result. ButtonMap serves the button set, the captions and the default
// button. The way back is a switch, since the table leads both mbAll and mbYesToAll to YesToAll
// and cannot be inverted. ExecuteMessageDialog joins the parts: it builds the box, attaches it to
// a TAutoCloseDlgHandler and reads the handler's outcome.
const std::pair<TMsgDlgButtons, QMessageBox::StandardButton> ButtonMap[] = {
    {mbYes, QMessageBox::Yes},           {mbNo, QMessageBox::No},        {mbOK, QMessageBox::Ok},
    {mbCancel, QMessageBox::Cancel},     {mbAbort, QMessageBox::Abort},  {mbRetry, QMessageBox::Retry},
    {mbIgnore, QMessageBox::Ignore},     {mbAll, QMessageBox::YesToAll}, {mbNoToAll, QMessageBox::NoToAll},
    {mbYesToAll, QMessageBox::YesToAll}, {mbHelp, QMessageBox::Help},    {mbClose, QMessageBox::Close},
};

QMessageBox::Icon IconOf(TMsgDlgType Type) {
  switch (Type) {
    case TMsgDlgType::mtWarning: return QMessageBox::Warning;
    case TMsgDlgType::mtError: return QMessageBox::Critical;
    case TMsgDlgType::mtInformation: return QMessageBox::Information;
    case TMsgDlgType::mtConfirmation: return QMessageBox::Question;
    case TMsgDlgType::mtCustom: return QMessageBox::NoIcon;
  }
  return QMessageBox::NoIcon;
}

}  // namespace

QString BoxCaption(const std::string& Caption) {
  if (!Caption.empty()) return QString::fromStdString(Caption);
  return QApplication::applicationName().isEmpty() ? QStringLiteral("Quorvel") : QApplication::applicationName();
}

QMessageBox::StandardButtons QtButtonsOf(TMsgDlgButtons Buttons) {
  QMessageBox::StandardButtons Result;
  for (const auto& [Ours, Qt] : ButtonMap) {
    // "All" shares Qt's Yes-to-all button; it answers mrAll when Yes to all is not offered.
    if ((Buttons & Ours) != 0) Result |= Qt;
  }
  if (Result == QMessageBox::NoButton) Result = QMessageBox::Ok;
  return Result;
}

TModalResult ModalResultOfQtButton(QMessageBox::StandardButton Button) {
  switch (Button) {
    case QMessageBox::Yes: return mrYes;
    case QMessageBox::No: return mrNo;
    case QMessageBox::Ok: return mrOk;
    case QMessageBox::Cancel: return mrCancel;
    case QMessageBox::Abort: return mrAbort;
    case QMessageBox::Retry: return mrRetry;
    case QMessageBox::Ignore: return mrIgnore;
    case QMessageBox::YesToAll: return mrYesToAll;
    case QMessageBox::NoToAll: return mrNoToAll;
    case QMessageBox::Help: return mrHelp;
    case QMessageBox::Close: return mrClose;
    // A value that is none of the buttons above counts as a cancelled prompt.
    default: return mrCancel;
  }
}

std::unique_ptr<QMessageBox> CreateMessageDialog(const TPrompt& Prompt, QWidget* Parent) {
  auto Box = std::make_unique<QMessageBox>(IconOf(Prompt.Type), BoxCaption(Prompt.Caption),
                                           QString::fromStdString(Prompt.Text), QtButtonsOf(Prompt.Buttons), Parent);
  Box->setObjectName("MessageDlg");
  for (const auto& [Button, Caption] : Prompt.ButtonCaptions) {
    for (const auto& [Ours, Qt] : ButtonMap) {
      // A caption for a button that the box does not have is skipped. mbAll and mbYesToAll reach
      // the same Qt button, so if both have captions, the one visited later stays.
      if (Ours == Button && Box->button(Qt) != nullptr) Box->button(Qt)->setText(QString::fromStdString(Caption));
    }
  }
  // A default that the prompt does not offer is ignored. If several bits are set, the order of
  // ButtonMap decides: mbYes and mbNo together make Yes the default.
  if ((Prompt.DefaultButton & Prompt.Buttons) != 0) {
    for (const auto& [Ours, Qt] : ButtonMap) {
      if ((Prompt.DefaultButton & Ours) != 0 && Box->button(Qt) != nullptr) {
        Box->setDefaultButton(Qt);
        break;
      }
    }
  }
  return Box;
}

TModalResult ExecuteMessageDialog(const TPrompt& Prompt, QWidget* Parent) {
  const std::unique_ptr<QMessageBox> Box = CreateMessageDialog(Prompt, Parent);
  TAutoCloseDlgHandler Handler;
  Handler.SetTimeout(Prompt.TimeoutMs);
  Handler.SetForm(Box.get());
  const int Answer = Handler.Execute();
  // Checked before the translation: after a time-out Answer holds mrOk, which is a modal result
  // and not one of Qt's button values.
  if (Handler.TimedOut()) return mrOk;
  const TModalResult Result = ModalResultOfQtButton(static_cast<QMessageBox::StandardButton>(Answer));
  // Yes plus All answers mrAll here; once mbYesToAll is offered as well, the shared button answers
  // mrYesToAll.
  if (Result == mrYesToAll && (Prompt.Buttons & mbYesToAll) == 0 && (Prompt.Buttons & mbAll) != 0) return mrAll;
  return Result;
}

void TAutoCloseDlgHandler::SetTimeout(int32_t Ms) {
  FTimeoutMs = Ms;
  if (FTimer) FTimer->setInterval(Ms > 0 ? Ms : 0);
}

void TAutoCloseDlgHandler::SetForm(QDialog* Form) {
  // The old timer is a child of the former form and would still close whatever form is attached
  // now. If that form has been destroyed, its timer went with it and the QPointer is already null.
  if (FTimer) delete FTimer.data();
  FForm = Form;
  if (Form == nullptr) return;
  auto* Timer = new QTimer(Form);
  Timer->setObjectName("AutoCloseTimer");
  Timer->setSingleShot(true);
  Timer->setInterval(FTimeoutMs > 0 ? FTimeoutMs : 0);
  // The lambda holds this, so the handler must stay at its address and live as long as the timer
  // can fire.
  QObject::connect(Timer, &QTimer::timeout, Form, [this, Timer] {
    Timer->stop();
    FTimedOut = true;
    if (FForm) FForm->done(mrOk);
  });
  FTimer = Timer;
}

int TAutoCloseDlgHandler::Execute() {
  if (!FForm) return mrNone;
  // Cleared for each run, so that an earlier time-out does not colour the next answer.
  FTimedOut = false;
  if (FTimer && FTimeoutMs > 0) FTimer->start();
  int Result = mrNone;
  {
    const TModalDialogPlacement Placement(*FForm);
    Result = FForm->exec();
  }
  // If the user answered first, the timer is still running and would later report a time-out for a
  // finished dialog. The pointer is null if the form was destroyed meanwhile.
  if (FTimer) FTimer->stop();
  return Result;
}

}  // namespace quorvel

// Message boxes and text prompts as Qt dialogs.
#include "platform/qt/QtPrompter.h"

#include <QApplication>
#include <QInputDialog>
#include <utility>

namespace quorvel {

namespace {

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

QString CaptionOf(const std::string& Caption) {
  if (!Caption.empty()) return QString::fromStdString(Caption);
  return QApplication::applicationName().isEmpty() ? QStringLiteral("Quorvel") : QApplication::applicationName();
}

}  // namespace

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
    default: return mrCancel;
  }
}

TModalResult TQtPrompter::MessageDlg(const TPrompt& Prompt) {
  QMessageBox Box(IconOf(Prompt.Type), CaptionOf(Prompt.Caption), QString::fromStdString(Prompt.Text),
                  QtButtonsOf(Prompt.Buttons), FParent);
  const auto Button = static_cast<QMessageBox::StandardButton>(Box.exec());
  const TModalResult Result = ModalResultOfQtButton(Button);
  if (Result == mrYesToAll && (Prompt.Buttons & mbYesToAll) == 0 && (Prompt.Buttons & mbAll) != 0) return mrAll;
  return Result;
}

bool TQtPrompter::InputQuery(const std::string& Caption, const std::string& Label, std::string& Value) {
  bool Ok = false;
  const QString Answer = QInputDialog::getText(FParent, CaptionOf(Caption), QString::fromStdString(Label),
                                               QLineEdit::Normal, QString::fromStdString(Value), &Ok);
  if (Ok) Value = Answer.toStdString();
  return Ok;
}

}  // namespace quorvel

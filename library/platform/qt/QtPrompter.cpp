// Message boxes and text prompts as Qt dialogs.
#include "platform/qt/QtPrompter.h"

#include <QInputDialog>

namespace quorvel {

TModalResult TQtPrompter::MessageDlg(const TPrompt& Prompt) { return ExecuteMessageDialog(Prompt, FParent); }

bool TQtPrompter::InputQuery(const std::string& Caption, const std::string& Label, std::string& Value) {
  bool Ok = false;
  // Labels break lines as the boxes' texts do ("\r\n"); the label shows "\n" alone.
  const QString Text = QString::fromStdString(Label).replace("\r\n", "\n");
  const QString Answer =
      QInputDialog::getText(FParent, BoxCaption(Caption), Text, QLineEdit::Normal, QString::fromStdString(Value), &Ok);
  if (Ok) Value = Answer.toStdString();
  return Ok;
}

}  // namespace quorvel

// The prompter of the GUI program: message boxes and text prompts as Qt dialogs, with
// the button sets of the core's prompts mapped to Qt's standard buttons.
#pragma once

#include <QMessageBox>

#include "foundation/Prompter.h"

class QWidget;

namespace quorvel {

// Qt's standard buttons for a set of prompt buttons, and the modal result of a Qt button.
QMessageBox::StandardButtons QtButtonsOf(TMsgDlgButtons Buttons);
TModalResult ModalResultOfQtButton(QMessageBox::StandardButton Button);

// GUI thread only. Texts are UTF-8.
class TQtPrompter final : public IPrompter {
 public:
  explicit TQtPrompter(QWidget* Parent = nullptr) : FParent(Parent) {}
  TModalResult MessageDlg(const TPrompt& Prompt) override;
  bool InputQuery(const std::string& Caption, const std::string& Label, std::string& Value) override;

 private:
  QWidget* FParent;
};

}  // namespace quorvel

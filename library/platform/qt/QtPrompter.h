// The prompter of the GUI program: message boxes (through the foundation's standard
// message dialog, which also closes boxes with a time-out) and text prompts as Qt dialogs.
#pragma once

#include "foundation/Prompter.h"
#include "foundation/gui/forms/MessageDialog.h"

class QWidget;

namespace quorvel {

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

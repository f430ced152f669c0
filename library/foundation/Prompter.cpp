// The installed prompter, its non-interactive default and the scripted prompter of tests.
#include "foundation/Prompter.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include "foundation/Exceptions.h"

namespace quorvel {

namespace {

// Answers without asking: the way out a user would take by closing the box.
class TDefaultPrompter final : public IPrompter {
 public:
  TModalResult MessageDlg(const TPrompt& Prompt) override {
    std::cerr << (Prompt.Caption.empty() ? std::string("Quorvel") : Prompt.Caption) << ": " << Prompt.Text << '\n';
    // Tested before the buttons, so a timed box yields mrOk even if it offers no OK button.
    if (Prompt.TimeoutMs > 0) return mrOk;
    // The first offered button in this order wins: mbYesNo (3) has no Cancel bit and gives mrNo,
    // mbOKCancel (12) gives mrCancel.
    for (TMsgDlgButtons Button : {mbCancel, mbNo, mbOK}) {
      if ((Prompt.Buttons & Button) != 0) return ModalResultOfButton(Button);
    }
    // Only boxes without Cancel, No and OK get here; the lowest set bit decides, so mbAbort |
    // mbRetry (16 | 32) gives mrAbort.
    for (TMsgDlgButtons Button = 1; Button != 0 && Button <= mbClose; Button <<= 1) {
      if ((Prompt.Buttons & Button) != 0) return ModalResultOfButton(Button);
    }
    return mrCancel;
  }
  bool InputQuery(const std::string&, const std::string&, std::string&) override { return false; }
};

TDefaultPrompter DefaultPrompter;
// Not owned; null selects DefaultPrompter.
IPrompter* Installed = nullptr;

}  // namespace

// Matches exactly one bit: a combination such as mbYesNo (3) equals no case and gives mrNone.
TModalResult ModalResultOfButton(TMsgDlgButtons Button) {
  switch (Button) {
    case mbYes: return mrYes;
    case mbNo: return mrNo;
    case mbOK: return mrOk;
    case mbCancel: return mrCancel;
    case mbAbort: return mrAbort;
    case mbRetry: return mrRetry;
    case mbIgnore: return mrIgnore;
    case mbAll: return mrAll;
    case mbNoToAll: return mrNoToAll;
    case mbYesToAll: return mrYesToAll;
    case mbHelp: return mrHelp;
    case mbClose: return mrClose;
    default: return mrNone;
  }
}

void SetPrompter(IPrompter* Prompter) { Installed = Prompter; }

// Looked up anew for each prompt, so a newly installed prompter serves from the next call on.
IPrompter& Prompter() { return Installed != nullptr ? *Installed : DefaultPrompter; }

TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, const std::string& Caption) {
  return Prompter().MessageDlg(TPrompt{Type, Caption, Text, Buttons, 0});
}

TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, const std::string& Caption,
                        TMsgDlgButtons DefaultButton) {
  return Prompter().MessageDlg(TPrompt{Type, Caption, Text, Buttons, 0, DefaultButton});
}

void ShowMessage(const std::string& Text) { MessageDlg(Text, TMsgDlgType::mtCustom, mbOK); }

bool MayOverwriteFile(const std::string& FileName) {
  std::error_code Error;
  // symlink_status does not follow links, so a link to a missing target still counts as something
  // that would be replaced.
  if (!std::filesystem::exists(std::filesystem::symlink_status(FileName, Error))) return true;
  // Any answer but mrYes keeps the file; the default prompter answers mrNo here, so nothing is
  // overwritten unasked.
  return MessageDlg(
             "There already is a file named\r\n\r\n\"" + FileName + "\"\r\n\r\nDo you want to overwrite this file?",
             TMsgDlgType::mtConfirmation, mbYesNo, "Overwrite file") == mrYes;
}

TModalResult MessageDlgTimeout(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, int32_t TimeoutMs) {
  return Prompter().MessageDlg(TPrompt{Type, "", Text, Buttons, TimeoutMs});
}

TModalResult TScriptedPrompter::MessageDlg(const TPrompt& Prompt) {
  // Recorded before the script is checked, so that an unexpected prompt can still be inspected
  // after the exception.
  Prompts.push_back(Prompt);
  if (Answers.empty()) throw EProgram("Unexpected prompt: " + Prompt.Text);
  const TModalResult Answer = Answers.front();
  Answers.pop_front();
  return Answer;
}

bool TScriptedPrompter::InputQuery(const std::string& Caption, const std::string& Label, std::string& Value) {
  InputPrompts.push_back(TPrompt{TMsgDlgType::mtCustom, Caption, Label, mbOKCancel, 0});
  if (InputAnswers.empty()) throw EProgram("Unexpected text prompt: " + Label);
  const TInputAnswer Answer = InputAnswers.front();
  InputAnswers.pop_front();
  // A declined answer leaves the caller's Value alone, as IPrompter requires.
  if (Answer.Accept) Value = Answer.Value;
  return Answer.Accept;
}

// FPrevious is saved in the initialiser, before SetPrompter overwrites Installed. It may be null,
// which later restores the default. Nested guards must end in reverse order.
TScopedPrompter::TScopedPrompter(IPrompter& Prompter) : FPrevious(Installed) { SetPrompter(&Prompter); }

TScopedPrompter::~TScopedPrompter() { SetPrompter(FPrevious); }

}  // namespace quorvel

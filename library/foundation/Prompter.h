// The one way in which any part of the program asks the user something: message boxes,
// questions and text prompts go through the installed prompter. The GUI installs a
// Qt prompter; tests install a scripted one that answers from a list and records every
// caption and text, so that they can assert the exact wording.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

namespace quorvel {

// The kind of a message box (its icon).
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };

// The buttons a message box offers, as a set of bits.
using TMsgDlgButtons = uint32_t;
inline constexpr TMsgDlgButtons mbYes = 1u << 0;
inline constexpr TMsgDlgButtons mbNo = 1u << 1;
inline constexpr TMsgDlgButtons mbOK = 1u << 2;
inline constexpr TMsgDlgButtons mbCancel = 1u << 3;
inline constexpr TMsgDlgButtons mbAbort = 1u << 4;
inline constexpr TMsgDlgButtons mbRetry = 1u << 5;
inline constexpr TMsgDlgButtons mbIgnore = 1u << 6;
inline constexpr TMsgDlgButtons mbAll = 1u << 7;
inline constexpr TMsgDlgButtons mbNoToAll = 1u << 8;
inline constexpr TMsgDlgButtons mbYesToAll = 1u << 9;
inline constexpr TMsgDlgButtons mbHelp = 1u << 10;
inline constexpr TMsgDlgButtons mbClose = 1u << 11;
inline constexpr TMsgDlgButtons mbYesNo = mbYes | mbNo;
inline constexpr TMsgDlgButtons mbYesNoCancel = mbYes | mbNo | mbCancel;
inline constexpr TMsgDlgButtons mbOKCancel = mbOK | mbCancel;

// The answer of a prompt (the modal results of the dialogs).
using TModalResult = int32_t;
inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
inline constexpr TModalResult mrAbort = 3;
inline constexpr TModalResult mrRetry = 4;
inline constexpr TModalResult mrIgnore = 5;
inline constexpr TModalResult mrYes = 6;
inline constexpr TModalResult mrNo = 7;
inline constexpr TModalResult mrClose = 8;
inline constexpr TModalResult mrHelp = 9;
inline constexpr TModalResult mrAll = 12;
inline constexpr TModalResult mrNoToAll = 13;
inline constexpr TModalResult mrYesToAll = 14;

// The modal result that a button gives (mrNone for no or several buttons).
TModalResult ModalResultOfButton(TMsgDlgButtons Button);

// One question put to the user. An empty caption means the program's title. A box with
// a time-out closes itself with mrOk when TimeoutMs milliseconds pass unanswered.
struct TPrompt {
  TMsgDlgType Type = TMsgDlgType::mtInformation;
  std::string Caption;
  std::string Text;
  TMsgDlgButtons Buttons = mbOK;
  int32_t TimeoutMs = 0;
  // The button that Enter presses (one of Buttons); 0: the box's own choice.
  TMsgDlgButtons DefaultButton = 0;
  // Captions that replace the standard ones of these buttons, for a box whose choices are not yes or no (a
  // button the box does not offer is passed over).
  std::vector<std::pair<TMsgDlgButtons, std::string>> ButtonCaptions = {};
};

// GUI thread only.
class IPrompter {
 public:
  virtual ~IPrompter() = default;
  // Shows a message box and returns the modal result of the button chosen.
  virtual TModalResult MessageDlg(const TPrompt& Prompt) = 0;
  // Asks for a text; Value holds the default on entry and the answer on return. False
  // when the user cancels (Value unchanged).
  virtual bool InputQuery(const std::string& Caption, const std::string& Label, std::string& Value) = 0;
};

// Installs the prompter of the process; null restores the default one, which asks nobody:
// it writes the text to the standard error stream and answers as if the user had closed
// the box (Cancel, else No, else OK, else the first button; a box with a time-out as if
// the time had passed), and cancels text prompts.
// The prompter must outlive its installation.
void SetPrompter(IPrompter* Prompter);
IPrompter& Prompter();

// Shorthands for the installed prompter.
TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons,
                        const std::string& Caption = "");
// The same with the button that Enter presses.
TModalResult MessageDlg(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, const std::string& Caption,
                        TMsgDlgButtons DefaultButton);
void ShowMessage(const std::string& Text);
// The one question before an output replaces what stands at its name (a file, or a link,
// also one that leads nowhere): "There already is a file named\r\n\r\n"<name>"\r\n\r\nDo you
// want to overwrite this file?" (caption "Overwrite file", Yes and No). True when nothing
// stands there or the answer is Yes.
bool MayOverwriteFile(const std::string& FileName);
// A message box that closes itself with mrOk after TimeoutMs milliseconds (an analysis
// reports success with an information box that closes after 1000 ms).
TModalResult MessageDlgTimeout(const std::string& Text, TMsgDlgType Type, TMsgDlgButtons Buttons, int32_t TimeoutMs);

// A prompter for tests: records every prompt and answers from a script. A prompt with an
// empty script raises EProgram, so that an unexpected question fails the test.
class TScriptedPrompter final : public IPrompter {
 public:
  struct TInputAnswer {
    bool Accept = true;
    std::string Value;
  };

  TModalResult MessageDlg(const TPrompt& Prompt) override;
  bool InputQuery(const std::string& Caption, const std::string& Label, std::string& Value) override;

  std::deque<TModalResult> Answers;
  std::deque<TInputAnswer> InputAnswers;
  std::vector<TPrompt> Prompts;
  // Caption and label of every text prompt, as a TPrompt of kind mtCustom.
  std::vector<TPrompt> InputPrompts;
};

// Installs a prompter for the lifetime of the guard and restores the previous one.
class TScopedPrompter {
 public:
  explicit TScopedPrompter(IPrompter& Prompter);
  ~TScopedPrompter();
  TScopedPrompter(const TScopedPrompter&) = delete;
  TScopedPrompter& operator=(const TScopedPrompter&) = delete;

 private:
  IPrompter* FPrevious;
};

}  // namespace quorvel

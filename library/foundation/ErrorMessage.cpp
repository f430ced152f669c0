// The error collection's operations.
#include "foundation/ErrorMessage.h"

namespace quorvel {

// Collects messages in order and raises the flag with them. The adding methods all end in Add,
// which keeps HasErrors in step with FMessages; Clear resets both.
void TErrorMessage::Add(const std::string& Msg, int32_t Code) {
  FMessages.push_back({Msg, Code});
  HasErrors = true;
}

void TErrorMessage::AddAndFail(const std::string& Msg, bool& Success) {
  Add(Msg, 0);
  Success = false;
}

// The text is formatted before Add runs, so an exception from Format leaves the collection
// unchanged.
void TErrorMessage::AddFmt(std::string_view Fmt, std::initializer_list<TVarRec> Args, int32_t Code) {
  Add(Format(Fmt, Args), Code);
}

void TErrorMessage::AddFmtSettings(std::string_view Fmt, std::initializer_list<TVarRec> Args, int32_t Code,
                                   const TFormatSettings& FormatSettings) {
  Add(Format(Fmt, Args, FormatSettings), Code);
}

// Success is never set to true, so one flag can pass through a run of checks and each failure is
// collected.
void TErrorMessage::Check(bool Condition, bool& Success, const std::string& Msg, int32_t Code) {
  if (!Condition) {
    Success = false;
    Add(Msg, Code);
  }
}

void TErrorMessage::AddAndRaise(const std::string& Msg, int32_t Code) { AddAndRaiseClass(ExceptionClass, Msg, Code); }

void TErrorMessage::AddAndRaiseClass(ExceptionClassRef ExceptionType, const std::string& Msg, int32_t Code) {
  // Must come before the raise, which does not return.
  Add(Msg, Code);
  RaiseExceptionClass(ExceptionType, Msg);
}

// HasCode(0) finds messages without a code, which GetCodes leaves out.
bool TErrorMessage::HasCode(int32_t Code) const {
  for (const TMessage& M : FMessages) {
    if (M.Code == Code) return true;
  }
  return false;
}

TDynIntegerArray TErrorMessage::GetCodes() const {
  TDynIntegerArray Codes;
  for (const TMessage& M : FMessages) {
    if (M.Code > 0) Codes.push_back(M.Code);
  }
  return Codes;
}

std::string TErrorMessage::GetText() const {
  std::string Text;
  for (const TMessage& M : FMessages) {
    Text += M.Text;
    Text += "\r\n";
  }
  return Text;
}

// ExceptionClass is kept.
void TErrorMessage::Clear() {
  FMessages.clear();
  HasErrors = false;
}

void TErrorMessage::Assign(const TErrorMessage& Source) {
  if (&Source == this) return;
  FMessages = Source.FMessages;
  HasErrors = Source.HasErrors;
  ExceptionClass = Source.ExceptionClass;
}

}  // namespace quorvel

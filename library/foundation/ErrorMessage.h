// The error collection through which operations on user data report what went
// wrong: an ordered list of messages with integer codes and a HasErrors flag. An
// operation returns false and leaves its messages here; the caller tests the codes
// and shows the text. Only AddAndRaise and AddAndRaiseClass raise.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/Exceptions.h"
#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/Root.h"

namespace quorvel {

class TErrorMessage : public TObject {
 public:
  struct TMessage {
    std::string Text;
    int32_t Code = 0;  // 0 means no code
  };

  TErrorMessage() = default;

  // The class that AddAndRaise raises; none (the base class) after creation.
  ExceptionClassRef ExceptionClass = nullptr;
  // Set by every addition, cleared by Clear.
  bool HasErrors = false;

  void Add(const std::string& Msg, int32_t Code = 0);
  // Add(Msg, 0) and Success := false.
  void AddAndFail(const std::string& Msg, bool& Success);
  // Adds the text formatted with the user's default settings.
  void AddFmt(std::string_view Fmt, std::initializer_list<TVarRec> Args, int32_t Code = 0);
  void AddFmtSettings(std::string_view Fmt, std::initializer_list<TVarRec> Args, int32_t Code,
                      const TFormatSettings& FormatSettings);
  // When Condition is false: Success := false and Add(Msg, Code); when true nothing changes.
  void Check(bool Condition, bool& Success, const std::string& Msg, int32_t Code = 0);
  // Adds, then raises ExceptionClass (the base class when none) with Msg. The message
  // stays in the collection.
  [[noreturn]] void AddAndRaise(const std::string& Msg, int32_t Code = 0);
  [[noreturn]] void AddAndRaiseClass(ExceptionClassRef ExceptionType, const std::string& Msg, int32_t Code = 0);

  bool HasCode(int32_t Code) const;
  // The codes greater than 0, in message order (repeated codes repeated).
  TDynIntegerArray GetCodes() const;
  // Every message followed by "\r\n"; empty for no messages.
  std::string GetText() const;
  void Clear();
  // Copies the messages with their codes, HasErrors and ExceptionClass (replacing, not appending).
  void Assign(const TErrorMessage& Source);

  size_t Count() const { return FMessages.size(); }
  const TMessage& Message(size_t Index) const { return FMessages.at(Index); }

 private:
  std::vector<TMessage> FMessages;
};

}  // namespace quorvel

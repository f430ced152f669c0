// Formatting of texts from a format string and a list of values, with the format
// letters of the original runtime (%d %u %x %e %f %g %n %p %s, index, width,
// precision and "*"). Numbers follow the given format settings, never the process
// locale, so texts that go into files can use the English settings.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

#include "foundation/Exceptions.h"
#include "foundation/Locale.h"
#include "foundation/Variant.h"

namespace quorvel {

// One value of a Format argument list. Texts are referred to, not copied: the list
// lives only as long as the call.
class TVarRec {
 public:
  enum class TKind { Integer, Float, Text, Pointer, Boolean, Variant };

  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>,
                                         int> = 0>
  TVarRec(T Value)  // NOLINT(google-explicit-constructor): argument lists convert implicitly
      : FKind(TKind::Integer),
        FInt(static_cast<int64_t>(Value)),
        FUnsigned(std::is_unsigned_v<T>),
        FWide(sizeof(T) > 4) {}
  template <typename T, std::enable_if_t<std::is_floating_point_v<T>, int> = 0>
  TVarRec(T Value) : FKind(TKind::Float), FFloat(static_cast<long double>(Value)) {}  // NOLINT
  TVarRec(char Value) : FKind(TKind::Text), FChar(Value), FText(&FChar, 1) {}         // NOLINT
  TVarRec(const char* Value) : FKind(TKind::Text), FText(Value ? Value : "") {}       // NOLINT
  TVarRec(std::string_view Value) : FKind(TKind::Text), FText(Value) {}               // NOLINT
  TVarRec(const std::string& Value) : FKind(TKind::Text), FText(Value) {}             // NOLINT
  TVarRec(const void* Value) : FKind(TKind::Pointer), FPointer(Value) {}              // NOLINT
  TVarRec(bool Value) : FKind(TKind::Boolean), FInt(Value ? 1 : 0) {}                 // NOLINT
  // The variant is referred to, like texts.
  TVarRec(const TVariant& Value) : FKind(TKind::Variant), FVariant(&Value) {}  // NOLINT
  TVarRec(const TVarRec& Other) { *this = Other; }
  TVarRec& operator=(const TVarRec& Other);

  TKind Kind() const { return FKind; }
  int64_t AsInteger() const { return FInt; }
  bool IsUnsigned() const { return FUnsigned; }
  bool IsWide() const { return FWide; }
  long double AsFloat() const { return FFloat; }
  std::string_view AsText() const { return FText; }
  const void* AsPointer() const { return FPointer; }
  bool AsBoolean() const { return FInt != 0; }
  const TVariant& AsVariant() const { return *FVariant; }

 private:
  TKind FKind;
  int64_t FInt = 0;
  bool FUnsigned = false;
  bool FWide = false;
  long double FFloat = 0;
  char FChar = 0;
  std::string_view FText;
  const void* FPointer = nullptr;
  const TVariant* FVariant = nullptr;
};

// Formats with the user's default settings. A format that does not fit its
// arguments raises EConvertError "Format '%s' invalid or incompatible with argument";
// a missing argument raises EConvertError "No argument for format '%s'".
std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args);
std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings);
std::string Format(std::string_view Fmt, const TVarRec* Args, size_t ArgCount, const TFormatSettings& Settings);

}  // namespace quorvel

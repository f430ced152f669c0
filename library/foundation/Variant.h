// A small tagged value (the platform's variant) for the few places that hand
// back a value whose kind depends on the text it came from, and the argument
// record of mixed-kind argument lists.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "foundation/Exceptions.h"

namespace quorvel {

// A value conversion the variant cannot make.
QUORVEL_DECLARE_EXCEPTION(EVariantTypeCastError, Exception);

// Null (std::monostate), a Boolean, a 32- or 64-bit integer, a double or a text.
using TVariant = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string>;

inline bool VarIsNull(const TVariant& V) { return std::holds_alternative<std::monostate>(V); }

// The text of a variant: "" for Null, "True"/"False", integers in decimal,
// doubles in the general format under the user's default settings.
std::string VarToStr(const TVariant& V);

// One argument of a mixed-kind argument list (IntegerArrayOf, StringArrayOf).
class TVarRec {
 public:
  enum class TKind { Integer, Int64, Boolean, Char, Extended, String, Variant, Pointer };

  template <typename T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>,
                                         int> = 0>
  TVarRec(T Value)  // NOLINT(google-explicit-constructor): argument lists convert implicitly
      : FKind(FitsInteger<T>() ? TKind::Integer : TKind::Int64), FInt(static_cast<int64_t>(Value)) {}
  TVarRec(bool Value) : FKind(TKind::Boolean), FInt(Value ? 1 : 0) {}             // NOLINT
  TVarRec(char Value) : FKind(TKind::Char), FText(1, Value) {}                    // NOLINT
  TVarRec(double Value) : FKind(TKind::Extended), FFloat(Value) {}                // NOLINT
  TVarRec(long double Value) : FKind(TKind::Extended), FFloat(Value) {}           // NOLINT
  TVarRec(const char* Value) : FKind(TKind::String), FText(Value) {}              // NOLINT
  TVarRec(std::string Value) : FKind(TKind::String), FText(std::move(Value)) {}   // NOLINT
  TVarRec(std::string_view Value) : FKind(TKind::String), FText(Value) {}         // NOLINT
  TVarRec(TVariant Value) : FKind(TKind::Variant), FVariant(std::move(Value)) {}  // NOLINT
  TVarRec(const void*) : FKind(TKind::Pointer) {}                                 // NOLINT
  TVarRec(std::nullptr_t) : FKind(TKind::Pointer) {}                              // NOLINT

  TKind Kind() const { return FKind; }
  int64_t AsInt64() const { return FInt; }
  long double AsExtended() const { return FFloat; }
  const std::string& AsString() const { return FText; }
  const TVariant& AsVariant() const { return FVariant; }

 private:
  template <typename T>
  static constexpr bool FitsInteger() {
    return std::is_signed_v<T> ? sizeof(T) <= 4 : sizeof(T) < 4;
  }

  TKind FKind;
  int64_t FInt = 0;
  long double FFloat = 0;
  std::string FText;
  TVariant FVariant;
};

}  // namespace quorvel

// The one number formatter and parser of the program. It writes floating-point
// numbers in the general, fixed and "%g" forms the program has always used
// (decimal rounding half away from zero on 18 significant digits) and reads
// numbers under explicit format settings, never through the C locale, so texts
// written into files read back the same on every machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/Locale.h"

namespace quorvel {

// ---------------------------------------------------------------------------
// Decimal digits of a floating-point value
// ---------------------------------------------------------------------------

// A value split into its decimal digits: Value = 0.Digits * 10^Exponent.
// Digits holds at most 18 characters "0".."9", the first one not "0" and
// without trailing zeros; a value that rounds to zero has no digits,
// Exponent 0 and Negative false.
struct TFloatDecimal {
  enum class TKind { Finite, NaN, PositiveInfinity, NegativeInfinity };
  TKind Kind = TKind::Finite;
  bool Negative = false;
  int Exponent = 0;
  std::string Digits;
};

// Rounds Value to at most Precision significant digits (clamped to 1..18) and to
// at most Decimals digits after the decimal point, half away from zero on the
// value's 18 significant digits.
TFloatDecimal FloatToDecimal(long double Value, int Precision, int Decimals);

// ---------------------------------------------------------------------------
// Writing
// ---------------------------------------------------------------------------

enum class TFloatFormat {
  ffGeneral,   // shortest of fixed and exponent form, see FloatToStrF
  ffExponent,  // "-d.ddddE+dd"
  ffFixed,     // "-ddd.dd"
  ffNumber,    // "-d,ddd.dd" (fixed with thousands separators)
};

// Writes Value in the given form under FS (only its DecimalSeparator and, for
// ffNumber, ThousandSeparator are used). Non-finite values give "NAN", "INF" and
// "-INF" in every form.
//  - ffGeneral: Precision significant digits (1..18), trailing zeros removed, the
//    decimal separator only when needed. Fixed notation when the value has at most
//    Precision digits before the decimal point and is at least 0.0001 in magnitude,
//    else exponent notation "1.5E20", "1.5E-7": "E", a minus sign only for negative
//    exponents, at least Digits (0..4) exponent digits.
//  - ffExponent: a mantissa of exactly Precision digits, "E", the exponent's sign
//    ("+" or "-") and at least Digits (0..4) exponent digits.
//  - ffFixed / ffNumber: Digits (0..18) decimals; values with more than Precision
//    digits before the decimal point fall back to the ffGeneral exponent notation.
std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& FS);

// The general form with 15 significant digits and no minimum of exponent digits:
// 0.1 -> "0.1", 1e20 -> "1E20", 1e-5 -> "1E-5".
std::string FloatToStr(long double Value, const TFormatSettings& FS);
// The same under the user's default settings (texts shown to the user only).
std::string FloatToStr(long double Value);

// The "%g" form: the general form with 15 significant digits and at least three
// exponent digits: fixed notation for 0.0001 <= |x| < 1e15, else "1E020",
// "1.5E-005".
std::string FormatFloatG(long double Value, const TFormatSettings& FS);

// The "%.Nf" form: Decimals (0..64) digits after the decimal separator, always
// fixed notation; digits after the 18th significant one are written as "0".
// A value that rounds to zero has no minus sign.
std::string FormatFloatFixed(long double Value, int Decimals, const TFormatSettings& FS);

// Decimal text of an integer (no grouping; locale-independent).
std::string IntToStr(int64_t Value);

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

// Reads a floating-point text under FS: blanks at both ends, an optional sign,
// digits with at most one FS.DecimalSeparator (at least one digit in all), an
// optional exponent ("E" or "e", optional sign, digits). Thousands separators are
// not accepted; a DecimalSeparator of code 0 accepts none. The result is rounded
// correctly to the target type; a value beyond its range fails, a value too small
// for it becomes zero or subnormal. Value is set only on success.
bool TryStrToFloat(std::string_view S, long double& Value, const TFormatSettings& FS);
bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& FS);
// The same under the user's default settings.
bool TryStrToFloat(std::string_view S, long double& Value);
bool TryStrToFloat(std::string_view S, double& Value);

// The value, or EConvertError "'<S>' is not a valid floating point value".
long double StrToFloat(std::string_view S, const TFormatSettings& FS);
long double StrToFloat(std::string_view S);
// The value, or Default.
long double StrToFloatDef(std::string_view S, long double Default, const TFormatSettings& FS);
long double StrToFloatDef(std::string_view S, long double Default);

// Reads an integer text: leading blanks, an optional sign, then decimal digits or
// hexadecimal digits after "$" or "0x"; nothing may follow. Value is set only on
// success, and only when the number lies in the type's range.
bool TryStrToInt(std::string_view S, int32_t& Value);
bool TryStrToInt64(std::string_view S, int64_t& Value);
// The value, or EConvertError "'<S>' is not a valid integer value".
int32_t StrToInt(std::string_view S);
int64_t StrToInt64(std::string_view S);
int32_t StrToIntDef(std::string_view S, int32_t Default);
int64_t StrToInt64Def(std::string_view S, int64_t Default);

// Reads a Boolean text: a number (English settings; not zero is true) or "True" or
// "False" in any case. Value is set only on success.
bool TryStrToBool(std::string_view S, bool& Value);
// The value, or EConvertError "'<S>' is not a valid boolean value".
bool StrToBool(std::string_view S);

}  // namespace quorvel

// Number texts: tests for integer and floating-point texts, two ways to write a
// floating-point number into a limited width (fixed-width header fields), and a
// conversion that first guesses the decimal and thousands separators from the
// text itself (user input with a decimal point or comma, with or without
// thousands grouping).
#pragma once

#include <string>
#include <string_view>

#include "foundation/Locale.h"

namespace quorvel {

// S with blanks removed at both ends converts under the user's default settings.
bool IsFloatStr(std::string_view S);
// S converts under FS (no thousands separators).
bool IsFloatStrFS(std::string_view S, const TFormatSettings& FS);
// IsFloatStrFS with the user's default settings carrying these two separators.
bool IsFloatStrSep(std::string_view S, char DecimalSeparator, char ThousandSeparator);

// S with blanks removed at both ends is an integer in -32768..32767,
// -2147483648..2147483647 or 0..65535.
bool IsSmallIntStr(std::string_view S);
bool IsInt32Str(std::string_view S);
bool IsWordStr(std::string_view S);

// A text of |Width| characters (more only when even the shortest exponent form
// does not fit): "0" for |Value| <= 1e-16; else the value with 18 decimals under
// FS without superfluous trailing zeros ("12.5", "3.0"); when that is too long
// the "%g" form under FS; when that is too long the mantissa cut to fit, "E" and
// the exponent ("1.234E11"). Blanks are added before the text when Width < 0,
// after it when Width > 0.
std::string FloatToWidthStr(int Width, const TFormatSettings& FS, long double Value);

// The general-format text with the most significant digits (at most MaxLen) that
// has at most MaxLen characters, under the user's default settings with the given
// separators (code 0 as DecimalSeparator means "."). Raises EConvertError
// "String exceeds max string length" when no precision fits.
std::string FloatToStrMaxLen(long double Value, int MaxLen, char DecimalSeparator, char ThousandSeparator);

// Separator detection on S with blanks removed at both ends. The blank, "+",
// "-", digits and ASCII letters are number characters; every other character is
// a separator candidate. A result of code 0 means none.
char DetectDecimalSeparator(std::string_view S, bool Force, char KnownThousands);
char DetectThousandSeparator(std::string_view S, bool Force, char KnownDecimal);
// True when both separators were found; Decimal and Thousands are always set.
bool DetectNumberSeparators(std::string_view S, char& Decimal, char& Thousands);
// DetectNumberSeparators with FS filling in a missing separator (unless it equals
// the other one); true when both are known.
bool DetectNumberSeparatorsFS(std::string_view S, char& Decimal, char& Thousands, const TFormatSettings& FS);
// DetectDecimalSeparator, or FS's decimal separator when none is found.
char DetectDecimalSeparatorFS(std::string_view S, const TFormatSettings& FS, bool Force);

// Converts S under FS; with Detect, under the separators found in S first (see
// the implementation for the order). Thousands separators found in S are
// accepted where they group the integer part. Value is set only on success.
bool TryStrToFloatDetectFS(std::string_view S, long double& Value, const TFormatSettings& FS, bool Detect);
bool TryStrToFloatDetect(std::string_view S, long double& Value, bool Detect);
bool TryStrToDoubleDetectFS(std::string_view S, double& Value, const TFormatSettings& FS, bool Detect);
bool TryStrToDoubleDetect(std::string_view S, double& Value, bool Detect);
// The value, or EConvertError "'<S>' is not a valid floating point value".
long double StrToFloatDetect(std::string_view S, bool Detect);
// The value, or Default.
long double StrToFloatDetectDef(std::string_view S, bool Detect, long double Default);

}  // namespace quorvel

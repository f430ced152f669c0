// Number texts: integer and float tests, width-limited float texts and the
// separator-guessing float conversion.
#include "foundation/NumberTexts.h"

#include <cmath>

#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

// ---------------------------------------------------------------------------
// Tests
// ---------------------------------------------------------------------------

bool IsFloatStr(std::string_view S) { return IsFloatStrFS(Trim(S), UserDefaultFormatSettings()); }

// S goes to the conversion as it stands. Blank removal happens in IsFloatStr, so callers of this
// form and of IsFloatStrSep pass text they have already trimmed if they want that.
bool IsFloatStrFS(std::string_view S, const TFormatSettings& FS) {
  long double V = 0;
  return TryStrToFloat(S, V, FS);
}

bool IsFloatStrSep(std::string_view S, char DecimalSeparator, char ThousandSeparator) {
  TFormatSettings FS;
  DefaultFormatSettingsWithSeparators(DecimalSeparator, ThousandSeparator, FS);
  return IsFloatStrFS(S, FS);
}

namespace {

// Parsing in 64 bits first lets one range check serve all three tests: "40000" parses, then fails
// IsSmallIntStr but passes IsWordStr. Text that does not parse gives false.
bool IsIntegerStrInRange(std::string_view S, int64_t Min, int64_t Max) {
  int64_t V = 0;
  return TryStrToInt64(Trim(S), V) && V >= Min && V <= Max;
}

}  // namespace

bool IsSmallIntStr(std::string_view S) { return IsIntegerStrInRange(S, -32768, 32767); }
bool IsInt32Str(std::string_view S) { return IsIntegerStrInRange(S, INT32_MIN, INT32_MAX); }
bool IsWordStr(std::string_view S) { return IsIntegerStrInRange(S, 0, 65535); }

// ---------------------------------------------------------------------------
// Writing into a limited width
// ---------------------------------------------------------------------------

std::string FloatToWidthStr(int Width, const TFormatSettings& FS, long double Value) {
  // Widened before abs, because the magnitude of INT_MIN does not fit an int. The sign of Width
  // only picks the padding side further down.
  const size_t W = static_cast<size_t>(std::abs(static_cast<long long>(Width)));
  std::string T;
  if (std::fabs(Value) <= 1e-16L) {
    T = "0";
  } else {
    T = FormatFloatFixed(Value, 18, FS);
    while (T.size() >= 2 && T.back() == '0' && T[T.size() - 2] != FS.DecimalSeparator) T.pop_back();
  }
  // The general form is written under FS as well: the fields this fills are read
  // back with the same settings.
  if (T.size() > W) T = FormatFloatG(Value, FS);
  // Infinity and NaN have no decimal exponent to split off, so they keep the text they have, even
  // when it is longer than W.
  if (T.size() > W && std::isfinite(Value)) {
    // Finds E with 1 <= |Value| / 10^E < 10. For 123456789012 and a width of 8, E is 11, the room
    // for the mantissa is 8 - 2 - 1 = 5, and "1.234" gives "1.234E11". Digits are cut off, not
    // rounded.
    long double A = std::fabs(Value);
    int E = 0;
    while (A / std::pow(10.0L, E) >= 10) ++E;
    while (A / std::pow(10.0L, E) < 1) --E;
    std::string ExpText = IntToStr(E);
    std::string Mantissa = FloatToStr(Value / std::pow(10.0L, E), FS);
    long long Room = static_cast<long long>(W) - static_cast<long long>(ExpText.size()) - 1;
    // The upper bound stops resize from appending NUL characters to a short mantissa; the lower
    // bound stops a negative Room from becoming a huge size_t.
    Mantissa.resize(
        static_cast<size_t>(std::max(0LL, std::min<long long>(Room, static_cast<long long>(Mantissa.size())))));
    T = Mantissa + "E" + ExpText;
  }
  // The sizes are unsigned, so W - T.size() may only be computed under this test.
  if (T.size() < W) {
    if (Width < 0)
      T.insert(0, W - T.size(), ' ');
    else
      T.append(W - T.size(), ' ');
  }
  return T;
}

std::string FloatToStrMaxLen(long double Value, int MaxLen, char DecimalSeparator, char ThousandSeparator) {
  TFormatSettings FS;
  DefaultFormatSettingsWithSeparators(DecimalSeparator == '\0' ? '.' : DecimalSeparator, ThousandSeparator, FS);
  // Lowers the precision until the text fits: 1234.5678 with MaxLen 6 gives "1234.57" at P = 6,
  // which is too long, then "1234.6" at P = 5. A MaxLen below 1 skips the loop and raises.
  for (int P = MaxLen; P >= 1; --P) {
    std::string T = FloatToStrF(Value, TFloatFormat::ffGeneral, P, 0, FS);
    if (static_cast<long long>(T.size()) <= MaxLen) return T;
  }
  throw EConvertError("String exceeds max string length");
}

// ---------------------------------------------------------------------------
// Separator detection
// ---------------------------------------------------------------------------

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Letters count as number characters so that the E of an exponent is not mistaken for a separator.
bool IsNumberChar(char C) {
  return C == ' ' || C == '+' || C == '-' || IsDigit(C) || (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z');
}

// C occurs exactly once, and either at least 4 digits stand directly before it
// or the digits directly after it (counted up to 4) are not exactly 3.
bool IsDecimalSeparatorCandidate(std::string_view S, char C) {
  size_t Pos = S.find(C);
  if (Pos == std::string_view::npos || S.find(C, Pos + 1) != std::string_view::npos) return false;
  size_t Before = 0;
  while (Before < Pos && IsDigit(S[Pos - 1 - Before])) ++Before;
  if (Before >= 4) return true;
  size_t After = 0;
  while (After < 4 && Pos + 1 + After < S.size() && IsDigit(S[Pos + 1 + After])) ++After;
  return After != 3;
}

// Whether C groups the integer part by three: 1 to 3 digits (after an optional
// sign) before the first C, each further C closing a group of exactly 3 digits,
// and at least two separators counted (a walk ending on EndChar counts one).
bool IsThousandsGrouping(std::string_view S, char C, bool& LastGroupOf3, char EndChar) {
  // Cleared first so that every early return reports false. Callers read it even when the result
  // is false: "1,234" has a full last group but only one separator.
  LastGroupOf3 = false;
  size_t i = 0;
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) ++i;
  size_t Lead = 0;
  while (i < S.size() && IsDigit(S[i])) {
    ++i;
    ++Lead;
  }
  if (i >= S.size() || S[i] != C || Lead < 1 || Lead > 3) return false;
  ++i;
  int Separators = 1;
  int Group = 0;
  for (; i < S.size(); ++i) {
    if (IsDigit(S[i])) {
      ++Group;
    } else if (S[i] == C) {
      if (Group != 3) return false;
      ++Separators;
      Group = 0;
    } else {
      // Reaching the known decimal separator confirms the grouping: "1,234.5" with EndChar '.'
      // counts two separators and passes, while without EndChar it counts one.
      if (EndChar != '\0' && S[i] == EndChar) ++Separators;
      break;
    }
  }
  LastGroupOf3 = Group == 3;
  return LastGroupOf3 && Separators >= 2;
}

// Looks at the last character that is not a number character. Once the thousands separator is
// known, any different character there is taken as decimal without the candidate test.
char DetectDecimalSeparatorTrimmed(std::string_view S, bool Force, char KnownThousands) {
  size_t i = S.size();
  while (i > 0 && IsNumberChar(S[i - 1])) --i;
  if (i == 0) return '\0';
  char C = S[i - 1];
  if (KnownThousands != '\0' && C == KnownThousands) return '\0';
  if (IsDecimalSeparatorCandidate(S, C) || KnownThousands != '\0' || Force) return C;
  return '\0';
}

// Looks at the first character that is not a number character, the mirror image of the decimal
// search. Force accepts a single complete group of three.
char DetectThousandSeparatorTrimmed(std::string_view S, bool Force, char KnownDecimal) {
  size_t i = 0;
  while (i < S.size() && IsNumberChar(S[i])) ++i;
  if (i >= S.size()) return '\0';
  char C = S[i];
  // The user's own decimal separator is not accepted as a grouping character, even with Force.
  if (C == UserDefaultFormatSettings().DecimalSeparator) return '\0';
  bool Last3 = false;
  if (IsThousandsGrouping(S, C, Last3, KnownDecimal) || (Force && Last3)) return C;
  return '\0';
}

bool DetectNumberSeparatorsTrimmed(std::string_view S, char& Decimal, char& Thousands) {
  Decimal = DetectDecimalSeparatorTrimmed(S, false, '\0');
  Thousands = DetectThousandSeparatorTrimmed(S, false, Decimal);
  // A thousands separator settles an ambiguous decimal one: in "1,234,567.891" the point fails the
  // candidate test, but the repeated comma identifies it on this second pass.
  if (Decimal == '\0' && Thousands != '\0') Decimal = DetectDecimalSeparatorTrimmed(S, false, Thousands);
  // With both still open, a forced guess is used only as a hint. In "1,234.567", with '.' as the
  // user's decimal separator, the guess ',' makes '.' the decimal, which then confirms ','. For
  // "1,234" nothing confirms the guess and both stay unset.
  if (Decimal == '\0' && Thousands == '\0') {
    char C = DetectThousandSeparatorTrimmed(S, true, '\0');
    if (C != '\0') {
      Decimal = DetectDecimalSeparatorTrimmed(S, false, C);
      Thousands = DetectThousandSeparatorTrimmed(S, false, Decimal);
    }
  }
  return Decimal != '\0' && Thousands != '\0';
}

// The decimal is filled first, so the thousands check compares against the final decimal and the
// two never end up equal through filling. A decimal ',' found in the text blocks a ',' from FS as
// thousands separator.
bool FillFromSettings(char& Decimal, char& Thousands, const TFormatSettings& FS) {
  if (Decimal == '\0' && FS.DecimalSeparator != Thousands) Decimal = FS.DecimalSeparator;
  if (Thousands == '\0' && FS.ThousandSeparator != Decimal) Thousands = FS.ThousandSeparator;
  return Decimal != '\0' && Thousands != '\0';
}

// Converts S under FS with the given separators. Thousands separators that the
// detection found grouping the integer part are removed from it first, since
// the conversion itself accepts no grouping.
template <typename T>
bool ConvertWith(const std::string& S, const TFormatSettings& FS, char Decimal, char Thousands, char DetectedThousands,
                 T& Value) {
  TFormatSettings Use;
  FormatSettingsWithSeparators(FS, Decimal, Thousands, Use);
  // Nothing is stripped unless the separator in use is the one seen grouping the text; one that
  // merely came from settings leaves S untouched.
  if (DetectedThousands == '\0' || Thousands != DetectedThousands) return TryStrToFloat(S, Value, Use);
  // Only the part before the decimal separator is cleaned: "1.234.567,89" becomes "1234567,89".
  // Without a decimal separator the whole text counts as integer part.
  size_t IntegerEnd = Decimal != '\0' ? S.find(Decimal) : std::string::npos;
  if (IntegerEnd == std::string::npos) IntegerEnd = S.size();
  std::string Plain;
  Plain.reserve(S.size());
  for (size_t i = 0; i < S.size(); ++i)
    if (i >= IntegerEnd || S[i] != DetectedThousands) Plain += S[i];
  return TryStrToFloat(Plain, Value, Use);
}

template <typename T>
bool TryDetect(std::string_view Text, T& Value, const TFormatSettings& FS, bool Detect) {
  if (!Detect) return TryStrToFloat(Text, Value, FS);
  std::string S = Trim(Text);
  char Decimal = '\0', Thousands = '\0';
  if (DetectNumberSeparatorsTrimmed(S, Decimal, Thousands))
    return ConvertWith(S, FS, Decimal, Thousands, Thousands, Value);
  // Saved before FillFromSettings can put a settings value into Thousands, so that ConvertWith can
  // tell a found separator from a filled one.
  const char Detected = Thousands;
  if (FillFromSettings(Decimal, Thousands, FS))
    return ConvertWith(S, FS, FS.DecimalSeparator, FS.ThousandSeparator, Detected, Value);
  if (Decimal == '\0' && Thousands == '\0') return false;
  return ConvertWith(S, FS, Decimal, Thousands, Detected, Value);
}

}  // namespace

char DetectDecimalSeparator(std::string_view S, bool Force, char KnownThousands) {
  return DetectDecimalSeparatorTrimmed(Trim(S), Force, KnownThousands);
}

char DetectThousandSeparator(std::string_view S, bool Force, char KnownDecimal) {
  return DetectThousandSeparatorTrimmed(Trim(S), Force, KnownDecimal);
}

bool DetectNumberSeparators(std::string_view S, char& Decimal, char& Thousands) {
  return DetectNumberSeparatorsTrimmed(Trim(S), Decimal, Thousands);
}

// The failed detection still sets both outputs, so the fill starts from whatever was found and not
// from the caller's old values.
bool DetectNumberSeparatorsFS(std::string_view S, char& Decimal, char& Thousands, const TFormatSettings& FS) {
  if (DetectNumberSeparators(S, Decimal, Thousands)) return true;
  return FillFromSettings(Decimal, Thousands, FS);
}

char DetectDecimalSeparatorFS(std::string_view S, const TFormatSettings& FS, bool Force) {
  char C = DetectDecimalSeparator(S, Force, '\0');
  return C != '\0' ? C : FS.DecimalSeparator;
}

bool TryStrToFloatDetectFS(std::string_view S, long double& Value, const TFormatSettings& FS, bool Detect) {
  return TryDetect(S, Value, FS, Detect);
}

bool TryStrToFloatDetect(std::string_view S, long double& Value, bool Detect) {
  return TryDetect(S, Value, UserDefaultFormatSettings(), Detect);
}

// The template is instantiated for double here, so the conversion writes a double directly instead
// of narrowing a long double.
bool TryStrToDoubleDetectFS(std::string_view S, double& Value, const TFormatSettings& FS, bool Detect) {
  return TryDetect(S, Value, FS, Detect);
}

bool TryStrToDoubleDetect(std::string_view S, double& Value, bool Detect) {
  return TryDetect(S, Value, UserDefaultFormatSettings(), Detect);
}

long double StrToFloatDetect(std::string_view S, bool Detect) {
  long double V = 0;
  if (!TryStrToFloatDetect(S, V, Detect))
    throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
  return V;
}

// Unlike StrToFloatDetect, text that does not convert yields Default instead of an exception.
long double StrToFloatDetectDef(std::string_view S, bool Detect, long double Default) {
  long double V = 0;
  return TryStrToFloatDetect(S, V, Detect) ? V : Default;
}

}  // namespace quorvel

// The number formatter and parser: decimal digits through std::to_chars, the
// program's number forms built from them, and texts read through
// std::from_chars after checking them against the format settings.
#include "foundation/NumberFormat.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <limits>

#include "foundation/Exceptions.h"

namespace quorvel {

namespace {

// This caps both the digits requested from std::to_chars and every precision clamp. The scientific
// form has one digit before the point, so the conversion asks for MaxDigits - 1 digits after it.
constexpr int MaxDigits = 18;

int Clamp(int V, int Lo, int Hi) { return std::min(std::max(V, Lo), Hi); }

}  // namespace

// The value is first turned into 18 digits of text, then rounded a second time on that text, so
// the cut works on decimal digits and not on the binary value. R starts as the form of zero, and
// every early return for a vanishing value relies on that.
TFloatDecimal FloatToDecimal(long double Value, int Precision, int Decimals) {
  TFloatDecimal R;
  if (std::isnan(Value)) {
    R.Kind = TFloatDecimal::TKind::NaN;
    return R;
  }
  if (std::isinf(Value)) {
    R.Kind = Value < 0 ? TFloatDecimal::TKind::NegativeInfinity : TFloatDecimal::TKind::PositiveInfinity;
    R.Negative = Value < 0;
    return R;
  }
  // Negative zero compares equal to 0 as well, so it leaves here with Negative false and prints
  // without a minus sign.
  if (Value == 0) return R;
  Precision = Clamp(Precision, 1, MaxDigits);

  // 18 significant digits, correctly rounded: "d.ddddddddddddddddde+XX".
  char Buf[64];
  auto Res = std::to_chars(Buf, Buf + sizeof(Buf), std::fabs(Value), std::chars_format::scientific, MaxDigits - 1);
  std::string_view Text(Buf, static_cast<size_t>(Res.ptr - Buf));
  size_t EPos = Text.find('e');
  std::string Digits;
  Digits.reserve(MaxDigits + 1);
  for (size_t i = 0; i < EPos; ++i)
    if (Text[i] != '.') Digits += Text[i];
  int Exp10 = 0;
  std::string_view ExpText = Text.substr(EPos + 1);
  // std::from_chars takes a leading minus but no plus, so the plus that scientific notation writes
  // has to go first.
  if (!ExpText.empty() && ExpText[0] == '+') ExpText.remove_prefix(1);
  std::from_chars(ExpText.data(), ExpText.data() + ExpText.size(), Exp10);
  // The text has one digit before the point while TFloatDecimal has none, hence the shift by one:
  // 123.45 arrives as 1.2345e+02 and becomes 0.12345 * 10^3.
  int Exponent = Exp10 + 1;

  // Keep N digits; the first dropped digit decides (half away from zero).
  long long N = std::min<long long>(Precision, static_cast<long long>(Exponent) + Decimals);
  // A negative N means the value is too small to reach even the rounding digit: 0.004 at one
  // decimal has Exponent -2, so N is -1 and the result is zero. N = 0 must go on, because the
  // first digit may still round up.
  if (N < 0) return R;
  size_t Keep = static_cast<size_t>(N);
  if (Keep < Digits.size()) {
    bool Up = Digits[Keep] >= '5';
    Digits.resize(Keep);
    if (Up) {
      size_t i = Digits.size();
      // The carry runs left through the nines; the zeros it leaves are stripped further down
      // together with other trailing zeros.
      while (i > 0 && Digits[i - 1] == '9') {
        Digits[i - 1] = '0';
        --i;
      }
      // No digit took the carry, either because all kept digits were nines or because none were
      // kept. 9.96 at two digits turns "99" into "1" with Exponent 2, which is 10; 0.06 at one
      // decimal keeps no digit and becomes "1" with Exponent 0, which is 0.1.
      if (i == 0) {
        Digits = "1";  // 0.999.. rounds up to 0.1 * 10^(Exponent + 1)
        ++Exponent;
      } else {
        ++Digits[i - 1];
      }
    }
  }
  while (!Digits.empty() && Digits.back() == '0') Digits.pop_back();
  // Sign and exponent are stored only after this test, so -0.001 at two decimals comes out as
  // plain zero and is written "0.00".
  if (Digits.empty()) return R;
  R.Negative = Value < 0;
  R.Exponent = Exponent;
  R.Digits = std::move(Digits);
  return R;
}

namespace {

// Callers test Kind before they use the digits; a finite value would give an empty string here.
std::string NonFinite(const TFloatDecimal& D) {
  switch (D.Kind) {
    case TFloatDecimal::TKind::NaN: return "NAN";
    case TFloatDecimal::TKind::PositiveInfinity: return "INF";
    case TFloatDecimal::TKind::NegativeInfinity: return "-INF";
    case TFloatDecimal::TKind::Finite: break;
  }
  return {};
}

// "E", the exponent's sign and at least MinDigits digits.
void AppendExponent(std::string& Out, int Exponent, int MinDigits, bool PlusSign) {
  Out += 'E';
  if (Exponent < 0)
    Out += '-';
  else if (PlusSign)
    Out += '+';
  // Widening before the negation keeps even the smallest int from overflowing.
  std::string E = std::to_string(Exponent < 0 ? -static_cast<long long>(Exponent) : Exponent);
  // MinDigits only pads and never cuts: -5 with three digits gives "E-005", and 120 with two stays
  // "E120".
  if (static_cast<int>(E.size()) < MinDigits) Out.append(static_cast<size_t>(MinDigits) - E.size(), '0');
  Out += E;
}

// "d.dddE-x" from decimal digits, the general form's exponent notation.
std::string GeneralExponentForm(const TFloatDecimal& D, int ExpDigits, char DecSep) {
  std::string Out;
  if (D.Negative) Out += '-';
  if (D.Digits.empty()) {
    Out += '0';
    return Out;
  }
  Out += D.Digits[0];
  if (D.Digits.size() > 1) {
    if (DecSep != '\0') Out += DecSep;
    Out.append(D.Digits, 1, std::string::npos);
  }
  // One digit stands before the separator, so the written exponent is one less than the stored
  // one: Digits "15" with Exponent 21 gives "1.5E20".
  AppendExponent(Out, D.Exponent - 1, Clamp(ExpDigits, 0, 4), false);
  return Out;
}

// The integer part of fixed notation, optionally grouped by three.
void AppendIntegerPart(std::string& Out, const TFloatDecimal& D, char ThousandSep) {
  // The value is below 1, so a single zero stands for the integer part; zeros after the separator
  // come from FractionDigit.
  if (D.Exponent <= 0) {
    Out += '0';
    return;
  }
  size_t Count = static_cast<size_t>(D.Exponent);
  for (size_t i = 0; i < Count; ++i) {
    // A separator goes in wherever the number of digits still to write is a multiple of three:
    // with seven digits that is before i = 1 and i = 4, as in 1,234,567.
    if (ThousandSep != '\0' && i > 0 && (Count - i) % 3 == 0) Out += ThousandSep;
    // Trailing zeros were stripped from Digits, so 1200 is held as "12" with Exponent 4 and its
    // last two places are filled in here.
    Out += i < D.Digits.size() ? D.Digits[i] : '0';
  }
}

// The digit at the Index-th place after the decimal point (0-based).
char FractionDigit(const TFloatDecimal& D, long long Index) {
  // The index can fall before the first stored digit. For 0.05, Digits is "5" and Exponent is -1,
  // so place 0 maps to -1 and gives "0", and place 1 maps to 0 and gives "5".
  long long DigitIndex = static_cast<long long>(D.Exponent) + Index;
  if (DigitIndex < 0 || DigitIndex >= static_cast<long long>(D.Digits.size())) return '0';
  return D.Digits[static_cast<size_t>(DigitIndex)];
}

// Nothing is rounded here: D must already be rounded to the same Decimals, or the surplus digits
// would simply be cut off.
std::string FixedForm(const TFloatDecimal& D, int Decimals, char DecSep, char ThousandSep) {
  std::string Out;
  if (D.Negative && !D.Digits.empty()) Out += '-';
  AppendIntegerPart(Out, D, ThousandSep);
  if (Decimals > 0) {
    if (DecSep != '\0') Out += DecSep;
    for (int i = 0; i < Decimals; ++i) Out += FractionDigit(D, i);
  }
  return Out;
}

std::string GeneralForm(long double Value, int Precision, int ExpDigits, char DecSep) {
  Precision = Clamp(Precision, 1, MaxDigits);
  // With 9999 decimals, Precision alone decides the rounding for any exponent a long double can
  // have in practice.
  TFloatDecimal D = FloatToDecimal(Value, Precision, 9999);
  if (D.Kind != TFloatDecimal::TKind::Finite) return NonFinite(D);
  if (D.Digits.empty()) return "0";
  // The choice uses the exponent after rounding. 0.0001 has Exponent -3 and stays fixed, 0.00001
  // has -4 and becomes "1E-5"; at 15 digits, 999999999999999.9 rounds up to Exponent 16 and is
  // written "1E15".
  if (D.Exponent > Precision || D.Exponent < -3) return GeneralExponentForm(D, ExpDigits, DecSep);
  std::string Out;
  if (D.Negative) Out += '-';
  AppendIntegerPart(Out, D, '\0');
  // This counts the stored digits right of the point: "12345" with Exponent 3 leaves 2. It is zero
  // or negative for whole numbers, which then get no separator.
  long long Fraction = static_cast<long long>(D.Digits.size()) - D.Exponent;
  if (Fraction > 0) {
    if (DecSep != '\0') Out += DecSep;
    for (long long i = 0; i < Fraction; ++i) Out += FractionDigit(D, i);
  }
  return Out;
}

}  // namespace

std::string FloatToStrF(long double Value, TFloatFormat Format, int Precision, int Digits, const TFormatSettings& FS) {
  Precision = Clamp(Precision, 1, MaxDigits);
  switch (Format) {
    case TFloatFormat::ffGeneral: return GeneralForm(Value, Precision, Digits, FS.DecimalSeparator);
    case TFloatFormat::ffExponent: {
      TFloatDecimal D = FloatToDecimal(Value, Precision, 9999);
      if (D.Kind != TFloatDecimal::TKind::Finite) return NonFinite(D);
      std::string Out;
      if (D.Negative) Out += '-';
      std::string Mantissa = D.Digits.empty() ? std::string("0") : D.Digits;
      // D holds at most Precision digits, so this only restores stripped zeros and never shortens
      // the mantissa.
      Mantissa.resize(static_cast<size_t>(Precision), '0');
      Out += Mantissa[0];
      if (Precision > 1) {
        if (FS.DecimalSeparator != '\0') Out += FS.DecimalSeparator;
        Out.append(Mantissa, 1, std::string::npos);
      }
      // Zero has Exponent 0, and subtracting one would print it with exponent -1, so it gets 0
      // explicitly.
      AppendExponent(Out, D.Digits.empty() ? 0 : D.Exponent - 1, Clamp(Digits, 0, 4), true);
      return Out;
    }
    case TFloatFormat::ffFixed:
    case TFloatFormat::ffNumber: {
      Digits = Clamp(Digits, 0, MaxDigits);
      TFloatDecimal D = FloatToDecimal(Value, Precision, Digits);
      if (D.Kind != TFloatDecimal::TKind::Finite) return NonFinite(D);
      // Without this fallback, places beyond Precision would be filled with zeros as if they were
      // exact. 1234567 at Precision 4 gives "1.235E6".
      if (D.Exponent > Precision) return GeneralExponentForm(D, 0, FS.DecimalSeparator);
      return FixedForm(D, Digits, FS.DecimalSeparator, Format == TFloatFormat::ffNumber ? FS.ThousandSeparator : '\0');
    }
  }
  return {};
}

std::string FloatToStr(long double Value, const TFormatSettings& FS) {
  // Fifteen digits hide the binary tail of a double: 0.1 is 0.100000000000000006 at 18 digits but
  // prints as "0.1".
  return GeneralForm(Value, 15, 0, FS.DecimalSeparator);
}

std::string FloatToStr(long double Value) { return FloatToStr(Value, UserDefaultFormatSettings()); }

std::string FormatFloatG(long double Value, const TFormatSettings& FS) {
  return GeneralForm(Value, 15, 3, FS.DecimalSeparator);
}

std::string FormatFloatFixed(long double Value, int Decimals, const TFormatSettings& FS) {
  Decimals = Clamp(Decimals, 0, 64);
  // There is no exponent fallback here, so large values are written out in full, with zeros after
  // the 18th digit.
  TFloatDecimal D = FloatToDecimal(Value, MaxDigits, Decimals);
  if (D.Kind != TFloatDecimal::TKind::Finite) return NonFinite(D);
  return FixedForm(D, Decimals, FS.DecimalSeparator, '\0');
}

std::string IntToStr(int64_t Value) {
  char Buf[24];
  auto Res = std::to_chars(Buf, Buf + sizeof(Buf), Value);
  return std::string(Buf, Res.ptr);
}

// ---------------------------------------------------------------------------
// Reading
// ---------------------------------------------------------------------------

namespace {

bool IsDigit(char C) { return C >= '0' && C <= '9'; }

// Checks S against the number syntax under DecSep and writes the canonical form
// ("-123.45e-6") that std::from_chars reads.
bool CanonicalFloatText(std::string_view S, char DecSep, std::string& Out) {
  size_t B = 0, E = S.size();
  while (B < E && S[B] == ' ') ++B;
  while (E > B && S[E - 1] == ' ') --E;
  Out.clear();
  size_t i = B;
  // A leading plus is accepted but not copied, because std::from_chars rejects it.
  if (i < E && (S[i] == '+' || S[i] == '-')) {
    if (S[i] == '-') Out += '-';
    ++i;
  }
  size_t MantissaDigits = 0;
  while (i < E && IsDigit(S[i])) {
    Out += S[i++];
    ++MantissaDigits;
  }
  if (i < E && DecSep != '\0' && S[i] == DecSep) {
    ++i;
    Out += '.';
    while (i < E && IsDigit(S[i])) {
      Out += S[i++];
      ++MantissaDigits;
    }
  }
  // This refuses "", "-" and "E5" but lets "5." and ".5" through. It also keeps out words such as
  // "inf" and "nan", which std::from_chars would accept.
  if (MantissaDigits == 0) return false;
  if (i < E && (S[i] == 'E' || S[i] == 'e')) {
    ++i;
    Out += 'e';
    if (i < E && (S[i] == '+' || S[i] == '-')) {
      if (S[i] == '-') Out += '-';
      ++i;
    }
    size_t ExpDigits = 0;
    while (i < E && IsDigit(S[i])) {
      Out += S[i++];
      ++ExpDigits;
    }
    if (ExpDigits == 0) return false;
  }
  // Leftover characters fail the text, such as a thousands separator, an inner blank, or a "."
  // when DecSep is ",".
  return i == E;
}

template <typename T>
bool ParseCanonical(const std::string& Text, T& Value) {
  T V{};
  auto Res = std::from_chars(Text.data(), Text.data() + Text.size(), V);
  if (Res.ptr != Text.data() + Text.size()) return false;
  if (Res.ec == std::errc()) {
    if (!std::isfinite(V)) return false;
    Value = V;
    return true;
  }
  if (Res.ec != std::errc::result_out_of_range) return false;
  // Out of range: too large fails, too small becomes zero or subnormal.
  long double Wide = 0;
  // The error code does not tell overflow from underflow, so the text is read again as long
  // double. Where that type is wider than double, 1e400 is then seen to exceed the double range
  // and fails, while 1e-400 is converted to zero.
  auto WideRes = std::from_chars(Text.data(), Text.data() + Text.size(), Wide);
  bool Huge = WideRes.ec == std::errc::result_out_of_range ? Text.find("e-") == std::string::npos
                                                           : std::fabs(Wide) > std::numeric_limits<T>::max();
  if (Huge) return false;
  Value = static_cast<T>(Wide);
  if (WideRes.ec == std::errc::result_out_of_range) Value = Text[0] == '-' ? -T(0) : T(0);
  return true;
}

template <typename T>
bool TryStrToFloatT(std::string_view S, T& Value, const TFormatSettings& FS) {
  std::string Text;
  if (!CanonicalFloatText(S, FS.DecimalSeparator, Text)) return false;
  return ParseCanonical(Text, Value);
}

[[noreturn]] void RaiseFloatError(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid floating point value");
}

[[noreturn]] void RaiseIntError(std::string_view S) {
  throw EConvertError("'" + std::string(S) + "' is not a valid integer value");
}

bool TryStrToIntegerInRange(std::string_view S, int64_t Min, int64_t Max, int64_t& Value) {
  size_t i = 0;
  while (i < S.size() && S[i] == ' ') ++i;
  bool Negative = false;
  // The sign is consumed before the base prefix is looked for, so "-$10" reads as -16.
  if (i < S.size() && (S[i] == '+' || S[i] == '-')) Negative = S[i++] == '-';
  int Base = 10;
  if (i < S.size() && S[i] == '$') {
    Base = 16;
    ++i;
  } else if (i + 1 < S.size() && S[i] == '0' && (S[i + 1] == 'x' || S[i + 1] == 'X')) {
    Base = 16;
    i += 2;
  }
  // A sign or prefix with no digits after it ends here.
  if (i >= S.size()) return false;
  uint64_t Magnitude = 0;
  const char* First = S.data() + i;
  const char* Last = S.data() + S.size();
  auto Res = std::from_chars(First, Last, Magnitude, Base);
  // Unlike the float reader, this allows no trailing blanks. A magnitude beyond 64 bits fails here
  // too.
  if (Res.ec != std::errc() || Res.ptr != Last) return false;
  // from_chars accepts no sign here, so a "-" after the prefix has already failed.
  uint64_t Limit = Negative ? static_cast<uint64_t>(-(Min + 1)) + 1 : static_cast<uint64_t>(Max);
  // The negative limit is built from Min + 1 because negating INT64_MIN itself would overflow. For
  // 32 bits the limits are 2147483648 below zero and 2147483647 above, so "$FFFFFFFF" is out of
  // range and does not wrap to -1.
  if (Magnitude > Limit) return false;
  // Negating in unsigned arithmetic lets the magnitude 2^63 become INT64_MIN without signed
  // overflow.
  Value = Negative ? static_cast<int64_t>(0 - Magnitude) : static_cast<int64_t>(Magnitude);
  return true;
}

}  // namespace

bool TryStrToFloat(std::string_view S, long double& Value, const TFormatSettings& FS) {
  return TryStrToFloatT(S, Value, FS);
}
bool TryStrToFloat(std::string_view S, double& Value, const TFormatSettings& FS) {
  return TryStrToFloatT(S, Value, FS);
}
bool TryStrToFloat(std::string_view S, long double& Value) {
  return TryStrToFloat(S, Value, UserDefaultFormatSettings());
}
bool TryStrToFloat(std::string_view S, double& Value) { return TryStrToFloat(S, Value, UserDefaultFormatSettings()); }

long double StrToFloat(std::string_view S, const TFormatSettings& FS) {
  long double V = 0;
  if (!TryStrToFloat(S, V, FS)) RaiseFloatError(S);
  return V;
}
long double StrToFloat(std::string_view S) { return StrToFloat(S, UserDefaultFormatSettings()); }

long double StrToFloatDef(std::string_view S, long double Default, const TFormatSettings& FS) {
  long double V = 0;
  return TryStrToFloat(S, V, FS) ? V : Default;
}
long double StrToFloatDef(std::string_view S, long double Default) {
  return StrToFloatDef(S, Default, UserDefaultFormatSettings());
}

bool TryStrToInt(std::string_view S, int32_t& Value) {
  // The 64-bit local holds the result until the range check has passed, so the narrowing cast
  // loses nothing.
  int64_t V = 0;
  if (!TryStrToIntegerInRange(S, INT32_MIN, INT32_MAX, V)) return false;
  Value = static_cast<int32_t>(V);
  return true;
}

bool TryStrToInt64(std::string_view S, int64_t& Value) {
  return TryStrToIntegerInRange(S, INT64_MIN, INT64_MAX, Value);
}

int32_t StrToInt(std::string_view S) {
  int32_t V = 0;
  if (!TryStrToInt(S, V)) RaiseIntError(S);
  return V;
}
int64_t StrToInt64(std::string_view S) {
  int64_t V = 0;
  if (!TryStrToInt64(S, V)) RaiseIntError(S);
  return V;
}
int32_t StrToIntDef(std::string_view S, int32_t Default) {
  int32_t V = 0;
  // Default also covers numbers outside the type's range: "3000000000" returns it just as "abc"
  // does.
  return TryStrToInt(S, V) ? V : Default;
}
int64_t StrToInt64Def(std::string_view S, int64_t Default) {
  int64_t V = 0;
  return TryStrToInt64(S, V) ? V : Default;
}

bool TryStrToBool(std::string_view S, bool& Value) {
  long double F = 0;
  // Fixed settings keep the result independent of the user's separator. Blanks around a number are
  // accepted on this path, but the words below must match exactly in length, so " True" fails.
  if (TryStrToFloat(S, F, EnglishFormatSettings())) {
    Value = F != 0;
    return true;
  }
  // Only the letters a to z are folded, by hand, so the C locale has no influence on the
  // comparison.
  const auto Same = [S](std::string_view Word) {
    if (S.size() != Word.size()) return false;
    for (size_t I = 0; I < S.size(); ++I) {
      const char C = S[I] >= 'a' && S[I] <= 'z' ? static_cast<char>(S[I] - 'a' + 'A') : S[I];
      const char W = Word[I] >= 'a' && Word[I] <= 'z' ? static_cast<char>(Word[I] - 'a' + 'A') : Word[I];
      if (C != W) return false;
    }
    return true;
  };
  if (Same("True")) {
    Value = true;
    return true;
  }
  if (Same("False")) {
    Value = false;
    return true;
  }
  return false;
}

bool StrToBool(std::string_view S) {
  bool Value = false;
  if (!TryStrToBool(S, Value)) throw EConvertError("'" + std::string(S) + "' is not a valid boolean value");
  return Value;
}

}  // namespace quorvel

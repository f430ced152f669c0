// The Format interpreter and the number forms it writes. Digits come from
// std::to_chars, which is exact and independent of the process locale.
#include "foundation/Format.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quorvel {

TVarRec& TVarRec::operator=(const TVarRec& Other) {
  if (this == &Other) return *this;
  FKind = Other.FKind;
  FInt = Other.FInt;
  FUnsigned = Other.FUnsigned;
  FWide = Other.FWide;
  FFloat = Other.FFloat;
  FChar = Other.FChar;
  FPointer = Other.FPointer;
  FVariant = Other.FVariant;
  // A single character points into its own record.
  FText = Other.FText.data() == &Other.FChar ? std::string_view(&FChar, 1) : Other.FText;
  return *this;
}

namespace {

[[noreturn]] void InvalidFormat(std::string_view Fmt) {
  throw EConvertError("Format '" + std::string(Fmt) + "' invalid or incompatible with argument");
}

// Decimal digits and exponent of |Value| rounded to Digits significant digits:
// Value = 0.d1d2d3... * 10^(Exponent + 1), i.e. Exponent is the scientific exponent.
struct TDecimal {
  std::string Digits;
  int Exponent = 0;
};

TDecimal ToDecimal(long double Value, int Digits) {
  TDecimal Result;
  char Buffer[128];
  auto [End, Ec] =
      std::to_chars(Buffer, Buffer + sizeof(Buffer), std::fabs(Value), std::chars_format::scientific, Digits - 1);
  std::string_view Text(Buffer, Ec == std::errc() ? static_cast<size_t>(End - Buffer) : 0);
  size_t E = Text.find('e');
  for (size_t I = 0; I < E; ++I) {
    if (Text[I] != '.') Result.Digits += Text[I];
  }
  std::from_chars(Text.data() + E + 1 + (Text[E + 1] == '+' ? 1 : 0), Text.data() + Text.size(), Result.Exponent);
  return Result;
}

std::string SpecialValue(long double Value) {
  if (std::isnan(Value)) return "NAN";
  return Value < 0 ? "-INF" : "INF";
}

std::string ExponentText(int Exponent, int MinDigits, bool AlwaysSign) {
  std::string Text = std::to_string(Exponent < 0 ? -Exponent : Exponent);
  while (static_cast<int>(Text.size()) < MinDigits) Text.insert(Text.begin(), '0');
  if (Exponent < 0) return "-" + Text;
  return AlwaysSign ? "+" + Text : Text;
}

std::string FormatFixed(long double Value, int Decimals, const TFormatSettings& Settings, bool Thousands) {
  if (!std::isfinite(Value)) return SpecialValue(Value);
  char Buffer[6000];
  auto [End, Ec] = std::to_chars(Buffer, Buffer + sizeof(Buffer), std::fabs(Value), std::chars_format::fixed, Decimals);
  std::string Text(Buffer, Ec == std::errc() ? static_cast<size_t>(End - Buffer) : 0);
  size_t Point = Text.find('.');
  std::string IntPart = Text.substr(0, Point);
  std::string FracPart = Point == std::string::npos ? std::string() : Text.substr(Point + 1);
  if (Thousands && Settings.ThousandSeparator != '\0') {
    for (int I = static_cast<int>(IntPart.size()) - 3; I > 0; I -= 3) {
      IntPart.insert(static_cast<size_t>(I), 1, Settings.ThousandSeparator);
    }
  }
  bool IsZero = Text.find_first_not_of("0.") == std::string::npos;
  std::string Result = (std::signbit(Value) && !IsZero) ? "-" : "";
  Result += IntPart;
  if (!FracPart.empty()) {
    Result += Settings.DecimalSeparator;
    Result += FracPart;
  }
  return Result;
}

std::string FormatScientific(long double Value, int Precision, const TFormatSettings& Settings) {
  if (!std::isfinite(Value)) return SpecialValue(Value);
  if (Precision < 1) Precision = 1;
  if (Precision > 18) Precision = 18;
  TDecimal D = Value == 0 ? TDecimal{std::string(static_cast<size_t>(Precision), '0'), 0} : ToDecimal(Value, Precision);
  std::string Result = (Value < 0) ? "-" : "";
  Result += D.Digits[0];
  if (D.Digits.size() > 1) {
    Result += Settings.DecimalSeparator;
    Result += D.Digits.substr(1);
  }
  return Result + "E" + ExponentText(D.Exponent, 3, true);
}

int ParseNumber(std::string_view Fmt, size_t& I) {
  int Value = 0;
  while (I < Fmt.size() && Fmt[I] >= '0' && Fmt[I] <= '9') {
    Value = Value * 10 + (Fmt[I] - '0');
    if (Value > 100000) InvalidFormat(Fmt);
    ++I;
  }
  return Value;
}

}  // namespace

std::string FormatGeneral(long double Value, int Precision, int ExponentDigits, const TFormatSettings& Settings) {
  if (!std::isfinite(Value)) return SpecialValue(Value);
  if (Precision < 1 || Precision > 18) Precision = 15;
  if (Value == 0) return "0";
  TDecimal D = ToDecimal(Value, Precision);
  while (D.Digits.size() > 1 && D.Digits.back() == '0') D.Digits.pop_back();
  std::string Result = Value < 0 ? "-" : "";
  const int Count = static_cast<int>(D.Digits.size());
  if (D.Exponent >= Precision || D.Exponent < -4) {
    Result += D.Digits[0];
    if (Count > 1) {
      Result += Settings.DecimalSeparator;
      Result += D.Digits.substr(1);
    }
    return Result + "E" + ExponentText(D.Exponent, ExponentDigits, false);
  }
  if (D.Exponent < 0) {
    Result += '0';
    Result += Settings.DecimalSeparator;
    Result.append(static_cast<size_t>(-D.Exponent - 1), '0');
    return Result + D.Digits;
  }
  const int IntDigits = D.Exponent + 1;
  if (Count <= IntDigits) return Result + D.Digits + std::string(static_cast<size_t>(IntDigits - Count), '0');
  Result += D.Digits.substr(0, static_cast<size_t>(IntDigits));
  Result += Settings.DecimalSeparator;
  return Result + D.Digits.substr(static_cast<size_t>(IntDigits));
}

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  return Format(Fmt, Args.begin(), Args.size(), UserDefaultFormatSettings());
}

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings) {
  return Format(Fmt, Args.begin(), Args.size(), Settings);
}

std::string Format(std::string_view Fmt, const TVarRec* Args, size_t ArgCount, const TFormatSettings& Settings) {
  std::string Result;
  size_t Next = 0;
  auto TakeArg = [&](size_t Index) -> const TVarRec& {
    if (Index >= ArgCount) throw EConvertError("No argument for format '" + std::string(Fmt) + "'");
    return Args[Index];
  };
  auto TakeStar = [&]() -> int {
    const TVarRec& A = TakeArg(Next++);
    if (A.Kind() != TVarRec::TKind::Integer) InvalidFormat(Fmt);
    return static_cast<int>(A.AsInteger());
  };
  size_t I = 0;
  while (I < Fmt.size()) {
    char C = Fmt[I++];
    if (C != '%') {
      Result += C;
      continue;
    }
    if (I >= Fmt.size()) InvalidFormat(Fmt);
    if (Fmt[I] == '%') {
      Result += '%';
      ++I;
      continue;
    }
    // [index ":"] ["-"] [width] ["." precision] type
    int Width = -1;
    int Precision = -1;
    bool LeftAlign = false;
    if (Fmt[I] == '*') {
      ++I;
      Width = TakeStar();
    } else if (Fmt[I] >= '0' && Fmt[I] <= '9') {
      Width = ParseNumber(Fmt, I);
    }
    if (I < Fmt.size() && Fmt[I] == ':') {
      ++I;
      Next = static_cast<size_t>(Width < 0 ? 0 : Width);
      Width = -1;
    }
    if (I < Fmt.size() && Fmt[I] == '-') {
      LeftAlign = true;
      ++I;
    }
    if (Width < 0 && I < Fmt.size()) {
      if (Fmt[I] == '*') {
        ++I;
        Width = TakeStar();
      } else if (Fmt[I] >= '0' && Fmt[I] <= '9') {
        Width = ParseNumber(Fmt, I);
      }
    }
    if (I < Fmt.size() && Fmt[I] == '.') {
      ++I;
      if (I < Fmt.size() && Fmt[I] == '*') {
        ++I;
        Precision = TakeStar();
      } else {
        Precision = ParseNumber(Fmt, I);
      }
    }
    if (I >= Fmt.size()) InvalidFormat(Fmt);
    char Type = static_cast<char>(Fmt[I++] | 0x20);
    const TVarRec& A = TakeArg(Next++);
    std::string Text;
    switch (Type) {
      case 'd':
      case 'u':
      case 'x': {
        if (A.Kind() != TVarRec::TKind::Integer) InvalidFormat(Fmt);
        int64_t V = A.AsInteger();
        bool Negative = false;
        uint64_t Magnitude;
        if (Type == 'd' && !A.IsUnsigned()) {
          Negative = V < 0;
          Magnitude = Negative ? uint64_t(0) - static_cast<uint64_t>(V) : static_cast<uint64_t>(V);
        } else {
          Magnitude = A.IsWide() ? static_cast<uint64_t>(V) : static_cast<uint32_t>(V);
        }
        char Buffer[32];
        auto End = std::to_chars(Buffer, Buffer + sizeof(Buffer), Magnitude, Type == 'x' ? 16 : 10).ptr;
        Text.assign(Buffer, End);
        if (Type == 'x') {
          for (char& Ch : Text) Ch = static_cast<char>(Ch >= 'a' ? Ch - 'a' + 'A' : Ch);
        }
        if (Precision > static_cast<int>(Text.size()))
          Text.insert(0, static_cast<size_t>(Precision) - Text.size(), '0');
        if (Negative) Text.insert(Text.begin(), '-');
        break;
      }
      case 'e':
      case 'f':
      case 'g':
      case 'n': {
        long double V;
        if (A.Kind() == TVarRec::TKind::Float) {
          V = A.AsFloat();
        } else {
          InvalidFormat(Fmt);
        }
        if (Type == 'e') Text = FormatScientific(V, Precision < 0 ? 15 : Precision, Settings);
        if (Type == 'f') Text = FormatFixed(V, Precision < 0 ? 2 : Precision, Settings, false);
        if (Type == 'n') Text = FormatFixed(V, Precision < 0 ? 2 : Precision, Settings, true);
        if (Type == 'g') Text = FormatGeneral(V, Precision < 0 ? 15 : Precision, 3, Settings);
        break;
      }
      case 's': {
        if (A.Kind() != TVarRec::TKind::Text) InvalidFormat(Fmt);
        std::string_view S = A.AsText();
        if (Precision >= 0 && static_cast<size_t>(Precision) < S.size())
          S = S.substr(0, static_cast<size_t>(Precision));
        Text.assign(S);
        break;
      }
      case 'p': {
        if (A.Kind() != TVarRec::TKind::Pointer) InvalidFormat(Fmt);
        char Buffer[32];
        std::snprintf(Buffer, sizeof(Buffer), "%016llX",
                      static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(A.AsPointer())));
        Text = Buffer;
        break;
      }
      default: InvalidFormat(Fmt);
    }
    if (Width > static_cast<int>(Text.size())) {
      std::string Pad(static_cast<size_t>(Width) - Text.size(), ' ');
      Text = LeftAlign ? Text + Pad : Pad + Text;
    }
    Result += Text;
  }
  return Result;
}

}  // namespace quorvel

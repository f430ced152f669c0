// The Format interpreter. Floating-point numbers go through the program's one number
// formatter, so "%g" here and everywhere else write the same digits.
#include "foundation/Format.h"

#include <charconv>
#include <cstdio>

#include "foundation/NumberFormat.h"

namespace quorvel {

// The copy constructor also runs through here. A plain memberwise copy would leave a char record's
// FText pointing at the source's FChar, which dangles once the source is gone, so the view is
// rebuilt on this record's own FChar.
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

int ParseNumber(std::string_view Fmt, size_t& I) {
  int Value = 0;
  while (I < Fmt.size() && Fmt[I] >= '0' && Fmt[I] <= '9') {
    Value = Value * 10 + (Fmt[I] - '0');
    // Checked after each digit, so Value is at most 100000 before the next multiplication and
    // cannot overflow an int.
    if (Value > 100000) InvalidFormat(Fmt);
    ++I;
  }
  return Value;
}

}  // namespace

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args) {
  return Format(Fmt, Args.begin(), Args.size(), UserDefaultFormatSettings());
}

std::string Format(std::string_view Fmt, std::initializer_list<TVarRec> Args, const TFormatSettings& Settings) {
  return Format(Fmt, Args.begin(), Args.size(), Settings);
}

std::string Format(std::string_view Fmt, const TVarRec* Args, size_t ArgCount, const TFormatSettings& Settings) {
  std::string Result;
  // Position of the next argument, shared by star values, explicit indexes and the values
  // themselves.
  size_t Next = 0;
  auto TakeArg = [&](size_t Index) -> const TVarRec& {
    if (Index >= ArgCount) throw EConvertError("No argument for format '" + std::string(Fmt) + "'");
    return Args[Index];
  };
  // Stars consume arguments ahead of the value: "%*.*f" takes width, then precision, then the
  // number. A negative star precision counts as none given.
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
    // A leading number may be an index or a width; only a following ':' tells. In "%1:8d" the 1 is
    // first held in Width, then moved to Next, and the 8 is read further down.
    if (Fmt[I] == '*') {
      ++I;
      Width = TakeStar();
    } else if (Fmt[I] >= '0' && Fmt[I] <= '9') {
      Width = ParseNumber(Fmt, I);
    }
    if (I < Fmt.size() && Fmt[I] == ':') {
      ++I;
      // Indexes count from 0, and "%:d" means index 0. Later specifiers continue from here: "%1:s
      // %s" takes arguments 1 and 2.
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
    // Setting bit 0x20 lowercases an ASCII letter, so "%D" works like "%d".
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
          // Negating in unsigned arithmetic keeps the lowest int64_t defined: its magnitude 2^63
          // does not fit the signed type.
          Magnitude = Negative ? uint64_t(0) - static_cast<uint64_t>(V) : static_cast<uint64_t>(V);
        } else {
          // FInt holds narrow values sign-extended, so they are cut back to 32 bits: an int of -1
          // gives FFFFFFFF with "%x", not sixteen F digits.
          Magnitude = A.IsWide() ? static_cast<uint64_t>(V) : static_cast<uint32_t>(V);
        }
        char Buffer[32];
        auto End = std::to_chars(Buffer, Buffer + sizeof(Buffer), Magnitude, Type == 'x' ? 16 : 10).ptr;
        Text.assign(Buffer, End);
        if (Type == 'x') {
          for (char& Ch : Text) Ch = static_cast<char>(Ch >= 'a' ? Ch - 'a' + 'A' : Ch);
        }
        // Precision is a minimum digit count. The sign goes in afterwards and is not counted:
        // "%.5d" of -42 gives "-00042".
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
        // Integer arguments are not converted; they raise here.
        if (A.Kind() == TVarRec::TKind::Float) {
          V = A.AsFloat();
        } else {
          InvalidFormat(Fmt);
        }
        if (Type == 'e') Text = FloatToStrF(V, TFloatFormat::ffExponent, Precision < 0 ? 15 : Precision, 3, Settings);
        if (Type == 'f') Text = FormatFloatFixed(V, Precision < 0 ? 2 : Precision, Settings);
        if (Type == 'n') Text = FloatToStrF(V, TFloatFormat::ffNumber, 18, Precision < 0 ? 2 : Precision, Settings);
        if (Type == 'g') Text = FloatToStrF(V, TFloatFormat::ffGeneral, Precision < 0 ? 15 : Precision, 3, Settings);
        break;
      }
      case 's': {
        if (A.Kind() != TVarRec::TKind::Text) InvalidFormat(Fmt);
        std::string_view S = A.AsText();
        // Precision caps the length in bytes: "%.3s" of "abcdef" gives "abc". The sign test comes
        // first because -1 cast to size_t would be huge.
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
    // Width only pads and never cuts. Comparing as int keeps an absent width of -1 from turning
    // into a huge unsigned count.
    if (Width > static_cast<int>(Text.size())) {
      std::string Pad(static_cast<size_t>(Width) - Text.size(), ' ');
      if (LeftAlign) {
        Text.append(Pad);
      } else {
        Text.insert(0, Pad);
      }
    }
    Result += Text;
  }
  return Result;
}

}  // namespace quorvel

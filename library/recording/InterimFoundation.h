// Stand-ins for a few foundation text and number helpers that the recording files
// need before the foundation's own versions are in place. Internal to the recording
// library; each one is replaced by its foundation counterpart as that lands.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DateTime.h"

namespace quorvel::interim {

inline bool IsBlankOrControl(char C) { return static_cast<unsigned char>(C) <= ' '; }

inline std::string TrimRight(std::string_view S) {
  size_t N = S.size();
  while (N > 0 && IsBlankOrControl(S[N - 1])) --N;
  return std::string(S.substr(0, N));
}

inline std::string Trim(std::string_view S) {
  size_t B = 0;
  while (B < S.size() && IsBlankOrControl(S[B])) ++B;
  return TrimRight(S.substr(B));
}

// Integer texts: optional sign and decimal digits, blanks at both ends allowed.
inline bool TryStrToInt64(std::string_view S, int64_t& Value) {
  std::string T = Trim(S);
  std::string_view V = T;
  if (!V.empty() && V[0] == '+') V.remove_prefix(1);
  if (V.empty() || V[0] == '+') return false;
  int64_t R = 0;
  auto [P, Ec] = std::from_chars(V.data(), V.data() + V.size(), R);
  if (Ec != std::errc() || P != V.data() + V.size()) return false;
  Value = R;
  return true;
}

inline bool TryStrToInt32(std::string_view S, int32_t& Value) {
  int64_t V = 0;
  if (!TryStrToInt64(S, V) || V < INT32_MIN || V > INT32_MAX) return false;
  Value = static_cast<int32_t>(V);
  return true;
}

inline bool IsInt32Str(std::string_view S) {
  int32_t V = 0;
  return TryStrToInt32(S, V);
}

inline bool IsSmallIntStr(std::string_view S) {
  int32_t V = 0;
  return TryStrToInt32(S, V) && V >= -32768 && V <= 32767;
}

// Floating-point text: sign, digits with one decimal separator, optional exponent.
inline bool TryStrToFloatSep(std::string_view S, long double& Value, char DecimalSeparator) {
  std::string T = Trim(S);
  if (T.empty()) return false;
  std::string C;
  size_t I = 0;
  if (T[I] == '+' || T[I] == '-') C += T[I++];
  bool Digits = false;
  while (I < T.size() && T[I] >= '0' && T[I] <= '9') C += T[I++], Digits = true;
  if (I < T.size() && T[I] == DecimalSeparator) {
    C += '.';
    ++I;
    while (I < T.size() && T[I] >= '0' && T[I] <= '9') C += T[I++], Digits = true;
  }
  if (!Digits) return false;
  if (I < T.size() && (T[I] == 'e' || T[I] == 'E')) {
    C += 'e';
    ++I;
    if (I < T.size() && (T[I] == '+' || T[I] == '-')) C += T[I++];
    bool ExpDigits = false;
    while (I < T.size() && T[I] >= '0' && T[I] <= '9') C += T[I++], ExpDigits = true;
    if (!ExpDigits) return false;
  }
  if (I != T.size()) return false;
  std::string_view V = C;
  if (!V.empty() && V[0] == '+') V.remove_prefix(1);
  double D = 0;
  auto [P, Ec] = std::from_chars(V.data(), V.data() + V.size(), D);
  if (Ec != std::errc() || P != V.data() + V.size() || !std::isfinite(D)) return false;
  Value = D;
  return true;
}

// The general-format text with the most significant digits that fits MaxLen.
inline std::string FloatToStrMaxLen(long double Value, int32_t MaxLen, char DecimalSeparator) {
  for (int P = MaxLen; P >= 1; --P) {
    char Buf[64];
    auto [End, Ec] = std::to_chars(Buf, Buf + sizeof Buf, static_cast<double>(Value), std::chars_format::general, P);
    if (Ec != std::errc()) continue;
    std::string T(Buf, End);
    // "1.5e+08" -> "1.5E8"
    if (auto E = T.find('e'); E != std::string::npos) {
      std::string Exp = T.substr(E + 1);
      bool Neg = !Exp.empty() && Exp[0] == '-';
      if (!Exp.empty() && (Exp[0] == '-' || Exp[0] == '+')) Exp.erase(0, 1);
      while (Exp.size() > 1 && Exp[0] == '0') Exp.erase(0, 1);
      T = T.substr(0, E) + "E" + (Neg ? "-" : "") + Exp;
    }
    for (char& Ch : T)
      if (Ch == '.') Ch = DecimalSeparator;
    if (static_cast<int32_t>(T.size()) <= MaxLen) return T;
  }
  return std::string();
}

// ---- Dates (TDateTime: days since 1899-12-30) ----

inline const char* const ShortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Parses S with a fixed format of the tokens dd, mm, mmm, yy, yyyy, hh, nn, ss, "?" (any
// one character) and literal characters; trailing text is ignored.
inline bool TryStrToDateTimeFmt(std::string_view S, std::string_view Format, double& Value) {
  int32_t Y = 0, Mo = 0, D = 0, H = 0, Mi = 0, Se = 0;
  bool HasDate = false;
  size_t P = 0, F = 0;
  auto Num = [&](size_t Len, int32_t& Out) {
    if (P + Len > S.size()) return false;
    int32_t V = 0;
    bool AnyDigit = false;
    for (size_t I = 0; I < Len; ++I) {
      const char C = S[P + I];
      if (C == '+') continue;
      if (C < '0' || C > '9') return false;
      V = V * 10 + (C - '0');
      AnyDigit = true;
    }
    if (!AnyDigit) return false;
    Out = V;
    P += Len;
    return true;
  };
  while (F < Format.size()) {
    const char C = Format[F];
    size_t Run = 1;
    while (F + Run < Format.size() && Format[F + Run] == C) ++Run;
    bool Ok = true;
    if (C == 'd' && Run == 2) {
      Ok = Num(2, D);
      HasDate = true;
    } else if (C == 'm' && Run == 2) {
      Ok = Num(2, Mo);
    } else if (C == 'm' && Run == 3) {
      Ok = false;
      for (int I = 0; I < 12 && !Ok; ++I) {
        if (P + 3 <= S.size()) {
          bool Same = true;
          for (size_t K = 0; K < 3; ++K)
            Same = Same && (S[P + K] | 0x20) == (ShortMonthNames[I][K] | 0x20);
          if (Same) Mo = I + 1, Ok = true, P += 3;
        }
      }
    } else if (C == 'y' && Run == 2) {
      Ok = Num(2, Y);
      Y += Y < 50 ? 2000 : 1900;
    } else if (C == 'y' && Run == 4) {
      Ok = Num(4, Y);
    } else if (C == 'h' && Run == 2) {
      Ok = Num(2, H);
    } else if (C == 'n' && Run == 2) {
      Ok = Num(2, Mi);
    } else if (C == 's' && Run == 2) {
      Ok = Num(2, Se);
    } else {
      for (size_t I = 0; I < Run && Ok; ++I) {
        if (P >= S.size() || (C != '?' && (S[P] | 0x20) != (C | 0x20))) Ok = false;
        ++P;
      }
    }
    if (!Ok) return false;
    F += Run;
  }
  TDateTime Date = 0;
  if (HasDate && (Y < 0 || Mo < 0 || D < 0 || Y > 65535 || Mo > 65535 || D > 65535 ||
                  !quorvel::TryEncodeDate(static_cast<uint16_t>(Y), static_cast<uint16_t>(Mo), static_cast<uint16_t>(D), Date)))
    return false;
  if (H > 23 || Mi > 59 || Se > 59) return false;
  Value = Date + (H * 3600 + Mi * 60 + Se) / 86400.0;
  return true;
}

inline std::string TwoDigits(int32_t V) {
  std::string T = std::to_string(V);
  return T.size() < 2 ? "0" + T : T;
}

// Renders the formats "dd-mmm-yyyy", "dd.mm.yy" and "hh.nn.ss".
inline std::string DateTimeToStrFmt(std::string_view Format, double Value) {
  uint16_t Y = 0, Mo = 0, D = 0;
  quorvel::DecodeDay(static_cast<int64_t>(std::floor(Value)), Y, Mo, D);
  const long long Ms = std::llround((Value - std::floor(Value)) * 86400000.0);
  const int32_t Secs = static_cast<int32_t>((Ms / 1000) % 86400);
  if (Format == "dd-mmm-yyyy") {
    std::string Yr = std::to_string(Y);
    while (Yr.size() < 4) Yr = "0" + Yr;
    return TwoDigits(D) + "-" + ShortMonthNames[Mo - 1] + "-" + Yr;
  }
  if (Format == "dd.mm.yy") return TwoDigits(D) + "." + TwoDigits(Mo) + "." + TwoDigits(Y % 100);
  return TwoDigits(Secs / 3600) + "." + TwoDigits(Secs / 60 % 60) + "." + TwoDigits(Secs % 60);
}

// ---- Tokens ----

// Cuts the text up to the first delimiter off S; the token is trimmed.
inline std::string NextToken(std::string& S, char Delimiter) {
  const size_t P = S.find(Delimiter);
  std::string Token;
  if (P == std::string::npos) {
    Token = Trim(S);
    S.clear();
  } else {
    Token = Trim(std::string_view(S).substr(0, P));
    S.erase(0, P + 1);
  }
  return Token;
}

}  // namespace quorvel::interim

// Stand-ins for a few foundation date-time text and token helpers that the recording files
// need before the foundation's own versions are in place. Internal to the recording
// library; each one is replaced by its foundation counterpart as that lands.
#pragma once

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/DateTime.h"
#include "foundation/TextHelpers.h"

namespace quorvel::interim {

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
          for (size_t K = 0; K < 3; ++K) Same = Same && (S[P + K] | 0x20) == (ShortMonthNames[I][K] | 0x20);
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
  if (HasDate &&
      (Y < 0 || Mo < 0 || D < 0 || Y > 65535 || Mo > 65535 || D > 65535 ||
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
    Token = quorvel::Trim(S);
    S.clear();
  } else {
    Token = quorvel::Trim(std::string_view(S).substr(0, P));
    S.erase(0, P + 1);
  }
  return Token;
}

}  // namespace quorvel::interim

// Temporary number texts for the filter settings, on std::to_chars/from_chars.
#include "recording/FilterNumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace quorvel::filtertext {

namespace {
// Converts filter numbers to and from text without depending on the locale. Both writers share one
// routine: it rounds to the requested significant digits in scientific form, drops trailing zeros,
// and lays the digits out in plain or exponent notation. They differ only in precision and in the
// minimum number of exponent digits. The reader takes a whole text or nothing.
std::string General(long double V, int Precision, int MinExpDigits) {
  if (std::isnan(V)) return "NAN";
  if (std::isinf(V)) return V > 0 ? "INF" : "-INF";
  if (V == 0) return "0";
  char Buf[128];
  auto R = std::to_chars(Buf, Buf + sizeof Buf, V, std::chars_format::scientific, Precision - 1);
  std::string S(Buf, R.ptr);
  bool Neg = false;
  if (S[0] == '-') {
    Neg = true;
    S.erase(0, 1);
  }
  const size_t EPos = S.find('e');
  int Exp = std::stoi(S.substr(EPos + 1));
  std::string Digits;
  for (size_t I = 0; I < EPos; ++I)
    if (S[I] != '.') Digits += S[I];
  while (Digits.size() > 1 && Digits.back() == '0') Digits.pop_back();
  std::string Out;
  // Exp was read after rounding, so a carry into the next power of ten is already in it. For
  // 0.00012 it is -4, giving "0." + "000" + "12"; for 1200 the digits "12" are padded to four
  // places.
  if (Exp >= -4 && Exp < Precision) {
    if (Exp < 0) {
      Out = "0." + std::string(static_cast<size_t>(-Exp - 1), '0') + Digits;
    } else {
      const size_t IntLen = static_cast<size_t>(Exp) + 1;
      if (Digits.size() <= IntLen) {
        Out = Digits + std::string(IntLen - Digits.size(), '0');
      } else {
        Out = Digits.substr(0, IntLen) + "." + Digits.substr(IntLen);
      }
    }
  } else {
    Out = Digits.substr(0, 1);
    if (Digits.size() > 1) Out += "." + Digits.substr(1);
    // A positive exponent gets no sign: 1e20 becomes "1E20" as a setting and "1E020" for display.
    std::string E = std::to_string(std::abs(Exp));
    while (static_cast<int>(E.size()) < MinExpDigits) E = "0" + E;
    Out += "E" + std::string(Exp < 0 ? "-" : "") + E;
  }
  return Neg ? "-" + Out : Out;
}
}  // namespace

std::string SettingValueText(long double V) { return General(V, 18, 0); }
std::string DisplayValueText(long double V) { return General(V, 15, 3); }

bool TryReadSettingValue(std::string_view S, double& V) {
  while (!S.empty() && S.front() == ' ') S.remove_prefix(1);
  while (!S.empty() && S.back() == ' ') S.remove_suffix(1);
  // from_chars does not accept a leading plus sign, so it is removed first.
  if (!S.empty() && S.front() == '+') S.remove_prefix(1);
  // This test and the next keep out the words "inf" and "nan", which from_chars would otherwise
  // accept, with or without a minus sign.
  if (S.empty() || !(std::isdigit(static_cast<unsigned char>(S[0])) || S[0] == '.' || S[0] == '-')) return false;
  if (S[0] == '-' && S.size() > 1 && !(std::isdigit(static_cast<unsigned char>(S[1])) || S[1] == '.')) return false;
  double D = 0;
  auto R = std::from_chars(S.data(), S.data() + S.size(), D, std::chars_format::general);
  // Text left over after the number, such as a unit, refuses the whole input, and V then stays
  // unchanged.
  if (R.ec != std::errc() || R.ptr != S.data() + S.size() || !std::isfinite(D)) return false;
  V = D;
  return true;
}

std::string IntText(int64_t V) { return std::to_string(V); }

}  // namespace quorvel::filtertext

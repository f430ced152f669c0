// SI prefix table, unprefixed units and the registered standard dimensions, and
// the functions that split and convert dimension texts. The standard list is
// written at start-up and shut-down only, but read from loader threads too, so
// it sits behind a reader-writer lock.
#include "foundation/PhysicalDimensions.h"

#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <string_view>

namespace quorvel {

// Splits dimension texts into a prefix and a base and converts values through the factors in this
// table. PrefixOfTrimmed makes the split: it first rules out the units that are never split, then
// looks the first letter up here. BaseDimension asks the registered standard list before it, so a
// standard dimension keeps its whole text. That list is shared between threads and is reached only
// under StandardDimensionsLock.
const std::array<TSIPrefix, 21> SIPrefixes = {{
    {'y', 1e-24, false}, {'z', 1e-21, false}, {'a', 1e-18, false}, {'f', 1e-15, false}, {'p', 1e-12, false},
    {'n', 1e-9, false},  {'u', 1e-6, false},  {'m', 1e-3, false},  {'c', 1e-2, false},  {'d', 1e-1, false},
    {' ', 1.0, false},   {'D', 1e1, false},   {'H', 1e2, true},    {'K', 1e3, true},    {'M', 1e6, false},
    {'G', 1e9, false},   {'T', 1e12, false},  {'P', 1e15, false},  {'E', 1e18, false},  {'Z', 1e21, false},
    {'Y', 1e24, false},
}};

const std::array<const char*, 17> UnprefixedUnits = {"m", "m^2", "m^3",  "s",    "m/s", "g",   "rad", "deg", "V",
                                                     "A", "K",   "degC", "degF", "dB",  "dBA", "Pa",  "PaA"};

const std::array<const char*, 15> KnownUnits = {"Hz",  "min", "mol", "cd",   "Gy",  "Da",  "ppm", "ppb",
                                                "atm", "cal", "dyn", "Torr", "mho", "dBm", "dBV"};

namespace {

std::shared_mutex& StandardDimensionsLock() {
  static std::shared_mutex Lock;
  return Lock;
}

std::vector<std::string>& StandardDimensionsList() {
  // Built on first use, so the list exists even when another file registers during its own static
  // initialisation.
  static std::vector<std::string> List;
  return List;
}

// Without characters up to the blank at both ends.
std::string_view TrimBlanks(std::string_view S) {
  // The cast keeps bytes from 0x80 up, as in UTF-8 text, from comparing as negative and being cut
  // off as blanks.
  while (!S.empty() && static_cast<unsigned char>(S.front()) <= ' ') {
    S.remove_prefix(1);
  }
  while (!S.empty() && static_cast<unsigned char>(S.back()) <= ' ') {
    S.remove_suffix(1);
  }
  return S;
}

bool IsAsciiLetter(char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z'); }

char AsciiUpper(char C) { return C >= 'a' && C <= 'z' ? static_cast<char>(C - 'a' + 'A') : C; }

bool SameTextIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) {
    return false;
  }
  for (size_t I = 0; I < A.size(); ++I) {
    if (AsciiUpper(A[I]) != AsciiUpper(B[I])) {
      return false;
    }
  }
  return true;
}

char PrefixOfTrimmed(std::string_view D) {
  for (const char* Unit : UnprefixedUnits) {
    if (D == Unit) {
      return '\0';
    }
  }
  for (const char* Unit : KnownUnits) {
    if (D == Unit) {
      return '\0';
    }
  }
  // A prefix needs a letter or "%" after it, so "m2" is not split, while "mV" gives 'm'.
  if (D.size() < 2 || !(IsAsciiLetter(D[1]) || D[1] == '%')) {
    return '\0';
  }
  for (const TSIPrefix& P : SIPrefixes) {
    // Returns the table's letter and not the one typed, because PrefixFactor compares exactly:
    // "kV" gives 'K' and so 1000.
    if (D[0] == P.Letter || (P.IgnoreCase && AsciiUpper(D[0]) == AsciiUpper(P.Letter))) {
      return P.Letter;
    }
  }
  return '\0';
}

}  // namespace

void RegisterStandardDimensions(const std::vector<std::string>& List) {
  std::unique_lock Lock(StandardDimensionsLock());
  StandardDimensionsList() = List;
}

std::vector<std::string> StandardDimensions() {
  // The shared lock is held until the copy has been made; callers then read their copy without a
  // lock.
  std::shared_lock Lock(StandardDimensionsLock());
  return StandardDimensionsList();
}

char DimensionPrefix(const std::string& D) { return PrefixOfTrimmed(TrimBlanks(D)); }

std::string BaseDimension(const std::string& D) {
  const std::string_view T = TrimBlanks(D);
  // A single character cannot hold both a prefix and a base, so it is returned as it stands.
  if (T.size() > 1) {
    {
      std::shared_lock Lock(StandardDimensionsLock());
      for (const std::string& Standard : StandardDimensionsList()) {
        if (SameTextIgnoringCase(T, Standard)) {
          return Standard;
        }
      }
    }
    if (PrefixOfTrimmed(T) != '\0') {
      return std::string(T.substr(1));
    }
  }
  return std::string(T);
}

bool SameBaseDimension(const std::string& A, const std::string& B) { return BaseDimension(A) == BaseDimension(B); }

double PrefixFactor(char Letter) {
  for (const TSIPrefix& P : SIPrefixes) {
    if (P.Letter == Letter) {
      return P.Factor;
    }
  }
  return 1.0;
}

char FactorToPrefix(double F) {
  for (auto It = SIPrefixes.rbegin(); It != SIPrefixes.rend(); ++It) {
    // The tolerance is relative to F, so it suits yocto as well as yotta: 1000.5 still gives 'K'.
    // For zero or a negative F nothing matches and the result is '\0'.
    if (std::fabs(It->Factor - F) <= F * 0.001) {
      return It->Letter;
    }
  }
  return '\0';
}

double ConvertDimensionValue(const std::string& FromDim, const std::string& ToDim, double Value) {
  // In extended precision, so that "mV" to "uV" gives 1500 for 1.5 and not a neighbour of it.
  const long double Result =
      static_cast<long double>(Value) * PrefixFactor(DimensionPrefix(FromDim)) / PrefixFactor(DimensionPrefix(ToDim));
  return static_cast<double>(Result);
}

}  // namespace quorvel

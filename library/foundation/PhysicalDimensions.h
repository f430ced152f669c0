// Physical dimension texts of signals ("uV", "mV", "%", "degC"): splitting them
// into an SI prefix letter and a base dimension, and converting values between
// two dimensions of the same base. Dimensions that are standard in EDF+ are known
// by their own spelling and never split; the recording library registers them.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace quorvel {

struct TSIPrefix {
  char Letter;  // ' ' for the unprefixed entry
  double Factor;
  bool IgnoreCase;  // "h" and "k" are accepted for "H" and "K"
};

// The 21 SI prefixes from yocto to yotta, in order; entry 10 is the blank (factor 1).
extern const std::array<TSIPrefix, 21> SIPrefixes;
// Unit texts that are never split into a prefix and a base, compared exactly.
extern const std::array<const char*, 17> UnprefixedUnits;
// Further units whose first letter is no prefix although it looks like one ("Hz" is no
// hecto-z, "min" no milli-in); never split either, compared exactly. Their prefixed
// forms ("kHz", "mmol") split as usual.
extern const std::array<const char*, 15> KnownUnits;

// Replaces the list of standard dimension texts (the distinct dimensions of the
// EDF+ standard signal types). The recording library calls it at its start-up
// and with an empty list at its shut-down; until then the list is empty.
// Safe to call while other threads read dimensions.
void RegisterStandardDimensions(const std::vector<std::string>& List);
// A copy of the registered standard dimension texts.
std::vector<std::string> StandardDimensions();

// The prefix letter of a dimension text in the table's spelling ("kV" gives 'K'),
// or '\0' when it has none ("V", "m/s", "%", "m2").
char DimensionPrefix(const std::string& D);
// The dimension without its prefix: a registered standard dimension in the
// list's spelling (ignoring case), else the text without its prefix letter,
// else the trimmed text.
std::string BaseDimension(const std::string& D);
// BaseDimension(A) == BaseDimension(B), compared exactly.
bool SameBaseDimension(const std::string& A, const std::string& B);
// The factor of the prefix whose table letter equals Letter exactly; 1.0 for any
// other letter (also '\0', blank and lower-case "k").
double PrefixFactor(char Letter);
// The letter of the prefix whose factor lies within 0.1 % of F, searched from
// yotta down to yocto; '\0' when none (a factor of 1 gives the blank).
char FactorToPrefix(double F);
// Value given in FromDim expressed in ToDim ("mV" to "uV": times 1000). The caller
// makes sure that both have the same base dimension.
double ConvertDimensionValue(const std::string& FromDim, const std::string& ToDim, double Value);

}  // namespace quorvel

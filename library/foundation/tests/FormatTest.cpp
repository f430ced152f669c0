/*
 * Checks Format by comparing finished texts with literals, from integer, string and floating-point
 * arguments up to calls that must throw. The two tables hold pairs of expected and actual text,
 * and a loop then compares each pair under its row number. Settings are passed explicitly except
 * in one call, which shows where Format looks without them.
 */
#include "foundation/Format.h"

#include <gtest/gtest.h>

#include <limits>

using namespace quorvel;

namespace {

// Actual is computed while the table is built, so a throwing Format call ends the test before any
// row is compared.
struct TFormatCase {
  std::string Expected;
  std::string Actual;
};

}  // namespace

TEST(Format, FormatLettersWidthsAndPrecisions) {
  const TFormatSettings& En = EnglishFormatSettings();
  // An unindexed specifier continues after the last explicit index: in "%1:s %0:s %s" the final %s
  // takes argument 1, giving "b a b". Each * takes its number from the arguments, so 6 and 2
  // precede 3.14159.
  const std::vector<TFormatCase> Cases = {
      {"a 12 b", Format("a %d b", {12}, En)},
      {"-005", Format("%.3d", {-5}, En)},
      {"   42|42   ", Format("%5d|%-5d", {42, 42}, En)},
      {"4294967295", Format("%u", {-1}, En)},
      {"FF", Format("%x", {255}, En)},
      {"00FF", Format("%.4x", {255}, En)},
      {"2147483648", Format("%d", {int64_t(2147483648)}, En)},
      {"abc|ab", Format("%s|%.2s", {"abc", std::string("abc")}, En)},
      {"x", Format("%s", {'x'}, En)},
      {"100%", Format("%d%%", {100}, En)},
      {"b a b", Format("%1:s %0:s %s", {"a", "b"}, En)},
      {"Date;HH;MM;SS", Format("Date%0:sHH%0:sMM%0:sSS", {";"}, En)},
      {"  3.14", Format("%*.*f", {6, 2, 3.14159}, En)},
      {"3.14", Format("%f", {3.14159}, En)},
      {"-0.50", Format("%f", {-0.5}, En)},
      {"1,234,567.89", Format("%n", {1234567.891}, En)},
      {"1.50000000000000E+003", Format("%e", {1500.0}, En)},
      {"-1.5E-007", Format("%.2e", {-1.5e-7}, En)},
  };
  for (size_t I = 0; I < Cases.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Cases[I].Actual, Cases[I].Expected);
  }
}

TEST(Format, GeneralFormHasFifteenDigitsAndThreeExponentDigits) {
  const TFormatSettings& En = EnglishFormatSettings();
  // The rows sit on both sides of the switch to an exponent: 0.0001 stays plain and 0.00001 does
  // not; fifteen nines stay plain, while 1e15 needs a sixteenth digit.
  const std::vector<TFormatCase> Cases = {
      {"0", Format("%g", {0.0}, En)},
      {"0.5", Format("%g", {0.5}, En)},
      {"256", Format("%g", {256.0}, En)},
      {"0.0001", Format("%g", {0.0001}, En)},
      {"1E-005", Format("%g", {0.00001}, En)},
      {"999999999999999", Format("%g", {999999999999999.0}, En)},
      {"1E015", Format("%g", {1e15}, En)},
      {"-1.5E020", Format("%g", {-1.5e20}, En)},
      {"0.1", Format("%g", {0.1}, En)},
      {"0.333333333333333", Format("%g", {1.0 / 3}, En)},
      {"NAN", Format("%g", {std::numeric_limits<double>::quiet_NaN()}, En)},
      {"-INF", Format("%g", {-std::numeric_limits<double>::infinity()}, En)},
  };
  for (size_t I = 0; I < Cases.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Cases[I].Actual, Cases[I].Expected);
  }
}

TEST(Format, NumbersFollowTheGivenSettingsNotTheProcessLocale) {
  EXPECT_EQ(Format("%g|%.1f|%n", {2.5, 2.5, 1234.5}, DutchFormatSettings()), "2,5|2,5|1.234,50");
  TScopedUserFormatSettings Dutch(DutchFormatSettings());
  // No settings are passed, so the comma comes from the scoped Dutch ones.
  EXPECT_EQ(Format("%g", {0.5}), "0,5");
}

TEST(Format, MismatchedOrMissingArgumentsRaise) {
  const TFormatSettings& En = EnglishFormatSettings();
  EXPECT_THROW(Format("%d", {"text"}, En), EConvertError);
  EXPECT_THROW(Format("%s", {3}, En), EConvertError);
  // An integer is not converted for %f.
  EXPECT_THROW(Format("%f", {3}, En), EConvertError);
  // The second %d finds no argument left.
  EXPECT_THROW(Format("%d %d", {3}, En), EConvertError);
  EXPECT_THROW(Format("%q", {3}, En), EConvertError);
  EXPECT_THROW(Format("50%", {}, En), EConvertError);
}

/*
 * Checks how number texts are recognised, formatted and converted, with each test run under both
 * user locales. CommaLocale() tells a test which one is in force: expectations that depend on the
 * user's decimal separator are written against it, and the others must hold in both. The tests
 * lead from range and syntax checks through output of limited width to guessing the separators,
 * and end with the conversions that rest on those guesses.
 */
#include "foundation/NumberTexts.h"

#include <gtest/gtest.h>

#include "UserLocaleParam.h"
#include "foundation/Exceptions.h"

using namespace quorvel;
using quorvel::testhelpers::CommaDecimalSettings;
using quorvel::testhelpers::UserLocaleTest;

namespace {

class NumberTexts : public UserLocaleTest {};
QUORVEL_BOTH_USER_LOCALES(NumberTexts);

TEST_P(NumberTexts, IntegerChecksAcceptOnlyTheirTypesRange) {
  struct Case {
    const char* Text;
    bool SmallInt, Int32, Word;
  };
  // The rows sit on both sides of each limit: 32767 and -32768 for SmallInt, 65535 and -1 for
  // Word, and the 32-bit ends. Surrounding blanks are ignored, as " 65535 " shows, while trailing
  // letters and an empty text fail all three checks.
  const Case Cases[] = {
      {" 65535 ", false, true, true},      {"65536", false, true, false},
      {"-32768", true, true, false},       {"-32769", false, true, false},
      {"32767", true, true, true},         {"0", true, true, true},
      {"-1", true, true, false},           {"2147483648", false, false, false},
      {"-2147483648", false, true, false}, {"99999999999999999999", false, false, false},
      {"12a", false, false, false},        {"", false, false, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(IsSmallIntStr(C.Text), C.SmallInt);
    EXPECT_EQ(IsInt32Str(C.Text), C.Int32);
    EXPECT_EQ(IsWordStr(C.Text), C.Word);
  }
}

TEST_P(NumberTexts, FloatChecksFollowTheGivenSeparators) {
  EXPECT_EQ(IsFloatStr(" 1,5 "), CommaLocale());
  EXPECT_EQ(IsFloatStr("\t1.5\t"), !CommaLocale());
  EXPECT_TRUE(IsFloatStrFS("1.5", EnglishFormatSettings()));
  EXPECT_FALSE(IsFloatStrFS("1,5", EnglishFormatSettings()));
  EXPECT_TRUE(IsFloatStrSep("1;5", ';', '\0'));
  // A thousands separator in the text makes the check fail, even where the grouping is regular as
  // in "1,000.5" below.
  EXPECT_FALSE(IsFloatStrSep("1.5", ',', '.'));
  EXPECT_FALSE(IsFloatStrSep("1,000.5", '.', ','));
}

TEST_P(NumberTexts, FloatToWidthStr) {
  const TFormatSettings& En = EnglishFormatSettings();
  struct Case {
    int Width;
    long double Value;
    const char* Expected;
  };
  // A positive width pads on the right, a negative one on the left. When the plain text is too
  // long, the exponent is kept and the mantissa gets what remains: in width 8, "E11" leaves five
  // characters, "1.234", and a minus sign takes one of them, giving "-1.23E11".
  const Case Cases[] = {
      {8, 0.5, "0.5     "},
      {-8, 0.5, "     0.5"},
      {8, 0, "0       "},
      {8, 1e-17, "0       "},
      {8, 3, "3.0     "},
      {8, -12.5, "-12.5   "},
      {8, 123456789012.0L, "1.234E11"},
      {8, -123456789012.0L, "-1.23E11"},
      {8, 12345678, "12345678"},
      // The 18-decimal text of a double is too long; the "%g" form fits.
      {8, 0.1, "0.1     "},
      {8, -3276.8, "-3276.8 "},
      {8, 1.25e-7, "1.25E-7 "},
      {4, 123456, "1.E5"},  // the mantissa is cut, not rounded
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Expected);
    EXPECT_EQ(FloatToWidthStr(C.Width, En, C.Value), C.Expected);
  }
  // The fallback forms use the given settings, not the user's.
  EXPECT_EQ(FloatToWidthStr(8, En, 0.1), "0.1     ");
  EXPECT_EQ(FloatToWidthStr(6, CommaDecimalSettings(), 0.25), "0,25  ");
  EXPECT_EQ(FloatToWidthStr(8, CommaDecimalSettings(), 1.0L / 3), "3,333E-1");
}

TEST_P(NumberTexts, FloatToStrMaxLen) {
  // Here the mantissa is rounded, not cut as in FloatToWidthStr: 1.23456789 becomes 1.2346 to fill
  // the 8 characters.
  EXPECT_EQ(FloatToStrMaxLen(123456789, 8, '.', '\0'), "1.2346E8");
  EXPECT_EQ(FloatToStrMaxLen(-3276.8, 8, '.', '\0'), "-3276.8");
  // A decimal separator of '\0' still yields a point. The minus sign in the next call counts
  // towards the limit and costs one digit.
  EXPECT_EQ(FloatToStrMaxLen(1.0L / 3, 8, '\0', '\0'), "0.333333");
  EXPECT_EQ(FloatToStrMaxLen(-1.0L / 3, 8, '.', '\0'), "-0.33333");
  EXPECT_EQ(FloatToStrMaxLen(0.5, 3, ',', '\0'), "0,5");
  EXPECT_EQ(FloatToStrMaxLen(-1e-20, 8, '.', '\0'), "-1E-20");
  try {
    // "-1E-20" needs six characters, so with a limit of 4 no form fits and the call throws instead
    // of returning a shortened number.
    FloatToStrMaxLen(-1e-20, 4, '.', '\0');
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "String exceeds max string length");
  }
}

TEST_P(NumberTexts, DetectsSeparators) {
  struct Case {
    const char* Text;
    char Decimal, Thousands;
  };
  // Results that do not depend on the user's decimal separator.
  const Case Cases[] = {
      {"1234,5", ',', '\0'},     {"0,5", ',', '\0'},    {"1,234", '\0', '\0'},  // ambiguous
      {" 12 345,5 ", ',', '\0'}, {"12345", '\0', '\0'}, {"-1e5", '\0', '\0'},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    // Starting from 'x' proves that the call itself writes '\0' for a separator it did not find.
    // The result is true only when both were found.
    char D = 'x', T = 'x';
    EXPECT_EQ(DetectNumberSeparators(C.Text, D, T), C.Decimal != '\0' && C.Thousands != '\0');
    EXPECT_EQ(D, C.Decimal);
    EXPECT_EQ(T, C.Thousands);
  }
  // A candidate equal to the user's decimal separator is never a thousands
  // separator.
  char D = 0, T = 0;
  // In the comma locale the commas cannot be taken as grouping, so T stays '\0' and the result is
  // false, yet the point is still found as decimal separator.
  EXPECT_EQ(DetectNumberSeparators("1,234,567.89", D, T), !CommaLocale());
  EXPECT_EQ(D, '.');
  EXPECT_EQ(T, CommaLocale() ? '\0' : ',');

  // One separator with three digits after it and one to three before it could be either kind. The
  // flag decides whether to guess; a known other separator, passed last, settles it without
  // guessing.
  EXPECT_EQ(DetectDecimalSeparator("1,234", false, '\0'), '\0');
  EXPECT_EQ(DetectDecimalSeparator("1,234", true, '\0'), ',');
  EXPECT_EQ(DetectDecimalSeparator("1.234", false, ','), '.');
  EXPECT_EQ(DetectDecimalSeparator("1,234", false, ','), '\0');
  EXPECT_EQ(DetectDecimalSeparator("12345,678", false, '\0'), ',');  // 4 digits before
  // A repeated separator can only be grouping, so no guess is needed here.
  EXPECT_EQ(DetectThousandSeparator("1'234'567", false, '\0'), '\'');
  EXPECT_EQ(DetectThousandSeparator("1'234", false, '\0'), '\0');
  EXPECT_EQ(DetectThousandSeparator("1'234", true, '\0'), '\'');
  EXPECT_EQ(DetectThousandSeparator("1'234.5", false, '.'), '\'');
  // Groups must have exactly three digits after a first group of one to three, so "1'23'456" and
  // "1234'567" are refused even when guessing is allowed.
  EXPECT_EQ(DetectThousandSeparator("1'23'456", true, '\0'), '\0');
  EXPECT_EQ(DetectThousandSeparator("1234'567", true, '\0'), '\0');
  // With no separator in the text, the one from the settings is returned.
  EXPECT_EQ(DetectDecimalSeparatorFS("12345", EnglishFormatSettings(), false), '.');
  EXPECT_EQ(DetectDecimalSeparatorFS("1;5", EnglishFormatSettings(), false), ';');

  // The comma is found as decimal separator, so the English thousands separator, also a comma,
  // cannot fill the other place and the result is false. "125" below contains neither, and both
  // come from the settings.
  EXPECT_TRUE(DetectNumberSeparatorsFS("1,5", D, T, EnglishFormatSettings()) == false);
  EXPECT_EQ(D, ',');
  EXPECT_EQ(T, '\0');
  EXPECT_TRUE(DetectNumberSeparatorsFS("125", D, T, CommaDecimalSettings()));
  EXPECT_EQ(D, ',');
  EXPECT_EQ(T, '.');
}

TEST_P(NumberTexts, ConvertsWithDetection) {
  struct Case {
    const char* Text;
    bool Ok;
    long double Expected;
  };
  const Case Cases[] = {
      {"1234,5", true, 1234.5L}, {"0,5", true, 0.5L},     {"1.5", true, 1.5L},
      {" 12 ", true, 12},        {"-2.5e3", true, -2500}, {"1,2,3", false, 0},
      {"1.234.5,6", false, 0},   {"abc", false, 0},       {"", false, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    // The value -99 shows that a failed conversion leaves the target untouched.
    long double V = -99;
    EXPECT_EQ(TryStrToFloatDetect(C.Text, V, true), C.Ok);
    EXPECT_EQ(V, C.Ok ? C.Expected : -99);
    double D = -99;
    EXPECT_EQ(TryStrToDoubleDetectFS(C.Text, D, EnglishFormatSettings(), true), C.Ok);
    EXPECT_EQ(D, C.Ok ? static_cast<double>(C.Expected) : -99);
  }
  // A separator equal to the user's decimal separator is not taken for a
  // thousands separator, so grouped texts depend on the user's locale.
  long double G = 0;
  EXPECT_EQ(TryStrToFloatDetect("1.234.567,89", G, true), CommaLocale());
  if (CommaLocale()) {
    EXPECT_EQ(G, 1234567.89L);
  }
  EXPECT_EQ(TryStrToFloatDetect("1,234,567", G, true), !CommaLocale());
  if (!CommaLocale()) {
    EXPECT_EQ(G, 1234567);
  }
  double GD = 0;
  // The apostrophe is neither locale's decimal separator, so this grouped text converts under
  // both.
  EXPECT_EQ(TryStrToDoubleDetectFS("-1'234'567.5", GD, EnglishFormatSettings(), true), true);
  EXPECT_EQ(GD, -1234567.5);

  // Without detection only the settings count.
  long double V = 0;
  EXPECT_FALSE(TryStrToFloatDetectFS("1,5", V, EnglishFormatSettings(), false));
  EXPECT_TRUE(TryStrToFloatDetectFS("1,5", V, CommaDecimalSettings(), false));
  EXPECT_EQ(StrToFloatDetectDef("x", true, 7), 7);
  EXPECT_EQ(StrToFloatDetect("2,75", true), 2.75L);
  try {
    StrToFloatDetect("abc", true);
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "'abc' is not a valid floating point value");
  }
}

}  // namespace

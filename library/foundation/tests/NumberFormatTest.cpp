/*
 * Checks the conversion of floating point numbers, integers and booleans to and from text. Most
 * floating point tests run once with a decimal point and once with a decimal comma as the user's
 * locale, to show that explicit settings win and that calls without settings follow the user.
 * Tables of values drive most tests, with the expected or input text as the trace. Readers report
 * failure through their result and leave the output alone, or raise EConvertError.
 */
#include "foundation/NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "UserLocaleParam.h"
#include "foundation/Exceptions.h"

using namespace quorvel;
using quorvel::testhelpers::CommaDecimalSettings;
using quorvel::testhelpers::UserLocaleTest;

namespace {

const long double Inf = std::numeric_limits<long double>::infinity();
const long double NaN = std::numeric_limits<long double>::quiet_NaN();

// Every table runs under both user locales: texts written with explicit
// settings must not change with the user's locale.
class NumberFormat : public UserLocaleTest {};
QUORVEL_BOTH_USER_LOCALES(NumberFormat);

// Precision counts significant digits and ExpDigits is the least number of exponent digits, so 4
// turns E-7 into E-0007. Plain notation holds while the integer digits fit the precision and the
// value is at least 0.0001. For example 123456789 has nine integer digits, so precision 8 rounds
// it to 1.2345679E8. The choice is made after rounding: 99.96 becomes 100, which fits three digits
// but not two. Negative zero loses its sign.
TEST_P(NumberFormat, GeneralForm) {
  struct Case {
    long double Value;
    int Precision;
    int ExpDigits;
    const char* Expected;
  };
  const Case Cases[] = {
      {0, 15, 0, "0"},
      {-0.0L, 15, 0, "0"},
      {0.1, 15, 0, "0.1"},
      {1.0L / 3, 15, 0, "0.333333333333333"},
      {-3276.8, 8, 0, "-3276.8"},
      {123456789, 8, 0, "1.2345679E8"},
      {123456789, 5, 0, "1.2346E8"},
      {1e20, 15, 0, "1E20"},
      {1e-5, 15, 0, "1E-5"},
      {0.0001, 15, 0, "0.0001"},
      {0.00012345, 15, 2, "0.00012345"},
      {999999999999999.0L, 15, 0, "999999999999999"},
      {1e15, 15, 0, "1E15"},
      // Rounding to fewer digits moves the value into exponent notation.
      {9999999999999999.0L, 15, 0, "1E16"},
      {99.96, 3, 0, "100"},
      {99.96, 2, 0, "1E2"},
      // Decimal rounding is half away from zero.
      {2.5, 1, 0, "3"},
      {-2.5, 1, 0, "-3"},
      {0.125, 2, 0, "0.13"},
      {1.5e-7, 15, 4, "1.5E-0007"},
      {NaN, 15, 0, "NAN"},
      {Inf, 15, 0, "INF"},
      {-Inf, 15, 0, "-INF"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Expected);
    EXPECT_EQ(FloatToStrF(C.Value, TFloatFormat::ffGeneral, C.Precision, C.ExpDigits, EnglishFormatSettings()),
              C.Expected);
  }
  // The general form never groups thousands; the settings change only the decimal separator, also
  // in front of an exponent.
  EXPECT_EQ(FloatToStr(-1234.5L, EnglishFormatSettings()), "-1234.5");
  EXPECT_EQ(FloatToStr(-1234.5L, CommaDecimalSettings()), "-1234,5");
  EXPECT_EQ(FloatToStr(1.5e-9L, CommaDecimalSettings()), "1,5E-9");
  // Without settings the user's locale decides.
  EXPECT_EQ(FloatToStr(0.5L), CommaLocale() ? "0,5" : "0.5");
}

// This form works with 15 significant digits and pads the exponent to three digits, without a plus
// sign. The switch to an exponent comes below 0.0001 and from 1e15 on: 0.00009999 gives
// 9.999E-005, while 999999999999999 stays plain.
TEST_P(NumberFormat, PercentGForm) {
  struct Case {
    long double Value;
    const char* Expected;
  };
  const Case Cases[] = {
      {0, "0"},
      {123.456, "123.456"},
      {0.0001, "0.0001"},
      {0.00009999, "9.999E-005"},
      {-1e-10, "-1E-010"},
      {1e20, "1E020"},
      {1.5e-5, "1.5E-005"},
      {999999999999999.0L, "999999999999999"},
      {1e15, "1E015"},
      {-1.25e300, "-1.25E300"},
      {12345.678901234567, "12345.6789012346"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Expected);
    EXPECT_EQ(FormatFloatG(C.Value, EnglishFormatSettings()), C.Expected);
  }
  EXPECT_EQ(FormatFloatG(1.5e-5, CommaDecimalSettings()), "1,5E-005");
}

TEST_P(NumberFormat, FixedForm) {
  struct Case {
    // A literal without the L suffix is rounded to double before it is widened to this type, and
    // carries that error along. This is why 0.1 and 0.1L, or 9.995 and 9.995L, expect different
    // texts.
    long double Value;
    int Decimals;
    const char* Expected;
  };
  // At most 18 significant digits are produced and zeros fill the rest, so 123456789012345678901
  // ends in 679000. A negative value that rounds to zero loses its sign: -0.001 with two decimals
  // is 0.00.
  const Case Cases[] = {
      {0.5, 18, "0.500000000000000000"},
      {3, 18, "3.000000000000000000"},
      // A double's own digits end after 18 significant ones.
      {0.1, 18, "0.100000000000000006"},
      {0.1L, 18, "0.100000000000000000"},
      {1234.5678, 2, "1234.57"},
      {2.5, 0, "3"},
      {-2.5, 0, "-3"},
      {0.4, 0, "0"},
      {0.6, 0, "1"},
      {-0.001, 2, "0.00"},
      {9.995, 2, "9.99"},  // 9.9949999.. as a double
      {9.995L, 2, "10.00"},
      {1e20, 2, "100000000000000000000.00"},
      {123456789012345678901.0L, 0, "123456789012345679000"},
      {1e-20, 3, "0.000"},
      {NaN, 2, "NAN"},
      {-Inf, 2, "-INF"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Expected);
    EXPECT_EQ(FormatFloatFixed(C.Value, C.Decimals, EnglishFormatSettings()), C.Expected);
  }
  // 12.25 is exact in binary, so this is a true tie and goes away from zero to 12.3.
  EXPECT_EQ(FormatFloatFixed(-12.25, 1, CommaDecimalSettings()), "-12,3");
}

TEST_P(NumberFormat, ExponentNumberAndFixedForms) {
  const TFormatSettings& En = EnglishFormatSettings();
  // In the exponent form the precision counts the digit before the separator too: 1234.5 with four
  // digits is 1.2345 rounded to 1.235. Unlike the general form it writes a plus sign and keeps
  // trailing zeros.
  EXPECT_EQ(FloatToStrF(1234.5, TFloatFormat::ffExponent, 4, 2, En), "1.235E+03");
  EXPECT_EQ(FloatToStrF(0.00012, TFloatFormat::ffExponent, 3, 0, En), "1.20E-4");
  EXPECT_EQ(FloatToStrF(0, TFloatFormat::ffExponent, 3, 2, En), "0.00E+00");
  // Only the number form groups the integer digits, and both separators come from the settings.
  EXPECT_EQ(FloatToStrF(1234567.891, TFloatFormat::ffNumber, 15, 2, En), "1,234,567.89");
  EXPECT_EQ(FloatToStrF(-123.4, TFloatFormat::ffNumber, 15, 1, En), "-123.4");
  EXPECT_EQ(FloatToStrF(1234567.891, TFloatFormat::ffNumber, 15, 2, CommaDecimalSettings()), "1.234.567,89");
  EXPECT_EQ(FloatToStrF(12.345, TFloatFormat::ffFixed, 15, 1, En), "12.3");
  // More integer digits than the precision: exponent notation.
  EXPECT_EQ(FloatToStrF(1e20, TFloatFormat::ffFixed, 15, 2, En), "1E20");
}

TEST(FloatToDecimal, SplitsIntoDigitsAndExponent) {
  TFloatDecimal D = FloatToDecimal(-0.00123L, 18, 9999);
  EXPECT_TRUE(D.Negative);
  EXPECT_EQ(D.Digits, "123");
  EXPECT_EQ(D.Exponent, -2);
  // Four digits round 999.96 to 1000; trailing zeros are dropped, which leaves the digit 1 with
  // exponent 4.
  D = FloatToDecimal(999.96, 4, 9999);
  EXPECT_EQ(D.Digits, "1");
  EXPECT_EQ(D.Exponent, 4);
  // With two decimals 0.004 rounds to nothing, and zero is represented by an empty digit string.
  D = FloatToDecimal(0.004, 18, 2);
  EXPECT_TRUE(D.Digits.empty());
  EXPECT_FALSE(D.Negative);
  // Extremes of the extended range.
  D = FloatToDecimal(std::numeric_limits<long double>::max(), 18, 9999);
  // The largest value is about 1.19 * 10^4932, so as a fraction its exponent is one higher. The
  // smallest below, about 3.6 * 10^-4951, gives -4950 in the same way; that figure presumes the
  // 80-bit extended type.
  EXPECT_EQ(D.Exponent, 4933);
  D = FloatToDecimal(std::numeric_limits<long double>::denorm_min(), 18, 99999);
  EXPECT_EQ(D.Exponent, -4950);
}

TEST_P(NumberFormat, ReadsFloatTexts) {
  const TFormatSettings& En = EnglishFormatSettings();
  const TFormatSettings Comma = CommaDecimalSettings();
  struct Case {
    const char* Text;
    const TFormatSettings* FS;
    bool Ok;
    long double Expected;
  };
  // Blanks around the number are skipped but a tab is not. Digits may be absent on one side of the
  // separator, not on both, and an exponent mark needs digits after it. A value beyond the
  // extended range is a failure, not infinity.
  const Case Cases[] = {
      {"1.5", &En, true, 1.5},
      {"  -1.5  ", &En, true, -1.5},
      {"+1.5e3", &En, true, 1500},
      {"1E-2", &En, true, 0.01L},
      {"-.5", &En, true, -0.5},
      {"7.", &En, true, 7},
      {"1e+4932", &En, true, 1e4932L},
      {"1,5", &Comma, true, 1.5},
      {"1,5", &En, false, 0},
      {"1.5", &Comma, false, 0},
      {"1,234.5", &En, false, 0},  // no grouping
      {".", &En, false, 0},
      {"", &En, false, 0},
      {"   ", &En, false, 0},
      {"1e", &En, false, 0},
      {"1e+", &En, false, 0},
      {"e5", &En, false, 0},
      {"1.5.2", &En, false, 0},
      {"1 5", &En, false, 0},
      {"--1", &En, false, 0},
      {"0x10", &En, false, 0},
      {"inf", &En, false, 0},
      {"nan", &En, false, 0},
      {"1e99999", &En, false, 0},
      {"1.5\t", &En, false, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    // The starting value shows that a failed read leaves the output untouched.
    long double V = -99;
    EXPECT_EQ(TryStrToFloat(C.Text, V, *C.FS), C.Ok);
    EXPECT_EQ(V, C.Ok ? C.Expected : -99);
  }
}

TEST_P(NumberFormat, ReadsToTheTargetPrecision) {
  const TFormatSettings& En = EnglishFormatSettings();
  long double L = 0;
  double D = 0;
  // The type of the output picks the precision. 0.1L and 0.1 are different values, so reading
  // through double first would fail the exact comparison.
  ASSERT_TRUE(TryStrToFloat("0.1", L, En));
  EXPECT_EQ(L, 0.1L);
  ASSERT_TRUE(TryStrToFloat("0.1", D, En));
  EXPECT_EQ(D, 0.1);
  // Beyond the double range but inside the extended one.
  EXPECT_FALSE(TryStrToFloat("1e400", D, En));
  EXPECT_TRUE(TryStrToFloat("1e400", L, En));
  // Too small: zero.
  ASSERT_TRUE(TryStrToFloat("1e-400", D, En));
  EXPECT_EQ(D, 0.0);
  // Written and read back with the same settings gives the same value.
  for (long double V : {1.0L / 3, -2.0L / 7 * 1e-30L, 6.02214076e23L}) {
    // Eighteen digits do not identify every extended value exactly, so the quotient is compared
    // instead. The doubles next to 1 lie about 1e-16 away, so within this tolerance the quotient
    // must round to exactly 1.
    std::string Text = FloatToStrF(V, TFloatFormat::ffGeneral, 18, 0, En);
    ASSERT_TRUE(TryStrToFloat(Text, L, En)) << Text;
    EXPECT_NEAR(static_cast<double>(L / V), 1.0, 1e-17) << Text;
  }
}

TEST_P(NumberFormat, UserLocaleDecidesWithoutSettings) {
  long double V = 0;
  // Each text is valid under just one of the two locales, since the other separator is not
  // accepted as an alternative.
  EXPECT_EQ(TryStrToFloat("2,5", V), CommaLocale());
  EXPECT_EQ(TryStrToFloat("2.5", V), !CommaLocale());
  EXPECT_EQ(StrToFloatDef("x", 4.5L), 4.5L);
  EXPECT_EQ(StrToFloat(CommaLocale() ? "2,25" : "2.25"), 2.25L);
  try {
    StrToFloat("abc", EnglishFormatSettings());
    FAIL() << "no exception";
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "'abc' is not a valid floating point value");
  }
}

TEST(IntegerTexts, ReadAndWrite) {
  struct Case {
    const char* Text;
    bool Ok;
    int32_t Expected;
  };
  // Leading blanks are allowed, trailing ones are not. The sign comes before the $ or 0x of a
  // hexadecimal number, so -$10 is -16 and $-1 is refused. The limits are not symmetric:
  // 2147483648 is valid only with a minus sign.
  const Case Cases[] = {
      {"123", true, 123},
      {"  -5", true, -5},
      {"+7", true, 7},
      {"$1F", true, 31},
      {"0x1f", true, 31},
      {"-$10", true, -16},
      {"2147483647", true, INT32_MAX},
      {"-2147483648", true, INT32_MIN},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"12 ", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"$", false, 0},
      {"--1", false, 0},
      {"- 1", false, 0},
      {"1.0", false, 0},
      {"$-1", false, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    int32_t V = -99;
    EXPECT_EQ(TryStrToInt(C.Text, V), C.Ok);
    EXPECT_EQ(V, C.Ok ? C.Expected : -99);
  }
  int64_t W = 0;
  EXPECT_TRUE(TryStrToInt64("9223372036854775807", W));
  EXPECT_EQ(W, INT64_MAX);
  EXPECT_TRUE(TryStrToInt64("-9223372036854775808", W));
  EXPECT_EQ(W, INT64_MIN);
  EXPECT_FALSE(TryStrToInt64("9223372036854775808", W));
  EXPECT_EQ(StrToIntDef("x", 3), 3);
  // The smallest value has no positive counterpart in 64 bits, so it cannot be written by negating
  // it first.
  EXPECT_EQ(IntToStr(INT64_MIN), "-9223372036854775808");
  EXPECT_THROW(StrToInt("x"), EConvertError);
}

}  // namespace

// A text may be a number, where anything but zero is true, or one of the words true and false. A
// word must match in full: Truee is refused, and so is yes.
TEST(BooleanTexts, NumbersAndWordsInAnyCase) {
  struct TCase {
    std::string Text;
    bool Ok;
    bool Value;
  };
  const std::vector<TCase> Cases{
      {"1", true, true},     {"0", true, false},   {"-2", true, true},    {"0.0", true, false},
      {"0.5", true, true},   {"True", true, true}, {"TRUE", true, true},  {"false", true, false},
      {"yes", false, false}, {"", false, false},   {"0,5", false, false}, {"Truee", false, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    // Starting from the opposite of the expected value proves that success writes the output and,
    // in the other branch, that failure does not.
    bool Value = !C.Value;
    EXPECT_EQ(TryStrToBool(C.Text, Value), C.Ok);
    if (C.Ok) {
      EXPECT_EQ(Value, C.Value);
      EXPECT_EQ(StrToBool(C.Text), C.Value);
    } else {
      EXPECT_EQ(Value, !C.Value);  // untouched
    }
  }
  try {
    StrToBool("maybe");
    FAIL();
  } catch (const EConvertError& E) {
    EXPECT_STREQ(E.what(), "'maybe' is not a valid boolean value");
  }
}

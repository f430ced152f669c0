// Tests of the rounding rules, tolerant comparisons, log-float coding and small numeric tools.
#include "foundation/NumericHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"

using namespace quorvel;

namespace {

constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin64 = std::numeric_limits<int64_t>::min();

// Equal within a few units of the last place of a long double.
void ExpectNearlyEqual(long double Actual, long double Expected) {
  // The bound is relative, so an expected value of 0 demands an exact match. A NaN on either side
  // fails, because every ordered comparison with NaN is false.
  EXPECT_LE(fabsl(Actual - Expected), fabsl(Expected) * 1e-18L)
      << static_cast<double>(Actual) << " vs " << static_cast<double>(Expected);
}

}  // namespace

TEST(NumericHelpers, IntegerRoundingAndGuardedConversions) {
  struct Case {
    long double X;
    int64_t AwayFromZero;
    int64_t HalfToEven;
  };
  // Ties separate the two roundings: 2.5 gives 3 away from zero but 2 to even, while 3.5 gives 4
  // in both. Values outside the 64-bit range, infinities included, are clamped to its ends, and
  // NaN gives 0.
  const std::vector<Case> Cases = {
      {2.5L, 3, 2},
      {-2.5L, -3, -2},
      {3.5L, 4, 4},
      {-3.5L, -4, -4},
      {0.5L, 1, 0},
      {-0.5L, -1, 0},
      {0.4999L, 0, 0},
      {-0.4999L, 0, 0},
      {1.5000001L, 2, 2},
      {-9223372036854775808.0L, kMin64, kMin64},
      {1e30L, kMax64, kMax64},
      {-1e30L, kMin64, kMin64},
      {kInf, kMax64, kMax64},
      {-kInf, kMin64, kMin64},
      {kNaN, 0, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(static_cast<double>(C.X));
    EXPECT_EQ(RoundAwayFromZero(C.X), C.AwayFromZero);
    EXPECT_EQ(RoundHalfToEven(C.X), C.HalfToEven);
  }
  EXPECT_EQ(TruncToInt64(-7.9L), -7);
  EXPECT_EQ(TruncToRange(1e12L, -32767, 32767), 32767);
  // NaN has no place in the range and yields 5, the low bound.
  EXPECT_EQ(TruncToRange(kNaN, 5, 10), 5);
}

TEST(NumericHelpers, RoundToDecimalsKeepsValuesBeyondTheIntegerRange) {
  // 0.125 is exact in binary, so this is a true tie: scaled by 100 it is 12.5, which rounds to 13
  // and gives 0.13. With -2 decimals, 1250 becomes 12.5 hundreds and gives 1300 in the same way.
  EXPECT_EQ(RoundToDecimals(0.125L, 2), 0.13L);
  EXPECT_EQ(RoundToDecimals(-0.125L, 2), -0.13L);
  EXPECT_EQ(RoundToDecimals(1250.0L, -2), 1300.0L);
  // Scaled by 100 this would be 1e27, far beyond 64 bits, so the value has to come back unchanged
  // and not clamped.
  EXPECT_EQ(RoundToDecimals(1e25L, 2), 1e25L);
  EXPECT_TRUE(std::isnan(RoundToDecimals(kNaN, 2)));
}

TEST(NumericHelpers, RoundToSignificant) {
  struct Case {
    long double X;
    int32_t Digits;
    int32_t Mode;
    long double Expected;
  };
  // Floor and truncation part on negative values: -1234.5 goes down to -1300, while -1299 is cut
  // to -1200. In 999.9 the rounding carries into a new leading digit and gives 1000.
  const std::vector<Case> Cases = {
      {1234.5L, 2, rsAwayFromZero, 1200}, {0.05678L, 2, rsAwayFromZero, 0.057L},
      {1250, 2, rsAwayFromZero, 1300},    {-1250, 2, rsAwayFromZero, -1300},
      {999.9L, 3, rsAwayFromZero, 1000},  {1234.5L, 2, rsFloor, 1200},
      {-1234.5L, 2, rsFloor, -1300},      {1201, 2, rsCeiling, 1300},
      {-1299, 2, rsTruncate, -1200},      {0.000123456L, 3, rsTruncate, 0.000123L},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(static_cast<double>(C.X)) + " digits " + std::to_string(C.Digits) + " mode " +
                 std::to_string(C.Mode));
    ExpectNearlyEqual(RoundToSignificant(C.X, C.Digits, C.Mode), C.Expected);
  }
  EXPECT_EQ(RoundToSignificant(0, 3, rsAwayFromZero), 0);
  // ExpectNearlyEqual cannot judge this case, since infinity minus infinity is NaN and its
  // comparison fails.
  EXPECT_EQ(RoundToSignificant(kInf, 3, rsAwayFromZero), kInf);
  EXPECT_TRUE(std::isnan(RoundToSignificant(kNaN, 3, rsAwayFromZero)));
  // Mode 4 is none of the four modes used above and must throw instead of falling back to one of
  // them.
  EXPECT_THROW(RoundToSignificant(1, 3, 4), EProgram);
}

TEST(NumericHelpers, TolerantComparisons) {
  // An epsilon of 0 selects a default tolerance and does not ask for exact equality. The result is
  // -1, 0 or 1 for less, equal and greater.
  EXPECT_EQ(CompareDoubleEps(1.0, 1.0 + 1e-13, 0), 0);
  EXPECT_EQ(CompareDoubleEps(1.0, 1.1, 0), -1);
  EXPECT_EQ(CompareDoubleEps(1.1, 1.0, 0), 1);
  EXPECT_EQ(CompareDoubleEps(1e20, 1e20 + 1e7, 0), 0);  // the tolerance grows with the values
  EXPECT_EQ(CompareDoubleEps(1.0, 1.05, 0.1), 0);
  EXPECT_EQ(CompareFloatEps(1.0L, 1.0L + 1e-18L, 0), 0);
  // The long double default is much tighter: 1e-15 already counts as a difference here, while
  // CompareDoubleEps accepts 1e-13 as equal.
  EXPECT_EQ(CompareFloatEps(1.0L, 1.0L + 1e-15L, 0), -1);
  EXPECT_EQ(CompareFloatEps(2.0L, 1.0L, 0.5L), 1);
  ExpectNearlyEqual(RelativeEpsilon(3, 0, 1e6L), 3e-16L);
  ExpectNearlyEqual(RelativeEpsilon(1, -1e6L, 1e8L), 1e-10L);

  struct Case {
    uint8_t Flags;
    double Value;
    bool Expected;
  };
  // Flag 1 admits the low bound 5 and flag 2 the high bound 10. A value within the tolerance of a
  // bound counts as the bound itself, so 5 - 1e-13 passes with flags 3, while 5 + 1e-13 fails with
  // flags 0 although it is larger than 5.
  const std::vector<Case> Cases = {{1, 5, true},          {1, 10, false},  {2, 10, true},
                                   {0, 5, false},         {1, 7, true},    {3, 5 - 1e-13, true},
                                   {0, 5 + 1e-13, false}, {3, 4.9, false}, {3, 11, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Flags) + " " + std::to_string(C.Value));
    EXPECT_EQ(InRangeEx(C.Flags, C.Value, 5, 10), C.Expected);
  }

  EXPECT_TRUE(IsIntegral(3));
  EXPECT_TRUE(IsIntegral(-7));
  // The distance from a whole number is judged with a tolerance, so small arithmetic errors do not
  // spoil the result.
  EXPECT_TRUE(IsIntegral(1e6L + 1e-11L));
  EXPECT_FALSE(IsIntegral(2.5L));
  EXPECT_FALSE(IsIntegral(kNaN));
  EXPECT_TRUE(BothInRange(1, 10, 1, 10));
  EXPECT_FALSE(BothInRange(1, 11, 1, 10));
}

namespace {

// A value Y whose log-float quotient with Ymin = 1 and A = 4 (that is, ln Y / 4)
// is exactly Q, found next to expl(4 Q): a tie case must really be a tie. With A a
// power of two the division is exact, and with ln Y >= 2 neighbouring values of Y
// step ln Y more finely than its own last place, so such a Y exists.
constexpr long double kTieA = 4;
long double ValueWithExactQuotient(long double Q) {
  const long double Log = Q * kTieA;
  long double Y = expl(Log);
  // The search takes at most 64 steps. If none hits the logarithm exactly, Y is returned all the
  // same, so callers must check the quotient before relying on a tie.
  for (int32_t Step = 0; Step < 64 && logl(Y) != Log; ++Step) {
    Y = nextafterl(Y, logl(Y) < Log ? kInf : 0);
  }
  return Y;
}

}  // namespace

TEST(NumericHelpers, LogFloatEncodeRoundsTiesToEven) {
  struct Case {
    long double Quotient;
    int32_t Expected;
  };
  const std::vector<Case> Cases = {{2.5L, 2}, {3.5L, 4}, {0.5L, 0}, {1.5L, 2}, {4.5L, 4}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(static_cast<double>(C.Quotient));
    const long double Y = ValueWithExactQuotient(C.Quotient);
    // This must be exact and comes first: if Y missed the tie, the rounding check below would pass
    // or fail for the wrong reason.
    ASSERT_EQ(LogFloatEncodeExact(Y, 1, kTieA), C.Quotient);
    EXPECT_EQ(LogFloatEncode(Y, 1, kTieA), C.Expected);
    // The code carries the sign of the value and the logarithm uses its magnitude, so negative
    // values mirror the positive ones.
    ASSERT_EQ(LogFloatEncodeExact(-Y, 1, kTieA), -C.Quotient);
    EXPECT_EQ(LogFloatEncode(-Y, 1, kTieA), -C.Expected);
  }
}

TEST(NumericHelpers, LogFloatLimitsAndRoundTrip) {
  const long double Ymin = 0.001L;
  const long double A = 0.001L;
  // The code is ln(|Y| / Ymin) / A, which is 0 at Ymin. Smaller magnitudes also give 0 and not a
  // negative code, because the sign of a code stands for the sign of the value.
  EXPECT_EQ(LogFloatEncode(Ymin, Ymin, A), 0);
  EXPECT_EQ(LogFloatEncode(-Ymin, Ymin, A), 0);
  EXPECT_EQ(LogFloatEncode(0.0005L, Ymin, A), 0);
  // With these parameters the unrounded code is about 697,700, so it is clamped to 32767. The
  // lower limit is -32767, which keeps both signs symmetric. LogFloatEncodeExact does not clamp.
  EXPECT_EQ(LogFloatEncode(1e300L, Ymin, A), 32767);
  EXPECT_EQ(LogFloatEncode(-1e300L, Ymin, A), -32767);
  EXPECT_GT(LogFloatEncodeExact(1e300L, Ymin, A), 32767);
  EXPECT_EQ(LogFloatEncodeExact(0.0005L, Ymin, A), 0);
  EXPECT_EQ(LogFloatEncode(kNaN, Ymin, A), 0);
  EXPECT_EQ(LogFloatEncode(5, Ymin, 0), 32767);  // A = 0: every value is beyond the grid
  EXPECT_EQ(LogFloatEncode(5, kNaN, A), 0);      // a nonsense Ymin codes nothing
  // Code 0 decodes to 0, although the formula Ymin * exp(A * code) would give Ymin. A value of
  // exactly Ymin therefore does not survive a round trip.
  EXPECT_EQ(LogFloatDecode(0, Ymin, A), 0);
  EXPECT_EQ(LogFloatDecodeInt(0, Ymin, A), 0);
  EXPECT_EQ(LogFloatDecodeExact(0, Ymin, A), 0);
  // The exponent is 1000 * 0.001 = 1, so the result is Ymin times e. For a negative code the
  // magnitude goes into the exponent and the sign is put back afterwards.
  ExpectNearlyEqual(LogFloatDecode(1000, Ymin, A), Ymin * expl(1.0L));
  ExpectNearlyEqual(LogFloatDecodeInt(-2000, Ymin, A), -Ymin * expl(2.0L));
  ExpectNearlyEqual(LogFloatDecodeExact(-0.5L, Ymin, A), -Ymin * expl(0.0005L));

  // Decoding an encoded value lands within half a step of the logarithmic grid.
  for (long double Y : {0.0011L, 0.37L, 1.0L, 42.0L, 1234.5L, 1e10L}) {
    for (long double Sign : {1.0L, -1.0L}) {
      SCOPED_TRACE(static_cast<double>(Sign * Y));
      // The largest value, 1e10, has a code near 29,934, so the cast to 16 bits loses nothing. The
      // smallest, 0.0011, has code 95 and not 0, so its sign survives.
      const long double Back = LogFloatDecode(static_cast<int16_t>(LogFloatEncode(Sign * Y, Ymin, A)), Ymin, A);
      EXPECT_EQ(Back > 0, Sign > 0);
      EXPECT_LE(fabsl(logl(fabsl(Back)) - logl(Y)), A / 2 + 1e-15L);
    }
  }
}

TEST(NumericHelpers, RegulaFalsi) {
  const TExtendedFunction Square = [](long double X) { return X * X - 2; };
  long double Root = 0;
  long double Tolerance = 1e-12L;
  // Tolerance goes in as the largest accepted |F(Root)| and comes back as the value reached, so it
  // has to be set again before a call that needs a particular limit.
  ASSERT_TRUE(RegulaFalsi(Root, Tolerance, 0, 2, Square));
  EXPECT_NEAR(static_cast<double>(Root), std::sqrt(2.0), 1e-11);
  EXPECT_LE(Tolerance, 1e-12L);
  EXPECT_EQ(Tolerance, fabsl(Square(Root)));

  // A tolerance of 0 is never reached exactly; the stop on a stalled |F(X)| ends the search.
  const TExtendedFunction Cubic = [](long double X) { return X * X * X - X - 1; };
  Tolerance = 0;
  ASSERT_TRUE(RegulaFalsi(Root, Tolerance, 1, 2, Cubic));
  EXPECT_NEAR(static_cast<double>(Root), 1.324717957244746, 1e-14);

  // No sign change: Root is B - 1.
  Tolerance = 1e-12L;
  // F is 2 at one end and 7 at the other, so no root is bracketed. Root is still written, here 3 -
  // 1 = 2, and only the return value tells failure from success.
  EXPECT_FALSE(RegulaFalsi(Root, Tolerance, 2, 3, Square));
  EXPECT_EQ(Root, 2);
  const TExtendedFunction NotANumber = [](long double) { return kNaN; };
  EXPECT_FALSE(RegulaFalsi(Root, Tolerance, 0, 5, NotANumber));
  EXPECT_EQ(Root, 4);
}

TEST(NumericHelpers, GreatestCommonDivisor) {
  struct Case {
    int64_t A, B, Expected;
  };
  // The result is not negative, whatever the signs of the arguments, and a zero leaves the
  // magnitude of the other one. The smallest 64-bit value works as long as the divisor itself
  // fits.
  const std::vector<Case> Cases = {{0, 0, 0},  {0, -5, 5},     {-12, 18, 6},
                                   {17, 5, 1}, {kMin64, 6, 2}, {kMin64, kMax64, 1}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(std::to_string(C.A) + ", " + std::to_string(C.B));
    EXPECT_EQ(GCD64(C.A, C.B), C.Expected);
  }
  // The divisor would be 2^63, one more than the largest int64_t.
  EXPECT_THROW(GCD64(kMin64, 0), EProgram);

  // The divisor is carried along the list: 256 and 200 give 8, then 8 and 100 give 4.
  EXPECT_EQ(GCDOfArray({256, 200, 100}), 4);
  EXPECT_EQ(GCDOfArray({6, 10, 15}), 1);
  EXPECT_EQ(GCDOfArray({500}), 500);
  EXPECT_EQ(GCDOfArray({1, kMin64}), 1);  // stops once the divisor is 1
  // An empty list has no divisor and throws; it does not return 0 as GCD64(0, 0) does.
  EXPECT_THROW(GCDOfArray({}), EProgram);
}

TEST(NumericHelpers, RationalApproximation) {
  struct Case {
    long double X;
    int64_t Numerator, Denominator;
  };
  // The terms are those of a continued fraction: 25.6 is 25 + 1/(1 + 1/(1 + 1/2)), which gives
  // 128/5. The sign goes to the numerator and the denominator stays positive. A tiny remainder
  // ends the expansion, so 2.0000001 gives 2/1.
  const std::vector<Case> Cases = {
      {0.5L, 1, 2},
      {1.5L, 3, 2},
      {0.125L, 1, 8},
      {-0.75L, -3, 4},
      {0, 0, 1},
      {3, 3, 1},
      {-3, -3, 1},
      {1.0L / 3, 1, 3},
      {0.1L, 1, 10},
      {25.6L, 128, 5},
      {2.0000001L, 2, 1},
      {1e-7L, 0, 1},
      {-1e-7L, 0, 1},                          // below the cut-off: the integral part
      {5e18L + 0.5L, 5000000000000000000, 1},  // the exact fraction overflows 64 bits
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(static_cast<double>(C.X));
    int64_t N = -99;
    int64_t D = -99;
    RationalApproximation(N, D, 10, C.X);
    EXPECT_EQ(N, C.Numerator);
    EXPECT_EQ(D, C.Denominator);
  }
  int64_t N = 0;
  int64_t D = 0;
  RationalApproximation(N, D, 2, M_PIl);  // two terms: 3 + 1/7
  EXPECT_EQ(N, 22);
  EXPECT_EQ(D, 7);
  // At least two terms are required, so a count of 1 throws even though 0.5 is a simple fraction.
  EXPECT_THROW(RationalApproximation(N, D, 1, 0.5L), EProgram);
  EXPECT_THROW(RationalApproximation(N, D, 10, kNaN), EProgram);
}

TEST(NumericHelpers, SumsDistancesAndInterpolation) {
  EXPECT_EQ(SumExtended({}), 0);
  EXPECT_EQ(SumExtended({1e18L, 1, -1e18L}), 1);  // a double sum would lose the 1

  EXPECT_EQ(Distance(0, 0, 3, 4), 5);
  EXPECT_EQ(DistanceRounded(0, 0, 3, 4), 5);
  EXPECT_EQ(DistanceRounded(1, 1, 2, 2), 1);
  // The coordinate differences already exceed 32 bits, and the distance of about 6.07e9 is clamped
  // to the largest int32_t.
  EXPECT_EQ(DistanceRounded(INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX), INT32_MAX);

  EXPECT_EQ(LinearInterpolate(0, 10, 5, 0, 100), 50);
  // Points outside the interval are extrapolated, and the interval may run backwards: (12 - 10) /
  // (0 - 10) is -0.2, which gives -20.
  EXPECT_EQ(LinearInterpolate(10, 0, 12, 0, 100), -20);
  // An interval of length zero would divide by zero, so the first Y value is returned.
  EXPECT_EQ(LinearInterpolate(3, 3, 7, 2.5, 9), 2.5);
  // The span is 4294967295, which a 32-bit subtraction could not hold.
  EXPECT_DOUBLE_EQ(LinearInterpolate(INT32_MIN, INT32_MAX, 0, 0, 1), 2147483648.0 / 4294967295.0);

  EXPECT_EQ(OffsetRectBy({1, 2, 3, 4}, 10, -20), (TRect{11, -18, 13, -16}));
  EXPECT_EQ(OffsetRectByPoint({1, 2, 3, 4}, {-1, 1}), (TRect{0, 3, 2, 5}));
}

TEST(NumericHelpers, MulDivRoundsHalfAwayFromZero) {
  struct TCase {
    int32_t Number, Numerator, Denominator, Expected;
  };
  // The product needs 64 bits, as the last row shows. Failure is reported as -1, which is also a
  // regular result, for example of -1 * 1 / 2, so callers cannot tell the two apart by the value
  // alone.
  const TCase Cases[] = {
      {87, 180, 255, 61},
      {31, 180, 255, 22},  // 61.41 and 21.88
      {1, 1, 2, 1},
      {-1, 1, 2, -1},
      {3, 1, -2, -2},  // ties go away from zero
      {200, 30, 100, 60},
      {7, 0, 3, 0},
      {1, 1, 0, -1},           // no divisor
      {2147483647, 2, 1, -1},  // too large
      {2147483647, 2147483647, 2147483647, 2147483647},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Number) + "*" + std::to_string(C.Numerator) + "/" + std::to_string(C.Denominator));
    EXPECT_EQ(MulDiv(C.Number, C.Numerator, C.Denominator), C.Expected);
  }
}

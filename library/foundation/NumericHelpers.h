// The program's rounding rule, tolerant comparisons of floating-point numbers,
// the logarithmic value coding of EDF+ (log-float) and a few small numeric tools.
// Floating-point work is done in long double (80-bit extended) unless a double
// is named. No NaN or infinity ever reaches a float-to-integer conversion here:
// every such conversion goes through the saturating helpers below.
#pragma once

#include <cstdint>
#include <functional>

#include "foundation/DynamicArray.h"
#include "foundation/Geometry.h"

namespace quorvel {

// ---- Guarded float-to-integer conversions ----

// X truncated toward zero as a 64-bit integer; NaN gives 0, values beyond the
// 64-bit range (infinities included) give INT64_MIN or INT64_MAX.
int64_t TruncToInt64(long double X);
// X truncated toward zero and clamped to Min..Max; NaN gives 0 clamped to Min..Max.
int64_t TruncToRange(long double X, int64_t Min, int64_t Max);

// ---- Rounding ----

// Half away from zero: truncl(X + 0.5) for X >= 0, truncl(X - 0.5) for X < 0.
// This is the rounding used throughout the program. Saturates like TruncToInt64.
int64_t RoundAwayFromZero(long double X);
// The same rounding kept in floating point (no range limit; NaN and infinities
// pass through unchanged).
long double RoundAwayFromZeroFloat(long double X);
// Half to the even neighbour (nearbyintl under the default rounding mode, which
// the program never changes). Used only where a caller's rule says so: filter
// outputs, the log-float coding, the power spectrum and a few others.
// Saturates like TruncToInt64.
int64_t RoundHalfToEven(long double X);

// Number * Numerator / Denominator computed in 64 bits and rounded half away from zero
// (the proportions of controls and colours); -1 when Denominator is 0 or the result does
// not fit 32 bits.
int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator);

// RoundAwayFromZero(X * 10^Decimals) / 10^Decimals, computed in floating point so
// that values beyond the 64-bit range come back unchanged instead of saturated.
long double RoundToDecimals(long double X, int32_t Decimals);

// Modes of RoundToSignificant.
enum : int32_t {
  rsAwayFromZero = 0,
  rsFloor = 1,
  rsCeiling = 2,
  rsTruncate = 3,
};
// X rounded to Digits significant digits with Mode (one of the rs... values):
// 1234.5 with 2 digits gives 1200; 0.05678 with 2 digits gives 0.057. Zero, NaN
// and infinities come back unchanged. An unknown Mode raises EProgram.
long double RoundToSignificant(long double X, int32_t Digits, int32_t Mode);

// ---- Tolerant comparisons ----

// Factor * max(1e-16, min(|A|, |B|) * 1e-16).
long double RelativeEpsilon(int32_t Factor, long double A, long double B);
// max(1e-12, min(|A|, |B|) * 1e-12).
double RelativeEpsilonDouble(double A, double B);
// 0 when |A - B| <= Tolerance, else 1 when A > B and -1 when A < B. A Tolerance
// of 0 means RelativeEpsilon(1, A, B).
int32_t CompareFloatEps(long double A, long double B, long double Tolerance);
// The same for doubles; a Tolerance of 0 means RelativeEpsilonDouble(A, B).
int32_t CompareDoubleEps(double A, double B, double Tolerance);

// Flags of InRangeEx.
inline constexpr uint8_t irLowInclusive = 1;
inline constexpr uint8_t irHighInclusive = 2;
// Whether Value lies above Low and below High (compared with CompareDoubleEps and
// tolerance 0); equality within the tolerance counts where Flags make the bound
// inclusive.
bool InRangeEx(uint8_t Flags, double Value, double Low, double High);
// X equals RoundAwayFromZero(X) within max(min(|X|, |round(X)|) * 1e-16, 1e-16).
bool IsIntegral(long double X);
// Both A and B lie in Min..Max, bounds included.
bool BothInRange(int32_t A, int32_t B, int32_t Min, int32_t Max);

// ---- EDF+ logarithmic value coding ----
// A signed 16-bit digital value x stands for sign(x) * Ymin * exp(A * |x|), and 0 for 0.

// The digital value of Y in -32767..32767, rounded half to even.
int32_t LogFloatEncode(long double Y, long double Ymin, long double A);
// The unrounded, uncapped quotient that LogFloatEncode rounds (0 for |Y| <= Ymin).
long double LogFloatEncodeExact(long double Y, long double Ymin, long double A);
long double LogFloatDecode(int16_t X, long double Ymin, long double A);
long double LogFloatDecodeInt(int32_t X, long double Ymin, long double A);
long double LogFloatDecodeExact(long double X, long double Ymin, long double A);

// ---- Other tools ----

using TExtendedFunction = std::function<long double(long double)>;

// Root finding by false position between A and B. Without a sign change of F
// between A and B: Root := B - 1 and false. Otherwise iterates until |F(X)| <=
// Tolerance or |F(X)| stops changing, then Root := X, Tolerance := |F(X)| and true.
bool RegulaFalsi(long double& Root, long double& Tolerance, long double A, long double B, const TExtendedFunction& F);

// Greatest common divisor of |A| and |B| (GCD64(0, 0) = 0, GCD64(0, B) = |B|).
// Raises EProgram when the answer (2^63) does not fit.
int64_t GCD64(int64_t A, int64_t B);
// The greatest common divisor of all values; a single value gives itself.
// Raises EProgram for an empty array.
int64_t GCDOfArray(const TDynInt64Array& Values);

// A fraction close to X from at most MaxTerms terms of its continued fraction
// (0.5 gives 1/2, -0.75 gives -3/4). MaxTerms must be at least 2 and X finite,
// else EProgram.
void RationalApproximation(int64_t& Numerator, int64_t& Denominator, int32_t MaxTerms, long double X);

// The sum in extended precision; 0 for an empty array.
long double SumExtended(const TDynExtendedArray& Values);

long double Distance(long double X1, long double Y1, long double X2, long double Y2);
// RoundAwayFromZero(min(2147483647, Distance)).
int32_t DistanceRounded(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);
// Y0 + (X - X0) / (X1 - X0) * (Y1 - Y0); Y0 when X1 = X0 (a segment of one point).
double LinearInterpolate(int32_t X0, int32_t X1, int32_t X, double Y0, double Y1);

void SwapIntegers(int32_t& A, int32_t& B);
void SwapInt64s(int64_t& A, int64_t& B);
void SwapDoubles(double& A, double& B);

// The rectangle with both corners moved.
TRect OffsetRectBy(const TRect& Rect, int32_t DX, int32_t DY);
TRect OffsetRectByPoint(const TRect& Rect, const TPoint& Point);

}  // namespace quorvel

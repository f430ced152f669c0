// Rounding, tolerant comparisons, the EDF+ log-float coding and small numeric
// tools, in long double arithmetic. Every float-to-integer conversion goes
// through TruncToInt64, which never converts NaN, infinities or out-of-range values.
#include "foundation/NumericHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string>
#include <utility>

#include "foundation/Exceptions.h"

namespace quorvel {

namespace {

constexpr long double kTwoPow63 = 9223372036854775808.0L;

// 10^N for N >= 0: exact up to 10^27 (the largest power of ten a 64-bit mantissa
// holds), powl beyond.
long double Pow10(int32_t N) {
  static const std::array<long double, 28> Table = [] {
    std::array<long double, 28> T{};
    long double P = 1.0L;
    for (auto& E : T) {
      E = P;
      P *= 10.0L;
    }
    return T;
  }();
  if (N >= 0 && N < static_cast<int32_t>(Table.size())) {
    return Table[static_cast<size_t>(N)];
  }
  return powl(10.0L, static_cast<long double>(N));
}

// X * 10^N for a signed N, multiplying or dividing by an exact power where possible.
long double ScaleByPow10(long double X, int32_t N) { return N >= 0 ? X * Pow10(N) : X / Pow10(-N); }

}  // namespace

// ---- Guarded float-to-integer conversions ----

int64_t TruncToInt64(long double X) {
  if (std::isnan(X)) {
    return 0;
  }
  const long double T = truncl(X);
  if (T >= kTwoPow63) {
    return std::numeric_limits<int64_t>::max();
  }
  if (T < -kTwoPow63) {
    return std::numeric_limits<int64_t>::min();
  }
  return static_cast<int64_t>(T);
}

int64_t TruncToRange(long double X, int64_t Min, int64_t Max) { return std::clamp(TruncToInt64(X), Min, Max); }

// ---- Rounding ----

long double RoundAwayFromZeroFloat(long double X) { return X >= 0 ? truncl(X + 0.5L) : truncl(X - 0.5L); }

int64_t RoundAwayFromZero(long double X) { return TruncToInt64(RoundAwayFromZeroFloat(X)); }

int64_t RoundHalfToEven(long double X) { return TruncToInt64(nearbyintl(X)); }

int32_t MulDiv(int32_t Number, int32_t Numerator, int32_t Denominator) {
  if (Denominator == 0) return -1;
  const int64_t Product = static_cast<int64_t>(Number) * Numerator;
  // Half away from zero: add half the divisor's size in the direction of the result.
  const int64_t Half = (Denominator < 0 ? -static_cast<int64_t>(Denominator) : Denominator) / 2;
  const bool Negative = (Product < 0) != (Denominator < 0);
  const int64_t Magnitude = (Product < 0 ? -Product : Product) + Half;
  const int64_t Quotient = Magnitude / (Denominator < 0 ? -static_cast<int64_t>(Denominator) : Denominator);
  const int64_t Result = Negative ? -Quotient : Quotient;
  if (Result < INT32_MIN || Result > INT32_MAX) return -1;
  return static_cast<int32_t>(Result);
}

long double RoundToDecimals(long double X, int32_t Decimals) {
  const long double Scale = Pow10(std::abs(Decimals));
  if (Decimals >= 0) {
    return RoundAwayFromZeroFloat(X * Scale) / Scale;
  }
  return RoundAwayFromZeroFloat(X / Scale) * Scale;
}

long double RoundToSignificant(long double X, int32_t Digits, int32_t Mode) {
  if (X == 0 || !std::isfinite(X)) {
    return X;
  }
  // log10 of a finite non-zero long double lies within about +-4951.
  const auto C = static_cast<int32_t>(truncl(log10l(fabsl(X))));
  X = ScaleByPow10(X, -C);
  if (fabsl(X) >= 1) {
    --Digits;
  }
  long double S = ScaleByPow10(X, Digits);
  switch (Mode) {
    case rsAwayFromZero: S = RoundAwayFromZeroFloat(S); break;
    case rsFloor: S = floorl(S); break;
    case rsCeiling: S = ceill(S); break;
    case rsTruncate: S = truncl(S); break;
    default: throw EProgram("RoundToSignificant: unknown rounding mode " + std::to_string(Mode));
  }
  return ScaleByPow10(S, C - Digits);
}

// ---- Tolerant comparisons ----

long double RelativeEpsilon(int32_t Factor, long double A, long double B) {
  return Factor * std::max(1e-16L, std::min(fabsl(A), fabsl(B)) * 1e-16L);
}

double RelativeEpsilonDouble(double A, double B) {
  return std::max(1e-12, std::min(std::fabs(A), std::fabs(B)) * 1e-12);
}

int32_t CompareFloatEps(long double A, long double B, long double Tolerance) {
  if (Tolerance == 0) {
    Tolerance = RelativeEpsilon(1, A, B);
  }
  if (fabsl(A - B) <= Tolerance) {
    return 0;
  }
  return A > B ? 1 : -1;
}

int32_t CompareDoubleEps(double A, double B, double Tolerance) {
  if (Tolerance == 0) {
    Tolerance = RelativeEpsilonDouble(A, B);
  }
  if (std::fabs(A - B) <= Tolerance) {
    return 0;
  }
  return A > B ? 1 : -1;
}

bool InRangeEx(uint8_t Flags, double Value, double Low, double High) {
  const int32_t ToLow = CompareDoubleEps(Value, Low, 0);
  const int32_t ToHigh = CompareDoubleEps(Value, High, 0);
  const bool AboveLow = ToLow > 0 || (ToLow == 0 && (Flags & irLowInclusive) != 0);
  const bool BelowHigh = ToHigh < 0 || (ToHigh == 0 && (Flags & irHighInclusive) != 0);
  return AboveLow && BelowHigh;
}

bool IsIntegral(long double X) {
  const long double R = RoundAwayFromZeroFloat(X);
  return fabsl(X - R) <= std::max(std::min(fabsl(X), fabsl(R)) * 1e-16L, 1e-16L);
}

bool BothInRange(int32_t A, int32_t B, int32_t Min, int32_t Max) {
  return A >= Min && A <= Max && B >= Min && B <= Max;
}

// ---- EDF+ logarithmic value coding ----

long double LogFloatEncodeExact(long double Y, long double Ymin, long double A) {
  if (Y > Ymin) {
    return (logl(Y) - logl(Ymin)) / A;
  }
  if (Y < -Ymin) {
    return (logl(Ymin) - logl(-Y)) / A;
  }
  return 0;
}

int32_t LogFloatEncode(long double Y, long double Ymin, long double A) {
  long double Q = LogFloatEncodeExact(Y, Ymin, A);
  if (std::isnan(Q)) {
    return 0;  // a Ymin or A that makes no sense codes nothing
  }
  if (Y > Ymin) {
    Q = std::min(32767.0L, Q);
  } else if (Y < -Ymin) {
    Q = std::max(-32767.0L, Q);
  }
  return static_cast<int32_t>(std::clamp<int64_t>(RoundHalfToEven(Q), -32767, 32767));
}

long double LogFloatDecodeExact(long double X, long double Ymin, long double A) {
  if (X > 0) {
    return Ymin * expl(A * X);
  }
  if (X < 0) {
    return -Ymin * expl(A * -X);
  }
  return X == 0 ? 0.0L : X;  // NaN stays NaN
}

long double LogFloatDecode(int16_t X, long double Ymin, long double A) { return LogFloatDecodeExact(X, Ymin, A); }

long double LogFloatDecodeInt(int32_t X, long double Ymin, long double A) { return LogFloatDecodeExact(X, Ymin, A); }

// ---- Other tools ----

bool RegulaFalsi(long double& Root, long double& Tolerance, long double A, long double B, const TExtendedFunction& F) {
  // Written so that a NaN from F counts as "no sign change".
  if (!(F(A) * F(B) < 0)) {
    Root = B - 1;
    return false;
  }
  // False position converges linearly, and the stop on an unchanged |F(X)| ends it
  // once the arithmetic stalls; the step limit only guards against an F whose
  // rounding noise never repeats exactly.
  constexpr int32_t kMaxSteps = 1000000;
  long double X = A;
  long double AbsFX = 0;
  long double PreviousAbsFX = 0;
  bool HavePrevious = false;
  for (int32_t Step = 0; Step < kMaxSteps; ++Step) {
    const long double FA = F(A);
    const long double FB = F(B);
    X = (B * FA - A * FB) / (FA - FB);
    const long double FX = F(X);
    AbsFX = fabsl(FX);
    if (!(AbsFX > Tolerance)) {
      break;
    }
    if (FB * FX > 0) {
      B = A;
    }
    A = X;
    if (HavePrevious && AbsFX == PreviousAbsFX) {
      break;
    }
    PreviousAbsFX = AbsFX;
    HavePrevious = true;
  }
  Root = X;
  Tolerance = AbsFX;
  return true;
}

int64_t GCD64(int64_t A, int64_t B) {
  // In unsigned arithmetic, so that |INT64_MIN| does not overflow.
  uint64_t UA = A < 0 ? 0 - static_cast<uint64_t>(A) : static_cast<uint64_t>(A);
  uint64_t UB = B < 0 ? 0 - static_cast<uint64_t>(B) : static_cast<uint64_t>(B);
  while (UB != 0) {
    const uint64_t R = UA % UB;
    UA = UB;
    UB = R;
  }
  if (UA > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
    throw EProgram("GCD64: the greatest common divisor 2^63 does not fit into 64 bits");
  }
  return static_cast<int64_t>(UA);
}

int64_t GCDOfArray(const TDynInt64Array& Values) {
  if (Values.empty()) {
    throw EProgram("GCDOfArray: empty array");
  }
  int64_t Result = Values[0];
  for (size_t I = 1; I < Values.size() && Result != 1; ++I) {
    Result = GCD64(Result, Values[I]);
  }
  return Result;
}

namespace {

// Folds the continued-fraction terms T[0..N] (N >= 1) into a fraction; false
// when an intermediate value does not fit into 64 bits.
bool FoldContinuedFraction(const std::vector<int64_t>& T, size_t N, int64_t& Numerator, int64_t& Denominator) {
  Denominator = T[N];
  Numerator = 1;
  for (size_t I = N; I-- > 0;) {
    int64_t Product = 0;
    if (__builtin_mul_overflow(Denominator, T[I], &Product) || __builtin_add_overflow(Numerator, Product, &Numerator)) {
      return false;
    }
    if (I != 0) {
      std::swap(Numerator, Denominator);
    }
  }
  return true;
}

}  // namespace

void RationalApproximation(int64_t& Numerator, int64_t& Denominator, int32_t MaxTerms, long double X) {
  if (MaxTerms < 2) {
    throw EProgram("RationalApproximation: MaxTerms must be at least 2");
  }
  if (!std::isfinite(X)) {
    throw EProgram("RationalApproximation: the value is not a finite number");
  }
  Denominator = 1;
  if (fabsl(X) <= 1e-16L) {
    Numerator = 0;
    return;
  }
  // From 2^63 on every long double is integral, so the terms below always fit.
  if (fabsl(X - truncl(X)) <= 1e-16L) {
    Numerator = RoundAwayFromZero(X);
    return;
  }
  const long double AbsX = fabsl(X);
  std::vector<int64_t> Terms{TruncToInt64(AbsX)};
  long double R = AbsX - truncl(AbsX);
  for (int32_t I = 1; fabsl(R) > 1e-6L && I < MaxTerms; ++I) {
    // R lies in (1e-6, 1), so the term lies in 1..1e6.
    const long double Inverse = 1.0L / R;
    const long double Term = truncl(Inverse);
    Terms.push_back(TruncToInt64(Term));
    R = Inverse - Term;
  }
  // A single term (the fraction was below the cut-off at once) is the integral
  // part itself; the fold needs at least two. Terms whose fold overflows are dropped.
  size_t N = Terms.size() - 1;
  while (N >= 1 && !FoldContinuedFraction(Terms, N, Numerator, Denominator)) {
    --N;
  }
  if (N == 0) {
    Numerator = Terms[0];
    Denominator = 1;
  }
  if (X < 0) {
    Numerator = -Numerator;
  }
}

long double SumExtended(const TDynExtendedArray& Values) {
  long double Sum = 0;
  for (long double V : Values) {
    Sum += V;
  }
  return Sum;
}

long double Distance(long double X1, long double Y1, long double X2, long double Y2) {
  const long double DX = X1 - X2;
  const long double DY = Y1 - Y2;
  return sqrtl(DX * DX + DY * DY);
}

int32_t DistanceRounded(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  return static_cast<int32_t>(RoundAwayFromZero(std::min(2147483647.0L, Distance(X1, Y1, X2, Y2))));
}

double LinearInterpolate(int32_t X0, int32_t X1, int32_t X, double Y0, double Y1) {
  if (X1 == X0) {
    return Y0;
  }
  // In double, so that X - X0 cannot overflow 32 bits.
  return Y0 + (static_cast<double>(X) - X0) / (static_cast<double>(X1) - X0) * (Y1 - Y0);
}

void SwapIntegers(int32_t& A, int32_t& B) { std::swap(A, B); }
void SwapInt64s(int64_t& A, int64_t& B) { std::swap(A, B); }
void SwapDoubles(double& A, double& B) { std::swap(A, B); }

TRect OffsetRectBy(const TRect& Rect, int32_t DX, int32_t DY) {
  return {Rect.Left + DX, Rect.Top + DY, Rect.Right + DX, Rect.Bottom + DY};
}

TRect OffsetRectByPoint(const TRect& Rect, const TPoint& Point) { return OffsetRectBy(Rect, Point.X, Point.Y); }

}  // namespace quorvel

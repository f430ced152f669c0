// Record durations for new EDF and EDF+ files: minimal, maximal, candidate and chosen.
#include "recording/edf/EDFRecordDuration.h"

#include <cmath>

#include "foundation/NumericHelpers.h"

namespace quorvel {

namespace {

// Sum of the rates in extended precision.
long double RateSum(const TDynExtendedArray& Rates) { return SumExtended(Rates); }

bool AllRatesWhole(const TDynExtendedArray& Rates) {
  for (long double Rate : Rates) {
    if (!IsWholeDurationNumber(Rate)) return false;
  }
  return true;
}

// Whether X divided by Divisor is a whole number (false for a zero divisor).
bool Divides(long double Divisor, long double X) { return Divisor > 0 && IsWholeDurationNumber(X / Divisor); }

}  // namespace

bool IsWholeDurationNumber(long double X) {
  if (!std::isfinite(X)) return false;
  const long double Tolerance = std::max(1e-16L, fabsl(X) * 1e-16L);
  return fabsl(X - nearbyintl(X)) <= Tolerance;
}

long double MinimalRecordDuration(const TDynExtendedArray& Rates, bool AllowFraction, int32_t LimitBytes) {
  if (Rates.empty()) return 0;
  const long double Sum = RateSum(Rates);
  if (!std::isfinite(Sum) || Sum < 0) return 0;
  if (AllRatesWhole(Rates)) {
    if (!AllowFraction) return 2 * Sum <= LimitBytes ? 1 : 0;
    TDynInt64Array Whole;
    Whole.reserve(Rates.size());
    for (long double Rate : Rates) Whole.push_back(RoundAwayFromZero(Rate));
    const int64_t G = GCDOfArray(Whole);
    if (G >= 1 && 2 * Sum / G <= LimitBytes) return 1.0L / G;
    return 0;
  }
  // A fractional rate: the first whole number of seconds that holds whole samples of
  // every rate, as long as such a record fits the limit.
  for (int64_t D = 2; 2 * Sum * D <= LimitBytes; ++D) {
    bool Fits = true;
    for (long double Rate : Rates) {
      if (!IsWholeDurationNumber(D * Rate)) {
        Fits = false;
        break;
      }
    }
    if (Fits) return static_cast<long double>(D);
  }
  return 0;
}

long double MaximalRecordDuration(const TDynExtendedArray& Rates, bool AllowFraction, int32_t LimitBytes) {
  const long double M = MinimalRecordDuration(Rates, AllowFraction, LimitBytes);
  if (M <= 0) return 0;
  const long double Sum = RateSum(Rates);
  // Signals without samples never fill a record: the minimal duration is all there is.
  if (Sum <= 0) return M;
  return M * static_cast<long double>(TruncToInt64(LimitBytes / (M * 2 * Sum)));
}

long double FirstFittingCandidate(const TDynExtendedArray& Rates, const std::vector<int32_t>& Candidates,
                                  int32_t LimitBytes) {
  const long double M = MinimalRecordDuration(Rates, true, LimitBytes);
  if (M <= 0) return 0;
  const long double Sum = RateSum(Rates);
  for (int32_t V : Candidates) {
    if (Divides(M, V) && 2 * Sum * V <= LimitBytes) return V;
  }
  return 0;
}

long double ChooseRecordDuration(const TDynExtendedArray& Rates, const std::vector<int32_t>& Candidates,
                                 bool AllowFraction, int32_t LimitBytes, long double WindowSeconds) {
  if (Rates.empty()) return 0;
  const long double M = MinimalRecordDuration(Rates, true, LimitBytes);
  const long double Max = MaximalRecordDuration(Rates, true, LimitBytes);
  const long double X = WindowSeconds;
  long double Result = 0;
  if (X > 0 && M > 0) {
    std::vector<int32_t> Dividing;
    for (int32_t C : Candidates) {
      if (Divides(C, X)) Dividing.push_back(C);
    }
    Result = FirstFittingCandidate(Rates, Dividing, LimitBytes);
    if (Result <= 0) {
      for (int64_t N = RoundAwayFromZero(Max / M); N >= 1; --N) {
        const long double D = N * M;
        if (Divides(D, X) && (AllowFraction || IsWholeDurationNumber(D))) {
          Result = D;
          break;
        }
      }
    }
    if (Result <= 0) Result = X > Max ? Max : M * ceill(X / M);
    // The whole window in one record when it fits.
    if (X <= Max && Divides(Result, X)) Result = X;
  } else {
    Result = FirstFittingCandidate(Rates, Candidates, LimitBytes);
    if (Result <= 0) Result = Max;
  }
  if (!AllowFraction && Result < 1 && Max >= 1) Result = -1;
  return Result;
}

}  // namespace quorvel

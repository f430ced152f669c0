// The arithmetic that chooses a data-record duration for a new EDF or EDF+ file: every
// signal must get a whole number of samples per record and one record must stay within a
// byte limit (the exports pass 61440, the EDF record limit). Rates are in Hz, durations in
// seconds; a record of duration d holds sum(rates) x d samples of 2 bytes.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/DynamicArray.h"

namespace quorvel {

// The shortest record duration that gives whole samples for every rate within the limit;
// 0 when none fits (and for no rates). With all rates whole and AllowFraction it is 1 / the
// greatest common divisor of the rates; without AllowFraction 1 s. With a fractional rate
// the durations 2, 3, 4, ... s are tried.
long double MinimalRecordDuration(const TDynExtendedArray& Rates, bool AllowFraction, int32_t LimitBytes);

// The longest multiple of the minimal duration that fits the limit; 0 when none.
long double MaximalRecordDuration(const TDynExtendedArray& Rates, bool AllowFraction, int32_t LimitBytes);

// The first candidate (in the caller's order) that is a whole multiple of the minimal
// duration (fractions allowed) and fits the limit; 0 when none.
long double FirstFittingCandidate(const TDynExtendedArray& Rates, const std::vector<int32_t>& Candidates,
                                  int32_t LimitBytes);

// The record duration for an export of a window of WindowSeconds: a fitting candidate that
// divides the window, else a multiple of the minimal duration that divides it, else the
// maximal duration or the window rounded up to the minimal duration; the whole window when
// it fits one record. 0 for no rates; -1 when only a duration below 1 s would do, whole
// seconds are required and whole-second records would fit.
long double ChooseRecordDuration(const TDynExtendedArray& Rates, const std::vector<int32_t>& Candidates,
                                 bool AllowFraction, int32_t LimitBytes, long double WindowSeconds);

// Whether X is a whole number within the tolerance the duration arithmetic uses
// (1e-16 relative to the magnitude, at least 1e-16).
bool IsWholeDurationNumber(long double X);

}  // namespace quorvel

// Clearing the records and reading values back from them.
#include "viewer/display/engine/SamplesRedrawBuffer.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumericHelpers.h"

namespace quorvel {

// Holds the drawn columns and answers questions about them without the samples. SetCount and Clear
// put every record back to its unused state, in which NaN stands for a missing value, and the
// readers skip unused records. GetValuesAt relies on records lying in ascending column order,
// because it returns at the first match and remembers only the last column record it passed.
void TSamplesRedrawBuffer::SetCount(int32_t Count) {
  FData.assign(Count > 0 ? static_cast<size_t>(Count) : 0, TSamplesRedrawData{});
}

void TSamplesRedrawBuffer::Clear() { std::fill(FData.begin(), FData.end(), TSamplesRedrawData{}); }

bool TSamplesRedrawBuffer::IsEmpty() const {
  for (const TSamplesRedrawData& R : FData)
    if (R.Used) return false;
  return true;
}

double TSamplesRedrawBuffer::MaxValue() const {
  double Result = -1.7e308;
  for (const TSamplesRedrawData& R : FData) {
    if (!R.Used) continue;
    // Comparisons with NaN are false, so missing neighbours drop out by themselves. A crossing
    // record, whose Value is NaN, counts through its two ends.
    if (R.PrevValue > Result) Result = R.PrevValue;
    if (R.NextValue > Result) Result = R.NextValue;
    const double V = R.Single ? R.Value : R.Max;
    if (V > Result) Result = V;
  }
  return Result;
}

double TSamplesRedrawBuffer::MinValue() const {
  double Result = 1.7e308;
  for (const TSamplesRedrawData& R : FData) {
    if (!R.Used) continue;
    if (R.PrevValue < Result) Result = R.PrevValue;
    if (R.NextValue < Result) Result = R.NextValue;
    // Value is the minimum of a bar and also the value of a single record, so no choice is needed
    // here as in MaxValue.
    if (R.Value < Result) Result = R.Value;
  }
  return Result;
}

bool TSamplesRedrawBuffer::GetValuesAt(int32_t X, double& A, double& B) const {
  A = B = std::numeric_limits<double>::quiet_NaN();
  const TSamplesRedrawData* Before = nullptr;
  for (const TSamplesRedrawData& R : FData) {
    if (!R.Used) continue;
    if (R.X == NoColumn) {
      // A segment across the whole drawing rectangle: the line between its two ends.
      if (R.PrevX <= X && X <= R.NextX && !std::isnan(R.PrevValue) && !std::isnan(R.NextValue)) {
        A = B = LinearInterpolate(R.PrevX, R.NextX, X, R.PrevValue, R.NextValue);
        return true;
      }
      continue;
    }
    if (R.X == X) {
      A = R.Value;
      B = R.Single ? R.Value : R.Max;
      return true;
    }
    if (R.PrevX != NoColumn && !std::isnan(R.PrevValue) && R.PrevX <= X && X <= R.X) {
      A = B = LinearInterpolate(R.PrevX, R.X, X, R.PrevValue, R.EntryValue());
      return true;
    }
    if (R.NextX != NoColumn && !std::isnan(R.NextValue) && R.X <= X && X <= R.NextX) {
      A = B = LinearInterpolate(R.X, R.NextX, X, R.ExitValue(), R.NextValue);
      return true;
    }
    if (X < R.X && Before != nullptr && Before->X < X && Before->Single == R.Single) {
      // The joining line runs from where the stroke left the earlier column to where it entered
      // this one: single values 3 at column 0 and 4 at column 5 give 3.2 at column 1.
      A = B = LinearInterpolate(Before->X, R.X, X, Before->ExitValue(), R.EntryValue());
      return true;
    }
    Before = &R;
  }
  if (Before != nullptr && Before->X < X) {
    A = B = Before->ExitValue();
    return true;
  }
  return false;
}

}  // namespace quorvel

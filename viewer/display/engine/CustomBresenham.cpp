// The DDA set-up and the plain drawing of a stroke.
#include "viewer/display/engine/CustomBresenham.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {

// Spreads a stroke's samples over pixel columns by integer error stepping. The set-up fixes step,
// remainder and starting error; DrawSamples then draws each sample at FX and advances. BeginStroke
// must come first, and later DrawSamples calls continue from the last point.
void TCustomBresenham::SetUpStroke(int32_t X1, int32_t X2, int64_t Count, bool EndToEnd) {
  FRemaining = Count;
  FLastX = NoColumn;
  FLastValue = std::numeric_limits<double>::quiet_NaN();
  FSpan = int64_t(X2) - X1;
  if (EndToEnd) {
    FD = Count > 1 ? Count - 1 : 1;
  } else {
    // A centred stroke always has a sample; none would leave nothing to divide by.
    FD = Count > 0 ? Count : 1;
  }
  FTwoD = 2 * FD;
  FStep = FSpan / FD;
  FRemainder = FSpan % FD;
  FTwoRemainder = 2 * FRemainder;
  if (EndToEnd) {
    // With X1 = 0, X2 = 10 and Count = 5, FStep and FRemainder are both 2 and the columns are 0,
    // 3, 5, 8, 10.
    FError = -FD;
    FX = X1;
    return;
  }
  FX = X1 + FStep / 2;
  FError = FRemainder - FD;
  if (FStep % 2 != 0) {
    ++FX;
    FError -= FTwoD;
  }
  if (FError >= 0) {
    ++FX;
    FError -= FTwoD;
  }
}

void TCustomBresenham::BeginStroke(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd) {
  SetUpStroke(X1, X2, Count, EndToEnd);
}

void TCustomBresenham::DrawSamples(const TDynDoubleArray& Samples, int32_t First, int32_t Last) {
  const int64_t Begin = std::max<int64_t>(First, 0);
  const int64_t End = std::min<int64_t>(Last, static_cast<int64_t>(Samples.size()) - 1);
  if (!std::isnan(FLastValue)) MoveTo(FLastX, FLastValue);
  for (int64_t I = Begin; I <= End; ++I) {
    const double V = Samples[static_cast<size_t>(I)];
    // The last value is NaN at the start and after a NaN sample, so the line restarts here.
    if (std::isnan(FLastValue)) MoveTo(Column(FX), V);
    LineTo(Column(FX), 1, V);
    Advance();
  }
  if (End >= Begin) FRemaining -= End - Begin + 1;
}

}  // namespace quorvel

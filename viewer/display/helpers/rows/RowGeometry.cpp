// Offsets and scales of panel signals in their rows, range fitting and bar numbering.

#include "viewer/display/helpers/rows/RowGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"

namespace quorvel {

namespace {

// Turns row sizes, value ranges and bar numbers into the figures a panel signal draws with. The
// two geometry functions work in local variables and pass them through Finite before touching
// their output, so a refused row keeps its previous mapping. Range fitting collects minima and
// maxima in TRangeFit, the one place here that keeps state between calls. The remaining functions
// work on their arguments alone: they renumber bars, share pixels among rows and snap a point to
// the values drawn in its column.
bool Finite(double Offset, double Scale) { return std::isfinite(Offset) && std::isfinite(Scale); }

}  // namespace

bool AnnotationSignalGeometry(const TAnnotationRowInput& Row, TSignalGeometry& Geometry) {
  if (Row.Height <= 0) return false;
  const double Top = Row.Top;
  const double H = Row.Height;
  double Offset = 0;
  double Scale = 0;
  switch (Row.Orientation) {
    case AnnotationBand:
      Offset = Top + (H - 2) * Row.OffsetPercentage / 100.0;
      Scale = (H - 2) * Row.HeightPercentage / 100.0;
      break;
    case AnnotationBars: {
      const int64_t E = Row.AnnotationSources;
      if (E <= 0) return false;
      // A bar is at least 2 pixels high, however small the percentage. With Height 101, 20 percent
      // and 3 sources, G is 20, Free is 101 - 60 - 1 = 40 and HalfFree is 20, so bars 0, 1 and 2
      // get the offsets Top + 40, Top + 60 and Top + 80.
      const int64_t G = std::max<int64_t>(2, TruncToInt64((H - 1) * Row.HeightPercentage / 100.0L));
      const int64_t Free = static_cast<int64_t>(Row.Height) - E * G - 1;
      // Integer division truncates toward zero, as the design's div does.
      const int64_t HalfFree = Free / 2;
      Offset = Top + static_cast<double>(HalfFree) + static_cast<double>(G) * (static_cast<double>(Row.BarIndex) + 1);
      Scale = static_cast<double>(G);
      break;
    }
    case AnnotationVertical:
      Offset = Top + H - 2;
      // Pixels per second: a height of 102 and a MaxDuration of 10 give 10. A zero duration gives
      // an infinity or NaN here, which the Finite check below turns into false.
      Scale = static_cast<double>((H - 2) / Row.MaxDuration);
      break;
    default: return false;
  }
  if (!Finite(Offset, Scale)) return false;
  // The reset also clears log-float settings that the caller's structure may still hold from a
  // sampled signal.
  Geometry = TSignalGeometry{};
  Geometry.Offset = Offset;
  Geometry.Scale = Scale;
  return true;
}

int32_t SeedHeightPercentage(int32_t TextHeight, int32_t Height) {
  if (Height <= 0) return 0;
  // A text height of 15 in a row of 40 gives 37.5, which is rounded to 38.
  return static_cast<int32_t>(
      TruncToRange(static_cast<long double>(RoundAwayFromZero(static_cast<long double>(TextHeight) / Height * 100)),
                   -2147483647, 2147483647));
}

bool SampleSignalGeometry(const TSampleRowInput& Row, TSignalGeometry& Geometry) {
  // Equal ends would make the divisor of the linear scale zero; WidenFlatRange can spread such a
  // range beforehand.
  if (Row.Height <= 0 || Row.Maximum == Row.Minimum) return false;
  if (!std::isfinite(Row.Maximum) || !std::isfinite(Row.Minimum) || !std::isfinite(Row.Factor)) return false;
  const double Top = Row.Top;
  // One less than the height, so that both ends land on pixel rows of the row. With Top 0, Height
  // 101 and a range of -50 .. 50, Scale is 1 and Offset is 50: value 50 lies on row 0 and value
  // -50 on row 100.
  const double Span = Row.Height - 1;
  // Physical values are lifted by two pixels.
  const double Lift = Row.Physical ? -2.0 : 0.0;
  TSignalGeometry Result;
  if (Row.LogScale) {
    Result.DrawLogFloatCode = true;
    Result.LogFloatA = RowLogFloatA;
    // The smallest magnitude follows from the range and is returned in the geometry, because drawn
    // values must be encoded with the same constants as the two ends below.
    Result.LogFloatYmin = std::fabs(Row.Maximum - Row.Minimum) / 10000.0;
    const int32_t Gc = LogFloatEncode(Row.Maximum, Result.LogFloatYmin, RowLogFloatA);
    const int32_t Hc = LogFloatEncode(Row.Minimum, Result.LogFloatYmin, RowLogFloatA);
    // The codes are whole numbers, so two different ends can share one code, and the division
    // below would then be by zero.
    if (Gc == Hc) return false;
    Result.Scale = Span / (Gc - Hc);
    Result.Offset = Top + Hc * Result.Scale + Lift + Span;
  } else {
    Result.Scale = Span / (Row.Maximum - Row.Minimum);
    Result.Offset = Top + Result.Scale * Row.Minimum + Lift + Span;
  }
  // The offset is already fixed in the row's unit; only the scale changes, so that it takes values
  // in the source's unit. On a linear row, 100 pixels per mV with a factor of 0.001 become 0.1
  // pixel per uV.
  if (Row.Physical) Result.Scale = Row.Factor * Result.Scale;
  if (!Finite(Result.Offset, Result.Scale)) return false;
  Geometry = Result;
  return true;
}

double DimensionFactor(const std::string& SourceDimension, const std::string& RowDimension) {
  if (BaseDimension(SourceDimension) != BaseDimension(RowDimension)) return 1.0;
  return PrefixFactor(DimensionPrefix(SourceDimension)) / PrefixFactor(DimensionPrefix(RowDimension));
}

void WidenFlatRange(bool LogScale, double& Minimum, double& Maximum) {
  if (Maximum != Minimum) return;
  if (LogScale) {
    Maximum = Maximum * 10;
    Minimum = Minimum / 10;
  } else {
    Maximum = Maximum + 1;
    Minimum = Minimum - 1;
  }
}

void TRangeFit::Join(double Minimum, double Maximum) {
  if (!FFound) {
    FMinimum = Minimum;
    FMaximum = Maximum;
    FFound = true;
    return;
  }
  FMinimum = std::min(FMinimum, Minimum);
  FMaximum = std::max(FMaximum, Maximum);
}

void TRangeFit::AddDrawn(double Minimum, double Maximum) {
  // Forgetting the found range makes Join overwrite instead of widen. A definition of -100 .. 100
  // followed by drawn ranges 2 .. 5 and 0 .. 3 ends as 0 .. 5.
  if (!FDrawn) FFound = false;
  FDrawn = true;
  Join(Minimum, Maximum);
}

void TRangeFit::AddDefinition(double Minimum, double Maximum) {
  if (!FDrawn) Join(Minimum, Maximum);
}

bool FittedCalibrationRange(double Minimum, double Maximum, bool Inverted, bool Physical, double& NewMaximum,
                            double& NewMinimum) {
  if (!std::isfinite(Minimum) || !std::isfinite(Maximum)) return false;
  if (Inverted) std::swap(Minimum, Maximum);
  if (Physical) {
    NewMaximum = Maximum;
    NewMinimum = Minimum;
    return true;
  }
  // Digital values are whole; the range is rounded outward within 32 bits.
  constexpr double Limit = 2147483647.0;
  NewMaximum = std::clamp(std::ceil(Maximum), -Limit, Limit);
  NewMinimum = std::clamp(std::floor(Minimum), -Limit, Limit);
  return true;
}

void RenumberBars(std::vector<int32_t>& BarIndices, const std::vector<bool>& IsAnnotationSource) {
  // Closing the gaps repeatedly from the lowest missing index maps every index to the
  // number of distinct indices in use below it.
  std::vector<int32_t> Used;
  for (const int32_t Bar : BarIndices)
    if (Bar >= 0) Used.push_back(Bar);
  // The position in the sorted distinct list is the new index: 5, 2, -1, 5 leaves 2, 5 in Used and
  // becomes 1, 0, -1, 1. If the third entry is an annotation source, it then gets 2.
  std::sort(Used.begin(), Used.end());
  Used.erase(std::unique(Used.begin(), Used.end()), Used.end());
  for (int32_t& Bar : BarIndices)
    if (Bar >= 0) Bar = static_cast<int32_t>(std::lower_bound(Used.begin(), Used.end(), Bar) - Used.begin());
  int32_t Next = static_cast<int32_t>(Used.size());
  for (size_t I = 0; I < BarIndices.size(); ++I)
    if (BarIndices[I] == -1 && I < IsAnnotationSource.size() && IsAnnotationSource[I]) BarIndices[I] = Next++;
}

void SnapToDrawnValues(int32_t Y, double First, double Second, const std::function<int32_t(double)>& RowOfValue,
                       long double& Value, int32_t& Row) {
  Row = Y;
  // A column with a single value passes it as First. With both NaN, Value stays as the caller set
  // it and Row stays Y.
  if (std::isnan(Second)) {
    if (std::isnan(First)) return;
    Value = First;
    Row = RowOfValue(First);
    return;
  }
  const int32_t Ys = RowOfValue(Second);
  const int32_t Yf = RowOfValue(First);
  // Between the two drawn rows the point snaps to their middle, otherwise to one of the values.
  // With Second on row 10 and First on row 20, Y = 14 gives row 15 and the mean value, Y = 25
  // gives First and Y = 5 gives Second.
  if (Ys < Y && Y < Yf) {
    // Integer division truncates toward zero, as the design's div does.
    Row = static_cast<int32_t>((static_cast<int64_t>(Ys) + Yf) / 2);
    Value = (static_cast<long double>(First) + Second) / 2;
  } else if (Ys < Y) {
    Row = Yf;
    Value = First;
  } else {
    Row = Ys;
    Value = Second;
  }
}

bool ShareRowHeights(int64_t Total, const std::vector<long double>& Weights, const std::vector<int64_t>& Needs,
                     std::vector<int64_t>& Heights) {
  const size_t Count = Weights.size();
  const auto Need = [&Needs](size_t I) { return I < Needs.size() ? std::max<int64_t>(Needs[I], 0) : 0; };
  int64_t NeedSum = 0;
  for (size_t I = 0; I < Count; ++I) NeedSum += Need(I);
  // Because the needs fit into Total, the rows held at their needs leave at least enough for the
  // needs of the others.
  if (Count == 0 || NeedSum > Total) return false;
  std::vector<bool> Held(Count, false);
  std::vector<int64_t> H(Count, 0);
  // Each pass holds at least one more row, or ends.
  for (;;) {
    long double WeightSum = 0;
    int64_t Rest = Total;
    size_t Free = 0, Last = Count;
    for (size_t I = 0; I < Count; ++I) {
      if (Held[I]) {
        Rest -= Need(I);
      } else {
        WeightSum += Weights[I];
        ++Free;
        Last = I;
      }
    }
    if (Free == 0) {
      for (size_t I = 0; I < Count; ++I) H[I] = Need(I);
      H[Count - 1] += Rest;
      break;
    }
    // Rounding the running total keeps errors from adding up: 100 pixels for three equal weights
    // give 33, then 66.67 - 33 rounded to 34, and the last row takes the remaining 33.
    long double Share = 0;
    int64_t SoFar = 0;
    for (size_t I = 0; I < Count; ++I) {
      if (Held[I]) continue;
      if (I == Last) {
        H[I] = Rest - SoFar;
      } else {
        Share += WeightSum > 0 ? Weights[I] / WeightSum : 1.0L / static_cast<long double>(Free);
        H[I] = RoundAwayFromZero(static_cast<long double>(Rest) * Share - static_cast<long double>(SoFar));
        SoFar += H[I];
      }
    }
    // Holding a row shrinks what the others share, which can push another below its need, so the
    // shares are computed again. Total 100 with weights 8, 1, 1 and needs 0, 20, 0 first gives 80,
    // 10, 10; the second row is held at 20 and the next pass ends with 71, 20, 9.
    bool Changed = false;
    for (size_t I = 0; I < Count; ++I) {
      if (!Held[I] && H[I] < Need(I)) {
        Held[I] = true;
        Changed = true;
      }
    }
    if (!Changed) {
      // A held row still has the too small share of the pass that held it, so its need replaces it
      // here.
      for (size_t I = 0; I < Count; ++I)
        if (Held[I]) H[I] = Need(I);
      break;
    }
  }
  Heights = std::move(H);
  return true;
}

}  // namespace quorvel

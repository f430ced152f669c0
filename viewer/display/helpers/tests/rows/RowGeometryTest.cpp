// Where panel signals draw inside their rows, how a row's range is fitted, bar numbering
// and the snapping of a point to a drawn trace.
#include "viewer/display/helpers/rows/RowGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/NumericHelpers.h"

namespace quorvel {
namespace {

// Stands for a value that is absent as well as one that is invalid: the snapping cases pass it for
// a trace that drew nothing, the refusal cases as a broken limit or factor.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();

// The pixel row of a value as a panel signal maps it.
double RowOf(const TSignalGeometry& G, double Value) {
  // Log rows are linear in the code, not in the value, so the value has to be encoded with the
  // Ymin and A stored in the geometry before the scale applies.
  const double V = G.DrawLogFloatCode ? LogFloatEncode(Value, G.LogFloatYmin, G.LogFloatA) : Value;
  // Pixel rows count downward, hence the minus: with offset 150 and scale 1 the value 50 lands on
  // row 100 and -50 on row 200. An inverted range needs a negative scale.
  return G.Offset - V * G.Scale;
}

TEST(RowGeometry, AnnotationSignals) {
  struct TCase {
    const char* Name;
    TAnnotationRowInput Row;
    bool Applies;
    // The meaning of the scale depends on the orientation: the height in pixels for bars and
    // bands, pixels per second for vertical annotations.
    double Offset, Scale;
  };
  auto Row = [](int32_t Top, int32_t Height, uint8_t Orientation, int32_t OffsetPct, int32_t HeightPct, int32_t Sources,
                int32_t Bar, long double Duration) {
    return TAnnotationRowInput{Top, Height, Orientation, OffsetPct, HeightPct, Sources, Bar, Duration};
  };
  // The bar offset is the bar's lower edge. Three 12-pixel bars take 36 pixels and leave about 24
  // in the row, half of them above the stack, so bar 0 ends at 100 + 12 + 12 = 124 and each
  // further bar lies 12 lower. In the 102-pixel row, 100 usable pixels for 50 seconds give a scale
  // of 2, measured upward from row 200.
  const TCase Cases[] = {
      // Three 12-pixel bars stacked and centred in a 61-pixel row at 20 %.
      {"bar 0 of 3", Row(100, 61, 1, 50, 20, 3, 0, 0), true, 124, 12},
      {"bar 1 of 3", Row(100, 61, 1, 50, 20, 3, 1, 0), true, 136, 12},
      {"bar 2 of 3", Row(100, 61, 1, 50, 20, 3, 2, 0), true, 148, 12},
      {"bars at least 2 pixels", Row(0, 21, 1, 50, 5, 1, 0, 0), true, 9 + 2, 2},
      {"band in the middle", Row(100, 52, 0, 50, 20, 1, -1, 0), true, 125, 10},
      {"band at the top", Row(100, 52, 0, 0, 100, 1, -1, 0), true, 100, 50},
      {"vertical, 50 s to the row", Row(100, 102, 2, 50, 20, 1, -1, 50), true, 200, 2},
      {"no height", Row(100, 0, 0, 50, 20, 1, -1, 0), false, 0, 0},
      {"no annotation source", Row(100, 61, 1, 50, 20, 0, 0, 0), false, 0, 0},
      {"no duration", Row(100, 61, 2, 50, 20, 1, -1, 0), false, 0, 0},
      {"unknown orientation", Row(100, 61, 3, 50, 20, 1, -1, 0), false, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSignalGeometry G;
    // The odd starting values prove that a refused row leaves the caller's geometry as it was,
    // instead of zeroing it.
    G.Offset = -7;
    G.Scale = -7;
    EXPECT_EQ(AnnotationSignalGeometry(C.Row, G), C.Applies);
    EXPECT_DOUBLE_EQ(G.Offset, C.Applies ? C.Offset : -7);
    EXPECT_DOUBLE_EQ(G.Scale, C.Applies ? C.Scale : -7);
  }
  // The height of "pP" seeds the bar height: 13 of 61 pixels.
  EXPECT_EQ(SeedHeightPercentage(13, 61), 21);
  // A row without height yields 0 instead of a division by zero.
  EXPECT_EQ(SeedHeightPercentage(13, 0), 0);
}

TEST(RowGeometry, SampledSignals) {
  struct TCase {
    const char* Name;
    TSampleRowInput Row;
    double TopValue, BottomValue;  // drawn at the row's top and bottom
    double TopRow, BottomRow;
  };
  // Each range is given as maximum, then minimum, and a maximum below the minimum means an
  // inverted row. The row's last pixel counts as the bottom: 101 pixels from row 100 end at 200.
  // The two-pixel lift moves both ends alike, so the scale stays the same.
  const TCase Cases[] = {
      // Digital values fill rows 100 .. 200; physical ones are lifted by two pixels.
      {"digital", {100, 101, 50, -50, false, false, 1}, 50, -50, 100, 200},
      {"physical", {100, 101, 50, -50, false, true, 1}, 50, -50, 98, 198},
      {"inverted", {100, 101, -50, 50, false, true, 1}, -50, 50, 98, 198},
      // A uV source in a mV row: 50000 uV is the row's 50 mV.
      {"uV source in a mV row", {100, 101, 50, -50, false, true, 0.001}, 50000, -50000, 98, 198},
      {"the factor is for physical rows only", {100, 101, 50, -50, false, false, 0.001}, 50, -50, 100, 200},
      {"log physical", {0, 61, 50, 0.5, true, true, 1}, 50, 0.5, -2, 58},
      {"log digital", {0, 61, 50, 0.5, true, false, 1}, 50, 0.5, 0, 60},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSignalGeometry G;
    ASSERT_TRUE(SampleSignalGeometry(C.Row, G));
    EXPECT_EQ(G.DrawLogFloatCode, C.Row.LogScale);
    // Offset and scale are checked through the rows they produce, which ties both to the two ends
    // of the range at once. The tolerance absorbs floating-point error only.
    EXPECT_NEAR(RowOf(G, C.TopValue), C.TopRow, 1e-9);
    EXPECT_NEAR(RowOf(G, C.BottomValue), C.BottomRow, 1e-9);
    if (C.Row.LogScale) {
      EXPECT_DOUBLE_EQ(G.LogFloatA, 0.0005);
      // Ymin follows from the range of the row, here 49.5 / 10000 = 0.00495, while A is the same
      // in both log cases.
      EXPECT_DOUBLE_EQ(G.LogFloatYmin, (50 - 0.5) / 10000);
    }
  }
  struct TRefused {
    const char* Name;
    TSampleRowInput Row;
  };
  // All of these would leave no usable scale. In the log case the limits differ by only a
  // millionth of their size, far less than one step of A, so both get the same code and the span
  // in codes is zero.
  const TRefused Refused[] = {
      {"empty range", {0, 61, 5, 5, false, true, 1}},        {"no height", {0, 0, 50, -50, false, true, 1}},
      {"negative height", {0, -3, 50, -50, false, true, 1}}, {"equal log codes", {0, 61, 1e6 + 1, 1e6, true, true, 1}},
      {"infinite maximum", {0, 61, Inf, 0, false, true, 1}}, {"NaN minimum", {0, 61, 1, NaN, false, false, 1}},
      {"NaN factor", {0, 61, 1, 0, false, true, NaN}},
  };
  for (const TRefused& C : Refused) {
    SCOPED_TRACE(C.Name);
    TSignalGeometry G;
    G.Offset = 3;
    G.Scale = 4;
    EXPECT_FALSE(SampleSignalGeometry(C.Row, G));
    EXPECT_EQ(G.Offset, 3);
    EXPECT_EQ(G.Scale, 4);
  }
  EXPECT_DOUBLE_EQ(DimensionFactor("uV", "mV"), 0.001);
  EXPECT_DOUBLE_EQ(DimensionFactor("mV", "uV"), 1000);
  // Units that do not convert into each other give 1, so the values pass through unscaled.
  EXPECT_DOUBLE_EQ(DimensionFactor("uV", "%"), 1);
  EXPECT_DOUBLE_EQ(DimensionFactor("", ""), 1);
}

TEST(RowGeometry, FittingTheRange) {
  struct TFlat {
    bool Log;
    double Value, Min, Max;
  };
  // A linear range opens by 1 on both sides, which also works at 0. A log range opens by a factor
  // of ten each way, 5 to 0.5 and 50, and so stays positive.
  for (const TFlat& C : {TFlat{false, 5, 4, 6}, TFlat{true, 5, 0.5, 50}, TFlat{false, 0, -1, 1}}) {
    double Min = C.Value, Max = C.Value;
    WidenFlatRange(C.Log, Min, Max);
    EXPECT_DOUBLE_EQ(Min, C.Min);
    EXPECT_DOUBLE_EQ(Max, C.Max);
  }
  double Min = 1, Max = 2;
  // Limits that already differ are left alone, even when they are close together.
  WidenFlatRange(true, Min, Max);
  EXPECT_EQ(Min, 1);
  EXPECT_EQ(Max, 2);

  // Definition ranges count until drawn data are met; the first drawn range replaces them.
  TRangeFit Definitions;
  Definitions.AddDefinition(-10, 10);
  Definitions.AddDefinition(-20, 5);
  EXPECT_TRUE(Definitions.Found());
  EXPECT_EQ(Definitions.Minimum(), -20);
  EXPECT_EQ(Definitions.Maximum(), 10);
  Definitions.AddDrawn(1, 2);
  // Added between two drawn ranges on purpose: a definition that arrives late must not widen the
  // result again.
  Definitions.AddDefinition(-100, 100);
  Definitions.AddDrawn(0, 1.5);
  EXPECT_EQ(Definitions.Minimum(), 0);
  EXPECT_EQ(Definitions.Maximum(), 2);
  EXPECT_FALSE(TRangeFit().Found());

  struct TCase {
    const char* Name;
    double Min, Max;
    bool Inverted, Physical, Applies;
    double NewMax, NewMin;
  };
  // The digital limits are clamped to plus and minus 2147483647, so 1e12 cannot overflow a 32-bit
  // integer. Limits that are not finite are refused and both outputs keep their -7.
  const TCase Cases[] = {
      {"physical", -3.2, 7.1, false, true, true, 7.1, -3.2},
      {"inverted stays inverted", -3.2, 7.1, true, true, true, -3.2, 7.1},
      {"digital rounds outward", -3.2, 7.1, false, false, true, 8, -4},
      {"digital inverted", -3.2, 7.1, true, false, true, -3, 7},
      {"nothing drawn in digital units", -2147483647, 2147483647, false, false, true, 2147483647, -2147483647},
      {"digital beyond 32 bits", -1e12, 1e12, false, false, true, 2147483647, -2147483647},
      {"not finite", NaN, 1, false, true, false, 0, 0},
      {"infinite", 0, Inf, false, false, false, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    double NewMax = -7, NewMin = -7;
    EXPECT_EQ(FittedCalibrationRange(C.Min, C.Max, C.Inverted, C.Physical, NewMax, NewMin), C.Applies);
    EXPECT_EQ(NewMax, C.Applies ? C.NewMax : -7);
    EXPECT_EQ(NewMin, C.Applies ? C.NewMin : -7);
  }
}

TEST(RowGeometry, BarNumbering) {
  struct TCase {
    std::vector<int32_t> Bars;
    std::vector<bool> Annotation;
    std::vector<int32_t> Expected;
  };
  // Used numbers are closed up in ascending order, and equal numbers stay equal. Annotation
  // signals at -1 then get the next free numbers in list order: in the third case 4 becomes 0, the
  // first signal 1 and the last 2. The signal that is no annotation keeps -1.
  const TCase Cases[] = {
      {{0, 2, 5}, {true, true, true}, {0, 1, 2}},
      {{0, 2, 5, -1}, {true, true, true, true}, {0, 1, 2, 3}},
      {{-1, 4, -1, -1}, {true, true, false, true}, {1, 0, -1, 2}},
      {{3, 3, 7}, {true, true, true}, {0, 0, 1}},
      {{}, {}, {}},
  };
  for (const TCase& C : Cases) {
    std::vector<int32_t> Bars = C.Bars;
    RenumberBars(Bars, C.Annotation);
    EXPECT_EQ(Bars, C.Expected);
  }
}

TEST(RowGeometry, SnappingToTheDrawnValues) {
  // Value v lies on row 100 - v.
  const auto RowOfValue = [](double V) { return static_cast<int32_t>(RoundAwayFromZero(100 - V)); };
  struct TCase {
    const char* Name;
    int32_t Y;
    double First, Second;
    int32_t Row;
    long double Value;
  };
  // Between two traces the result is their mean, not the value under the pointer: 20 and 50 give
  // 35 on row 65, although the pointer is at row 60. On or beyond a trace the nearer value wins.
  // With nothing drawn the row is the pointer's own and the value stays untouched.
  const TCase Cases[] = {
      {"nothing drawn", 40, NaN, NaN, 40, -1}, {"one value", 40, 30, NaN, 70, 30},
      {"between the two", 60, 20, 50, 65, 35},  // rows 50 (second) and 80 (first)
      {"below both", 90, 20, 50, 80, 20},      {"on the lower", 80, 20, 50, 80, 20},
      {"above both", 30, 20, 50, 50, 50},      {"on the upper", 50, 20, 50, 50, 50},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    long double Value = -1;
    int32_t Row = -1;
    SnapToDrawnValues(C.Y, C.First, C.Second, RowOfValue, Value, Row);
    EXPECT_EQ(Row, C.Row);
    EXPECT_EQ(Value, C.Value);
  }
}

TEST(RowGeometry, SharingRowHeightsKeepsTheNeeds) {
  struct TCase {
    const char* Name;
    int64_t Total;
    std::vector<long double> Weights;
    std::vector<int64_t> Needs;
    bool Shared;
    std::vector<int64_t> Heights;
  };
  // Holding a row at its need shrinks the rest, so the shares have to be checked again. For 40
  // pixels at 3:1:4 the first shares are 15, 5 and 20; row 1 is held at 15, the remaining 25 would
  // give row 0 only about 10.7, so it is held as well and 10 are left. In the second case 85
  // pixels at 1:8 round to 9 and 76, and the total is still 100.
  const std::vector<TCase> Cases = {
      {"no needs: shares in proportion", 100, {1, 1, 2}, {0, 0, 0}, true, {25, 25, 50}},
      {"a row below its need holds it, the others share the rest", 100, {1, 1, 8}, {15, 0, 0}, true, {15, 9, 76}},
      {"holding one pushes another below its need", 40, {3, 1, 4}, {15, 15, 0}, true, {15, 15, 10}},
      {"the last row below its need", 46, {1, 1, 1}, {15, 15, 16}, true, {15, 15, 16}},
      {"needs beyond the total", 20, {1, 1}, {15, 15}, false, {-1}},
      {"no rows", 20, {}, {}, false, {-1}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A single -1 shows that a refused call neither clears nor resizes the caller's list.
    std::vector<int64_t> Heights{-1};
    EXPECT_EQ(ShareRowHeights(C.Total, C.Weights, C.Needs, Heights), C.Shared);
    EXPECT_EQ(Heights, C.Heights);
  }
}

}  // namespace
}  // namespace quorvel

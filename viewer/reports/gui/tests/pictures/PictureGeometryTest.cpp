// The arithmetic of the report pictures, case by case.
#include "viewer/reports/gui/pictures/PictureGeometry.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Halves round away from zero (2.5 to 3, -2.5 to -3), NaN becomes 0, and values beyond the int32_t
// range are held at its ends, since converting such a double straight to an integer is undefined
// behaviour.
TEST(PictureGeometryTest, RoundingHoldsEveryValue) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const std::vector<std::pair<double, int32_t>> Cases = {
      {2.5, 3},          {-2.5, -3},         {2.49, 2},         {0.0, 0}, {std::numeric_limits<double>::quiet_NaN(), 0},
      {kInf, INT32_MAX}, {-kInf, INT32_MIN}, {1e300, INT32_MAX}};
  for (const auto& [Value, Expected] : Cases) {
    SCOPED_TRACE(Value);
    EXPECT_EQ(PictureRound(Value), Expected);
  }
}

// For 8 h over 10 labels the quotient is 2880 s; the step before the first one that reaches it is
// 1800, not below the half of 1440, so 1800 is taken. For 3600 s over 18 labels the quotient is
// 200; 60 is below the half of 100, so 300 is taken. A step of exactly half still counts: 2 s over
// 1 label gives 1.
TEST(PictureGeometryTest, TimeAxisStepAndFirstTick) {
  struct TCase {
    double Span;
    int32_t Labels;
    int32_t Step;
  };
  // The step is the one before the first step that reaches span / labels, unless it is below half of span /
  // labels: then the labels would overlap, and the first step that reaches it is taken.
  const std::vector<TCase> Cases = {
      {8 * 3600.0, 10, 1800},
      {8 * 3600.0, 16, 900},
      {3600.0, 4, 600},
      {30.0, 10, 5},
      {0.5, 10, 1},
      {11.0, 2, 5},
      {86400.0, 1, 43200},
      {40 * 86400.0, 4, 86400},
      // Fivefold jumps of the table: the step before would give labels closer than a label's width.
      {10.0, 2, 5},
      {3.0, 1, 5},
      {3600.0, 18, 300},
      {4 * 3600.0, 60, 300},
      {2.0, 1, 1},
      {120.0, 1, 60}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Span) + " s over " + std::to_string(Case.Labels));
    EXPECT_EQ(TimeAxisStep(Case.Span, Case.Labels), Case.Step);
  }
  // The result is an offset from the start, not a clock time: from 22:07:30 the next half hour,
  // 22:30:00, is 1350 s away. A start already on a multiple of the step gives 0.
  EXPECT_DOUBLE_EQ(TimeAxisFirstTick(22 * 3600.0 + 7 * 60 + 30, 1800), 22 * 60 + 30);
  EXPECT_DOUBLE_EQ(TimeAxisFirstTick(22 * 3600.0, 1800), 0);
  EXPECT_DOUBLE_EQ(TimeAxisFirstTick(86399.5, 3600), 0.5);
}

TEST(PictureGeometryTest, ScaleTextInsetKeepsNeighbouringRowsApart) {
  struct TCase {
    int32_t Row;
    int32_t Text;
    int32_t Inset;
  };
  // The expected insets are the smaller of Text / 4 and (Row - 3 * Text) / 2, cut to whole pixels
  // and never negative: a row of 42 leaves 42 - 39 = 3 pixels, so 1 at each end. The last case
  // guards against overflow, as three times INT32_MAX does not fit in int32_t.
  const std::vector<TCase> Cases = {
      {52, 13, 3},  // four text heights: a quarter of the text height
      {42, 13, 1},  // the room left beside three texts, shared by top and bottom
      {39, 13, 0}, {10, 13, 0}, {0, 13, 0}, {-5, 13, 0}, {100, 0, 0}, {100, 3, 0}, {INT32_MAX, INT32_MAX, 0}};
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(std::to_string(Case.Row) + " / " + std::to_string(Case.Text));
    EXPECT_EQ(ScaleTextInset(Case.Row, Case.Text), Case.Inset);
  }
}

// Both ends of a bar are held inside the window before they become columns, so an event from -30
// to 10 s covers 100 to 110. One that ends at -1 s is not drawn at all, while a duration of zero
// still gets one column.
TEST(PictureGeometryTest, EventBarColumns) {
  struct TCase {
    const char* Name;
    double Onset;
    double Duration;
    double S;
    double E;
    bool Drawn;
    int32_t First;
    int32_t Last;
  };
  // Columns 100 .. 1100 show 0 .. 1000 s, one column a second.
  const std::vector<TCase> Cases = {
      {"inside", 200, 20, 0, 1000, true, 300, 320},
      {"rounding half away", 200.5, 0.4, 0, 1000, true, 301, 301},
      {"no duration: one column", 500, 0, 0, 1000, true, 600, 600},
      {"starts before the window", -30, 40, 0, 1000, true, 100, 110},
      {"ends left of the window", -30, 29, 0, 1000, false, 0, 0},
      {"ends past the window", 990, 100, 0, 1000, true, 1090, 1100},
      {"empty window", 10, 10, 500, 500, false, 0, 0},
      {"reversed window", 10, 10, 600, 500, false, 0, 0},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    int32_t First = -1;
    int32_t Last = -1;
    ASSERT_EQ(EventBarColumns(Case.Onset, Case.Duration, Case.S, Case.E, 100, 1100, First, Last), Case.Drawn);
    // The columns are compared only for a drawn bar; for the others the zeros in the table are
    // mere fillers.
    if (!Case.Drawn) continue;
    EXPECT_EQ(First, Case.First);
    EXPECT_EQ(Last, Case.Last);
  }
  EXPECT_EQ(WindowColumn(50, 100, 100, 7, 70), 7) << "an empty window puts everything on the first column";
}

TEST(PictureGeometryTest, CPAPPressuresAndRows) {
  const std::vector<std::pair<int32_t, int32_t>> Codes = {{10200, -1}, {10204, 4}, {10210, 10}, {10216, 16},
                                                          {10203, 0},  {10217, 0}, {-1, 0}};
  // From 10204 to 10216 the tested codes carry the pressure as an offset from 10200; the
  // neighbours just outside, 10203 and 10217, give 0, and 10200 itself has the separate value -1.
  for (const auto& [Code, Pressure] : Codes) {
    SCOPED_TRACE(Code);
    EXPECT_EQ(CPAPPressureOfCode(Code), Pressure);
  }
  // 113 pixels high with 13-pixel value texts: 0 cm at row 100, 5 pixels a cm.
  EXPECT_EQ(CPAPPressureY(0, 113, 13), 100);
  EXPECT_EQ(CPAPPressureY(4, 113, 13), 80);
  EXPECT_EQ(CPAPPressureY(16, 113, 13), 20);
  EXPECT_EQ(CPAPPressureY(20, 113, 13), 0);
  // The scale spreads 20 cm over height minus text height, here 10 - 13 = -3 pixels, so 4 cm lies
  // at -3 + 0.6 = -2.4, rounded to -2.
  EXPECT_EQ(CPAPPressureY(4, 10, 13), -2) << "a strip lower than its texts stays finite";
}

TEST(PictureGeometryTest, HypnogramValuesOfStages) {
  const std::vector<std::pair<TSleepStage, double>> Cases = {
      {TSleepStage::Wake, 0}, {TSleepStage::Stage1, 1},   {TSleepStage::Stage3, 3},  {TSleepStage::Stage4, 4},
      {TSleepStage::REM, 5},  {TSleepStage::Movement, 6}, {TSleepStage::Unknown, 9}, {TSleepStage::None, 8}};
  for (const auto& [Stage, Value] : Cases) {
    SCOPED_TRACE(static_cast<int>(Stage));
    EXPECT_EQ(HypnogramValueOfStage(Stage, false), Value);
    // With the flag set, Stage4 shares the value 3 of Stage3 and Movement shares the value 9 of
    // Unknown; the other listed stages keep their values.
    EXPECT_EQ(HypnogramValueOfStage(Stage, true), Stage == TSleepStage::Stage4     ? 3
                                                  : Stage == TSleepStage::Movement ? 9
                                                                                   : Value);
  }
}

// Ten 30-s epochs from 13.4 s drawn over the columns 100 .. 900.
TEST(PictureGeometryTest, TheStrokeOfAHypnogramPutsItsEpochsAtTheirTimes) {
  std::vector<TSleepStageMark> Marks;
  for (int I = 0; I < 10; ++I) Marks.push_back({13.4L + 30 * I, 30, TSleepStage::Stage2});
  TSleepStageEpochs Epochs;
  ASSERT_TRUE(ReadSleepStageEpochs(Marks, 30, Epochs));
  struct TCase {
    const char* Name;
    long double S, E;
    bool Stages;
    int64_t First, Count;
    int32_t X1, X2;
  };
  // First and Count are grid epochs, and X1 and X2 may lie outside 100 .. 900. For 0 to 160 s a
  // second is 5 columns wide; epoch -1 starts at -16.6 s, so X1 = 100 - 83 = 17, and the sixth
  // epoch ends at 163.4 s, column 917. In the two-second case the outer ends are only one column
  // outside, yet their middle, 500, is still where the grid line at 43.4 s falls.
  const std::vector<TCase> Cases = {
      {"the epochs' own span", 13.4L, 313.4L, true, 0, 10, 100, 900},
      {"from before the first epoch's start into the sixth", 0, 160, true, -1, 6, 17, 917},
      {"an end within half a millisecond after a grid line ends on it", 13.4L, 43.4004L, true, 0, 1, 100, 900},
      {"inside one epoch", 20, 25, true, 0, 1, 100, 900},
      {"two seconds across a grid line", 42.4L, 44.4L, true, 0, 2, 99, 901},
      {"no stages: one epoch over the window", 0, 160, false, 0, 1, 100, 900},
      {"an empty window", 50, 50, true, 0, 0, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TStageStroke Stroke = StageStroke(C.Stages ? Epochs : TSleepStageEpochs{}, C.S, C.E, 100, 900);
    EXPECT_EQ(Stroke.Count, C.Count);
    // A count of zero means there is nothing to draw, so the position fields are not checked.
    if (C.Count == 0) continue;
    EXPECT_EQ(Stroke.First, C.First);
    EXPECT_EQ(Stroke.X1, C.X1);
    EXPECT_EQ(Stroke.X2, C.X2);
  }
}

TEST(PictureGeometryTest, StripHeights) {
  struct TCase {
    const char* Name;
    int32_t Container;
    std::vector<int32_t> Own;
    int32_t ContainerAfter;
    std::vector<int32_t> Heights;
  };
  // Own heights are scaled by container / sum, and the last strip takes what is left so that the
  // heights add up exactly: 100 over three equal strips gives 33, 33 and 34, and 5 over two gives
  // 2.5, rounded to 3, then 2.
  const std::vector<TCase> Cases = {
      {"lower container grows to the sum", 50, {40, 30, 20}, 90, {40, 30, 20}},
      {"shares of a taller container, the last takes the rest", 180, {40, 30, 20}, 180, {80, 60, 40}},
      {"shares round half away", 100, {1, 1, 1}, 100, {33, 33, 34}},
      {"a half share rounds up", 5, {2, 2}, 5, {3, 2}},
      {"one strip takes all", 75, {20}, 75, {75}},
      {"no strip", 75, {}, 75, {}},
  };
  for (const TCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    // StripHeights may raise the container height through its argument, so each case works on a
    // copy that is checked after the call.
    int32_t Container = Case.Container;
    EXPECT_EQ(StripHeights(Container, Case.Own), Case.Heights);
    EXPECT_EQ(Container, Case.ContainerAfter);
  }
}

}  // namespace
}  // namespace quorvel

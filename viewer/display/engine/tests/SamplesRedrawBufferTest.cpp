// Reading drawn values back from the records: values at a column, between columns and
// beyond the last one, and the extremes of the trace.
#include "viewer/display/engine/SamplesRedrawBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace quorvel;

namespace {

TSamplesRedrawData Single(int32_t X, double Value) {
  TSamplesRedrawData R;
  R.Used = true;
  R.Single = true;
  R.X = X;
  R.Value = Value;
  return R;
}

TSamplesRedrawData Bar(int32_t X, double Min, double Max, double First, double Last) {
  TSamplesRedrawData R;
  R.Used = true;
  R.X = X;
  R.Value = Min;
  R.Max = Max;
  R.First = First;
  R.Last = Last;
  return R;
}

// Columns: 2 single 10 entered from (-3, 0); 4 single 20; 6 bar 1..9 (first 2, last 8);
// 7 bar 3..5 (first 4, last 3) leaving to (12, 13).
TSamplesRedrawBuffer Trace() {
  TSamplesRedrawBuffer B;
  B.SetCount(10);
  B[2] = Single(2, 10);
  B[2].PrevX = -3;
  B[2].PrevValue = 0;
  B[4] = Single(4, 20);
  B[6] = Bar(6, 1, 9, 2, 8);
  B[7] = Bar(7, 3, 5, 4, 3);
  B[7].NextX = 12;
  B[7].NextValue = 13;
  return B;
}

}  // namespace

TEST(SamplesRedrawBuffer, ValuesAtAColumn) {
  struct Case {
    int32_t X;
    bool Found;
    double A, B;
  };
  const std::vector<Case> Cases = {
      {2, true, 10, 10},                         // a single record
      {6, true, 1, 9},                           // a minimum/maximum record
      {0, true, 6, 6},                           // on the line from the point left of the rectangle
      {-3, true, 0, 0},      {3, true, 15, 15},  // between two single records
      {5, false, NAN, NAN},                      // between records of different kinds
      {9, true, 7, 7},                           // on the line to the point right of the rectangle
      {20, true, 3, 3},                          // beyond every record: the last value drawn
      {-4, false, NAN, NAN},
  };
  const TSamplesRedrawBuffer B = Trace();
  for (const Case& C : Cases) {
    SCOPED_TRACE("X " + std::to_string(C.X));
    double A = 0, Bv = 0;
    EXPECT_EQ(B.GetValuesAt(C.X, A, Bv), C.Found);
    if (C.Found) {
      EXPECT_DOUBLE_EQ(A, C.A);
      EXPECT_DOUBLE_EQ(Bv, C.B);
    } else {
      EXPECT_TRUE(std::isnan(A) && std::isnan(Bv));
    }
  }
}

TEST(SamplesRedrawBuffer, ValuesOnASegmentAcrossTheRectangle) {
  TSamplesRedrawBuffer B;
  B.SetCount(10);
  B[0] = Single(NoColumn, NAN);
  B[0].PrevX = -5;
  B[0].PrevValue = 0;
  B[0].NextX = 15;
  B[0].NextValue = 20;
  double A = 0, Bv = 0;
  EXPECT_TRUE(B.GetValuesAt(5, A, Bv));
  EXPECT_DOUBLE_EQ(A, 10);
  EXPECT_DOUBLE_EQ(Bv, 10);
  EXPECT_FALSE(B.GetValuesAt(16, A, Bv));
}

TEST(SamplesRedrawBuffer, ExtremesAndEmptiness) {
  TSamplesRedrawBuffer B = Trace();
  EXPECT_FALSE(B.IsEmpty());
  EXPECT_EQ(B.MaxValue(), 20);
  EXPECT_EQ(B.MinValue(), 0);  // the point the trace enters from
  B[4].Used = false;
  EXPECT_EQ(B.MaxValue(), 13);  // the point it leaves to
  B.Clear();
  EXPECT_TRUE(B.IsEmpty());
  EXPECT_EQ(B.Count(), 10);
  EXPECT_EQ(B.MaxValue(), -1.7e308);
  EXPECT_EQ(B.MinValue(), 1.7e308);
  double A = 0, Bv = 0;
  EXPECT_FALSE(B.GetValuesAt(3, A, Bv));
  B.SetCount(-1);
  EXPECT_EQ(B.Count(), 0);
}

// Sliding median window: sorted order, arrival order, positions and copies.
#include "recording/filters/MedianList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "foundation/Exceptions.h"

using namespace quorvel;

namespace {
std::vector<double> Sorted(const TCustomMedianList& L) {
  std::vector<double> R;
  for (int32_t I = 0; I < L.Count(); ++I) R.push_back(L.Items(I));
  return R;
}
}  // namespace

TEST(MedianList, WindowOfThreeDropsOldestAndKeepsSortedOrder) {
  TDoubleMedianList L;
  L.SetCapacity(3);
  const std::vector<std::vector<double>> SortedAfter{{5}, {1, 5}, {1, 3, 5}, {1, 3, 9}};
  const std::vector<double> Medians{5, 3, 3, 3};
  const double Inputs[] = {5, 1, 3, 9};
  for (size_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    L.Add(Inputs[I]);
    EXPECT_EQ(Sorted(L), SortedAfter[I]);
    EXPECT_EQ(L.Median(), Medians[I]);
  }
  EXPECT_EQ(L.ValuesInArrivalOrder(), (std::vector<double>{1, 3, 9}));
}

TEST(MedianList, EqualValuesAreAllKept) {
  TDoubleMedianList L;
  for (int I = 0; I < 3; ++I) L.Add(2);
  EXPECT_EQ(L.Count(), 3);
  EXPECT_EQ(L.Median(), 2);
}

TEST(MedianList, PositionsOfMedianQuartilesAndPercentiles) {
  struct Case {
    std::vector<double> Values;
    double Median, Lower, Upper;
  };
  const std::vector<Case> Cases{
      {{4, 1, 3, 2}, 2.5, 1.5, 3.5},      // positions 1.5, 0.5, 2.5
      {{7}, 7, 7, 7},                     // a single value answers every position
      {{3, 1, 2}, 2, 1, 3},               // positions 1, 0, 2
      {{10, 20, 30, 40, 50}, 30, 15, 45}  // positions 2, 0.5, 3.5
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Values.size());
    TDoubleMedianList L;
    for (double V : C.Values) L.Add(V);
    EXPECT_DOUBLE_EQ(L.Median(), C.Median);
    EXPECT_DOUBLE_EQ(L.LowerQuartile(), C.Lower);
    EXPECT_DOUBLE_EQ(L.UpperQuartile(), C.Upper);
  }

  TDoubleMedianList L;
  for (double V : {1, 2, 3, 4}) L.Add(V);
  EXPECT_DOUBLE_EQ(L.Percentile(50), 2.5);  // position 1.5
  EXPECT_DOUBLE_EQ(L.Percentile(10), 1);    // position -0.5 clamps to the smallest
  EXPECT_DOUBLE_EQ(L.Percentile(80), 4);    // position 3
  // 0 and 100 have no position inside the window: they give the extremes.
  EXPECT_DOUBLE_EQ(L.Percentile(0), 1);
  EXPECT_DOUBLE_EQ(L.Percentile(100), 4);
  EXPECT_DOUBLE_EQ(L.Percentile(250), 4);
}

TEST(MedianList, EmptyListAndBadIndexRaise) {
  TDoubleMedianList L;
  EXPECT_THROW(L.Median(), EProgram);
  EXPECT_THROW(L.Percentile(50), EProgram);
  L.Add(1);
  EXPECT_THROW(L.Items(1), ERangeError);
  EXPECT_THROW(L.Items(-1), ERangeError);
}

TEST(MedianList, CapacityChangeAndAssign) {
  TDoubleMedianList Source;
  Source.SetCapacity(5);
  for (double V : {8, 2, 6}) Source.Add(V);
  TDoubleMedianList Copy;
  Copy.Add(99);
  Copy.Assign(Source);
  EXPECT_EQ(Copy.Capacity(), 5);
  EXPECT_EQ(Copy.ValuesInArrivalOrder(), (std::vector<double>{8, 2, 6}));
  EXPECT_EQ(Sorted(Copy), (std::vector<double>{2, 6, 8}));

  // Lowering the capacity keeps fewer than N values; the next Add fills to N.
  Copy.SetCapacity(2);
  EXPECT_EQ(Copy.ValuesInArrivalOrder(), (std::vector<double>{6}));
  Copy.Add(1);
  EXPECT_EQ(Copy.ValuesInArrivalOrder(), (std::vector<double>{6, 1}));
  Copy.SetCapacity(0);  // acts as a window of one value
  Copy.Add(4);
  EXPECT_EQ(Copy.ValuesInArrivalOrder(), (std::vector<double>{4}));
}

// Against a brute-force window: random values with many near-equal duplicates.
TEST(MedianList, MatchesBruteForceWindow) {
  std::mt19937 Rng(7);
  std::uniform_int_distribution<int> Pick(0, 20);
  TDoubleMedianList L;
  L.SetCapacity(9);
  std::vector<double> Window;
  for (int I = 0; I < 2000; ++I) {
    const double V = Pick(Rng) * 0.5 + (I % 3 == 0 ? 1e-14 : 0.0);
    L.Add(V);
    Window.push_back(V);
    if (Window.size() > 9) Window.erase(Window.begin());
    std::vector<double> S = Window;
    std::sort(S.begin(), S.end());
    ASSERT_EQ(L.Count(), static_cast<int32_t>(S.size()));
    for (size_t K = 0; K < S.size(); ++K) ASSERT_NEAR(L.Items(static_cast<int32_t>(K)), S[K], 1e-12) << I;
    ASSERT_EQ(L.ValuesInArrivalOrder(), Window);
  }
}

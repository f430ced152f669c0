// Sliding median window: sorted order, arrival order, positions and copies.
#include "recording/filters/MedianList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "filters/FilterTestSupport.h"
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

// Against a brute-force window: random values with many near-equal duplicates, in windows small and large enough
// to split and merge the sorted blocks, with the capacity lowered and raised on the way.
TEST(MedianList, MatchesBruteForceWindow) {
  struct Case {
    int32_t Capacity;
    int Steps;
    int Levels;  // distinct values before the near-equal offsets
  };
  for (const Case& C : {Case{9, 2000, 20}, Case{700, 6000, 40}, Case{2000, 9000, 5000}}) {
    SCOPED_TRACE(C.Capacity);
    std::mt19937 Rng(7);
    std::uniform_int_distribution<int> Pick(0, C.Levels);
    TDoubleMedianList L;
    int32_t Capacity = C.Capacity;
    L.SetCapacity(Capacity);
    std::vector<double> Window;
    for (int I = 0; I < C.Steps; ++I) {
      if (I == C.Steps / 2) {  // lower the capacity: the oldest go at once
        Capacity = C.Capacity / 3 + 1;
        L.SetCapacity(Capacity);
        while (Window.size() >= static_cast<size_t>(Capacity)) Window.erase(Window.begin());
      } else if (I == C.Steps * 3 / 4) {
        Capacity = C.Capacity;
        L.SetCapacity(Capacity);
      }
      const double V = Pick(Rng) * 0.5 + (I % 3 == 0 ? 1e-14 : 0.0);
      L.Add(V);
      Window.push_back(V);
      if (Window.size() > static_cast<size_t>(Capacity)) Window.erase(Window.begin());
      ASSERT_EQ(L.Count(), static_cast<int32_t>(Window.size()));
      if (C.Capacity >= 100 && I % 7 != 0) continue;  // large windows: every seventh step is enough
      // Every value is compared on a few steps; the ends and the median on the others.
      std::vector<double> S = Window;
      std::sort(S.begin(), S.end());
      if (I % 97 == 0 || C.Capacity < 100) {
        for (size_t K = 0; K < S.size(); ++K) ASSERT_NEAR(L.Items(static_cast<int32_t>(K)), S[K], 1e-12) << I;
        ASSERT_EQ(L.ValuesInArrivalOrder(), Window);
      }
      ASSERT_NEAR(L.Percentile(0), S.front(), 1e-12);
      ASSERT_NEAR(L.Percentile(100), S.back(), 1e-12);
      const size_t N = S.size();
      const double Median = N % 2 ? S[N / 2] : (S[N / 2 - 1] + S[N / 2]) / 2;
      ASSERT_NEAR(L.Median(), Median, 1e-12) << I;
    }
  }
}

// Every position read exactly as a sorted copy of the window gives it, while the window fills and slides: values
// on a few levels (long runs of ties) or spread wide, windows from one value to several sorted blocks, and
// percentiles whose position 100 / P is not exact in binary, so that only the whole-number tolerance makes the
// position whole.
TEST(MedianList, PositionsMatchASortedWindowExactly) {
  using testhelpers::SortedPercentile;
  using testhelpers::SortedValueAt;
  const std::vector<double> Percents{0, 0.1, 5, 10, 100.0 / 3, 100.0 / 7, 25, 50, 62.5, 200.0 / 3, 99.9, 100};
  struct Case {
    int32_t Capacity;
    int Levels;  // distinct values (steps of 0.25)
    int Steps;
  };
  for (const Case& C :
       {Case{1, 3, 40}, Case{2, 2, 60}, Case{3, 3, 60}, Case{4, 2, 80}, Case{8, 3, 200}, Case{9, 1000, 200},
        Case{31, 4, 400}, Case{300, 6, 1500}, Case{1100, 40, 4000}, Case{1100, 100000, 4000}}) {
    SCOPED_TRACE(C.Capacity);
    SCOPED_TRACE(C.Levels);
    std::mt19937 Rng(11);
    std::uniform_int_distribution<int> Pick(0, C.Levels - 1);
    TDoubleMedianList L;
    L.SetCapacity(C.Capacity);
    std::vector<double> Window;
    for (int I = 0; I < C.Steps; ++I) {
      const double V = Pick(Rng) * 0.25 - 3;
      L.Add(V);
      Window.push_back(V);
      if (Window.size() > static_cast<size_t>(C.Capacity)) Window.erase(Window.begin());
      if (C.Capacity >= 300 && I % 11 != 0) continue;  // large windows: every 11th step, filling and sliding
      std::vector<double> S = Window;
      std::sort(S.begin(), S.end());
      const auto N = static_cast<long double>(S.size());
      const int Even = S.size() % 2 == 0 ? 1 : 0;
      ASSERT_EQ(L.Median(), SortedValueAt(S, (N + 1) / 2 - 1)) << I;
      ASSERT_EQ(L.LowerQuartile(), SortedValueAt(S, (N + 1 + Even) / 4 - 1)) << I;
      ASSERT_EQ(L.UpperQuartile(), SortedValueAt(S, (3 * N + 2 + (1 - Even)) / 4 - 1)) << I;
      for (double P : Percents) {
        const double Expected = SortedPercentile(S, P);
        ASSERT_EQ(L.Percentile(P), Expected) << I << " " << P;
        if (P > 0 && P < 100) {
          ASSERT_EQ(L.ValueAt(TCustomMedianList::PercentilePosition(L.Count(), P)), Expected) << I << " " << P;
        }
      }
    }
  }

  // The tolerance decides: 100 / (100 / 3) lies a little below 3, so the 33.3 % position of 2 values lies about
  // 7e-17 above 0 and counts as 0 (the smaller value, not the mean of both). For 8 values it lies 2.1e-16 above 2,
  // outside the tolerance of 2e-16, and reads the mean of the third and fourth.
  TDoubleMedianList L;
  for (double V : {8, 1}) L.Add(V);
  EXPECT_EQ(L.Percentile(100.0 / 3), 1);
  const TCustomMedianList::TPosition First = TCustomMedianList::PercentilePosition(2, 100.0 / 3);
  EXPECT_EQ(First.Low, 0);
  EXPECT_EQ(First.High, 0);
  L.SetCapacity(8);
  for (double V : {7, 2, 6, 3, 5, 4}) L.Add(V);
  EXPECT_EQ(L.Percentile(100.0 / 3), 3.5);
  const TCustomMedianList::TPosition Quarter = TCustomMedianList::PercentilePosition(4, 25);  // 0.25
  EXPECT_EQ(Quarter.Low, 0);
  EXPECT_EQ(Quarter.High, 1);
  const TCustomMedianList::TPosition Tenth = TCustomMedianList::PercentilePosition(4, 10);  // -0.5
  EXPECT_EQ(Tenth.Low, 0);
  EXPECT_EQ(Tenth.High, 0);
}

// A list may be given its own kind of item: the order is then that item's own comparison.
TEST(MedianList, ItsOwnKindOfItemKeepsItsOwnOrder) {
  class TReversedItem : public TCustomMedianListItem {
   public:
    using TCustomMedianListItem::TCustomMedianListItem;
    int32_t Compare(const TCustomMedianListItem& Other) const override {
      return -TCustomMedianListItem::Compare(Other);
    }
  };
  class TReversedList : public TCustomMedianList {
   protected:
    std::unique_ptr<TCustomMedianListItem> CreateItem(double Value) override {
      return std::make_unique<TReversedItem>(Value);
    }
  };
  TReversedList L;
  L.SetCapacity(4);
  for (double V : {1, 5, 3, 9, 7, 3}) L.Add(V);
  EXPECT_EQ(Sorted(L), (std::vector<double>{9, 7, 3, 3}));
  EXPECT_EQ(L.Percentile(0), 9);
  EXPECT_EQ(L.Median(), 5);
}

// A full window reuses its oldest item; a copy and a cleared list still own theirs (the sanitizer build checks
// that nothing leaks or is freed twice).
TEST(MedianList, FullWindowsReuseTheirItemsAndClearFreesThem) {
  TDoubleMedianList L;
  L.SetCapacity(600);
  for (int I = 0; I < 5000; ++I) L.Add((I * 7919) % 1000);
  TDoubleMedianList Copy;
  Copy.Assign(L);
  EXPECT_EQ(Copy.ValuesInArrivalOrder(), L.ValuesInArrivalOrder());
  L.Clear();
  EXPECT_EQ(L.Count(), 0);
  L.Add(3);
  EXPECT_EQ(L.Median(), 3);
  EXPECT_EQ(Copy.Count(), 600);
}

// The window filters (median, percentile, mean) and the point filters: their
// outputs on small hand-worked streams, window changes, resets and limits.
#include "recording/filters/WindowFilters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "filters/FilterTestSupport.h"
#include "foundation/NumericHelpers.h"
#include "recording/filters/PointFilters.h"

using namespace quorvel;
using quorvel::testhelpers::MakeFilter;
using quorvel::testhelpers::RunFilter;

TEST(WindowFilters, HandWorkedStreams) {
  struct Case {
    const char* Text;
    double Fs;
    std::vector<double> In, Out;
  };
  const std::vector<Case> Cases{
      // windows [5], [5,1], [5,1,3], [1,3,9]
      {"MEDIAN(1/3)", 1, {5, 1, 3, 9}, {5, 3, 3, 3}},
      {"MEDIAN(2/3)", 1, {5, 1, 3, 9}, {10, 6, 6, 6}},
      // a ring of 3 averages the last 2 values
      {"MEAN(1/3)", 1, {3, 6, 9, 12}, {3, 4.5, 7.5, 10.5}},
      {"MEAN(1/1)", 1, {3, 6, 9}, {3, 6, 9}},
      {"MEAN(1/2)", 1, {3, 6, 9}, {3, 6, 9}},
      {"PERCENTILLIAN(1/50/3)", 1, {5, 1, 3, 9}, {5, 3, 3, 3}},
      {"PERCENTILLIAN(1/0/3)", 1, {5, 1, 3, 9}, {5, 1, 1, 1}},
      {"PERCENTILLIAN(1/100/3)", 1, {5, 1, 3, 9}, {5, 5, 5, 9}},
      {"PERCENTILLIAN(1/25/4)", 1, {4, 1, 3, 2}, {4, 1, 1, 1.5}},  // position 0.25 of 4 values
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::unique_ptr<TCustomFilter> F = MakeFilter(C.Text, C.Fs);
    EXPECT_EQ(RunFilter(*F, C.In), C.Out);
  }
  // MEAN over 2 s at 100 Hz averages the last 199 samples.
  std::unique_ptr<TCustomFilter> Mean = MakeFilter("MEAN(1/2)", 100);
  std::vector<double> Ramp(300);
  for (size_t I = 0; I < Ramp.size(); ++I) Ramp[I] = static_cast<double>(I);
  EXPECT_DOUBLE_EQ(RunFilter(*Mean, Ramp).back(), (101.0 + 299.0) / 2);
  EXPECT_EQ(dynamic_cast<TMeanFilterQuick&>(*Mean).Buffer().size(), 200u);
}

TEST(WindowFilters, WindowChangesAndResets) {
  // A shorter window drops the oldest values at the next Process.
  std::unique_ptr<TCustomFilter> Median = MakeFilter("MEDIAN(1/5)", 1);
  RunFilter(*Median, {1, 2, 3, 4, 5});
  Median->SetSetting(3, 2);
  EXPECT_EQ(RunFilter(*Median, {100}), (std::vector<double>{52.5}));  // window [5, 100]
  EXPECT_EQ(dynamic_cast<TMedianFilter&>(*Median).Window().Count(), 2);
  // Reset and the steady-state start empty the window; the flag is never acted on.
  Median->Reset();
  EXPECT_EQ(RunFilter(*Median, {7}), (std::vector<double>{7}));
  Median->SetSteadyStateStart(true);
  EXPECT_EQ(RunFilter(*Median, {9, 1}), (std::vector<double>{9, 5}));
  EXPECT_TRUE(Median->SteadyStateStart());

  // A new window length empties the mean's ring; Reset empties the window.
  std::unique_ptr<TCustomFilter> Mean = MakeFilter("MEAN(1/4)", 1);
  RunFilter(*Mean, {10, 20, 30, 40, 50});
  Mean->SetSetting(3, 3);
  EXPECT_EQ(RunFilter(*Mean, {1, 2, 3}), (std::vector<double>{1, 1.5, 2.5}));
  Mean->Reset();
  EXPECT_EQ(RunFilter(*Mean, {8}), (std::vector<double>{8}));

  // Invalid settings derive nothing, but the filters still process.
  std::unique_ptr<TCustomFilter> Bad = MakeFilter("MEAN(1/0)", 1);
  EXPECT_EQ(RunFilter(*Bad, {4, 6}), (std::vector<double>{4, 6}));
  std::unique_ptr<TCustomFilter> BadMedian = MakeFilter("MEDIAN(1/0)", 1);
  EXPECT_EQ(RunFilter(*BadMedian, {4, 6}), (std::vector<double>{4, 5}));
}

// The percentile filter against a sorted copy of its window, fed in blocks of uneven length (a block may start
// while the window fills or after it is full), with G = 1.5 and percentiles whose positions are whole, fractional
// or whole only within the tolerance.
TEST(WindowFilters, PercentileFollowsASortedWindowThroughUnevenBlocks) {
  struct Case {
    double Percent;
    double Seconds;  // at 16 Hz
  };
  for (const Case& C : {Case{5, 30}, Case{100.0 / 3, 2}, Case{50, 1}, Case{12.5, 0.0625}, Case{0, 3}, Case{100, 3}}) {
    SCOPED_TRACE(C.Percent);
    std::unique_ptr<TCustomFilter> F = MakeFilter("PERCENTILLIAN(1.5/50/1)", 16);
    F->SetSetting(3, C.Percent);
    F->SetSetting(4, C.Seconds);
    const auto Length = static_cast<size_t>(std::max(1.0, std::round(16 * C.Seconds)));
    std::vector<double> In(1500);
    for (size_t I = 0; I < In.size(); ++I) In[I] = static_cast<double>((I * 7919 + I / 50) % 23) * 0.5;
    std::vector<double> Out(In.size());
    const int32_t Blocks[] = {1, 7, 256, 3, 100, 480};
    int32_t From = 0;
    for (size_t B = 0; From < static_cast<int32_t>(In.size()); ++B) {
      const int32_t To = std::min(From + Blocks[B % 6], static_cast<int32_t>(In.size())) - 1;
      F->Process(In, Out, From, To);
      From = To + 1;
    }
    for (size_t I = 0; I < In.size(); ++I) {
      const size_t First = I + 1 > Length ? I + 1 - Length : 0;
      const std::vector<double> Window(In.begin() + static_cast<std::ptrdiff_t>(First),
                                       In.begin() + static_cast<std::ptrdiff_t>(I) + 1);
      ASSERT_EQ(Out[I], static_cast<double>(1.5L * testhelpers::SortedPercentile(Window, C.Percent))) << I;
    }
  }
}

TEST(WindowFilters, MeanWindowLimitFollowsAvailableMemory) {
  // min(V / 16, max(ceil(900 fs), V / 80)).
  EXPECT_EQ(TMeanFilterQuick::WindowLimit(100, 1600000000), 20000000);
  EXPECT_EQ(TMeanFilterQuick::WindowLimit(100, 16000), 1000);       // never more than half the memory
  EXPECT_EQ(TMeanFilterQuick::WindowLimit(100, 16000000), 200000);  // a tenth of it, or 15 minutes
  EXPECT_EQ(TMeanFilterQuick::WindowLimit(256.5, 16000000), 230850);
  EXPECT_GT(AvailablePhysicalMemory(), 0u);
  // 15 minutes at 256 Hz are allowed on any machine that runs these tests.
  std::unique_ptr<TCustomFilter> F = MakeFilter("MEAN(1/900)", 256);
  EXPECT_EQ(F->FirstInvalidSetting(), 0);
}

TEST(PointFilters, EachSampleMapsThroughItsFormulaAndLogFloatDecodesWhatItCodes) {
  struct Case {
    const char* Text;
    double In;
    double Out;
  };
  const std::vector<Case> Cases{
      {"ABS(2)", -3.5, 7},
      {"SQR(0.5)", -4, 8},
      {"SQRT(3)", 16, 12},
      {"SQRT(1)", -1, 0},
      {"DB(1/1)", 10, 20},
      {"DB(2/0.1)", 100, 120},
      {"1/{1-C*X}(1/0.5)", 2, 1.7e308},
      {"1/{1-C*X}(3/0.5)", 1, 6},
      {"EDFFLOATLOG(2/0.5/0.125)", 0.25, 0},  // within +-Ymin
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::unique_ptr<TCustomFilter> F = MakeFilter(C.Text, 100);
    EXPECT_DOUBLE_EQ(RunFilter(*F, {C.In})[0], C.Out);
  }
  // A non-positive ratio gives 20 log10(5e-309) G, about -6166 G.
  std::unique_ptr<TCustomFilter> Db = MakeFilter("DB(1/1)", 100);
  const std::vector<double> Floor = RunFilter(*Db, {0, -5});
  EXPECT_NEAR(Floor[0], -6166.02, 0.01);
  EXPECT_EQ(Floor[1], Floor[0]);

  // The log-float pair decodes what it codes.
  std::unique_ptr<TCustomFilter> Log = MakeFilter("EDFFLOATLOG(1/0.001/0.01)", 100);
  std::unique_ptr<TCustomFilter> AntiLog = MakeFilter("EDFFLOATANTILOG(1/0.001/0.01)", 100);
  const std::vector<double> Values{-250.0, -0.5, 0.002, 3.75, 1e6};
  const std::vector<double> Coded = RunFilter(*Log, Values);
  EXPECT_NEAR(Coded[3], std::log(3.75 / 0.001) / 0.01, 1e-9);
  const std::vector<double> Decoded = RunFilter(*AntiLog, Coded);
  for (size_t I = 0; I < Values.size(); ++I) EXPECT_NEAR(Decoded[I], Values[I], 1e-9 * std::fabs(Values[I])) << I;

  // Point filters keep no state: Reset, the steady-state start and snapshots do nothing.
  std::unique_ptr<TCustomFilter> Abs = MakeFilter("ABS(1)", 100);
  Abs->SetSteadyStateStart(true);
  EXPECT_FALSE(Abs->SteadyStateStart());
  Abs->SaveState();
  EXPECT_FALSE(Abs->HasSavedState());
  Abs->Reset();
  EXPECT_EQ(RunFilter(*Abs, {-2})[0], 2);
}

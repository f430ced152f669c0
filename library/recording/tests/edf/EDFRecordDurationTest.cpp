// Record-duration arithmetic for new files: minimal, maximal, candidate and chosen durations,
// checked against values worked out by hand from the sample rates and the byte limit.
#include "recording/edf/EDFRecordDuration.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

constexpr int32_t EdfLimit = 61440;
const std::vector<int32_t> StandardCandidates{3600, 1800, 900, 300, 60, 30, 10, 5, 1};

struct DurationCase {
  std::string Name;
  TDynExtendedArray Rates;
  bool AllowFraction;
  int32_t Limit;
  long double Minimal;
  long double Maximal;
};

TEST(EDFRecordDurationTest, MinimalAndMaximalDurations) {
  const std::vector<DurationCase> Cases{
      // gcd(256, 100, 50) = 2: half a second gives whole samples; 2 x 406 x 0.5 bytes per record.
      {"256/100/50 Hz with fractions", {256, 100, 50}, true, EdfLimit, 0.5L, 75.5L},
      {"256/100/50 Hz whole seconds", {256, 100, 50}, false, EdfLimit, 1, 75},
      // gcd(6, 10, 15) = 1: nothing shorter than a second works for all three.
      {"6/10/15 Hz", {6, 10, 15}, true, EdfLimit, 1, 990},
      {"0.5 Hz alone", {0.5L}, true, EdfLimit, 2, 61440},
      // 12.8 Hz needs 5 s (64 samples); 100 Hz is whole at any second.
      {"12.8 and 100 Hz", {128.0L / 10, 100}, true, EdfLimit, 5, 270},
      // One 2048-Hz signal: 1/2048 s minimal, 15 s is the longest record within 61440 bytes.
      {"2048 Hz", {2048}, true, EdfLimit, 1.0L / 2048, 15},
      {"2048 Hz whole seconds", {2048}, false, EdfLimit, 1, 15},
      // A whole-second record of 2 x 40000 bytes does not fit.
      {"over the limit", {40000}, false, EdfLimit, 0, 0},
      // 0.3 Hz needs 10 s, and 10 s of 3100.3 samples per second exceed the limit first.
      {"fractional, limit reached first", {0.3L, 3100}, true, EdfLimit, 0, 0},
      {"no rates", {}, true, EdfLimit, 0, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_NEAR(static_cast<double>(MinimalRecordDuration(C.Rates, C.AllowFraction, C.Limit)),
                static_cast<double>(C.Minimal), 1e-15);
    EXPECT_NEAR(static_cast<double>(MaximalRecordDuration(C.Rates, C.AllowFraction, C.Limit)),
                static_cast<double>(C.Maximal), 1e-12);
  }
}

TEST(EDFRecordDurationTest, FirstFittingCandidateTakesTheCallersOrder) {
  // 256 Hz: 2 x 256 x 60 = 30720 bytes fits, 300 s does not.
  EXPECT_EQ(FirstFittingCandidate({256}, StandardCandidates, EdfLimit), 60);
  // 0.5 Hz needs multiples of 2 s: 1 and 5 are skipped.
  EXPECT_EQ(FirstFittingCandidate({0.5L}, {5, 1, 10}, EdfLimit), 10);
  EXPECT_EQ(FirstFittingCandidate({0.5L}, {5, 1}, EdfLimit), 0);
  EXPECT_EQ(FirstFittingCandidate({}, StandardCandidates, EdfLimit), 0);
}

struct ChooseCase {
  std::string Name;
  TDynExtendedArray Rates;
  bool AllowFraction;
  long double Window;
  long double Expected;
};

TEST(EDFRecordDurationTest, ChooseRecordDurationForAWindow) {
  // Sum 2048 samples per second: at most 15 s per record within 61440 bytes.
  const TDynExtendedArray Night{1024, 512, 256, 256};
  const std::vector<ChooseCase> Cases{
      {"30-s window: 30 s does not fit, the 10-s candidate does", Night, false, 30, 10},
      {"7-s window: candidate 1, then the whole window", Night, false, 7, 7},
      {"20-s window: candidate 10 divides it", Night, false, 20, 10},
      // Only the 1-s candidate divides 17 s, and 17 s is too long for one record.
      {"17-s window", Night, false, 17, 1},
      // 100 Hz alone: 2 x 100 x 30 = 6000 bytes, the 30-s candidate fits.
      {"30-s window at 100 Hz", {100}, false, 30, 30},
      {"7-s window at 100 Hz: whole window", {100}, false, 7, 7},
      // A 0.25-s window at 256 Hz: only fractional records divide it.
      {"quarter second, fractions allowed", {256}, true, 0.25L, 0.25L},
      {"quarter second, whole seconds required", {256}, false, 0.25L, -1},
      {"no window: first fitting candidate", {256}, false, 0, 60},
      {"no window, nothing fits: maximal", {40000}, true, 0, 0.768L},
      {"no rates", {}, true, 30, 0},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_NEAR(
        static_cast<double>(ChooseRecordDuration(C.Rates, StandardCandidates, C.AllowFraction, EdfLimit, C.Window)),
        static_cast<double>(C.Expected), 1e-12);
  }
}

TEST(EDFRecordDurationTest, WholeNumberTolerance) {
  EXPECT_TRUE(IsWholeDurationNumber(64));
  EXPECT_TRUE(IsWholeDurationNumber(5 * (128.0L / 10)));
  EXPECT_TRUE(IsWholeDurationNumber(5 * 12.8L));
  EXPECT_FALSE(IsWholeDurationNumber(64.5L));
  EXPECT_FALSE(IsWholeDurationNumber(1e-10L));
}

}  // namespace
}  // namespace quorvel

// The body-position analysis on position steps written at known times: the 3-s window rule worked out by
// hand, ties, positions outside every band, the 5-s minimum, digital values, too low sample rates, and the
// positions the demo night plans.
#include "viewer/analyses/core/position/BodyPositionAnalysis.h"

#include <gtest/gtest.h>

#include "AnalysisTestSupport.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/Scenarios.h"
#include "tools/demo-data/DemoNight.h"

namespace quorvel {
namespace {

using testsupport::TStepScenario;
using testsupport::TTempFolder;

struct TPositionEvent {
  std::string Text;
  double Onset;
  double Duration;
  bool operator==(const TPositionEvent&) const = default;
};

std::ostream& operator<<(std::ostream& Out, const TPositionEvent& E) {
  return Out << E.Text << "@" << E.Onset << "+" << E.Duration;
}

struct TRange {
  int32_t Lower;
  int32_t Upper;
  std::string Text;
};

// Runs over Scenario with the ranges; the events, or the error text when the run failed.
struct TPositionResult {
  std::vector<TPositionEvent> Events;
  std::string Error;
};

TPositionResult RunPositions(const TStepScenario& Scenario, const std::vector<TRange>& Ranges) {
  TTempFolder Dir;
  testsupport::WriteStepScenario(Scenario, Dir / "position.edf");
  auto List = testsupport::OpenList(Dir / "position.edf");
  TBodyPositionAnalysis A;
  A.SetFilesList(List.get());
  for (const TRange& R : Ranges) A.AddRange(R.Lower, R.Upper, R.Text);
  A.AddSignal("0:(0)", "", "");
  TPositionResult Result;
  if (!A.Run()) Result.Error = A.Errors.GetText().empty() ? "failed" : A.Errors.GetText();
  for (int32_t I = 0; I < A.EventCount(); ++I) {
    const auto& E = A.GetEvent(I);
    EXPECT_EQ(E.InputIndex(), 0);
    Result.Events.push_back({E.Text(), static_cast<double>(E.Onset()), static_cast<double>(E.Duration())});
  }
  return Result;
}

// Physical values 10 x the digital ones: the bands hold digital values, so a calibrated read finds none.
TStepScenario Steps(std::vector<testsupport::TValueStep> Values, double Seconds, int PerRecord = 1,
                    double RecordDuration = 1) {
  TStepScenario S;
  S.Seconds = Seconds;
  S.SamplesPerRecord = PerRecord;
  S.RecordDuration = RecordDuration;
  S.PhysicalMaximum = 40;
  S.Steps = std::move(Values);
  return S;
}

const std::vector<TRange> Bands = {{1, 1, "Left"}, {2, 2, "Supine"}, {3, 3, "Right"}};

TEST(BodyPositionAnalysis, WindowRule) {
  struct TCase {
    const char* Name;
    TStepScenario Scenario;
    std::vector<TPositionEvent> Expected;
  };
  // At 1 Hz a window is 3 samples; the first one is sample 0 alone, the next ones end at 3, 6, 9, ... A change
  // found by the window ending at n ends the event at n - 3 and starts the next there.
  const TCase Cases[] = {
      {"10 s then another position: the first starts at 0",
       Steps({{0, 10}, {10, 20}}, 30),
       {{"Left", 0, 9}, {"Supine", 9, 21}}},
      {"a change in the middle of a window goes with its majority",
       Steps({{0, 10}, {11, 20}}, 30),
       {{"Left", 0, 9}, {"Supine", 9, 21}}},
      {"a change one sample later moves to the next window",
       Steps({{0, 10}, {12, 20}}, 30),
       {{"Left", 0, 12}, {"Supine", 12, 18}}},
      // Samples in no band count for none: one Right sample beside two outside wins the window ending at 24.
      {"values outside every band report Unknown",
       Steps({{0, 10}, {12, 40}, {24, 30}}, 40),
       {{"Left", 0, 12}, {"Unknown", 12, 9}, {"Right", 21, 19}}},
      {"4 s at the end are dropped", Steps({{0, 10}, {30, 20}}, 34), {{"Left", 0, 30}}},
      {"5 s at the end are kept", Steps({{0, 10}, {30, 20}}, 35), {{"Left", 0, 30}, {"Supine", 30, 5}}},
      {"3 s between two others leave no event",
       Steps({{0, 10}, {12, 20}, {15, 10}}, 40),
       {{"Left", 0, 12}, {"Left", 15, 25}}},
      {"4 s on the window grid leave no event either",
       Steps({{0, 10}, {12, 20}, {16, 10}}, 40),
       {{"Left", 0, 12}, {"Left", 15, 25}}},
      // The majority of the window ending at 12 and of the one ending at 15 is the 4-s position: 6 s, kept.
      {"4 s across the grid win two windows",
       Steps({{0, 10}, {11, 20}, {15, 10}}, 40),
       {{"Left", 0, 9}, {"Supine", 9, 6}, {"Left", 15, 25}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TPositionResult R = RunPositions(C.Scenario, Bands);
    EXPECT_EQ(R.Error, "");
    EXPECT_EQ(R.Events, C.Expected);
  }
}

TEST(BodyPositionAnalysis, TiesGoToTheEarlierRange) {
  // 2 Hz, alternating every sample: every 6-sample window after the first holds three of each.
  std::vector<testsupport::TValueStep> Alternating;
  for (int K = 0; K < 120; ++K) Alternating.push_back({K * 0.5, K % 2 == 0 ? 10.0 : 20.0});
  const TStepScenario S = Steps(Alternating, 60, 2);
  EXPECT_EQ(RunPositions(S, {{1, 1, "Left"}, {2, 2, "Supine"}}).Events, (std::vector<TPositionEvent>{{"Left", 0, 60}}));
  // The first window (sample 0, Left) gives a 0-s Left, dropped; then Supine from the start.
  EXPECT_EQ(RunPositions(S, {{2, 2, "Supine"}, {1, 1, "Left"}}).Events,
            (std::vector<TPositionEvent>{{"Supine", 0, 60}}));
  // Overlapping bands: a value counts for the first band that holds it only.
  EXPECT_EQ(RunPositions(S, {{1, 2, "Lying"}, {2, 2, "Supine"}}).Events,
            (std::vector<TPositionEvent>{{"Lying", 0, 60}}));
}

TEST(BodyPositionAnalysis, RefusesRatesWithoutAWholeSampleInThreeSeconds) {
  struct TCase {
    double RecordDuration;  // one sample a record
    std::string Error;
  };
  const TCase Cases[] = {
      {10, "Signal \"Position\" sample rate too low for body position analysis\r\n"},
      {6, "Signal \"Position\" sample rate too low for body position analysis\r\n"},  // 0.5 samples: to even, 0
      {5, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.RecordDuration);
    EXPECT_EQ(RunPositions(Steps({{0, 10}}, 600, 1, C.RecordDuration), Bands).Error, C.Error);
  }
}

TEST(BodyPositionAnalysis, FindsEveryPlannedPositionOfTheDemoNight) {
  // The demo night's position channel (1 Hz, the position's number as digital value) from its plan.
  const demodata::DemoNight Night;
  TStepScenario S;
  S.Seconds = Night.Seconds();
  for (const auto& Change : Night.Positions()) S.Steps.push_back({Change.Time, static_cast<double>(Change.Value)});
  const TPositionResult R =
      RunPositions(S, {{0, 0, "Upright"}, {1, 1, "Supine"}, {2, 2, "Left"}, {3, 3, "Right"}, {4, 4, "Prone"}});
  ASSERT_EQ(R.Error, "");
  const auto& Plan = Night.Positions();
  size_t Planned = 0;
  size_t Found = 0;
  for (size_t I = 0; I < Plan.size(); ++I) {
    // The plan's times are whole seconds away from the window grid as the night falls; a position held 5 s or
    // more must come out with its onset within one window.
    const double End = I + 1 < Plan.size() ? Plan[I + 1].Time : Night.Seconds();
    if (End - Plan[I].Time < 5) continue;
    ++Planned;
    const std::string Text = demodata::PositionText(Plan[I].Value);
    SCOPED_TRACE(Text + " at " + std::to_string(Plan[I].Time));
    const auto Match = std::find_if(R.Events.begin(), R.Events.end(), [&](const TPositionEvent& E) {
      return E.Text == Text && std::abs(E.Onset - Plan[I].Time) <= 3;
    });
    EXPECT_NE(Match, R.Events.end());
    Found += Match != R.Events.end() ? 1 : 0;
  }
  EXPECT_GT(Planned, 3u);
  EXPECT_EQ(Found, Planned);
}

}  // namespace
}  // namespace quorvel

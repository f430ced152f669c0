// The pulse-rate histogram against counts the test makes from the values it wrote: the limits and rounding
// at the edges, an empty result, the calibration check and the result document read back.
#include "viewer/analyses/core/pulse/PulseRateAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>

#include "AnalysisTestSupport.h"
#include "foundation/TextHelpers.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/Scenarios.h"
#include "viewer/reports/results/XMLAnalysisResult.h"

namespace quorvel {
namespace {

using testsupport::TStepScenario;
using testsupport::TTempFolder;

// A pulse channel in "BPM" at 1 Hz with a resolution of 0.1 BPM.
TStepScenario PulseScenario(std::vector<testsupport::TValueStep> Steps, double Seconds) {
  // 255 BPM over 2550 digital steps lets values such as 150.4 (1504) and 39.6 (396) be stored
  // exactly, so any rounding seen in the counts comes from the analysis.
  TStepScenario S;
  S.Label = "Pulse";
  S.Dimension = "BPM";
  S.Seconds = Seconds;
  S.PhysicalMinimum = 0;
  S.PhysicalMaximum = 255;
  S.DigitalMinimum = 0;
  S.DigitalMaximum = 2550;
  S.Steps = std::move(Steps);
  return S;
}

// List is declared before Analysis and so destroyed after it, because the analysis is given only a
// plain pointer to the list. Input() needs a signal to have been added first.
struct TPulseRun {
  std::unique_ptr<TEDFFilesList> List;
  TPulseRateAnalysis Analysis;
  bool Ok = false;
  TPulseRateAnalysisSignal& Input() { return static_cast<TPulseRateAnalysisSignal&>(Analysis.Input(0)); }
};

std::unique_ptr<TPulseRun> RunPulse(const std::string& Path, const std::string& Expression, double From, double Till) {
  auto R = std::make_unique<TPulseRun>();
  R->List = testsupport::OpenList(Path);
  R->Analysis.SetFilesList(R->List.get());
  R->Analysis.SetValidMinimum(From);
  R->Analysis.SetValidMaximum(Till);
  R->Analysis.AddSignal(Expression, "", "ignored");
  // The outcome is kept and not asserted here, since the refusal test expects a failed run.
  R->Ok = R->Analysis.Run();
  return R;
}

TEST(PulseRateAnalysis, CountsValidValuesPerWholeBeat) {
  TTempFolder Dir;
  // Each value held for a different number of seconds, so that every count is told apart.
  const auto S = PulseScenario(
      {{0, 150}, {3, 150.4}, {7, 39.6}, {12, 40.5}, {18, 40}, {20, 90.5}, {24, 89.4}, {29, 0}, {40, 255}}, 50);
  // The limits apply to the value before rounding: 150.4 (4 s) and 39.6 (5 s) are left out
  // although they would round to 150 and 40. Halves go up, so 40.5 counts for 41 and 90.5 for 91,
  // where rounding to even would give 40 and 90.
  testsupport::WriteStepScenario(S, Dir / "pulse.edf");
  const auto R = RunPulse(Dir / "pulse.edf", "0:(0)", 40, 150);
  ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
  // The oracle: whole seconds per value, counted where limits and rounding say.
  std::map<int, int> Expected = {{150, 3}, {41, 6}, {40, 2}, {91, 4}, {89, 5}};
  const TDynIntegerArray& H = R->Input().Histogram();
  // The counters run from 0, not from the lower limit of 40, up to and including the upper limit:
  // 0 to 150 makes 151.
  ASSERT_EQ(H.size(), 151u);
  for (size_t Bin = 0; Bin < H.size(); ++Bin) {
    SCOPED_TRACE(Bin);
    // Looking up a missing key in the map inserts 0, so each bin that the oracle does not list
    // must be empty.
    EXPECT_EQ(H[Bin], Expected[static_cast<int>(Bin)]);
  }

  // The result document: one event at the start, read back as a histogram.
  ASSERT_EQ(R->Analysis.EventCount(), 1);
  const TEDFSignalAnalysisDetectedEvent& Event = R->Analysis.GetEvent(0);
  // The event belongs to no input and has no length; its text carries the result.
  EXPECT_EQ(Event.InputIndex(), -1);
  EXPECT_EQ(Event.Onset(), 0);
  EXPECT_EQ(Event.Duration(), 0);
  TXMLHistogram Doc;
  ASSERT_TRUE(Doc.ReadText(Event.Text())) << Event.Text();
  EXPECT_EQ(Doc.Name(), "Pulse Rate histogram");
  EXPECT_EQ(Doc.AnalysisType(), 0);
  EXPECT_EQ(Doc.Dimensions(), "XY");
  EXPECT_EQ(Doc.GetAxis('X').AxisLabel, "Pulse rate");
  EXPECT_EQ(Doc.GetAxis('X').Dimension, "BPM");
  EXPECT_EQ(Doc.GetAxis('X').MinValue, 0);
  EXPECT_EQ(Doc.GetAxis('X').MaxValue, 150);
  EXPECT_EQ(Doc.GetAxis('Y').AxisLabel, "Count");
  EXPECT_EQ(Doc.GetAxis('Y').Dimension, "");
  std::string Data = "[";
  // The text is compared exactly, so empty bins must be written too: it starts [[0,0],[1,0] and
  // further on has [40,2],[41,6].
  for (int Bin = 0; Bin <= 150; ++Bin)
    Data += (Bin > 0 ? ",[" : "[") + std::to_string(Bin) + "," + std::to_string(Expected[Bin]) + "]";
  EXPECT_EQ(Doc.Data(), Data + "]");
  // Both ends are dereferenced below, so the test has to stop here if one is absent.
  ASSERT_TRUE(Doc.PeriodStart());
  ASSERT_TRUE(Doc.PeriodEnd());
  // The period is the 50 s of the recording. The subtraction uses seconds of the day, so it holds
  // only while the recording does not pass midnight.
  EXPECT_NEAR(static_cast<double>(Doc.PeriodEnd()->SecondsOfDay() - Doc.PeriodStart()->SecondsOfDay()), 50, 1e-6);
}

TEST(PulseRateAnalysis, NoValidValueGivesAnAllZeroDocument) {
  TTempFolder Dir;
  // 20 lies below the limit of 40 and 200 above that of 150. The run still succeeds and still
  // gives its one event, with all 151 bins present.
  testsupport::WriteStepScenario(PulseScenario({{0, 20}, {10, 200}}, 20), Dir / "pulse.edf");
  const auto R = RunPulse(Dir / "pulse.edf", "0:(0)", 40, 150);
  ASSERT_TRUE(R->Ok);
  ASSERT_EQ(R->Analysis.EventCount(), 1);
  TXMLHistogram Doc;
  ASSERT_TRUE(Doc.ReadText(R->Analysis.GetEvent(0).Text()));
  std::string Data = "[";
  for (int Bin = 0; Bin <= 150; ++Bin) Data += (Bin > 0 ? ",[" : "[") + std::to_string(Bin) + ",0]";
  EXPECT_EQ(Doc.Data(), Data + "]");
}

TEST(PulseRateAnalysis, ValuesRoundingBelowTheFirstCounterAreNotCounted) {
  TTempFolder Dir;
  auto S = PulseScenario({{0, -0.4}, {2, -2}, {5, 3}}, 10);
  // 20 units over 200 digital steps keep the resolution at 0.1, so -0.4 is stored exactly as -4.
  S.PhysicalMinimum = -10;
  S.DigitalMinimum = -100;
  S.PhysicalMaximum = 10;
  S.DigitalMaximum = 100;
  testsupport::WriteStepScenario(S, Dir / "pulse.edf");
  const auto R = RunPulse(Dir / "pulse.edf", "0:(0)", -5, 10);
  ASSERT_TRUE(R->Ok);
  // -0.4 rounds to 0 and gives counter 0 its 2 s. -2 is within the limits of -5 to 10, but no
  // counter exists below 0, so its 3 s are dropped. The value 3 fills counter 3 for the last 5 s.
  EXPECT_EQ(R->Input().Histogram(), (TDynIntegerArray{2, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PulseRateAnalysis, RefusesASignalNotInBeatsPerMinute) {
  TTempFolder Dir;
  auto S = PulseScenario({{0, 60}}, 10);
  // The value of 60 would be within the limits; the missing dimension alone makes the run fail.
  S.Dimension = "";
  testsupport::WriteStepScenario(S, Dir / "pulse.edf");
  const auto R = RunPulse(Dir / "pulse.edf", "0:(0)", 40, 150);
  EXPECT_FALSE(R->Ok);
  EXPECT_EQ(R->Analysis.Errors.GetText(), "Signal \"Pulse\" is not \"BPM\" calibrated\r\n");

  const std::string Psg = QUORVEL_TESTDATA_DIR "/edf/sleepedf_SC4001_short_psg.edf";
  // The written recording has been checked by now, so a skip leaves out only the part on the
  // shared one.
  if (!std::filesystem::exists(Psg)) GTEST_SKIP() << "shared recordings absent";
  auto List = testsupport::OpenList(Psg);
  TPulseRateAnalysis A;
  A.SetFilesList(List.get());
  // Stays -1 when no label matches, and the assertion after the loop then stops the test before
  // the index is used. Labels are trimmed because EDF pads them with spaces to a fixed width.
  int32_t Index = -1;
  for (int32_t I = 0; I < List->Files(0)->SignalCount(); ++I)
    if (Trim(List->Files(0)->SignalInfo(I).Label()) == "Temp rectal") Index = I;
  ASSERT_GE(Index, 0);
  A.AddFileSignal(0, Index);
  EXPECT_FALSE(A.Run());
  EXPECT_EQ(A.Errors.GetText(), "Signal \"Temp rectal\" is not \"BPM\" calibrated\r\n");
}

}  // namespace
}  // namespace quorvel

// The SaO2 input fed with hand-made values (rounded drops, the hold-off after invalid values, drops open at
// the end, the counters and their bounds) and the analysis over scenario recordings: drops found against the
// truth the scenario wrote, the histogram document, and the signals it refuses.
#include "viewer/analyses/core/spo2/SaO2Analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "AnalysisTestSupport.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/RespiratoryScenarios.h"
#include "viewer/reports/results/XMLAnalysisResult.h"

namespace quorvel {
namespace {

using testsupport::TRespiratoryScenario;
using testsupport::TSpO2Drop;
using testsupport::TTempFolder;

// An SaO2 input at Rate Hz on a "%" signal, valid 60..101, threshold 4 %, minimum 1 s.
struct TSaO2Probe {
  TEDFCombiSignalArray Array;
  TDetectedEventList Events;
  TSaO2AnalysisSignal Input{Array};
  explicit TSaO2Probe(double Rate, double ValidMinimum = 60, double ValidMaximum = 101) {
    Input.Configure(Rate, "%");
    Input.SetValidMinimum(ValidMinimum);
    Input.SetValidMaximum(ValidMaximum);
    Input.SetThresholdPercent(4);
    Input.SetEvents(&Events);
    EXPECT_TRUE(Input.ConvertThreshold());
    Input.Initialise();
  }
  void Feed(double Value, int64_t Count) {
    Input.ProcessSamples(std::vector<double>(static_cast<size_t>(Count), Value));
  }
};

TEST(SaO2Input, TheDropIsRoundedBeforeItIsComparedWithTheThreshold) {
  for (const auto& [Depth, Found] : std::vector<std::pair<double, bool>>{{4.4, false}, {4.49, false}, {4.6, true}}) {
    SCOPED_TRACE(Depth);
    TSaO2Probe P(1);
    P.Feed(95, 100);
    P.Feed(95 - Depth, 10);
    P.Feed(95, 10);
    ASSERT_EQ(P.Events.size(), Found ? 1u : 0u);
    if (Found) {
      EXPECT_EQ(P.Events[0]->Code(), 10000);
      EXPECT_DOUBLE_EQ(static_cast<double>(P.Events[0]->Onset()), 100);
      EXPECT_DOUBLE_EQ(static_cast<double>(P.Events[0]->Duration()), 9);
    }
  }
}

TEST(SaO2Input, AfterAnInvalidValueTheBaselineFollowsTheSignalForTheHoldOff) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const double Inf = std::numeric_limits<double>::infinity();
  struct TCase {
    double Rate;
    int64_t HoldOff;  // round(rate x 5), half away from zero
    double Invalid;
  };
  const TCase Cases[] = {{1, 5, 0}, {4, 20, 150}, {2.1, 11, NaN}, {0.5, 3, Inf}, {1, 5, -Inf}};
  for (const TCase& C : Cases) {
    // The drop after K valid values is found only when the baseline filter has started before it.
    for (const int64_t K : {C.HoldOff, C.HoldOff + 1}) {
      SCOPED_TRACE(testing::Message() << C.Rate << " Hz, invalid " << C.Invalid << ", " << K << " valid values");
      TSaO2Probe P(C.Rate);
      EXPECT_EQ(P.Input.HoldOffLength(), C.HoldOff);
      P.Feed(95, 100);
      P.Feed(C.Invalid, 1);
      P.Feed(95, K);
      P.Feed(89, 20);
      P.Feed(95, 20);
      EXPECT_EQ(P.Events.size(), K > C.HoldOff ? 1u : 0u);
      // The invalid value is not counted.
      int64_t Counted = 0;
      for (const int32_t Count : P.Input.Histogram()) Counted += Count;
      EXPECT_EQ(Counted, 100 + K + 40);
    }
  }
}

TEST(SaO2Input, ADropStillOpenAtTheEndIsNotReported) {
  TSaO2Probe P(1);
  P.Feed(95, 100);
  P.Feed(89, 30);
  EXPECT_TRUE(P.Events.empty());
  P.Feed(95, 1);
  ASSERT_EQ(P.Events.size(), 1u);
  EXPECT_DOUBLE_EQ(static_cast<double>(P.Events[0]->Duration()), 29);
}

TEST(SaO2Input, CountsEveryValidValueWhoseCounterExists) {
  struct TCase {
    const char* Name;
    double ValidMinimum, ValidMaximum;
    std::vector<double> Values;
    size_t Size;
    std::map<size_t, int32_t> Counts;
  };
  const TCase Cases[] = {
      {"rounded half away from zero", 60, 101, {95, 95.4, 95.5, 101, 101.2, 59.9}, 102, {{95, 2}, {96, 1}, {101, 1}}},
      {"a fractional maximum: no counter past it", 60, 100.6, {100.4, 100.6}, 101, {{100, 1}}},
      {"a negative minimum: no counter below 0", -5, 101, {-3, -0.4, 0.4}, 102, {{0, 2}}},
      {"a maximum that is no size: no counters", 60, std::numeric_limits<double>::infinity(), {95}, 0, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSaO2Probe P(1, C.ValidMinimum, C.ValidMaximum);
    P.Input.ProcessSamples(C.Values);
    const auto& H = P.Input.Histogram();
    ASSERT_EQ(H.size(), C.Size);
    for (size_t I = 0; I < H.size(); ++I) {
      const auto It = C.Counts.find(I);
      EXPECT_EQ(H[I], It == C.Counts.end() ? 0 : It->second) << I;
    }
  }
}

// An SaO2 run over a recording with its files list kept alive.
struct TSaO2Run {
  std::unique_ptr<TEDFFilesList> List;
  TSaO2Analysis Analysis;
  bool Ok = false;
};

std::unique_ptr<TSaO2Run> RunSaO2(const std::string& Path, const std::string& Expression,
                                  const std::function<void(TSaO2Analysis&)>& Setup = nullptr) {
  auto R = std::make_unique<TSaO2Run>();
  R->List = testsupport::OpenList(Path);
  R->Analysis.SetFilesList(R->List.get());
  R->Analysis.AddSignal(Expression, "", "HP(1/1)");
  if (Setup) Setup(R->Analysis);
  R->Ok = R->Analysis.Run();
  return R;
}

TEST(SaO2Analysis, FindsTheScenarioDropsAt1And4Hz) {
  // Depth, length and the tolerance of the duration. The baseline falls by about 11 % of a drop a minute, so
  // a 5 % drop ends for the detector once the baseline is less than 4.5 % above it (54 s into it).
  struct TRow {
    double Depth, Length, DurationTolerance;
  };
  const TRow Rows[] = {{5, 10, 2}, {5, 30, 2},  {5, 60, 7},  {7, 10, 2}, {7, 30, 2},
                       {7, 60, 2}, {10, 10, 2}, {10, 30, 2}, {10, 60, 2}};
  TRespiratoryScenario S;
  std::vector<TSpO2Drop> Truth;
  double Onset = 300;
  for (const TRow& Row : Rows) {
    Truth.push_back({Onset, Row.Length, Row.Depth, 0});
    Onset += 150;
  }
  S.Drops = Truth;
  S.Drops.push_back({Onset, 30, 4, 0});  // not deep enough
  S.Seconds = Onset + 200;
  for (const int Rate : {1, 4}) {
    SCOPED_TRACE(Rate);
    S.SpO2Rate = Rate;
    TTempFolder Dir;
    testsupport::WriteRespiratoryScenario(S, Dir / "s.edf");
    const auto R = RunSaO2(Dir / "s.edf", "0:(3)");
    ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
    std::vector<const TEDFSignalAnalysisDetectedEvent*> Drops;
    for (int32_t I = 0; I < R->Analysis.EventCount(); ++I)
      if (R->Analysis.GetEvent(I).Code() == 10000) Drops.push_back(&R->Analysis.GetEvent(I));
    ASSERT_EQ(Drops.size(), Truth.size());
    for (size_t I = 0; I < Truth.size(); ++I) {
      SCOPED_TRACE(Truth[I].Onset);
      EXPECT_EQ(Drops[I]->InputIndex(), 0);
      EXPECT_NEAR(static_cast<double>(Drops[I]->Onset()), Truth[I].Onset, 1);
      EXPECT_NEAR(static_cast<double>(Drops[I]->Duration()), Truth[I].Length, Rows[I].DurationTolerance);
    }
  }
}

TEST(SaO2Analysis, WritesTheHistogramDocumentAtTheAnalysisStart) {
  TRespiratoryScenario S;
  S.Seconds = 400;
  S.Drops = {{200, 50, 5, 0}};
  TTempFolder Dir;
  testsupport::WriteRespiratoryScenario(S, Dir / "s.edf");
  const auto R = RunSaO2(Dir / "s.edf", "0:(3)");
  ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
  ASSERT_EQ(R->Analysis.EventCount(), 2);
  const TEDFSignalAnalysisDetectedEvent& Document = R->Analysis.GetEvent(0);
  EXPECT_EQ(Document.Code(), -1);
  EXPECT_EQ(Document.InputIndex(), -1);
  EXPECT_EQ(Document.Onset(), 0);
  EXPECT_EQ(Document.Duration(), 0);
  TXMLHistogram H;
  ASSERT_TRUE(H.ReadText(Document.Text())) << Document.Text();
  EXPECT_EQ(H.Name(), "Oxygen Saturation histogram");
  EXPECT_EQ(H.AnalysisType(), 0);
  EXPECT_EQ(H.Dimensions(), "XY");
  EXPECT_EQ(H.GetAxis('X').AxisLabel, "Oxygen Saturation");
  EXPECT_EQ(H.GetAxis('X').Dimension, "%");
  EXPECT_EQ(H.GetAxis('X').MaxValue, 100);
  EXPECT_EQ(H.GetAxis('Y').AxisLabel, "Count");
  EXPECT_EQ(H.GetAxis('Y').Dimension, "");
  EXPECT_EQ(H.GetAxis('Y').MaxValue, 0);
  ASSERT_TRUE(H.PeriodStart() && H.PeriodEnd());
  EXPECT_NEAR(static_cast<double>(H.PeriodEnd()->SecondsSince(H.PeriodStart())), 400, 1e-6);
  // 102 pairs (0..101), zeros included: 350 s at 96 % and 50 s at 91 %.
  std::string Expected = "[";
  for (int I = 0; I <= 101; ++I)
    Expected += (I > 0 ? "," : "") + std::string("[") + std::to_string(I) + "," +
                std::to_string(I == 96   ? 350
                               : I == 91 ? 50
                                         : 0) +
                "]";
  EXPECT_EQ(H.Data(), Expected + "]");
}

// The events of a run as (code, onset, duration) text, the histogram document's data included.
std::vector<std::string> EventLines(const TSaO2Analysis& A) {
  std::vector<std::string> Lines;
  for (int32_t I = 0; I < A.EventCount(); ++I) {
    const TEDFSignalAnalysisDetectedEvent& E = A.GetEvent(I);
    std::string Line = std::to_string(E.Code()) + " " + std::to_string(static_cast<double>(E.Onset())) + " " +
                       std::to_string(static_cast<double>(E.Duration()));
    if (E.Code() < 0) {
      TXMLHistogram H;
      if (H.ReadText(E.Text())) Line += " " + H.Data();
    }
    Lines.push_back(Line);
  }
  return Lines;
}

TEST(SaO2Analysis, OnlyAPercentDimensionConvertsTheThreshold) {
  // Values in percent under any dimension outside the "%" family are read as they stand: the same drops and
  // the same histogram as with "%". A threshold that ends up not above 0 is refused.
  TRespiratoryScenario S;
  S.Seconds = 400;
  S.Drops = {{150, 30, 6, 0}, {260, 20, 8, 0}};
  TTempFolder Dir;
  testsupport::WriteRespiratoryScenario(S, Dir / "percent-sign.edf");
  const auto Reference = RunSaO2(Dir / "percent-sign.edf", "0:(3)");
  ASSERT_TRUE(Reference->Ok) << Reference->Analysis.Errors.GetText();
  ASSERT_EQ(EventLines(Reference->Analysis).size(), 3u);
  for (const char* Dimension : {"", "percent", "uV"}) {
    SCOPED_TRACE(std::string("dimension \"") + Dimension + "\"");
    S.SpO2Dimension = Dimension;
    const std::string Path = Dir / (std::string("d") + Dimension + ".edf");
    testsupport::WriteRespiratoryScenario(S, Path);
    const auto R = RunSaO2(Path, "0:(3)");
    ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
    EXPECT_EQ(EventLines(R->Analysis), EventLines(Reference->Analysis));
  }
  const auto Zero = RunSaO2(Dir / "d.edf", "0:(3)", [](TSaO2Analysis& A) { A.SetDesaturationThreshold(0); });
  EXPECT_FALSE(Zero->Ok);
  EXPECT_EQ(Zero->Analysis.Errors.GetText(), "Signal \"SaO2\" is not % calibrated\r\n");
}

TEST(SaO2Analysis, RefusesSignalsItCannotAnalyse) {
  // Below 0.4 Hz the baseline's rise of 0.2 Hz is past half the rate.
  TEDFCombiSignalArray Array;
  TSaO2AnalysisSignal Slow(Array);
  Slow.SetLabel("SaO2");
  Slow.Configure(0.3, "%");
  TErrorMessage Errors;
  EXPECT_FALSE(InitialiseSaO2Input(Slow, Errors));
  EXPECT_EQ(Errors.GetText(), "Signal \"SaO2\" is sampled too slowly for the baseline filter LP05NS(1/0.2/0.0003)\r\n");
  Slow.Configure(0.4, "%");
  EXPECT_TRUE(Slow.BaselineFiltersValid());
}

}  // namespace
}  // namespace quorvel

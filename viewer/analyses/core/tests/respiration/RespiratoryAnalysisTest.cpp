// The respiratory analysis over scenario recordings: each kind of event against the truth the scenario wrote,
// steady breathing that gives nothing, the filters by rate, inputs by kind, the same events whatever the
// record size, cancel and progress.
#include "viewer/analyses/core/respiration/RespiratoryAnalysis.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "AnalysisTestSupport.h"
#include "recording/edf/EDFplusFile.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/RespiratoryScenarios.h"
#include "viewer/analyses/core/spo2/SaO2Analysis.h"

namespace quorvel {
namespace {

using namespace testsupport;

struct TRespRun {
  std::unique_ptr<TEDFFilesList> List;
  TRespiratoryAnalysis Analysis;
  bool Ok = false;
};

// Flow, chest, abdomen and SaO2 by default (kinds in the order of the scenario's channels).
std::unique_ptr<TRespRun> RunRespiratory(const std::string& Path, const std::vector<int32_t>& Kinds = {0, 1, 1, 2},
                                         const std::function<void(TRespiratoryAnalysis&)>& Setup = nullptr) {
  auto R = std::make_unique<TRespRun>();
  R->List = OpenList(Path);
  R->Analysis.SetFilesList(R->List.get());
  for (size_t I = 0; I < Kinds.size(); ++I)
    if (Kinds[I] >= 0) R->Analysis.AddSignalOfKind("0:(" + std::to_string(I) + ")", Kinds[I]);
  if (Setup) Setup(R->Analysis);
  R->Ok = R->Analysis.Run();
  return R;
}

struct TScored {
  int32_t Code;
  double Onset;
  double End;
};

// The events with codes (the histogram document left out).
std::vector<TScored> Scored(const TCustomEDFSignalAnalysis& A) {
  std::vector<TScored> Result;
  for (int32_t I = 0; I < A.EventCount(); ++I)
    if (A.GetEvent(I).Code() >= 0)
      Result.push_back(
          {A.GetEvent(I).Code(), static_cast<double>(A.GetEvent(I).Onset()), static_cast<double>(A.GetEvent(I).End())});
  return Result;
}

TEST(RespiratoryAnalysis, ScoresEachKindOfScenarioEvent) {
  // Each event after 5 minutes of steady breathing and 150 s apart; a hypopnea is followed by a 5 % drop 5 s
  // after its end. Mixed apneas start at 18 s: their belts are flat for the first 40 %, and the belts' apnea
  // is seen once a half-wave lasts longer than 7 s.
  struct TRow {
    testsupport::TBreathingSpan (*Kind)(double, double);
    double Length;
    int32_t Code;
  };
  const TRow Rows[] = {
      {ObstructiveSpan, 12, 2000}, {ObstructiveSpan, 30, 2000}, {ObstructiveSpan, 60, 2000}, {CentralSpan, 12, 2001},
      {CentralSpan, 30, 2001},     {CentralSpan, 60, 2001},     {MixedSpan, 18, 2002},       {MixedSpan, 30, 2002},
      {MixedSpan, 60, 2002},       {HypopneaSpan, 12, 2004},    {HypopneaSpan, 30, 2004},    {HypopneaSpan, 60, 2004},
  };
  TRespiratoryScenario S;
  double Onset = 300;
  for (const TRow& Row : Rows) {
    S.Spans.push_back(Row.Kind(Onset, Row.Length));
    if (Row.Code == 2004) S.Drops.push_back({Onset + Row.Length + 5, 20, 5, 0});
    Onset += 150;
  }
  S.Seconds = Onset + 100;
  TTempFolder Dir;
  WriteRespiratoryScenario(S, Dir / "r.edf");
  const auto R = RunRespiratory(Dir / "r.edf");
  ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
  std::vector<TScored> Events = Scored(R->Analysis);
  for (size_t I = 0; I < std::size(Rows); ++I) {
    const TBreathingSpan& Span = S.Spans[I];
    SCOPED_TRACE(testing::Message() << Rows[I].Code << " at " << Span.Onset << " for " << Span.Length << " s");
    std::vector<TScored> Found;
    for (const TScored& E : Events)
      if (E.Code != 10000 && E.End > Span.Onset - 10 && E.Onset < Span.Onset + Span.Length + 10) Found.push_back(E);
    ASSERT_EQ(Found.size(), 1u);
    EXPECT_EQ(Found[0].Code, Rows[I].Code);
    // Within one breath (4 s) of the truth.
    EXPECT_NEAR(Found[0].Onset, Span.Onset, 4);
    EXPECT_NEAR(Found[0].End, Span.Onset + Span.Length, 4);
  }
  EXPECT_EQ(std::count_if(Events.begin(), Events.end(), [](const TScored& E) { return E.Code == 10000; }),
            static_cast<std::ptrdiff_t>(S.Drops.size()));
  EXPECT_EQ(Events.size(), std::size(Rows) + S.Drops.size());
  // The histogram of the SaO2 input comes first, at the analysis start.
  EXPECT_EQ(R->Analysis.GetEvent(0).Code(), -1);
  EXPECT_EQ(R->Analysis.GetEvent(0).InputIndex(), -1);
}

TEST(RespiratoryAnalysis, ThirtyMinutesOfSteadyNoisyBreathingGiveNothing) {
  TRespiratoryScenario S;
  S.Seconds = 1800;
  S.AmplitudeNoise = 0.1;
  TTempFolder Dir;
  WriteRespiratoryScenario(S, Dir / "r.edf");
  const auto R = RunRespiratory(Dir / "r.edf");
  ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
  EXPECT_TRUE(Scored(R->Analysis).empty());
}

TEST(RespiratoryAnalysis, WithoutEffortSignalsEveryApneaIsUnclassified) {
  TRespiratoryScenario S;
  S.Seconds = 800;
  S.Spans = {ObstructiveSpan(300, 20), CentralSpan(450, 20), MixedSpan(600, 30)};
  TTempFolder Dir;
  WriteRespiratoryScenario(S, Dir / "r.edf");
  const auto R = RunRespiratory(Dir / "r.edf", {0, -1, -1, -1});
  ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
  EXPECT_FALSE(R->Analysis.HasEffortInput());
  const auto Events = Scored(R->Analysis);
  ASSERT_EQ(Events.size(), 3u);
  for (const TScored& E : Events) EXPECT_EQ(E.Code, 2003);
}

TEST(RespiratoryAnalysis, InputsByKindWithTheirFilters) {
  TTempFolder Dir;
  for (const auto& [Rate, Filter] :
       std::vector<std::pair<int, std::string>>{{100, "BP(1/0.3/1) NOTCH(1/50/1)"}, {50, "BP(1/0.3/1)"}}) {
    SCOPED_TRACE(Rate);
    TRespiratoryScenario S;
    S.Seconds = 20;
    S.BreathingRate = Rate;
    WriteRespiratoryScenario(S, Dir / "r.edf");
    auto List = OpenList(Dir / "r.edf");
    TRespiratoryAnalysis A;
    A.SetFilesList(List.get());
    A.SetDesaturationThreshold(3);
    EXPECT_EQ(A.AddSignalOfKind("0:(0)", 0), 0);
    EXPECT_EQ(A.AddFileSignalOfKind(0, 1, 1), 1);
    EXPECT_EQ(A.AddSignalOfKind("0:(3)", 2), 2);
    EXPECT_EQ(A.CombiArray().Signals(0).FilterText(), Filter);
    EXPECT_EQ(A.CombiArray().Signals(1).FilterText(), Filter);
    EXPECT_EQ(A.CombiArray().Signals(2).FilterText(), "");
    // The SaO2 parameters reach the inputs already added.
    auto& SaO2 = dynamic_cast<TSaO2AnalysisSignal&>(A.Input(2));
    EXPECT_EQ(SaO2.ThresholdPercent(), 3);
    A.SetSaO2ValidMaximum(100);
    A.SetDesaturationDurationMin(2.5);
    EXPECT_EQ(SaO2.ValidMaximum(), 100);
    EXPECT_EQ(SaO2.Histogram().size(), 101u);
    EXPECT_EQ(SaO2.MinimumDuration(), 2.5);
    EXPECT_EQ(SaO2.ValidMinimum(), 60);
    for (const auto& Add :
         std::vector<std::function<void()>>{[&] { A.AddSignalOfKind("0:(0)", 3); },
                                            [&] { A.AddSignal("0:(0)", "", ""); }, [&] { A.AddFileSignal(0, 0); }}) {
      try {
        Add();
        ADD_FAILURE() << "no exception";
      } catch (const ESignalAnalysis& E) {
        EXPECT_STREQ(E.what(), "Implementation error");
      }
    }
  }
}

TEST(RespiratoryAnalysis, RefusesSignalsItCannotRead) {
  TRespiratoryScenario S;
  S.Seconds = 200;
  TTempFolder Dir;
  WriteRespiratoryScenario(S, Dir / "r.edf");
  // A desaturation threshold that is not above 0 cannot be used.
  const auto R =
      RunRespiratory(Dir / "r.edf", {0, 1, 1, 2}, [](TRespiratoryAnalysis& A) { A.SetDesaturationThreshold(0); });
  EXPECT_FALSE(R->Ok);
  EXPECT_EQ(R->Analysis.Errors.GetText(), "Signal \"SaO2\" is not % calibrated\r\n");
  // Nor can the annotation signal be read as breathing.
  const auto Notes = RunRespiratory(Dir / "r.edf", {-1, -1, -1, -1, 0});
  EXPECT_FALSE(Notes->Ok);
  EXPECT_EQ(Notes->Analysis.Errors.GetText(), "Signal \"EDF Annotations\" has no sample rate\r\n");
}

TEST(RespiratoryAnalysis, AnSpO2ChannelWithoutAPercentDimensionIsReadInPercent) {
  // Many recorders write SpO2 without a dimension, or as "percent": its values are percent as they stand, so
  // the hypopnea keeps its desaturation and every event comes out as with "%".
  TRespiratoryScenario S;
  S.Seconds = 700;
  S.Spans = {ObstructiveSpan(300, 20), HypopneaSpan(450, 20)};
  S.Drops = {{475, 20, 6, 0}};
  TTempFolder Dir;
  const auto Events = [&](const std::string& Dimension) {
    S.SpO2Dimension = Dimension;
    const std::string Path = Dir / ("r" + Dimension + ".edf");
    WriteRespiratoryScenario(S, Path);
    const auto R = RunRespiratory(Path);
    EXPECT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
    std::vector<std::string> Lines;
    for (const TScored& E : Scored(R->Analysis))
      Lines.push_back(std::to_string(E.Code) + " " + std::to_string(E.Onset) + " " + std::to_string(E.End));
    return Lines;
  };
  const std::vector<std::string> Reference = Events("%");
  ASSERT_EQ(Reference.size(), 3u);
  EXPECT_EQ(Events(""), Reference);
  EXPECT_EQ(Events("percent"), Reference);
}

TEST(RespiratoryAnalysis, TheSameEventsWhateverTheRecordSize) {
  TRespiratoryScenario S;
  S.Seconds = 900;
  S.Spans = {ObstructiveSpan(300, 20), HypopneaSpan(450, 20), CentralSpan(600, 30)};
  S.Drops = {{475, 20, 6, 0}};
  TTempFolder Dir;
  std::vector<std::vector<TEventRow>> Runs;
  for (const double Record : {1.0, 10.0, 30.0}) {
    S.RecordDuration = Record;
    const std::string Path = Dir / ("r" + std::to_string(static_cast<int>(Record)) + ".edf");
    WriteRespiratoryScenario(S, Path);
    const auto R = RunRespiratory(Path);
    ASSERT_TRUE(R->Ok);
    Runs.push_back(EventRows(R->Analysis));
  }
  EXPECT_EQ(Runs[0].size(), 5u);  // histogram, three events, one desaturation
  EXPECT_EQ(Runs[1], Runs[0]);
  EXPECT_EQ(Runs[2], Runs[0]);
}

TEST(RespiratoryAnalysis, DebugOutputsAndAnnotationsWhenSwitchedOn) {
  TRespiratoryScenario S;
  S.Seconds = 600;
  S.Spans = {ObstructiveSpan(300, 20)};
  S.Drops = {{400, 20, 6, 0}};
  TTempFolder Dir;
  WriteRespiratoryScenario(S, Dir / "r.edf");
  const auto R = RunRespiratory(Dir / "r.edf", {0, -1, -1, 2}, [&](TRespiratoryAnalysis& A) {
    // Only tests switch it on; it must come before the inputs are added.
    ASSERT_EQ(A.InputCount(), 2);
    A.SetDebugFileInfo(std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Dir / "debug.edf", "X", "Y"));
  });
  EXPECT_TRUE(R->Ok);
  EXPECT_FALSE(std::filesystem::exists(Dir / "debug.edf")) << "debug output is off unless switched on";

  auto List = OpenList(Dir / "r.edf");
  TRespiratoryAnalysis A;
  A.SetFilesList(List.get());
  A.SetDebug(true);
  A.AddSignalOfKind("0:(0)", 0);
  A.AddSignalOfKind("0:(3)", 2);
  A.SetDebugFileInfo(std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Dir / "debug.edf", "X", "Y"));
  ASSERT_TRUE(A.Run()) << A.Errors.GetText();
  auto Debug = OpenList(Dir / "debug.edf");
  TCustomBaseEDFFile& File = *Debug->Files(0);
  std::vector<std::string> Labels;
  for (int32_t I = 0; I < File.SignalCount(); ++I) Labels.push_back(File.SignalInfo(I).Label());
  // Labels cut to the header's 16 characters.
  EXPECT_EQ(Labels, (std::vector<std::string>{"Resp oro-nasal", "Q1(Resp oro-nasa", "Q3(Resp oro-nasa",
                                              "LastExtreme(Resp", "SaO2", "F(SaO2)", "EDF Annotations"}));
  EXPECT_DOUBLE_EQ(File.SignalInfo(0).SamplesPerRecord() / File.FileInfo().RecordDuration(), 32);
  auto& Annotations = static_cast<TCustomEDFPlusFile&>(File).Annotations();
  std::vector<std::string> Texts;
  for (int32_t I = 0; I < Annotations.Count(); ++I) Texts.push_back(Annotations.Items(I)->Text());
  EXPECT_NE(std::find(Texts.begin(), Texts.end(), "ApnoFlow"), Texts.end());
  EXPECT_NE(std::find(Texts.begin(), Texts.end(), "Desaturation"), Texts.end());
}

TEST(RespiratoryAnalysis, CancelAtHalfwayStopsTheRunWithRisingProgressAndOnePumpPerBlock) {
  TRespiratoryScenario S;
  S.Seconds = 600;
  TTempFolder Dir;
  WriteRespiratoryScenario(S, Dir / "r.edf");
  TCountingPump Pump;
  std::vector<double> Percents;
  std::vector<int32_t> Counts;
  const auto R = RunRespiratory(Dir / "r.edf", {0, 1, 1, 2}, [&](TRespiratoryAnalysis& A) {
    A.OnProgress = [&](TCustomEDFSignalAnalysis& Sender, int32_t Count, const std::string&, double Percent) {
      Counts.push_back(Count);
      Percents.push_back(Percent);
      if (Percent >= 50) Sender.Abort = true;
    };
  });
  EXPECT_FALSE(R->Ok);
  // Every block reports without a count; the end reports the count found and 100 %.
  ASSERT_GE(Percents.size(), 2u);
  EXPECT_EQ(Counts.back(), 0);
  EXPECT_EQ(Percents.back(), 100);
  Counts.pop_back();
  Percents.pop_back();
  EXPECT_TRUE(std::all_of(Counts.begin(), Counts.end(), [](int32_t C) { return C == -1; }));
  EXPECT_TRUE(std::is_sorted(Percents.begin(), Percents.end()));
  EXPECT_GE(Percents.back(), 50);
  EXPECT_LT(Percents.back(), 51);
  EXPECT_EQ(Pump.Calls, static_cast<int64_t>(Percents.size()));
}

}  // namespace
}  // namespace quorvel

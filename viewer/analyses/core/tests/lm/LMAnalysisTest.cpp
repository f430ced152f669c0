// The limb-movement analysis: its post-processing on hand-made events, the detector against the bursts a
// scenario wrote, the same events whatever the record size, cancel and progress.
#include "viewer/analyses/core/lm/LMAnalysis.h"

#include <gtest/gtest.h>

#include <cmath>

#include "AnalysisTestSupport.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "testkit/FileBytes.h"
#include "testkit/TempFolder.h"
#include "testkit/recording/CheckerFindings.h"
#include "testkit/scenarios/Scenarios.h"
#include "viewer/analyses/core/framework/AnnotationImport.h"

namespace quorvel {
namespace {

using testsupport::ReadWholeFile;
using testsupport::TEmgBurst;
using testsupport::TEmgScenario;
using testsupport::TEventRow;
using testsupport::TTempFolder;

// Exposes the event list inherited from the analysis, so that a case can plant its events
// directly. No files list or signal is attached; only the post-processing is exercised.
class TLMProbe : public TLMAnalysis {
 public:
  void Add(int32_t Input, double Onset, double Duration) {
    // Appends without sorting, so the rows of a case must already stand in order of onset.
    Events().push_back(std::make_unique<TEDFSignalAnalysisDetectedEvent>(Input, Onset, Duration, LMAnnotationCode));
  }
};

TEST(LMPostProcessing, MergesPairsAndFilters) {
  struct TCase {
    const char* Name;
    std::vector<TEventRow> In;  // sorted by onset
    std::vector<TEventRow> Out;
  };
  // Gaps run from the end of one event to the onset of the next. With {0, 1} and {1.4, 1} the
  // first ends at 1, the gap is 0.4 and the merged event lasts until 2.4. An event at 2.8 is then
  // 0.4 past that merged end, though 1.8 past the first event's own end, and joins too, giving
  // 3.8. For {0, 6} and {6.3, 4} each passes the length limit alone, but together they last 10.3 s
  // and go, so the upper limit has to hold after merging.
  const TCase Cases[] = {
      {"exactly 0.5 s is kept, shorter goes", {{0, 0, 0.5}, {0, 5, 0.49}}, {{0, 0, 0.5}}},
      {"exactly 10 s is kept, longer goes", {{0, 0, 10}, {0, 20, 10.01}}, {{0, 0, 10}}},
      {"same leg 0.4 s apart merges", {{0, 0, 1}, {0, 1.4, 1}}, {{0, 0, 2.4}}},
      {"merging goes on from the merged end", {{0, 0, 1}, {0, 1.4, 1}, {0, 2.8, 1}}, {{0, 0, 3.8}}},
      {"same leg 0.6 s apart stays apart", {{0, 0, 1}, {0, 1.6, 1}}, {{0, 0, 1}, {0, 1.6, 1}}},
      {"other leg 0.3 s after the end goes", {{0, 0, 1}, {1, 1.3, 1}}, {{0, 0, 1}}},
      {"other leg 0.6 s after the end stays", {{0, 0, 1}, {1, 1.6, 1}}, {{0, 0, 1}, {1, 1.6, 1}}},
      {"a too short one is no anchor for merging", {{0, 0, 0.2}, {0, 0.5, 1}}, {{0, 0.5, 1}}},
      {"merged past 10 s goes", {{0, 0, 6}, {0, 6.3, 4}}, {}},
      {"an overlapping other leg goes", {{0, 0, 2}, {1, 0.5, 1}}, {{0, 0, 2}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLMProbe A;
    for (const TEventRow& E : C.In) A.Add(E.Input, E.Onset, E.Duration);
    // The post-processing works on the probe's own list, so the rows read next are what is left of
    // the planted events.
    ASSERT_TRUE(A.PostProcessEvents());
    const auto Rows = testsupport::EventRows(A);
    // Stops the case on a different count, because the loop below indexes both lists with the same
    // I.
    ASSERT_EQ(Rows.size(), C.Out.size());
    for (size_t I = 0; I < Rows.size(); ++I) {
      EXPECT_EQ(Rows[I].Input, C.Out[I].Input);
      // Merged times are sums and differences of doubles such as 1.4 and 2.8, so they are compared
      // with a tiny tolerance instead of exactly.
      EXPECT_NEAR(Rows[I].Onset, C.Out[I].Onset, 1e-9);
      EXPECT_NEAR(Rows[I].Duration, C.Out[I].Duration, 1e-9);
    }
  }
}

// An LM run over a recording with its files list kept alive.
struct TLMRun {
  // Declared before the analysis because members are destroyed in reverse order: the analysis,
  // which holds a plain pointer to this list, goes first.
  std::unique_ptr<TEDFFilesList> List;
  TLMAnalysis Analysis;
  bool Ok = false;
};

// Returns the result of the run in Ok instead of asserting it, so that tests of refusals and
// cancelling can use the same path. Writable matters only to a test that saves annotations back
// into the recording.
std::unique_ptr<TLMRun> RunLM(const std::string& Path, const std::vector<std::string>& Expressions,
                              const std::function<void(TLMAnalysis&)>& Setup = nullptr, bool Writable = false) {
  auto R = std::make_unique<TLMRun>();
  R->List = testsupport::OpenList(Path, Writable);
  R->Analysis.SetFilesList(R->List.get());
  for (const std::string& E : Expressions) R->Analysis.AddSignal(E, "", "ignored");
  // Called after the signals are added and just before the run, the last moment at which a
  // progress handler can be attached and still see every report.
  if (Setup) Setup(R->Analysis);
  R->Ok = R->Analysis.Run();
  return R;
}

// Ten bursts in 600 s, given as channel, onset, duration and strength. Seven meet the length
// limits and end inside the recording, four of them on channel 1. At least 7 s lie between
// neighbours (133 to 140 s is the closest), so the rules for merging and for the other leg never
// come into play here.
TEmgScenario Night(const std::string& Dimension = "uV", double RecordDuration = 1) {
  TEmgScenario S;
  S.Seconds = 600;
  S.Dimension = Dimension;
  S.RecordDuration = RecordDuration;
  S.Bursts = {
      {0, 110, 0.6, 20},  {1, 120, 1.2, 35}, {0, 130, 3, 100},   {1, 140, 5, 70},
      {0, 155, 9.5, 50},  {1, 175, 2, 25},   {0, 190, 0.45, 80},  // too short
      {0, 210, 10.5, 60},                                         // too long
      {1, 240, 0.8, 45},  {0, 590, 10, 50},                       // still on at the end
  };
  return S;
}

TEST(LMAnalysis, FindsTheScenarioBurstsInMicroAndMillivolts) {
  for (const char* Dimension : {"uV", "mV"}) {
    SCOPED_TRACE(Dimension);
    TTempFolder Dir;
    const TEmgScenario S = Night(Dimension);
    const auto Truth = testsupport::WriteEmgScenario(S, Dir / "n.edf");
    std::vector<TEmgBurst> Expected;
    // The end must lie strictly before the end of the recording: the burst at 590 s lasts 10 s,
    // which is within the length limit, but 590 + 10 is not below 600, so no event is expected for
    // it.
    for (const TEmgBurst& B : Truth)
      if (B.Duration >= 0.5 && B.Duration <= 10 && B.Onset + B.Duration < S.Seconds) Expected.push_back(B);
    const auto R = RunLM(Dir / "n.edf", {"0:(0)", "0:(1)"});
    ASSERT_TRUE(R->Ok) << R->Analysis.Errors.GetText();
    EXPECT_DOUBLE_EQ(R->Analysis.Input(0).CombiArray().SamplesSignal(0).SampleFrequency(), 256);
    // The threshold is expressed in the signal's own dimension: 7 in microvolts becomes 0.007 in
    // millivolts, while the onsets and durations must come out the same.
    const double Scale = std::string(Dimension) == "mV" ? 0.001 : 1;
    EXPECT_NEAR(static_cast<TLMAnalysisSignal&>(R->Analysis.Input(0)).Threshold(), 7 * Scale, 1e-12);
    const auto Rows = testsupport::EventRows(R->Analysis);
    ASSERT_EQ(Rows.size(), Expected.size());
    for (size_t I = 0; I < Rows.size(); ++I) {
      SCOPED_TRACE(Expected[I].Onset);
      EXPECT_EQ(Rows[I].Input, Expected[I].Channel);
      // An onset may be off by 0.05 s, about 13 samples at 256 Hz, and a duration by twice that,
      // since both edges contribute to it.
      EXPECT_NEAR(Rows[I].Onset, Expected[I].Onset, 0.05);
      EXPECT_NEAR(Rows[I].Duration, Expected[I].Duration, 0.1);
      EXPECT_EQ(R->Analysis.GetEvent(static_cast<int32_t>(I)).Code(), 3000);
    }
  }
}

TEST(LMAnalysis, TheSameEventsWhateverTheRecordSize) {
  TTempFolder Dir;
  std::vector<std::vector<TEventRow>> Runs;
  // All three sizes divide the 600 s evenly (600, 60 and 20 records), so the recordings differ in
  // layout and not in length.
  for (const double Record : {1.0, 10.0, 30.0}) {
    const std::string Path = Dir / ("n" + std::to_string(static_cast<int>(Record)) + ".edf");
    testsupport::WriteEmgScenario(Night("uV", Record), Path);
    const auto R = RunLM(Path, {"0:(0)", "0:(1)"});
    ASSERT_TRUE(R->Ok);
    Runs.push_back(testsupport::EventRows(R->Analysis));
  }
  // Without this, three runs that found nothing would compare equal and pass.
  EXPECT_FALSE(Runs[0].empty());
  // Compared exactly, with no tolerance: how the samples are split into records must not reach the
  // arithmetic at all.
  EXPECT_EQ(Runs[1], Runs[0]);
  EXPECT_EQ(Runs[2], Runs[0]);
}

TEST(LMAnalysis, TwoRunsSaveTheSameBytes) {
  TTempFolder Dir;
  std::vector<std::string> Saved;
  for (const char* Name : {"a.edf", "b.edf"}) {
    testsupport::WriteEmgScenario(Night(), Dir / Name);
    // Opened writable, because the events are saved into the recording itself further down.
    const auto R = RunLM(Dir / Name, {"0:(0)", "0:(1)"}, nullptr, true);
    ASSERT_TRUE(R->Ok);
    auto* File = static_cast<TCustomEDFPlusFile*>(R->List->Files(0));
    ImportAnnotations(File->Annotations(), nullptr, AnnotationsOfEvents(R->Analysis, 0));
    // The recording ends up with exactly one annotation for each event.
    EXPECT_EQ(File->Annotations().Count(), R->Analysis.EventCount());
    ASSERT_TRUE(File->SaveAnnotations());
    // Lets go of the recording before its bytes are read back and given to the checker.
    R->List->Clear();
    Saved.push_back(ReadWholeFile(Dir / Name));
    EXPECT_EQ(testsupport::CheckerFindings(Dir / Name), std::vector<std::string>{});
  }
  EXPECT_EQ(Saved[0], Saved[1]);
  // In EDF+ the text after @@ names the signal an annotation belongs to, so the event stays tied
  // to its leg in the saved file.
  EXPECT_NE(Saved[0].find("Limb movement@@EMG RAT"), std::string::npos);
}

TEST(LMAnalysis, CancelAtHalfwayStopsTheRunWithRisingProgressAndOnePumpPerBlock) {
  TTempFolder Dir;
  testsupport::WriteEmgScenario(Night(), Dir / "n.edf");
  testsupport::TCountingPump Pump;
  std::vector<double> Percents;
  std::vector<int32_t> Counts;
  const auto R = RunLM(Dir / "n.edf", {"0:(0)", "0:(1)"}, [&](TLMAnalysis& A) {
    A.OnProgress = [&](TCustomEDFSignalAnalysis& Sender, int32_t Count, const std::string& Text, double Percent) {
      EXPECT_EQ(Text, "");
      Percents.push_back(Percent);
      Counts.push_back(Count);
      // The abort is requested from inside the progress handler, on the first report that reaches
      // 50 percent.
      if (Percent >= 50) Sender.Abort = true;
    };
  });
  EXPECT_FALSE(R->Ok);
  ASSERT_FALSE(Percents.empty());
  // Equal neighbours are accepted here and for the counts below: progress may stand still but must
  // not fall.
  EXPECT_TRUE(std::is_sorted(Percents.begin(), Percents.end()));
  EXPECT_GE(Percents.back(), 50);
  // The last report lies under 51 percent, so the run stopped close to the request and did not
  // work on to its end.
  EXPECT_LT(Percents.back(), 51);
  EXPECT_TRUE(std::is_sorted(Counts.begin(), Counts.end()));
  EXPECT_EQ(Pump.Calls, static_cast<int64_t>(Percents.size()));
}

TEST(LMAnalysis, OnlyTheLeftLegIsInputZeroAndDrivesTheProgress) {
  TTempFolder Dir;
  testsupport::WriteEmgScenario(Night(), Dir / "n.edf");
  double Last = 0;
  // The second signal of the recording is the only one added, so it becomes input 0 of the
  // analysis; input numbers follow the order of adding and not the place in the file.
  const auto R = RunLM(Dir / "n.edf", {"0:(1)"}, [&](TLMAnalysis& A) {
    A.OnProgress = [&](TCustomEDFSignalAnalysis&, int32_t, const std::string&, double Percent) { Last = Percent; };
  });
  ASSERT_TRUE(R->Ok);
  EXPECT_EQ(R->Analysis.Input(0).Label(), "EMG LAT");
  EXPECT_DOUBLE_EQ(Last, 100);
  // These are the bursts at 120, 140, 175 and 240 s.
  ASSERT_EQ(R->Analysis.EventCount(), 4);  // the left leg's bursts
  for (const TEventRow& Row : testsupport::EventRows(R->Analysis)) EXPECT_EQ(Row.Input, 0);
}

TEST(LMAnalysis, RefusesWhatItCannotAnalyse) {
  TTempFolder Dir;
  TEmgScenario S = Night("a.u.");
  testsupport::WriteEmgScenario(S, Dir / "au.edf");
  const auto NotVolts = RunLM(Dir / "au.edf", {"0:(0)"});
  EXPECT_FALSE(NotVolts->Ok);
  EXPECT_EQ(NotVolts->Analysis.Errors.GetText(), "Signal \"EMG RAT\" is not V calibrated\r\n");

  S = Night();
  // With records of 1 s the fourth ends at 4 s while the fifth starts at 10 s, which makes the
  // recording discontinuous.
  S.RecordOnsets = {0, 1, 2, 3, 10, 11};
  testsupport::WriteEmgScenario(S, Dir / "gap.edf");
  const auto Gap = RunLM(Dir / "gap.edf", {"0:(0)"});
  EXPECT_FALSE(Gap->Ok);
  EXPECT_EQ(Gap->Analysis.Errors.GetText(), std::string(AnalysisNotContinuousText) + "\r\n");

  // With neither a files list nor a signal, the run must report failure.
  TLMAnalysis Empty;
  EXPECT_FALSE(Empty.Run());
}

}  // namespace
}  // namespace quorvel

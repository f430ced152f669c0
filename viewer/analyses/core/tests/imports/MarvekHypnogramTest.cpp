// The hypnogram convertor against the stage values a scenario wrote: runs, epochs of any rate, values without
// an event or without a code, refused rates, and a public scoring written as a stage signal and read back.
#include "viewer/analyses/core/imports/MarvekHypnogram.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>

#include "AnalysisTestSupport.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "testkit/TempFolder.h"
#include "testkit/scenarios/StageScenarios.h"

namespace quorvel {
namespace {

using testsupport::TStageScenario;
using testsupport::TTempFolder;

// The comparison is exact, which works because the times used here are whole seconds. The
// defaulted operator also lets whole vectors be compared in one EXPECT_EQ.
struct TStageEvent {
  int32_t Code;
  double Onset;
  double Duration;
  bool operator==(const TStageEvent&) const = default;
};

// The list is declared before the convertor that is given a pointer to it: members are destroyed
// in reverse order, so the list outlives the convertor.
struct TConversion {
  std::unique_ptr<TEDFFilesList> List;
  TMarvekHypToEDFplusConvertor Convertor;
  bool Ok = false;
  std::vector<TStageEvent> Events;
};

// Runs the convertor the way the shell does: the file's signal 0 over the file's whole span.
std::unique_ptr<TConversion> Convert(const std::string& Path) {
  auto R = std::make_unique<TConversion>();
  R->List = testsupport::OpenList(Path);
  R->Convertor.SetFilesList(R->List.get());
  R->Convertor.AddFileSignal(0, 0);
  R->Convertor.SetStartDateTime(R->List->Files(0)->FileInfo().GetStartTime());
  R->Convertor.SetEndDateTime(R->List->Files(0)->FileInfo().GetEndTime());
  // The result is stored, not asserted, because the tests of refused input expect false here and
  // then read the error text.
  R->Ok = R->Convertor.Run();
  for (int32_t I = 0; I < R->Convertor.EventCount(); ++I) {
    const auto& E = R->Convertor.GetEvent(I);
    // Events are copied into plain values, with long double times narrowed to double, so that they
    // can be compared with a literal table.
    R->Events.push_back({E.Code(), static_cast<double>(E.Onset()), static_cast<double>(E.Duration())});
  }
  return R;
}

TEST(MarvekHypnogramConvertor, TurnsStageRunsIntoEvents) {
  struct TCase {
    const char* Name;
    std::vector<double> Stages;
    double RecordDuration;
    int SamplesPerRecord;
    std::vector<TStageEvent> Expected;
  };
  // Codes are 1000 plus the stage for 0 to 6, while 9 becomes 1007. In the first case two values
  // of 30 s give 0 to 60, three give 60 to 150, and the last starts at 150. A -1 makes no event
  // but its time still passes, so the second run of stage 1 starts at 90. At 2 Hz each sample
  // counts as a full second: four samples give events up to second 4, although the signal lasts 2
  // s.
  const TCase Cases[] = {
      {"runs at 1/30 Hz", {0, 0, 2, 2, 2, 5}, 30, 1, {{1000, 0, 60}, {1002, 60, 90}, {1005, 150, 30}}},
      {"-1 makes no event", {1, -1, -1, 1, 3}, 30, 1, {{1001, 0, 30}, {1001, 90, 30}, {1003, 120, 30}}},
      {"9 is the unscored stage, 6 movement time",
       {9, 9, 6, 4},
       30,
       1,
       {{1007, 0, 60}, {1006, 60, 30}, {1004, 90, 30}}},
      {"1 Hz gives 1-s epochs", {0, 0, 0, 5, 5, 2}, 1, 1, {{1000, 0, 3}, {1005, 3, 2}, {1002, 5, 1}}},
      {"2 Hz rounds to 1-s epochs", {2, 2, 3, 3}, 1, 2, {{1002, 0, 2}, {1003, 2, 2}}},
      {"20-s epochs", {1, 2, 2}, 20, 1, {{1001, 0, 20}, {1002, 20, 40}}},
      {"all -1 gives nothing", {-1, -1, -1}, 30, 1, {}},
      {"runs within and across records",
       {0, 0, 0, 0, 0, 0, 0, 2, 2, 2, 2, 2, 2, 2, 5},
       5,
       5,
       {{1000, 0, 7}, {1002, 7, 7}, {1005, 14, 1}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    TStageScenario S;
    S.Stages = C.Stages;
    S.RecordDuration = C.RecordDuration;
    S.SamplesPerRecord = C.SamplesPerRecord;
    testsupport::WriteStageScenario(S, Dir / "h.edf");
    const auto R = Convert(Dir / "h.edf");
    ASSERT_TRUE(R->Ok) << R->Convertor.Errors.GetText();
    EXPECT_EQ(R->Events, C.Expected);
    // The index -1 refers to no input, so the events are not tied to the hypnogram signal.
    for (int32_t I = 0; I < R->Convertor.EventCount(); ++I) EXPECT_EQ(R->Convertor.GetEvent(I).InputIndex(), -1);
  }
}

TEST(MarvekHypnogramConvertor, InvalidStagesAndRatesFailWithAMessageAndNothingEscapes) {
  struct TCase {
    const char* Name;
    std::vector<double> Stages;
    double RecordDuration;
    int SamplesPerRecord;
    std::string Error;
  };
  // The 8 stands in the last run, which no later value ends, so this case shows that the stage is
  // also checked when the input runs out. The 4-Hz case has valid stages and fails on its rate
  // alone; 2 Hz is still accepted above.
  const TCase Cases[] = {
      {"7 stops the conversion", {0, 7, 2, 2}, 30, 1, "Invalid sleep stage value\r\n"},
      {"8 in the last run", {0, 0, 8}, 30, 1, "Invalid sleep stage value\r\n"},
      {"4 Hz is no hypnogram",
       {0, 0, 0, 0, 1, 1, 1, 1},
       1,
       4,
       "Signal \"Hypnogram\" is not a hypnogram signal (sample rate 4 Hz)\r\n"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Dir;
    TStageScenario S;
    S.Stages = C.Stages;
    S.RecordDuration = C.RecordDuration;
    S.SamplesPerRecord = C.SamplesPerRecord;
    testsupport::WriteStageScenario(S, Dir / "h.edf");
    // Declared outside the macro because the result is needed after it. A bad stage must come back
    // as a false result with a message, not as an exception out of Run.
    std::unique_ptr<TConversion> R;
    ASSERT_NO_THROW(R = Convert(Dir / "h.edf"));
    EXPECT_FALSE(R->Ok);
    EXPECT_EQ(R->Convertor.Errors.GetText(), C.Error);
  }
}

TEST(MarvekHypnogramConvertor, NonFiniteAndHugeValuesAreInvalidStages) {
  // The signal is driven directly here, without a file or a convertor, since an EDF file stores
  // integer samples and could not carry a NaN or an infinity.
  TEDFCombiSignalArray Array;
  TMarvekHypnogramSignal Signal(Array);
  TDetectedEventList Events;
  Signal.SetEvents(&Events);
  for (const double Bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300}) {
    SCOPED_TRACE(Bad);
    // The same object is used again after each exception, so every pass must start with a reset;
    // 30 is the epoch length in seconds.
    Signal.Reset(30);
    const std::vector<double> Values = {0, Bad};
    EXPECT_THROW(Signal.ConvertSamples(Values), EConvertError);
  }
  // A hugely negative value is only "no stage"; -0.4 rounds to W, 5.5 to movement time; unequal values of one
  // stage make one run.
  Events.clear();
  // A new signal, so that no open run from the failed conversions can enter the result.
  TMarvekHypnogramSignal Fresh(Array);
  Fresh.SetEvents(&Events);
  Fresh.Reset(30);
  // The first value takes up 0 to 30 without an event, -0.4 stands at 30 and 5.5 at 60. The other
  // five all round to 2, so they make one run from 90 that lasts 5 x 30 = 150.
  const std::vector<double> Values = {-1e300, -0.4, 5.5, 2, 2.2, 2.2, 1.6, 2};
  Fresh.ConvertSamples(Values);
  // The last run has no different value after it to end it, so it has to be closed explicitly
  // before the events are counted.
  Fresh.CloseRun();
  ASSERT_EQ(Events.size(), 3U);
  EXPECT_EQ(Events[0]->Code(), 1000);
  EXPECT_EQ(Events[1]->Code(), 1006);
  EXPECT_EQ(Events[2]->Code(), 1002);
  EXPECT_EQ(Events[2]->Onset(), 90);
  EXPECT_EQ(Events[2]->Duration(), 150);
}

// Runs are scanned several values at a time: a change of stage, or a NaN, ends the run wherever it lies.
TEST(MarvekHypnogramConvertor, ARunEndsAtTheFirstDifferentValueWhereverItLies) {
  TEDFCombiSignalArray Array;
  // Change runs from 1 to 23, so both runs hold at least one value and the border falls at each
  // position inside and between the groups scanned together. With Change = 5 the first event lasts
  // 150 s and the second starts at 150.
  for (size_t Change = 1; Change < 24; ++Change) {
    SCOPED_TRACE(Change);
    std::vector<double> Values(24, 2);
    std::fill(Values.begin() + static_cast<std::ptrdiff_t>(Change), Values.end(), 3);
    TDetectedEventList Events;
    TMarvekHypnogramSignal Signal(Array);
    Signal.SetEvents(&Events);
    Signal.Reset(30);
    Signal.ConvertSamples(Values);
    Signal.CloseRun();
    ASSERT_EQ(Events.size(), 2U);
    EXPECT_EQ(Events[0]->Duration(), 30.0L * static_cast<long double>(Change));
    EXPECT_EQ(Events[1]->Code(), 1003);
    EXPECT_EQ(Events[1]->Onset(), 30.0L * static_cast<long double>(Change));

    Values.assign(24, 2);
    // A NaN is unequal to every number, yet both "less" and "greater" are false for it, so a scan
    // built on such comparisons could run past it. It therefore gets its own pass.
    Values[Change] = std::numeric_limits<double>::quiet_NaN();
    TMarvekHypnogramSignal WithNaN(Array);
    WithNaN.SetEvents(&Events);
    WithNaN.Reset(30);
    EXPECT_THROW(WithNaN.ConvertSamples(Values), EConvertError);
    // The exception leaves the run open with exactly the values before the NaN counted, which
    // shows where the scan stopped.
    EXPECT_EQ(WithNaN.RunLength(), static_cast<int32_t>(Change));
  }
}

TEST(MarvekHypnogramConvertor, NeedsExactlyOneInput) {
  TTempFolder Dir;
  TStageScenario S;
  S.Stages = {0, 1};
  testsupport::WriteStageScenario(S, Dir / "h.edf");
  const auto List = testsupport::OpenList(Dir / "h.edf");
  TMarvekHypToEDFplusConvertor None;
  None.SetFilesList(List.get());
  EXPECT_FALSE(None.Run());
  TMarvekHypToEDFplusConvertor Two;
  // The same signal is added twice: it is the number of inputs that counts, not whether they
  // differ.
  Two.SetFilesList(List.get());
  Two.AddFileSignal(0, 0);
  Two.AddFileSignal(0, 0);
  EXPECT_FALSE(Two.Run());
}

// The stage value of a sleep-stage text of the public scoring (the oracle's own table).
int StageOfText(const std::string& Text) {
  // Kept apart from the convertor's own codes so that the test does not check the convertor
  // against itself. An unknown text makes at() throw, which fails the test instead of writing a
  // wrong stage.
  static const std::map<std::string, int> Stages = {{"Sleep stage W", 0}, {"Sleep stage 1", 1}, {"Sleep stage 2", 2},
                                                    {"Sleep stage 3", 3}, {"Sleep stage 4", 4}, {"Sleep stage R", 5},
                                                    {"Sleep stage ?", 9}};
  return Stages.at(Text);
}

TEST(MarvekHypnogramConvertor, APublicScoringWrittenAsAStageSignalConvertsBackToItsAnnotations) {
  const std::string Source = QUORVEL_TESTDATA_DIR "/edf/sleepedf_SC4001EC-Hypnogram.edf";
  if (!std::filesystem::exists(Source)) GTEST_SKIP() << "no test recordings";
  const auto Scoring = testsupport::OpenList(Source);
  auto& Annotations = static_cast<TCustomEDFPlusFile*>(Scoring->Files(0))->Annotations();
  struct TScored {
    std::string Text;
    double Onset, Duration;
  };
  std::vector<TScored> Scored;
  std::map<std::string, int> Counts;
  for (int32_t I = 0; I < Annotations.Count(); ++I) {
    const TEDFPlusAnnotation* A = Annotations.Items(I);
    Scored.push_back({A->Text(), static_cast<double>(A->Onset()), static_cast<double>(A->Duration())});
    ++Counts[A->Text()];
  }
  // The seven counts below add up to 154, so no annotation has any other text.
  ASSERT_EQ(Scored.size(), 154U);
  EXPECT_EQ(Counts, (std::map<std::string, int>{{"Sleep stage W", 12},
                                                {"Sleep stage 1", 24},
                                                {"Sleep stage 2", 40},
                                                {"Sleep stage 3", 48},
                                                {"Sleep stage 4", 23},
                                                {"Sleep stage R", 6},
                                                {"Sleep stage ?", 1}}));
  TStageScenario S;
  for (const TScored& A : Scored) {
    // Each annotation must start where the stages collected so far end, 30 s per value. A gap or
    // an overlap in the scoring would otherwise shift all later onsets unnoticed.
    ASSERT_DOUBLE_EQ(A.Onset, 30.0 * static_cast<double>(S.Stages.size()));
    // An annotation of 120 s becomes four equal values. The division is cut to a whole number, so
    // a duration that is no multiple of 30 would show up at the next onset check.
    S.Stages.insert(S.Stages.end(), static_cast<size_t>(A.Duration / 30), StageOfText(A.Text));
  }
  TTempFolder Dir;
  testsupport::WriteStageScenario(S, Dir / "h.edf");
  const auto R = Convert(Dir / "h.edf");
  ASSERT_TRUE(R->Ok) << R->Convertor.Errors.GetText();
  // Equal neighbours merge into one event, so the counts can agree only because no two successive
  // annotations have the same stage.
  ASSERT_EQ(R->Events.size(), Scored.size());
  const std::map<std::string, int32_t> Codes = {
      {"Sleep stage W", 1000}, {"Sleep stage 1", 1001}, {"Sleep stage 2", 1002}, {"Sleep stage 3", 1003},
      {"Sleep stage 4", 1004}, {"Sleep stage R", 1005}, {"Sleep stage ?", 1007}};
  for (size_t I = 0; I < Scored.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(R->Events[I], (TStageEvent{Codes.at(Scored[I].Text), Scored[I].Onset, Scored[I].Duration}));
  }
}

}  // namespace
}  // namespace quorvel

// The hypnogram module: its epoch grid, the epochs built from stage annotations, the descriptions, a golden
// answers document of a hand-scored night in each scoring mode, and sleep times checked against a plain
// recomputation from random stage strings.
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReportsTestSupport.h"
#include "foundation/log/ApplicationLog.h"
#include "testkit/log/LogCapture.h"
#include "viewer/reports/framework/AnswersDocument.h"
#include "viewer/reports/sleep/SleepAnalysisXMLReportGenerator.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;

// A hypnogram module over a test file, outside any report.
struct THypnogram {
  explicit THypnogram(uint8_t ScoreSet = SleepScoreSetAll) : Module(nullptr) {
    Module.SetEDFFile(&Night.File);
    Module.SetSleepScoreSet(ScoreSet);
  }
  bool Run(long double Start, long double End) { return Module.SetPeriodAndExecute(Start, End); }

  TAnnotationFile Night;
  THypnogramModule Module;
};

TEST(HypnogramModule, EpochLengthAndGrid) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<long double>> Stages;  // onset, duration
    long double Start, End;
    bool Grid;
    int32_t Epoch;
    long double GridStart, GridEnd;
    int32_t NamedEpoch = 30;
  };
  const std::vector<TCase> Cases = {
      {"30-s stages", {{100, 30}, {130, 30}}, 107, 200, true, 30, 100, 220},
      {"30 and 60 s", {{100, 60}, {160, 30}}, 107, 200, true, 30, 100, 220},
      // The grid reaches back over the start: an event from 35 s on lies inside it.
      {"the first stage after the start", {{100, 30}}, 35, 200, true, 30, 10, 220},
      {"20-s stages", {{100, 20}, {120, 20}}, 107, 147, true, 20, 100, 160},
      // Within half a second of a grid line an edge lies on it; farther off, the grid reaches over its epoch.
      {"edges 27 ms before grid lines", {{100, 150}}, 129.973L, 219.973L, true, 30, 130, 220},
      {"edges 27 ms after grid lines", {{100, 150}}, 130.027L, 220.027L, true, 30, 130, 220},
      {"edges 0.6 s off grid lines", {{100, 150}}, 129.4L, 220.6L, true, 30, 100, 250},
      {"90-s stages become 30", {{100, 90}}, 107, 200, true, 30, 100, 220},
      // A period on grid lines keeps them; one that holds no epoch edge to edge has none.
      {"a period on grid lines", {{100, 90}}, 130, 160, true, 30, 130, 160},
      {"an empty period on a grid line", {{100, 90}}, 130, 130, true, 30, 130, 130},
      // The grid ends with the recording (6000 s): no epoch of it lies after the last sample.
      {"a period past the recording", {{5900, 90}}, 5850, 6100, true, 30, 5840, 5990},
      {"no stage annotation: no grid", {}, 107, 200, false, -1, NAN, NAN},
      {"20 and 30 s give 10, refused", {{100, 20}, {120, 30}}, 100, 200, false, -1, NAN, NAN},
      {"40 s refused", {{100, 40}}, 100, 200, false, -1, NAN, NAN},
      // A 20-s scoring written as runs of 40 s is read in the epoch the settings name.
      {"40-s runs, the settings naming 20", {{100, 40}, {140, 80}}, 100, 220, true, 20, 100, 220, 20},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    THypnogram H;
    H.Module.SetNamedEpoch(C.NamedEpoch);
    for (const auto& S : C.Stages) H.Night.Add(S[0], S[1], "Sleep stage 2");
    EXPECT_EQ(H.Run(C.Start, C.End), C.Grid);
    EXPECT_EQ(H.Module.Epoch(), C.Epoch);
    if (C.Grid) {
      EXPECT_EQ(H.Module.GridStart(), C.GridStart);
      EXPECT_EQ(H.Module.GridEnd(), C.GridEnd);
      EXPECT_EQ(H.Module.TIB(), static_cast<int32_t>(C.GridEnd - C.GridStart));
    } else {
      EXPECT_TRUE(std::isnan(H.Module.GridStart()));
      EXPECT_TRUE(std::isnan(H.Module.GridEnd()));
      // A refused grid fails the run before any epoch is counted.
      EXPECT_EQ(H.Module.TIB(), 0);
      EXPECT_EQ(H.Module.ErrorText().empty(), C.Stages.empty());
    }
  }
}

TEST(HypnogramModule, EpochsFromStageAnnotations) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::vector<long double>, const char*>> Notes;  // onset, duration; text
    long double Start, End;
    bool Built;
    std::string Epochs;
    const char* Error;
    std::string Note = "";
  };
  const std::vector<TCase> Cases = {
      {"clipped at both ends",
       {{{0, 120}, "Sleep stage W"}, {{120, 60}, "Sleep stage N2"}, {{180, 300}, "Sleep stage R@@scorer"}},
       60,
       240,
       true,
       "WW22RR",
       ""},
      // The later stage counts where stages overlap, and the module says where that was.
      {"later annotations overwrite earlier ones",
       {{{0, 150}, "Sleep stage 2"}, {{30, 30}, "Movement time"}, {{90, 30}, "Sleep stage ?"}},
       0,
       150,
       true,
       "2M2?2",
       "",
       "2 sleep stages in night.edf overlap the stage before them, the first at 00:00:30 into the recording: the "
       "later stage counts where they overlap."},
      {"stages in other programs' letter case",
       {{{0, 30}, "SLEEP STAGE W"}, {{30, 30}, "sleep stage n1"}, {{60, 30}, "Sleep Stage 2@@jd"}},
       0,
       90,
       true,
       "W12",
       ""},
      {"epochs no stage covers stay unscored; other texts count as unscored",
       {{{0, 30}, "Sleep stage 3"}, {{60, 30}, "Sleep stage N3"}, {{90, 30}, "Sleep stage 4"}},
       0,
       150,
       true,
       "3 34 ",
       ""},
      // Refusals name the file and the place.
      {"an onset off the grid",
       {{{0, 30}, "Sleep stage W"}, {{45, 30}, "Sleep stage 1"}},
       0,
       90,
       false,
       "WWW",
       "Sleep score not aligned to epoch: the sleep stage at 00:00:45 into the recording in night.edf lies off the "
       "30-s epochs that start at 00:00:00."},
      {"a duration that is no whole number of seconds",
       {{{0, 30.5L}, "Sleep stage W"}},
       0,
       90,
       false,
       "",
       "Sleep score duration is not an integer value: the sleep stage at 00:00:00 into the recording in night.edf "
       "lasts 30.5 s."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    THypnogram H;
    for (const auto& [Span, Text] : C.Notes) H.Night.Add(Span[0], Span[1], Text);
    EXPECT_EQ(H.Run(C.Start, C.End), C.Built);
    if (C.Built) {
      EXPECT_EQ(H.Module.Epochs(), C.Epochs);
    }
    // A refusal says what can be done too.
    const std::string Error = C.Error;
    EXPECT_EQ(H.Module.ErrorText(), Error.empty() ? Error : Error + " " + SleepStageRefusalAdvice("night.edf"));
    EXPECT_EQ(H.Module.StageNote(), C.Note);
  }
  // The score set decides which stage texts are taken: without any, nothing is built.
  THypnogram RK(SleepScoreSetRK);
  RK.Night.Add(0, 60, "Sleep stage N2");
  EXPECT_FALSE(RK.Run(0, 60));
  THypnogram AASM(SleepScoreSetAASM);
  AASM.Night.Add(0, 30, "Sleep stage N2");
  AASM.Night.Add(30, 30, "Sleep stage 2");
  ASSERT_TRUE(AASM.Run(0, 60));
  EXPECT_EQ(AASM.Module.Epochs(), "2 ");
}

TEST(HypnogramModule, DescriptionsFollowTheSwitchesAndScoringMode) {
  struct TCase {
    uint8_t Mode;
    bool Switches;
    const char *SO, *TSP, *TST;
  };
  const std::vector<TCase> Cases = {
      {0, false, "Sleep Onset. First epoch with stage 2,3,4 or REM",
       "Total Sleep Period. From SO till last epoch with stage 2,3,4 or REM",
       "Total Sleep Time. All epochs with stage 2,3,4 or REM"},
      {0, true, "Sleep Onset. First epoch with stage 1,2,3,4 or REM",
       "Total Sleep Period. From SO till last epoch with stage 1,2,3,4 or REM",
       "Total Sleep Time. All epochs with stage 1,2,3,4 or REM"},
      {1, false, "Sleep Onset. First epoch with stage N2,N3 or REM",
       "Total Sleep Period. From SO till last epoch with stage N2,N3 or REM",
       "Total Sleep Time. All epochs with stage N2,N3 or REM"},
      {1, true, "Sleep Onset. First epoch with stage N1,N2,N3 or REM",
       "Total Sleep Period. From SO till last epoch with stage N1,N2,N3 or REM",
       "Total Sleep Time. All epochs with stage N1,N2,N3 or REM"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Mode) + (C.Switches ? " on" : " off"));
    THypnogramModule M(nullptr);
    M.SetScoringMode(C.Mode);
    M.SetSleepOnsetIncludesStage1(C.Switches);
    M.SetTSPIncludesStage1(C.Switches);
    M.SetTSTIncludesStage1(C.Switches);
    TNameValueLines Lines;
    ASSERT_TRUE(M.GetParameterDescriptions(Lines));
    ASSERT_EQ(Lines.Count(), 7);
    EXPECT_EQ(Lines.Values("SO"), C.SO);
    EXPECT_EQ(Lines.Values("TSP"), C.TSP);
    EXPECT_EQ(Lines.Values("TST"), C.TST);
    EXPECT_EQ(Lines.Name(6), "WASO");
    EXPECT_EQ(Lines.Values("TIB"), "Time In Bed. Time the patient spend in bed (=report period)");
  }
}

// The answers document of a hand-scored night of 20 epochs run over 7 .. 590 s: the grid runs from 0 to 600 s,
// so the "Report" answers are 22:00:00 and 22:10:00 on 2024-01-01. Counted by hand from the stage string
// (W, W, 1, 2, 2, 3, 4, R, W, 2, 2, R, R, unscored, 2, W, W, 1, W, W; AASM: stage 3 in place of 4) with
// stage 1 counting everywhere, as the report sets it: sleep onset epoch 2, last sleep epoch 17, 12 sleep epochs.
std::string GoldenNight(bool AASM) {
  const std::string Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<answers>";
  const auto A = [](const char* Id, const char* Type, const std::string& Value) {
    return std::string("<answer Id=\"") + Id + "\" Type=\"" + Type + "\" Value=\"" + Value + "\"/>";
  };
  const std::string Stages = AASM ? "N1,N2,N3 or REM" : "1,2,3,4 or REM";
  std::string Doc = Head + "<category Name=\"Report\">" +
                    A("20081021_Report_Start", "datetime", "45292.9166666666667") +
                    A("20081021_Report_End", "datetime", "45292.9236111111111") +
                    A("20091029_Report_Duration", "datetime", "600") + "</category>";
  Doc += "<category Name=\"Descriptions\">" + A("SO", "string", "Sleep Onset. First epoch with stage " + Stages) +
         A("TIB", "string", "Time In Bed. Time the patient spend in bed (=report period)") +
         A("TSP", "string", "Total Sleep Period. From SO till last epoch with stage " + Stages) +
         A("TST", "string", "Total Sleep Time. All epochs with stage " + Stages) +
         A("SOLAT", "string", "Sleep Onset LATency. Time from Sleep Mark till SO") +
         A("REMLAT", "string", "REM LATency. Time from SOLAT till first stage R") +
         A("WASO", "string", "Wake After Sleep Onset. All epochs W from SO till lights on") + "</category>";
  Doc += "<category Name=\"PSG_Hypnogram\">" + A("20081021_PSGHyp_AnalysisStart", "datetime", "45292.9166666666667") +
         A("20081021_PSGHyp_AnalysisEnd", "datetime", "45292.9236111111111") +
         A("20081021_PSGHyp_EpochDuration", "integer", "30") + A("20081021_PSGHyp_TST", "integer", "360") +
         A("20081021_PSGHyp_TSP", "integer", "480") + A("20081021_PSGHyp_TIB", "integer", "600") +
         A("20081021_PSGHyp_SOLAT", "integer", "60") + A("20081021_PSGHyp_REMLAT", "integer", "150") +
         A("20100116_PSGHyp_WASO", "integer", "150") + A("PSGHyp_EpochNote", "string", "") +
         A("20081021_PSGHyp_Count_SleepStage", "string", AASM ? "[7,2,5,2,0,3,0,0,1]" : "[7,2,5,1,1,3,0,0,1]") +
         A("20081021_PSGHyp_TSP_StagesCount", "string", AASM ? "[3,2,5,2,0,3,0,0,1]" : "[3,2,5,1,1,3,0,0,1]") +
         A("20081021_PSGHyp_Count_StageShifts", "string",
           std::string("[[3,2,1,0,0,0,0,0,0][1,0,1,0,0,0,0,0,0][1,0,2,1,0,1,0,0,0]") +
               (AASM ? "[0,0,0,1,0,1,0,0,0][0,0,0,0,0,0,0,0,0]" : "[0,0,0,0,1,0,0,0,0][0,0,0,0,0,1,0,0,0]") +
               "[1,0,0,0,0,1,0,0,1][0,0,0,0,0,0,0,0,0][0,0,0,0,0,0,0,0,0][0,0,1,0,0,0,0,0,0]]") +
         A("20081021_PSGHyp_TSP_TstageW", "integer", "90") + A("20081021_PSGHyp_TSP_Tstage1", "integer", "60") +
         A("20081021_PSGHyp_TSP_Tstage2", "integer", "150") +
         A("20081021_PSGHyp_TSP_Tstage3", "integer", AASM ? "60" : "30") +
         A("20081021_PSGHyp_TSP_Tstage4", "integer", AASM ? "0" : "30") +
         A("20081021_PSGHyp_TSP_TstageSW", "integer", "60") + A("20081021_PSGHyp_TSP_TstageREM", "integer", "90") +
         A("20081021_PSGHyp_TSP_TstageMovement", "integer", "0") +
         A("20081021_PSGHyp_TSP_TstageUnknown", "integer", "30") +
         A("20081021_PSGHyp_Count_ShiftStage2toW", "integer", "1") +
         A("20081021_PSGHyp_Count_ShiftStage3toW", "integer", "0") +
         A("20081021_PSGHyp_Count_ShiftStage4toW", "integer", "0") +
         A("20081021_PSGHyp_Count_ShiftStageSWtoW", "integer", "0") +
         A("20081021_PSGHyp_Count_ShiftStageREMtoW", "integer", "1") + "</category></answers>\n";
  return Doc;
}

TEST(HypnogramModule, GoldenAnswersOfAScoredNight) {
  for (bool AASM : {false, true}) {
    SCOPED_TRACE(AASM ? "AASM" : "R&K");
    TAnnotationFile Night;
    Night.AddStages(AASM ? "WWabbccRWbbRR bWWaWW" : "WW12234RW22RR 2WW1WW");
    TEDFplusSleepAnalysisXMLReportGenerator Generator;
    Generator.SetEDFFile(&Night.File);
    // A module before the hypnogram writes the "Report" answers, over the grid span it was given.
    Generator.ModuleList().Add(std::make_unique<TCustomEDFplusAnalysisModule>(&Generator.ModuleList()));
    auto* Hypnogram = static_cast<THypnogramModule*>(
        Generator.ModuleList().Add(std::make_unique<THypnogramModule>(&Generator.ModuleList())));
    Hypnogram->SetSleepOnsetIncludesStage1(true);
    Hypnogram->SetTSPIncludesStage1(true);
    Hypnogram->SetTSTIncludesStage1(true);
    Hypnogram->SetScoringMode(AASM ? 1 : 0);
    ASSERT_TRUE(Generator.Run(7, 590));
    EXPECT_EQ(Generator.Document().GetXML(), GoldenNight(AASM));
    EXPECT_TRUE(ValidateAnswersDocument(&Generator.Document()));
  }
}

// The values of a stage string worked out directly from the definitions: one character per epoch of "W1234RM? ".
struct TSleepTimes {
  // Without sleep there is no onset: its latency is -1, as REM latency and WASO.
  int32_t TST = 0, TSP = 0, SOLAT = -1, REMLAT = -1, WASO = -1;
  std::vector<int32_t> BeforeOnset = std::vector<int32_t>(9), AfterSleep = std::vector<int32_t>(9);
  std::vector<std::vector<int32_t>> Shifts = std::vector<std::vector<int32_t>>(9, std::vector<int32_t>(9));
};

TSleepTimes Recompute(const std::string& S, int32_t Epoch, bool TST1, bool Onset1, bool TSP1) {
  const std::string Classes = "W1234RM? ";
  const auto Class = [&Classes](char C) { return static_cast<int32_t>(Classes.find(C)); };
  const auto IsSleep = [](char C, bool With1) {
    return C == '2' || C == '3' || C == '4' || C == 'R' || (With1 && C == '1');
  };
  const auto N = static_cast<int32_t>(S.size());
  int32_t Onset = -1, Last = -1, Sleep = 0, FirstREM = -1;
  for (int32_t I = 0; I < N; ++I) {
    if (Onset < 0 && IsSleep(S[I], Onset1)) Onset = I;
    if (IsSleep(S[I], TSP1)) Last = I;
    if (IsSleep(S[I], TST1)) ++Sleep;
    if (FirstREM < 0 && S[I] == 'R') FirstREM = I;
  }
  TSleepTimes T;
  for (int32_t I = 0; I < N; ++I) {
    if (Onset < 0 || I < Onset) ++T.BeforeOnset[Class(S[I])];
    if (Last >= 0 && I > Last) ++T.AfterSleep[Class(S[I])];
    if (I > 0) ++T.Shifts[Class(S[I - 1])][Class(S[I])];
  }
  T.TST = Sleep * Epoch;
  if (T.TST > 0) {
    T.SOLAT = Onset * Epoch;
    T.TSP = (Last + 1 - Onset) * Epoch;
    if (FirstREM >= 0) T.REMLAT = (FirstREM - Onset) * Epoch;
    int32_t Wake = 0;
    for (int32_t I = std::max(Onset, 0); Onset >= 0 && I < N; ++I) Wake += S[I] == 'W';
    T.WASO = Wake * Epoch;
  }
  return T;
}

// REM at sleep onset is a latency of 0 wherever the onset lies, also in the grid's first epoch (a split period that
// begins in REM); -1 means that the period holds no REM at all.
TEST(HypnogramModule, REMAtSleepOnsetHasALatencyOfZero) {
  struct TCase {
    const char* Stages;
    int32_t REMLAT;
  };
  for (const TCase& C : {TCase{"RR22W", 0}, TCase{"WRR22", 0}, TCase{"W22R", 60}, TCase{"W222W", -1}}) {
    SCOPED_TRACE(C.Stages);
    THypnogram H;
    H.Night.AddStages(C.Stages);
    H.Module.SetTSTIncludesStage1(true);
    H.Module.SetSleepOnsetIncludesStage1(true);
    H.Module.SetTSPIncludesStage1(true);
    ASSERT_TRUE(H.Run(0, 30.0L * static_cast<long double>(std::string(C.Stages).size())));
    EXPECT_EQ(H.Module.REMLAT(), C.REMLAT);
  }
}

TEST(HypnogramModule, SleepTimesMatchARecomputationFromTheStageString) {
  std::mt19937 Random(20241215);
  const std::string Alphabet = "W1234RM? ";
  for (int Round = 0; Round < 150; ++Round) {
    const int32_t Epoch = Random() % 3 == 0 ? 20 : 30;
    std::string Stages(1 + Random() % 40, ' ');
    // One draw after the other, so that every build draws the same nights.
    for (char& C : Stages) {
      const bool Staged = C == ' ' && Random() % 4 == 0;
      C = Alphabet[Random() % (Staged ? 6 : Alphabet.size())];
    }
    const bool TST1 = Random() % 2 == 0, Onset1 = Random() % 2 == 0, TSP1 = Random() % 2 == 0;
    SCOPED_TRACE("\"" + Stages + "\" epoch " + std::to_string(Epoch) + (TST1 ? " TST1" : "") + (Onset1 ? " SO1" : "") +
                 (TSP1 ? " TSP1" : ""));
    // Runs of one stage become one annotation; stages 1-3 are written in either scoring's text.
    THypnogram H;
    for (size_t I = 0; I < Stages.size();) {
      size_t J = I;
      while (J < Stages.size() && Stages[J] == Stages[I]) ++J;
      std::string Text = TAnnotationFile::StageText(Stages[I]);
      if (Stages[I] >= '1' && Stages[I] <= '3' && Random() % 2 == 0)
        Text = TAnnotationFile::StageText(static_cast<char>(Stages[I] - '1' + 'a'));
      if (!Text.empty())
        H.Night.Add(static_cast<long double>(I) * Epoch, static_cast<long double>(J - I) * Epoch, Text);
      I = J;
    }
    H.Module.SetTSTIncludesStage1(TST1);
    H.Module.SetSleepOnsetIncludesStage1(Onset1);
    H.Module.SetTSPIncludesStage1(TSP1);
    const bool Scored = Stages.find_first_not_of(' ') != std::string::npos;
    // A grid of 20-s epochs needs a stage annotation whose length shows it.
    const long double End = static_cast<long double>(Stages.size()) * Epoch;
    const bool Ran = H.Run(0, End);
    if (!Scored) {
      EXPECT_FALSE(Ran);
      continue;
    }
    if (Epoch == 20 && H.Module.Epoch() != 20) continue;  // runs of 60 s or 120 s read as 30-s epochs
    ASSERT_TRUE(Ran);
    ASSERT_EQ(H.Module.Epochs(), Stages);
    const TSleepTimes T = Recompute(Stages, Epoch, TST1, Onset1, TSP1);
    EXPECT_EQ(H.Module.TST(), T.TST);
    EXPECT_EQ(H.Module.TSP(), T.TSP);
    EXPECT_EQ(H.Module.SOLAT(), T.SOLAT);
    EXPECT_EQ(H.Module.REMLAT(), T.REMLAT);
    EXPECT_EQ(H.Module.WASO(), T.WASO);
    EXPECT_EQ(H.Module.TIB(), static_cast<int32_t>(End));
    EXPECT_EQ(std::vector<int32_t>(H.Module.StageCountBeforeSO().begin(), H.Module.StageCountBeforeSO().end()),
              T.BeforeOnset);
    EXPECT_EQ(std::vector<int32_t>(H.Module.StageCountAfterTSP().begin(), H.Module.StageCountAfterTSP().end()),
              T.AfterSleep);
    for (size_t K = 0; K < 9; ++K) {
      EXPECT_EQ(std::vector<int32_t>(H.Module.StageShifts()[K].begin(), H.Module.StageShifts()[K].end()), T.Shifts[K]);
    }
  }
}

// A module of a sleep report that records the hypnogram it was given and the period it ran over.
class TSleepProbe : public TCustomSleepModule {
 public:
  explicit TSleepProbe(TCustomEDFplusAnalysisModuleList* List) : TCustomSleepModule(List) {}
  bool Execute() override {
    if (!TCustomSleepModule::Execute()) return false;
    Seen.push_back(HypnogramModule());
    Periods.push_back({PeriodStart(), PeriodEnd()});
    if (Raise) throw EQuorvel("probe broke");
    return !Fail;
  }
  bool Fail = false;
  bool Raise = false;
  std::vector<TCustomHypnogramModule*> Seen;
  std::vector<std::pair<long double, long double>> Periods;
};

TEST(SleepReportGenerator, HypnogramFirstFailuresLoggedExceptionsEndThePeriod) {
  testsupport::TLogCapture Log;
  ApplicationLog().SetCategories(lcProgress | lcException | lcObjectCheck);
  TAnnotationFile Night;
  Night.AddStages("WW22R", 100);
  TEDFplusSleepAnalysisXMLReportGenerator Generator;
  Generator.SetEDFFile(&Night.File);
  TCustomEDFplusAnalysisModuleList& List = Generator.ModuleList();
  auto* First = static_cast<TSleepProbe*>(List.Add(std::make_unique<TSleepProbe>(&List)));
  auto* Hypnogram = static_cast<THypnogramModule*>(List.Add(std::make_unique<THypnogramModule>(&List)));
  auto* Failing = static_cast<TSleepProbe*>(List.Add(std::make_unique<TSleepProbe>(&List)));
  auto* Last = static_cast<TSleepProbe*>(List.Add(std::make_unique<TSleepProbe>(&List)));
  Failing->Fail = true;

  // The hypnogram ran first: the others see it and run over its grid (every epoch the period reaches into); a
  // failing one stops nothing.
  EXPECT_FALSE(Generator.Run(120, 200));
  EXPECT_FALSE(Generator.HasRun());
  for (TSleepProbe* P : {First, Failing, Last}) {
    ASSERT_EQ(P->Seen.size(), 1U);
    EXPECT_EQ(P->Seen[0], Hypnogram);
    EXPECT_EQ(P->Periods[0].first, 100);
    EXPECT_EQ(P->Periods[0].second, 220);
  }
  EXPECT_TRUE(
      Log.Contains("TEDFplusSleepAnalysisXMLReportGenerator.DoAnalysis: Calculation error (Module TSleepProbe)"));
  EXPECT_TRUE(Log.Contains("Module: ClasName=TSleepProbe"));
  EXPECT_EQ(Generator.Failures(), std::vector<std::string>{"A part of the report could not be computed"});

  // A period without stages has the epochs of the file's grid, none of them scored: no sleep is scored there,
  // which is no failure.
  Failing->Fail = false;
  EXPECT_TRUE(Generator.Run(300, 400));
  EXPECT_TRUE(Generator.Failures().empty());
  EXPECT_EQ(Last->Periods.back().first, 280);
  EXPECT_EQ(Last->Periods.back().second, 400);
  EXPECT_EQ(Hypnogram->Epochs(), "    ");
  EXPECT_EQ(Hypnogram->TST(), 0);
  EXPECT_EQ(Hypnogram->SOLAT(), -1);

  // An exception ends the period: the modules after it do not run.
  Failing->Raise = true;
  const size_t Before = Last->Periods.size();
  EXPECT_FALSE(Generator.Run(120, 200));
  EXPECT_EQ(Last->Periods.size(), Before);
  EXPECT_TRUE(Log.Contains("probe broke"));
  EXPECT_EQ(Generator.Failures(), std::vector<std::string>{"A part of the report could not be computed: probe broke"});
}

// A split mark divides at the epoch edge at or before it; one that would cut a period without an epoch (in the
// first epoch, at the report's start or end, a second one in the epoch of the mark before) cuts nothing.
TEST(SleepReportGenerator, SplitMarksCutNoEmptyPeriod) {
  using TSpans = std::vector<std::pair<long double, long double>>;
  const struct {
    const char* Name;
    std::vector<long double> Marks;
    TSpans Splits;
  } Cases[] = {
      {"a mark in the first epoch", {10}, {}},
      {"a mark at the report's start", {0}, {}},
      {"a mark at the report's end", {300}, {}},
      {"two marks in one epoch", {95, 110}, {{0, 90}, {90, 300}}},
      {"a mark 0.3 s before an edge and one on it", {119.7L, 120}, {{0, 120}, {120, 300}}},
      {"a mark in the first epoch, two in one epoch and one in the last",
       {5, 150, 151, 290},
       {{0, 150}, {150, 270}, {270, 300}}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TAnnotationFile Night;
    Night.AddStages("WW22RR22WW");
    for (const long double Mark : Case.Marks) Night.Add(Mark, 0, "Split report");
    TEDFplusSleepAnalysisXMLReportGenerator Generator;
    Generator.SetEDFFile(&Night.File);
    TCustomEDFplusAnalysisModuleList& List = Generator.ModuleList();
    List.Add(std::make_unique<THypnogramModule>(&List));
    auto* Probe = static_cast<TSleepProbe*>(List.Add(std::make_unique<TSleepProbe>(&List)));
    ASSERT_TRUE(Generator.Run(0, 300)) << Generator.FailureText("; ");
    EXPECT_EQ(Generator.PeriodCount(), Case.Splits.empty() ? 1 : static_cast<int32_t>(Case.Splits.size()) + 1);
    EXPECT_EQ(TSpans(Probe->Periods.begin() + 1, Probe->Periods.end()), Case.Splits);
  }
}

// Stages that fit no epoch grid fail the report with the hypnogram module's reason; the other modules still run.
// Stages without a duration and overlapping ones are named as such, with the file, the first and the count.
TEST(SleepReportGenerator, StagesThatFitNoGridFailTheReportWithTheReason) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<long double>> Stages;  // onset, duration
    std::string Reason;
    std::string Note = "";
  };
  const std::string Rule = " into the recording: the later stage counts where they overlap.";
  const std::string NoEpoch = "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at ";
  const std::vector<TCase> Cases{
      {"a stage of 29.5 s among 30-s stages",
       {{0, 30}, {30, 29.5L}, {60, 30}},
       "Sleep score duration is not an integer value: the sleep stage at 00:00:30 into the recording in night.edf "
       "lasts 29.5 s."},
      {"a stage off the grid",
       {{0, 30}, {45, 30}},
       "Sleep score not aligned to epoch: the sleep stage at 00:00:45 into the recording in night.edf lies off the "
       "30-s epochs that start at 00:00:00."},
      {"25-s stages", {{0, 25}, {25, 25}}, NoEpoch + "00:00:00 into the recording in night.edf lasts 25 s."},
      {"stages without a duration",
       {{0, 0}, {30, 0}, {60, 0}},
       "3 sleep stages in night.edf have no duration, the first at 00:00:00 into the recording."},
      // Overlapping stages are read as the later one; these fit no epoch grid besides, and the note says where
      // they overlap.
      {"45-s stages on a 30-s grid",
       {{0, 45}, {30, 45}, {60, 45}},
       NoEpoch + "00:00:00 into the recording in night.edf lasts 45 s.",
       "2 sleep stages in night.edf overlap the stage before them, the first at 00:00:30" + Rule},
      {"a second stage inside an epoch",
       {{0, 30}, {30, 30}, {40, 10}, {60, 30}},
       NoEpoch + "00:00:40 into the recording in night.edf lasts 10 s.",
       "A sleep stage in night.edf overlaps the stage before it, at 00:00:40" + Rule},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TAnnotationFile Night;
    for (const auto& S : C.Stages) Night.Add(S[0], S[1], "Sleep stage 2");
    TEDFplusSleepAnalysisXMLReportGenerator Generator;
    Generator.SetEDFFile(&Night.File);
    TCustomEDFplusAnalysisModuleList& List = Generator.ModuleList();
    List.Add(std::make_unique<THypnogramModule>(&List));
    auto* Other = static_cast<TSleepProbe*>(List.Add(std::make_unique<TSleepProbe>(&List)));
    EXPECT_FALSE(Generator.Run(0, 90));
    EXPECT_FALSE(Generator.HasRun());
    EXPECT_EQ(Generator.Failures(), std::vector<std::string>{"The sleep stages could not be computed: " + C.Reason +
                                                             " " + SleepStageRefusalAdvice("night.edf")});
    EXPECT_EQ(Generator.Notes(), C.Note.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Note});
    EXPECT_EQ(Other->Periods.size(), 1U);
  }
  // Overlapping stages on the epoch grid: the report is made with the later stage, and the note is said once per
  // run, also over split periods.
  TAnnotationFile Night;
  Night.Add(0, 60, "Sleep stage 2");
  Night.Add(30, 30, "Sleep stage R");
  Night.Add(60, 30, "Sleep stage 2");
  Night.Add(60, 0, "Split report");
  TEDFplusSleepAnalysisXMLReportGenerator Generator;
  Generator.SetEDFFile(&Night.File);
  TCustomEDFplusAnalysisModuleList& List = Generator.ModuleList();
  List.Add(std::make_unique<THypnogramModule>(&List));
  for (int32_t Run = 0; Run < 2; ++Run) {
    ASSERT_TRUE(Generator.Run(0, 90)) << Generator.FailureText("; ");
    EXPECT_EQ(Generator.PeriodCount(), 3);
    EXPECT_EQ(Generator.Notes(),
              std::vector<std::string>{"A sleep stage in night.edf overlaps the stage before it, at 00:00:30" + Rule});
  }
}

}  // namespace
}  // namespace quorvel

// The leg-movement module: movements by stage and sleep window, periodic sequences (also against a brute-force
// search), the interval histogram and its step curve, the values without a hypnogram, the descriptions and the
// answers; the module list keeps its histogram module.
#include "viewer/reports/sleep/LMAnalysisModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ReportsTestSupport.h"
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"
#include "viewer/reports/info/HistogramModules.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;

// A leg-movement module over a test file, with a hypnogram module of a stage string when one is given.
struct TLMRun {
  explicit TLMRun(const std::string& Stages = "", int64_t Records = 200)
      : Night(Records), Hypnogram(nullptr), Module(nullptr) {
    Hypnogram.SetEDFFile(&Night.File);
    Module.SetEDFFile(&Night.File);
    Module.SetDocument(&Document);
    Night.AddStages(Stages);
    WithHypnogram = !Stages.empty();
  }
  void Movements(const std::vector<long double>& Onsets, long double Duration = 1) {
    for (const long double Onset : Onsets) Night.Add(Onset, Duration, "Limb movement");
  }
  bool Run(long double Start, long double End) {
    if (WithHypnogram) {
      EXPECT_TRUE(Hypnogram.SetPeriodAndExecute(Start, End));
      Module.SetHypnogramModule(&Hypnogram);
    }
    return Module.SetPeriodAndExecute(Start, End);
  }
  std::string Answer(const std::string& Id) {
    TXMLNode Node = Document.SelectSingleNode("//answer[@Id='" + Id + "']", nullptr);
    return Node != nullptr ? Document.GetAttributeValue(Node, "Value", "") : "<none>";
  }

  TAnnotationFile Night;
  THypnogramModule Hypnogram;
  TLMAnalysisModule Module;
  TXMLTree Document;
  bool WithHypnogram = false;
};

TEST(LMAnalysisModule, PeriodicSequences) {
  struct TCase {
    const char* Name;
    std::vector<long double> Onsets;
    int32_t PLM;
    std::vector<int32_t> Firsts, Lasts;
  };
  const std::vector<TCase> Cases = {
      {"four at 20-s intervals", {0, 20, 40, 60}, 4, {0}, {3}},
      {"three are too few", {0, 20, 40}, 0, {}, {}},
      {"a 100-s gap splits two sequences", {0, 20, 40, 60, 160, 180, 200, 220}, 8, {0, 4}, {3, 7}},
      {"4 s is too short a link", {0, 20, 40, 44, 64, 84, 104}, 4, {3}, {6}},
      {"90 s links, 90.5 s does not", {0, 90, 180, 270, 360.5}, 4, {0}, {3}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TLMRun R;
    R.Movements(C.Onsets);
    ASSERT_TRUE(R.Run(0, 1000));
    EXPECT_EQ(R.Module.PLM().Count[LMCategoryTIB], C.PLM);
    EXPECT_EQ(R.Module.ILM().Count[LMCategoryTIB], static_cast<int32_t>(C.Onsets.size()) - C.PLM);
    // The flags of the last search (the periodicity's, with 10 to 90 s) agree here.
    std::vector<int32_t> Firsts, Lasts;
    for (size_t I = 0; I < R.Module.Movements().size(); ++I) {
      if (R.Module.Movements()[I]->FirstOfSequence) Firsts.push_back(static_cast<int32_t>(I));
      if (R.Module.Movements()[I]->LastOfSequence) Lasts.push_back(static_cast<int32_t>(I));
    }
    EXPECT_EQ(Firsts, C.Firsts);
    EXPECT_EQ(Lasts, C.Lasts);
  }
}

// Maximal runs of links (both onsets in the window, interval within the bounds) of at least MinCount
// movements, written straight from that definition: the first and last movement of each.
std::vector<std::pair<int32_t, int32_t>> BruteForceSequences(const std::vector<long double>& Onsets,
                                                             long double WindowStart, long double WindowEnd,
                                                             int32_t MinCount, long double MinInterval,
                                                             long double MaxInterval) {
  const auto In = [&](size_t I) { return WindowStart <= Onsets[I] && Onsets[I] <= WindowEnd; };
  std::vector<bool> Link(Onsets.size(), false);
  for (size_t J = 0; J + 1 < Onsets.size(); ++J) {
    const long double D = Onsets[J + 1] - Onsets[J];
    Link[J] = In(J) && In(J + 1) && MinInterval <= D && D <= MaxInterval;
  }
  std::vector<std::pair<int32_t, int32_t>> Result;
  for (size_t A = 0; A < Link.size();) {
    if (!Link[A]) {
      ++A;
      continue;
    }
    size_t B = A;
    while (B + 1 < Link.size() && Link[B + 1]) ++B;
    if (static_cast<int32_t>(B - A + 2) >= MinCount) Result.emplace_back(A, B + 1);
    A = B + 1;
  }
  return Result;
}

TEST(LMAnalysisModule, FindSequencesMatchesABruteForceSearch) {
  std::mt19937 Random(20241215);
  for (int Round = 0; Round < 120; ++Round) {
    // 40 epochs of wake and stage 2; the sleep window runs from the first sleep epoch to the end of the last.
    std::string Stages(40, 'W');
    for (char& S : Stages) S = Random() % 3 == 0 ? 'W' : '2';
    const size_t FirstSleep = Stages.find('2');
    const size_t LastSleep = Stages.rfind('2');
    std::vector<long double> Onsets;
    long double T = static_cast<long double>(Random() % 50);
    while (T < 1150) {
      Onsets.push_back(T);
      T += static_cast<long double>(Random() % 1300) / 10;  // 0 to 129.9 s
    }
    const int32_t MinCount = 2 + static_cast<int32_t>(Random() % 4);
    const long double MinInterval = static_cast<long double>(Random() % 20);
    const long double MaxInterval = MinInterval + static_cast<long double>(Random() % 100);
    const int32_t Type = static_cast<int32_t>(Random() % 2);
    SCOPED_TRACE("round " + std::to_string(Round) + " stages " + Stages + " type " + std::to_string(Type));
    TLMRun R(Stages);
    R.Movements(Onsets);
    ASSERT_TRUE(R.Run(0, 1200));
    ASSERT_EQ(R.Module.Movements().size(), Onsets.size());
    long double Start = 0, End = 1200;
    if (Type == 1 && FirstSleep != std::string::npos) {
      Start = static_cast<long double>(FirstSleep) * 30;
      End = static_cast<long double>(LastSleep + 1) * 30;
    } else if (Type == 1) {
      // No sleep at all: the window is the empty one after the last sleep epoch, none.
      Start = End = -1;
    }
    const auto Found = R.Module.FindSequences(Type, MinCount, MinInterval, MaxInterval);
    ASSERT_TRUE(Found.has_value());
    if (Start < 0) continue;
    std::vector<int32_t> Expected;
    std::vector<bool> Firsts(Onsets.size(), false), Lasts(Onsets.size(), false);
    for (const auto& [First, Last] : BruteForceSequences(Onsets, Start, End, MinCount, MinInterval, MaxInterval)) {
      for (int32_t I = First; I <= Last; ++I) Expected.push_back(I);
      Firsts[static_cast<size_t>(First)] = Lasts[static_cast<size_t>(Last)] = true;
    }
    EXPECT_EQ(*Found, Expected);
    for (size_t I = 0; I < Onsets.size(); ++I) {
      EXPECT_EQ(R.Module.Movements()[I]->FirstOfSequence, Firsts[I]) << I;
      EXPECT_EQ(R.Module.Movements()[I]->LastOfSequence, Lasts[I]) << I;
    }
  }
}

// Stages: W, 1 (before sleep onset, which stage 1 does not make), 2, 2, 2, R, R, 2, W, unscored, W: sleep onset
// at 60 s, the sleep period ends at 240 s. A movement in each: wake, stage 1, stage 2, REM, the gap after the
// stage annotation that ended at 270 s, and wake again.
TEST(LMAnalysisModule, MovementsCountInTheirStageTheSleepWindowAndTIB) {
  TLMRun R("W1222RR2W W");
  R.Night.Add(10, 2, "Limb movement");
  R.Night.Add(40, 2, "Limb movement +Arousal");
  R.Night.Add(70, 2, "Limb movement");
  R.Night.Add(160, 2, "Limb movement +Arousal");
  R.Night.Add(280, 2, "Limb movement");
  R.Night.Add(310, 4, "Limb movement@@left");
  ASSERT_TRUE(R.Run(0, 330));
  EXPECT_EQ(R.Module.SleepWindowStart(), 60);
  EXPECT_EQ(R.Module.SleepWindowEnd(), 240);
  const TLMStatistics& LM = R.Module.LM();
  EXPECT_EQ(LM.Count, (TLMCategoryCounts{2, 2, 2, 1, 6}));
  EXPECT_EQ(LM.ArousalCount, (TLMCategoryCounts{0, 1, 1, 1, 2}));
  // Wake 3 epochs, TST 6 epochs (stage 2 and R), NREM 5 epochs (stages 1 and 2), REM 2 epochs, TIB 330 s.
  EXPECT_EQ(R.Module.CategorySeconds(), (TLMCategoryValues{90, 180, 150, 60, 330}));
  EXPECT_NEAR(static_cast<double>(LM.PerHour[LMCategoryWake]), 80, 1e-12);
  EXPECT_NEAR(static_cast<double>(LM.PerHour[LMCategoryTIB]), 6 * 3600.0 / 330, 1e-12);
  EXPECT_NEAR(static_cast<double>(LM.MeanDuration[LMCategoryWake]), 3, 1e-15);
  // Intervals belong to the first movement of each pair: wake 10->40 (30 s) and none after the last.
  EXPECT_NEAR(static_cast<double>(LM.MeanInterval[LMCategoryWake]), 30, 1e-15);
  EXPECT_NEAR(static_cast<double>(LM.MeanInterval[LMCategoryTIB]), 60, 1e-15);
}

TEST(LMAnalysisModule, IntervalHistogramBinsAndStepCurve) {
  TLMRun R;
  // Intervals 0.375 (no bin), 0.5 (bin 0), 2.0 (bin 1), 100 (bin 50) and 100.5 (none), all exact in binary.
  R.Movements({0, 0.375L, 0.875L, 2.875L, 102.875L, 203.375L}, 0.125L);
  ASSERT_TRUE(R.Run(0, 1000));
  const auto& Bins = R.Module.HistogramBins()[LMCategoryTIB];
  std::array<int32_t, LMHistogramBinCount> Expected{};
  Expected[0] = Expected[1] = Expected[50] = 1;
  EXPECT_EQ(Bins, Expected);
  const std::string Text = R.Module.HistogramText(LMCategoryTIB);
  EXPECT_EQ(Text.substr(0, 30), "[[1,1][2,1][3,1][4,0][5,0][6,0");
  EXPECT_EQ(Text.substr(Text.size() - 27), "[98,0][99,0][100,1][101,1]]");
  // The table the module hands on shows TST, which holds nothing without a hypnogram: 101 steps of 0.
  ASSERT_TRUE(R.Module.WriteXML());
  THistogram2DModule& Table = *R.Module.HistogramModule();
  EXPECT_EQ(Table.GetTableName(), "InterLMIntervalHistogram");
  EXPECT_EQ(Table.RowCount(), 101);
  EXPECT_EQ(Table.Values()[100], (std::vector<double>{101, 0}));
}

TEST(LMAnalysisModule, OneMovementNoHypnogramAndAMovementAfterItsStage) {
  {
    SCOPED_TRACE("one movement");
    TLMRun R("2222");
    R.Movements({30});
    ASSERT_TRUE(R.Run(0, 120));
    ASSERT_TRUE(R.Module.WriteXML());
    for (const char* Suffix : {"", "_Wake", "_TST", "_NREM", "_REM"})
      EXPECT_EQ(R.Answer(std::string("20120319_PSGLM_PeriodicityIndex") + Suffix), "NAN") << Suffix;
    EXPECT_EQ(R.Answer("20120319_PSGLM_LM_MeanInterval"), "0");
    EXPECT_EQ(R.Answer("20081021_PSGLM_LM_Count_TST"), "1");
  }
  {
    SCOPED_TRACE("no hypnogram");
    TLMRun R;
    R.Movements({0, 20, 40, 60, 300});
    ASSERT_TRUE(R.Run(0, 3600));
    ASSERT_TRUE(R.Module.WriteXML());
    for (const char* Suffix : {"", "_Wake", "_TST", "_NREM", "_REM"}) {
      EXPECT_EQ(R.Answer(std::string("20081021_PSGLM_LM_PerHour") + Suffix), "NAN") << Suffix;
      EXPECT_EQ(R.Answer(std::string("20120319_PSGLM_ILM_PerHour") + Suffix), "NAN") << Suffix;
    }
    EXPECT_EQ(R.Answer("20120319_PSGLM_PLM_PerHour"), "4");
    EXPECT_EQ(R.Answer("20120319_PSGLM_PLM_PerHour_TST"), "NAN");
    EXPECT_EQ(R.Answer("20120319_PSGLM_PLM_MeanInterval"), "20");
    EXPECT_EQ(R.Answer("20120319_PSGLM_ILM_Count"), "1");
    EXPECT_EQ(R.Answer("20081021_PSGLM_LM_Count_NREM"), "0");
  }
  {
    SCOPED_TRACE("a movement in an epoch no stage covers");
    TLMRun R("2  2");
    R.Night.Add(45, 2, "Limb movement");
    R.Night.Add(95, 2, "Limb movement");
    ASSERT_TRUE(R.Run(0, 120));
    ASSERT_EQ(R.Module.Movements().size(), 2U);
    EXPECT_EQ(R.Module.Movements()[0]->StageClass, StageClassUnscored);
    EXPECT_EQ(R.Module.Movements()[1]->StageClass, 2);
    EXPECT_EQ(R.Module.LM().Count, (TLMCategoryCounts{0, 1, 1, 0, 2}));
  }
}

TEST(LMAnalysisModule, AnswersInWritingOrder) {
  TLMRun R("2222");
  R.Movements({0, 20, 40, 60});
  ASSERT_TRUE(R.Run(0, 120));
  ASSERT_TRUE(R.Module.WriteXML());
  std::vector<std::string> Ids;
  for (TXMLNode Node : R.Document.SelectNodes("/answers/category[@Name='PSG_LimbMovements']/answer", nullptr))
    Ids.push_back(R.Document.GetAttributeValue(Node, "Id", "") + " " + R.Document.GetAttributeValue(Node, "Type", ""));
  std::vector<std::string> Expected;
  for (const char* Family :
       {"20081021_PSGLM_LM_Count", "20081021_PSGLM_LM_PerHour", "20081021_PSGLM_LMarrousal_Count",
        "20081021_PSGLM_LMarrousal_PerHour", "20120319_PSGLM_LM_MeanDuration", "20120319_PSGLM_LM_MeanInterval",
        "20120319_PSGLM_PLM_Count", "20120319_PSGLM_PLM_PerHour", "20120319_PSGLM_PLMarrousal_Count",
        "20120319_PSGLM_PLMarrousal_PerHour", "20120319_PSGLM_PLM_MeanDuration", "20120319_PSGLM_PLM_MeanInterval",
        "20120319_PSGLM_ILM_Count", "20120319_PSGLM_ILM_PerHour", "20120319_PSGLM_ILMarr_Count",
        "20120319_PSGLM_ILMarr_PerHour", "20120319_PSGLM_ILM_MeanDuration", "20120319_PSGLM_ILM_MeanInterval",
        "20120319_PSGLM_PeriodicityIndex"}) {
    const std::string Type = std::string(Family).find("_Count") != std::string::npos ? " integer" : " float";
    for (const char* Suffix : {"", "_Wake", "_TST", "_NREM", "_REM"})
      Expected.push_back(Family + std::string(Suffix) + Type);
  }
  Expected.push_back("PSGLM_Unread string");
  EXPECT_EQ(Ids, Expected);
  // Four movements 20 s apart in stage 2 of a 2-minute night: one PLM sequence, periodicity 3 of 3 intervals.
  EXPECT_EQ(R.Answer("20120319_PSGLM_PLM_Count_TST"), "4");
  EXPECT_EQ(R.Answer("20120319_PSGLM_PLM_PerHour_NREM"), "120");
  EXPECT_EQ(R.Answer("20120319_PSGLM_PeriodicityIndex_TST"), "1");
  EXPECT_EQ(R.Answer("20120319_PSGLM_ILM_Count"), "0");
}

TEST(LMAnalysisModule, DescriptionsVerbatim) {
  TLMAnalysisModule Module(nullptr);
  TNameValueLines Lines;
  ASSERT_TRUE(Module.GetParameterDescriptions(Lines));
  ASSERT_EQ(Lines.Count(), 3);
  EXPECT_EQ(Lines.Values("PLM"),
            "Sequence of at least 4 LM's, onset-onset interval 5-90 seconds (analysed period TIB)");
  EXPECT_EQ(Lines.Values("Periodicity Index"),
            "#Periodic LM intervals (at least 4 LM's, onset-onset interval 10-90 seconds) / #LM intervals (analysed "
            "period TIB)");
  EXPECT_EQ(Lines.Values("LM interval histogram"),
            "LM onset-onset interval (0.5-100s), bin width 2s, counted during TST");
  Module.PLMIntervalType = 2;
  EXPECT_THROW(Module.GetParameterDescriptions(Lines), ERangeError);
  EXPECT_THROW(LMCategoryName(5), ERangeError);
}

TEST(LMAnalysisModule, TheListHoldsItsHistogramModuleBeforeItAndDropsItWithIt) {
  TCustomEDFplusAnalysisModuleList List;
  List.Add(std::make_unique<TLMAnalysisModule>(&List));
  auto* First = static_cast<TLMAnalysisModule*>(List.Items(1));
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Items(0), First->HistogramModule());
  List.Add(std::make_unique<TLMAnalysisModule>(&List));
  ASSERT_EQ(List.Count(), 4);
  List.Delete(1);
  ASSERT_EQ(List.Count(), 2);
  EXPECT_EQ(List.Items(0), static_cast<TLMAnalysisModule*>(List.Items(1))->HistogramModule());
  // The list's own end frees the second pair the same way (the sanitizer sees any slip).
}

}  // namespace
}  // namespace quorvel

// The sleep report over a period that starts and ends anywhere: its epochs are the scoring grid's epochs the
// period reaches into (an edge within half a second of a grid line lies on that line), and every event inside
// the period counts. The sleep times and counts are checked against figures worked out here from the night's own
// epoch list, with none of the report's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ReportsTestSupport.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"
#include "viewer/reports/sleep/SleepAnalysisXMLReportGenerator.h"
#include "viewer/reports/sleep/SleepApneasModule.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;

// 80 epochs of 30 s from the file start: two before lights off (60 s), 66 up to lights on (2040 s), 12 after.
// In the 66: sleep onset after two epochs of wake, six epochs of wake after it, the last one among them.
const std::string NightEpochs =
    std::string("WW") + "WW11222222222222W3333222222RRRRRWWW222222222222RRRRRRW22222222222W" + "WWWWWWWWWWWW";

struct TEvent {
  long double Onset, Duration;
  const char* Text;
};
const std::vector<TEvent> NightEvents = {
    {59.973L, 10, "Obstructive apnea"},  // dragged from the page edge lights off was dragged from
    {50, 8, "Central apnea"},            // before lights off
    {2011, 12, "Hypopnea"},
    {2028, 12, "Hypopnea"},           // ends at lights on
    {2035, 12, "Obstructive apnea"},  // runs past lights on
    {59.973L, 2, "Limb movement"},
    {2039.2L, 1.2L, "Limb movement"},  // ends 0.4 s after lights on
    {2041, 1, "Limb movement"},
};

bool IsRespiratory(const std::string& Text) { return Text.find("pnea") != std::string::npos; }

// What the night holds over the epochs from GridStart to GridEnd (stage 1 counting as sleep, as the report sets
// it), and the events lying in them (to within half a second).
struct TExpected {
  int32_t TIB = 0, TST = 0, SOLAT = 0, WASO = 0;
  int32_t Respiratory = 0, Movements = 0;
  double AHItst = 0;
};

TExpected WorkedOut(long double GridStart, long double GridEnd) {
  const auto First = static_cast<size_t>(GridStart / 30);
  const auto Count = static_cast<size_t>((GridEnd - GridStart) / 30);
  const std::string Epochs = NightEpochs.substr(First, Count);
  TExpected E;
  const size_t Onset = Epochs.find_first_of("1234R");
  E.TIB = static_cast<int32_t>(Count) * 30;
  E.TST = 30 * static_cast<int32_t>(std::count_if(Epochs.begin(), Epochs.end(), [](char C) {
            return std::string("1234R").find(C) != std::string::npos;
          }));
  E.SOLAT = 30 * static_cast<int32_t>(Onset);
  E.WASO =
      30 * static_cast<int32_t>(std::count(Epochs.begin() + static_cast<std::ptrdiff_t>(Onset), Epochs.end(), 'W'));
  for (const TEvent& Event : NightEvents) {
    if (Event.Onset < GridStart - 0.5L || Event.Onset + Event.Duration > GridEnd + 0.5L) continue;
    ++(IsRespiratory(Event.Text) ? E.Respiratory : E.Movements);
  }
  E.AHItst = E.Respiratory * 3600.0 / E.TST;
  return E;
}

// The hypnogram module of List with stage 1 counting everywhere, as the report sets it.
THypnogramModule* AddReportHypnogram(TCustomEDFplusAnalysisModuleList& List) {
  auto* Hypnogram = static_cast<THypnogramModule*>(List.Add(std::make_unique<THypnogramModule>(&List)));
  Hypnogram->SetSleepOnsetIncludesStage1(true);
  Hypnogram->SetTSPIncludesStage1(true);
  Hypnogram->SetTSTIncludesStage1(true);
  return Hypnogram;
}

TEST(ReportPeriod, EpochsFollowTheScoringGridAndEveryEventInsideThePeriodCounts) {
  // Lights off at 60 s and on at 2040 s, marked on the grid and a pixel off it; and two periods from mid-epoch.
  struct TCase {
    const char* Name;
    long double Start, End;
    long double GridStart, GridEnd;
  };
  const std::vector<TCase> Cases = {
      {"on the grid", 60, 2040, 60, 2040},
      {"27 ms before the epoch edges", 59.973L, 2039.973L, 60, 2040},
      {"27 ms after the epoch edges", 60.027L, 2040.027L, 60, 2040},
      {"mid-epoch, the later half", 75, 2055, 60, 2070},
      {"mid-epoch, the earlier half", 45, 2025, 30, 2040},
  };
  // The night as the lab reads it, over lights off to lights on.
  const TExpected Lab = WorkedOut(60, 2040);
  ASSERT_EQ(Lab.SOLAT, 60);
  ASSERT_EQ(Lab.WASO, 180);
  ASSERT_EQ(Lab.Respiratory, 3);
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TAnnotationFile Night(80);
    Night.AddStages(NightEpochs);
    for (const TEvent& Event : NightEvents) Night.Add(Event.Onset, Event.Duration, Event.Text);
    TEDFplusSleepAnalysisXMLReportGenerator Generator;
    Generator.SetEDFFile(&Night.File);
    TCustomEDFplusAnalysisModuleList& List = Generator.ModuleList();
    THypnogramModule* Hypnogram = AddReportHypnogram(List);
    List.Add(std::make_unique<TSleepApneasModule>(&List));
    List.Add(std::make_unique<TLMAnalysisModule>(&List));
    ASSERT_TRUE(Generator.Run(C.Start, C.End));
    EXPECT_EQ(Hypnogram->GridStart(), C.GridStart);
    EXPECT_EQ(Hypnogram->GridEnd(), C.GridEnd);

    const auto Answer = [&Generator](const std::string& Id) {
      TXMLTree& Document = Generator.Document();
      TXMLNode Node = Document.SelectSingleNode("//answer[@Id='" + Id + "']", nullptr);
      return Node != nullptr ? Document.GetAttributeValue(Node, "Value", "") : std::string("<none>");
    };
    const TExpected E = WorkedOut(C.GridStart, C.GridEnd);
    EXPECT_EQ(Answer("20081021_PSGHyp_TIB"), std::to_string(E.TIB));
    EXPECT_EQ(Answer("20081021_PSGHyp_TST"), std::to_string(E.TST));
    EXPECT_EQ(Answer("20081021_PSGHyp_SOLAT"), std::to_string(E.SOLAT));
    EXPECT_EQ(Answer("20100116_PSGHyp_WASO"), std::to_string(E.WASO));
    EXPECT_EQ(Answer("20081021_PSGResp_Count_ApneaHypopnea"), std::to_string(E.Respiratory));
    EXPECT_NEAR(std::stod(Answer("20081021_PSGResp_AHItst")), E.AHItst, 1e-9);
    EXPECT_EQ(Answer("20081021_PSGLM_LM_Count"), std::to_string(E.Movements));
    // Lights marked a pixel off the grid report what the lab reads.
    if (C.GridStart == 60 && C.GridEnd == 2040) {
      EXPECT_EQ(Answer("20081021_PSGHyp_SOLAT"), std::to_string(Lab.SOLAT));
      EXPECT_EQ(Answer("20100116_PSGHyp_WASO"), std::to_string(Lab.WASO));
      EXPECT_EQ(Answer("20081021_PSGResp_Count_ApneaHypopnea"), std::to_string(Lab.Respiratory));
    }
  }
}

// A scoring whose epochs run 10 s past the end of the recording's data (the recording's end cuts its last epoch
// short): the edge rule leaves that epoch out of every figure, and the report says so whenever the epoch is scored,
// also when no epoch is left to report.
TEST(ReportPeriod, AScoredEpochTheRecordingsEndCutsShortIsLeftOutAndSaid) {
  struct TCase {
    const char* Name;
    int64_t Records;     // of 30 s from 0 s
    std::string Stages;  // from 10 s on
    int32_t TIB, TST;
    std::string Note;
  };
  const std::string Ends = ", and the report counts only the epochs the recording holds whole.";
  const std::vector<TCase> Cases = {
      {"the last of 20 epochs", 20, "WW1222222222222RRRW3", 570, 480,
       "The last scored epoch, from 00:09:40 to 00:10:10 into the recording, is left out of the report: the "
       "recording ends at 00:10:00" +
           Ends},
      {"the only epoch", 1, "3", 0, 0,
       "The last scored epoch, from 00:00:10 to 00:00:40 into the recording, is left out of the report: the "
       "recording ends at 00:00:30" +
           Ends},
      {"an unscored last epoch", 20, "WW1222222222222RRRW ", 570, 480, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TAnnotationFile Night(C.Records);
    Night.AddStages(C.Stages, 10);
    TEDFplusSleepAnalysisXMLReportGenerator Generator;
    Generator.SetEDFFile(&Night.File);
    TCustomEDFplusAnalysisModuleList& List = Generator.ModuleList();
    THypnogramModule* Hypnogram = AddReportHypnogram(List);
    ASSERT_TRUE(Generator.Run(0, 30.0L * static_cast<long double>(C.Records)));
    EXPECT_EQ(Hypnogram->TIB(), C.TIB);
    EXPECT_EQ(Hypnogram->TST(), C.TST);
    EXPECT_EQ(Hypnogram->EpochNote(), C.Note);
    EXPECT_EQ(Generator.Notes(), C.Note.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Note});
    TXMLNode Answer = Generator.Document().SelectSingleNode("//answer[@Id='PSGHyp_EpochNote']", nullptr);
    ASSERT_NE(Answer, nullptr);
    EXPECT_EQ(Generator.Document().GetAttributeValue(Answer, "Value", ""), C.Note);
  }
}

}  // namespace
}  // namespace quorvel

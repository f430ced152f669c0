// The respiratory-event and desaturation modules: a golden of their answers over a hand-scored night, events
// that cross the period's edges, and the indexes without events, with one event and without sleep.
#include "viewer/reports/sleep/SleepApneasModule.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ReportsTestSupport.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"
#include "viewer/reports/sleep/SleepAnalysisXMLReportGenerator.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;

// "Id Type Value" of every answer of a category, in document order.
std::vector<std::string> RespiratoryAnswers(TXMLTree& Document, const std::string& Category) {
  std::vector<std::string> Lines;
  for (TXMLNode Node : Document.SelectNodes("/answers/category[@Name='" + Category + "']/answer", nullptr)) {
    Lines.push_back(Document.GetAttributeValue(Node, "Id", "") + " " + Document.GetAttributeValue(Node, "Type", "") +
                    " " + Document.GetAttributeValue(Node, "Value", ""));
  }
  return Lines;
}

// A night of 24 epochs of 30 s (0 .. 720 s = 0.2 h): 4 wake, 6 stage 2, 3 wake, 6 stage 2, 5 wake. Sleep time
// 12 epochs (0.1 h), sleep period 15 epochs (0.125 h). Five events count, from 100 s to 325 s (a span of
// 0.0625 h); a mixed apnea and a desaturation run past the period's end and do not, and texts that only look like
// desaturations are named.
void ScoreRespiratoryNight(TAnnotationFile& Night) {
  Night.AddStages("WWWW222222WWW222222WWWWW");
  Night.Add(100, 12, "Obstructive apnea");
  Night.Add(150, 10, "Central apnea@@flow");
  Night.Add(200, 20, "Hypopnea");
  Night.Add(250, 16, "Hypopnea");
  Night.Add(325, 8, "RERA");
  Night.Add(710, 20, "Mixed apnea");
  Night.Add(110, 15, "Desaturation");
  Night.Add(260, 12, "Desaturation");
  Night.Add(700, 30, "Desaturation");
  // Look like desaturations, are none: named, not counted.
  Night.Add(400, 10, "SpO2 desaturation");
  Night.Add(420, 5, "Desat");
  Night.Add(440, 5, "DESAT@@spo2");
}

TEST(SleepApneasModule, GoldenAnswersOfAScoredNight) {
  TAnnotationFile Night(30);
  ScoreRespiratoryNight(Night);
  TEDFplusSleepAnalysisXMLReportGenerator Generator;
  Generator.SetEDFFile(&Night.File);
  TCustomEDFplusAnalysisModuleList& List = Generator.ModuleList();
  List.Add(std::make_unique<THypnogramModule>(&List));
  List.Add(std::make_unique<TSleepApneasModule>(&List));
  List.Add(std::make_unique<TSleepDesaturationsModule>(&List));
  ASSERT_TRUE(Generator.Run(0, 720));
  // Counted by hand: classes 1, 1, 0, 0, 2 hypopneas, 1 RERA. Indexes: events / 0.2 h (report), / 0.1 h (TST),
  // / 0.125 h (TSP), / 0.0625 h (score).
  const std::vector<std::string> Expected = {
      "20081021_PSGResp_Count integer 5",
      "20081021_PSGResp_Count_Obstructive integer 1",
      "20081021_PSGResp_Count_Central integer 1",
      "20081021_PSGResp_Count_Mixed integer 0",
      "20081021_PSGResp_Count_Apnea integer 0",
      "20081021_PSGResp_Count_AllApnea integer 2",
      "20081021_PSGResp_Count_ApneaHypopnea integer 4",
      "20081021_PSGResp_Count_Hypopnea integer 2",
      "20081021_PSGResp_Count_RERA integer 1",
      "20081021_PSGResp_Percentage_Obstructive float 20",
      "20081021_PSGResp_Percentage_Central float 20",
      "20081021_PSGResp_Percentage_Mixed float 0",
      "20081021_PSGResp_Percentage_Apnea float 0",
      "20081021_PSGResp_Percentage_AllApnea float 40",
      "20081021_PSGResp_Percentage_Hypopnea float 40",
      "20081021_PSGResp_Percentage_RERA float 20",
      "20081021_PSGResp_TotalDuration float 66",
      "20081021_PSGResp_MinDuration float 8",
      "20081021_PSGResp_MaxDuration float 20",
      "20081021_PSGResp_MeanDuration float 13.2",
      "20081021_PSGResp_Apnea_TotalDuration float 22",
      "20081021_PSGResp_Apnea_MinDuration float 10",
      "20081021_PSGResp_Apnea_MaxDuration float 12",
      "20081021_PSGResp_Apnea_MeanDuration float 11",
      "20081021_PSGResp_Hypopnea_TotalDuration float 36",
      "20081021_PSGResp_Hypopnea_MinDuration float 16",
      "20081021_PSGResp_Hypopnea_MaxDuration float 20",
      "20081021_PSGResp_Hypopnea_MeanDuration float 18",
      "20081021_PSGResp_ApneaHypopnea_TotalDuration float 58",
      "20081021_PSGResp_ApneaHypopnea_MinDuration float 10",
      "20081021_PSGResp_ApneaHypopnea_MaxDuration float 20",
      "20081021_PSGResp_ApneaHypopnea_MeanDuration float 14.5",
      "20081021_PSGResp_RERA_TotalDuration float 8",
      "20081021_PSGResp_RERA_MinDuration float 8",
      "20081021_PSGResp_RERA_MaxDuration float 8",
      "20081021_PSGResp_RERA_MeanDuration float 8",
      "20081021_PSGResp_AItsp float 16",
      "20081021_PSGResp_AItst float 20",
      "20081021_PSGResp_AIscore float 32",
      "20081021_PSGResp_AIreport float 10",
      "20090304_PSGResp_HItsp float 16",
      "20090304_PSGResp_HItst float 20",
      "20090304_PSGResp_HIscore float 32",
      "20090304_PSGResp_HIreport float 10",
      "20081021_PSGResp_AHIreport float 20",
      "20081021_PSGResp_AHItsp float 32",
      "20081021_PSGResp_AHItst float 40",
      "20081021_PSGResp_AHIscore float 64",
      "20081021_PSGResp_RDIreport float 25",
      "20081021_PSGResp_RDItsp float 40",
      "20081021_PSGResp_RDItst float 50",
      "20081021_PSGResp_RDIscore float 80",
      "PSGResp_Unread string ",
      // The desaturations: 2 of 15 and 12 s from 110 to 260 s (a span of 150 s).
      "20111025_PSGResp_DesatCount integer 2",
      "20111025_PSGResp_DesatTotalDuration float 27",
      "20111025_PSGResp_DesatMinDuration float 12",
      "20111025_PSGResp_DesatMaxDuration float 15",
      "20111025_PSGResp_DesatMeanDuration float 13.5",
      "20081021_PSGResp_DIreport float 10",
      "20081021_PSGResp_DItsp float 16",
      "20081021_PSGResp_DItst float 20",
      "20081021_PSGResp_DIscore float 48",
      "PSGResp_DesatUnread string \"SpO2 desaturation\" (1), \"Desat\" (2)",
  };
  EXPECT_EQ(RespiratoryAnswers(Generator.Document(), "PSG_Respiratory"), Expected);
}

// One module run outside a report over [Start, End], with a hypnogram module of the stage string when given.
struct TRespiratoryRun {
  explicit TRespiratoryRun(const std::string& Stages = "") : Hypnogram(nullptr), Apneas(nullptr), Desats(nullptr) {
    for (TCustomEDFplusAnalysisModule* M :
         std::initializer_list<TCustomEDFplusAnalysisModule*>{&Hypnogram, &Apneas, &Desats})
      M->SetEDFFile(&Night.File);
    Apneas.SetDocument(&Document);
    Night.AddStages(Stages);
    WithHypnogram = !Stages.empty();
  }
  void Run(long double Start, long double End) {
    if (WithHypnogram) {
      ASSERT_TRUE(Hypnogram.SetPeriodAndExecute(Start, End));
      Apneas.SetHypnogramModule(&Hypnogram);
      Desats.SetHypnogramModule(&Hypnogram);
    }
    ASSERT_TRUE(Apneas.SetPeriodAndExecute(Start, End));
    ASSERT_TRUE(Desats.SetPeriodAndExecute(Start, End));
    ASSERT_TRUE(Apneas.WriteXML());
  }
  std::string Answer(const std::string& Id) {
    TXMLNode Node = Document.SelectSingleNode("//answer[@Id='" + Id + "']", nullptr);
    return Node != nullptr
               ? Document.GetAttributeValue(Node, "Type", "") + " " + Document.GetAttributeValue(Node, "Value", "")
               : "<none>";
  }

  TAnnotationFile Night;
  THypnogramModule Hypnogram;
  TSleepApneasModule Apneas;
  TSleepDesaturationsModule Desats;
  TXMLTree Document;
  bool WithHypnogram = false;
};

TEST(SleepApneasModule, OnlyEventsWhollyInsideThePeriodCount) {
  TRespiratoryRun R;
  R.Night.Add(95, 10, "Obstructive apnea");
  R.Night.Add(200, 10, "Hypopnea");
  R.Night.Add(395, 10, "Central apnea");
  R.Night.Add(100, 300, "Hypopnea");  // exactly the period
  R.Night.Add(99, 2, "Desaturation");
  R.Night.Add(398, 2, "Desaturation");
  R.Run(100, 400);
  EXPECT_EQ(R.Apneas.Count(), 2);
  EXPECT_EQ(R.Apneas.ClassCount()[ApneaClassHypopnea], 2);
  EXPECT_EQ(R.Apneas.AllApneaCount(), 0);
  EXPECT_EQ(R.Desats.Count(), 1);
  EXPECT_EQ(R.Desats.FirstOnset(), 398);
}

TEST(SleepApneasModule, IndexesWithoutEventsWithOneEventAndWithoutSleep) {
  struct TCase {
    const char* Name;
    std::string Stages;
    std::vector<long double> Hypopneas;  // onsets of 10-s hypopneas
    const char* Count;
    const char* Percentage;
    const char* Mean;
    const char* Minimum;
    const char* AHIreport;
    const char* AHItst;
    const char* AHIscore;
  };
  const std::vector<TCase> Cases = {
      // Sleep without events: an index of 0 per hour of sleep; the events' span is none.
      {"no events", "2222", {}, "integer 0", "integer 0", "float NAN", "float 0", "float 0", "float 0", "float NAN"},
      {"one event",
       "2222",
       {30},
       "integer 1",
       "float 100",
       "float 10",
       "float 10",
       "float 30",
       "float 30",
       "float NAN"},
      {"no hypnogram",
       "",
       {30, 60},
       "integer 2",
       "float 100",
       "float 10",
       "float 10",
       "float 60",
       "float NAN",
       "float 240"},
      {"no sleep: TST 0",
       "WWWW",
       {30, 60},
       "integer 2",
       "float 100",
       "float 10",
       "float 10",
       "float 60",
       "float NAN",
       "float 240"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRespiratoryRun R(C.Stages);
    for (const long double Onset : C.Hypopneas) R.Night.Add(Onset, 10, "Hypopnea");
    R.Run(0, 120);
    EXPECT_EQ(R.Answer("20081021_PSGResp_Count"), C.Count);
    EXPECT_EQ(R.Answer("20081021_PSGResp_Percentage_Hypopnea"), C.Percentage);
    EXPECT_EQ(R.Answer("20081021_PSGResp_Percentage_RERA"),
              C.Count == std::string("integer 0") ? "integer 0" : "float 0");
    EXPECT_EQ(R.Answer("20081021_PSGResp_MeanDuration"), C.Mean);
    EXPECT_EQ(R.Answer("20081021_PSGResp_MinDuration"), C.Minimum);
    EXPECT_EQ(R.Answer("20081021_PSGResp_RERA_MeanDuration"), "float NAN");
    EXPECT_EQ(R.Answer("20081021_PSGResp_AHIreport"), C.AHIreport);
    EXPECT_EQ(R.Answer("20081021_PSGResp_AHItst"), C.AHItst);
    EXPECT_EQ(R.Answer("20081021_PSGResp_AHIscore"), C.AHIscore);
  }
}

TEST(SleepApneasModule, AZeroDurationIsTheMinimum) {
  // Events of 10 s, 0 s and 15 s: the shortest is 0 s, whatever order they come in.
  TRespiratoryRun R;
  R.Night.Add(10, 10, "Obstructive apnea");
  R.Night.Add(30, 0, "Obstructive apnea");
  R.Night.Add(50, 15, "Obstructive apnea");
  R.Night.Add(10, 10, "Desaturation");
  R.Night.Add(30, 0, "Desaturation");
  R.Night.Add(50, 15, "Desaturation");
  R.Run(0, 120);
  EXPECT_EQ(R.Apneas.Durations().Minimum, 0);
  EXPECT_EQ(R.Apneas.ApneaDurations().Minimum, 0);
  EXPECT_EQ(R.Apneas.Durations().Maximum, 15);
  EXPECT_EQ(R.Desats.Durations().Minimum, 0);
  EXPECT_EQ(R.Answer("20081021_PSGResp_Apnea_MinDuration"), "float 0");
}

}  // namespace
}  // namespace quorvel

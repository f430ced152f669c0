// Random nights through the sleep report (drawn by sleep/GeneratedNights.h, which the pictures' test shares): 20- and
// 30-s scorings in R&K and AASM texts, recordings that start at a fraction of a second, lights and split marks at odd
// instants or missing, events on and across epoch edges, texts in other letter cases and texts that are no standard
// event, and naps; stage onsets a hair off the grid, files of annotations alone in a few long records, and files with
// a record whose annotations cannot be read whole, which the report refuses. The test works out every figure from the
// epochs it wrote, with its own stage array and its own period arithmetic, and compares the report's answers: the
// sleep times, stage counts, event and limb-movement counts of the report period and of each split period (the
// report's split answers must add up to its answers of the night, and no split period is empty), the period the
// answers name, and the naps' latencies.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/NumberFormat.h"
#include "recording/annotations/SleepStageFaults.h"
#include "sleep/GeneratedNights.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"
#include "viewer/reports/sleep/NapAnalysisModule.h"
#include "recording/edf/UnreadAnnotations.h"
#include "viewer/reports/sleep/SleepAnalysisXMLReportGenerator.h"
#include "viewer/reports/sleep/SleepApneasModule.h"

namespace quorvel::reportstest {
namespace {

// ---- The report's answers ----

// Every answer's value attributes ("Value", "Value1", ...) by its Id, read once from the answers document.
class TAnswers {
 public:
  explicit TAnswers(TXMLTree& D) {
    for (TXMLNode Node : D.SelectNodes("//answer", nullptr)) {
      std::map<std::string, std::string>& Values = FValues[D.GetAttributeValue(Node, "Id", "")];
      // "Name=Value" lines joined by carriage returns.
      const std::string Text = D.GetAttributesText(Node) + "\r";
      for (size_t From = 0, To = Text.find('\r'); To != std::string::npos; From = To + 1, To = Text.find('\r', From)) {
        const std::string Line = Text.substr(From, To - From);
        const size_t Equals = Line.find('=');
        if (Equals != std::string::npos) Values[Line.substr(0, Equals)] = Line.substr(Equals + 1);
      }
    }
  }
  std::string Text(const std::string& Id, int32_t Period) const {
    const auto Answer = FValues.find(Id);
    if (Answer == FValues.end()) return "<none>";
    const auto Value = Answer->second.find(Period == 0 ? "Value" : "Value" + std::to_string(Period));
    return Value != Answer->second.end() ? Value->second : "<none>";
  }
  long double Float(const std::string& Id, int32_t Period) const {
    long double Value = 0;
    return TryStrToFloat(Text(Id, Period), Value, EnglishFormatSettings()) ? Value : -99999;
  }
  int64_t Number(const std::string& Id, int32_t Period) const { return std::llround(Float(Id, Period)); }

 private:
  std::map<std::string, std::map<std::string, std::string>> FValues;
};

std::string CountsText(const std::array<int64_t, 9>& Counts) {
  std::string Text = "[";
  for (size_t K = 0; K < Counts.size(); ++K) Text += (K > 0 ? "," : "") + std::to_string(Counts[K]);
  return Text + "]";
}

// The counts of an array answer ("[1,2,...]"); -1 where a count cannot be read.
std::array<int64_t, 9> CountsOf(const std::string& Text) {
  std::array<int64_t, 9> Counts{};
  Counts.fill(-1);
  size_t At = Text.rfind('[', 0) == 0 ? 1 : std::string::npos;
  for (size_t K = 0; K < Counts.size() && At != std::string::npos && At < Text.size(); ++K) {
    const size_t End = Text.find_first_of(",]", At);
    if (End == std::string::npos) break;
    int32_t Value = 0;
    if (TryStrToInt(Text.substr(At, End - At), Value)) Counts[K] = Value;
    At = End + 1;
  }
  return Counts;
}

void ExpectFigures(const TAnswers& A, int32_t Period, const TFigures& F) {
  SCOPED_TRACE("period " + std::to_string(Period));
  EXPECT_EQ(A.Number("20081021_PSGHyp_TIB", Period), F.TIB);
  EXPECT_EQ(A.Number("20081021_PSGHyp_TST", Period), F.TST);
  EXPECT_EQ(A.Number("20081021_PSGHyp_TSP", Period), F.TSP);
  EXPECT_EQ(A.Number("20081021_PSGHyp_SOLAT", Period), F.SOLAT);
  EXPECT_EQ(A.Number("20081021_PSGHyp_REMLAT", Period), F.REMLAT);
  EXPECT_EQ(A.Number("20100116_PSGHyp_WASO", Period), F.WASO);
  EXPECT_EQ(A.Text("20081021_PSGHyp_Count_SleepStage", Period), CountsText(F.Counts));
  EXPECT_EQ(A.Text("20081021_PSGHyp_TSP_StagesCount", Period), CountsText(F.TSPCounts));
  if (F.TIB > 0) {
    // The efficiency the report prints.
    EXPECT_DOUBLE_EQ(100.0 * static_cast<double>(A.Number("20081021_PSGHyp_TST", Period)) /
                         static_cast<double>(A.Number("20081021_PSGHyp_TIB", Period)),
                     100.0 * static_cast<double>(F.TST) / static_cast<double>(F.TIB));
  }
  const char* const CountIds[] = {"20081021_PSGResp_Count_Obstructive", "20081021_PSGResp_Count_Central",
                                  "20081021_PSGResp_Count_Mixed",       "20081021_PSGResp_Count_Apnea",
                                  "20081021_PSGResp_Count_Hypopnea",    "20081021_PSGResp_Count_RERA",
                                  "20111025_PSGResp_DesatCount"};
  for (int Kind = Obstructive; Kind <= Desaturation; ++Kind)
    EXPECT_EQ(A.Number(CountIds[Kind], Period), F.Events[static_cast<size_t>(Kind)]) << CountIds[Kind];
  const char* const LMIds[] = {"20081021_PSGLM_LM_Count_Wake", "20081021_PSGLM_LM_Count_TST",
                               "20081021_PSGLM_LM_Count_NREM", "20081021_PSGLM_LM_Count_REM",
                               "20081021_PSGLM_LM_Count"};
  for (size_t C = 0; C < 5; ++C) EXPECT_EQ(A.Number(LMIds[C], Period), F.Movements[C]) << LMIds[C];
  EXPECT_EQ(A.Number("20081021_PSGLM_LMarrousal_Count", Period), F.MovementsWithArousal);
  // Texts that are no standard event are named, never left out silently.
  const auto Unread = [](const char* Text, int64_t Count) {
    return Count == 0 ? std::string() : "\"" + std::string(Text) + "\" (" + std::to_string(Count) + ")";
  };
  EXPECT_EQ(A.Text("PSGResp_Unread", Period), Unread(KindTexts[OddApnea], F.Events[OddApnea]));
  EXPECT_EQ(A.Text("PSGLM_Unread", Period), Unread(KindTexts[OddLM], F.Events[OddLM]));
  EXPECT_EQ(A.Text("PSGResp_DesatUnread", Period), Unread(KindTexts[OddDesaturation], F.Events[OddDesaturation]));
}

TEST(GeneratedNights, TheReportCountsWhatTheNightHolds) {
  TNightSettings Settings;
  bool OffGrid = false, AnnotationsAlone = false, Damaged = false;
  for (uint32_t Seed = 1; Seed <= 40; ++Seed) {
    const TNight N = MakeNight(Seed);
    SCOPED_TRACE(NightTrace(Seed, N));
    Settings.UseEpoch(N);
    TNightFile File(N);
    OffGrid = OffGrid || N.OffGrid;
    AnnotationsAlone = AnnotationsAlone || N.AnnotationRecords > 0;

    // A file whose annotations were not all read is refused, naming the file and the record, before any figure.
    const std::string Refusal = UnreadAnnotationsRefusal(File.File, TAnnotationsUse::Report, false);
    if (N.DamagedRecord >= 0) {
      Damaged = true;
      EXPECT_EQ(Refusal,
                "No report is made from night.edf: its annotations were not read whole, so the report would "
                "leave out what they hold. Annotations of data record " +
                    std::to_string(N.DamagedRecord) +
                    " cannot be read: the last annotation list has no closing byte 0");
      continue;
    }
    EXPECT_EQ(Refusal, "");

    // The report's modules, as the report generator lists them; a first module writes the "Report" answers over
    // the span the others ran over.
    TEDFplusSleepAnalysisXMLReportGenerator Generator;
    Generator.SetEDFFile(&File.File);
    TCustomEDFplusAnalysisModuleList& List = Generator.ModuleList();
    List.Add(std::make_unique<TCustomEDFplusAnalysisModule>(&List));
    auto* Hypnogram = static_cast<THypnogramModule*>(List.Add(std::make_unique<THypnogramModule>(&List)));
    Hypnogram->SetSleepOnsetIncludesStage1(true);
    Hypnogram->SetTSPIncludesStage1(true);
    Hypnogram->SetTSTIncludesStage1(true);
    auto* Naps = static_cast<TNapAnalysisModule*>(List.Add(std::make_unique<TNapAnalysisModule>(&List)));
    List.Add(std::make_unique<TSleepApneasModule>(&List));
    List.Add(std::make_unique<TSleepDesaturationsModule>(&List));
    List.Add(std::make_unique<TLMAnalysisModule>(&List));

    const auto [Start, End] = RequestedPeriod(N);
    ASSERT_TRUE(Generator.Run(Start, End)) << Generator.FailureText("; ");
    const TOracle O(N, Start, End);
    const TAnswers A(Generator.Document());

    // The answers name the report's epochs (on the grid of the first stage's onset, within the reading's
    // tolerance of the night's).
    const double Tolerance = 1e-4 + (N.OffGrid ? static_cast<double>(SleepStageTimeTolerance) : 0);
    const auto DateTime = [](long double Seconds) { return FileStartDay + (FileStartSeconds + Seconds) / 86400.0L; };
    for (const auto& [Id, Seconds] :
         std::vector<std::pair<std::string, long double>>{{"20081021_Report_Start", O.At(O.First)},
                                                          {"20081021_Report_End", O.At(O.Last)},
                                                          {"20081021_PSGHyp_AnalysisStart", O.At(O.First)},
                                                          {"20081021_PSGHyp_AnalysisEnd", O.At(O.Last)}}) {
      EXPECT_NEAR(static_cast<double>((A.Float(Id, 0) - DateTime(Seconds)) * 86400), 0, Tolerance) << Id;
    }
    EXPECT_EQ(A.Number("20081021_PSGHyp_EpochDuration", 0), N.Epoch);

    const TFigures Night = O.Of(O.First, O.Last);
    ExpectFigures(A, 0, Night);
    // Only the marks that cut an epoch of their own make split periods.
    const auto Splits = static_cast<int32_t>(O.Bounds.size()) - 1;
    ASSERT_EQ(Generator.PeriodCount(), Splits > 1 ? Splits + 1 : 1);
    if (Splits > 1) {
      for (int32_t P = 1; P <= Splits; ++P) {
        ExpectFigures(A, P, O.Of(O.Bounds[static_cast<size_t>(P - 1)], O.Bounds[static_cast<size_t>(P)]));
        EXPECT_GT(A.Number("20081021_PSGHyp_TIB", P), 0) << "split period " << P << " holds no epoch";
      }
      // The report's split answers add up to the report's answers of the night.
      for (const char* const Id :
           {"20081021_PSGHyp_TIB", "20081021_PSGHyp_TST", "20081021_PSGResp_Count", "20111025_PSGResp_DesatCount",
            "20081021_PSGLM_LM_Count", "20081021_PSGLM_LM_Count_Wake", "20081021_PSGLM_LM_Count_NREM",
            "20081021_PSGLM_LM_Count_REM", "20081021_PSGLM_LMarrousal_Count"}) {
        int64_t Sum = 0;
        for (int32_t P = 1; P <= Splits; ++P) Sum += A.Number(Id, P);
        EXPECT_EQ(Sum, A.Number(Id, 0)) << Id;
      }
      std::array<int64_t, 9> Stages{};
      for (int32_t P = 1; P <= Splits; ++P) {
        const std::array<int64_t, 9> Split = CountsOf(A.Text("20081021_PSGHyp_Count_SleepStage", P));
        for (size_t K = 0; K < Stages.size(); ++K) Stages[K] += Split[K];
      }
      EXPECT_EQ(Stages, CountsOf(A.Text("20081021_PSGHyp_Count_SleepStage", 0)));
    }

    // The naps: on the scoring's epochs, the latency to each stage's first epoch and to the first epoch of sleep.
    ASSERT_EQ(Naps->NapCount(), static_cast<int32_t>(N.Naps.size()));
    for (size_t I = 0; I < N.Naps.size(); ++I) {
      SCOPED_TRACE("nap " + std::to_string(I));
      const auto From = static_cast<int64_t>(std::floor((N.Naps[I].first - N.Phase + 0.5L) / O.E));
      const auto To = std::max(From, static_cast<int64_t>(std::ceil((N.Naps[I].second - N.Phase - 0.5L) / O.E)));
      const TNapInfo& Nap = Naps->Naps(static_cast<int32_t>(I));
      EXPECT_NEAR(static_cast<double>(Nap.NapDuration), static_cast<double>(To - From) * N.Epoch, 1e-9);
      const auto Latency = [&](const std::string& Of) {
        for (int64_t K = From; K < To; ++K)
          if (Of.find(O.Stage(K)) != std::string::npos) return static_cast<long double>(K - From) * O.E;
        return static_cast<long double>(-1);
      };
      const auto Got = [](long double Value) { return std::isnan(Value) ? -1 : std::round(Value * 1000) / 1000; };
      EXPECT_EQ(Got(Nap.Latency1), Latency("1"));
      EXPECT_EQ(Got(Nap.Latency2), Latency("2"));
      EXPECT_EQ(Got(Nap.Latency3), Latency("3"));
      EXPECT_EQ(Got(Nap.Latency4), Latency("4"));
      EXPECT_EQ(Got(Nap.LatencyREM), Latency("R"));
      EXPECT_EQ(Got(Nap.MinLatency), Latency("1234R"));
    }
  }
  EXPECT_TRUE(OffGrid && AnnotationsAlone && Damaged);
}

}  // namespace
}  // namespace quorvel::reportstest

// Random nights through the sleep report: 20- and 30-s scorings in R&K and AASM texts (a 20-s scoring also written
// as runs of 40 s, with the settings naming 20), recordings that start at a fraction of a second, lights and split
// marks at odd instants or missing, events on and across epoch edges and near the period's edges, texts in other
// letter cases and texts that are no standard event, and naps. The test works out every figure from the epochs it
// wrote, with its own stage array and its own period arithmetic, and compares the report's answers: the sleep
// times, stage counts, event and limb-movement counts of the report period and of each split period (which must
// add up to the report period's), the period the answers name, and the naps' latencies.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ReportsTestSupport.h"
#include "foundation/NumberFormat.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"
#include "viewer/reports/sleep/NapAnalysisModule.h"
#include "viewer/reports/sleep/SleepAnalysisXMLReportGenerator.h"
#include "viewer/reports/sleep/SleepApneasModule.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;

// ---- The night ----

enum TKind : uint8_t {
  Obstructive,
  Central,
  Mixed,
  Apnea,
  Hypopnea,
  RERA,
  Desaturation,
  LM,
  LMArousal,
  OddApnea,
  OddLM
};
const char* const KindTexts[] = {
    "Obstructive apnea", "Central apnea",          "Mixed apnea", "Apnea", "Hypopnea", "RERA", "Desaturation",
    "Limb movement",     "Limb movement +Arousal", "Hypopnoea",   "PLMS"};

struct TEvent {
  long double Onset, Duration;
  TKind Kind;
};

struct TNight {
  int32_t Epoch = 30;
  long double Fraction = 0;  // the first sample's offset from the file's whole-second start
  int64_t Records = 0;       // data records of 30 s
  long double Phase = 0;     // the onset of the scoring's epoch 0
  std::string Stages;        // one of "W1234RM?" per epoch from Phase, ' ' where none is scored
  std::optional<long double> LightsOff, LightsOn;
  std::vector<long double> Splits;
  std::vector<TEvent> Events;
  std::vector<std::pair<long double, long double>> Naps;
  // Every annotation written: onset, duration, text.
  std::vector<std::tuple<long double, long double, std::string>> Notes;
};

// A text as other programs write it: as it is, in capitals, in small letters or each word capitalised.
std::string InCase(std::string Text, int Mode) {
  bool WordStart = true;
  for (char& C : Text) {
    const bool Letter = (C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z');
    if (Mode == 1 && C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
    if ((Mode == 2 || (Mode == 3 && !WordStart)) && C >= 'A' && C <= 'Z') C = static_cast<char>(C + 32);
    if (Mode == 3 && WordStart && C >= 'a' && C <= 'z') C = static_cast<char>(C - 32);
    WordStart = !Letter && C == ' ';
    if (Letter) WordStart = false;
  }
  return Text;
}

std::string StageText(char Stage, bool AASM) {
  if (Stage == 'M') return "Movement time";
  if (AASM && Stage >= '1' && Stage <= '3') return std::string("Sleep stage N") + Stage;
  return std::string("Sleep stage ") + Stage;
}

TNight MakeNight(uint32_t Seed) {
  std::mt19937 Random(Seed);
  const auto Pick = [&Random](int32_t N) { return static_cast<int32_t>(Random() % static_cast<uint32_t>(N)); };
  const auto Chance = [&Random](int32_t Percent) { return static_cast<int32_t>(Random() % 100) < Percent; };
  TNight N;
  N.Epoch = Chance(40) ? 20 : 30;
  const long double E = N.Epoch;
  const bool AASM = Chance(50);
  const bool EvenRuns = N.Epoch == 20 && Chance(50);
  N.Fraction = std::array<long double, 5>{0, 0, 0.3L, 0.6L, 0.9L}[static_cast<size_t>(Pick(5))];
  // Scored from the first sample, or on the file's whole seconds (an epoch may then begin before the first sample).
  N.Phase = (Chance(75) ? N.Fraction : 0) + E * Pick(3);

  // Stages in runs; some nights without sleep, some with a long stretch of wake.
  const std::string Alphabet = AASM ? "WW123RR? " : "WW1234RRM? ";
  const bool Sleepless = Chance(8);
  const int32_t Count = 50 + Pick(80);
  while (static_cast<int32_t>(N.Stages.size()) < Count) {
    char S = Alphabet[static_cast<size_t>(Pick(static_cast<int32_t>(Alphabet.size())))];
    if (Sleepless && S != ' ') S = 'W';
    const int32_t Run = EvenRuns ? 2 * (1 + Pick(3)) : 1 + Pick(Chance(10) ? 25 : 6);
    N.Stages.append(static_cast<size_t>(Run), S);
  }
  const auto Edge = [&N, E](long double K) { return N.Phase + K * E; };
  // An instant on an epoch edge, a little before or after it, or in the middle of the epoch (never before the
  // file's start).
  const auto Near = [&](long double At) {
    static const long double Offsets[] = {0, 0, -0.3L, 0.3L, -0.027L, 0.027L, -0.0003L, 0.0003L, -0.8L, 0.8L};
    return std::max<long double>(0, Chance(15) ? At + E / 2 + 0.1L : At + Offsets[Pick(10)]);
  };
  const auto Stages = static_cast<int32_t>(N.Stages.size());
  // The recording ends with the stages, a little before or after them.
  const long double Tail = std::array<long double, 4>{-E / 2 - 3, 0.25L, 37, 95}[static_cast<size_t>(Pick(4))];
  N.Records = std::max<int64_t>(1, static_cast<int64_t>(std::floor((Edge(Stages) + Tail - N.Fraction) / 30)));

  if (Chance(70)) {
    N.LightsOff = Near(Edge(Pick(6)));
    N.LightsOn = Near(Edge(Stages - Pick(7) + 1));
    N.Notes.emplace_back(*N.LightsOff, 0, InCase("Lights off", Pick(4)));
    N.Notes.emplace_back(*N.LightsOn, 0, InCase("Lights on", Pick(4)));
  }
  const int32_t From = N.LightsOff ? 7 : 1;
  const int32_t To = Stages - 8;
  for (int32_t I = Pick(4); I > 0; --I) N.Splits.push_back(Near(Edge(From + Pick(To - From))));
  std::sort(N.Splits.begin(), N.Splits.end());
  for (const long double Split : N.Splits)
    N.Notes.emplace_back(Split, 0, InCase(Chance(30) ? "!Split report" : "Split report", Pick(4)));

  for (int32_t I = 30 + Pick(30); I > 0; --I) {
    const auto Kind = static_cast<TKind>(Chance(6) ? OddApnea + Pick(2) : Pick(OddApnea));
    const long double Onset = Chance(20) ? static_cast<long double>(Pick(static_cast<int32_t>(Edge(Stages)))) + 0.25L
                                         : Near(Edge(Pick(Stages + 4) - 2));
    const long double Whole = Kind == LM || Kind == LMArousal || Kind == OddLM ? 1 + Pick(4) : Pick(40);
    const long double Duration = Chance(10) ? 0 : Whole + std::array<long double, 3>{0, 0.25L, 0.75L}[Pick(3)];
    N.Events.push_back({Onset, Duration, Kind});
    std::string Text = InCase(KindTexts[Kind], Kind >= OddApnea ? 0 : Pick(4));
    if (Chance(10)) Text += "@@jd";
    N.Notes.emplace_back(Onset, Duration, Text);
  }
  if (Chance(25)) {
    for (int32_t K = Pick(10); K + 6 < Stages && N.Naps.size() < 2; K += 12 + Pick(10)) {
      const long double Start = Near(Edge(K));
      const long double End = Near(Edge(K + 4 + Pick(6)));
      N.Naps.emplace_back(Start, End);
      N.Notes.emplace_back(Start, 0, InCase("Nap starts", Pick(4)));
      N.Notes.emplace_back(End, 0, InCase("Nap ends", Pick(4)));
    }
  }
  for (int32_t K = 0; K < Stages;) {
    int32_t Run = 1;
    while (K + Run < Stages && N.Stages[static_cast<size_t>(K + Run)] == N.Stages[static_cast<size_t>(K)]) ++Run;
    if (N.Stages[static_cast<size_t>(K)] != ' ')
      N.Notes.emplace_back(
          Edge(K), E * Run,
          InCase(StageText(N.Stages[static_cast<size_t>(K)], AASM), Pick(4)) + (Chance(20) ? "@@jd" : ""));
    K += Run;
  }
  // In any order: stages and events with one onset come in either order.
  std::shuffle(N.Notes.begin(), N.Notes.end(), Random);
  return N;
}

// ---- The figures, worked out from the night's own epochs ----

constexpr const char* Classes = "W1234RM? ";
bool IsSleep(char C) { return C == '1' || C == '2' || C == '3' || C == '4' || C == 'R'; }

struct TFigures {
  int64_t TIB = 0, TST = 0, TSP = 0, SOLAT = -1, REMLAT = -1, WASO = -1;
  std::array<int64_t, 9> Counts{}, TSPCounts{};
  std::array<int64_t, 11> Events{};    // by kind
  std::array<int64_t, 5> Movements{};  // Wake, TST, NREM, REM, TIB
  int64_t MovementsWithArousal = 0;
};

struct TOracle {
  const TNight& N;
  long double E;
  int64_t First = 0, Last = 0;  // the report's epochs [First, Last), counted from the night's Phase
  std::vector<int64_t> Bounds;  // the periods' first epochs and the report's end

  explicit TOracle(const TNight& Night, long double Start, long double End) : N(Night), E(Night.Epoch) {
    const long double R0 = N.Fraction;
    const long double R1 = N.Fraction + 30.0L * static_cast<long double>(N.Records);
    Start = std::max(Start, R0);
    End = std::min(End, R1);
    // An instant within half a second of an epoch edge lies on it; no epoch reaches outside the recording.
    const auto Before = [this](long double T) { return static_cast<int64_t>(std::floor((T - N.Phase + 0.5L) / E)); };
    const auto After = [this](long double T) { return static_cast<int64_t>(std::ceil((T - N.Phase - 0.5L) / E)); };
    First = std::max(Before(Start), After(R0));
    Last = std::max(First, std::min(After(End), Before(R1)));
    Bounds.push_back(First);
    for (const long double Split : N.Splits) Bounds.push_back(std::clamp(Before(Split), First, Last));
    Bounds.push_back(Last);
  }
  long double At(int64_t K) const { return N.Phase + static_cast<long double>(K) * E; }
  char Stage(int64_t K) const {
    return K >= 0 && K < static_cast<int64_t>(N.Stages.size()) ? N.Stages[static_cast<size_t>(K)] : ' ';
  }
  // The report's epoch an event counts in; none when it lies outside the report period.
  static constexpr int64_t Outside = std::numeric_limits<int64_t>::min();
  int64_t EpochOf(const TEvent& Event) const {
    if (Event.Onset < At(First) - 0.5L || Event.Onset + Event.Duration > At(Last) + 0.5L || First == Last)
      return Outside;
    const long double T = std::clamp(Event.Onset, At(First), At(Last));
    const auto K = static_cast<int64_t>(std::floor((T - N.Phase + 0.0005L) / E));
    return std::clamp(K, First, Last - 1);
  }

  TFigures Of(int64_t A, int64_t B) const {
    TFigures F;
    const int64_t Seconds = N.Epoch;
    F.TIB = (B - A) * Seconds;
    int64_t Onset = -1, End = -1, REM = -1;
    for (int64_t K = A; K < B; ++K) {
      const char C = Stage(K);
      ++F.Counts[std::string(Classes).find(C)];
      if (!IsSleep(C)) continue;
      F.TST += Seconds;
      if (Onset < 0) Onset = K;
      End = K;
      if (C == 'R' && REM < 0) REM = K;
    }
    if (Onset >= 0) {
      F.SOLAT = (Onset - A) * Seconds;
      F.TSP = (End + 1 - Onset) * Seconds;
      if (REM >= 0) F.REMLAT = (REM - Onset) * Seconds;
      F.WASO = 0;
      for (int64_t K = Onset; K < B; ++K) F.WASO += Stage(K) == 'W' ? Seconds : 0;
      for (int64_t K = Onset; K <= End; ++K) ++F.TSPCounts[std::string(Classes).find(Stage(K))];
    }
    for (const TEvent& Event : N.Events) {
      const int64_t K = EpochOf(Event);
      if (K < A || K >= B) continue;
      ++F.Events[Event.Kind];
      if (Event.Kind != LM && Event.Kind != LMArousal) continue;
      const char C = Stage(K);
      const int Category = C == 'W' ? 0 : C == 'R' ? 3 : IsSleep(C) ? 2 : -1;
      if (Category >= 0) ++F.Movements[static_cast<size_t>(Category)];
      if (Category >= 2 && K >= Onset && K <= End) ++F.Movements[1];
      ++F.Movements[4];
      F.MovementsWithArousal += Event.Kind == LMArousal;
    }
    return F;
  }
};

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
}

// The settings of the program, which name the scoring's epoch.
struct TSettings {
  TSettings() {
    Env.Set("XDG_CONFIG_HOME", Folder / "config");
    Env.Set("XDG_DATA_HOME", Folder / "data");
    Env.Set("XDG_STATE_HOME", Folder / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Folder / "common");
    CreateSettings(Folder / "common/Quorvel/quorvel.ini");
  }
  ~TSettings() { FreeSettings(); }
  TSettings(const TSettings&) = delete;
  TSettings& operator=(const TSettings&) = delete;

  testsupport::TTempFolder Folder;
  testsupport::TScopedEnvironment Env;
};

TEST(GeneratedNights, TheReportCountsWhatTheNightHolds) {
  TSettings Settings;
  for (uint32_t Seed = 1; Seed <= 40; ++Seed) {
    const TNight N = MakeNight(Seed);
    SCOPED_TRACE("night " + std::to_string(Seed) + ": " + std::to_string(N.Epoch) + "-s epochs from " +
                 std::to_string(static_cast<double>(N.Phase)) + ", first sample at " +
                 std::to_string(static_cast<double>(N.Fraction)) + " \"" + N.Stages + "\"");
    if (GetEpochDuration() != N.Epoch) {
      ASSERT_TRUE(GetSettings().SetValue(kvSleepAnalysisEpochDuration, std::to_string(N.Epoch), slUser));
    }
    TAnnotationFile File(N.Records, static_cast<double>(N.Fraction));
    File.File.Annotations().BeginUpdate();
    for (const auto& [Onset, Duration, Text] : N.Notes) File.Add(Onset, Duration, Text);
    File.File.Annotations().EndUpdate();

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

    // The period the report dialog runs: the lights at their own instants, else the whole recording in the whole
    // seconds of its pickers.
    const long double Start = N.LightsOff.value_or(0);
    const long double End = N.LightsOn.value_or(std::floor(N.Fraction + 30.0L * static_cast<long double>(N.Records)));
    ASSERT_TRUE(Generator.Run(Start, End)) << Generator.FailureText("; ");
    const TOracle O(N, Start, End);
    const TAnswers A(Generator.Document());

    // The answers name the report's epochs.
    const auto DateTime = [](long double Seconds) {
      return reportstest::FileStartDay + (reportstest::FileStartSeconds + Seconds) / 86400.0L;
    };
    for (const auto& [Id, Seconds] :
         std::vector<std::pair<std::string, long double>>{{"20081021_Report_Start", O.At(O.First)},
                                                          {"20081021_Report_End", O.At(O.Last)},
                                                          {"20081021_PSGHyp_AnalysisStart", O.At(O.First)},
                                                          {"20081021_PSGHyp_AnalysisEnd", O.At(O.Last)}}) {
      EXPECT_NEAR(static_cast<double>((A.Float(Id, 0) - DateTime(Seconds)) * 86400), 0, 1e-4) << Id;
    }
    EXPECT_EQ(A.Number("20081021_PSGHyp_EpochDuration", 0), N.Epoch);

    const TFigures Night = O.Of(O.First, O.Last);
    ExpectFigures(A, 0, Night);
    if (!N.Splits.empty()) {
      ASSERT_EQ(Generator.PeriodCount(), static_cast<int32_t>(N.Splits.size()) + 2);
      TFigures Sum;
      for (size_t P = 0; P + 1 < O.Bounds.size(); ++P) {
        const TFigures Split = O.Of(O.Bounds[P], O.Bounds[P + 1]);
        ExpectFigures(A, static_cast<int32_t>(P + 1), Split);
        Sum.TIB += Split.TIB;
        Sum.TST += Split.TST;
        for (size_t K = 0; K < 9; ++K) Sum.Counts[K] += Split.Counts[K];
        for (size_t K = 0; K < Sum.Events.size(); ++K) Sum.Events[K] += Split.Events[K];
        for (size_t C = 0; C < 5; ++C) Sum.Movements[C] += Split.Movements[C];
      }
      // The split periods partition the night.
      EXPECT_EQ(Sum.TIB, Night.TIB);
      EXPECT_EQ(Sum.TST, Night.TST);
      EXPECT_EQ(Sum.Counts, Night.Counts);
      EXPECT_EQ(Sum.Events, Night.Events);
      EXPECT_EQ(Sum.Movements, Night.Movements);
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
}

}  // namespace
}  // namespace quorvel

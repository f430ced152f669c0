// Random nights for the sleep report's tests, and what the report must make of them. A night is drawn from a seed:
// a 20- or 30-s scoring in R&K or AASM texts (a 20-s scoring also written as runs of 40 s, which only the settings'
// epoch of 20 reads), a recording that starts at a fraction of a second, lights and split marks at odd instants or
// missing, events on and across epoch edges and near the period's edges, texts in other letter cases and texts that
// are no standard event, and naps; and as files of other programs are: stage onsets a hair off the grid, files of
// annotations alone packed into a few records, and a record whose annotations cannot be read whole. TOracle works
// out the report's epochs and figures from the night's own stage array with its own period arithmetic, so that the
// report modules (quorvel_reports_tests) and the pictures (quorvel_reports_gui_tests) are both checked against the
// same independent count.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "ReportsTestSupport.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"

namespace quorvel::reportstest {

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
  OddLM,
  OddDesaturation
};
inline constexpr const char* KindTexts[] = {
    "Obstructive apnea", "Central apnea",          "Mixed apnea", "Apnea", "Hypopnea",         "RERA", "Desaturation",
    "Limb movement",     "Limb movement +Arousal", "Hypopnoea",   "PLMS",  "SpO2 desaturation"};
inline constexpr size_t KindCount = std::size(KindTexts);

struct TEvent {
  long double Onset, Duration;
  TKind Kind;
};

struct TNight {
  int32_t Epoch = 30;
  bool AASM = false;         // the stages in AASM texts (N1, N2, N3), else in R&K texts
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
  // The stage onsets lie a hair before the grid (up to 0.4 ms, as other programs write 29.9996 s).
  bool OffGrid = false;
  // When above 0: the file holds annotations alone, in this many records of 30 s (a scoring packed into a few
  // records); else Records with a sampled signal beside the annotations.
  int64_t AnnotationRecords = 0;
  // The data record whose annotations cannot be read whole; -1 when all can.
  int64_t DamagedRecord = -1;
};

// A text as other programs write it: as it is, in capitals, in small letters or each word capitalised.
inline std::string InCase(std::string Text, int Mode) {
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

inline std::string StageText(char Stage, bool AASM) {
  if (Stage == 'M') return "Movement time";
  if (AASM && Stage >= '1' && Stage <= '3') return std::string("Sleep stage N") + Stage;
  return std::string("Sleep stage ") + Stage;
}

// Whether Text is one of the night's stage texts, in whatever letter case it was written.
inline bool IsStageNote(const std::string& Text) {
  const std::string Small = InCase(Text, 2);
  return Small.rfind("sleep stage ", 0) == 0 || Small.rfind("movement time", 0) == 0;
}

inline TNight MakeNight(uint32_t Seed) {
  std::mt19937 Random(Seed);
  const auto Pick = [&Random](int32_t N) { return static_cast<int32_t>(Random() % static_cast<uint32_t>(N)); };
  const auto Chance = [&Random](int32_t Percent) { return static_cast<int32_t>(Random() % 100) < Percent; };
  TNight N;
  N.Epoch = Chance(40) ? 20 : 30;
  const long double E = N.Epoch;
  N.AASM = Chance(50);
  const bool EvenRuns = N.Epoch == 20 && Chance(50);
  N.Fraction = std::array<long double, 5>{0, 0, 0.3L, 0.6L, 0.9L}[static_cast<size_t>(Pick(5))];
  // Scored from the first sample, or on the file's whole seconds (an epoch may then begin before the first sample).
  const long double Offset = Chance(75) ? N.Fraction : 0;
  N.Phase = Offset + E * Pick(3);

  // Stages in runs; some nights without sleep, some with a long stretch of wake.
  // Movement time also among AASM texts, as files of other programs hold it.
  const std::string Alphabet = N.AASM ? "WW123RRM? " : "WW1234RRM? ";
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
  // Marks that cut no epoch of their own: at lights off (or the first sample), in the first reported epoch, and a
  // second one in the epoch of a mark.
  const long double ReportFrom = N.LightsOff.value_or(N.Fraction);
  if (Chance(20)) N.Splits.push_back(ReportFrom);
  if (Chance(20)) N.Splits.push_back(ReportFrom + E / 3);
  if (!N.Splits.empty() && Chance(25)) N.Splits.push_back(N.Splits.front() + E / 4);
  std::sort(N.Splits.begin(), N.Splits.end());
  for (const long double Split : N.Splits) {
    const char* const Mark = Chance(30) ? "!Split report" : "Split report";
    N.Notes.emplace_back(Split, 0, InCase(Mark, Pick(4)));
  }

  for (int32_t I = 30 + Pick(30); I > 0; --I) {
    const auto Kind = static_cast<TKind>(Chance(8) ? OddApnea + Pick(3) : Pick(OddApnea));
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
    while (K + Run < Stages &&
           N.Stages[static_cast<size_t>(K) + static_cast<size_t>(Run)] == N.Stages[static_cast<size_t>(K)])
      ++Run;
    if (N.Stages[static_cast<size_t>(K)] != ' ') {
      std::string Text = InCase(StageText(N.Stages[static_cast<size_t>(K)], N.AASM), Pick(4));
      if (Chance(20)) Text += "@@jd";
      N.Notes.emplace_back(Edge(K), E * Run, Text);
    }
    K += Run;
  }
  // In any order: stages and events with one onset come in either order.
  std::shuffle(N.Notes.begin(), N.Notes.end(), Random);
  // Variants of the written file, each drawn from Random after everything above so that the nights above stay as
  // they are. Stage onsets a hair before the grid, no two further apart than the reading's tolerance of half a
  // millisecond.
  N.OffGrid = Chance(30);
  if (N.OffGrid) {
    for (auto& [Onset, Duration, Text] : N.Notes)
      if (IsStageNote(Text)) Onset -= std::array<long double, 3>{0, 0.0001L, 0.0004L}[static_cast<size_t>(Pick(3))];
  }
  // Annotations alone in a few records, which hold no recorded time.
  if (Chance(25)) N.AnnotationRecords = 1 + Pick(4);
  // A record the reading cannot read whole: the report refuses the file.
  if (Chance(10))
    N.DamagedRecord = Pick(static_cast<int32_t>(N.AnnotationRecords > 0 ? N.AnnotationRecords : N.Records));
  return N;
}

// ---- The figures, worked out from the night's own epochs ----

inline constexpr const char* Classes = "W1234RM? ";
inline bool IsSleep(char C) { return C == '1' || C == '2' || C == '3' || C == '4' || C == 'R'; }

struct TFigures {
  int64_t TIB = 0, TST = 0, TSP = 0, SOLAT = -1, REMLAT = -1, WASO = -1;
  std::array<int64_t, 9> Counts{}, TSPCounts{};
  std::array<int64_t, KindCount> Events{};  // by kind
  std::array<int64_t, 5> Movements{};       // Wake, TST, NREM, REM, TIB
  int64_t MovementsWithArousal = 0;
};

struct TOracle {
  const TNight& N;
  long double E;
  int64_t First = 0, Last = 0;  // the report's epochs [First, Last), counted from the night's Phase
  std::vector<int64_t> Bounds;  // the split periods' first epochs and the report's end, each after the one before

  explicit TOracle(const TNight& Night, long double Start, long double End) : N(Night), E(Night.Epoch) {
    // An instant within half a second of an epoch edge lies on it.
    const auto Before = [this](long double T) { return static_cast<int64_t>(std::floor((T - N.Phase + 0.5L) / E)); };
    const auto After = [this](long double T) { return static_cast<int64_t>(std::ceil((T - N.Phase - 0.5L) / E)); };
    if (N.AnnotationRecords > 0) {
      // A file of annotations alone recorded nothing: its records, whatever they last, do not hold the period.
      First = Before(Start);
      Last = std::max(First, After(End));
    } else {
      // No epoch reaches outside the recording.
      const long double R0 = N.Fraction;
      const long double R1 = N.Fraction + 30.0L * static_cast<long double>(N.Records);
      First = std::max(Before(std::max(Start, R0)), After(R0));
      Last = std::max(First, std::min(After(std::min(End, R1)), Before(R1)));
    }
    // A mark that would cut a period without an epoch cuts nothing.
    Bounds.push_back(First);
    for (const long double Split : N.Splits)
      if (const int64_t K = std::clamp(Before(Split), First, Last); K > Bounds.back() && K < Last) Bounds.push_back(K);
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

// ---- The night in a file ----

// The settings of the program in a temporary tree, which name the scoring's epoch (UseEpoch).
struct TNightSettings {
  TNightSettings() {
    Env.Set("XDG_CONFIG_HOME", Folder / "config");
    Env.Set("XDG_DATA_HOME", Folder / "data");
    Env.Set("XDG_STATE_HOME", Folder / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Folder / "common");
    CreateSettings(Folder / "common/Quorvel/quorvel.ini");
  }
  ~TNightSettings() { FreeSettings(); }
  TNightSettings(const TNightSettings&) = delete;
  TNightSettings& operator=(const TNightSettings&) = delete;

  // The settings name the night's epoch, as a lab scoring in it has them.
  void UseEpoch(const TNight& N) {
    if (GetEpochDuration() != N.Epoch) {
      EXPECT_TRUE(GetSettings().SetValue(kvSleepAnalysisEpochDuration, std::to_string(N.Epoch), slUser));
    }
  }

  testsupport::TTempFolder Folder;
  testsupport::TScopedEnvironment Env;
};

// The night's annotation file: its records from its fraction of a second on (with a sampled signal, or of
// annotations alone), every note written.
class TNightFile : public TAnnotationFile {
 public:
  explicit TNightFile(const TNight& N)
      : TAnnotationFile(N.AnnotationRecords > 0 ? N.AnnotationRecords : N.Records, static_cast<double>(N.Fraction),
                        N.AnnotationRecords == 0, N.DamagedRecord) {
    File.Annotations().BeginUpdate();
    for (const auto& [Onset, Duration, Text] : N.Notes) Add(Onset, Duration, Text);
    File.Annotations().EndUpdate();
  }
};

// The period the report dialog runs: the lights at their own instants, else the whole recording (the night's, also
// beside a file of annotations alone) in the whole seconds of its pickers.
inline std::pair<long double, long double> RequestedPeriod(const TNight& N) {
  return {N.LightsOff.value_or(0),
          N.LightsOn.value_or(std::floor(N.Fraction + 30.0L * static_cast<long double>(N.Records)))};
}

// What a failure names: the seed, the epoch, the phase, the first sample and the stages.
inline std::string NightTrace(uint32_t Seed, const TNight& N) {
  return "night " + std::to_string(Seed) + ": " + std::to_string(N.Epoch) + "-s epochs from " +
         std::to_string(static_cast<double>(N.Phase)) + ", first sample at " +
         std::to_string(static_cast<double>(N.Fraction)) + (N.OffGrid ? ", stages off the grid" : "") +
         (N.AnnotationRecords > 0 ? ", annotations alone in " + std::to_string(N.AnnotationRecords) + " records" : "") +
         (N.DamagedRecord >= 0 ? ", record " + std::to_string(N.DamagedRecord) + " damaged" : "") + " \"" + N.Stages +
         "\"";
}

}  // namespace quorvel::reportstest

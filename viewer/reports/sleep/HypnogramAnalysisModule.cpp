// The hypnogram module: epochs, stage counts and sleep times, and their answers.
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/NumericHelpers.h"

namespace quorvel {

namespace {

// Turns one report period into a string of stage characters, counts them and derives the sleep
// times. Execute keeps a fixed order: read the stages, fit the grid, move the period and iterator
// to it, build FEpochs, count, then calculate. CountStages asks the derived class which stages
// begin sleep and which belong to the sleep period; THypnogramAnalysisModule answers from its
// stage 1 settings and computes the times from the counts. WriteXML stores the counts and times as
// answers, so it has to follow a successful Execute.
int32_t ToInt32(int64_t Value) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(Value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

std::string CountsText(const TStageCounts& Counts) { return IntegerArrayToText({Counts.begin(), Counts.end()}); }

}  // namespace

// ---- TCustomHypnogramAnalysisModule ----

TCustomHypnogramAnalysisModule::TCustomHypnogramAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomHypnogramModule(ModuleList) {
  // The base's setter calls the virtual ClearResults, which here already resolves to this class's
  // version, so REM latency and WASO start at -1.
  SetSleepScoreSet(SleepScoreSetAll);
}

void TCustomHypnogramAnalysisModule::ClearResults() {
  TCustomHypnogramModule::ClearResults();
  FSleepOnsetSeconds = 0;
  FTSPEndSeconds = 0;
  // -1 stands for "no value" and is written out as such, since 0 is a real latency or wake time.
  FREMLAT = -1;
  FWASO = -1;
  FTSPStageCount.fill(0);
}

bool TCustomHypnogramAnalysisModule::Execute() {
  if (!TCustomHypnogramModule::Execute()) return false;
  // The stages are read once per report run (its period 0) and serve every split period.
  if ((PeriodIndex() == 0 || !StageEpochsRead()) && !ReadStageEpochs()) return false;
  if (!DetermineEpochGrid()) return false;
  // The module's period is its epochs, as it is the other modules' (the "Report" answers name them).
  SetPeriod(GridStart(), GridEnd());
  // WriteXML and the time in bed use the iterator's times, so both follow the whole epochs and not
  // the period first asked for.
  Iterator().SetStartTime(GridStart());
  Iterator().SetEndTime(GridEnd());
  if (!BuildEpochs()) return false;
  CountStages();
  CalculateSleepTimes();
  return true;
}

bool TCustomHypnogramAnalysisModule::BuildEpochs() {
  const long double Span = (GridEnd() - GridStart()) / Epoch();
  // A grid that is NaN or holds more epochs than a hypnogram may (the one limit of every reader of stages) is no grid.
  if (!(Span > -0.5L && Span <= static_cast<long double>(MaxSleepStageEpochs))) {
    SetErrorText("The report period holds more epochs than a hypnogram can.");
    return false;
  }
  const int64_t Count = RoundAwayFromZero(Span);
  const TSleepStageEpochs& Stages = StageEpochs();
  // Epoch I of the grid is epoch First + I of the stages (the grid lies on their lines).
  const int64_t First = Stages.EpochIndexAt(GridStart());
  // Blank is the unscored class, so epochs without a stage need no further handling and are still
  // counted.
  FEpochs.assign(static_cast<size_t>(Count), ' ');
  for (int64_t I = 0; I < Count; ++I) {
    const TSleepStage Stage = Stages.StageOfEpoch(First + I);
    if (Stage != TSleepStage::None) FEpochs[static_cast<size_t>(I)] = StageClassCharacters[static_cast<size_t>(Stage)];
  }
  return true;
}

// An index outside FEpochs raises out_of_range. NUL is excluded because strchr would match it with
// the terminator of Stages.
bool TCustomHypnogramAnalysisModule::EpochIn(int32_t Index, const char* Stages) const {
  const char Stage = FEpochs.at(static_cast<size_t>(Index));
  return Stage != '\0' && std::strchr(Stages, Stage) != nullptr;
}

// Adds to the counters, so they must have been cleared before. For "WW12R2W" with stage 1 not
// counted as sleep, onset is epoch 3 and the last sleep epoch 5; two W and one stage 1 lie before,
// one W after, which leaves two stage 2 and one R for the sleep period.
void TCustomHypnogramAnalysisModule::CountStages() {
  const auto N = static_cast<int32_t>(FEpochs.size());
  for (int32_t I = 0; I < N; ++I) {
    const auto K = static_cast<size_t>(StageClassOfChar(FEpochs[static_cast<size_t>(I)]));
    // Comes before the count of epochs ahead of onset, so the onset epoch itself belongs to the
    // sleep period.
    if (FSleepOnsetEpoch == -1 && IsSleepOnsetStage(I)) FSleepOnsetEpoch = I;
    // Overwritten by each later match, so the last one remains.
    if (IsTSPStage(I)) FLastSleepEpoch = I;
    ++FStageCount[K];
    if (FSleepOnsetEpoch == -1) ++FStageCountBeforeSO[K];
    if (FFirstEpochOfStage[K] == -1) FFirstEpochOfStage[K] = I;
    FLastEpochOfStage[K] = I;
    // The row is the stage left, the column the stage entered. Two equal neighbours count on the
    // diagonal, so N epochs give N - 1 entries in all.
    if (I > 0) ++FStageShifts[static_cast<size_t>(StageClassOfChar(FEpochs[static_cast<size_t>(I - 1)]))][K];
  }
  // Without a sleep epoch the loop below would start at 0 and count the whole period as lying
  // after sleep.
  if (FLastSleepEpoch < 0) return;
  for (int32_t I = FLastSleepEpoch + 1; I < N; ++I)
    ++FStageCountAfterTSP[static_cast<size_t>(StageClassOfChar(FEpochs[static_cast<size_t>(I)]))];
  for (size_t K = 0; K < FStageCount.size(); ++K)
    FTSPStageCount[K] = FStageCount[K] - FStageCountBeforeSO[K] - FStageCountAfterTSP[K];
}

bool TCustomHypnogramAnalysisModule::WriteXML() {
  if (!TCustomHypnogramModule::WriteXML()) return false;
  TXMLNode C = FindOrAddCategory("PSG_Hypnogram");
  if (C == nullptr) return false;
  // T covers the sleep period only, while FStageCount covers the whole report period; the stage
  // times below are taken from T.
  const TStageCounts& T = FTSPStageCount;
  const TStageShifts& S = FStageShifts;
  SetDateTimeAnswer(C, "20081021_PSGHyp_AnalysisStart", ListStartPlusSeconds(Iterator().StartTime()));
  SetDateTimeAnswer(C, "20081021_PSGHyp_AnalysisEnd", ListStartPlusSeconds(Iterator().EndTime()));
  SetIntegerAnswer(C, "20081021_PSGHyp_EpochDuration", Epoch());
  SetIntegerAnswer(C, "20081021_PSGHyp_TST", FTST);
  SetIntegerAnswer(C, "20081021_PSGHyp_TSP", FTSP);
  SetIntegerAnswer(C, "20081021_PSGHyp_TIB", FTIB);
  SetIntegerAnswer(C, "20081021_PSGHyp_SOLAT", FSOLAT);
  SetIntegerAnswer(C, "20081021_PSGHyp_REMLAT", FREMLAT);
  SetIntegerAnswer(C, "20100116_PSGHyp_WASO", FWASO);
  SetStringAnswer(C, "PSGHyp_EpochNote", EpochNote());
  SetStringAnswer(C, "20081021_PSGHyp_Count_SleepStage", CountsText(FStageCount));
  SetStringAnswer(C, "20081021_PSGHyp_TSP_StagesCount", CountsText(T));
  TDynIntegerArrayArray Shifts;
  for (const TStageCounts& Row : S) Shifts.emplace_back(Row.begin(), Row.end());
  SetStringAnswer(C, "20081021_PSGHyp_Count_StageShifts", IntegerArray2DToText(Shifts));
  SetIntegerAnswer(C, "20081021_PSGHyp_TSP_TstageW", EpochSeconds(T[0]));
  SetIntegerAnswer(C, "20081021_PSGHyp_TSP_Tstage1", EpochSeconds(T[1]));
  SetIntegerAnswer(C, "20081021_PSGHyp_TSP_Tstage2", EpochSeconds(T[2]));
  SetIntegerAnswer(C, "20081021_PSGHyp_TSP_Tstage3", EpochSeconds(T[3]));
  SetIntegerAnswer(C, "20081021_PSGHyp_TSP_Tstage4", EpochSeconds(T[4]));
  // The sum is formed in 64 bits, so that two large counts cannot overflow before EpochSeconds
  // limits the result.
  SetIntegerAnswer(C, "20081021_PSGHyp_TSP_TstageSW", EpochSeconds(int64_t{T[3]} + T[4]));
  SetIntegerAnswer(C, "20081021_PSGHyp_TSP_TstageREM", EpochSeconds(T[5]));
  SetIntegerAnswer(C, "20081021_PSGHyp_TSP_TstageMovement", EpochSeconds(T[6]));
  // Epochs scored "?" and epochs without any stage are reported together.
  SetIntegerAnswer(C, "20081021_PSGHyp_TSP_TstageUnknown", EpochSeconds(int64_t{T[7]} + T[8]));
  // First index the stage left, second the stage entered; 0 is W, so S[2][0] counts the changes
  // from stage 2 to wake.
  SetIntegerAnswer(C, "20081021_PSGHyp_Count_ShiftStage2toW", S[2][0]);
  SetIntegerAnswer(C, "20081021_PSGHyp_Count_ShiftStage3toW", S[3][0]);
  SetIntegerAnswer(C, "20081021_PSGHyp_Count_ShiftStage4toW", S[4][0]);
  SetIntegerAnswer(C, "20081021_PSGHyp_Count_ShiftStageSWtoW", ToInt32(int64_t{S[3][0]} + S[4][0]));
  SetIntegerAnswer(C, "20081021_PSGHyp_Count_ShiftStageREMtoW", S[5][0]);
  return true;
}

bool TCustomHypnogramAnalysisModule::GetParameterDescriptions(TNameValueLines& Lines) {
  if (!TCustomHypnogramModule::GetParameterDescriptions(Lines)) return false;
  Lines.SetValue("SO", "Sleep Onset. First epoch with a sleepstage");
  Lines.SetValue("TIB", "Time In Bed. Time the patient spend in bed (=report period)");
  Lines.SetValue("TSP", "Total Sleep Period. From SO till last epoch with sleepstage");
  Lines.SetValue("TST", "Total Sleep Time. All epochs with a sleepstage");
  Lines.SetValue("SOLAT", "Sleep Onset LATency. Time from Sleep Mark till SO");
  Lines.SetValue("REMLAT", "REM LATency. Time from SOLAT till first stage R");
  Lines.SetValue("WASO", "Wake After Sleep Onset. All epochs W from SO till lights on");
  return true;
}

// ---- THypnogramAnalysisModule ----

THypnogramAnalysisModule::THypnogramAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomHypnogramAnalysisModule(ModuleList) {
  SetSleepOnsetIncludesStage1(false);
  SetTSPIncludesStage1(false);
}

bool THypnogramAnalysisModule::IsTSPStage(int32_t Index) {
  return EpochIn(Index, TSPIncludesStage1() ? "1234R" : "234R");
}

// R is in both sets, so the first REM epoch can never come before sleep onset.
bool THypnogramAnalysisModule::IsSleepOnsetStage(int32_t Index) {
  return EpochIn(Index, SleepOnsetIncludesStage1() ? "1234R" : "234R");
}

// Must follow CountStages. For "WW12R2W" with 30-s epochs and stage 1 left out: TST is 3 x 30 =
// 90, onset 90, the sleep period ends at 180 and lasts 90, REM latency is (4 - 3) x 30 = 30, and
// WASO is (3 - 2) x 30 = 30.
void THypnogramAnalysisModule::CalculateSleepTimes() {
  int64_t Sleep = 0;
  // Relies on the order of the classes: 1 to 4 and R are adjacent, while W lies below them and
  // movement, "?" and blank above.
  for (int32_t K = TSTIncludesStage1() ? 1 : 2; K <= StageClassREM; ++K) Sleep += FStageCount[static_cast<size_t>(K)];
  FTST = EpochSeconds(Sleep);
  // Without sleep the latencies and WASO keep the -1 of ClearResults, and the sleep period stays
  // 0.
  if (FTST > 0) {
    FSleepOnsetSeconds = EpochSeconds(FSleepOnsetEpoch);
    FTSPEndSeconds = EpochSeconds(int64_t{FLastSleepEpoch} + 1);
    FTSP = ToInt32(int64_t{FTSPEndSeconds} - FSleepOnsetSeconds);
    FSOLAT = FSleepOnsetSeconds;
    // REM in the grid's first epoch (a split period that begins in REM) is a latency of 0, not "no REM".
    if (FFirstEpochOfStage[StageClassREM] >= 0)
      FREMLAT = EpochSeconds(int64_t{FFirstEpochOfStage[StageClassREM]} - FSleepOnsetEpoch);
    // Wake after the last sleep epoch is included, as only the wake before onset is taken off.
    FWASO = EpochSeconds(int64_t{FStageCount[StageClassWake]} - FStageCountBeforeSO[StageClassWake]);
  }
  // Set also without sleep, as it depends only on the period's ends.
  FTIB = ToInt32(RoundAwayFromZero(Iterator().EndTime() - Iterator().StartTime()));
}

// The base's general texts go in first, then SO, TSP and TST are set again with the stages the
// settings really count.
bool THypnogramAnalysisModule::GetParameterDescriptions(TNameValueLines& Lines) {
  if (!TCustomHypnogramAnalysisModule::GetParameterDescriptions(Lines)) return false;
  // The scoring mode changes only the stage names in these texts; the counts do not depend on it.
  const bool AASM = ScoringMode() == 1;
  const std::string Stages = AASM ? "N2,N3 or REM" : "2,3,4 or REM";
  const std::string Stages1 = AASM ? "N1,N2,N3 or REM" : "1,2,3,4 or REM";
  Lines.SetValue("SO", "Sleep Onset. First epoch with stage " + (SleepOnsetIncludesStage1() ? Stages1 : Stages));
  Lines.SetValue("TSP",
                 "Total Sleep Period. From SO till last epoch with stage " + (TSPIncludesStage1() ? Stages1 : Stages));
  Lines.SetValue("TST", "Total Sleep Time. All epochs with stage " + (TSTIncludesStage1() ? Stages1 : Stages));
  return true;
}

}  // namespace quorvel

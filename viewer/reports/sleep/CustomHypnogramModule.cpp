// The epoch grid of the sleep-stage annotations and the stage classes.
#include "viewer/reports/sleep/CustomHypnogramModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/NumericHelpers.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/edf/EDFFile.h"

namespace quorvel {

std::string SleepScoreSetRegExpr(uint8_t ScoreSet) {
  switch (ScoreSet) {
    case SleepScoreSetRK: return CaselessExpression(TEDFplusRKSleepAnnotations::Class().RegExpr());
    case SleepScoreSetAASM: return CaselessExpression(TEDFplusAASMSleepAnnotations::Class().RegExpr());
    default: return AnySleepStageExpression();
  }
}

int32_t StageClassOfChar(char Stage) {
  if (Stage >= 'a' && Stage <= 'z') Stage = static_cast<char>(Stage - 'a' + 'A');
  const char* At = Stage != '\0' ? std::strchr(StageClassCharacters, Stage) : nullptr;
  return At != nullptr ? static_cast<int32_t>(At - StageClassCharacters) : StageClassUnscored;
}

TCustomHypnogramModule::TCustomHypnogramModule(TCustomEDFplusAnalysisModuleList* ModuleList)
    : TCustomSleepModule(ModuleList) {
  SetName("CustomHypnogramAnalysis");
  FFirstEpochOfStage.fill(-1);
  FLastEpochOfStage.fill(-1);
}

void TCustomHypnogramModule::ClearResults() {
  TCustomSleepModule::ClearResults();
  SetHypnogramModule(nullptr);
  FEpoch = -1;
  FStageCount.fill(0);
  FStageCountBeforeSO.fill(0);
  FStageCountAfterTSP.fill(0);
  FTSPStageCount.fill(0);
  for (TStageCounts& Row : FStageShifts) Row.fill(0);
  FFirstEpochOfStage.fill(-1);
  FLastEpochOfStage.fill(-1);
  FSleepOnsetEpoch = -1;
  FLastSleepEpoch = -1;
  FTIB = 0;
  FTST = 0;
  FTSP = 0;
  FStageNote.clear();
}

void TCustomHypnogramModule::SetSleepScoreSet(uint8_t ScoreSet) {
  ClearResults();
  FSleepScoreSet = ScoreSet;
  Iterator().SetFilter(SleepScoreSetRegExpr(ScoreSet));
}

char TCustomHypnogramModule::StageChar(const std::string& Text) {
  const TSleepStage Stage = SleepStageOfText(Text);
  // "W1234RM?" in the order of the stages.
  return Stage == TSleepStage::None ? ' ' : StageClassCharacters[static_cast<size_t>(Stage)];
}

long double GridLineAtOrBefore(long double Time, long double Phase, long double Epoch) {
  return Phase + floorl((Time - Phase + ReportEdgeTolerance) / Epoch) * Epoch;
}

long double GridLineAtOrAfter(long double Time, long double Phase, long double Epoch) {
  return Phase + ceill((Time - Phase - ReportEdgeTolerance) / Epoch) * Epoch;
}

int32_t TCustomHypnogramModule::GetTSPEnd() const { return EpochSeconds(int64_t{FLastSleepEpoch} + 1); }

int32_t TCustomHypnogramModule::EpochSeconds(int64_t Count) const {
  const long double Seconds = static_cast<long double>(Count) * FEpoch;
  return static_cast<int32_t>(
      TruncToRange(Seconds, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

bool TCustomHypnogramModule::DetermineEpochGrid() {
  const long double PeriodStart = Iterator().StartTime();
  const long double PeriodEnd = Iterator().EndTime();
  TEDFplusAnnotationListIterator Stages;
  Stages.SetList(Iterator().List());
  Stages.SetFilter(AnySleepStageExpression());
  Stages.SetStartTime(PeriodStart);
  Stages.SetEndTime(PeriodEnd);
  // The greatest common divisor of the stage durations, worked out in 64 bits (durations reach 1e15 s).
  int64_t Length = FDefaultEpoch;
  long double Phase = 0;
  bool First = true;
  TSleepStageFaultFinder Faults;
  FStageNote.clear();
  for (bool Found = Stages.First(); Found; Found = Stages.Next()) {
    const long double Duration = Stages.Current()->Duration();
    if (!IsIntegral(Duration)) {
      SetErrorText("Sleep score duration is not an integer value.");
      return false;
    }
    Faults.Add(Stages.Current()->Onset(), Duration, static_cast<int32_t>(SleepStageOfText(Stages.Current()->Text())));
    if (Faults.Faults().WithoutDuration > 0) continue;
    const int64_t Whole = RoundAwayFromZero(Duration);
    if (First) {
      Length = Whole;
      Phase = Stages.Current()->Onset();
      First = false;
    } else {
      Length = GCD64(Length, Whole);
    }
  }
  // Stages without a duration would leave the period unscored: they are named rather than taken for an epoch
  // grid that does not fit. Where stages overlap, the later one fills the epochs (BuildEpochs); the note says where.
  const std::string FileName = EDFFile() != nullptr ? EDFFile()->FileName() : std::string("the annotation file");
  if (Faults.Faults().WithoutDuration > 0) {
    FGridStart = std::numeric_limits<long double>::quiet_NaN();
    FGridEnd = FGridStart;
    SetErrorText(SleepStageFaultText(Faults.Faults(), FileName));
    return false;
  }
  FStageNote = SleepStageOverlapText(Faults.Faults(), FileName);
  const auto Allowed = [this](int64_t Value) {
    return std::find(FAllowedEpochs.begin(), FAllowedEpochs.end(), Value) != FAllowedEpochs.end();
  };
  bool Accepted = Allowed(Length);
  if (!Accepted) {
    Length = GCD64(Length, FDefaultEpoch);
    Accepted = Length == FDefaultEpoch;
  }
  if (!Accepted) {
    Accepted = std::any_of(FAllowedEpochs.begin(), FAllowedEpochs.end(),
                           [Length](int32_t D) { return GCD64(Length, D) == D; });
  }
  // Length now divides 30 or is an allowed epoch, so it fits the 32-bit field.
  FEpoch = static_cast<int32_t>(Length);
  if (!Accepted) {
    FGridStart = std::numeric_limits<long double>::quiet_NaN();
    FGridEnd = FGridStart;
    SetErrorText("Sleep score durations fit no epoch of 20 or 30 seconds.");
    return false;
  }
  const long double Epoch = FEpoch;
  // The epochs follow the scoring's grid wherever the period starts and ends: an epoch the period reaches into
  // is reported whole, so every event inside the period lies inside the grid the other modules are given.
  FGridStart = GridLineAtOrBefore(PeriodStart, Phase, Epoch);
  FGridEnd = std::max(GridLineAtOrAfter(PeriodEnd, Phase, Epoch), FGridStart + Epoch);
  return true;
}

}  // namespace quorvel

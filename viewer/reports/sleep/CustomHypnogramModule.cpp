// The epoch grid of the sleep-stage annotations and the stage classes.
#include "viewer/reports/sleep/CustomHypnogramModule.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "foundation/NumericHelpers.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/edf/EDFFile.h"

namespace quorvel {

std::string SleepScoreSetRegExpr(uint8_t ScoreSet) {
  switch (ScoreSet) {
    case SleepScoreSetRK: return TEDFplusRKSleepAnnotations::Class().RegExpr();
    case SleepScoreSetAASM: return TEDFplusAASMSleepAnnotations::Class().RegExpr();
    default: return TEDFplusAllSleepAnnotations::Class().RegExpr();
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
}

void TCustomHypnogramModule::SetSleepScoreSet(uint8_t ScoreSet) {
  ClearResults();
  FSleepScoreSet = ScoreSet;
  Iterator().SetFilter(SleepScoreSetRegExpr(ScoreSet));
}

char TCustomHypnogramModule::StageChar(const std::string& Text) {
  const size_t Tag = Text.find("@@");
  switch (TEDFplusAllSleepAnnotations::Class().CodeOfText(Tag == std::string::npos ? Text : Text.substr(0, Tag))) {
    case 1000: return 'W';
    case 1001:
    case 1008: return '1';
    case 1002:
    case 1009: return '2';
    case 1003:
    case 1010: return '3';
    case 1004: return '4';
    case 1005: return 'R';
    case 1006: return 'M';
    case 1007: return '?';
    default: return ' ';
  }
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
  Stages.SetFilter(TEDFplusAllSleepAnnotations::Class().RegExpr());
  Stages.SetStartTime(PeriodStart);
  Stages.SetEndTime(PeriodEnd);
  // The greatest common divisor of the stage durations, worked out in 64 bits (durations reach 1e15 s).
  int64_t Length = FDefaultEpoch;
  long double Phase = 0;
  bool First = true;
  TSleepStageFaultFinder Faults;
  for (bool Found = Stages.First(); Found; Found = Stages.Next()) {
    const long double Duration = Stages.Current()->Duration();
    if (!IsIntegral(Duration)) {
      SetErrorText("Sleep score duration is not an integer value.");
      return false;
    }
    Faults.Add(Stages.Current()->Onset(), Duration, StageClassOfChar(StageChar(Stages.Current()->Text())));
    if (Faults.Faults().Any()) continue;
    const int64_t Whole = RoundAwayFromZero(Duration);
    if (First) {
      Length = Whole;
      Phase = Stages.Current()->Onset();
      First = false;
    } else {
      Length = GCD64(Length, Whole);
    }
  }
  // Stages without a duration would leave the period unscored, overlapping ones would be counted twice; either
  // is named rather than taken for an epoch grid that does not fit.
  if (Faults.Faults().Any()) {
    FGridStart = std::numeric_limits<long double>::quiet_NaN();
    FGridEnd = FGridStart;
    SetErrorText(SleepStageFaultText(
        Faults.Faults(), EDFFile() != nullptr ? EDFFile()->FileName() : std::string("the annotation file")));
    return false;
  }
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

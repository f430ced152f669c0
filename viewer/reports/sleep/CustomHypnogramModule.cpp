// The epochs of the sleep report and the stage classes.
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
#include "recording/edf/EDFplusTimeBase.h"

namespace quorvel {

namespace {

constexpr long double GridNaN = std::numeric_limits<long double>::quiet_NaN();

}  // namespace

std::string SleepScoreSetRegExpr(uint8_t ScoreSet) {
  switch (ScoreSet) {
    case SleepScoreSetRK: return TEDFplusRKSleepAnnotations::Class().AnyCaseRegExpr();
    case SleepScoreSetAASM: return TEDFplusAASMSleepAnnotations::Class().AnyCaseRegExpr();
    default: return AnySleepStageExpression();
  }
}

int32_t StageClassOfChar(char Stage) {
  if (Stage >= 'a' && Stage <= 'z') Stage = static_cast<char>(Stage - 'a' + 'A');
  const char* At = Stage != '\0' ? std::strchr(StageClassCharacters, Stage) : nullptr;
  return At != nullptr ? static_cast<int32_t>(At - StageClassCharacters) : StageClassUnscored;
}

int32_t StageClassOfStage(TSleepStage Stage) {
  // The stages W, 1 to 4, R, movement time and "?" are the classes 0 to 7 in this order.
  return Stage == TSleepStage::None ? StageClassUnscored : static_cast<int32_t>(Stage);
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
  FGridStart = FGridEnd = GridNaN;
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
  FSOLAT = -1;
}

void TCustomHypnogramModule::SetEDFFile(TCustomBaseEDFFile* EDFFile) {
  TCustomSleepModule::SetEDFFile(EDFFile);
  FStageEpochsRead = false;
}

void TCustomHypnogramModule::SetSleepScoreSet(uint8_t ScoreSet) {
  ClearResults();
  FSleepScoreSet = ScoreSet;
  FStageEpochsRead = false;
  Iterator().SetFilter(SleepScoreSetRegExpr(ScoreSet));
}

char TCustomHypnogramModule::StageChar(const std::string& Text) {
  const TSleepStage Stage = SleepStageOfText(Text);
  // "W1234RM?" in the order of the stages.
  return Stage == TSleepStage::None ? ' ' : StageClassCharacters[static_cast<size_t>(Stage)];
}

int32_t TCustomHypnogramModule::NamedEpoch() const {
  return FNamedEpoch >= 0 ? FNamedEpoch : SettingsSleepStageEpoch();
}

bool TCustomHypnogramModule::ReadStageEpochs() {
  FStageNote.clear();
  FStageEpochs = TSleepStageEpochs{};
  FStageEpochsRead = true;
  TCustomEDFplusAnnotationList* List = AnnotationList();
  if (List == nullptr) return true;
  const bool Read =
      ReadSleepStageEpochs(SleepStageMarksOf(*List, -1, SleepScoreSetRegExpr(FSleepScoreSet)), NamedEpoch(),
                           FStageEpochs) &&
      (EDFFile() == nullptr || RequireSleepStagesFrom(FStageEpochs, TEDFplusTimeBase::OfFile(*EDFFile()).Subsecond));
  const std::string FileName = EDFFile() != nullptr ? EDFFile()->FileName() : std::string("the annotation file");
  // Overlaps are said also of stages refused for another reason: they may be why the stages fit no epoch.
  if (FStageEpochs.Fault != TSleepStageEpochsFault::NoDuration)
    FStageNote = SleepStageOverlapText(FStageEpochs.Faults, FileName);
  if (!Read) SetErrorText(SleepStageEpochsFaultText(FStageEpochs, FileName));
  return Read;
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

long double TCustomHypnogramModule::EpochStartAt(long double Seconds) const {
  if (FStageEpochs.Epoch <= 0) return GridNaN;
  return FStageEpochs.EpochStart(FStageEpochs.EpochIndexAt(Seconds));
}

int32_t TCustomHypnogramModule::StageClassAt(long double Seconds) const {
  if (FStageEpochs.Epoch <= 0) return StageClassOfChar('?');
  return StageClassOfStage(FStageEpochs.StageAt(Seconds));
}

bool TCustomHypnogramModule::DetermineEpochGrid() {
  FGridStart = FGridEnd = GridNaN;
  if (!FStageEpochsRead || FStageEpochs.Fault != TSleepStageEpochsFault::None) {
    if (!ReadStageEpochs()) return false;
  }
  if (FStageEpochs.Empty()) return false;
  FEpoch = FStageEpochs.Epoch;
  const long double Phase = FStageEpochs.Start;
  const long double Epoch = FEpoch;
  // The epochs follow the scoring's grid wherever the period starts and ends: an epoch the period reaches into
  // is reported whole, so every event inside the period lies inside the grid the other modules are given.
  long double Start = GridLineAtOrBefore(Iterator().StartTime(), Phase, Epoch);
  long double End = GridLineAtOrAfter(Iterator().EndTime(), Phase, Epoch);
  // No epoch begins before the first sample or ends after the last: those were never recorded.
  if (long double First = 0, Last = 0; RecordedSpan(First, Last)) {
    Start = std::max(Start, GridLineAtOrAfter(First, Phase, Epoch));
    End = std::min(End, GridLineAtOrBefore(Last, Phase, Epoch));
  }
  if (!(End >= Start)) End = Start;
  FGridStart = Start;
  FGridEnd = End;
  return true;
}

}  // namespace quorvel

// The epoch grid of sleep-stage annotations and the stage classes, shared by the hypnogram module and the nap
// module: the grid's epoch length follows from the stage annotations' durations, its phase from the first of
// them, and every epoch holds one stage class of "W1234RM? ".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "viewer/reports/sleep/SleepModule.h"

namespace quorvel {

// The stage classes: the position of a stage character in this text (compared in upper case), 8 for any
// other character. The blank stands for epochs that no stage annotation covers.
inline constexpr const char StageClassCharacters[] = "W1234RM? ";
inline constexpr int32_t StageClassCount = 9;
inline constexpr int32_t StageClassWake = 0;
inline constexpr int32_t StageClassREM = 5;
inline constexpr int32_t StageClassUnscored = 8;

// Which sleep-stage annotations a module takes: the R&K family, the AASM family or every sleep-stage text.
inline constexpr uint8_t SleepScoreSetRK = 0;
inline constexpr uint8_t SleepScoreSetAASM = 1;
inline constexpr uint8_t SleepScoreSetAll = 2;
// The regular expression of a score set (any other value: every sleep-stage text).
std::string SleepScoreSetRegExpr(uint8_t ScoreSet);

// The class of a stage character (8 for any character not in "W1234RM? ").
int32_t StageClassOfChar(char Stage);

using TStageCounts = std::array<int32_t, StageClassCount>;
using TStageShifts = std::array<TStageCounts, StageClassCount>;

// The grid lines Phase + k x Epoch (seconds): the one at or before Time, and the one at or after it. A line
// within ReportEdgeTolerance of Time on the other side counts as at Time, so that an instant a little off an
// epoch edge keeps to that edge.
long double GridLineAtOrBefore(long double Time, long double Phase, long double Epoch);
long double GridLineAtOrAfter(long double Time, long double Phase, long double Epoch);

// The grid and the counts of the last period; seconds count from the annotation file start.
class TCustomHypnogramModule : public TCustomSleepModule {
 public:
  explicit TCustomHypnogramModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // The hypnogram module, every count and time, the epoch: reset.
  void ClearResults() override;

  // Works out the epoch length and the grid of the module's period (its iterator's span) from the stage
  // annotations overlapping it. The grid keeps the phase of the first of them (0 without any) and covers every
  // epoch the period reaches into: from the grid line at or before the period's start to the one at or after its
  // end (GridLineAtOrBefore, GridLineAtOrAfter), one epoch at least. False with ErrorText "Sleep score duration is not
  // an integer value." for a stage whose duration is no whole number of seconds (the grid stays as it was); false with
  // a NaN grid and the words of SleepStageFaultText for stages of the period without a duration (counted in the
  // period, named in the annotation file); and false with a NaN grid and ErrorText "Sleep score durations fit no
  // epoch of 20 or 30 seconds." for an epoch length that is neither 20, 30 nor a multiple of 30. Stages of the
  // period that overlap leave StageNote.
  virtual bool DetermineEpochGrid();
  // After DetermineEpochGrid: where stages of the period overlap, so that the later one counts
  // (SleepStageOverlapText, counted in the period); empty when none do.
  const std::string& StageNote() const { return FStageNote; }
  virtual void SetTSPIncludesStage1(bool Value) { FTSPIncludesStage1 = Value; }
  virtual void SetSleepOnsetIncludesStage1(bool Value) { FSleepOnsetIncludesStage1 = Value; }
  virtual void SetTSTIncludesStage1(bool Value) { FTSTIncludesStage1 = Value; }
  // ClearResults, store, and the iterator takes the score set's stage annotations.
  virtual void SetSleepScoreSet(uint8_t ScoreSet);
  // The stage character of an annotation text ("1" for "Sleep stage N1"; blank for any other text); the part
  // after "@@" does not count.
  virtual char StageChar(const std::string& Text);
  virtual int32_t StageIndex(const std::string& Text) { return StageClassOfChar(StageChar(Text)); }

  void SetScoringMode(uint8_t Mode) { FScoringMode = Mode; }
  uint8_t ScoringMode() const { return FScoringMode; }
  int32_t DefaultEpoch() const { return FDefaultEpoch; }
  const TDynIntegerArray& AllowedEpochs() const { return FAllowedEpochs; }
  // Seconds; negative while unset.
  int32_t Epoch() const { return FEpoch; }
  long double GridStart() const { return FGridStart; }
  long double GridEnd() const { return FGridEnd; }
  const TStageCounts& FirstEpochOfStage() const { return FFirstEpochOfStage; }
  int32_t SleepOnsetEpoch() const { return FSleepOnsetEpoch; }
  const TStageCounts& LastEpochOfStage() const { return FLastEpochOfStage; }
  int32_t LastSleepEpoch() const { return FLastSleepEpoch; }
  int32_t TIB() const { return FTIB; }
  int32_t TST() const { return FTST; }
  int32_t TSP() const { return FTSP; }
  const TStageCounts& StageCountAfterTSP() const { return FStageCountAfterTSP; }
  const TStageCounts& TSPStageCount() const { return FTSPStageCount; }
  const TStageCounts& StageCountBeforeSO() const { return FStageCountBeforeSO; }
  const TStageShifts& StageShifts() const { return FStageShifts; }
  const TStageCounts& StageCount() const { return FStageCount; }
  bool TSPIncludesStage1() const { return FTSPIncludesStage1; }
  bool SleepOnsetIncludesStage1() const { return FSleepOnsetIncludesStage1; }
  int32_t SOLAT() const { return FSOLAT; }
  bool TSTIncludesStage1() const { return FTSTIncludesStage1; }
  uint8_t SleepScoreSet() const { return FSleepScoreSet; }
  // Seconds from the grid start to the end of the sleep period.
  int32_t GetTSPEnd() const;

 protected:
  void SetEpoch(int32_t Value) { FEpoch = Value; }
  void SetGrid(long double Start, long double End) {
    FGridStart = Start;
    FGridEnd = End;
  }

  // Seconds of Count epochs, held to the 32-bit range.
  int32_t EpochSeconds(int64_t Count) const;

  TStageCounts FFirstEpochOfStage{};
  int32_t FSleepOnsetEpoch = -1;
  TStageCounts FLastEpochOfStage{};
  int32_t FLastSleepEpoch = -1;
  int32_t FTIB = 0;
  int32_t FTST = 0;
  int32_t FTSP = 0;
  TStageCounts FStageCountAfterTSP{};
  TStageCounts FTSPStageCount{};
  TStageCounts FStageCountBeforeSO{};
  TStageShifts FStageShifts{};
  TStageCounts FStageCount{};
  int32_t FSOLAT = 0;

 private:
  int32_t FDefaultEpoch = 30;
  TDynIntegerArray FAllowedEpochs{30, 20};
  uint8_t FScoringMode = 0;
  int32_t FEpoch = -1;
  long double FGridStart = 0;
  long double FGridEnd = 0;
  bool FTSPIncludesStage1 = false;
  bool FSleepOnsetIncludesStage1 = false;
  bool FTSTIncludesStage1 = false;
  uint8_t FSleepScoreSet = SleepScoreSetAll;
  std::string FStageNote;
};

}  // namespace quorvel

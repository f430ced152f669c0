// The epochs of the sleep report, shared by the hypnogram module, the nap module and through them every sleep
// module: the annotation file's stages are read once per report run by the one reading of a hypnogram
// (ReadSleepStageEpochs: the epoch length and phase the stages fit, one stage per epoch), and a period's epochs are
// those of that grid the period reaches into, inside the recordings. Every epoch holds one stage class of
// "W1234RM? ".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "recording/annotations/ScoringEpochGrid.h"
#include "recording/annotations/SleepStageEpochs.h"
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
// The regular expression of a score set, in any letter case (any other value: every sleep-stage text).
std::string SleepScoreSetRegExpr(uint8_t ScoreSet);

// The class of a stage character (8 for any character not in "W1234RM? ").
int32_t StageClassOfChar(char Stage);
// The class of a stage of the reading (8 for none).
int32_t StageClassOfStage(TSleepStage Stage);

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
  std::string PartName() const override { return "The sleep stages"; }
  explicit TCustomHypnogramModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // The hypnogram module, every count and time, the epoch: reset.
  void ClearResults() override;
  // The base's; the stages are read anew from the new file.
  void SetEDFFile(TCustomBaseEDFFile* EDFFile) override;

  // The scoring's epoch grid of the report (ScoringEpochGrid of the annotation file and the recording scored, the
  // module list's ScoredRecording, on Epoch): where the recording's first sample and the end of its data lie on the
  // annotation file's onsets. Without a recording its origin is the annotation file's own first record.
  TScoringEpochGrid ScoringGrid(int32_t Epoch = 0) const;
  // The recording the report is given with the annotation file: the module list's ScoredRecording (outside a list,
  // the first file of the files list that holds signals, else the annotation file when it holds signals itself).
  const TCustomBaseEDFFile* ScoredRecording() const;
  // Reads the stages of the annotation file (every annotation signal, the texts of the score set) into
  // StageEpochs, with NamedEpoch as the epoch the settings name, as the start of scoring reads them: a stage before
  // the recording's first sample (ScoringGrid's origin) is refused (RequireSleepStagesFrom), not cut off with the
  // epochs before the recording. False when they are refused, with the words of SleepStageEpochsFaultText (naming
  // the file and the place) and what can be done (SleepStageRefusalAdvice) in ErrorText; true without any stage.
  // Where stages overlap, StageNote says so (SleepStageOverlapText); without a recording, EpochNote says that the
  // epochs are read from the annotation file's own start.
  bool ReadStageEpochs();
  // The stages of the last ReadStageEpochs.
  const TSleepStageEpochs& StageEpochs() const { return FStageEpochs; }
  // Whether ReadStageEpochs read the present file.
  bool StageEpochsRead() const { return FStageEpochsRead; }
  // The epochs of the module's period (its iterator's span) on the grid of StageEpochs: from the grid line at or
  // before the period's start to the one at or after its end (GridLineAtOrBefore, GridLineAtOrAfter), held to the
  // grid lines inside the recording (from ScoringGrid's first sample to the end of its data; without a recording,
  // RecordedSpan; a line within ReportEdgeTolerance of its edge counts as inside). A period on grid lines keeps them,
  // an empty one has no epoch. Scored epochs the period reaches into that the recording's end cuts short are left
  // out, and EpochNote says so. False, with the grid NaN, when the file holds no stage (no ErrorText) or its stages
  // were refused (the reason in ErrorText).
  virtual bool DetermineEpochGrid();
  // After ReadStageEpochs: where stages of the file overlap, so that the later one counts; empty when none do.
  const std::string& StageNote() const { return FStageNote; }
  // After DetermineEpochGrid: what the report's epochs leave out or are read from, in words for the report's page
  // (scored epochs at the recording's end that the report leaves out; epochs read from the annotation file's own
  // start for want of a recording); empty when there is nothing to say.
  std::string EpochNote() const;
  virtual void SetTSPIncludesStage1(bool Value) { FTSPIncludesStage1 = Value; }
  virtual void SetSleepOnsetIncludesStage1(bool Value) { FSleepOnsetIncludesStage1 = Value; }
  virtual void SetTSTIncludesStage1(bool Value) { FTSTIncludesStage1 = Value; }
  // ClearResults, store; the stages are read anew with the score set's texts.
  virtual void SetSleepScoreSet(uint8_t ScoreSet);
  // The stage character of an annotation text ("1" for "Sleep stage N1"; blank for any other text); the part
  // after "@@" does not count.
  virtual char StageChar(const std::string& Text);
  virtual int32_t StageIndex(const std::string& Text) { return StageClassOfChar(StageChar(Text)); }

  // The epoch the settings name, which the reading takes where the stages fit it (a 20-s scoring written as runs
  // of 40 s); below 0 (at creation) the settings' SleepAnalysis/EpochDuration (SettingsSleepStageEpoch).
  void SetNamedEpoch(int32_t Seconds) { FNamedEpoch = Seconds; }
  int32_t NamedEpoch() const;

  // The start of the epoch of the grid of StageEpochs that holds Seconds (an instant within half a millisecond of a
  // grid line counts as on it); NaN without stages.
  long double EpochStartAt(long double Seconds) const;
  // The class of the stage of the epoch that holds Seconds: 8 where no stage lies; 7 without stages.
  int32_t StageClassAt(long double Seconds) const;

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
  // Seconds from the grid start to sleep onset; -1 without sleep.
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
  int32_t FSOLAT = -1;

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
  int32_t FNamedEpoch = -1;
  TSleepStageEpochs FStageEpochs;
  bool FStageEpochsRead = false;
  std::string FStageNote;
  // The parts of EpochNote: the reading without a recording (ReadStageEpochs), the epochs left out (the last
  // DetermineEpochGrid).
  std::string FNoRecordingNote;
  std::string FLeftOutNote;
};

// The report's refusal of the stages of FileName: the reading's words (SleepStageEpochsFaultText) and what can be
// done (SleepStageRefusalAdvice).
std::string ReportStageRefusalText(const TSleepStageEpochs& Epochs, const std::string& FileName);

}  // namespace quorvel

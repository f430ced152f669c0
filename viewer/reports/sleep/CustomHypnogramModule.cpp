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
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"

namespace quorvel {

namespace {

// Turns the stage annotations of a scoring into epochs and fits the report's period to them.
// ReadStageEpochs stores the stages and their epoch length in FStageEpochs; DetermineEpochGrid
// then takes the iterator's span, widens it to whole epochs, cuts it to the recording and leaves
// FEpoch, FGridStart and FGridEnd for derived modules to count on. A new file or score set only
// drops FStageEpochsRead, and the next DetermineEpochGrid reads again. Counts and times are reset
// here but filled by derived modules.
constexpr long double GridNaN = std::numeric_limits<long double>::quiet_NaN();

}  // namespace

std::string SleepScoreSetRegExpr(uint8_t ScoreSet) {
  switch (ScoreSet) {
    case SleepScoreSetRK: return TEDFplusRKSleepAnnotations::Class().AnyCaseRegExpr();
    case SleepScoreSetAASM: return TEDFplusAASMSleepAnnotations::Class().AnyCaseRegExpr();
    default: return AnySleepStageExpression();
  }
}

// The class is the character's offset in StageClassCharacters, so 'r' becomes 'R' and gives 5. NUL
// is kept from strchr, which would find the text's terminator and return 9, one past the last
// class.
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
  // Epoch 0 is a valid index, so the zeros of the member initialisers would read as "found in the
  // first epoch"; -1 means not found.
  FFirstEpochOfStage.fill(-1);
  FLastEpochOfStage.fill(-1);
}

// The stages in FStageEpochs and their read flag stay, so clearing the results between periods
// costs no new reading.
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
  // The stored stages were chosen by the old set's expression; without this reset
  // DetermineEpochGrid would go on using them.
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

const TCustomBaseEDFFile* TCustomHypnogramModule::ScoredRecording() const {
  // Inside a module list the list's answer is final, even when it is none; the files list and the
  // own file are asked only outside one.
  if (ModuleList() != nullptr) return ModuleList()->ScoredRecording();
  if (FilesList() != nullptr)
    if (const TCustomBaseEDFFile* First = ScoredRecordingOf(*FilesList())) return First;
  return EDFFile() != nullptr && HoldsSignals(*EDFFile()) ? EDFFile() : nullptr;
}

// A file that is none or not EDF+ gives a default grid, as the failed cast yields a null pointer.
TScoringEpochGrid TCustomHypnogramModule::ScoringGrid(int32_t Epoch) const {
  const auto* File = dynamic_cast<const TCustomEDFPlusFile*>(EDFFile());
  if (File == nullptr) return {};
  return ScoringEpochGrid(*File, ScoredRecording(), FilesList(), Epoch);
}

bool TCustomHypnogramModule::ReadStageEpochs() {
  FStageNote.clear();
  FNoRecordingNote.clear();
  FStageEpochs = TSleepStageEpochs{};
  // Set before the work, so a missing annotation list or a refused reading also counts as read;
  // DetermineEpochGrid tells a refusal by the Fault.
  FStageEpochsRead = true;
  TCustomEDFplusAnnotationList* List = AnnotationList();
  if (List == nullptr) return true;
  // No stage before the recording's first sample, placed on the annotation file's onsets by both headers' starts.
  const long double FirstSample = ScoringGrid().Origin;
  // The check against the first sample runs only when the stages fitted an epoch; both steps leave
  // their reason in FStageEpochs, from which the refusal text is made.
  const bool Read = ReadSleepStageEpochs(SleepStageMarksOf(*List, -1, SleepScoreSetRegExpr(FSleepScoreSet)),
                                         NamedEpoch(), FStageEpochs) &&
                    RequireSleepStagesFrom(FStageEpochs, FirstSample);
  const std::string FileName = EDFFile() != nullptr ? EDFFile()->FileName() : std::string("the annotation file");
  // Overlaps are said also of stages refused for another reason: they may be why the stages fit no epoch.
  if (FStageEpochs.Fault != TSleepStageEpochsFault::NoDuration)
    FStageNote = SleepStageOverlapText(FStageEpochs.Faults, FileName);
  if (!Read) SetErrorText(ReportStageRefusalText(FStageEpochs, FileName));
  if (Read && !FStageEpochs.Empty() && ScoredRecording() == nullptr)
    FNoRecordingNote = "No recording is given with " + FileName + ": its epochs are read from its own start, at " +
                       SleepStageTimeText(FirstSample) +
                       " (where its first data record begins), not from the first sample of the recording it scores.";
  return Read;
}

std::string TCustomHypnogramModule::EpochNote() const {
  if (FNoRecordingNote.empty() || FLeftOutNote.empty()) return FNoRecordingNote + FLeftOutNote;
  return FNoRecordingNote + " " + FLeftOutNote;
}

std::string ReportStageRefusalText(const TSleepStageEpochs& Epochs, const std::string& FileName) {
  return SleepStageEpochsFaultText(Epochs, FileName) + " " + SleepStageRefusalAdvice(FileName);
}

long double GridLineAtOrBefore(long double Time, long double Phase, long double Epoch) {
  return Phase + floorl((Time - Phase + ReportEdgeTolerance) / Epoch) * Epoch;
}

long double GridLineAtOrAfter(long double Time, long double Phase, long double Epoch) {
  return Phase + ceill((Time - Phase - ReportEdgeTolerance) / Epoch) * Epoch;
}

// The end of the last sleep epoch is the start of the next: index 9 with 30-s epochs gives 300.
// Without sleep the index is -1 and the result 0.
int32_t TCustomHypnogramModule::GetTSPEnd() const { return EpochSeconds(int64_t{FLastSleepEpoch} + 1); }

// FEpoch must be set first, since it is -1 until DetermineEpochGrid succeeds. The product is
// formed in long double and held to the limits before the cast, because casting a value out of
// range is undefined.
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

// Needs the iterator's span and leaves it unchanged; the caller moves the period to the grid. The
// grid is NaN from the start, so each early return leaves no grid of an earlier period behind.
bool TCustomHypnogramModule::DetermineEpochGrid() {
  FGridStart = FGridEnd = GridNaN;
  FLeftOutNote.clear();
  // Stages refused earlier are read again, so that the reason is put into ErrorText for this call
  // too.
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
  // The end before the cut to the recording, kept to find the scored epochs that the cut takes
  // away.
  const long double Reached = End;
  // No epoch begins before the first sample or ends after the last: those were never recorded. The recording is
  // the one scored; without one, the recorded period of the files.
  long double First = 0, Last = std::numeric_limits<long double>::infinity();
  bool Known = false;
  if (ScoredRecording() != nullptr) {
    const TScoringEpochGrid Grid = ScoringGrid();
    First = Grid.Origin;
    Last = Grid.End;
    Known = true;
  } else {
    Known = RecordedSpan(First, Last);
  }
  if (Known) {
    // The edges round inwards, the opposite way to the period's. With Phase 5, Epoch 30 and a
    // recording from 0 to 1000, the first line is 5 and the last 995, so no partly recorded epoch
    // is counted.
    Start = std::max(Start, GridLineAtOrAfter(First, Phase, Epoch));
    if (std::isfinite(Last)) End = std::min(End, GridLineAtOrBefore(Last, Phase, Epoch));
  }
  // Written as a negation so that a NaN edge is caught as well as an end before the start, which
  // arises when the period lies outside the recording; both give an empty grid.
  if (!(End >= Start)) End = Start;
  FGridStart = Start;
  FGridEnd = End;
  // Scored epochs the period reaches into past the last whole epoch of the recording (the one its end cuts short):
  // left out, and said.
  const int64_t From = std::max<int64_t>(FStageEpochs.EpochIndexAt(End), 0);
  const int64_t To = std::min(FStageEpochs.EpochIndexAt(Reached), FStageEpochs.Count());
  int64_t LeftOut = 0;
  int64_t FirstLeftOut = -1;
  for (int64_t I = From; I < To; ++I) {
    // Epochs without a stage lose nothing by the cut and are not reported.
    if (FStageEpochs.StageOfEpoch(I) == TSleepStage::None) continue;
    if (FirstLeftOut < 0) FirstLeftOut = I;
    ++LeftOut;
  }
  if (LeftOut > 0) {
    const long double At = FStageEpochs.EpochStart(FirstLeftOut);
    const std::string Ends = "the recording ends at " + SleepStageTimeText(Last) +
                             ", and the report counts only the epochs the recording holds whole.";
    FLeftOutNote = LeftOut == 1
                       ? "The last scored epoch, from " + SleepStageTimeText(At) + " to " +
                             SleepStageTimeText(At + Epoch) + " into the recording, is left out of the report: " + Ends
                       : std::to_string(LeftOut) + " scored epochs from " + SleepStageTimeText(At) +
                             " into the recording on are left out of the report: " + Ends;
  }
  return true;
}

}  // namespace quorvel

// The one reading of a hypnogram stored as sleep-stage annotations: the epoch length and phase the stages fit and
// each epoch's stage. Every reader of stages (the hypnogram rows, the sleep report and its pictures, the nap and
// limb-movement figures, the consensus, the start of scoring and edf-inspect) calls it, so that no two of them can
// see one file differently.
//
// The rules:
// - A text is a stage by SleepStageOfText (any letter case, R&K and AASM words, the "@@" tail ignored).
// - Stages are taken in onset order; of stages with one onset, the later in the file comes later.
// - Where stages overlap, the later stage counts (TSleepStageFaults says where, SleepStageOverlapText in words).
// - Of stages whose onsets lie on one grid line (within SleepStageTimeTolerance), the later in the file counts.
// - Refused, with the file and the place (SleepStageEpochsFaultText): an onset or duration that is no number, a
//   duration that is no whole number of seconds (one under a second included; one within a millisecond of whole
//   seconds counts as whole when its end lies on the grid, as 119.9992 s from 0.0004 s does), stages without a
//   duration (or with a negative one), durations that fit no epoch, onsets off the grid of the epoch.
// - The epoch: a scoring has 20-s or 30-s epochs (IsScoringEpoch). With G the greatest common divisor of the
//   durations, G itself when it is 20 or 30; else the epoch the caller names (the settings'
//   SleepAnalysis/EpochDuration, GetEpochDuration), when it is 20 or 30 and divides G, and, where 30 divides G too,
//   every onset lies on its grid; else 30 when 30 divides G. Anything else fits no epoch: a named epoch of another
//   length names none.
// - The phase is the first stage's onset: every onset must lie a whole number of epochs from it, within half a
//   millisecond (the resolution of the onsets written into scoring files). Where they do not, the grid most stages
//   lie on (of the grids of the onsets and of the onsets on whole milliseconds) is taken when every onset lies
//   within half a millisecond of it, as onsets jittering either side of the grid lines do (0.0004, 119.9996,
//   180.0004 s); else the stage named is the first off that grid.
// - Read for a file (RequireSleepStagesFrom, which RequireSleepStageGridThrough asks first): no stage begins before
//   the file's first sample. A file that counts its stages from the header's second while its first sample lies a
//   fraction of a second later (stages at 0, 30, ... s beside a first sample at 0.6 s) is refused so, not read with
//   its first epoch cut off.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageFaults.h"

namespace quorvel {

class TCustomEDFplusAnnotationList;
class TRegExprAnd;

// One sleep-stage annotation as read: seconds on one time base (from its file's start).
struct TSleepStageMark {
  long double Onset = 0;
  long double Duration = 0;
  TSleepStage Stage = TSleepStage::None;
  // The caller's name of the mark (such as the index of its text), handed back for each epoch in
  // TSleepStageEpochs::Tags; -1 for none.
  int32_t Tag = -1;
};

// Why a hypnogram could not be read.
enum class TSleepStageEpochsFault : uint8_t {
  None,
  // An onset or a duration that is no finite number.
  NotFinite,
  // A duration that is no whole number of seconds.
  NotWholeSeconds,
  // Stages without a duration (Faults.WithoutDuration of them).
  NoDuration,
  // Durations whose greatest common divisor fits no epoch.
  NoEpoch,
  // An onset that lies off the grid of the epoch.
  OffGrid,
  // More epochs than MaxSleepStageEpochs.
  TooManyEpochs,
  // A stage that begins before the file's first sample (RequireSleepStagesFrom).
  BeforeFirstSample,
};

// The most epochs a hypnogram may hold (at 20 s over ten years); onsets and durations come from files, and a
// larger count is refused instead of allocated. The one limit of every reader of stages and of the consensus.
inline constexpr int64_t MaxSleepStageEpochs = int64_t{1} << 24;

// Whether a scoring may have epochs of Epoch seconds: 20 or 30.
bool IsScoringEpoch(int32_t Epoch);
// The epoch scoring writes when the file holds no stage yet: the named one when a scoring may have it, else 30.
int32_t ScoringEpochOf(int32_t NamedEpoch);

// The epochs of one file's hypnogram, from the first stage's onset to the latest stage end.
struct TSleepStageEpochs {
  // Seconds; 0 without any stage. After a fault: for OffGrid the grid the stage missed (with Start), for
  // BeforeFirstSample the epoch the stages were read on, for NoEpoch the epoch the durations fit though the caller
  // named none of that length (20), else 0.
  int32_t Epoch = 0;
  // The onset of epoch 0 (the first stage's onset, or its line of the grid most stages lie on), on the stages' time
  // base. After OffGrid the start of the grid the stage missed, after BeforeFirstSample the first sample.
  long double Start = 0;
  // One per epoch from Start; None where no stage lies.
  std::vector<TSleepStage> Stages;
  // When a mark carries a tag: one per epoch, the tag of the mark whose stage the epoch holds (-1 where none);
  // empty otherwise.
  std::vector<int32_t> Tags;
  // Overlaps (the later stage counts) and stages without a duration.
  TSleepStageFaults Faults;
  TSleepStageEpochsFault Fault = TSleepStageEpochsFault::None;
  // The onset of the first stage at fault, and its duration.
  long double FaultOnset = 0;
  long double FaultDuration = 0;
  // The Tag of the mark of that stage; -1 for none.
  int32_t FaultTag = -1;

  bool Empty() const { return Stages.empty(); }
  int64_t Count() const { return static_cast<int64_t>(Stages.size()); }
  // Start + Count x Epoch.
  long double End() const;
  // The start of epoch Index (any index: the grid goes on beyond the stages).
  long double EpochStart(int64_t Index) const;
  // The grid line at or before Seconds (0 without an epoch), and the index of the epoch that holds Seconds (any
  // index; Seconds within half a millisecond before a grid line count as on it).
  long double GridLineAtOrBefore(long double Seconds) const;
  int64_t EpochIndexAt(long double Seconds) const;
  // The last epoch that begins before End: an End within SleepStageTimeTolerance of a grid line closes the epoch
  // before that line. The one rule of the rows, the consensus and the report's pictures.
  int64_t LastEpochBefore(long double End) const;
  // The stage of epoch Index, None outside the stages.
  TSleepStage StageOfEpoch(int64_t Index) const;
  // The stage of the epoch that holds Seconds.
  TSleepStage StageAt(long double Seconds) const { return StageOfEpoch(EpochIndexAt(Seconds)); }
  // The scored epochs a span [From, To) shows: from the epoch that holds From to the last that begins before To,
  // without the unscored ones at either side. False (First > Last) when it shows none.
  bool ScoredEpochsWithin(long double From, long double To, int64_t& First, int64_t& Last) const;
  // The tag of the mark whose stage epoch Index holds; -1 outside the stages or without tags.
  int32_t TagOfEpoch(int64_t Index) const;
};

// Reads Marks (in any order; equal onsets keep their order) into Epochs. NamedEpoch is the epoch the settings or
// the file name (0: none). False with Epochs.Fault set (and no epochs) when the stages are refused; true with empty
// epochs when there is no stage.
bool ReadSleepStageEpochs(std::vector<TSleepStageMark> Marks, int32_t NamedEpoch, TSleepStageEpochs& Epochs);

// The sleep-stage annotations of List in AnnotationSignal (-1: every annotation signal), in list order. With Filter
// (a user's pattern, such as a row's stored filter; empty: every stage), only the stages it selects
// (AnnotationFilterSelects: a filter of stage texts selects them in any letter case). With Texts, the annotations'
// texts are appended there and each mark's Tag is the index of its text.
std::vector<TSleepStageMark> SleepStageMarksOf(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal,
                                               const TRegExprAnd* Filter = nullptr,
                                               std::vector<std::string>* Texts = nullptr);
// The same, of the stage texts StageExpression matches (a part of AnySleepStageExpression: one scoring's family, as
// the report may be told to take only R&K or only AASM stages); texts that are no stage count as none.
std::vector<TSleepStageMark> SleepStageMarksOf(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal,
                                               const std::string& StageExpression);

// The epoch the settings name (SleepAnalysis/EpochDuration); 0 while no settings are loaded.
int32_t SettingsSleepStageEpoch();

// The reading of a file's annotation list, with the settings' epoch as the named epoch.
bool ReadSleepStageEpochs(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal, TSleepStageEpochs& Epochs);

// Whether no stage of Epochs begins before FirstSample, the onset of the file's first sample (seconds on the stages'
// time base, TEDFplusTimeBase::Subsecond of the file: 0.6 for a file whose first sample lies 0.6 s after its
// header's second), within SleepStageTimeTolerance. When one does, Epochs is refused as BeforeFirstSample (the first
// stage's onset in FaultOnset, the first sample in Start) and SleepStageEpochsFaultText says how far before it lies
// and what can be done. The report and the start of scoring read a file's stages so. True without stages.
bool RequireSleepStagesFrom(TSleepStageEpochs& Epochs, long double FirstSample);

// Whether the stages of Epochs lie on the epochs that start at Origin, the file's first sample (seconds on the
// stages' time base), on which scoring writes: none before it (RequireSleepStagesFrom, asked first) and the grid
// through it. When the grid does not pass through Origin, Epochs is refused as OffGrid: its first stage lies off the
// epochs that start at Origin, and SleepStageEpochsFaultText says so. True without stages.
bool RequireSleepStageGridThrough(TSleepStageEpochs& Epochs, long double Origin);

// Why the stages of the file FileName were refused, naming the file and the place; empty when they were not. For
// example "Sleep score not aligned to epoch: the sleep stage at 00:01:13.400 into the recording in night.edf lies
// off the 30-s epochs that start at 00:00:00." With Texts (the texts the marks' tags index, SleepStageMarksOf), a
// stage whose duration is no whole number of seconds is named by its text too: "the sleep stage \"Sleep stage
// 2@@Resp nasal flow\" at 00:01:04.590 ... lasts 10.65 s."
std::string SleepStageEpochsFaultText(const TSleepStageEpochs& Epochs, const std::string& FileName,
                                      const std::vector<std::string>* Texts = nullptr);

// What can be done about a scoring file FileName whose stages scoring and the report refuse: score the recording in
// a new scoring file, after moving this one aside. The words the login and the report add to a refusal.
std::string SleepStageRefusalAdvice(const std::string& FileName);

}  // namespace quorvel

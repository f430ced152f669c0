// The edits of a scoring's sleep stages, and the one gate every one of them passes: a stage key, a palette item or a
// typed text that is a stage, a text changed into or out of a stage, a stage removed, the annotation and hypnogram
// imports, the joining of touching annotations and the snap at login. EditSleepStages tries an edit on a copy of the
// list first; the edit is made only when the stages it leaves, put on the grid the one reading (ReadSleepStageEpochs)
// assigns them, read again on the epochs scored and it scores no epoch outside the recording, so that no edit leaves
// a file that the next login or a report refuses. A refused edit changes nothing. The scoring file's list is guarded
// (TCustomEDFplusAnnotationList::GuardSleepStages): a change of its stages made anywhere but in the gate raises
// EProgram, so that no route around the gate can be written.
//
// Times are seconds from the list start (the file header's start second). Epochs are counted on the scoring's grid
// (ScoringEpochGrid.h): from the onset of the recording's first sample (0 <= Origin < 1: the fraction of a second it
// starts after the header's second). Two times are the same (SameScoringTime) when they differ by at most the larger
// of 1e-16 and 1e-16 times the smaller magnitude. GUI thread only, as the list's walks are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

#include "recording/annotations/ScoringEpochGrid.h"

namespace quorvel {

class TCustomEDFplusAnnotationList;
class TEDFPlusAnnotation;

// Whether A and B are the same time in the sense above.
bool SameScoringTime(long double A, long double B);

// Writes the stage Text over [Onset, Onset + Duration] in annotation signal Signal: every
// sleep-stage annotation there is cut back, split around the new one, moved to its end or
// removed, then the new annotation is added; its index (-1 when the list refused it).
// Raises EQuorvel "Invalid epoch duration" unless Duration is a whole multiple (0 included)
// of EpochDuration seconds, and for an epoch of no length.
int32_t SetStageOverPeriod(TCustomEDFplusAnnotationList& List, const std::string& Text, int32_t Signal,
                           long double Duration, long double Onset, int32_t EpochDuration);

// Joins every annotation that starts where an earlier one with the same signal and the same
// text (case-sensitive) ends into that earlier one, in list order, so chains become one.
// A sleep stage that lasts no whole number of seconds (a remainder a fraction of a second long)
// is never joined, so that no stage takes on its fraction. The partners are found by bisection
// over the onset order. Whether anything was joined.
bool MergeAdjacentAnnotations(TCustomEDFplusAnnotationList& List);

// Puts the sleep stages of List (every annotation signal) on the grid the one reading assigns them with NamedEpoch
// as the named epoch: each onset on the grid line the reading placed it on, each end on the line its end lies on,
// counted on the grid through Origin (onsets such as 29.9996 s that other programs write, or stages jittering
// either side of the lines, which the reading takes as on them). Nothing moves when the stages do not read, or their
// grid does not pass within half a millisecond of Origin. The moved stages are sorted into the list before it returns.
// Whether one moved.
bool PutSleepStagesOnGrid(TCustomEDFplusAnnotationList& List, int32_t NamedEpoch, long double Origin);

// The pass of an edit: first the trial on a copy of the gate's list, then the list itself.
class TSleepStageEditPass {
 public:
  using TCopies = std::unordered_map<const TEDFPlusAnnotation*, TEDFPlusAnnotation*>;
  TSleepStageEditPass(bool IsTrial, const TCopies& Copies) : Trial(IsTrial), FCopies(Copies) {}

  // The trial on the copy (true), or the list itself.
  const bool Trial;
  // The annotation of the list being edited that stands for Original, an annotation of the gate's list: its copy on
  // the trial, Original itself on the list; null when Original is not in the gate's list. Found by identity, so that
  // of two annotations with one onset the trial changes the one the edit changes.
  TEDFPlusAnnotation* Find(const TEDFPlusAnnotation* Original) const;

 private:
  const TCopies& FCopies;
};

// An edit of List's stages: makes its change on the list it is given (first a trial copy, then List itself, as Pass
// says); false abandons the edit (nothing changes), as a cancelled import does. It must make the same change both
// times.
using TSleepStageEdit = std::function<bool(TCustomEDFplusAnnotationList& List, const TSleepStageEditPass& Pass)>;

enum class TSleepStageEditOutcome : uint8_t {
  // The edit was made and the stages put on the grid.
  Done,
  // The edit answered false: nothing changed.
  Abandoned,
  // The stages would not read afterwards: nothing changed; Refusal says why.
  Refused,
  // A stage would be scored on an epoch before the recording's first sample or after its last: nothing changed;
  // Refusal says where.
  Outside,
};

struct TSleepStageEditResult {
  TSleepStageEditOutcome Outcome = TSleepStageEditOutcome::Done;
  std::string Refusal;
  bool Done() const { return Outcome == TSleepStageEditOutcome::Done; }
};

// The gate: makes Edit on a copy of List and puts the copy's stages on the grid (PutSleepStagesOnGrid with the grid's
// epoch); when they read with that epoch named, on epochs whose grid passes through the grid's origin, and no epoch
// outside the recording holds a stage it did not hold before, the edit is made on List (opened for it) and its
// stages are put on the grid; otherwise List is left as it is and the refusal names FileName and the stage or epoch
// at fault. An exception of the edit leaves List as it is when the trial raised it.
TSleepStageEditResult EditSleepStages(TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid,
                                      const std::string& FileName, const TSleepStageEdit& Edit);

// Whether List's sleep stages read with Epoch named, on Epoch-second epochs whose grid passes through Origin (no
// stages read too); Refusal says why not, naming FileName.
bool SleepStagesReadOn(TCustomEDFplusAnnotationList& List, int32_t Epoch, long double Origin,
                       const std::string& FileName, std::string& Refusal);

}  // namespace quorvel

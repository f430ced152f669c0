// The edits of a scoring's sleep stages, and the one gate every one of them passes: a stage key, a palette item or a
// typed text that is a stage, the annotation and hypnogram imports, the joining of touching annotations and the
// snap at login. EditSleepStages tries an edit on a copy of the list first; the edit is made only when the stages it
// leaves, put on the grid the one reading (ReadSleepStageEpochs) assigns them, read again on the epochs scored, so
// that no edit leaves a file that the next login or a report refuses. A refused edit changes nothing.
//
// Times are seconds from the list start (the file header's start second). Epochs are counted from Origin, the onset
// of the recording's first sample (0 <= Origin < 1: the fraction of a second it starts after the header's second).
// Two times are the same (SameScoringTime) when they differ by at most the larger of 1e-16 and 1e-16 times the
// smaller magnitude. GUI thread only, as the
// list's walks are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace quorvel {

class TCustomEDFplusAnnotationList;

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

// The whole epochs of Epoch seconds from Origin a period [From, To] covers: from the epoch that holds From to the
// last that begins before To (at least one), as Onset and Duration. How a stage text applied over a selection is
// scored.
void WholeEpochsOf(long double From, long double To, int32_t Epoch, long double Origin, long double& Onset,
                   long double& Duration);

// An edit of List's stages: makes its change on the list it is given (first a trial copy, Trial true, then List
// itself); false abandons the edit (nothing changes), as a cancelled import does. It must make the same change
// both times.
using TSleepStageEdit = std::function<bool(TCustomEDFplusAnnotationList& List, bool Trial)>;

enum class TSleepStageEditOutcome : uint8_t {
  // The edit was made and the stages put on the grid.
  Done,
  // The edit answered false: nothing changed.
  Abandoned,
  // The stages would not read afterwards: nothing changed; Refusal says why.
  Refused,
};

struct TSleepStageEditResult {
  TSleepStageEditOutcome Outcome = TSleepStageEditOutcome::Done;
  std::string Refusal;
  bool Done() const { return Outcome == TSleepStageEditOutcome::Done; }
};

// The gate: makes Edit on a copy of List and puts the copy's stages on the grid (PutSleepStagesOnGrid with Epoch);
// when they read with Epoch named, on Epoch-second epochs whose grid passes through Origin, the edit is made
// on List and its stages are put on the grid; otherwise List is left as it is and the refusal names FileName and
// the stage at fault. An exception of the edit leaves List as it is when the trial raised it.
TSleepStageEditResult EditSleepStages(TCustomEDFplusAnnotationList& List, int32_t Epoch, long double Origin,
                                      const std::string& FileName, const TSleepStageEdit& Edit);

// Whether List's sleep stages read with Epoch named, on Epoch-second epochs whose grid passes through Origin (no
// stages read too); Refusal says why not, naming FileName.
bool SleepStagesReadOn(TCustomEDFplusAnnotationList& List, int32_t Epoch, long double Origin,
                       const std::string& FileName, std::string& Refusal);

}  // namespace quorvel

// The epoch grid of a scoring: epochs of 20 or 30 seconds counted from the recording's first sample, within the
// recording. Every page the scoring screen moves to, its alignment check and answer, the stage keys, the palette
// and the selections take their epochs from the one grid ScoringEpochGrid gives, so that a key writes the epochs
// the page shows whatever fraction of a second the recording starts after its header's second.
//
// Times are onsets: seconds from the scoring file's list start (its header's whole second), as its annotations
// count them. Two times within SleepStageTimeTolerance are one, as in the one reading of stages.
#pragma once

#include <cstdint>
#include <limits>

#include "foundation/HPDateTime.h"

namespace quorvel {

class TCustomBaseEDFFile;
class TCustomEDFFilesList;
class TCustomEDFPlusFile;

struct TScoringEpochGrid {
  // Seconds of one epoch; 0: no grid.
  int32_t Epoch = 0;
  // The onset of the recording's first sample, where epoch 0 begins.
  long double Origin = 0;
  // The onset just after the recording's last sample (the end of its data); infinity when no recording says.
  long double End = std::numeric_limits<long double>::infinity();

  bool Valid() const;
  // The onset at which epoch K begins.
  long double EpochStart(int64_t K) const;
  // The epoch that holds T: a T within the tolerance before a line counts as on it.
  int64_t EpochAt(long double T) const;
  // Whether T lies on a line of the grid.
  bool OnLine(long double T) const;
  // The last epoch that holds some of the recording: the last that begins before End (an End on a line closes the
  // epoch before it). A very large index for an open end.
  int64_t LastEpoch() const;
  // Whether epoch K holds some of the recording.
  bool Holds(int64_t K) const { return K >= 0 && K <= LastEpoch(); }
};

// The recording a scoring is of (the scored recording): Chosen when it is one of Files and holds signals (the
// recording whose signals the scoring page showed at login, or the one a report is given with); else the first file
// of Files, in list order, that holds signals; nullptr when none does.
TCustomBaseEDFFile* ScoredRecordingOf(const TCustomEDFFilesList& Files, const TCustomBaseEDFFile* Chosen = nullptr);

// The one grid of a scoring in File (the scoring file) on epochs of Epoch seconds, of the scored recording Recording
// (ScoredRecordingOf Files): from Recording's first sample, to the end of the data of Recording and of the other
// recordings of its patient in Files (a night recorded in several files). Both headers' start times place the first
// sample on File's onsets; File's own time-keeping (where its records start) does not set the grid. Without a
// recording, File's own first record stands for the first sample, and the end is open. No grid (Epoch 0) for a
// File without a start.
TScoringEpochGrid ScoringEpochGrid(const TCustomEDFPlusFile& File, const TCustomBaseEDFFile* Recording,
                                   const TCustomEDFFilesList* Files, int32_t Epoch);

// ---- Pages on the grid (their start and end as onsets) ----

// Whether the page [Start, End] lies on whole epochs: both ends on lines, at least one epoch apart.
bool PageOnEpochs(const TScoringEpochGrid& Grid, long double Start, long double End);

// The alignment of a page that is not on the epochs: its start goes to the line less than a second after it, else to
// the line at or before it (a page put on a whole second of the clock shows the epoch it is less than a second
// short of), never before the first epoch nor past the last; its end to the start plus its length, counted in whole
// seconds from there, rounded up to whole epochs (at least one). Whether the page moved.
bool AlignPageToEpochs(const TScoringEpochGrid& Grid, long double& Start, long double& End);

// The page a login leaves to score on: a page of at most MaxPage seconds becomes the one epoch its alignment starts
// with, so that each stage key scores one epoch; a longer page is aligned.
void LoginPageOnEpochs(const TScoringEpochGrid& Grid, long double& Start, long double& End, long double MaxPage);

// The whole epochs of a page on the epochs [Start, End] that hold some of the recording, as Onset and Duration;
// false when none does.
bool PageEpochs(const TScoringEpochGrid& Grid, long double Start, long double End, long double& Onset,
                long double& Duration);

// The epochs a selection [From, To] scores: from the epoch that holds From to the last that begins before To (at
// least one), without those before the recording's first sample or after its last. False when none is left.
bool SelectionEpochs(const TScoringEpochGrid& Grid, long double From, long double To, long double& Onset,
                     long double& Duration);

}  // namespace quorvel

// What manual scoring does to the scoring file's annotation list, free of any window: a sleep
// stage written over whole epochs (earlier stages there cut back, split or removed), touching
// equal annotations joined, periods aligned to epochs, the first unscored epoch, the
// lights-off period and the erasing of a range. Times are seconds from the list start and
// epochs are counted from it; two times are the same when they differ by at most the larger
// of 1e-16 and 1e-16 times the smaller magnitude. GUI thread only, as the list's walks are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "recording/annotations/EDFplusAnnotationList.h"

namespace quorvel {

// Whether A and B are the same time in the sense above.
bool SameScoringTime(long double A, long double B);

// Writes the stage Text over [Onset, Onset + Duration] in annotation signal Signal: every
// sleep-stage annotation there is cut back, split around the new one, moved to its end or
// removed, then the new annotation is added; its index (-1 when the list refused it).
// Raises EQuorvel "Invalid epoch duration" unless Duration is a whole multiple (0 included)
// of EpochDuration seconds, and for an epoch of no length.
int32_t SetStageOverPeriod(TCustomEDFplusAnnotationList& List, const std::string& Text, int32_t Signal,
                           long double Duration, long double Onset, int32_t EpochDuration);

// Puts every sleep-stage annotation of List (any annotation signal) that lies within
// SleepStageTimeTolerance of the grid of EpochDuration-second epochs counted from the list start
// exactly on it: the onset on its grid line, a whole-second duration on its whole seconds. Other
// programs write onsets such as 29.9996 s, which the one reading of stages takes as on the grid;
// the edits above compare times exactly, so they work on the grid itself. Stages further off
// are left as they are. Whether one moved.
bool PutSleepStagesOnGrid(TCustomEDFplusAnnotationList& List, int32_t EpochDuration);

// Joins every annotation that starts where an earlier one with the same signal and the same
// text (case-sensitive) ends into that earlier one, in list order, so chains become one.
// The partners are found by bisection over the onset order. Whether anything was joined.
bool MergeAdjacentAnnotations(TCustomEDFplusAnnotationList& List);

// Whether the offset T lies on an epoch boundary (rounded to whole seconds).
bool IsEpochAligned(long double T, int32_t EpochDuration);

// Aligns a period to whole epochs: its start goes back to the boundary at or before it (not
// before 0), its end to the start plus the unaligned length rounded up to whole epochs (at
// least one). Without an end, the start plus WindowDuration stands for it. False only when
// both were on the boundaries already; Start and End hold the aligned offsets in any case.
bool EpochAlignPeriod(long double& Start, long double& End, bool HasEnd, long double WindowDuration,
                      int32_t EpochDuration);

// The offset of the first unscored time: the end of the unbroken run of sleep stages that
// starts at Start, the onset of the first epoch (Start when the list holds no annotation yet).
// None when that end lies after the end of the last annotation.
std::optional<long double> FirstUnscoredOffset(TCustomEDFplusAnnotationList& List, long double Start = 0);

// The onsets of "Lights off" and then "Lights on" when the list holds exactly these two
// lights annotations in this order; false otherwise.
bool FindLightsOffOnIn(TCustomEDFplusAnnotationList& List, long double& LightsOff, long double& LightsOn);

// Removes every annotation overlapping [From, To] whose whole text (tag included) matches
// Filter (a filter expression; empty matches all). Whether one was removed.
bool DeleteAnnotationsInRange(TCustomEDFplusAnnotationList& List, const std::string& Filter, long double From,
                              long double To);

}  // namespace quorvel

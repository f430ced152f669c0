// What manual scoring does to the scoring file's annotation list, free of any window: the first unscored epoch, the
// lights-off period and the erasing of a range. The stage edits, the epoch grid and the scoring screen's keys,
// palette, text edits and selections live in the recording library (SleepStageEdits.h, ScoringEpochGrid.h,
// SleepStageScoring.h), which the fuzz target of stage edits calls too. Times are seconds from the list start; two
// times are the same when they differ by at most the larger of 1e-16 and 1e-16 times the smaller magnitude. GUI
// thread only, as the list's walks are.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/SleepStageEdits.h"
#include "recording/annotations/SleepStageScoring.h"

namespace quorvel {

// The stage edits (SetStageOverPeriod, MergeAdjacentAnnotations, PutSleepStagesOnGrid) and the gate they pass,
// EditSleepStages, live beside the one reading of stages: "recording/annotations/SleepStageEdits.h"; the scoring
// screen's edits and their error box in "recording/annotations/SleepStageScoring.h".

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

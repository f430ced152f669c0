// What the scoring screen does to the scoring file's stages, free of any window: a stage key on the page, a palette
// item or a typed text that is a stage over a selection, a text changed on the selected annotation ("Edit text...",
// a palette item or a used text), and the removal of annotations. The window, its tests and the stage-edit fuzz
// target all call these functions, so that what they check is what the scorer's keys and mouse do. Every one of them
// takes its epochs from the scoring's one grid (ScoringEpochGrid.h) and changes stages only through the gate
// (EditSleepStages, SleepStageEdits.h).
//
// Times are onsets: seconds from the scoring file's list start. GUI thread only, as the list's walks are.
#pragma once

#include <functional>
#include <string>

#include "recording/annotations/ScoringEpochGrid.h"
#include "recording/annotations/SleepStageEdits.h"

namespace quorvel {

class TCustomEDFplusAnnotationList;
class TEDFPlusAnnotation;

// The caption of the error box of a stage edit the gate refused, and its text.
inline constexpr const char* SleepStageEditRefusalCaption = "Sleep stages not changed";
std::string SleepStageEditRefusalText(const TSleepStageEditResult& Result);

// The text a stage key (or a button of the staging pad) writes for Character: "Movement time" for "M", else
// "Sleep stage " followed by it ("Sleep stage W", "Sleep stage 1" .. "Sleep stage 4", "Sleep stage R", "Sleep stage
// ?").
std::string StageKeyText(char Character);

// A stage key on the page [PageStart, PageEnd]: Stage over the page's whole epochs that hold some of the recording,
// touching equal stages joined. Abandoned (nothing written) for a page off the epochs (PageOnEpochs: the window asks
// to align it), Outside for a page that holds none of the recording.
TSleepStageEditResult ScoreStageOnPage(TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid,
                                       const std::string& FileName, const std::string& Stage, long double PageStart,
                                       long double PageEnd);

// A palette item or a typed text that is a stage (Text; its "@@" tag left out) over a selection [From, To]: the
// stage over the epochs SelectionEpochs gives, touching equal stages joined. Outside when the selection holds none of
// the recording.
TSleepStageEditResult ScoreStageOverSelection(TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid,
                                              const std::string& FileName, const std::string& Text, long double From,
                                              long double To);

// The text an annotation gets when Text replaces its text Old: Text, followed by "@@" and Old's tag when Old has one.
std::string TextKeepingTag(const std::string& Text, const std::string& Old);

// Changes the text of A (an annotation of List) to Text, as the file will hold it (AnnotationTextAsRead): through the
// gate when the old or that new text is a sleep stage (the gate finds A in its trial copy by identity), else at once.
// Abandoned when A is not in List.
TSleepStageEditResult ChangeAnnotationText(TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid,
                                           const std::string& FileName, TEDFPlusAnnotation& A, const std::string& Text);

// Removes annotations from List with Remove (which answers whether it removed any), through the gate: removing a
// stage is a stage edit. Abandoned when nothing was removed.
TSleepStageEditResult RemoveScoringAnnotations(
    TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid, const std::string& FileName,
    const std::function<bool(TCustomEDFplusAnnotationList& List, const TSleepStageEditPass& Pass)>& Remove);

}  // namespace quorvel

// The decisions of manual analysis that need no window: the autosave interval, the scoring
// file's name, the text of the accepted epoch lengths, the duration an applied item gives a
// selection, the delta-mode edits of a page's selections and the removal of annotations that a
// new one replaces. The main window applies them to its screen and scoring file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "viewer/display/panels/QVCustomFilePanelSelection.h"

namespace quorvel {

class TCustomEDFplusAnnotationList;
struct TSleepStageEpochs;

// ManualAnalysis/AutoSaveInterval in milliseconds: minutes x 60000; a text that is not an
// integer counts as 5 minutes; 0 (or a negative count, which a timer cannot run) means none.
int32_t AutoSaveIntervalMs(const std::string& Text);

// Whether a scorer's file extension may become part of a file name: no "/", "\" or NUL, and
// not "." or "..". The empty extension is allowed.
bool IsSafeScoringFileExt(const std::string& FileExt);

// Folder joined with Stem's base name (folder and last extension removed) + "_" + FileExt +
// ".edf"; empty when the stem is empty or the extension is not safe.
std::string ScoringFileNameFor(const std::string& Folder, const std::string& Stem, const std::string& FileExt);

// Why Stem cannot be the base name of a scorer's file with FileExt, in a sentence for the
// user; empty when it can. Refused: an empty stem, one holding "/", "\" or a control character
// (no name of a folder's file), one starting with "." (a hidden file) and one that makes a file
// name longer than MaxScoringFileNameBytes.
std::string ScoringBaseNameRefusal(const std::string& Stem, const std::string& FileExt);
// The longest scoring file name taken, in bytes: the temporary and journal files beside it
// carry its name with some 30 bytes more, and a folder entry holds 255.
inline constexpr size_t MaxScoringFileNameBytes = 200;

// A file that a scorer's file must not be: an open recording or another scorer's file, with how the user knows it
// ("the open recording", "the manual analysis file of ab").
struct TScoringFileOther {
  std::string FileName;
  std::string What;
  bool ScorersFile = false;  // another scorer's file (not a recording)
};
// Why ScoringFile cannot be taken as the scorer's file, in a sentence for the user: it is the same file (device and
// inode: a symbolic link, a hard link, the same name) as one of Others, and scoring would write into that file;
// empty when it is none of them. Another scorer's file under the very same name is no second file and is passed
// over. A scoring file that does not exist yet is none of them.
std::string ScoringFileIdentityRefusal(const std::string& ScoringFile, const std::vector<TScoringFileOther>& Others);

// The epoch lengths a scoring file may use, for the error text: "20 or 30s", with the
// setting and ", " in front when it is neither 20 nor 30 ("15, 20 or 30s").
std::string EpochDurationChoicesText(int32_t Setting);

// Why scoring does not start over the scoring file FileName whose stages the reading refused (Epochs; Texts: the
// texts its marks' tags index, so that a stage of no whole seconds is named by its text), and what the scorer can do
// (SleepStageRefusalAdvice). Stages off the epochs or before the recording's first sample are said as not aligned,
// durations that fit no epoch as a wrong epoch duration (Setting gives the choices, EpochDurationChoicesText), a
// stage of no whole number of seconds by its annotation; stages without a duration in the refusal's words alone.
std::string ScoringFileStagesRefusal(const TSleepStageEpochs& Epochs, const std::string& FileName,
                                     const std::vector<std::string>& Texts, int32_t Setting);

// The duration of an annotation made from a selection of Selected seconds: the item's
// Duration when 0 or more; else Selected, raised to DurationMin and lowered to DurationMax
// where those are 0 or more.
long double AppliedAnnotationDuration(long double Duration, long double DurationMin, long double DurationMax,
                                      long double Selected);

// The selections of one page in list order.
using TPanelSelections = std::vector<TQVCustomFilePanelSelection>;

// An erasing selection was dragged right to left (its right edge lies left of its left edge).
inline bool IsErasingSelection(const TQVCustomFilePanelSelection& S) { return S.Right < S.Left; }

// Cuts every ordinary selection by each erasing one in turn (first in list order), which then
// goes: a part left of the eraser ends one pixel before it, a part right of it starts one pixel
// after it, a selection spanning it is split (the right part appended).
void ApplyEraserSelections(TPanelSelections& Selections);
// Merges every later selection whose rectangle touches or overlaps an earlier one into it.
void MergeSelections(TPanelSelections& Selections);
// Clips every ordinary selection to the columns DataLeft .. DataRight.
void ClipSelections(TPanelSelections& Selections, int32_t DataLeft, int32_t DataRight);
// The widths (Right - Left) of the ordinary selections as a percentage of DataWidth, rounded
// half away from zero; 0 for an empty data area.
int32_t SelectionPercentage(const TPanelSelections& Selections, int32_t DataWidth);

// Before a new annotation (Text, Signal, Duration, Onset in seconds) is added: deletes the
// annotations of the same signal that overlap it and have the same untagged text ignoring
// case, or, for a standard text, a text of the same group. Whether any was deleted.
bool RemoveOverlappingAnnotations(TCustomEDFplusAnnotationList& List, const std::string& Text, int32_t Signal,
                                  long double Duration, long double Onset);

}  // namespace quorvel

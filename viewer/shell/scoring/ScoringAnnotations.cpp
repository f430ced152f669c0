// The scoring operations on an annotation list (see ScoringAnnotations.h).
#include "viewer/shell/scoring/ScoringAnnotations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/NumericHelpers.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/edf/EDFplusStandardTexts.h"

namespace quorvel {

namespace {

// The annotations the iterator yields, taken before any of them changes.
std::vector<TEDFPlusAnnotation*> Collect(TEDFplusAnnotationListIterator& It) {
  // Pointers are gathered rather than positions, so removing one annotation later does not shift
  // or skip the ones still waiting in the result.
  std::vector<TEDFPlusAnnotation*> Result;
  for (bool Ok = It.First(); Ok; Ok = It.Next()) Result.push_back(It.Current());
  return Result;
}

}  // namespace

std::optional<long double> FirstUnscoredOffset(TCustomEDFplusAnnotationList& List, long double Start) {
  // Nothing scored yet: scoring starts at the first epoch.
  if (List.Count() == 0) return Start;
  // With stages at 0, 30 and 60, each 30 long, and the next at 120, X moves 0, 30, 60, 90 and
  // stops there, because 120 is not 90. The result is 90, the start of the gap. A first stage that
  // does not begin at Start ends the walk at once and gives Start itself.
  const long double LastEnd = List.LastAnnotationEndOffset();
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(AnySleepStageExpression());
  It.SetStartTime(Start);
  It.SetEndTime(LastEnd);
  long double X = Start;
  // Onsets are compared by SameScoringTime, not by ==, since X is a sum of onset and duration and
  // may differ from the next onset by rounding.
  for (bool Ok = It.First(); Ok && SameScoringTime(It.Current()->Onset(), X); Ok = It.Next())
    X = It.Current()->Onset() + It.Current()->Duration();
  // With the last annotation ending at 600, a Start of 630 gives none, while a run that ends at
  // 600 itself still gives 600.
  if (X > LastEnd && !SameScoringTime(X, LastEnd)) return std::nullopt;
  return X;
}

// LightsOff is written as soon as the first match fits, before the second is known, so a caller
// may use the two offsets only after a true result.
bool FindLightsOffOnIn(TCustomEDFplusAnnotationList& List, long double& LightsOff, long double& LightsOn) {
  if (List.Count() == 0) return false;
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(TEDFplusLightsOnOffAnnotations::Class().RegExpr());
  It.SetStartTime(List.FirstAnnotationOffset());
  It.SetEndTime(List.LastAnnotationEndOffset());
  int32_t Matches = 0;
  for (bool Ok = It.First(); Ok; Ok = It.Next()) {
    // The filter picks either lights text; the tag is taken off here so that the rest can be
    // compared with the standard text exactly.
    const std::string Text = StripAnnotationTag(It.Current()->Text());
    ++Matches;
    if (Matches == 1 && Text == TCustomEDFplusAnnotations::TextOfCode(2)) {
      LightsOff = It.Current()->Onset();
    } else if (Matches == 2 && Text == TCustomEDFplusAnnotations::TextOfCode(3)) {
      LightsOn = It.Current()->Onset();
    } else {
      // A wrong order, a repeated text or a third match ends the search here; a single "Lights
      // off" falls out of the loop and fails the count below.
      return false;
    }
  }
  return Matches == 2;
}

bool DeleteAnnotationsInRange(TCustomEDFplusAnnotationList& List, const std::string& Filter, long double From,
                              long double To) {
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(Filter);
  // The tag stays on, so Filter is matched against the whole text and can tell tagged annotations
  // from untagged ones.
  It.SetStripTag(false);
  It.SetStartTime(From);
  It.SetEndTime(To);
  bool Deleted = false;
  // The walk is finished before the first removal, because Remove changes the very list the
  // iterator runs over.
  for (TEDFPlusAnnotation* A : Collect(It)) {
    if (List.Remove(A) >= 0) Deleted = true;
  }
  return Deleted;
}

}  // namespace quorvel

// The scoring screen's stage edits (see SleepStageScoring.h).
#include "recording/annotations/SleepStageScoring.h"

#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/SleepStage.h"
#include "recording/edf/EDFplusStandardTexts.h"

namespace quorvel {

namespace {

// Stage over [Onset, Onset + Duration] with touching equal stages joined, through the gate.
TSleepStageEditResult ScoreStage(TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid,
                                 const std::string& FileName, const std::string& Stage, long double Onset,
                                 long double Duration) {
  // The edit works on the list it is handed, L, and not on List, because the gate tries the change
  // on a copy first.
  return EditSleepStages(List, Grid, FileName, [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
    SetStageOverPeriod(L, Stage, 0, Duration, Onset, Grid.Epoch);
    // Joining has to follow the writing, since only then does the new stage exist beside its equal
    // neighbours.
    MergeAdjacentAnnotations(L);
    return true;
  });
}

// Built without entering the gate, so the list is not touched. What is put into the sentence as
// its subject, "page" or "selection".
TSleepStageEditResult OutsideTheRecording(const std::string& What) {
  TSleepStageEditResult Result;
  Result.Outcome = TSleepStageEditOutcome::Outside;
  Result.Refusal = "The " + What + " lies outside the recording: none of its epochs holds a sample.";
  return Result;
}

}  // namespace

// Every outcome but Outside gets the second wording, so ask for this text only when an edit was
// refused.
std::string SleepStageEditRefusalText(const TSleepStageEditResult& Result) {
  if (Result.Outcome == TSleepStageEditOutcome::Outside)
    return "The sleep stages were left as they were: no sleep stage is scored outside the recording.\r\n\r\n" +
           Result.Refusal;
  return "The sleep stages were left as they were: after this change they could not be read again.\r\n\r\n" +
         Result.Refusal;
}

std::string StageKeyText(char Character) {
  // The comparison is case-sensitive and the character is not checked: 'm' gives "Sleep stage m".
  return Character == 'M' ? std::string("Movement time") : "Sleep stage " + std::string(1, Character);
}

TSleepStageEditResult ScoreStageOnPage(TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid,
                                       const std::string& FileName, const std::string& Stage, long double PageStart,
                                       long double PageEnd) {
  // Alignment is tested before the recording's bounds, so a page that is both off the epochs and
  // outside the recording comes back as Abandoned, not Outside.
  if (!PageOnEpochs(Grid, PageStart, PageEnd)) return {TSleepStageEditOutcome::Abandoned, {}};
  long double Onset = 0, Duration = 0;
  if (!PageEpochs(Grid, PageStart, PageEnd, Onset, Duration)) return OutsideTheRecording("page");
  return ScoreStage(List, Grid, FileName, Stage, Onset, Duration);
}

TSleepStageEditResult ScoreStageOverSelection(TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid,
                                              const std::string& FileName, const std::string& Text, long double From,
                                              long double To) {
  long double Onset = 0, Duration = 0;
  // A selection needs no alignment test, unlike a page: SelectionEpochs turns its free ends into
  // the onset and duration to score.
  if (!SelectionEpochs(Grid, From, To, Onset, Duration)) return OutsideTheRecording("selection");
  return ScoreStage(List, Grid, FileName, StripAnnotationTag(Text), Onset, Duration);
}

// With Old "Sleep stage 1@@C3" and Text "Sleep stage 2" the result is "Sleep stage 2@@C3".
std::string TextKeepingTag(const std::string& Text, const std::string& Old) {
  return HasAnnotationTag(Old) ? AddAnnotationTag(Text, AnnotationTagOf(Old)) : Text;
}

TSleepStageEditResult ChangeAnnotationText(TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid,
                                           const std::string& FileName, TEDFPlusAnnotation& A,
                                           const std::string& Text) {
  // Membership is settled by address before A's text is read or changed.
  if (List.IndexOf(&A) < 0) return {TSleepStageEditOutcome::Abandoned, {}};
  // Whether the text touches a stage is the file's answer: " Sleep stage 2" is one there.
  if (SleepStageOfText(AnnotationTextAsRead(Text)) == TSleepStage::None &&
      SleepStageOfText(A.Text()) == TSleepStage::None) {
    A.SetText(Text);
    return {};
  }
  return EditSleepStages(List, Grid, FileName, [&](TCustomEDFplusAnnotationList&, const TSleepStageEditPass& Pass) {
    // Finds the counterpart of A in the list being edited. Writing to A itself would change the
    // real list before the gate has judged the result.
    TEDFPlusAnnotation* Each = Pass.Find(&A);
    // Answering false reports that nothing was changed.
    if (Each == nullptr) return false;
    Each->SetText(Text);
    return true;
  });
}

TSleepStageEditResult RemoveScoringAnnotations(
    TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid, const std::string& FileName,
    const std::function<bool(TCustomEDFplusAnnotationList& List, const TSleepStageEditPass& Pass)>& Remove) {
  // Remove is passed on as it is, so it must work on the list it receives. Nothing is merged here:
  // equal stages that touch after a removal are not joined by this function.
  return EditSleepStages(List, Grid, FileName, Remove);
}

}  // namespace quorvel

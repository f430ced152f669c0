// The full program's screen: selecting, deleting and renaming scoring annotations with the
// mouse and the keys, erasing and selecting by drags, epochs, sleep stages and the lights
// period (see QVEDFPanelXMLLayoutContainerGUI_FullVersion.h).
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Colors.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/UndoRedo.h"
#include "recording/annotations/ScoringEpochGrid.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageScoring.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/signals/CombinationDefinition.h"
#include "viewer/display/helpers/signals/CombiSelectedSignalArray.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"
#include "viewer/shell/scoring/QVEDFPanelXMLLayoutContainerGUI_FullVersion.h"
#include "viewer/shell/scoring/ScoringAnnotations.h"

namespace quorvel {

namespace {

constexpr int32_t SelectDistance = 3;

// The annotation of List at the address Wanted; null when the list holds none there. Only
// addresses are compared: Wanted may be gone already.
TEDFPlusAnnotation* FindInList(TCustomEDFplusAnnotationList& List, const void* Wanted) {
  if (Wanted == nullptr) return nullptr;
  for (int32_t I = 0; I < List.Count(); ++I) {
    if (TEDFPlusAnnotation* A = List.Items(I); A == Wanted) return A;
  }
  return nullptr;
}

// Gives null both for a source without a panel signal and for one whose signal is of another
// class, so callers test the result before they touch the drawn items.
TCustomBufferedAnnotationSignal* BufferedSignal(const TEDFSourceDataToScreenSignalLink& Source) {
  return dynamic_cast<TCustomBufferedAnnotationSignal*>(Source.GetPanelSignal());
}

void RepaintPage(TQVCustomFilePanel& Page) {
  Page.FreeSnapshot();
  Page.Repaint();
}

// Margins pass through sums and differences such as End - Onset, which need not give back the
// exact value, so equality allows a billionth of a second. 30 and 30.0000000005 count as the same
// time, 30 and 30.001 do not.
bool SameSeconds(long double A, long double B) { return std::fabs(A - B) <= 1e-9L; }

// Whether State names Annotation of the scoring file FileName as the annotation is now.
bool DescribesAnnotation(const TScoringMarginState& State, const std::string& FileName, const TEDFPlusAnnotation& A) {
  // A state is matched by content and holds no pointer to its annotation, so it has to carry the
  // annotation's latest margins to find it again. That is why FMargins is brought up to date after
  // a move and after an undo. An annotation whose text has changed since no longer matches and
  // gets a new id at its next move.
  return State.FileName == FileName && State.Text == A.Text() && SameSeconds(State.Onset, A.Onset()) &&
         SameSeconds(State.Duration, A.Duration());
}

// The screen's undo step: the layout, and the margins of the annotations whose margins were
// moved, as they were when the step was taken.
class TScoringUndoItem final : public TQVEDFPanelXMLUndoRedoListItem {
 public:
  std::vector<TScoringMarginState> Margins;

  // Returns an empty item of this class for Assign to fill, so that a copy made this way has room
  // for the margins as well as the layout.
  std::unique_ptr<TCustomUndoRedoListItem> CreateSameClass() const override {
    return std::make_unique<TScoringUndoItem>();
  }
  void Assign(const TCustomUndoRedoListItem& Source) override {
    TQVEDFPanelXMLUndoRedoListItem::Assign(Source);
    // A source that is a plain layout item has no margins to give; Margins then stays as it was.
    // CreateUndoItem relies on this when it copies the base class's item and adds the margins
    // afterwards.
    if (const auto* Item = dynamic_cast<const TScoringUndoItem*>(&Source)) Margins = Item->Margins;
  }
  // Asked before a state is added to an older step, so that a step does not get two states for one
  // id.
  bool Holds(int32_t Id) const {
    return std::any_of(Margins.begin(), Margins.end(), [Id](const TScoringMarginState& S) { return S.Id == Id; });
  }
};

// The scoring file's time base: onsets count from its header's second, epochs from its first sample.
TEDFplusTimeBase ScoringTimeBase(const TCustomEDFPlusFile* File) {
  // Without a file the result is a default time base, so a caller that cannot be sure of the file
  // checks for it, or for Empty(), before converting times.
  return File != nullptr ? TEDFplusTimeBase::OfFile(*File) : TEDFplusTimeBase{};
}

}  // namespace

// ---- The selected annotation ----

TSelectedAnnotation* TQVEDFPanelXMLLayoutContainerGUI_FullVersion::SelectedAnnotation() {
  if (!FSelectedAnnotation) return nullptr;
  TCustomEDFplusAnnotationList* List = ScoringAnnotations();
  // The stored pointers can outlive what they point at, since lists and screens are rebuilt. The
  // annotation is looked up by address and the source is checked against the screen before either
  // is used; if one is gone the selection is dropped here. Callers therefore ask again after
  // anything that may have changed the list, rather than keep the pointer.
  if (List == nullptr || FindInList(*List, FSelectedAnnotation->Annotation) == nullptr ||
      !IsScreenSource(FSelectedAnnotation->Source)) {
    FSelectedAnnotation.reset();
    return nullptr;
  }
  return FSelectedAnnotation.get();
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::DropSelectedAnnotation() { FSelectedAnnotation.reset(); }

// Drops the stored selection whichever window it was in, then unmarks the annotation sources of
// window W. The result tells whether a mark was really removed, which lets the mouse handler skip
// a needless repaint.
bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::ClearAnnotationSelection(int32_t W) {
  FSelectedAnnotation.reset();
  const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  bool Cleared = false;
  for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) {
    const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
    for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
      const TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(S);
      if (!Source->IsAnnotationSource()) continue;
      // The call stands left of the || on purpose: with Cleared first, the first success would
      // short-circuit the rest and leave later sources marked.
      if (TEDFAnnotationCombiSignalSelected* Combination = Source->GetAnnotationCombiSignal())
        Cleared = Combination->ClearSelection() || Cleared;
      if (TCustomBufferedAnnotationSignal* Signal = BufferedSignal(*Source))
        Cleared = Signal->ClearSelection() || Cleared;
    }
  }
  return Cleared;
}

bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::DeleteSelectedAnnotation() {
  TSelectedAnnotation* Selected = SelectedAnnotation();
  TCustomEDFplusAnnotationList* List = ScoringAnnotations();
  if (Selected == nullptr || List == nullptr) return false;
  // The window is worked out now because Selected points into FSelectedAnnotation, which is reset
  // below before the window's marks are cleared.
  const int32_t W = IndexOfPanel(Selected->Source->GetFilePanel());
  // Kept as a bare address. The edit function gets its own list argument and asks Pass.Find for
  // the entry to remove there, so it does not assume that this pointer belongs to the list it is
  // handed.
  const TEDFPlusAnnotation* Doomed = Selected->Annotation;
  // Removing a stage is a stage edit: it passes the gate like every other.
  const TSleepStageEditResult Result =
      RemoveScoringAnnotations(*List, EpochGrid(), GetScoringFile()->FileName(),
                               [Doomed](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass& Pass) {
                                 return L.Remove(Pass.Find(Doomed)) >= 0;
                               });
  // A refused removal leaves the selection standing, as the annotation is still there.
  if (!StageEditDone(Result)) return false;
  FSelectedAnnotation.reset();
  if (IsValidWindow(W)) ClearAnnotationSelection(W);
  RefreshScoringAnnotations();
  return true;
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::EditSelectedAnnotationText() {
  TSelectedAnnotation* Selected = SelectedAnnotation();
  if (Selected == nullptr) return;
  const TEDFPlusAnnotation* Before = Selected->Annotation;
  // The text is copied because the question below lets events run, after which Before may point at
  // nothing. From then on Before serves for comparing addresses and is not read.
  const std::string Old = Before->Text();
  // The user edits the text without its tag; TextKeepingTag takes the tag from Old again when the
  // change is made. An answer of blanks counts as a cancel.
  std::string Text = StripAnnotationTag(Old);
  if (!Prompter().InputQuery("Enter new annotation text", "Annotation", Text) || Trim(Text).empty()) return;
  // The question let events run: the annotation may have gone meanwhile.
  Selected = SelectedAnnotation();
  TCustomEDFplusAnnotationList* List = ScoringAnnotations();
  if (Selected == nullptr || Selected->Annotation != Before || List == nullptr) return;
  if (!StageEditDone(ChangeAnnotationText(*List, EpochGrid(), GetScoringFile()->FileName(), *Selected->Annotation,
                                          TextKeepingTag(Text, Old))))
    return;
  RefreshScoringAnnotations();
}

// The stage edits of this screen hand their results to this method, so refusals are reported in
// one place. Refused and Outside bring up a message; another outcome that is not done returns
// false silently, and the caller just stops.
bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::StageEditDone(const TSleepStageEditResult& Result) {
  if (Result.Outcome == TSleepStageEditOutcome::Refused || Result.Outcome == TSleepStageEditOutcome::Outside)
    MessageDlg(SleepStageEditRefusalText(Result), TMsgDlgType::mtError, mbOK, SleepStageEditRefusalCaption);
  return Result.Done();
}

// Marks the sources that show the scoring file for reloading, in whichever windows they stand, and
// repaints a page once however many of its sources are concerned. The listeners are told even when
// no window shows the file, since the list itself has changed.
void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::RefreshScoringAnnotations() {
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
    const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
    bool Shown = false;
    for (int32_t R = 0; Rows != nullptr && R < Rows->GetCount(); ++R) {
      const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
      for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
        TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(S);
        if (!ShowsScoringFile(*Source)) continue;
        Source->SetNeedsReload(true);
        Shown = true;
      }
    }
    // During an update the repaint is left out but the reload marks stay. AssignSleepStage and
    // AssignSleepStageText close their update scope before they call this method, or the pages
    // would not be repainted from here.
    if (Shown && !IsUpdating()) RepaintPage(*GetFilePanel(W));
  }
  if (OnAnnotationsChanged) OnAnnotationsChanged(this);
}

// ---- The mouse ----

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::FilePanelMouseDown(TMouseButton Button, TShiftState Shift,
                                                                      TUserEventInfo& EventInfo) {
  const int32_t W = EventInfo.TimeWindowIndex;
  if (EventInfo.AreaCode != acSignalArea || !IsValidWindow(W)) {
    TQVEDFPanelXMLLayoutContainerGUI::FilePanelMouseDown(Button, Shift, EventInfo);
    return;
  }
  // The old marks go before the new hit is looked for, so a press on empty space deselects too.
  // Cleared is kept because that case still needs its repaint further down.
  const bool Cleared = ClearAnnotationSelection(W);
  TQVCustomFilePanel& Page = *GetFilePanel(W);
  int32_t Item = -1;
  TEDFSourceDataToScreenSignalLink* Source = FindSourceAtPoint(W, EventInfo.X, true, SelectDistance, EventInfo.Y, Item);
  TCustomEDFplusAnnotationList* List = ScoringAnnotations();
  TCustomBufferedAnnotationSignal* Signal = Source != nullptr ? BufferedSignal(*Source) : nullptr;
  if (Source != nullptr && Source->IsAnnotationSource() && ShowsScoringFile(*Source) && List != nullptr &&
      Signal != nullptr && Item >= 0 && Item < Signal->Count()) {
    // The drawn items keep addresses from the last drawing, and the annotation may have been
    // removed since. It becomes the selection only if the scoring list still holds it.
    if (TEDFPlusAnnotation* Annotation = FindInList(*List, Signal->Items(Item).Obj)) {
      // The mark is set on the drawn item and, where there is one, in the source's combination;
      // ClearAnnotationSelection takes both off again. The press ends here and is not passed to
      // the base class.
      Signal->Items(Item).Selected = true;
      if (TEDFAnnotationCombiSignalSelected* Combination = Source->GetAnnotationCombiSignal())
        Combination->SetSelected(Combination->IndexOfCollected(Annotation), true);
      FSelectedAnnotation = std::make_unique<TSelectedAnnotation>(EventInfo.X, Item, Source, Annotation, EventInfo.Y);
      RepaintPage(Page);
      return;
    }
  }
  if (Cleared) RepaintPage(Page);
  // A press on another file's annotation goes on; one on a trace or on nothing does not.
  if (Source != nullptr && Source->IsAnnotationSource())
    TQVEDFPanelXMLLayoutContainerGUI::FilePanelMouseDown(Button, Shift, EventInfo);
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::HandlePanelDrag(TQVCustomPanel* Panel, uint16_t Phase, bool& Handled,
                                                                   TPanelDragInfo& DragInfo) {
  auto* Page = qobject_cast<TQVCustomFilePanel*>(Panel);
  const TPanelArea Area = DragInfo.Area;
  // The start of a margin drag is left out here and reaches the base class through the general
  // branch below. Moves and the end are handled in this block.
  if (Page != nullptr && (Area == acItemLeftMargin || Area == acItemRightMargin) && Phase != dpStart) {
    // The margins of the selected annotation: the page draws and ends the drag as margin 0
    // (left) or 1 (right); the annotation moves once the drag's own step is closed.
    const int32_t Margin = Area == acItemLeftMargin ? 0 : 1;
    if (Phase == dpMove) {
      // While the screen is busy the move is not dispatched and Handled keeps its value, but the
      // base class still hears of it.
      if (!IsBusy()) {
        Handled = true;
        DispatchDragEvent(Page, DragInfo, Margin, 0, dpMove);
      }
      TQVEDFPanelXMLLayoutContainerGUI::HandlePanelDrag(Panel, Phase, Handled, DragInfo);
      return;
    }
    if (Phase == dpEnd) {
      Handled = true;
      // Emptied first, so that whatever it holds after the dispatch and the base class's handling
      // comes from this drag and not from an earlier one.
      FDroppedMargin.reset();
      DispatchDragEvent(Page, DragInfo, Margin, 0, dpEnd);
      TQVEDFPanelXMLLayoutContainerGUI::HandlePanelDrag(Panel, Phase, Handled, DragInfo);
      // The exchange empties the field before the move is made, so one drop moves the margin once.
      // Waiting until the base class has finished keeps the move's own undo step out of the
      // drag's.
      if (const std::optional<TDroppedMargin> Dropped = std::exchange(FDroppedMargin, std::nullopt))
        MoveSelectedAnnotationMargin(Dropped->Margin, Dropped->Time);
      return;
    }
  }
  if (Page == nullptr || Phase != dpEnd) {
    TQVEDFPanelXMLLayoutContainerGUI::HandlePanelDrag(Panel, Phase, Handled, DragInfo);
    return;
  }
  if (Area == acSignalArea) {
    Handled = true;
    // With Alt held the drag sets the window's period; without it the drag marks or erases. Both
    // finish before the base class gets the end of the drag.
    if ((CurrentModifierKeys() & ssAlt) != 0) {
      ZoomToDraggedRange(*Page, DragInfo);
    } else {
      FinishSelectionDrag(*Page, DragInfo);
    }
  }
  TQVEDFPanelXMLLayoutContainerGUI::HandlePanelDrag(Panel, Phase, Handled, DragInfo);
}

bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::MovableItemRect(const TQVCustomFilePanel& Page, TRect& Rect) {
  if (!FSelectedAnnotation) return false;
  TSelectedAnnotation* Selected = SelectedAnnotation();
  const TCustomEDFPlusFile* File = GetScoringFile();
  // A margin can be taken hold of when the scoring file is writable, the selection lies on this
  // very page and the annotation is no sleep stage. MoveSelectedAnnotationMargin tests the file
  // and the text again, since things may change between the hover and the drop.
  if (Selected == nullptr || File == nullptr || File->ReadOnly() || Selected->Source->GetFilePanel() != &Page ||
      // Sleep stages lie on whole epochs: their margins are not moved by hand.
      IsSleepStageText(Selected->Annotation->Text()))
    return false;
  TCustomBufferedAnnotationSignal* Signal = BufferedSignal(*Selected->Source);
  if (Signal == nullptr) return false;
  // The page may have been drawn again since the press: the item is found by its annotation.
  for (int32_t I = 0; I < Signal->Count(); ++I) {
    const TAnnotationsRedrawBuffer& Item = Signal->Items(I);
    // Unused entries of the buffer are passed over, as their Obj need not belong to the present
    // drawing. The index found is stored back in the selection, and Rect is written only when true
    // is returned.
    if (!Item.Used || Item.Obj != Selected->Annotation) continue;
    Selected->ItemIndex = I;
    Signal->GetItemRect(I, Rect);
    return true;
  }
  return false;
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::MoveSelectedAnnotationMargin(int32_t Margin,
                                                                                const IHPDateTime& Time) {
  TSelectedAnnotation* Selected = SelectedAnnotation();
  TCustomEDFPlusFile* File = GetScoringFile();
  TCustomEDFplusAnnotationList* List = ScoringAnnotations();
  if (Selected == nullptr || File == nullptr || File->ReadOnly() || List == nullptr || !List->StartDateTime() ||
      !Time || IsSleepStageText(Selected->Annotation->Text()))
    return;
  TEDFPlusAnnotation& A = *Selected->Annotation;
  // One end is replaced by the dropped time and the other stays put. With onset 100 and duration
  // 20, the left margin dropped at 105 gives 105 to 120, so duration 15; the right margin dropped
  // at 130 gives 100 to 130, so duration 30.
  long double Onset = A.Onset(), End = A.Onset() + A.Duration();
  (Margin == 0 ? Onset : End) = ScoringTimeBase(File).Onset(Time);
  // Written as a negation so that a NaN is turned away along with an empty or reversed annotation.
  // This and the next test come before the history is touched, so a drop that changes nothing
  // leaves no undo step.
  if (!(End > Onset) || !IsTALTime(Onset) || !IsTALTime(End)) return;
  if (SameSeconds(Onset, A.Onset()) && SameSeconds(End - Onset, A.Duration())) return;
  // The annotation's id: the one whose margins were moved before, or a new one.
  int32_t Id = -1;
  for (const auto& [Key, State] : FMargins) {
    if (DescribesAnnotation(State, File->FileName(), A)) {
      Id = Key;
      break;
    }
  }
  if (Id < 0) {
    Id = FNextMarginId++;
    FMargins[Id] = TScoringMarginState{Id, File->FileName(), A.Text(), A.Onset(), A.Duration()};
    // Every earlier step found its margins as they are now.
    TCustomUndoRedoList& History = UndoRedoList();
    // ApplyMarginStates puts back just the annotations that a step names. Steps taken before this
    // first move do not know the new id, so undoing past the move would leave the margin where it
    // was dropped; they are given the present margins here.
    for (int32_t I = 0; I < History.Count(); ++I) {
      if (auto* Item = dynamic_cast<TScoringUndoItem*>(&History.GetItem(I)); Item != nullptr && !Item->Holds(Id))
        Item->Margins.push_back(FMargins[Id]);
    }
  }
  // The step must be taken after FMargins knows the annotation and before the annotation changes,
  // because CreateUndoItem copies FMargins and the step has to hold the old margins.
  UndoRedoList().AddState(Margin == 0 ? "Moving left margin" : "Moving right margin", false, 0);
  List->BeginUpdate();
  try {
    A.SetOnset(Onset);
    A.SetDuration(End - Onset);
  } catch (...) {
    // The update is closed on the failing path as well, otherwise the list would stay in its
    // updating state.
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
  // Read back from the annotation rather than taken from Onset and End, so that
  // DescribesAnnotation compares with what the annotation really holds.
  FMargins[Id].Onset = A.Onset();
  FMargins[Id].Duration = A.Duration();
  RefreshScoringAnnotations();
}

std::unique_ptr<TCustomUndoRedoListItem> TQVEDFPanelXMLLayoutContainerGUI_FullVersion::CreateUndoItem() {
  const std::unique_ptr<TCustomUndoRedoListItem> Layout = TQVEDFPanelXMLLayoutContainerGUI::CreateUndoItem();
  auto Item = std::make_unique<TScoringUndoItem>();
  // The base class's item is copied into one of this class, which keeps the layout and makes room
  // for the margins. FMargins holds the present margins at this moment, so the step records the
  // state before the coming change.
  if (Layout) Item->Assign(*Layout);
  for (const auto& [Id, State] : FMargins) Item->Margins.push_back(State);
  return Item;
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::RestoreUndoItem(TObject* Item) {
  // The screen is built again: the selection's item and source go with it.
  DropSelectedAnnotation();
  // Cleared before the base class restores the layout, so that a refusal seen afterwards belongs
  // to this restore. In that case the margins are left alone too, and layout and annotations stay
  // in step.
  FHistoryRefused = false;
  TQVEDFPanelXMLLayoutContainerGUI::RestoreUndoItem(Item);
  if (FHistoryRefused) return;
  if (const auto* Step = dynamic_cast<const TScoringUndoItem*>(Item)) ApplyMarginStates(Step->Margins);
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::ApplyMarginStates(const std::vector<TScoringMarginState>& States) {
  TCustomEDFPlusFile* File = GetScoringFile();
  TCustomEDFplusAnnotationList* List = ScoringAnnotations();
  if (File == nullptr || File->ReadOnly() || List == nullptr || States.empty()) return;
  bool Changed = false;
  List->BeginUpdate();
  try {
    for (const TScoringMarginState& State : States) {
      // Two states are in play: the step's, which is the goal, and the one in FMargins, which
      // tells how the annotation looks now. Both must belong to the current scoring file, since
      // another may have been opened since the step was taken.
      const auto Now = FMargins.find(State.Id);
      if (Now == FMargins.end() || State.FileName != File->FileName() || Now->second.FileName != File->FileName())
        continue;
      TScoringMarginState& Present = Now->second;
      if (SameSeconds(Present.Onset, State.Onset) && SameSeconds(Present.Duration, State.Duration)) continue;
      // The annotation as it is now; one deleted or changed otherwise meanwhile is left alone.
      for (int32_t I = 0; I < List->Count(); ++I) {
        TEDFPlusAnnotation* A = List->Items(I);
        // The search goes by the present margins, not by the wanted ones. If an annotation was
        // moved from 100 to 105, the step holds 100 and FMargins 105: the one at 105 is found and
        // set to 100.
        if (A == nullptr || !DescribesAnnotation(Present, File->FileName(), *A)) continue;
        A->SetOnset(State.Onset);
        A->SetDuration(State.Duration);
        // FMargins follows the annotation, so the next undo or redo finds it at its new place.
        Present.Onset = State.Onset;
        Present.Duration = State.Duration;
        Changed = true;
        break;
      }
    }
  } catch (...) {
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
  // The refresh comes after EndUpdate, and not at all when the margins already stood as the step
  // wants them.
  if (Changed) RefreshScoringAnnotations();
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::ZoomToDraggedRange(TQVCustomFilePanel& Page,
                                                                      TPanelDragInfo& DragInfo) {
  const int32_t W = IndexOfPanel(&Page);
  if (!IsValidWindow(W)) return;
  int32_t X1 = DragInfo.StartX(), X2 = Page.DragColumnAt(DragInfo.CurrentPoint.X);
  // Dragged right to left: the period still runs forward.
  if (X2 < X1) std::swap(X1, X2);
  const IHPDateTime Start = Page.PixelToTime(X1, true), End = Page.PixelToTime(X2, true);
  // A drag that ends in the column where it began spans no time and leaves the period alone, as
  // does a column without a time.
  if (!Start || !End || X1 == X2) return;
  SetTimeWindowPeriod(W, Start, End);
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::FinishSelectionDrag(TQVCustomFilePanel& Page,
                                                                       TPanelDragInfo& DragInfo) {
  const int32_t W = IndexOfPanel(&Page);
  if (!IsValidWindow(W)) return;
  TRect Area;
  Page.GetSignalAreaRect(Area);
  // The page's drags work one pixel left of and above the pointer, on the page's edge when the pointer is on it
  // (DragColumnAt): a mark dragged from the page's left edge starts at the page's start.
  const int32_t StartX = std::clamp(DragInfo.StartX(), Area.Left, Area.Right);
  const int32_t EndX = std::clamp(Page.DragColumnAt(DragInfo.CurrentPoint.X), Area.Left, Area.Right);
  const int32_t StartY = DragInfo.StartY(), EndY = DragInfo.CurrentPoint.Y - 1;
  int32_t Top = std::clamp(std::min(StartY, EndY), Area.Top, Area.Bottom);
  int32_t Bottom = std::clamp(std::max(StartY, EndY), Area.Top, Area.Bottom);
  // The direction decides what the drag does. Left to right adds a selection. Right to left
  // removes selections if the page has some, and otherwise deletes the row's scoring annotations
  // in the range, so the first erasing drag does not touch annotations while selections remain.
  const bool RightToLeft = EndX < StartX;
  const int32_t XS = std::min(StartX, EndX), XE = std::max(StartX, EndX);

  // A DeltaRow of zero or more names the row; otherwise the row is the one where the drag began.
  // With a row known, the mark takes the row's full height instead of the height dragged.
  const int32_t Row = DeltaRow >= 0 ? DeltaRow : RowAtY(W, StartY);
  if (const TQVCustomCalibration* Calibration = Row >= 0 ? GetCalibrationPanel(W)->GetCalibration(Row) : nullptr) {
    Top = Calibration->RowRect().Top;
    Bottom = Calibration->RowRect().Bottom;
  }
  TQVCustomFilePanelSelectionList& Selections = Page.Selections();
  bool SelectionsChanged = false;
  bool Deleted = false;
  if (!RightToLeft) {
    Selections.Add(TQVCustomFilePanelSelection::CreateWithRect(XS, Top - 2, XE, Bottom - 2, clYellow, 100));
    SelectionsChanged = true;
  } else if (Selections.Count() > 0) {
    // The erasing selection runs backwards (its right edge left of its left edge). The
    // change event may consume it, so it is looked for again by its address only.
    auto Eraser = TQVCustomFilePanelSelection::CreateWithRect(XE, Top - 2, XS, Bottom - 2, clYellow, 100);
    const TQVCustomFilePanelSelection* Added = Eraser.get();
    Selections.Add(std::move(Eraser));
    SelectionsChanged = true;
    if (Selections.IndexOf(Added) >= 0) {
      // Counted down because a deletion shifts the entries behind it.
      for (int32_t I = Selections.Count() - 1; I >= 0; --I) {
        const TQVCustomFilePanelSelection* Each = Selections.GetItem(I);
        // Both edges must lie in the dragged range. With XS 100 and XE 200 a selection from 120 to
        // 180 goes and one from 150 to 250 stays. The eraser has its left edge at 200 and its
        // right edge at 100, so it removes itself as well.
        if (Each->Left >= XS && Each->Left <= XE && Each->Right >= XS && Each->Right <= XE) Selections.Delete(I);
      }
    }
  } else if (ScoringRow() != nullptr && Row >= 0) {
    Deleted = DeleteRowAnnotationsInRange(W, Row, Page.PixelToTime(XS, true), Page.PixelToTime(XE, false));
  }
  // Deleted annotations may show in other windows too, so they need the full refresh; a change of
  // selections concerns this page alone.
  if (Deleted) {
    RefreshScoringAnnotations();
  } else if (SelectionsChanged) {
    RepaintPage(Page);
  }
}

// Takes the first row whose bottom lies below Y, which relies on the rows running from top to
// bottom. With bottoms at 50 and 100, Y 49 gives row 0, Y 50 gives row 1 and Y 100 gives -1. A
// point above the first row counts as row 0.
int32_t TQVEDFPanelXMLLayoutContainerGUI_FullVersion::RowAtY(int32_t W, int32_t Y) const {
  if (!IsValidWindow(W) || Y < 0) return -1;
  const TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
  for (int32_t R = 0; R < Labels->GetCalibrationCount(); ++R) {
    if (Labels->GetCalibration(R)->RowRect().Bottom > Y) return R;
  }
  return -1;
}

bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::DeleteRowAnnotationsInRange(int32_t W, int32_t R,
                                                                               const IHPDateTime& From,
                                                                               const IHPDateTime& To) {
  const TEDFSourceDataToScreenSignalLink* Scoring = ScoringRow();
  TCustomEDFplusAnnotationList* List = ScoringAnnotations();
  const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  if (Scoring == nullptr || List == nullptr || !From || !To || !List->StartDateTime() || Rows == nullptr || R < 0 ||
      R >= Rows->GetCount())
    return false;
  const std::string& ScoringCombination = Scoring->GetCombiSignal()->Definition();
  const TEDFplusTimeBase Base = ScoringTimeBase(GetScoringFile());
  if (Base.Empty()) return false;
  // The range comes in as clock times, while annotations count in seconds; both ends go through
  // the same base before they are compared with onsets.
  const long double FromOffset = Base.Onset(From);
  const long double ToOffset = Base.Onset(To);
  bool Deleted = false;
  const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
  for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
    TEDFSourceDataToScreenSignalLink* Source = Row->GetSource(S);
    const TCustomEDFCombiSignal* Combination = Source->GetCombiSignal();
    // A row can carry several sources. Those that show the scoring row's combination are erased
    // from, and other signals drawn in the same row are passed over.
    if (!Source->IsAnnotationSource() || Combination == nullptr ||
        !SameCombination(Combination->Definition(), ScoringCombination, FilesList()))
      continue;
    // Erasing stages is a stage edit: through the gate.
    const std::string Filter = Combination->FilterText();
    // The gate is passed once per source, with that source's filter text deciding what may go. If
    // one is refused, deletions made for earlier sources stand and the result is still true.
    const TSleepStageEditResult Result =
        RemoveScoringAnnotations(*List, EpochGrid(), GetScoringFile()->FileName(),
                                 [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
                                   return DeleteAnnotationsInRange(L, Filter, FromOffset, ToOffset);
                                 });
    if (StageEditDone(Result)) {
      Source->SetNeedsReload(true);
      Deleted = true;
    }
  }
  // The selected annotation may be among those deleted. The repaint is left to the caller.
  if (Deleted) FSelectedAnnotation.reset();
  return Deleted;
}

// ---- Epochs, stages and lights ----

bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::IsWindowEpochAligned(TQVCustomFilePanel* Page) const {
  const TScoringEpochGrid Grid = EpochGrid();
  // Without a grid or a complete page period there is nothing to measure against, and the answer
  // is no.
  if (Page == nullptr || !Grid.Valid() || !Page->PageStart() || !Page->PageEnd()) return false;
  const TEDFplusTimeBase Base = ScoringTimeBase(GetScoringFile());
  return PageOnEpochs(Grid, Base.Onset(Page->PageStart()), Base.Onset(Page->PageEnd()));
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::AlignWindowToEpoch(int32_t W) {
  const TScoringEpochGrid Grid = EpochGrid();
  if (!IsValidWindow(W) || !Grid.Valid()) return;
  TQVCustomFilePanel& Page = *GetFilePanel(W);
  if (!Page.PageStart()) return;
  // The step is opened before the period changes, and cancelled when AlignPageToEpochs reports
  // nothing to do, so the history gets no empty entry. The returns above come before it for the
  // same reason.
  TUndoStep Step(UndoRedoList(), "Align to epoch(s)", true);
  const TEDFplusTimeBase Base = ScoringTimeBase(GetScoringFile());
  long double Start = Base.Onset(Page.PageStart());
  // A page without an end time is measured by its duration from the start.
  long double End = Page.PageEnd() ? Base.Onset(Page.PageEnd()) : Start + Page.GetDuration();
  if (AlignPageToEpochs(Grid, Start, End)) {
    SetTimeWindowPeriod(W, Base.TimeOf(Start), Base.TimeOf(End));
  } else {
    Step.Cancel();
  }
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::AlignScoringPage(int32_t W) {
  const TScoringEpochGrid Grid = EpochGrid();
  if (!IsValidWindow(W) || !Grid.Valid()) return;
  TQVCustomFilePanel& Page = *GetFilePanel(W);
  if (!Page.PageStart() || !Page.PageEnd()) return;
  const TEDFplusTimeBase Base = ScoringTimeBase(GetScoringFile());
  const long double WasStart = Base.Onset(Page.PageStart());
  const long double WasEnd = Base.Onset(Page.PageEnd());
  long double Start = WasStart;
  long double End = WasEnd;
  // The limit is the one above which AssignSleepStage asks before it scores a page.
  LoginPageOnEpochs(Grid, Start, End, StageWithoutQuestionSeconds);
  // An exact comparison will do: Start and End began as copies, so they differ only if the call
  // above changed them. The undo step is opened after this test.
  if (Start == WasStart && End == WasEnd) return;
  TUndoStep Step(UndoRedoList(), "Align to epoch(s)", true);
  SetTimeWindowPeriod(W, Base.TimeOf(Start), Base.TimeOf(End));
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::GotoFirstPage() {
  const TScoringEpochGrid Grid = EpochGrid();
  TQVCustomFilePanel* Page = GetActiveFilePanel();
  // Epochs matter in analysis mode 1 with a valid grid; otherwise the base class decides what the
  // first page is. The grid's first page starts at epoch 0, which need not be the file's first
  // second.
  if (FAnalysisMode != 1 || !Grid.Valid() || Page == nullptr) {
    TQVEDFPanelXMLLayoutContainerGUI::GotoFirstPage();
    return;
  }
  const TUndoStep Step(UndoRedoList(), "Goto first page", true);
  SetTimeWindowPeriod(ActiveTimeWindow(), ScoringTimeBase(GetScoringFile()).TimeOf(Grid.EpochStart(0)), nullptr);
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::GotoLastPage() {
  const TScoringEpochGrid Grid = EpochGrid();
  TQVCustomFilePanel* Page = GetActiveFilePanel();
  // A grid with no finite end has no last epoch to go to, so the base class takes over.
  if (FAnalysisMode != 1 || !Grid.Valid() || Page == nullptr ||
      !(Grid.End < std::numeric_limits<long double>::infinity())) {
    TQVEDFPanelXMLLayoutContainerGUI::GotoLastPage();
    return;
  }
  const TUndoStep Step(UndoRedoList(), "Goto last page", true);
  // The page ends with the recording's last epoch.
  const long double Start = std::max(Grid.EpochStart(0), Grid.EpochStart(Grid.LastEpoch() + 1) - Page->GetDuration());
  // With 30-second epochs from 0 and last epoch 99 the recording ends at 3000, so a 30-second page
  // starts at 2970. A page longer than the recording would start before it; the maximum holds it
  // at epoch 0.
  SetTimeWindowPeriod(ActiveTimeWindow(), ScoringTimeBase(GetScoringFile()).TimeOf(Start), nullptr);
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::AssignSleepStage(char Character) {
  TCustomEDFplusAnnotationList* List = ScoringAnnotations();
  TQVCustomFilePanel* Page = GetActiveFilePanel();
  if (List == nullptr || Page == nullptr || !Page->PageStart() || !Page->PageEnd()) return;
  if (FEpochDuration <= 0) throw EQuorvel("Invalid epoch duration");
  const TScoringEpochGrid Grid = EpochGrid();
  if (!Grid.Valid()) return;
  {
    // The scope covers the scoring and the paging, and its block closes before the refresh at the
    // end, which does not repaint while an update is running.
    const TUpdateScope Update(*this);
    const long double Length = Page->GetDuration();
    if (Length > StageWithoutQuestionSeconds) {
      const std::string Text = "Are you sure you want to apply RK sleep stage " + std::string(1, Character) +
                               " to the period\r\nfrom " +
                               HPDateTimeToStr("dd-mm-yyyy hh:nn:ss", Page->PageStart(), -1) + " till " +
                               HPDateTimeToStr("dd-mm-yyyy hh:nn:ss", Page->PageEnd(), -1);
      if (MessageDlg(Text, TMsgDlgType::mtWarning, mbYesNo, "Warning") != mrYes) return;
    }
    const TEDFplusTimeBase Base = ScoringTimeBase(GetScoringFile());
    // Dropped before scoring, since the edit may remove the annotation it points at.
    FSelectedAnnotation.reset();
    if (!StageEditDone(ScoreStageOnPage(*List, Grid, GetScoringFile()->FileName(), StageKeyText(Character),
                                        Base.Onset(Page->PageStart()), Base.Onset(Page->PageEnd()))))
      return;
    // Reached only when the stage was accepted: a refusal returns above and leaves the user on the
    // page concerned. The page's times have been read by now, so paging cannot shift the stage.
    if (Autopage) PageForward(1);
  }
  RefreshScoringAnnotations();
}

bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::AssignSleepStageText(const std::string& Text, long double From,
                                                                        long double To) {
  TCustomEDFplusAnnotationList* List = ScoringAnnotations();
  const TScoringEpochGrid Grid = EpochGrid();
  if (List == nullptr || !Grid.Valid()) return false;
  bool Done = false;
  {
    // From and To go to the gate as they come, so they must already be offsets in the grid's
    // seconds. Unlike AssignSleepStage this asks no question and does not page on.
    const TUpdateScope Update(*this);
    FSelectedAnnotation.reset();
    Done = StageEditDone(ScoreStageOverSelection(*List, Grid, GetScoringFile()->FileName(), Text, From, To));
  }
  if (Done) RefreshScoringAnnotations();
  return Done;
}

void TQVEDFPanelXMLLayoutContainerGUI_FullVersion::GoToFirstUnscored() {
  TCustomEDFplusAnnotationList* List = ScoringAnnotations();
  const int32_t W = ActiveTimeWindow();
  if (List == nullptr || !List->StartDateTime() || !IsValidWindow(W)) return;
  const TEDFplusTimeBase Base = ScoringTimeBase(GetScoringFile());
  const TScoringEpochGrid Grid = EpochGrid();
  if (Base.Empty() || !Grid.Valid()) return;
  // The search is given the grid's origin, so time before the first epoch is not its starting
  // point. When nothing is found the window stays where it is.
  if (const std::optional<long double> X = FirstUnscoredOffset(*List, Grid.Origin))
    SetTimeWindowPeriod(W, Base.TimeOf(*X), nullptr);
}

bool TQVEDFPanelXMLLayoutContainerGUI_FullVersion::FindLightsOffOn(IHPDateTime& LightsOff, IHPDateTime& LightsOn) {
  // Both times are written together once the list yields them, so a failed search leaves the
  // caller's values alone. These offsets count from the list's own start time, which is why no
  // scoring time base is used.
  const auto From = [&](TCustomEDFplusAnnotationList& List) {
    long double Off = 0, On = 0;
    if (!List.StartDateTime() || !FindLightsOffOnIn(List, Off, On)) return false;
    LightsOff = CopyHPDateTimePlusSeconds(List.StartDateTime(), Off);
    LightsOn = CopyHPDateTimePlusSeconds(List.StartDateTime(), On);
    return true;
  };
  // In analysis mode 1 the scoring file alone answers, even if another open file has a lights
  // period. In other modes the first EDF+ file in list order that has one wins, and files of other
  // kinds are skipped.
  if (FAnalysisMode == 1) {
    TCustomEDFplusAnnotationList* List = ScoringAnnotations();
    return List != nullptr && From(*List);
  }
  const TCustomEDFFilesList* Files = FilesList();
  for (int32_t I = 0; Files != nullptr && I < Files->Count(); ++I) {
    if (auto* File = dynamic_cast<TCustomEDFPlusFile*>(Files->Files(I)); File != nullptr && From(File->Annotations()))
      return true;
  }
  return false;
}

}  // namespace quorvel

// The panel container's periods and moves: the windows' periods kept in step by the time
// synchronisation mode, the active window and the marks of its period, paging, and the
// moving and cloning of signal rows, by keys and by drag and drop between label columns.
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "foundation/Format.h"
#include "foundation/Locale.h"
#include "foundation/gui/controls/CustomHint.h"
#include "foundation/gui/graphics/Cursors.h"
#include "viewer/display/container/QVCustomPanelContainer.h"
#include "viewer/display/controls/DragCursors.h"

namespace quorvel {

namespace {

// The screen cursor for a scope, put back afterwards.
class TScreenCursorScope {
 public:
  // FPrevious is filled in the initialiser list, before the body sets the new cursor, so nested
  // scopes each put back the cursor they found. Copying is deleted because a copy would restore
  // the cursor a second time.
  explicit TScreenCursorScope(TCursor Cursor) : FPrevious(ScreenCursor()) { SetScreenCursor(Cursor); }
  ~TScreenCursorScope() { SetScreenCursor(FPrevious); }
  TScreenCursorScope(const TScreenCursorScope&) = delete;
  TScreenCursorScope& operator=(const TScreenCursorScope&) = delete;

 private:
  TCursor FPrevious;
};

// Masks the key state down to the three modifiers, so that comparing the result with ssCtrl means
// Ctrl held without Shift or Alt.
constexpr TShiftState ModifierKeys = ssShift | ssCtrl | ssAlt;

}  // namespace

// ---- The drag object of a row ----

TDragCalibrationClass::TDragCalibrationClass(TQVCustomSignalCalibrationPanel* SourcePanel, int32_t RowIndex)
    : RowIndex(RowIndex), SourcePanel(SourcePanel) {}

// Destroying the drag object is enough to remove its mark from the screen; CancelRowDrag relies on
// this.
TDragCalibrationClass::~TDragCalibrationClass() { EraseDropMark(); }

TCursor TDragCalibrationClass::GetDragCursor(bool Accepted, TShiftState Shift) const {
  if (!Accepted) return crNoDrop;
  return (Shift & ssCtrl) != 0 ? crDragAdd : crDrag;
}

// The mark is painted straight onto the target panel, so a repaint removes it. Clearing the
// pointer makes a second call do nothing.
void TDragCalibrationClass::EraseDropMark() {
  if (DropTargetPanel) DropTargetPanel->Repaint();
  DropTargetPanel = nullptr;
}

// ---- Periods ----

void TQVCustomPanelContainer::SetWindowPeriodNoSync(int32_t W, const IHPDateTime& Start, const IHPDateTime& End) {
  TQVCustomFilePanel* Panel = GetFilePanel(W);
  // A period that needs no setting ends here, before the freeze and the page change, so callers
  // may pass the same period repeatedly.
  if (!PeriodNeedsSetting(Panel->PageStart(), Panel->PageEnd(), Start, End)) return;
  const TFreeze Freeze(Panel);
  Panel->SetPage(Start, End, false);
}

// The central route for changing a window's period: navigator, page pages by synchronisation mode,
// marks, then the change event. A null Start moves nothing but still refreshes the marks and
// raises the event; a null End keeps the window's present duration.
void TQVCustomPanelContainer::SetTimeWindowPeriod(int32_t W, const IHPDateTime& Start, const IHPDateTime& End) {
  TQVCustomFilePanel* Panel = GetFilePanel(W);
  const IHPDateTime S = CopyHPDateTime(Start);
  IHPDateTime E = CopyHPDateTime(End);
  const TInteractionLock Lock(*this);
  if (S) {
    // No open files: no limits, nothing to show.
    if (!Panel->FirstStartTime() || !Panel->LastEndTime()) return;
    // Without an end the page keeps its length: a 30 second page sent to 10:00:30 ends at
    // 10:01:00. A duration that is not finite counts as 0, so the end then equals the start.
    if (!E) {
      const long double Duration = Panel->GetDuration();
      E = CopyHPDateTimePlusSeconds(S, std::isfinite(Duration) ? Duration : 0);
    }
    if (W == FActiveTimeWindow) {
      const TFreeze Freeze(FNavigator);
      FNavigator->SetPeriod(S, E);
    }
    const TScreenCursorScope Cursor(crHourGlass);
    ApplySynchronisedPeriod(W, S, E);
  }
  // The marks take the period read back from the active panel, not S and E, so they match what the
  // panel reports after the change. With a null Start this is the only work done before the event.
  if (W == FActiveTimeWindow) {
    if (const TQVCustomFilePanel* Active = GetActiveFilePanel()) {
      const IHPDateTime AS = Active->GetStartTime(), AE = Active->GetEndTime();
      for (int32_t I = 0; I < GetTimeWindowCount(); ++I) MarkActivePeriod(I, AS, AE);
    }
  }
  if (FOnTimeWindowPeriodChange) FOnTimeWindowPeriodChange(this);
}

void TQVCustomPanelContainer::ApplySynchronisedPeriod(int32_t W, const IHPDateTime& Start, const IHPDateTime& End) {
  const TQVCustomFilePanel* Panel = GetFilePanel(W);
  // The direction has to be taken before the loops below, because they also move window W and its
  // old page start would be lost.
  const bool Forward = PeriodMovesForward(Panel->PageStart(), Start);
  switch (FTimeSynchronisationMode) {
    case 0: SetWindowPeriodNoSync(W, Start, End); break;
    // Mode 1 gives each window, W included, exactly the same period.
    case 1:
      for (int32_t I = 0; I < GetTimeWindowCount(); ++I) {
        const TFreeze Freeze(GetFilePanel(I));
        SetWindowPeriodNoSync(I, Start, End);
      }
      break;
    // In mode 2 only W gets the requested period. Each other window begins from its own times, and
    // FollowPeriod adjusts them using W's new period, the direction, and the limits of that
    // window's own files.
    case 2:
      for (int32_t I = 0; I < GetTimeWindowCount(); ++I) {
        TQVCustomFilePanel* Other = GetFilePanel(I);
        const TFreeze Freeze(Other);
        IHPDateTime S, E;
        if (I == W) {
          S = Start;
          E = End;
        } else {
          S = Other->GetStartTime();
          E = Other->GetEndTime();
          FollowPeriod(S, E, Start, End, Forward, Other->FirstStartTime(), Other->LastEndTime());
        }
        SetWindowPeriodNoSync(I, S, E);
      }
      break;
    // With another mode value no page changes, though SetTimeWindowPeriod still goes on to its
    // marks and event.
    default: break;
  }
}

void TQVCustomPanelContainer::MarkActivePeriod(int32_t W, const IHPDateTime& Start, const IHPDateTime& End) {
  TQVCustomFilePanel* Panel = GetFilePanel(W);
  // The active window marks its own page when it loads it: after a page step the mark is
  // already drawn, and the freeze below would draw the whole page a second time.
  if (Panel->ShowsPeriod(Start, End)) return;
  const TFreeze Freeze(Panel);
  Panel->SetPeriod(Start, End);
}

void TQVCustomPanelContainer::SetActiveTimeWindow(int32_t W) {
  if (W == FActiveTimeWindow) return;
  // -1 passes this test and stands for no active window; CheckWindow is called just for indexes
  // outside -1 to count - 1.
  if (W < -1 || W >= GetTimeWindowCount()) CheckWindow(W, "SetActiveTimeWindow");
  // The old panel is looked up through the active index, so it must be deactivated before
  // FActiveTimeWindow changes. The lookup further down needs the new index for the same reason.
  if (TQVCustomFilePanel* Old = GetActiveFilePanel()) Old->SetActive(false);
  if (IsValidWindow(W)) GetFilePanel(W)->SetActive(true);
  FActiveTimeWindow = W;
  // These stay null when no window is active, and the null period is then passed on to the
  // windows' marks and the navigator.
  IHPDateTime S, E;
  if (const TQVCustomFilePanel* Active = GetActiveFilePanel()) {
    S = Active->GetStartTime();
    E = Active->GetEndTime();
  }
  for (int32_t I = 0; I < GetTimeWindowCount(); ++I) MarkActivePeriod(I, S, E);
  if (FNavigator != nullptr) {
    const TFreeze Freeze(FNavigator);
    FNavigator->SetPeriod(S, E);
  }
  if (OnStateChange) OnStateChange(this);
}

void TQVCustomPanelContainer::DoActivePeriod(TQVCustomTimingPanel*, const IHPDateTime& Start, const IHPDateTime& End) {
  if (IsValidWindow(FActiveTimeWindow)) SetTimeWindowPeriod(FActiveTimeWindow, Start, End);
}

// The navigator follows in every case. After that the sender decides: the active window updates
// the marks in the others, another window also moves the active window's page, and a sender that
// is not one of the windows changes nothing more.
void TQVCustomPanelContainer::DoPanelPeriodChanged(TQVCustomTimingPanel* Sender, const IHPDateTime& Start,
                                                   const IHPDateTime& End) {
  {
    const TFreeze Freeze(FNavigator);
    FNavigator->SetPeriod(Start, End);
  }
  TQVCustomFilePanel* Active = GetActiveFilePanel();
  if (Active == nullptr) return;
  const int32_t SenderW = IndexOfPanel(Sender);
  if (Sender == Active) {
    for (int32_t I = 0; I < GetTimeWindowCount(); ++I) {
      if (I != FActiveTimeWindow) MarkActivePeriod(I, Start, End);
    }
  } else if (SenderW >= 0) {
    // The user drags the active window's mark shown in another window: the other marks
    // follow and the active window shows the period, without steps or synchronisation.
    for (int32_t I = 0; I < GetTimeWindowCount(); ++I) {
      // The sender is left out because it already shows the mark being dragged.
      if (I != FActiveTimeWindow && I != SenderW) MarkActivePeriod(I, Start, End);
    }
    Active->SetPage(Start, End, false);
  }
}

void TQVCustomPanelContainer::DoNavigatorPeriodDrag(TQVCustomTimingPanel*, const IHPDateTime& Start,
                                                    const IHPDateTime& End) {
  // While the navigator's period is dragged only the active window moves, without synchronisation
  // or the period-change event; DoNavigatorPeriod takes the full route through
  // SetTimeWindowPeriod.
  if (IsValidWindow(FActiveTimeWindow)) SetWindowPeriodNoSync(FActiveTimeWindow, Start, End);
}

void TQVCustomPanelContainer::DoNavigatorPeriod(TQVCustomTimingPanel*, const IHPDateTime& Start,
                                                const IHPDateTime& End) {
  if (IsValidWindow(FActiveTimeWindow)) SetTimeWindowPeriod(FActiveTimeWindow, Start, End);
}

// ---- Navigation ----

void TQVCustomPanelContainer::PageForward(int32_t N) {
  TQVCustomFilePanel* Panel = GetActiveFilePanel();
  if (Panel == nullptr) return;
  const TUndoStep Step(*FUndoRedoList, PageStepName(N), true);
  FHint->HideHint();
  const IHPDateTime Start = Panel->GetStartTime();
  if (!Start) return;
  const long double Duration = Panel->GetDuration();
  // N may be negative to page backwards: with a 30 second page at 10:00:00, N = 1 starts at
  // 10:00:30 and N = -1 at 9:59:30. The null end lets SetTimeWindowPeriod add the unchanged
  // duration.
  SetTimeWindowPeriod(FActiveTimeWindow, CopyHPDateTimePlusSeconds(Start, static_cast<long double>(N) * Duration),
                      nullptr);
}

void TQVCustomPanelContainer::GotoFirstPage() {
  const TQVCustomFilePanel* Panel = GetActiveFilePanel();
  if (Panel == nullptr) return;
  const TUndoStep Step(*FUndoRedoList, "Goto first page", true);
  // Without open files the start is null, and SetTimeWindowPeriod then leaves the page where it
  // is.
  SetTimeWindowPeriod(FActiveTimeWindow, Panel->FirstStartTime(), nullptr);
}

void TQVCustomPanelContainer::GotoLastPage() {
  TQVCustomFilePanel* Panel = GetActiveFilePanel();
  if (Panel == nullptr) return;
  const TUndoStep Step(*FUndoRedoList, "Goto last page", true);
  const IHPDateTime LastEnd = Panel->LastEndTime();
  // Places the page so that it ends with the last file: for an end of 12:00:00 and a 30 second
  // page the start is 11:59:30. No last end gives a null start, which moves nothing.
  const IHPDateTime Start = LastEnd ? CopyHPDateTimePlusSeconds(LastEnd, -Panel->GetDuration()) : nullptr;
  SetTimeWindowPeriod(FActiveTimeWindow, Start, nullptr);
}

void TQVCustomPanelContainer::SetTimeWindowDuration(int32_t W, long double Seconds) {
  // Zero, negative, infinite and NaN durations are dropped before an undo step is made; the
  // negated comparison is also true for NaN.
  if (!(Seconds > 0) || !std::isfinite(Seconds)) return;
  TQVCustomFilePanel* Panel = GetFilePanel(W);
  const TUndoStep Step(*FUndoRedoList, DurationStepName(Seconds), true);
  // The step above is named after the requested duration, while the page gets at least the panel's
  // minimum. The start stays fixed and only the end moves.
  Seconds = std::max(Seconds, Panel->GetMinimumDuration());
  const IHPDateTime Start = Panel->GetStartTime();
  SetTimeWindowPeriod(W, Start, Start ? CopyHPDateTimePlusSeconds(Start, Seconds) : nullptr);
}

void TQVCustomPanelContainer::SetTimeSynchronisationMode(uint8_t Mode) {
  if (Mode == FTimeSynchronisationMode) return;
  const TUndoStep Step(*FUndoRedoList, "Set time synchronisation mode");
  FTimeSynchronisationMode = Mode;
  // Only mode 1 has an immediate effect, bringing the windows to the active one's period. Modes 0
  // and 2 first matter at the next period change.
  if (Mode != 1) return;
  if (const TQVCustomFilePanel* Active = GetActiveFilePanel()) {
    const IHPDateTime S = Active->GetStartTime(), E = Active->GetEndTime();
    for (int32_t I = 0; I < GetTimeWindowCount(); ++I) SetWindowPeriodNoSync(I, S, E);
  }
}

// ---- Row moves ----

void TQVCustomPanelContainer::MoveSignalUpDown(bool Up, int32_t W, int32_t R) {
  const TUpdateScope Update(*this);
  W = ResolveWindow(W);
  TQVCustomSignalCalibrationPanel* Calibration = GetCalibrationPanel(W);
  if (R == -1) R = Calibration->GetActiveSignalIndex();
  const int32_t Count = Calibration->GetCalibrationCount();
  // Also catches the case where -1 was passed and the panel has no active row, as well as an empty
  // panel.
  if (R < 0 || R >= Count) return;
  int32_t To = -1;
  if (Up && R > 0) {
    To = R - 1;
  } else if (R < Count - 1) {
    To = R + 1;
  }
  if (To < 0) return;
  GetFilePanel(W)->FreeSnapshot();
  MoveSignalRow(W, R, To);
  RebuildCalibrationLines(W);
}

// DstRow goes in and out: a negative value leaves the row where CopySignalRowTo puts it, and the
// caller gets that index back. A move within one window only reorders; everything else copies the
// row first and, unless cloning, removes the source afterwards.
void TQVCustomPanelContainer::MoveSignalRowTo(int32_t SrcW, int32_t SrcRow, bool Clone, int32_t& DstRow, int32_t DstW) {
  if (SrcW == DstW && !Clone) {
    MoveSignalRow(SrcW, SrcRow, DstRow);
    return;
  }
  TQVCustomSignalCalibrationPanel* Source = GetCalibrationPanel(SrcW);
  TQVCustomSignalCalibrationPanel* Target = GetCalibrationPanel(DstW);
  const TQVCustomCalibration* Row = Source->GetCalibration(SrcRow);
  if (Row == nullptr) {
    // Thrown before heights or rows are touched, so a bad index leaves both windows as they were.
    throw EPanelContainer(Format("MoveSignalRowTo: invalid row index %d", {SrcRow}, EnglishFormatSettings()));
  }
  // Kept as a number because the copying and removing below change the row lists that Row points
  // into.
  const int32_t RowHeight = std::max(Row->Height(), 0);
  const TUpdateScope Update(*this);
  if (!Clone) {
    // The row's height goes with it, as far as the source window can give it.
    TDynIntegerArray Heights = WindowHeights();
    // The source never gives more than the row's height or what it has above the minimum. If the
    // minimum were 100, a source of 120 with a row of 50 would give 20; a source at or under the
    // minimum gives 0. The sum of the heights stays the same.
    const int32_t Given = std::clamp(Heights[static_cast<size_t>(SrcW)] - MinWindowHeight, 0, RowHeight);
    Heights[static_cast<size_t>(SrcW)] -= Given;
    Heights[static_cast<size_t>(DstW)] += Given;
    SetWindowHeights(Heights, false);
  }
  const int32_t NewRow = CopySignalRowTo(SrcW, SrcRow, DstW);
  if (DstRow < 0) {
    DstRow = NewRow;
  } else {
    MoveSignalRow(DstW, NewRow, DstRow);
  }
  if (!Clone) RemoveSignal(SrcW, SrcW == DstW && SrcRow >= DstRow ? SrcRow + 1 : SrcRow);
  // A count of 1 after the copy means the clone went into an empty window. That window then needs
  // an active row and a caption, and it grows by the row's height, since a clone takes no height
  // from the source. For a move the heights were shifted above and DropRow sets the active rows.
  if (Clone && Target->GetCalibrationCount() == 1) {
    SetActiveSignalRow(DstW, 0);
    std::string Caption;
    GetTimeWindowCaption(DstW, Caption);
    static_cast<TCustomDrawPanel*>(GetFilePanel(DstW))->SetCaption(Caption);
    TDynIntegerArray Heights = WindowHeights();
    Heights[static_cast<size_t>(DstW)] += RowHeight;
    SetWindowHeights(Heights, false);
    RelayoutWindows();
  }
  for (TQVCustomSignalCalibrationPanel* Panel : {Source, Target}) {
    Panel->LayoutRows();
    Panel->Repaint();
  }
  GetFilePanel(SrcW)->Repaint();
  GetFilePanel(DstW)->Repaint();
}

// ---- Row drag and drop ----

void TQVCustomPanelContainer::CalibrationPanelStartDrag(TQVCustomSignalCalibrationPanel* Sender,
                                                        std::unique_ptr<TDragCalibrationClass>& Drag) {
  Drag = std::make_unique<TDragCalibrationClass>(Sender, Sender->DragRowIndex());
}

void TQVCustomPanelContainer::CalibrationPanelDragOver(TQVCustomSignalCalibrationPanel* Sender,
                                                       TDragCalibrationClass& Drag, int32_t X, int32_t Y,
                                                       bool& Accept) {
  Accept = false;
  if (IndexOfPanel(Sender) < 0 || Drag.SourcePanel.isNull()) return;
  // Only one panel carries the mark at a time, so it is erased from the previous panel as soon as
  // the mouse reaches another.
  if (Drag.DropTargetPanel != Sender) {
    Drag.EraseDropMark();
    Drag.DropTargetPanel = Sender;
  }
  const int32_t R = Sender->RowAt(X, Y);
  const bool OtherWindow = Sender != Drag.SourcePanel;
  const bool BelowRows = Sender->GetAreaAt(X, Y) == acBelowRows;
  if (OtherWindow) {
    if (R >= 0) {
      Sender->DrawDropMark(R, true, false);
    } else if (BelowRows) {
      const int32_t Count = Sender->GetCalibrationCount();
      if (Count == 0) {
        Sender->DrawDropMark(-1, true, false);
      } else {
        Sender->DrawDropMark(Count - 1, false, true);
      }
    } else {
      Sender->Repaint();
    }
  } else if (R >= 0) {
    // Within one window the flags depend on the side of the dragged row: with RowIndex 2, row 1
    // gives true and false, row 3 false and true, and row 2 itself gives true for both.
    Sender->DrawDropMark(R, R <= Drag.RowIndex, R >= Drag.RowIndex);
  } else {
    Sender->Repaint();
  }
  // The space below the rows is a target only for a row from another window. RowAt is negative
  // there, so DropRow passes a negative DstRow and the row stays where the copy puts it.
  Accept = R >= 0 || (OtherWindow && BelowRows);
}

void TQVCustomPanelContainer::CalibrationPanelDragDrop(TQVCustomSignalCalibrationPanel* Sender,
                                                       TDragCalibrationClass& Drag, int32_t X, int32_t Y) {
  if (Drag.SourcePanel.isNull()) return;
  DropRow(Sender, Drag.SourcePanel, Drag.RowIndex, X, Y, (CurrentModifierKeys() & ModifierKeys) == ssCtrl);
}

void TQVCustomPanelContainer::DropRow(TQVCustomSignalCalibrationPanel* Sender, TQVCustomSignalCalibrationPanel* Source,
                                      int32_t SrcRow, int32_t X, int32_t Y, bool Clone) {
  // A drop may have waited for a load to end, so the panels are checked again for still belonging
  // to this container.
  if (IndexOfPanel(Sender) < 0 || IndexOfPanel(Source) < 0) return;
  const TUndoStep Step(*FUndoRedoList, Clone ? "Clone signal(s)" : "Move signal(s)");
  int32_t DstRow = Sender->RowAt(X, Y);
  if (!Clone && Source == Sender && DstRow == SrcRow) return;
  // A clone dropped on its own row or a lower one goes after that row. With rows A, B, C, cloning
  // A onto B changes DstRow from 1 to 2 and gives A, B, A, C; dropped on A itself it becomes row
  // 1.
  if (Clone && Source == Sender && DstRow >= SrcRow) ++DstRow;
  const int32_t SrcW = IndexOfPanel(Source), DstW = IndexOfPanel(Sender);
  const bool MovesAway = !Clone && SrcW != DstW;
  // Worked out before the move, while the source still has all its rows. Of three rows, moving row
  // 0 keeps index 0, which is then the next row; moving row 2 gives 1; moving a window's only row
  // gives -1.
  int32_t NewSrcActive = SrcRow;
  const int32_t SrcCount = Source->GetCalibrationCount();
  if (SrcCount <= 1) {
    NewSrcActive = -1;
  } else if (SrcRow == SrcCount - 1) {
    NewSrcActive = SrcRow - 1;
  }
  MoveSignalRowTo(SrcW, SrcRow, Clone, DstRow, DstW);
  if (MovesAway) {
    // DstRow now holds the final index, even if it was negative before MoveSignalRowTo.
    SetActiveSignalRow(DstW, DstRow);
    SetActiveSignalRow(SrcW, NewSrcActive);
  }
}

TQVCustomSignalCalibrationPanel* TQVCustomPanelContainer::CalibrationPanelAt(QPoint GlobalPos) const {
  // While a button is held Qt sends mouse events to the panel where it was pressed, so the panel
  // under the mouse has to be found by screen position. Hidden panels are skipped; null means the
  // mouse is over none.
  for (const auto& Panel : FCalibrationPanels) {
    if (Panel->isVisible() && QRect(Panel->mapToGlobal(QPoint(0, 0)), Panel->size()).contains(GlobalPos)) {
      return Panel.get();
    }
  }
  return nullptr;
}

void TQVCustomPanelContainer::CancelRowDrag() {
  if (!FRowDrag) return;
  // Taking the object out first means FRowDrag is already empty during the calls below. It is
  // destroyed on return, which erases the drop mark even when the source panel no longer exists.
  const std::unique_ptr<TDragCalibrationClass> Drag = std::move(FRowDrag);
  if (TQVCustomSignalCalibrationPanel* Source = Drag->SourcePanel) {
    Source->CancelDrag();
    Source->Repaint();
    SetWidgetCursor(Source, crDefault);
  }
}

// Returns true when the event was used for the row drag, and false when the row drag has no part
// in it.
bool TQVCustomPanelContainer::RowDragMouseEvent(TQVCustomSignalCalibrationPanel* Source, QEvent* Event) {
  const bool Move = Event->type() == QEvent::MouseMove;
  const bool Release = Event->type() == QEvent::MouseButtonRelease;
  if (!Move && !Release) return false;
  const auto* Mouse = static_cast<QMouseEvent*>(Event);
  if (Move) {
    if (!Source->IsDragging() || Source->DragInfo().Area != acRowBody || FInteractionLocked) return false;
    // The drag object is made at the first qualifying move, so a press and release without
    // movement never starts a row drag.
    if (!FRowDrag) CalibrationPanelStartDrag(Source, FRowDrag);
    const QPoint Global = Mouse->globalPosition().toPoint();
    bool Accept = false;
    if (TQVCustomSignalCalibrationPanel* Target = CalibrationPanelAt(Global)) {
      const QPoint Local = Target->mapFromGlobal(Global);
      CalibrationPanelDragOver(Target, *FRowDrag, Local.x(), Local.y(), Accept);
    } else {
      FRowDrag->EraseDropMark();
    }
    SetWidgetCursor(Source, FRowDrag->GetDragCursor(Accept, CurrentModifierKeys()));
    return true;
  }
  // Releasing a button other than the left one does not end the drag.
  if (!FRowDrag || FRowDrag->SourcePanel != Source || Mouse->button() != Qt::LeftButton) return false;
  const QPoint Global = Mouse->globalPosition().toPoint();
  TQVCustomSignalCalibrationPanel* Target = CalibrationPanelAt(Global);
  bool Accept = false;
  QPoint Local;
  if (Target != nullptr) {
    Local = Target->mapFromGlobal(Global);
    // Tests the release point itself, as the last move may have been over a different place.
    CalibrationPanelDragOver(Target, *FRowDrag, Local.x(), Local.y(), Accept);
  }
  // Row and Clone must be read before CancelRowDrag, which destroys FRowDrag. Cancelling ahead of
  // the drop also clears the mark and cursor at once, even if the drop has to wait.
  const int32_t Row = FRowDrag->RowIndex;
  const bool Clone = (CurrentModifierKeys() & ModifierKeys) == ssCtrl;
  CancelRowDrag();
  if (!Accept) return true;
  // A drop changes the rows and windows: while a load runs it waits for the load to end.
  const QPointer<TQVCustomSignalCalibrationPanel> SourceRef(Source), TargetRef(Target);
  RunWhenIdle([this, SourceRef, TargetRef, Row, Local, Clone] {
    if (SourceRef && TargetRef) DropRow(TargetRef, SourceRef, Row, Local.x(), Local.y(), Clone);
  });
  return true;
}

}  // namespace quorvel

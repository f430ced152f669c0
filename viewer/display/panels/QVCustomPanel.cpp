// The base panel: areas, the drag protocol, busy and abort flags, snapshots and the
// translation of Qt's mouse, focus and resize events into the design's handlers.
#include "viewer/display/panels/QVCustomPanel.h"

#include <QMouseEvent>
#include <QResizeEvent>

#include <cstdlib>

#include "foundation/ExceptionGuard.h"
#include "foundation/gui/graphics/Cursors.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"

namespace quorvel {

namespace {

// The panel colour: red 212, green 208, blue 200.
constexpr TColor PanelColor = 0x00C8D0D4;
// Width of the edge bands.
constexpr int32_t EdgeBand = 4;

// The test needs the four edge values to stay contiguous in TPanelArea, from acTopEdge to
// acRightEdge; a value inserted between them would become draggable.
bool IsEdge(TPanelArea Area) { return Area >= acTopEdge && Area <= acRightEdge; }

}  // namespace

TQVCustomPanel::TQVCustomPanel(QWidget* Parent) : TFGDrawPanel(Parent), FDragInfoClass(PanelDragInfoClass()) {
  // The factory gets a pointer to a panel whose subclass constructors have not run yet, so it must
  // not rely on subclass state. A subclass with its own drag state calls SetDragInfoClass later.
  FDragInfo = FDragInfoClass(this);
  GetFont().Color = clBlack;
  SetColor(PanelColor);
  // Without tracking, Qt sends moves only while a button is held, and areas could not be entered
  // or left by hovering.
  setMouseTracking(true);
  // Right clicks are handled on release (GetAreaPopupMenu), not by Qt's context-menu event.
  setContextMenuPolicy(Qt::PreventContextMenu);
}

TQVCustomPanel::~TQVCustomPanel() {
  FSnapshot.reset();
  FDragInfo.reset();
}

// ---- Snapshot, busy and abort ----

void TQVCustomPanel::TakeSnapshot() {
  // The old picture goes first, so two are not held at once, and a failing CreateSnapshot leaves
  // none rather than an outdated one.
  FSnapshot.reset();
  FSnapshot = CreateSnapshot();
}

void TQVCustomPanel::FreeSnapshot() { FSnapshot.reset(); }

// Erases feedback drawn since the last full repaint. Without a snapshot, for instance after
// CancelDrag, the repaint also takes a new one, unless the panel is frozen.
void TQVCustomPanel::RestorePanelSnapshot() {
  if (FSnapshot) {
    RestoreStoredSnapshot(FSnapshot.get());
  } else {
    Repaint();
  }
}

void TQVCustomPanel::FireBusyChange() {
  if (OnBusyChange) OnBusyChange(this);
}

void TQVCustomPanel::EndBusy() {
  bool Changed = false;
  {
    const std::lock_guard Lock(FBusyLock);
    // A call without a matching BeginBusy is ignored, so the count stays at zero or above. Going
    // from 2 to 1 fires nothing, from 1 to 0 fires once.
    if (FBusyCount > 0) {
      --FBusyCount;
      Changed = FBusyCount == 0;
    }
  }
  if (Changed) FireBusyChange();
}

void TQVCustomPanel::BeginBusy() {
  bool Changed = false;
  {
    const std::lock_guard Lock(FBusyLock);
    ++FBusyCount;
    Changed = FBusyCount == 1;
  }
  // Fired outside the lock because a handler may call IsBusy, which takes the same non-recursive
  // mutex and would deadlock.
  if (Changed) FireBusyChange();
}

bool TQVCustomPanel::IsBusy() const { return BusyCount() > 0; }

int32_t TQVCustomPanel::BusyCount() const {
  const std::lock_guard Lock(FBusyLock);
  return FBusyCount;
}

bool TQVCustomPanel::GetAbortRequested() const {
  const std::lock_guard Lock(FAbortLock);
  return FAbortRequested;
}

void TQVCustomPanel::SetAbortRequested(bool Value) {
  const std::lock_guard Lock(FAbortLock);
  FAbortRequested = Value;
}

// An empty Class selects the default one. The old state is destroyed, and a drag in progress with
// it, so references obtained from DragInfo() are invalid afterwards.
void TQVCustomPanel::SetDragInfoClass(TPanelDragInfoClass Class) {
  FDragInfoClass = Class ? std::move(Class) : PanelDragInfoClass();
  FDragInfo.reset();
  FDragInfo = FDragInfoClass(this);
}

std::string TQVCustomPanel::Hint() const { return toolTip().toStdString(); }

void TQVCustomPanel::SetHint(const std::string& Hint) { setToolTip(QString::fromStdString(Hint)); }

// Inclusive, so a width of 200 gives 199 and an empty client area gives -1.
int32_t TQVCustomPanel::ClientRight() const { return contentsRect().width() - 1; }

int32_t TQVCustomPanel::ClientBottom() const { return contentsRect().height() - 1; }

// ---- Areas, cursors, hints, menus ----

void TQVCustomPanel::DoAreaEnter(TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area, bool& Redraw) {
  if (OnAreaEnter) OnAreaEnter(this, Shift, X, Y, Area, Redraw);
}

void TQVCustomPanel::DoAreaLeave(TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area, bool& Redraw) {
  if (OnAreaLeave) OnAreaLeave(this, Shift, X, Y, Area, Redraw);
}

// Later tests overwrite earlier ones, so left and right win in the corners: with all edges
// enabled, (2, 1) is acLeftEdge, not acTopEdge. At height 50 the bottom band starts at Y = 46.
// Points outside the panel count too: a negative Y matches the top band.
TPanelArea TQVCustomPanel::GetAreaAt(int32_t X, int32_t Y) {
  const int32_t Width = contentsRect().width(), Height = contentsRect().height();
  TPanelArea Area = acNone;
  if ((FEdgeFlags & peTop) != 0 && Y < EdgeBand) Area = acTopEdge;
  if ((FEdgeFlags & peBottom) != 0 && Y >= Height - EdgeBand) Area = acBottomEdge;
  if ((FEdgeFlags & peLeft) != 0 && X < EdgeBand) Area = acLeftEdge;
  if ((FEdgeFlags & peRight) != 0 && X >= Width - EdgeBand) Area = acRightEdge;
  return Area;
}

bool TQVCustomPanel::IsAreaDraggable(TPanelArea Area) { return IsEdge(Area); }

void TQVCustomPanel::SetAreaCursor(TPanelArea Area) {
  TCursor Cursor = crDefault;
  if (Area == acTopEdge || Area == acBottomEdge) {
    Cursor = crVSplit;
  } else if (Area == acLeftEdge || Area == acRightEdge) {
    Cursor = crHSplit;
  }
  SetWidgetCursor(this, Cursor);
}

// HandleMouseMove asks for this on each area change and passes the text to SetHint. An override
// that does not call this one leaves the hide pause as it was.
std::string TQVCustomPanel::GetAreaHint(TPanelArea) {
  SetHintHidePause(2500);
  return {};
}

QMenu* TQVCustomPanel::GetAreaPopupMenu(TPanelArea Area) {
  QMenu* Menu = FPopupMenu;
  // The handler gets the pointer by reference: it can put in another menu, or null, in which case
  // MouseUp shows none.
  if (OnGetAreaPopupMenu) OnGetAreaPopupMenu(this, Area, Menu);
  return Menu;
}

void TQVCustomPanel::KeyDownHook(uint16_t&, TShiftState) {}

void TQVCustomPanel::KeyUpHook(uint16_t&, TShiftState) {}

void TQVCustomPanel::DoSizeChanging(bool, bool) {}

void TQVCustomPanel::DoResized(bool WidthChanged, bool HeightChanged) {
  if (OnResized) OnResized(this, WidthChanged, HeightChanged);
}

void TQVCustomPanel::DrawTextBox(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign) {
  TSize Size;
  TextExtent(Text, Size);
  // The box comes first, so that its brush does not paint over the text. The alignments go to the
  // text call only and do not move the box.
  Rectangle(X, Y, X + Size.cx, Y + Size.cy);
  TextOutAligned(X, Y, Text, HAlign, VAlign);
}

// ---- Drawing ----

void TQVCustomPanel::Repaint() {
  // Cleared even while the panel is frozen, so an abort request does not outlive this call.
  // SetAbortRequested must come after a Repaint to have an effect.
  SetAbortRequested(false);
  if (IsUpdating()) return;
  Clear();
  Flush();
  // Taken last, so the picture holds the finished drawing and no drag feedback.
  TakeSnapshot();
}

void TQVCustomPanel::EndUpdate() {
  if (!IsUpdating()) return;
  {
    // Keeps the base call from flushing the buffer before it is redrawn. The lock ends before
    // Repaint, whose own flush must get through.
    const TFlushLock Lock(*this);
    TFGDrawPanel::EndUpdate();
  }
  // In nested freezes only the outermost EndUpdate gets here with the panel unfrozen.
  if (!IsUpdating()) Repaint();
}

void TQVCustomPanel::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  // A hidden widget takes its new geometry at once (only its resize event waits), so this
  // is the size before the call.
  const QSize Old = contentsRect().size();
  // A visible widget gets its resize event inside the base call. The flag makes resizeEvent skip
  // it, otherwise the change would be handled and painted twice.
  FInSetBounds = true;
  try {
    TFGDrawPanel::SetBounds(Left, Top, Width, Height);
  } catch (...) {
    // A flag left set would make the panel ignore every later resize by the layout.
    FInSetBounds = false;
    throw;
  }
  FInSetBounds = false;
  const QSize New = contentsRect().size();
  FLastSize = New;
  if (New != Old) DoSizeChanging(New.width() != Old.width(), New.height() != Old.height());
  // Runs even when the size is the same; DoResized then gets false for both flags.
  Repaint();
  if (New.width() > 0 && New.height() > 0) DoResized(New.width() != Old.width(), New.height() != Old.height());
}

void TQVCustomPanel::resizeEvent(QResizeEvent* Event) {
  TFGDrawPanel::resizeEvent(Event);
  if (FInSetBounds) return;
  GuardCall("TQVCustomPanel", "Resize", [this] {
    // A resize by the layout (SetBounds handles its own; a hidden panel's pending resize
    // arrives later with the size SetBounds already handled).
    const QSize New = contentsRect().size();
    if (New == FLastSize) return;
    const QSize Old = FLastSize;
    // Stored before the handlers run, so a resize they cause is compared with the new size.
    // Growing from 200x100 to 200x150 reports false for the width and true for the height.
    FLastSize = New;
    DoSizeChanging(New.width() != Old.width(), New.height() != Old.height());
    Repaint();
    if (New.width() > 0 && New.height() > 0) DoResized(New.width() != Old.width(), New.height() != Old.height());
  });
}

// ---- The drag protocol ----

bool TQVCustomPanel::IsDragging() const { return FDragInfo && FDragInfo->Area != acNone; }

void TQVCustomPanel::ConstrainDragPoint(int32_t&, int32_t&) {}

void TQVCustomPanel::StartDrag(int32_t X, int32_t Y) {
  // A frozen panel cannot show feedback, so no drag starts and leftovers of an earlier one are
  // dropped.
  if (IsUpdating()) {
    CancelDrag();
    return;
  }
  // The reference is used until the end, so a handler called from here must not replace the state
  // through SetDragInfoClass. The same holds for DragMove and EndDrag.
  TPanelDragInfo& Info = *FDragInfo;
  Info.Reset();
  Info.StartPoint = {X, Y};
  Info.CurrentPoint = {X, Y};
  // From here IsDragging is true while Dragging is still false. A release arriving in that gap is
  // stored by EndDrag, and moves are ignored by DragMove.
  Info.Area = GetAreaAt(X, Y);
  SetHint("");
  uint8_t Flag = 0;
  if (OnPanelDrag) {
    OnPanelDrag(this, dpStart, Flag, Info);
  } else {
    DoDragStart(X, Y);
  }
  Info.Dragging = true;
  if (Info.EndPending) {
    // The button was released while the start was handled.
    Info.EndPending = false;
    EndDrag(Info.PendingEndPoint.X, Info.PendingEndPoint.Y);
  }
}

void TQVCustomPanel::DragMove(int32_t X, int32_t Y) {
  TPanelDragInfo& Info = *FDragInfo;
  if (!Info.Dragging) return;
  if (Info.EndPending) {
    EndDrag(Info.PendingEndPoint.X, Info.PendingEndPoint.Y);
    return;
  }
  // Wipes the feedback of the previous step before the handler draws the new one, so the steps do
  // not pile up.
  RestorePanelSnapshot();
  Info.CurrentPoint = {X, Y};
  uint8_t Flag = 0;
  if (OnPanelDrag) {
    OnPanelDrag(this, dpMove, Flag, Info);
  } else {
    DoDragMove(X, Y);
  }
}

void TQVCustomPanel::EndDrag(int32_t X, int32_t Y) {
  TPanelDragInfo& Info = *FDragInfo;
  if (!Info.Dragging) {
    Info.EndPending = true;
    Info.PendingEndPoint = {X, Y};
    return;
  }
  // Cleared before the end handler, so a move or second release arriving during it cannot run
  // another step or end. Area stays set because DoDragEnd needs it.
  Info.Dragging = false;
  Info.CurrentPoint = {X, Y};
  // The drag is over even when its end handler fails: a state left naming an area would
  // take every later move for a drag that can no longer end.
  struct TEnd {
    TPanelDragInfo& Info;
    ~TEnd() {
      Info.Area = acNone;
      Info.Dragging = false;
      Info.EndPending = false;
    }
  } End{Info};
  {
    const TFlushLock Lock(*this);
    uint8_t Flag = 0;
    if (OnPanelDrag) {
      OnPanelDrag(this, dpEnd, Flag, Info);
    } else {
      DoDragEnd(X, Y);
    }
  }
  // TEnd acts only when the function returns, but the repaint and cursor below must already see no
  // drag.
  Info.Area = acNone;
  Info.Dragging = false;
  Info.EndPending = false;
  Repaint();
  SetAreaCursor(GetAreaAt(X, Y));
}

void TQVCustomPanel::CancelDrag() {
  FreeSnapshot();
  FDragInfo->Dragging = false;
  FDragInfo->Area = acNone;
  FDragInfo->EndPending = false;
}

void TQVCustomPanel::DoDragEnd(int32_t X, int32_t Y) {
  TPanelDragInfo& Info = *FDragInfo;
  Info.EndPending = false;
  if (IsEdge(Info.Area) && OnEdgeDragEnd) OnEdgeDragEnd(this, Info.Area, X, Y);
  Info.Dragging = false;
}

void TQVCustomPanel::DoDragMove(int32_t X, int32_t Y) {
  if (IsEdge(FDragInfo->Area) && OnEdgeDrag) OnEdgeDrag(this, FDragInfo->Area, X, Y);
}

void TQVCustomPanel::DoDragStart(int32_t, int32_t) {
  FDragInfo->DragHeight = 10;
  FDragInfo->DragWidth = 10;
}

// ---- Mouse handling ----

void TQVCustomPanel::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FInteractionLocked) return;
  const TPanelArea Area = GetAreaAt(X, Y);
  // A busy panel or the press of a double click starts no drag, yet OnAreaMouseDown is still
  // reported below.
  if (Button == TMouseButton::mbLeft && (Shift & ssDouble) == 0 && IsAreaDraggable(Area) && !IsBusy()) {
    FDragInfo->StartPoint = {X, Y};
    if (PanelMouseSettings().DragImmediate) {
      StartDrag(X, Y);
      // Gives the first feedback at the press itself, without waiting for a move.
      DragMove(X, Y);
    } else {
      FDragPending = true;
    }
  }
  if (OnAreaMouseDown) OnAreaMouseDown(this, Button, Shift, X, Y, Area);
}

void TQVCustomPanel::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FInteractionLocked) return;
  // HandleMouseMove leaves this value alone during a drag, so the move event and the cursor keep
  // the area where the drag began, even outside its narrow band.
  TPanelArea Area = FCurrentArea;
  bool Redraw = true;
  {
    const TFlushLock Lock(*this);
    HandleMouseMove(Shift, X, Y, Area, Redraw);
    // The value left by the enter and leave handlers is dropped; OnAreaMouseMove alone can
    // suppress the flush.
    Redraw = true;
    if (OnAreaMouseMove) OnAreaMouseMove(this, Shift, X, Y, Area, Redraw);
  }
  if (Redraw) Flush();
}

void TQVCustomPanel::HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y, TPanelArea& Area, bool& Redraw) {
  if (IsDragging() || FDragPending) {
    const TPoint Start = FDragInfo->StartPoint;
    const int32_t Threshold = PanelMouseSettings().DragThreshold;
    // Either axis is enough. With a threshold of 5 and a press at (10, 10), a move to (14, 10)
    // does nothing; (15, 10) starts the drag at (10, 10) and, in the same event, moves it to (15,
    // 10).
    if (FDragPending && (std::abs(X - Start.X) >= Threshold || std::abs(Y - Start.Y) >= Threshold)) {
      // Cleared first, so a move processed inside the start handler does not start a second drag.
      FDragPending = false;
      StartDrag(Start.X, Start.Y);
    }
    if (IsDragging()) {
      // Changes only this method's copies of X and Y; OnAreaMouseMove still gets the real mouse
      // position.
      ConstrainDragPoint(X, Y);
      DragMove(X, Y);
    }
  } else {
    Area = GetAreaAt(X, Y);
    // Leave comes before enter: CurrentArea() is still the old area in the first and already the
    // new one in the second. acNone gets neither.
    if (Area != FCurrentArea && FCurrentArea != acNone) DoAreaLeave(Shift, X, Y, FCurrentArea, Redraw);
    if (Area != FCurrentArea) {
      FCurrentArea = Area;
      if (Area != acNone) DoAreaEnter(Shift, X, Y, Area, Redraw);
      CancelApplicationHint();
      SetHint(GetAreaHint(Area));
    }
  }
  SetAreaCursor(Area);
}

void TQVCustomPanel::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FInteractionLocked) return;
  const TPanelArea Area = GetAreaAt(X, Y);
  bool Handled = false;
  // Tests Area rather than Dragging, so a release during the start handler also reaches EndDrag
  // and is kept there.
  if (Button == TMouseButton::mbLeft && FDragInfo->Area != acNone) {
    ConstrainDragPoint(X, Y);
    EndDrag(X, Y);
    Handled = true;
  }
  if (Button == TMouseButton::mbRight && !FDoublePress) {
    if (QMenu* Menu = GetAreaPopupMenu(Area)) Menu->popup(mapToGlobal(QPoint(X, Y) + contentsRect().topLeft()));
  }
  // A press that never passed the threshold ends here as a plain click and is reported by
  // OnAreaMouseUp.
  FDragPending = false;
  if (!Handled && OnAreaMouseUp) OnAreaMouseUp(this, Button, Shift, X, Y, GetAreaAt(X, Y));
}

void TQVCustomPanel::DblClick() {
  // The area comes from the last tracked mouse move, not from the position of the click.
  if (OnAreaDblClick) OnAreaDblClick(this, FCurrentArea);
}

void TQVCustomPanel::DoExit() {
  CancelApplicationHint();
  SetHint("");
  if (OnPanelExit) OnPanelExit(this);
}

// ---- Qt's events ----

namespace {

QPoint PanelPoint(const QWidget& Panel, const QMouseEvent& Event) {
  // Handlers count from the corner of the contents rectangle. With that corner at (1, 1), an event
  // at (10.4, 5.6) rounds to (10, 6) and becomes (9, 5). MouseUp adds the corner back to place the
  // menu.
  return Event.position().toPoint() - Panel.contentsRect().topLeft();
}

}  // namespace

void TQVCustomPanel::mousePressEvent(QMouseEvent* Event) {
  GuardCall("TQVCustomPanel", "MouseDown", [this, Event] {
    FDoublePress = false;
    const QPoint P = PanelPoint(*this, *Event);
    MouseDown(MouseButtonFromQt(Event->button()), ShiftStateFromQt(Event->modifiers(), Event->buttons()), P.x(), P.y());
  });
}

void TQVCustomPanel::mouseDoubleClickEvent(QMouseEvent* Event) {
  GuardCall("TQVCustomPanel", "DblClick", [this, Event] {
    // Qt sends the double click in place of the second press.
    FDoublePress = true;
    if (!FInteractionLocked) DblClick();
    const QPoint P = PanelPoint(*this, *Event);
    // ssDouble keeps MouseDown from starting a drag. OnAreaDblClick has already fired by then.
    MouseDown(MouseButtonFromQt(Event->button()), ShiftStateFromQt(Event->modifiers(), Event->buttons()) | ssDouble,
              P.x(), P.y());
  });
}

void TQVCustomPanel::mouseMoveEvent(QMouseEvent* Event) {
  GuardCall("TQVCustomPanel", "MouseMove", [this, Event] {
    const QPoint P = PanelPoint(*this, *Event);
    MouseMove(ShiftStateFromQt(Event->modifiers(), Event->buttons()), P.x(), P.y());
  });
}

void TQVCustomPanel::mouseReleaseEvent(QMouseEvent* Event) {
  GuardCall("TQVCustomPanel", "MouseUp", [this, Event] {
    const QPoint P = PanelPoint(*this, *Event);
    // Qt leaves the released button out of buttons(), so Shift does not contain it; handlers must
    // look at Button.
    MouseUp(MouseButtonFromQt(Event->button()), ShiftStateFromQt(Event->modifiers(), Event->buttons()), P.x(), P.y());
  });
}

void TQVCustomPanel::leaveEvent(QEvent* Event) {
  TFGDrawPanel::leaveEvent(Event);
  GuardCall("TQVCustomPanel", "MouseLeave", [this] { DoExit(); });
}

void TQVCustomPanel::focusOutEvent(QFocusEvent* Event) {
  TFGDrawPanel::focusOutEvent(Event);
  // Losing the focus and the mouse leaving both end in DoExit, so OnPanelExit can fire twice for
  // one departure and its handler must tolerate that.
  GuardCall("TQVCustomPanel", "DoExit", [this] { DoExit(); });
}

}  // namespace quorvel

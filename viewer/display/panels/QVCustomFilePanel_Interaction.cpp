// What the user does on the signal page: the areas under the mouse with their cursors and
// hints, the drags (the marked period and its ends, the side-panel borders, the margins of
// an item the owner lets move, a selection, the time marker) with their limits, previews and ends, and the feedback
// drawn while the mouse moves over the active window. Previews are drawn over pictures of the buffer; no drag and no
// feedback asks the owner for data.
#include "viewer/display/panels/QVCustomFilePanel.h"

#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "foundation/NumberFormat.h"
#include "foundation/gui/graphics/Cursors.h"
#include "viewer/display/controls/DragCursors.h"

namespace quorvel {

namespace {

// The fill of selections and of their preview, and the pen of the cursor lines: red 128,
// green 208, blue 208.
constexpr TColor SelectionColor = 0x00D0D080;
// Out of 255, so about 39 percent: the page stays visible under the fill.
constexpr uint8_t SelectionOpacity = 100;
// The box of the cursor's time: red 172, green 254, blue 253.
constexpr TColor TimeBoxColor = 0x00FDFEAC;
// The box of a measuring drag's text: red 239, green 240, blue 138.
constexpr TColor MeasureTextColor = 0x008AF0EF;
constexpr int32_t DragOpacity = 160;
constexpr int32_t MeasureOpacity = 128;
// The data area keeps at least this many columns when a side panel is dragged.
constexpr int32_t MinimumDataWidth = 50;

// All four edges count as inside. {0, 0, -1, -1} therefore holds no point, while an all-zero
// rectangle still holds the point 0, 0.
bool Contains(const TRect& R, int32_t X, int32_t Y) {
  return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

// Serves rows as well as columns. Callers add and subtract in 64 bits and narrow only here, so
// coordinates near the 32-bit limits saturate instead of overflowing.
int32_t ClampColumn(int64_t X) { return static_cast<int32_t>(std::clamp<int64_t>(X, -2147483647, 2147483647)); }

// Shift, Ctrl and Alt held now.
TShiftState ModifierKeys() { return CurrentModifierKeys() & (ssShift | ssCtrl | ssAlt); }

// False when there is no application object or only a QCoreApplication, which has no application
// state to ask.
bool ApplicationActive() {
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr &&
         QGuiApplication::applicationState() == Qt::ApplicationActive;
}

// Starts from a default pen and brush, so that a dotted or dashed style set earlier does not carry
// over. The former ones are lost here; callers hold restore guards where they must come back.
void SolidPenAndBrush(TCustomDrawPanel& Panel, TColor Pen, TColor Brush) {
  Panel.GetPen() = TPen();
  Panel.GetPen().Color = Pen;
  Panel.GetBrush() = TBrush();
  Panel.GetBrush().Color = Brush;
}

// The time marker counts as a period drag because the marked period, when there is one, sets its
// limits.
bool IsPeriodDrag(TPanelArea Area) {
  return Area == acPeriod || Area == acPeriodStart || Area == acPeriodEnd || Area == acTimeMarker;
}

bool IsItemMargin(TPanelArea Area) { return Area == acItemLeftMargin || Area == acItemRightMargin; }

// Drags that place times in the signal area: they work on the pointer's DragColumnAt.
bool PlacesTimes(TPanelArea Area) { return Area == acSignalArea || IsItemMargin(Area); }

// How near the pointer must come to a margin of the movable item.
constexpr int32_t ItemMarginReach = 3;

}  // namespace

// ---- Areas, cursors, hints ----

TPanelArea TQVCustomFilePanel::GetAreaAt(int32_t X, int32_t Y) {
  // Each later test overrides the earlier ones, so the order of the tests is the order of
  // priority. The time marker wins over the period and its handles, an item margin wins over the
  // marker, and the time bar, page buttons, time texts and caption win over all of these.
  TPanelArea Area = TQVCustomTimingPanel::GetAreaAt(X, Y);
  TRect SignalArea, Bar;
  GetSignalAreaRect(SignalArea);
  GetTimeBarRect(Bar);
  if (Contains(SignalArea, X, Y)) Area = acSignalArea;
  if (FPageStart && FPageEnd) {
    const TShiftState Keys = ModifierKeys();
    // The keys are compared as a whole: Ctrl and Shift held together are neither, and reach no
    // handle.
    const bool CtrlAlone = Keys == ssCtrl, ShiftAlone = Keys == ssShift;
    // In the active window a plain drag draws a selection, so the period needs Ctrl there; in the
    // other windows it is taken with no key held.
    if (Contains(FCentreRect, X, Y) && (FIsActive ? CtrlAlone : Keys == 0)) Area = acPeriod;
    // One handle serves two drags: Ctrl takes the end of the period, in any window, and Shift
    // takes the side-panel border, in the active window only.
    if (Contains(FLeftHandleRect, X, Y)) {
      if (CtrlAlone) Area = acPeriodStart;
      if (FIsActive && ShiftAlone) Area = acLeftSidePanelBorder;
    }
    if (Contains(FRightHandleRect, X, Y)) {
      if (CtrlAlone) Area = acPeriodEnd;
      if (FIsActive && ShiftAlone) Area = acRightSidePanelBorder;
    }
    if (Contains(FTimeMarkerRect, X, Y)) Area = acTimeMarker;
    // Asked only with no modifier held, so holding Shift, Ctrl or Alt lets the user reach what
    // lies under a margin.
    if (Keys == 0 && Contains(SignalArea, X, Y))
      if (const TPanelArea Margin = ItemMarginAt(X, Y); Margin != acNone) Area = Margin;
  }
  if (Contains(Bar, X, Y)) Area = acTimeBar;
  if (Contains(FPageBackRect, X, Y)) Area = acPageBack;
  if (Contains(FPageForwardRect, X, Y)) Area = acPageForward;
  if (Contains(FStartTextRect, X, Y)) Area = acStartTimeText;
  if (Contains(FEndTextRect, X, Y)) Area = acEndTimeText;
  if (Contains(FCaptionRect, X, Y)) Area = acCaptionText;
  return Area;
}

TPanelArea TQVCustomFilePanel::ItemMarginAt(int32_t X, int32_t Y) {
  // Starts out empty, so a handler that returns true without filling it in counts as no item.
  TRect Item{0, 0, -1, -1};
  if (!OnGetMovableItem || !OnGetMovableItem(this, Item) || Item.Right < Item.Left) return acNone;
  if (Y < Item.Top - ItemMarginReach || Y > Item.Bottom + ItemMarginReach) return acNone;
  // The pointer's column is the hot spot's, one left of the mouse.
  const int64_t Hot = int64_t{X} - 1;
  // For an item from 100 to 200, the mouse at 104 has its hot spot at 103, three columns away, and
  // takes the left margin; at 105 it is four away and takes none.
  const int64_t ToLeft = std::abs(Hot - Item.Left), ToRight = std::abs(Hot - Item.Right);
  if (std::min(ToLeft, ToRight) > ItemMarginReach) return acNone;
  // A tie goes to the left margin: on an item from 100 to 102, the hot spot at 101 is one column
  // from both.
  return ToRight < ToLeft ? acItemRightMargin : acItemLeftMargin;
}

bool TQVCustomFilePanel::IsAreaDraggable(TPanelArea Area) {
  switch (Area) {
    // A click while the cursor is tracked starts no selection.
    case acSignalArea: return FIsActive && FPageStart && FPageEnd && FMouseCursorMode != mcmCursorTracking;
    // The period and its ends move only when both ends are known.
    case acPeriod:
    case acPeriodStart:
    // The handles can be under the mouse while an end is unknown; the drag would then have no
    // width and no limit to work from.
    case acPeriodEnd: return PeriodStart() && PeriodEnd();
    case acLeftSidePanelBorder:
    case acRightSidePanelBorder:
    case acTimeMarker: return true;
    case acItemLeftMargin:
    case acItemRightMargin: return FPageStart && FPageEnd;
    default: return TQVCustomTimingPanel::IsAreaDraggable(Area);
  }
}

void TQVCustomFilePanel::SetAreaCursor(TPanelArea Area) {
  const TShiftState Keys = ModifierKeys();
  if (Area == acPeriod) {
    // In the active window the period is found only with Ctrl held, and the cursor stays the
    // default one; elsewhere the arrows show that a plain drag moves it.
    SetWidgetCursor(this, FIsActive ? crDefault : crSizeWE);
  } else if (Area == acTimeMarker || IsItemMargin(Area)) {
    SetWidgetCursor(this, crSizeWE);
  } else if (Area == acPeriodStart && Keys == ssCtrl) {
    SetWidgetCursor(this, crDragTime);
  } else if (Area == acPeriodEnd && Keys == ssCtrl) {
    SetWidgetCursor(this, crDragTimeLeft);
  } else if ((Area == acLeftSidePanelBorder || Area == acRightSidePanelBorder) && Keys == ssShift) {
    SetWidgetCursor(this, crHSplit);
  } else {
    TQVCustomTimingPanel::SetAreaCursor(Area);
  }
}

std::string TQVCustomFilePanel::GetAreaHint(TPanelArea Area) {
  // The inherited hint is used just for areas that have no text of their own below.
  std::string Hint = TQVCustomTimingPanel::GetAreaHint(Area);
  switch (Area) {
    case acPageBack: return "1 Page Back";
    case acPageForward: return "1 Page Forward";
    case acStartTimeText: return "Screen Start Date and Time";
    case acEndTimeText: return "Screen End Date and Time";
    case acCaptionText: return FTimeBarCaption;
    default: return Hint;
  }
}

void TQVCustomFilePanel::KeyDownHook(uint16_t& Key, TShiftState Shift) {
  // The area depends on the keys held, so pressing one must change the cursor even when the mouse
  // rests. The last mouse point is used, and only while the mouse is inside, since DoExit leaves
  // that point as it was.
  if ((Key == VK_SHIFT || Key == VK_CONTROL) && FMouseInside) SetAreaCursor(GetAreaAt(FMousePoint.X, FMousePoint.Y));
  TQVCustomTimingPanel::KeyDownHook(Key, Shift);
}

void TQVCustomFilePanel::KeyUpHook(uint16_t& Key, TShiftState Shift) {
  // The same on release: letting go of Ctrl over a handle must take the drag cursor away again.
  if ((Key == VK_SHIFT || Key == VK_CONTROL) && FMouseInside) SetAreaCursor(GetAreaAt(FMousePoint.X, FMousePoint.Y));
  TQVCustomTimingPanel::KeyUpHook(Key, Shift);
}

void TQVCustomFilePanel::DoExit() {
  TQVCustomTimingPanel::DoExit();
  FMouseInside = false;
  const bool Tracking = FMouseCursorMode == mcmCursorTracking;
  // During a drag the buffer holds its preview, which must survive the mouse leaving the panel;
  // otherwise the feedback is wiped by going back to the page's picture.
  if (!IsDragging() && (FMouseMoveOptions != 0 || Tracking)) {
    RestorePanelSnapshot();
    Flush();
  }
  // The other windows drop the instant this page showed them.
  if (Tracking && OnCursorTrack) OnCursorTrack(this, nullptr);
}

// ---- Text boxes ----

void TQVCustomFilePanel::DrawTextBox(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign) {
  TSize Size;
  TextExtent(Text, Size);
  int64_t Left = X, Top = Y;
  // The codes differ between the axes. Horizontally 1 puts the right edge at X and 2 centres the
  // box; vertically 1 centres it and 2 puts the bottom edge at Y. Any other value leaves X or Y as
  // the left or top edge.
  if (HAlign == 1) Left -= Size.cx;
  if (HAlign == 2) Left -= Size.cx / 2;
  if (VAlign == 1) Top -= Size.cy / 2;
  if (VAlign == 2) Top -= Size.cy;
  TRect Area;
  GetSignalAreaRect(Area);
  // Pushes the box back into the signal area. With an area from 0 to 500 and a box 80 wide, a left
  // edge of 450 becomes 420. The near edge is applied last, so a box too large for the area keeps
  // its beginning visible.
  Left = std::max<int64_t>(Area.Left, std::min<int64_t>(Left, int64_t{Area.Right} - Size.cx));
  Top = std::max<int64_t>(Area.Top, std::min<int64_t>(Top, int64_t{Area.Bottom} - Size.cy));
  // Alignment 0, 0, because the alignment is already worked into Left and Top.
  TQVCustomTimingPanel::DrawTextBox(ClampColumn(Left), ClampColumn(Top), Text, 0, 0);
}

void TQVCustomFilePanel::DrawTextBoxAt(int32_t X, int32_t Y, const std::string& Text, int32_t HPos, int32_t VPos) {
  TRect Area;
  GetSignalAreaRect(Area);
  const auto Place = [](int32_t Coordinate, int32_t Pos, int32_t Near, int32_t Far) {
    switch (Pos) {
      case 1: return Near;
      case 2: return Far / 2;
      case 3: return Far;
      default: return Coordinate;
    }
  };
  // A position of 3 hands over the far edge itself and relies on DrawTextBox to pull the box back
  // inside. Position 0 keeps the caller's coordinate.
  DrawTextBox(Place(X, HPos, Area.Left, Area.Right), Place(Y, VPos, Area.Top, Area.Bottom), Text, 0, 0);
}

// ---- Drags ----

void TQVCustomFilePanel::StartDrag(int32_t X, int32_t Y) {
  // Done before the drag starts, so that no preview is drawn over the old selections. A list that
  // was not empty notifies its handler here.
  if (FAutoClearSelections) {
    FSelections.Clear();
    FreeSnapshot();
  }
  TQVCustomTimingPanel::StartDrag(X, Y);
}

void TQVCustomFilePanel::DoDragStart(int32_t X, int32_t Y) {
  TQVCustomTimingPanel::DoDragStart(X, Y);
  TPanelDragInfo& Info = DragInfo();
  // Stored as the hot spot, one left of and above the mouse, or as DragColumnAt's column.
  // DoDragMove and DoDragEnd convert in the same way, so a column equal to StartX means that the
  // pointer has not moved sideways. Changing the conversion in one place breaks that test.
  Info.StartPoint = {PlacesTimes(Info.Area) ? DragColumnAt(X) : ClampColumn(int64_t{X} - 1),
                     ClampColumn(int64_t{Y} - 1)};
  Info.CurrentPoint = Info.StartPoint;
  TRect Area;
  GetSignalAreaRect(Area);
  const int32_t Height = Area.Bottom - Area.Top;
  switch (Info.Area) {
    case acBottomEdge: Info.DragWidth = width(); break;
    case acPeriod:
    case acPeriodStart:
    case acPeriodEnd:
    case acTimeMarker:
      Info.DragHeight = Height;
      // The columns strictly between the two ends: a period drawn from 100 to 180 gives 79. Ends
      // in the same column give -1.
      Info.DragWidth = ClampColumn(int64_t{TimeToPixel(PeriodEnd(), true)} - TimeToPixel(PeriodStart(), true) - 1);
      // The previews go over the page as the last repaint drew it, without the mouse-move
      // feedback or the selections that were in the buffer at the press.
      RestorePanelSnapshot();
      // Taken once per drag. Every step of the preview goes back to this picture before it draws,
      // so that earlier steps leave no trace.
      FDragSnapshot = CreateSnapshot();
      break;
    case acLeftSidePanelBorder:
    case acRightSidePanelBorder:
      Info.DragHeight = Height;
      Info.DragWidth = 1;
      break;
    case acItemLeftMargin:
    case acItemRightMargin:
      Info.DragHeight = Height;
      Info.DragWidth = 1;
      FDraggedItem = TRect{0, 0, -1, -1};
      // A handler that refuses may still have written to the rectangle, so it is emptied again.
      // ConstrainDragPoint takes an empty one to mean that there is no opposite margin to respect.
      if (OnGetMovableItem && !OnGetMovableItem(this, FDraggedItem)) FDraggedItem = TRect{0, 0, -1, -1};
      break;
    case acSignalArea: Info.DragHeight = Height; break;
    default: break;
  }
}

void TQVCustomFilePanel::ConstrainDragPoint(int32_t& X, int32_t& Y) {
  const TPanelArea Dragged = DragInfo().Area;
  // For these drags only X is limited; Y is returned as it came.
  const bool Own = IsPeriodDrag(Dragged) || Dragged == acLeftSidePanelBorder || Dragged == acRightSidePanelBorder ||
                   IsItemMargin(Dragged);
  if (!Own) {
    TQVCustomTimingPanel::ConstrainDragPoint(X, Y);
    return;
  }
  TRect Area;
  GetSignalAreaRect(Area);
  const int64_t S = DragInfo().StartPoint.X;
  const int64_t PeriodLeft = TimeToPixel(PeriodStart(), true);
  const int64_t PeriodRight = TimeToPixel(PeriodEnd(), true);
  // The limits hold for the hot spot's pixel, one left of the mouse.
  int64_t Low = INT64_MIN, High = INT64_MAX;
  switch (Dragged) {
    case acPeriod:
      // The limits are for the period's left end, but the pointer holds the period at some
      // distance from it, so they are shifted by S - PeriodLeft. With the left end at 100, grabbed
      // at 130, and the first time at column 0, the pointer may go down to 30, which puts the left
      // end at 0.
      Low = std::max<int64_t>(0, S + TimeToPixel(FirstStartTime(), true) - PeriodLeft);
      High = S + std::min<int64_t>(TimeToPixel(LastEndTime(), false), Area.Right) - PeriodLeft;
      break;
    case acPeriodStart:
      Low = Area.Left;
      // Keeps the start at least one column before the end, so that the period cannot turn over.
      High = PeriodRight - 1;
      break;
    case acPeriodEnd:
      Low = PeriodLeft + 1;
      High = Area.Right;
      break;
    // With the area's right edge at 800 and a right panel of 100, the border stops at 650, which
    // leaves the 50 columns of data.
    case acLeftSidePanelBorder: High = int64_t{Area.Right} - FRightPanelPixels - MinimumDataWidth; break;
    case acRightSidePanelBorder: Low = int64_t{Area.Left} + FLeftPanelPixels + MinimumDataWidth; break;
    // A margin stays in the signal area and short of the other margin.
    case acItemLeftMargin:
      Low = Area.Left;
      High = FDraggedItem.Right >= FDraggedItem.Left ? std::min<int64_t>(Area.Right, int64_t{FDraggedItem.Right} - 1)
                                                     : Area.Right;
      break;
    case acItemRightMargin:
      Low = FDraggedItem.Right >= FDraggedItem.Left ? std::max<int64_t>(Area.Left, int64_t{FDraggedItem.Left} + 1)
                                                    : Area.Left;
      High = Area.Right;
      break;
    case acTimeMarker:
      // Within the marked period; without one, within the signal area.
      if (PeriodStart() && PeriodEnd()) {
        // Strictly between the ends, so the marker never covers either of them.
        Low = PeriodLeft + 1;
        High = PeriodRight - 1;
      } else {
        Low = Area.Left;
        High = Area.Right;
      }
      break;
    default: break;
  }
  // Low can exceed High, where std::clamp would be undefined. High then wins: a marker in a period
  // from 100 to 101 has limits 101 and 100 and lands on 100.
  const int64_t Hot = std::min(std::max(int64_t{X} - 1, Low), High);
  // Back to a mouse coordinate, since DoDragMove and DoDragEnd take the one column off again.
  X = ClampColumn(Hot + 1);
}

void TQVCustomFilePanel::RestoreDragSnapshot() {
  if (FDragSnapshot) RestoreStoredSnapshot(FDragSnapshot.get());
}

void TQVCustomFilePanel::DoDragMove(int32_t X, int32_t Y) {
  TPanelDragInfo& Info = DragInfo();
  const int32_t HotX = PlacesTimes(Info.Area) ? DragColumnAt(X) : ClampColumn(int64_t{X} - 1);
  const int32_t HotY = ClampColumn(int64_t{Y} - 1);
  Info.CurrentPoint = {HotX, HotY};
  // The base class gets the hot spot, not the mouse position. A drag of the whole period skips it
  // and is drawn entirely by its own preview.
  if (Info.Area != acPeriod) TQVCustomTimingPanel::DoDragMove(HotX, HotY);
  switch (Info.Area) {
    // These two previews flush by themselves and then call the owner, so they return before the
    // lock and the flush below.
    case acPeriod: DragPeriodPreview(HotX); return;
    case acPeriodStart:
    case acPeriodEnd: DragPeriodEndPreview(HotX); return;
    default: break;
  }
  {
    // The block ends before Flush, so that the lock is released and the pen and brush are restored
    // by then.
    const TFlushLock Lock(*this);
    const TmtPenRestore SavedPen(GetPen());
    const TmtBrushRestore SavedBrush(GetBrush());
    switch (Info.Area) {
      case acLeftSidePanelBorder:
      case acRightSidePanelBorder:
      case acItemLeftMargin:
      case acItemRightMargin:
        GetPen() = TPen();
        GetPen().Style = TPenStyle::psDot;
        MoveTo(HotX, 0);
        LineTo(HotX, Info.DragHeight);
        break;
      case acSignalArea: DrawSelectionPreview(HotX, HotY); break;
      case acTimeMarker: DragTimeMarkerPreview(HotX); break;
      default: break;
    }
  }
  Flush();
}

void TQVCustomFilePanel::DragPeriodPreview(int32_t X) {
  const TPanelDragInfo& Info = DragInfo();
  const int32_t S = Info.StartX();
  IHPDateTime T;
  {
    const TFlushLock Lock(*this);
    const TmtPenRestore SavedPen(GetPen());
    const TmtBrushRestore SavedBrush(GetBrush());
    const TmtFontRestore SavedFont(GetFont());
    RestoreDragSnapshot();
    SolidPenAndBrush(*this, clWhite, clWhite);
    GetFont().Style |= fsBold;
    // The left end moves as far as the pointer has: a period at 100, pressed at 130 and dragged to
    // 150, is drawn from 120.
    const int32_t X0 = ClampColumn(int64_t{TimeToPixel(PeriodStart(), true)} + X - S);
    // At least one column wide, because DragWidth is 0 or less for a period whose ends share a
    // column or touch.
    AlphaRectangle(X0, 0, ClampColumn(int64_t{X0} + std::max(1, Info.DragWidth)), Info.DragHeight, DragOpacity);
    // Before any movement the exact start is shown; the time of its pixel could differ from it.
    T = X == S ? PeriodStart() : PixelToTime(X0, true);
    TRect Area;
    GetSignalAreaRect(Area);
    if (T) DrawTimeTextBox(X0, (Area.Top + Area.Bottom) / 2, T, 0, 1);
  }
  FlushAll();
  TakeSnapshot();
  if (!T) return;
  int32_t Decimals = 0;
  IHPDateTime Rounded;
  GetTimeResolution(T, Decimals, Rounded);
  // The end is computed from the rounded start plus the duration, so rounding cannot change the
  // period's length. The handler runs after the lock is gone and the preview is on the screen.
  if (OnPeriodDrag) OnPeriodDrag(this, Rounded, CopyHPDateTimePlusSeconds(Rounded, GetPeriodDuration()));
}

void TQVCustomFilePanel::DragPeriodEndPreview(int32_t X) {
  const TPanelDragInfo& Info = DragInfo();
  const int32_t S = Info.StartX();
  const bool IsStart = Info.Area == acPeriodStart;
  IHPDateTime T;
  {
    const TFlushLock Lock(*this);
    const TmtBrushRestore SavedBrush(GetBrush());
    const TmtFontRestore SavedFont(GetFont());
    RestoreDragSnapshot();
    GetBrush() = TBrush();
    GetBrush().Color = clWhite;
    GetFont().Style |= fsBold;
    const int64_t P0 = TimeToPixel(PeriodStart(), true);
    // Dragging the start moves the left edge and keeps the right one nearly still; dragging the
    // end moves the right edge alone.
    const int64_t Left = IsStart ? P0 + X - S : P0;
    int64_t Width = Info.DragWidth;
    if (X == S) {
      T = IsStart ? PeriodStart() : PeriodEnd();
    } else {
      // For a period from 100 to 180, DragWidth is 79. Its start dragged from 100 to 120 gives 79
      // - 20 - 1 = 58 columns from 120; its end dragged from 180 to 200 gives 79 + 20 - 1 = 98
      // columns from 100.
      Width = IsStart ? int64_t{Info.DragWidth} + S - X - 1 : int64_t{Info.DragWidth} + X - S - 1;
      T = PixelToTime(X, true);
    }
    AlphaRectangle(ClampColumn(Left), 0, ClampColumn(Left + Width), Info.DragHeight, DragOpacity);
    TRect Area;
    GetSignalAreaRect(Area);
    if (T) DrawTimeTextBox(X, (Area.Top + Area.Bottom) / 2, T, 0, 1);
  }
  FlushAll();
  TakeSnapshot();
  if (!T || !OnPeriodDrag) return;
  int32_t Decimals = 0;
  IHPDateTime Rounded;
  GetTimeResolution(T, Decimals, Rounded);
  // Only the dragged end is rounded; the other is passed on exactly as it is.
  if (IsStart) {
    OnPeriodDrag(this, Rounded, PeriodEnd());
  } else {
    OnPeriodDrag(this, PeriodStart(), Rounded);
  }
}

void TQVCustomFilePanel::DragTimeMarkerPreview(int32_t X) {
  const TPanelDragInfo& Info = DragInfo();
  // Only the font is guarded here: DoDragMove, which calls this, holds the flush lock and restores
  // the pen and brush.
  const TmtFontRestore SavedFont(GetFont());
  RestoreDragSnapshot();
  GetPen() = TPen();
  GetPen().Color = clWhite;
  GetPen().Style = TPenStyle::psDash;
  MoveTo(X, 0);
  LineTo(X, Info.DragHeight);
  // The dashed pen was for the line only; the text box needs a solid one.
  SolidPenAndBrush(*this, clWhite, clWhite);
  GetFont().Style |= fsBold;
  // Until the pointer moves, the box shows the marker's stored time, not the time of its column.
  // NaN means that no time is stored, and the column's time is used even then.
  const IHPDateTime T =
      X == Info.StartX() && !std::isnan(FTimeMarker) ? THPDateTime::Create(FTimeMarker) : PixelToTime(X, true);
  if (T) DrawTimeTextBoxAt(X, 0, T, 0, 3);
}

void TQVCustomFilePanel::DrawSelectionPreview(int32_t X, int32_t Y) {
  const TPanelDragInfo& Info = DragInfo();
  TRect Area;
  GetSignalAreaRect(Area);
  const int32_t S = Info.StartX();
  // Puts the columns in order, so a drag to the left works like one to the right, and cuts them at
  // 0 and the area's right edge.
  const int32_t L = std::max(0, std::min(X, S));
  const int32_t Rg = std::min(Area.Right, std::max(X, S));
  const auto Duration = [&] {
    const IHPDateTime From = PixelToTime(L, true), To = PixelToTime(Rg, false);
    // When either end has no time the text shows a duration of 0 instead of failing.
    long double D = From && To ? To->SecondsSince(From) : 0;
    int32_t Decimals = 0;
    D = RoundToPixelResolution(*this, Decimals, D);
    return "dT=" + FormatFloatG(D, EnglishFormatSettings()) + "s";
  };
  // The outline is the fill itself; Alt held gives the box of style 1 a black outline.
  SolidPenAndBrush(*this, SelectionColor, SelectionColor);
  // Style 1 fills the height of the signal area, 2 the band noted in the drag info, 3 the band the
  // owner gives for the row, and 5 measures between two points. Any other style draws no preview.
  switch (FSelectionStyle) {
    case 1:
      if ((ModifierKeys() & ssAlt) != 0) GetPen().Color = clBlack;
      AlphaRectangle(L, Area.Top, Rg, Area.Bottom, SelectionOpacity);
      DrawTextBoxAt(Rg, 0, Duration(), 0, 3);
      break;
    case 2: {
      const int32_t Bottom = ClampColumn(int64_t{Info.BandTop} + Info.BandHeight);
      AlphaRectangle(L, Info.BandTop, Rg, Bottom, SelectionOpacity);
      DrawTextBox(Rg, Bottom, Duration(), 0, 0);
      break;
    }
    case 3: {
      int32_t Top = 0, Height = 0;
      // Without a row, or when the owner gives no band for it, nothing is drawn in this step.
      if (Info.Row == nullptr || !OnGetRowBand || !OnGetRowBand(this, Info.Row, Top, Height)) break;
      const int32_t Bottom = ClampColumn(int64_t{Top} + Height);
      AlphaRectangle(L, Top, Rg, Bottom, SelectionOpacity);
      DrawTextBox(Rg, Bottom, Duration(), 0, 0);
      break;
    }
    case 5: {
      // The rectangle needs its corners in order, but the line and circles below use the press
      // point and the pointer as they are, so the diagonal keeps the direction of the drag.
      const int32_t T0 = std::min(Info.StartY(), Y), B0 = std::max(Info.StartY(), Y);
      SolidPenAndBrush(*this, clYellow, clYellow);
      AlphaRectangle(L, T0, Rg, B0, MeasureOpacity);
      GetPen().Color = clBlack;
      MoveTo(S, Info.StartY());
      LineTo(X, Y);
      SolidPenAndBrush(*this, clRed, clRed);
      Circle(S, Info.StartY(), 2);
      Circle(X, Y, 2);
      SolidPenAndBrush(*this, MeasureTextColor, MeasureTextColor);
      // Three pixels off the pointer, to the right and below; near the area's edges DrawTextBox
      // moves it back inside.
      DrawTextBox(ClampColumn(int64_t{X} + 3), ClampColumn(int64_t{Y} + 3), Info.GetText(), 0, 0);
      break;
    }
    default: break;
  }
}

void TQVCustomFilePanel::DoDragEnd(int32_t X, int32_t Y) {
  const int32_t HotX = PlacesTimes(DragInfo().Area) ? DragColumnAt(X) : ClampColumn(int64_t{X} - 1);
  const int32_t HotY = ClampColumn(int64_t{Y} - 1);
  // Copied along with the area before anything ends, so the values do not depend on what the calls
  // below do to the drag info.
  const int32_t S = DragInfo().StartX();
  TRect Area;
  GetSignalAreaRect(Area);
  // The timing panel ends every drag, also after a failure here.
  try {
    EndOwnDrag(HotX, S, Area);
  } catch (...) {
    TQVCustomTimingPanel::DoDragEnd(HotX, HotY);
    throw;
  }
  TQVCustomTimingPanel::DoDragEnd(HotX, HotY);
}

void TQVCustomFilePanel::EndOwnDrag(int32_t HotX, int32_t S, const TRect& Area) {
  TPanelDragInfo& Info = DragInfo();
  const auto Rounded = [this](const IHPDateTime& T) {
    int32_t Decimals = 0;
    IHPDateTime Result;
    GetTimeResolution(T, Decimals, Result);
    return Result;
  };
  switch (Info.Area) {
    case acPeriod: FDragSnapshot.reset(); break;
    case acPeriodStart:
    case acPeriodEnd:
      FDragSnapshot.reset();
      // A press and release without movement must not replace the exact end with the rounded time
      // of its column.
      if (HotX != S) {
        if (const IHPDateTime T = Rounded(PixelToTime(HotX, true))) {
          // BeginUpdate and EndUpdate must stay paired, also when the setter throws.
          // OnPeriodChanged comes after EndUpdate, so its handler runs outside the update and
          // reads the new period.
          BeginUpdate();
          try {
            Info.Area == acPeriodStart ? SetPeriodStart(T) : SetPeriodEnd(T);
          } catch (...) {
            EndUpdate();
            throw;
          }
          EndUpdate();
          if (OnPeriodChanged) OnPeriodChanged(this, PeriodStart(), PeriodEnd());
        }
      }
      break;
    case acLeftSidePanelBorder:
    case acRightSidePanelBorder: {
      const int64_t Width = int64_t{Area.Right} - Area.Left;
      // Guards the divisions below.
      if (Width <= 0) break;
      if (Info.Area == acLeftSidePanelBorder) {
        // A percentage of the signal area's width, measured from the panel's own side: in an area
        // from 0 to 800, the left border dropped at 200 gives 25, and so does the right border
        // dropped at 600.
        SetSidePanelWidthLeft(static_cast<double>(HotX - Area.Left) / static_cast<double>(Width) * 100);
      } else {
        SetSidePanelWidthRight(static_cast<double>(Area.Right - HotX) / static_cast<double>(Width) * 100);
      }
      // The page keeps its times and is set again after the width has changed.
      SetPage(FPageStart, FPageEnd, false);
      break;
    }
    case acSignalArea: {
      // Stored as its preview showed it: within the signal area, left to right.
      const int32_t L = std::max(Area.Left, std::min(S, HotX)), R = std::min(Area.Right, std::max(S, HotX));
      FSelections.Add(
          TQVCustomFilePanelSelection::CreateWithRect(L, 0, R, Area.Bottom, SelectionColor, SelectionOpacity));
      // The list's handler has already been called within Add, before the selection is drawn here.
      DrawSelections();
      break;
    }
    case acItemLeftMargin:
    case acItemRightMargin: {
      const bool Left = Info.Area == acItemLeftMargin;
      if (HotX != S && OnItemMarginMoved) {
        // The panel does not move the item itself: it reports the side, 0 for left and 1 for
        // right, with the rounded time, and the owner acts on it. Without a time nothing is
        // reported.
        if (const IHPDateTime T = Rounded(PixelToTime(HotX, Left))) OnItemMarginMoved(this, Left ? 0 : 1, T);
      }
      break;
    }
    case acTimeMarker:
      FDragSnapshot.reset();
      if (HotX != S) {
        if (const IHPDateTime T = Rounded(PixelToTime(HotX, true))) {
          BeginUpdate();
          try {
            // The new time is only reported, not stored here. The handler runs inside the update,
            // which is closed even if it throws.
            if (OnTimeMarkerMoved) OnTimeMarkerMoved(this, T->AsDateTime());
          } catch (...) {
            EndUpdate();
            throw;
          }
          EndUpdate();
        }
      }
      break;
    default: break;
  }
}

void TQVCustomFilePanel::CancelDrag() {
  TQVCustomTimingPanel::CancelDrag();
  // A cancelled drag never reaches EndOwnDrag, so the picture is released here too.
  FDragSnapshot.reset();
}

// ---- Mouse-move feedback ----

void TQVCustomFilePanel::HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y, TPanelArea& Area, bool& Redraw) {
  FMouseInside = true;
  // Recorded before any early return, because the key hooks need the last point even when the
  // panel is busy or shows no feedback.
  FMousePoint = {X, Y};
  if (!IsBusy()) TQVCustomTimingPanel::HandleMouseMove(Shift, X, Y, Area, Redraw);
  // The active window shows its feedback; while the cursor is tracked, every window under the
  // pointer shows the cursor line and its time box.
  const bool Tracking = FMouseCursorMode == mcmCursorTracking;
  uint32_t Options = FIsActive ? FMouseMoveOptions : 0;
  if (Tracking) Options |= mmoCursorLine | mmoTimeBox;
  // A drag draws its own previews in the buffer, so feedback must not restore the page over them.
  if (!ApplicationActive() || Options == 0 || !FPageStart || !FPageEnd || IsDragging() || IsBusy()) return;
  // The restore below also wipes a line drawn by ShowTrackedCursor, so the flag must no longer
  // claim that one is shown.
  FTrackedCursorShown = false;
  // Removes the feedback of the previous move; without it the lines would pile up.
  RestorePanelSnapshot();
  const TmtPenRestore SavedPen(GetPen());
  const TmtBrushRestore SavedBrush(GetBrush());
  const TmtFontRestore SavedFont(GetFont());
  TRect SignalArea;
  GetSignalAreaRect(SignalArea);
  GetPen() = TPen();
  GetPen().Color = SelectionColor;
  // The same column that a selection or margin drag would use, so the line stands where such a
  // drag would begin.
  const int32_t Hot = DragColumnAt(X);
  if ((Options & mmoCursorLine) != 0) {
    MoveTo(Hot, 0);
    LineTo(Hot, SignalArea.Bottom);
  }
  if ((Options & mmoHorizontalLine) != 0) {
    MoveTo(0, Y);
    LineTo(SignalArea.Right, Y);
  }
  if ((Options & mmoTimeBox) != 0) {
    GetBrush() = TBrush();
    GetBrush().Color = TimeBoxColor;
    GetFont().Style = 0;
    DrawTimeAtPixel(Hot, Y, 3);
  }
  if ((Options & mmoMarkerAtCursor) != 0) DrawMouseMarker(Hot, Y);
  if ((Options & mmoMarkerOnRow) != 0)
    DrawMouseMarker(Hot, ClampColumn((int64_t{FRowTop} + FRowBottom + FMarkerHeight) / 2));
  Redraw = true;
  if (Tracking && OnCursorTrack) OnCursorTrack(this, PixelToTime(Hot, true));
}

void TQVCustomFilePanel::SetMouseCursorMode(int32_t Mode) {
  if (Mode == FMouseCursorMode) return;
  FMouseCursorMode = Mode;
  // Takes away a line that another window's cursor left here. During a drag or while busy the call
  // does nothing.
  if (Mode != mcmCursorTracking) ShowTrackedCursor(nullptr);
}

void TQVCustomFilePanel::ShowTrackedCursor(const IHPDateTime& Time) {
  if (IsBusy() || IsDragging()) return;
  const bool Shown =
      Time && FPageStart && FPageEnd && Time->SecondsSince(FPageStart) >= 0 && FPageEnd->SecondsSince(Time) >= 0;
  // With nothing to draw and nothing to remove, the restore and flush are saved. This matters
  // because tracking can call it at every mouse move.
  if (!Shown && !FTrackedCursorShown) return;
  RestorePanelSnapshot();
  FTrackedCursorShown = Shown;
  if (Shown) {
    const TmtPenRestore SavedPen(GetPen());
    const TmtBrushRestore SavedBrush(GetBrush());
    const TmtFontRestore SavedFont(GetFont());
    TRect SignalArea;
    GetSignalAreaRect(SignalArea);
    const int32_t X = TimeToPixel(Time, true);
    GetPen() = TPen();
    GetPen().Color = SelectionColor;
    MoveTo(X, 0);
    LineTo(X, SignalArea.Bottom);
    GetBrush() = TBrush();
    GetBrush().Color = TimeBoxColor;
    GetFont().Style = 0;
    DrawTimeAtPixel(X, SignalArea.Bottom, 3);
  }
  Flush();
}

void TQVCustomFilePanel::DrawMouseMarker(int32_t X, int32_t Y) {
  // A marker without a size in both directions is not drawn.
  if (FMarkerWidth <= 0 || FMarkerHeight <= 0) return;
  const TmtPenRestore SavedPen(GetPen());
  GetPen() = TPen();
  const int32_t Top = ClampColumn(int64_t{Y} - FMarkerHeight), Right = ClampColumn(int64_t{X} + FMarkerWidth);
  // X and Y are the lower left corner. The line goes up, across and down again, which leaves the
  // bottom open.
  MoveTo(X, Y);
  LineTo(X, Top);
  LineTo(Right, Top);
  LineTo(Right, Y);
}

}  // namespace quorvel

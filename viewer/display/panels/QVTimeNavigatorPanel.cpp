// The time navigator: its picture, areas, hints and the drag of the period.
#include "viewer/display/panels/QVTimeNavigatorPanel.h"

#include <algorithm>

#include "foundation/gui/graphics/Cursors.h"
#include "viewer/display/helpers/TimeAxis.h"

namespace quorvel {

namespace {

constexpr TColor NavigatorColor = 0x00B0B0B0;  // grey 176
constexpr TColor BoxColor = 0x00E4E4E4;        // grey 228
constexpr TColor FrameColor = 0x00808080;      // the text boxes' outline
constexpr int32_t PeriodOpacity = 196;
constexpr int32_t DragOpacity = 160;
// Right and Bottom lie before Left and Top, so Contains is false for every point and an undrawn
// element cannot be hit.
const TRect EmptyRect{0, 0, -1, -1};

// All four edges belong to the rectangle.
bool Contains(const TRect& R, int32_t X, int32_t Y) {
  return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}

int32_t ClampColumn(int64_t X) { return static_cast<int32_t>(std::clamp<int64_t>(X, -2147483647, 2147483647)); }

// Text without its last character (a whole UTF-8 sequence).
void DropLastCharacter(std::string& Text) {
  // UTF-8 continuation bytes have the top bits 10, so bytes are removed until one without them is
  // gone. For C3 A9 the byte A9 goes first and the loop continues; C3 then ends it.
  while (!Text.empty()) {
    const unsigned char C = static_cast<unsigned char>(Text.back());
    Text.pop_back();
    if ((C & 0xC0) != 0x80) return;
  }
}

}  // namespace

TQVTimeNavigatorPanel::TQVTimeNavigatorPanel(QWidget* Parent) : TQVCustomTimingPanel(Parent) {
  SetColor(NavigatorColor);
}

void TQVTimeNavigatorPanel::SetPatientText(const std::string& Text) {
  if (Text == FPatientText) return;
  FPatientText = Text;
  Repaint();
}

long double TQVTimeNavigatorPanel::GetDuration() {
  if (!FirstStartTime() || !LastEndTime()) return 1;
  return LastEndTime()->SecondsSince(FirstStartTime());
}

// ---- Painting ----

void TQVTimeNavigatorPanel::DrawTextBox(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign) {
  TSize Size;
  TextExtent(Text, Size);
  int64_t Left = X, Top = Y;
  if (HAlign == 1) Left -= Size.cx;
  if (HAlign == 2) Left -= Size.cx / 2;
  if (VAlign == 1) Top -= Size.cy / 2;
  if (VAlign == 2) Top -= Size.cy;
  TRect Area;
  GetDrawArea(Area);
  // The upper bound is applied first and zero last, so a text wider than the panel starts at
  // column 0 and keeps its beginning visible. With ClientRight at 799, a text 100 wide placed at
  // 750 moves to 699.
  Left = std::max<int64_t>(0, std::min<int64_t>(Left, int64_t{ClientRight()} - Size.cx));
  Top = std::max<int64_t>(0, std::min<int64_t>(Top, int64_t{Area.Bottom} - Size.cy));
  const int32_t L = ClampColumn(Left), T = ClampColumn(Top);
  // The alignment is already worked into L and T, so the base gets 0 for both codes.
  TQVCustomTimingPanel::DrawTextBox(L, T, Text, 0, 0);
  // PaintBar copies this box right after each text it draws; the next call overwrites it.
  FLastTextBox = {L, T, L + Size.cx, T + Size.cy};
}

void TQVTimeNavigatorPanel::PaintBar(int32_t Digits) {
  const TmtPenRestore SavedPen(GetPen());
  const TmtBrushRestore SavedBrush(GetBrush());
  Clear();
  TRect Rect;
  GetDrawArea(Rect);
  GetBrush() = TBrush();
  GetBrush().Color = BoxColor;

  // Drawn before the period so that the translucent box lies over the band.
  DrawVideoRanges(Rect, -3);

  if (FirstStartTime() && LastEndTime() && PeriodStart() && PeriodEnd()) {
    const int32_t L = std::max(TimeToPixel(PeriodStart(), true), 0);
    const int32_t E = TimeToPixel(PeriodEnd(), false);
    const bool HasAxis = FirstStartTime()->Compare(LastEndTime(), opCmpLT);
    // A period that ends before the axis begins is not on the bar (without an axis every
    // column is -1 and the box spans the bar).
    if (E >= 0 || !HasAxis) {
      // The box is at least one column wide: a period with L at 40 and E at 39 is drawn as 40 ..
      // 41.
      const int32_t Rg = E >= 0 ? ClampColumn(std::max<int64_t>(int64_t{L} + 1, E)) : Rect.Right;
      GetPen() = TPen();
      GetPen().Color = BoxColor;
      AlphaRectangle(L, Rect.Top, Rg, Rect.Bottom, PeriodOpacity);
      FPeriodRect = {L, Rect.Top, Rg, Rect.Bottom};
    }
  }

  GetPen() = TPen();
  GetPen().Color = clBlack;
  MoveTo(Rect.Left, Rect.Bottom);
  LineTo(Rect.Right, Rect.Bottom);

  GetPen().Color = FrameColor;
  TSize Xy;
  TextExtent("Xy", Xy);
  // The common bottom row that centres one line of text. For rows 0 .. 29 and a text height of 16
  // it is 29 - 7 = 22.
  const int32_t Y = Rect.Bottom - (Rect.Bottom - Rect.Top + 1 - Xy.cy) / 2;
  int32_t LabelWidth = 0;
  if (FirstStartTime()) {
    const std::string Text = UpperTimeText(FirstStartTime(), DateTimeFormat(), Digits);
    DrawTextBox(Rect.Left + 2, Y, Text, 0, 2);
    FFirstStartLabelRect = FLastTextBox;
    LabelWidth = std::max(LabelWidth, FLastTextBox.Right - FLastTextBox.Left);
  }
  if (LastEndTime()) {
    const std::string Text = UpperTimeText(LastEndTime(), DateTimeFormat(), Digits);
    DrawTextBox(Rect.Right - 2, Y, Text, 1, 2);
    FLastEndLabelRect = FLastTextBox;
    LabelWidth = std::max(LabelWidth, FLastTextBox.Right - FLastTextBox.Left);
  }
  if (!FPatientText.empty()) {
    const int32_t RectWidth = Rect.Right - Rect.Left + 1;
    // The wider label is counted twice because the text is centred and must clear both sides. With
    // 800 columns and a label width of 150, 480 remain. On a narrow panel Room can be negative;
    // the loop then stops once the text is empty.
    const int64_t Room = int64_t{RectWidth} - 2 * int64_t{LabelWidth} - 20;
    std::string Text = FPatientText;
    TSize Size;
    TextExtent(Text, Size);
    while (!Text.empty() && Size.cx > Room) {
      DropLastCharacter(Text);
      TextExtent(Text, Size);
    }
    if (!Text.empty()) {
      // Size was measured again after each dropped character, so the shortened text is the one
      // being centred.
      DrawTextBox((RectWidth - Size.cx) / 2, Y, Text, 0, 2);
      FPatientTextRect = FLastTextBox;
    }
  }
  FlushRectIfEnabled(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

void TQVTimeNavigatorPanel::Repaint() {
  // During an update nothing is painted, and the element rectangles keep their last values.
  if (IsUpdating()) return;
  SetAbortRequested(false);
  const int32_t Digits = CommonFractionDigits(FirstStartTime(), LastEndTime(), DateTimeFormat());
  // Cleared even when the buffer is not ready, so GetAreaAt cannot match boxes of an earlier
  // picture.
  FPeriodRect = FFirstStartLabelRect = FLastEndLabelRect = FPatientTextRect = EmptyRect;
  if (IsBufferReady()) {
    BeginBusy();
    try {
      PaintBar(Digits);
    } catch (...) {
      EndBusy();
      throw;
    }
    EndBusy();
  }
  // Taken after the bar is complete; DragMove restores the panel snapshot before it draws each new
  // box.
  TakeSnapshot();
}

// ---- Areas and hints ----

TPanelArea TQVTimeNavigatorPanel::GetAreaAt(int32_t X, int32_t Y) {
  TPanelArea Area = TQVCustomTimingPanel::GetAreaAt(X, Y);
  if (Contains(FFirstStartLabelRect, X, Y)) Area = acFirstStartLabel;
  if (Contains(FLastEndLabelRect, X, Y)) Area = acLastEndLabel;
  if (Contains(FPatientTextRect, X, Y)) Area = acPatientText;
  if (FPeriodRect.Right >= FPeriodRect.Left) {
    // The margin makes a thin period easy to grab: a box at 100 .. 110 reacts from 97 to 113, cut
    // off at the panel's borders.
    const TRect Grip{ClampColumn(std::max<int64_t>(int64_t{FPeriodRect.Left} - 3, 0)), FPeriodRect.Top,
                     ClampColumn(std::min<int64_t>(int64_t{FPeriodRect.Right} + 3, ClientRight())), FPeriodRect.Bottom};
    if (Contains(Grip, X, Y)) Area = acPeriod;
  }
  return Area;
}

std::string TQVTimeNavigatorPanel::GetAreaHint(TPanelArea Area) {
  std::string Hint = TQVCustomTimingPanel::GetAreaHint(Area);
  switch (Area) {
    case acFirstStartLabel: return "First Start Time in the file(s)";
    case acLastEndLabel: return "Last End Time in the file(s)";
    case acPatientText: return FPatientText;
    default: return Hint;
  }
}

void TQVTimeNavigatorPanel::SetAreaCursor(TPanelArea Area) {
  if (Area == acPeriod) {
    SetWidgetCursor(this, crSizeWE);
  } else {
    TQVCustomTimingPanel::SetAreaCursor(Area);
  }
}

// ---- The drag of the period ----

void TQVTimeNavigatorPanel::ConstrainDragPoint(int32_t& X, int32_t& Y) {
  if (DragInfo().Area != acPeriod) {
    TQVCustomTimingPanel::ConstrainDragPoint(X, Y);
    return;
  }
  const int64_t P0 = TimeToPixel(PeriodStart(), true);
  const int64_t S = DragInfo().StartPoint.X;
  // Unlike the base, this keeps both edges within the limits. Take P0 = 100, a grab at 120,
  // DragWidth 199 and the limits at columns 0 and 798: X may run from 20 to 619, which puts the
  // left edge at 0 .. 599 and the right edge at most at 798.
  const int64_t Low = std::max<int64_t>(0, S + TimeToPixel(FirstStartTime(), true) - P0);
  const int64_t High =
      S + std::min<int64_t>(int64_t{TimeToPixel(LastEndTime(), false)} - DragInfo().DragWidth, ClientRight()) - P0;
  // High is applied last, so it wins when the period is longer than the axis and High falls below
  // Low.
  X = ClampColumn(std::min<int64_t>(std::max<int64_t>(X, Low), High));
}

void TQVTimeNavigatorPanel::DragMove(int32_t X, int32_t Y) {
  TPanelDragInfo& Info = DragInfo();
  if (Info.Area != acPeriod || OnPanelDrag) {
    TQVCustomTimingPanel::DragMove(X, Y);
    return;
  }
  if (!Info.Dragging) return;
  // A waiting end of the drag is carried out at its stored point instead of drawing another step.
  if (Info.EndPending) {
    EndDrag(Info.PendingEndPoint.X, Info.PendingEndPoint.Y);
    return;
  }
  {
    const TFlushLock Lock(*this);
    // Removes the box of the previous step; without it the translucent boxes would pile up.
    RestorePanelSnapshot();
    Info.CurrentPoint = {X, Y};
    const int32_t X0 = ClampColumn(int64_t{TimeToPixel(PeriodStart(), true)} + X - Info.StartPoint.X);
    const TmtPenRestore SavedPen(GetPen());
    const TmtBrushRestore SavedBrush(GetBrush());
    const TmtFontRestore SavedFont(GetFont());
    GetPen() = TPen();
    GetPen().Color = clWhite;
    GetBrush() = TBrush();
    GetBrush().Color = clWhite;
    GetFont().Style |= fsBold;
    // DragWidth and DragHeight were set by DoDragStart, so the box keeps its size throughout the
    // drag.
    AlphaRectangle(X0, 0, ClampColumn(int64_t{X0} + Info.DragWidth), Info.DragHeight, DragOpacity);
    // Before any movement the stored start is shown rather than the time of its column.
    const IHPDateTime Shown = X == Info.StartPoint.X ? PeriodStart() : PixelToTime(X0, true);
    if (Shown) {
      GetPen().Color = FrameColor;
      // The text follows the box horizontally and sits at the top; DrawTextBox keeps it on the
      // panel near the right border.
      DrawTimeTextBoxAt(X0, 0, Shown, 0, 1);
    }
  }
  Flush();
  // Reported after the flush, with the start rounded and held at the first start. The stored
  // period changes only in DoDragEnd.
  const IHPDateTime T = DraggedPeriodStart(X);
  if (T && OnPeriodDrag) OnPeriodDrag(this, T, CopyHPDateTimePlusSeconds(T, GetPeriodDuration()));
}

}  // namespace quorvel

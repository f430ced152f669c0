// The signal page: its page and side panels, the repaint loop around the owner's data draw,
// and the drawing of the page, the time bar, ticks, range lines, the marked period and the
// time marker.
#include "viewer/display/panels/QVCustomFilePanel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "foundation/DateTime.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/NumericHelpers.h"
#include "viewer/display/panels/CustomPanelSignal.h"
#include "viewer/display/helpers/TimeAxis.h"

namespace quorvel {

namespace {

// The panel colour (red 212, green 208, blue 200): inactive windows and the side panels.
constexpr TColor PanelColor = 0x00C8D0D4;
// The data area of the active window and the shaded period: grey 228.
constexpr TColor DataAreaColor = 0x00E4E4E4;
// The active window's time bar: red 172, green 254, blue 253.
constexpr TColor ActiveTimeBarColor = 0x00FDFEAC;
constexpr int32_t PeriodOpacity = 96;
constexpr int32_t ArrowHeight = 14;
constexpr int32_t TickHeight = 10;
// Rectangles include their right and bottom edges, so {0, 0, 0, 0} would still be one pixel. Right
// < Left is what marks "nothing there", and SetPeriod tests for it.
const TRect EmptyRect{0, 0, -1, -1};

// Two missing times count as equal, a missing and a present one as different, so setting an empty
// page again is no change.
bool SameTime(const IHPDateTime& A, const IHPDateTime& B) {
  if (!A || !B) return !A && !B;
  return A->Compare(B, opCmpEQ);
}

// Both bounds belong to the range; a missing time or bound gives false.
bool Within(const IHPDateTime& T, const IHPDateTime& Low, const IHPDateTime& High) {
  return T && Low && High && T->Compare(Low, opCmpGE) && T->Compare(High, opCmpLE);
}

// The lower limit leaves out the lowest integer, so a clamped column can still be negated without
// overflow.
int32_t ClampColumn(int64_t X) { return static_cast<int32_t>(std::clamp<int64_t>(X, -2147483647, 2147483647)); }

// Text without its last character (a whole UTF-8 sequence).
void DropLastCharacter(std::string& Text) {
  while (!Text.empty()) {
    const unsigned char C = static_cast<unsigned char>(Text.back());
    Text.pop_back();
    // Bytes of the form 10xxxxxx continue a sequence, so the loop goes on until it has removed a
    // lead or ASCII byte. For "é" (C3 A9) it takes A9, then C3, and stops.
    if ((C & 0xC0) != 0x80) return;
  }
}

// Control characters count as blanks too. The unsigned comparison keeps UTF-8 bytes from 0x80 up,
// which would be below the space as signed characters. Text of blanks alone gives an empty string.
std::string Trimmed(const std::string& Text) {
  size_t First = 0, Last = Text.size();
  while (First < Last && static_cast<unsigned char>(Text[First]) <= ' ') ++First;
  while (Last > First && static_cast<unsigned char>(Text[Last - 1]) <= ' ') --Last;
  return Text.substr(First, Last - First);
}

// Solid pen and brush of one colour in copy mode.
void SolidColour(TCustomDrawPanel& Panel, TColor Color) {
  // The whole pen is replaced, so that a mode left by earlier drawing, such as the time marker's
  // XOR, does not carry over. Callers hold restore guards for the pen and brush they had.
  Panel.GetPen() = TPen();
  Panel.GetPen().Color = Color;
  Panel.GetBrush() = TBrush();
  Panel.GetBrush().Color = Color;
}

}  // namespace

// The marker starts as NaN, which stands for no marker; IsTimeMarkerVisible tests for it before
// converting the time.
TQVCustomFilePanel::TQVCustomFilePanel(QWidget* Parent)
    : TQVCustomTimingPanel(Parent), FTimeMarker(std::numeric_limits<double>::quiet_NaN()) {
  SetColor(PanelColor);
  FTimeBarFont = GetFont();
  UpdateSidePanels(false);
}

TQVCustomFilePanel::~TQVCustomFilePanel() = default;

// ---- Geometry ----

void TQVCustomFilePanel::GetSignalAreaRect(TRect& Rect) {
  Rect = {0, 0, ClientRight(), ClientBottom() - FTimeBarHeight};
}

// The bar begins one row below the signal area. With ClientBottom 299 and a bar height of 20 the
// signals take rows 0 to 279 and the bar rows 280 to 299.
void TQVCustomFilePanel::GetTimeBarRect(TRect& Rect) {
  Rect = {0, ClientBottom() - FTimeBarHeight + 1, ClientRight(), ClientBottom()};
}

// Side panels of together more than 100 percent give Right < Left, so callers that need a data
// area have to test for it.
void TQVCustomFilePanel::GetDataAreaRect(TRect& Rect) {
  GetSignalAreaRect(Rect);
  Rect.Left += FLeftPanelPixels;
  Rect.Right -= FRightPanelPixels;
}

int32_t TQVCustomFilePanel::DragColumnAt(int32_t X) {
  TRect Data;
  GetDataAreaRect(Data);
  // The column left of the mouse, except on the data area's left edge, where that column would lie
  // outside the area. The subtraction is done in 64 bits so that the lowest X does not overflow.
  return X == Data.Left ? X : ClampColumn(int64_t{X} - 1);
}

// The distance between the edge columns, one less than their inclusive count: an area from 0 to
// 1000 gives 1000. Percentages and the time scale rest on this value.
int32_t TQVCustomFilePanel::SignalAreaWidth() {
  TRect Area;
  GetSignalAreaRect(Area);
  return std::max(0, Area.Right - Area.Left);
}

long double TQVCustomFilePanel::GetMinimumDuration() { return 0.000001L; }

// ---- The axis ----

int32_t TQVCustomFilePanel::TimeToPixel(const IHPDateTime& Time, bool AtStart) {
  // The scale runs over the drawn span, not the page. With side panels the page's start therefore
  // falls on the data area's left edge, not on column 0.
  return TimeToPixelIn(Time, AtStart, FDataStart, FDataEnd);
}

IHPDateTime TQVCustomFilePanel::PixelToTime(int32_t X, bool AtStart) {
  if (!FDataStart || !FDataEnd) return nullptr;
  // The page's edges are its own times, not the scale's arithmetic over the drawn span (side panels that leave
  // no data area do not widen the span, so their edges are no page edges).
  TRect Data;
  GetDataAreaRect(Data);
  if (FPageStart && FPageEnd && Data.Right > Data.Left) {
    // AtStart asks for the column's left edge, otherwise its right edge counts. With Data.Right =
    // 900, column 899 and AtStart false give edge 900 and so the exact page end. Copies are
    // returned, so a caller that changes the result does not move the page.
    const int64_t Edge = int64_t{X} + (AtStart ? 0 : 1);
    if (Edge == Data.Left) return CopyHPDateTime(FPageStart);
    if (Edge == Data.Right) return CopyHPDateTime(FPageEnd);
  }
  return PixelToTimeIn(X, AtStart, FDataStart, FDataEnd);
}

long double TQVCustomFilePanel::GetDuration() {
  if (!FPageStart || !FPageEnd) return 0;
  return FPageEnd->SecondsSince(FPageStart);
}

// ---- The page ----

void TQVCustomFilePanel::SetPage(const IHPDateTime& Start, const IHPDateTime& End, bool ContinueReading) {
  // The old duration and times are taken before the page is replaced, because the paging test and
  // OnPageChange below compare against them. The old handles stay valid since the page gets new
  // objects rather than altered ones.
  const long double OldDuration = GetDuration();
  const IHPDateTime OldStart = FPageStart, OldEnd = FPageEnd;
  FPageStart = CopyHPDateTime(Start);
  FPageEnd = CopyHPDateTime(End);

  // The drawn span, widened on copies: the caller's times are never changed.
  IHPDateTime WideStart = CopyHPDateTime(Start), WideEnd = CopyHPDateTime(End);
  const bool HasPixels = FLeftPanelPixels > 0 || FRightPanelPixels > 0;
  if (WideStart && WideEnd && HasPixels) {
    // The marked period is the page as given, without the stretch that lies under the side panels.
    if (FIsActive) StorePeriod(Start, End);
    // Side panels that leave no data area (percentages from a layout) do not widen.
    const int64_t W = int64_t{SignalAreaWidth()} - FLeftPanelPixels - FRightPanelPixels;
    if (W > 0) {
      // A page of 10 s in an area 1000 wide with side panels of 100 each has W = 800, so 0.0125 s
      // per pixel. Each side grows by 1.25 s, and the 12.5 s drawn fill the 1000 pixels at the
      // same scale.
      const long double SecondsPerPixel = End->SecondsSince(Start) / static_cast<long double>(W);
      WideStart->AddSeconds(-SecondsPerPixel * FLeftPanelPixels);
      WideEnd->AddSeconds(SecondsPerPixel * FRightPanelPixels);
    }
  } else if (FIsActive) {
    // The active window marks its own page; the repaint below shows it.
    StorePeriod(Start, End);
  }

  FContinuesReading = ContinueReading;
  FBuffersInvalid = false;
  bool Changed = false;
  if (!SameTime(WideStart, FDataStart)) {
    const bool Panels = FSidePanelsEnabled && HasPixels;
    // Forward means that the new page starts where the old one ended, as 10:00:10 after a page
    // from 10:00:00 to 10:00:10.
    const bool Forward = SameTime(OldEnd, FPageStart);
    const bool Same = SameTime(OldStart, FPageStart) && SameTime(OldEnd, FPageEnd);
    // Reading also counts as continued when paging forward, and with side panels when the page
    // itself is the same and only their width has moved the drawn start. A caller's request to
    // continue is kept.
    FContinuesReading = FContinuesReading || (!Panels && Forward) || (Panels && (Forward || Same));
    // Paging forward leaves the buffers valid; a jump elsewhere or a changed widening does not.
    FBuffersInvalid = !Forward;
    FDataStart = WideStart;
    Changed = true;
  } else {
    // The same start with another end is another time scale, so the buffered columns no longer
    // stand for the same times.
    FBuffersInvalid = true;
  }
  if (!SameTime(WideEnd, FDataEnd)) {
    FDataEnd = WideEnd;
    Changed = true;
  }
  // An unchanged drawn span keeps the selections and causes neither a repaint nor a page-change
  // event.
  if (!Changed) return;
  // Selections are held as pixel rectangles of the old page and would mark the wrong times on the
  // new one.
  FSelections.Clear();
  // Set before Repaint, which hands it to the data handler. If Repaint is held back or cannot
  // draw, the flag stays and the next drawn page reads the data.
  FReloadRequired = true;
  Repaint();
  // The handler runs after the repaint and learns whether the length changed: paging on by an
  // equal length gives false.
  if (OnPageChange) OnPageChange(this, OldDuration != GetDuration());
}

void TQVCustomFilePanel::SetPageDuration(const IHPDateTime& Start, bool ContinueReading, long double Duration) {
  if (!Start) {
    SetPage(nullptr, nullptr, ContinueReading);
    return;
  }
  SetPage(Start, CopyHPDateTimePlusSeconds(Start, Duration), ContinueReading);
}

// Turns the percentages into pixels and sets the same page again, since the drawn span depends on
// these pixels. Without new pixel widths or a reload already due there is nothing to do.
void TQVCustomFilePanel::UpdateSidePanels(bool ContinueReading) {
  const int32_t OldLeft = FLeftPanelPixels, OldRight = FRightPanelPixels;
  if (FSidePanelsEnabled) {
    const long double S = SignalAreaWidth();
    FLeftPanelPixels = static_cast<int32_t>(RoundAwayFromZero(S * FLeftPanelPercent / 100));
    FRightPanelPixels = static_cast<int32_t>(RoundAwayFromZero(S * FRightPanelPercent / 100));
  } else {
    FLeftPanelPixels = FRightPanelPixels = 0;
  }
  FReloadRequired = FReloadRequired || FLeftPanelPixels != OldLeft || FRightPanelPixels != OldRight;
  if (!FReloadRequired) return;
  const bool WasInvalid = FBuffersInvalid;
  SetPage(FPageStart, FPageEnd, ContinueReading);
  // SetPage judges the buffers afresh from the times alone. An invalidation already due, such as
  // the one DoSizeChanging sets for a new width, would be lost without this.
  if (WasInvalid) FBuffersInvalid = true;
}

void TQVCustomFilePanel::DoSizeChanging(bool WidthChanged, bool HeightChanged) {
  TQVCustomTimingPanel::DoSizeChanging(WidthChanged, HeightChanged);
  // A new width changes every column's time: the data is read again into new columns. A
  // new height keeps the columns (the signals redraw their values at the new scale), and
  // a reload already due stays due.
  if (WidthChanged) FReloadRequired = FBuffersInvalid = true;
  // While held, the Repaint inside SetPage marks the picture as out of date and returns, so the
  // resize does not start a data draw from here.
  ++FRepaintHold;
  try {
    UpdateSidePanels(true);
  } catch (...) {
    // The hold has to be released on failure too, or later repaints would go on returning without
    // drawing.
    --FRepaintHold;
    throw;
  }
  --FRepaintHold;
}

void TQVCustomFilePanel::SetSidePanelWidthLeft(double Percent) {
  // std::clamp passes NaN through, and converting it to a pixel count would be undefined, so it is
  // turned into 0 first.
  FLeftPanelPercent = std::isnan(Percent) ? 0 : std::clamp(Percent, 0.0, 100.0);
  UpdateSidePanels(false);
  Repaint();
}

void TQVCustomFilePanel::SetSidePanelWidthRight(double Percent) {
  FRightPanelPercent = std::isnan(Percent) ? 0 : std::clamp(Percent, 0.0, 100.0);
  UpdateSidePanels(false);
  Repaint();
}

void TQVCustomFilePanel::SetSidePanelsEnabled(bool Value) {
  if (Value == FSidePanelsEnabled) return;
  FSidePanelsEnabled = Value;
  UpdateSidePanels(false);
}

// ---- Plain setters ----

void TQVCustomFilePanel::SetCaption(const std::string& Text) {
  // This caption stands in the time bar, so redrawing the bar is enough. The base class's
  // Caption() is another text, shown by RedrawPage in the middle of a page without signals.
  if (Text == FTimeBarCaption) return;
  FTimeBarCaption = Text;
  DrawTimeBar();
}

void TQVCustomFilePanel::SetTickMarks(const std::string& Text) {
  if (Text == FTickMarks) return;
  FTickMarks = Text;
  Repaint();
}

void TQVCustomFilePanel::SetMouseMoveOptions(uint32_t Options) {
  if (Options == FMouseMoveOptions) return;
  FMouseMoveOptions = Options;
  Repaint();
}

void TQVCustomFilePanel::SetActive(bool Value) {
  if (Value == FIsActive) return;
  FIsActive = Value;
  Repaint();
}

void TQVCustomFilePanel::SetTimeMarker(TDateTime DateTime) {
  // NaN is unequal to itself, so clearing a marker that is already cleared needs its own test.
  const bool BothNaN = std::isnan(DateTime) && std::isnan(FTimeMarker);
  if (BothNaN || DateTime == FTimeMarker) return;
  const bool WasVisible = IsTimeMarkerVisible();
  FTimeMarker = DateTime;
  if (IsTimeMarkerVisible() != WasVisible) Repaint();
}

bool TQVCustomFilePanel::IsTimeMarkerVisible() {
  if (std::isnan(FTimeMarker)) return false;
  TRect Area;
  GetSignalAreaRect(Area);
  const int32_t X = DateTimeToPixel(true, FTimeMarker);
  return X >= Area.Left && X <= Area.Right;
}

bool TQVCustomFilePanel::GetRepaintRequested() const {
  const std::lock_guard Lock(FRepaintLock);
  return FRepaintRequested;
}

void TQVCustomFilePanel::SetRepaintRequested(bool Value) {
  const std::lock_guard Lock(FRepaintLock);
  FRepaintRequested = Value;
}

void TQVCustomFilePanel::SetPeriod(const IHPDateTime& Start, const IHPDateTime& End) {
  IHPDateTime Stop = End;
  const long double Length = GetPeriodDuration();
  // Without an end the period keeps its present length: a 5 s period moved to 10:00:20 ends at
  // 10:00:25. The length has to be read before StorePeriod replaces the old period.
  if (Start && !Stop && !std::isnan(Length)) Stop = CopyHPDateTimePlusSeconds(Start, Length);
  // A mark already on the page needs a repaint to be removed, even if the new period lies
  // elsewhere. Otherwise it takes a new period that has an end on the page or covers it whole.
  bool Shown = FCentreRect.Right >= FCentreRect.Left;
  if (!Shown && Start && Stop && FPageStart && FPageEnd) {
    Shown = Within(Start, FPageStart, FPageEnd) || Within(Stop, FPageStart, FPageEnd) ||
            (Start->Compare(FPageStart, opCmpLE) && Stop->Compare(FPageEnd, opCmpGE));
  }
  StorePeriod(Start, Stop);
  if (Shown) Repaint();
}

void TQVCustomFilePanel::ClearSelections() {
  // EndUpdate has to match BeginUpdate even when Clear throws, hence the call in both paths.
  FSelections.BeginUpdate();
  try {
    FSelections.Clear();
  } catch (...) {
    FSelections.EndUpdate();
    throw;
  }
  FSelections.EndUpdate();
  FreeSnapshot();
  Repaint();
}

void TQVCustomFilePanel::MoveSignal(int32_t From, int32_t To) {
  Signals().Move(From, To);
  Repaint();
}

void TQVCustomFilePanel::ExchangeSignals(int32_t I, int32_t J) {
  Signals().Exchange(I, J);
  Repaint();
}

// ---- Repainting ----

void TQVCustomFilePanel::Repaint() {
  // Nothing is drawn here, but FReloadRequired is left as it is, so a later repaint still reads
  // the data that is due.
  if (IsUpdating() || FRepaintHold > 0) {
    FPictureCurrent = false;
    return;
  }
  if (IsBusy()) {
    // A data draw is running (this is a call from inside its message pump): it stops at
    // its next check and the loop below draws the page again.
    FPictureCurrent = false;
    SetRepaintRequested(true);
    SetAbortRequested(true);
    return;
  }
  {
    // Keeps the panel busy for the whole loop, so a Repaint called from within a pass takes the
    // branch above and does not draw inside the running one.
    const TBusySection Busy(*this);
    do {
      // Both requests are cleared before the pass, not after it, so one that arrives while the
      // pass runs is still seen by the loop's condition.
      SetAbortRequested(false);
      SetRepaintRequested(false);
      FPageDrawn = false;
      // The bar comes first, so the new page's times are drawn before the data read, which may
      // take long.
      DrawTimeBar();
      RedrawPage();
    } while (GetRepaintRequested());
    // A pass that could not draw the page (no buffer yet, no signal area, frozen meanwhile,
    // a data draw that failed) read nothing: the reload stays due.
    if (FPageDrawn) FReloadRequired = false;
  }
  FPictureCurrent = FPageDrawn;
  // Records what the picture shows, for ShowsPeriod to compare against. A change of the front
  // image after this point makes the count differ and the record void.
  FDrawnPeriodStart = CopyHPDateTime(PeriodStart());
  FDrawnPeriodEnd = CopyHPDateTime(PeriodEnd());
  FDrawnFrontChanges = FrontChanges();
  TakeSnapshot();
}

bool TQVCustomFilePanel::ShowsPeriod(const IHPDateTime& Start, const IHPDateTime& End) {
  if (!FPictureCurrent || IsBusy() || FrontChanges() != FDrawnFrontChanges) return false;
  // Completes a missing end by the same rule as SetPeriod, so that both judge the same period. The
  // answer is true if that period is the stored one as well as the drawn one.
  IHPDateTime Stop = End;
  const long double Length = GetPeriodDuration();
  if (Start && !Stop && !std::isnan(Length)) Stop = CopyHPDateTimePlusSeconds(Start, Length);
  return SameTime(Start, FDrawnPeriodStart) && SameTime(Stop, FDrawnPeriodEnd) && SameTime(Start, PeriodStart()) &&
         SameTime(Stop, PeriodEnd());
}

void TQVCustomFilePanel::RedrawPage() {
  TRect Area;
  GetSignalAreaRect(Area);
  if (IsUpdating() || !IsBufferReady() || Area.Right < Area.Left || Area.Bottom < Area.Top) return;
  const TBusySection Busy(*this);
  // Set before DrawPage, which takes it back when the data handler throws. The early return above
  // leaves it false, and Repaint then keeps the reload due.
  FPageDrawn = true;
  const TmtPenRestore SavedPen(GetPen());
  const TmtBrushRestore SavedBrush(GetBrush());
  {
    // The wiped background is not to reach the screen by itself; the lock ends before DrawPage,
    // whose handler may run for long.
    const TFlushLock Lock(*this);
    if (FIsActive) {
      // Edges are inclusive: an area from 0 to 1000 with panels of 100 gives the left panel 0 to
      // 99, the data area 100 to 900 and the right panel 901 to 1000.
      const int32_t DataLeft = Area.Left + FLeftPanelPixels, DataRight = Area.Right - FRightPanelPixels;
      SolidColour(*this, PanelColor);
      Rectangle(Area.Left, Area.Top, DataLeft - 1, Area.Bottom);
      Rectangle(DataRight + 1, Area.Top, Area.Right, Area.Bottom);
      SolidColour(*this, DataAreaColor);
      Rectangle(DataLeft, Area.Top, DataRight, Area.Bottom);
    } else {
      SolidColour(*this, PanelColor);
      Rectangle(Area.Left, Area.Top, Area.Right, Area.Bottom);
    }
    // The control's text ("- no signals selected -") stands for an empty page, not under
    // the traces of one.
    const std::string& ControlText = TCustomDrawPanel::Caption();
    if (!ControlText.empty() && Signals().Count() == 0)
      TextOutAligned((Area.Left + Area.Right) / 2, (Area.Top + Area.Bottom) / 2, ControlText, haCenter, vaMiddle);
  }

  DrawPage();

  FTimeMarkerRect = EmptyRect;
  if (IsTimeMarkerVisible()) {
    const int32_t X = DateTimeToPixel(true, FTimeMarker);
    GetPen() = TPen();
    GetPen().Color = clWhite;
    // XOR with white inverts the pixels under the line, so it shows on light and dark ground. It
    // has to follow DrawPage, or the traces would be drawn over it.
    GetPen().Mode = TPenMode::pmXor;
    MoveTo(X, Area.Top);
    LineTo(X, Area.Bottom);
    // Three columns on either side make the line easier to hit: a marker at column 200 answers
    // from 197 to 203.
    FTimeMarkerRect = {ClampColumn(int64_t{X} - 3), Area.Top, ClampColumn(int64_t{X} + 3), Area.Bottom};
  }
  FlushRectIfEnabled(Area.Left, Area.Top, Area.Right, Area.Bottom);
}

void TQVCustomFilePanel::DrawPage() {
  FreeSnapshot();
  TRect Area;
  GetSignalAreaRect(Area);
  DrawVideoRanges(Area, -3);
  DrawTickMarks();
  DrawCalibrationLines();
  // Shaded here whatever its width, as the ground under the traces. The second call, after the
  // data, shades a narrow period once more.
  DrawActivePeriodMark(true);

  bool Handled = false;
  if (DrawFileData) {
    const TBusySection Busy(*this);
    // The handler gets handles of its own: a page set while it pumps replaces the panel's.
    const IHPDateTime Start = FDataStart, End = FDataEnd;
    // The data comes from the recordings. Repaint runs from anywhere, also from the end of
    // an update bracket in a destructor, where an exception would end the program: what
    // the handler raises goes to the application's error handling as from a paint event,
    // once while every pass fails the same way. The page keeps what was drawn and is read
    // again at the next paint.
    try {
      DrawFileData(this, Start, End, FReloadRequired, FBuffersInvalid, FContinuesReading, Handled);
      // A pass that succeeds forgets the last failure, so the same error is reported again if it
      // comes back.
      FReportedDrawFailure.clear();
    } catch (...) {
      // Counting the failure as handled keeps the placeholder and the buffered redraw off the
      // page. Clearing FPageDrawn makes Repaint leave the reload due.
      Handled = true;
      FPageDrawn = false;
      HandleRepeatedException("TQVCustomFilePanel", "DrawFileData", std::current_exception(), FReportedDrawFailure);
    }
    FBuffersInvalid = false;
    FPlaceholderShown = FReloadRequired && !Handled;
  }
  if (!Handled) {
    // Without a handler DrawPlaceholder sets the flag itself, so the text also returns on repaints
    // that need no reload. With a handler the flag is decided anew in each pass.
    if (FReloadRequired || FPlaceholderShown) {
      DrawPlaceholder(FDataStart, FDataEnd);
    } else {
      RedrawSignals();
    }
  }
  DrawActivePeriodMark(false);
  DrawSelections();
  // Drawn a second time because the data, the period's shading and the selections may have covered
  // the first ticks.
  DrawTickMarks();
}

void TQVCustomFilePanel::DrawPlaceholder(const IHPDateTime&, const IHPDateTime&) {
  static const std::string Text = "No DrawFileData handler implemented";
  const TmtPenRestore SavedPen(GetPen());
  const TmtBrushRestore SavedBrush(GetBrush());
  const TmtFontRestore SavedFont(GetFont());
  SolidColour(*this, clBlack);
  GetFont() = TFont();
  GetFont().Name = "Liberation Sans";
  GetFont().Height = -16;
  GetFont().Color = clRed;
  TRect Area;
  GetDrawArea(Area);
  TSize Size;
  TextExtent(Text, Size);
  // The 1 is added because edges are inclusive. In an area from 0 to 999 a text 200 wide starts at
  // 400 and ends at 599, and its box from 398 to 601 leaves two pixels on each side.
  const int32_t Left = Area.Left + (Area.Right - Area.Left + 1 - Size.cx) / 2;
  const int32_t Top = Area.Top + (Area.Bottom - Area.Top + 1 - Size.cy) / 2;
  Rectangle(Left - 2, Top - 2, Left + Size.cx + 1, Top + Size.cy + 1);
  TextOutAligned(Left, Top, Text, haLeft, vaTop);
  FPlaceholderShown = true;
}

void TQVCustomFilePanel::RedrawSignals() {
  TRect Area;
  GetSignalAreaRect(Area);
  // Traces that run past the scale are cut at the signal area and do not reach into the time bar.
  // The clip is taken off on failure as well, or it would limit later drawing.
  PushPanelClipRect(*this, Area);
  try {
    // Only buffered signals hold something to redraw.
    for (int32_t I = 0; I < Signals().Count(); ++I) {
      TCustomPanelSignal* Signal = Signals().Items(I);
      if (Signal->Buffered()) Signal->Redraw();
    }
  } catch (...) {
    PopClipRect();
    throw;
  }
  PopClipRect();
  TakeSnapshot();
}

void TQVCustomFilePanel::DrawVideoRanges(const TRect& Rect, int32_t BandHeight) {
  if (!FDataStart || !FDataEnd) return;
  TQVCustomTimingPanel::DrawVideoRanges(Rect, BandHeight);
}

void TQVCustomFilePanel::DrawSelections() {
  if (FSelections.Count() == 0) return;
  const TmtPenRestore SavedPen(GetPen());
  const TmtBrushRestore SavedBrush(GetBrush());
  // Drawn in list order, so where two overlap the later one is blended over the earlier.
  for (int32_t I = 0; I < FSelections.Count(); ++I) {
    const TQVCustomFilePanelSelection& S = *FSelections.GetItem(I);
    SolidColour(*this, S.Color);
    AlphaRectangle(S.Left, S.Top, S.Right, S.Bottom, S.Opacity);
  }
}

void TQVCustomFilePanel::DrawCalibrationLines() {
  if (FCalibrationLines.empty()) return;
  const TmtPenRestore SavedPen(GetPen());
  TRect Area;
  GetDrawArea(Area);
  for (const auto& Line : FCalibrationLines) {
    Line->ApplyTo(GetPen());
    MoveTo(Area.Left, Line->Y);
    LineTo(Area.Right, Line->Y);
  }
}

void TQVCustomFilePanel::DrawActivePeriodMark(bool Force) {
  // Cleared first, so each early return leaves no handles to grab, and SetPeriod can tell that no
  // mark is shown.
  FLeftHandleRect = FCentreRect = FRightHandleRect = EmptyRect;
  TRect Area;
  GetSignalAreaRect(Area);
  if (FIsActive) {
    if (!FDataStart || !FDataEnd) return;
    const int32_t L = Area.Left + FLeftPanelPixels, R = Area.Right - FRightPanelPixels;
    // The active window gets no shading: its period is the data area itself, and its handles reach
    // three columns to either side of the area's borders.
    FLeftHandleRect = {L - 3, Area.Top, L + 3, Area.Bottom};
    FCentreRect = {L, Area.Top, R, Area.Bottom};
    FRightHandleRect = {R - 3, Area.Top, R + 3, Area.Bottom};
    return;
  }
  if (!FPageStart || !FPageEnd || !PeriodStart() || !PeriodEnd()) return;
  int32_t L = TimeToPixel(PeriodStart(), true);
  int32_t Rg = TimeToPixel(PeriodEnd(), false);
  const bool LeftInside = L >= 0 && L <= Area.Right, RightInside = Rg >= 0 && Rg <= Area.Right;
  if (!LeftInside && !RightInside && !(L < 0 && Rg > Area.Right)) return;
  L = std::max(L, 0);
  Rg = std::max(L, std::min(Rg, Area.Right));
  // A period shorter than one column still gets a visible mark. It grows to the right, or to the
  // left when it sits on the last column.
  if (Rg == L) {
    if (L >= Area.Right) {
      --L;
    } else {
      ++Rg;
    }
  }
  // Over the traces, a mark of at most half the area is shaded: 400 of 1000 columns is, 600 is not
  // and keeps just the shading under the data.
  if (Force || Rg - L <= (Area.Right - Area.Left) / 2) {
    const TmtPenRestore SavedPen(GetPen());
    const TmtBrushRestore SavedBrush(GetBrush());
    SolidColour(*this, DataAreaColor);
    AlphaRectangle(L, Area.Top, Rg, Area.Bottom, PeriodOpacity);
  }
  // A narrow mark gets room to be grabbed.
  while (Rg - L < 4 && (L > Area.Left || Rg < Area.Right)) {
    // The rectangles grow, not the shading already drawn: 200 to 201 becomes 199 to 202, then 198
    // to 203. At an edge of the area the other side grows alone.
    if (L > Area.Left) --L;
    if (Rg < Area.Right) ++Rg;
  }
  FCentreRect = {L, Area.Top, Rg, Area.Bottom};
  FLeftHandleRect = {L - 6, Area.Top, L - 1, Area.Bottom};
  FRightHandleRect = {Rg + 1, Area.Top, Rg + 6, Area.Bottom};
}

void TQVCustomFilePanel::DrawTickMarks() {
  if (FTickMarks.empty() || !FDataStart || !FDataEnd || !IsBufferReady()) return;
  const TmtPenRestore SavedPen(GetPen());
  GetPen() = TPen();
  GetPen().Color = clWhite;
  TRect Area;
  GetSignalAreaRect(Area);
  // The cast matters because toupper is undefined for negative characters. Letters that name no
  // series are ignored by DrawTickSeries.
  for (const char C : FTickMarks) DrawTickSeries(static_cast<char>(std::toupper(static_cast<unsigned char>(C))), Area);
}

void TQVCustomFilePanel::DrawTickSeries(char Letter, const TRect& Area) {
  // Centuries, years, months, days, hours, minutes and seconds; N stands for minutes because M is
  // taken by months.
  if (std::string_view("CYMDHNS").find(Letter) == std::string_view::npos) return;
  uint16_t Year = 0, Month = 0, Day = 0;
  const double StartDay = FDataStart->DatePart();
  DecodeDay(static_cast<int64_t>(StartDay), Year, Month, Day);
  const long double SecondsOfDay = FDataStart->SecondsOfDay();
  // The first tick at or before DataStart.
  IHPDateTime Tick;
  const auto AtDate = [](uint16_t Y, uint16_t M) -> IHPDateTime {
    TDateTime Date = 0;
    if (!TryEncodeDate(Y, M, 1, Date)) return nullptr;
    return THPDateTime::CreateDateSeconds(Date, 0);
  };
  switch (Letter) {
    // The cases fall through on purpose: for a century 2024 becomes 2000, then the month becomes
    // January, then the first of that month is taken.
    case 'C': Year -= Year % 100; [[fallthrough]];
    case 'Y': Month = 1; [[fallthrough]];
    case 'M': Tick = AtDate(Year, Month); break;
    case 'D': Tick = THPDateTime::CreateDateSeconds(StartDay, 0); break;
    // Cuts the time of day down to a full hour: 5000 s (01:23:20) gives 1 * 3600, that is 01:00.
    case 'H': Tick = THPDateTime::CreateDateSeconds(StartDay, std::floor(SecondsOfDay / 3600) * 3600); break;
    case 'N': Tick = THPDateTime::CreateDateSeconds(StartDay, std::floor(SecondsOfDay / 60) * 60); break;
    default: Tick = THPDateTime::CreateDateSeconds(StartDay, std::floor(SecondsOfDay)); break;
  }
  const int32_t HalfWidth = Letter == 'D' ? 2 : 1;
  int32_t LastX = 0;
  bool Drawn = false;
  // The loop visits each tick time even when several share a column: seconds on a page of one day
  // take about 86400 rounds. A date that cannot be encoded gives a null tick and ends it.
  while (Tick && Tick->Compare(FDataEnd, opCmpLE)) {
    const int32_t X = TimeToPixel(Tick, true);
    // Ticks denser than the columns draw the same pixels again.
    if (!Drawn || X != LastX) {
      for (int64_t Column = int64_t{X} - HalfWidth; Column <= int64_t{X} + HalfWidth; ++Column) {
        MoveTo(ClampColumn(Column), Area.Bottom);
        LineTo(ClampColumn(Column), Area.Bottom - TickHeight + 1);
      }
      LastX = X;
      Drawn = true;
    }
    // Centuries, years and months differ in length and are stepped by the calendar. Days and
    // shorter units are stepped by a fixed number of seconds.
    switch (Letter) {
      case 'C':
        Year = static_cast<uint16_t>(Year + 100);
        Tick = AtDate(Year, 1);
        break;
      case 'Y':
        Year = static_cast<uint16_t>(Year + 1);
        Tick = AtDate(Year, 1);
        break;
      case 'M':
        if (++Month > 12) {
          Month = 1;
          ++Year;
        }
        Tick = AtDate(Year, Month);
        break;
      case 'D': Tick = CopyHPDateTimePlusSeconds(Tick, 86400); break;
      case 'H': Tick = CopyHPDateTimePlusSeconds(Tick, 3600); break;
      case 'N': Tick = CopyHPDateTimePlusSeconds(Tick, 60); break;
      default: Tick = CopyHPDateTimePlusSeconds(Tick, 1); break;
    }
  }
}

void TQVCustomFilePanel::DrawTimeBar() {
  if (!IsBufferReady()) return;
  const TBusySection Busy(*this);
  // Cleared first, so a disabled arrow or a missing text leaves no area that answers the mouse.
  FPageBackRect = FPageForwardRect = FStartTextRect = FEndTextRect = FCaptionRect = EmptyRect;
  TRect Bar;
  GetTimeBarRect(Bar);
  const std::string Format = GetTickFormat(FirstStartTime(), LastEndTime());
  const int32_t Decimals = CommonFractionDigits(FPageStart, FPageEnd, DateTimeFormat());

  const TmtPenRestore SavedPen(GetPen());
  const TmtBrushRestore SavedBrush(GetBrush());
  const TmtFontRestore SavedFont(GetFont());
  GetFont() = FTimeBarFont;
  SolidColour(*this, FIsActive ? ActiveTimeBarColor : PanelColor);
  Rectangle(Bar.Left, Bar.Top, Bar.Right, Bar.Bottom);
  GetPen().Color = clBlack;
  MoveTo(Bar.Left, Bar.Bottom);
  LineTo(Bar.Right, Bar.Bottom);

  TSize Xy;
  TextExtent("Xy", Xy);
  // Texts stand on this row (their boxes' bottom), centred in the bar.
  const int32_t Baseline = Bar.Bottom - (FTimeBarHeight - Xy.cy) / 2;
  const int32_t ArrowTop = Bar.Top + (FTimeBarHeight - ArrowHeight) / 2;
  // An enabled arrow is filled black, a disabled one is a white outline. The 2 passed along is the
  // index of the last of the three points.
  const auto Arrow = [this](const TPoint(&Points)[3], bool Enabled) {
    if (Enabled) {
      SolidColour(*this, clBlack);
      Polygon(Points, 2);
    } else {
      GetPen().Color = clWhite;
      Polyline(Points, 2);
    }
  };

  // Left block: page back, the page's start, page forward.
  const int32_t LeftX = Bar.Left + FLeftPanelPixels;
  int32_t LeftEnd = LeftX + 5;
  if (FDataStart && FPageStart) {
    const int32_t X = LeftX;
    // Paging back ends once the drawn span reaches the first start time; while that time is
    // unknown the arrow stays enabled.
    const bool BackEnabled = !(FirstStartTime() && FDataStart->Compare(FirstStartTime(), opCmpLE));
    Arrow({{X + 16, ArrowTop}, {X + 16, ArrowTop + ArrowHeight}, {X + 2, ArrowTop + ArrowHeight / 2}}, BackEnabled);
    // The area reaches to the bar's left edge, so the stretch under the left side panel pages back
    // too. The last row is left out because it holds the black line.
    if (BackEnabled) FPageBackRect = {Bar.Left, Bar.Top, X + 18, Bar.Bottom - 1};
    const std::string Text = UpperTimeText(FPageStart, Format, Decimals);
    TSize Size;
    TextExtent(Text, Size);
    TextOutAligned(X + 21, Baseline, Text, haLeft, vaBottom);
    FStartTextRect = {X + 19, Bar.Top, X + 21 + Size.cx + 2, Bar.Bottom - 1};
    const int32_t G = X + 21 + Size.cx + 5;
    const bool ForwardEnabled = FDataEnd && !(LastEndTime() && FDataEnd->Compare(LastEndTime(), opCmpGE));
    Arrow({{G, ArrowTop}, {G, ArrowTop + ArrowHeight}, {G + 14, ArrowTop + ArrowHeight / 2}}, ForwardEnabled);
    if (ForwardEnabled) FPageForwardRect = {G - 2, Bar.Top, G + 16, Bar.Bottom - 1};
    LeftEnd = G + 34;
  }

  // Right block: the page's end.
  const int32_t RightX = Bar.Right - FRightPanelPixels;
  int32_t RightStart = RightX - 5;
  if (FDataEnd && FPageEnd) {
    const std::string Text = UpperTimeText(FPageEnd, Format, Decimals);
    TSize Size;
    TextExtent(Text, Size);
    const int32_t TextLeft = RightX - 2 - Size.cx;
    TextOutAligned(TextLeft, Baseline, Text, haLeft, vaBottom);
    FEndTextRect = {TextLeft - 2, Bar.Top, Bar.Right, Bar.Bottom - 1};
    RightStart = TextLeft - 20;
  }

  // The caption between both blocks, cut from its end until it fits.
  const int64_t Outer = std::max<int64_t>(int64_t{LeftEnd} - LeftX, int64_t{RightX} - RightStart);
  const int64_t Room = int64_t{RightX} - LeftX - 2 * Outer;
  std::string Text = Trimmed(FTimeBarCaption);
  TSize Size;
  TextExtent(Text, Size);
  // Room can be negative in a narrow panel; the caption is then cut down to nothing, which ends
  // the loop.
  while (!Text.empty() && Size.cx > Room) {
    DropLastCharacter(Text);
    TextExtent(Text, Size);
  }
  if (!Text.empty()) {
    const int32_t TextLeft = ClampColumn((int64_t{LeftX} + RightX - Size.cx) / 2);
    GetFont() = FTimeBarFont;
    TextOutAligned(TextLeft, Baseline, Text, haLeft, vaBottom);
    FCaptionRect = {TextLeft - 2, Bar.Top, TextLeft + Size.cx + 2, Bar.Bottom - 1};
  }
  FlushRectIfEnabled(Bar.Left, Bar.Top, Bar.Right, Bar.Bottom);
}

}  // namespace quorvel

// The timing panel: its axis, the pixel resolution, time texts, video ranges, the marked
// period and its drag.
#include "viewer/display/panels/QVCustomTimingPanel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "foundation/NumericHelpers.h"
#include "viewer/display/helpers/TimeAxis.h"

namespace quorvel {

namespace {

// Pen and brush of the video ranges: red 108, green 8, blue 232.
constexpr TColor VideoRangeColor = 0x00E8086C;

// Two empty times count as equal and an empty one differs from a set one, so Compare runs only
// when both exist. The period setters use this to skip a needless repaint.
bool SameTime(const IHPDateTime& A, const IHPDateTime& B) {
  if (!A || !B) return !A && !B;
  return A->Compare(B, opCmpEQ);
}

// Column arithmetic runs in 64 bits: columns of far times are +-2147483647.
int32_t ClampColumn(int64_t X) { return static_cast<int32_t>(std::clamp<int64_t>(X, -2147483647, 2147483647)); }

// The lambda takes unsigned char because toupper is undefined for negative char values, which
// bytes above 127 can have.
std::string Upper(std::string S) {
  std::transform(S.begin(), S.end(), S.begin(), [](unsigned char C) { return static_cast<char>(std::toupper(C)); });
  return S;
}

}  // namespace

TQVCustomTimingPanel::TQVCustomTimingPanel(QWidget* Parent) : TQVCustomPanel(Parent) {}

TQVCustomTimingPanel::~TQVCustomTimingPanel() = default;

// ---- The axis ----

int32_t TQVCustomTimingPanel::TimeToPixel(const IHPDateTime& Time, bool AtStart) {
  // Goes through the virtual TimeToPixelIn, so a subclass that overrides that mapping changes this
  // one as well.
  return TimeToPixelIn(Time, AtStart, FFirstStartTime, FLastEndTime);
}

int32_t TQVCustomTimingPanel::TimeToPixelIn(const IHPDateTime& Time, bool AtStart, const IHPDateTime& AxisStart,
                                            const IHPDateTime& AxisEnd) {
  // The qualified name picks the free function of the same name; unqualified, the call would find
  // this class's own method.
  return quorvel::TimeToPixelIn(Time, AtStart, AxisStart, AxisEnd, ClientRight());
}

int32_t TQVCustomTimingPanel::DateTimeToPixel(bool AtStart, TDateTime DateTime) {
  return TimeToPixel(THPDateTime::Create(DateTime), AtStart);
}

IHPDateTime TQVCustomTimingPanel::PixelToTime(int32_t X, bool AtStart) {
  return PixelToTimeIn(X, AtStart, FFirstStartTime, FLastEndTime);
}

IHPDateTime TQVCustomTimingPanel::PixelToTimeIn(int32_t X, bool AtStart, const IHPDateTime& AxisStart,
                                                const IHPDateTime& AxisEnd) {
  return quorvel::PixelToTimeIn(X, AtStart, AxisStart, AxisEnd, ClientRight());
}

long double TQVCustomTimingPanel::GetDuration() { return GetPeriodDuration(); }

// The NaN needs no test of its own in GetTimeResolution and RoundToPixelResolution: every
// comparison with it is false, so Duration > 0 fails as it does for an empty span. Code that adds
// the length to a time must check isnan first.
long double TQVCustomTimingPanel::GetPeriodDuration() const {
  if (!FPeriodStart || !FPeriodEnd) return std::numeric_limits<long double>::quiet_NaN();
  return FPeriodEnd->SecondsSince(FPeriodStart);
}

// GetDuration is virtual, so a subclass decides which span the width stands for. With 10 seconds
// over 1000 pixels one pixel is 0.01 seconds, and both the decimals and the rounding follow from
// that.
void TQVCustomTimingPanel::GetTimeResolution(const IHPDateTime& Time, int32_t& Decimals, IHPDateTime& Rounded) {
  const int32_t Width = contentsRect().width();
  const long double Duration = GetDuration();
  // A collapsed panel or a missing or empty span resolves nothing: the time stays as it is.
  const long double SecondsPerPixel = Width > 0 && Duration > 0 ? Duration / Width : 0;
  Decimals = PixelResolutionDecimals(SecondsPerPixel);
  Rounded = RoundToResolution(Time, SecondsPerPixel, Decimals);
}

long double RoundToPixelResolution(TQVCustomTimingPanel& Panel, int32_t& Decimals, long double X) {
  const int32_t Width = Panel.contentsRect().width();
  const long double Duration = Panel.GetDuration();
  // The condition is negated as a whole so that a NaN duration also ends here; Duration <= 0 would
  // let it through to the division.
  if (!(Width > 0 && Duration > 0)) {
    Decimals = 0;
    return X;
  }
  Decimals = PixelResolutionDecimals(Duration / Width);
  return RoundToDecimals(X, Decimals);
}

// ---- Texts ----

std::string TQVCustomTimingPanel::GetTickFormat(const IHPDateTime& Start, const IHPDateTime& End) {
  return quorvel::GetTickFormat(Start, End, FDateTimeFormat, FTimeFormat, FSecondsFormat);
}

void TQVCustomTimingPanel::FormatTime(const IHPDateTime& Time, int32_t Decimals, std::string& Text) {
  FormatTimeIn(Time, Decimals, Text, FFirstStartTime, FLastEndTime);
}

void TQVCustomTimingPanel::FormatTimeIn(const IHPDateTime& Time, int32_t Decimals, std::string& Text,
                                        const IHPDateTime& Start, const IHPDateTime& End) {
  // The format depends on the span Start .. End, not on Time, so all texts of one axis share one
  // form.
  Text = HPDateTimeToStrLCID(GetTickFormat(Start, End), Time, FLocaleId, Decimals);
}

std::string TQVCustomTimingPanel::UpperTimeText(const IHPDateTime& Time, const std::string& Format,
                                                int32_t Decimals) const {
  return Upper(HPDateTimeToStrLCID(Format, Time, FLocaleId, Decimals));
}

void TQVCustomTimingPanel::DrawTextBoxAt(int32_t X, int32_t Y, const std::string& Text, int32_t HPos, int32_t VPos) {
  TRect Area;
  GetDrawArea(Area);
  // Codes 1 to 3 ignore the coordinate and every other code keeps it. With Area.Right at 799, HPos
  // 2 gives column 399 whatever X is.
  const auto Place = [](int32_t Coordinate, int32_t Pos, int32_t Far) {
    switch (Pos) {
      case 1: return 0;
      case 2: return Far / 2;
      case 3: return Far;
      default: return Coordinate;
    }
  };
  DrawTextBox(Place(X, HPos, Area.Right), Place(Y, VPos, Area.Bottom), Text, 0, 0);
}

void TQVCustomTimingPanel::DrawTimeTextBox(int32_t X, int32_t Y, const IHPDateTime& Time, int32_t HAlign,
                                           int32_t VAlign) {
  int32_t Decimals = 0;
  IHPDateTime Rounded;
  // The time is rounded before it is formatted, and the same Decimals serve both steps, so the
  // text shows no digits finer than a pixel.
  GetTimeResolution(Time, Decimals, Rounded);
  std::string Text;
  FormatTime(Rounded, Decimals, Text);
  DrawTextBox(X, Y, Text, HAlign, VAlign);
}

void TQVCustomTimingPanel::DrawTimeTextBoxAt(int32_t X, int32_t Y, const IHPDateTime& Time, int32_t HPos,
                                             int32_t VPos) {
  int32_t Decimals = 0;
  IHPDateTime Rounded;
  GetTimeResolution(Time, Decimals, Rounded);
  std::string Text;
  FormatTime(Rounded, Decimals, Text);
  DrawTextBoxAt(X, Y, Text, HPos, VPos);
}

void TQVCustomTimingPanel::DrawTimeAtPixel(int32_t X, int32_t Y, int32_t VPos) {
  const IHPDateTime Time = PixelToTime(X, true);
  // PixelToTime returns an empty time when there is no axis; then nothing is drawn.
  if (!Time) return;
  int32_t Decimals = 0;
  IHPDateTime Rounded;
  GetTimeResolution(Time, Decimals, Rounded);
  std::string Text;
  FormatTime(Rounded, Decimals, Text);
  DrawTextBoxAt(X, Y, Text, 0, VPos);
}

// ---- Video ranges ----

void TQVCustomTimingPanel::DrawVideoRanges(const TRect& Rect, int32_t BandHeight) {
  if (!FFirstStartTime || !FLastEndTime || FVideoRanges.Count() == 0) return;
  const TmtPenRestore SavedPen(GetPen());
  const TmtBrushRestore SavedBrush(GetBrush());
  GetPen() = TPen();
  GetPen().Color = VideoRangeColor;
  GetBrush() = TBrush();
  GetBrush().Color = VideoRangeColor;
  for (int32_t I = 0; I < FVideoRanges.Count(); ++I) {
    const TDateTimeRange& Range = FVideoRanges.Items(I);
    int32_t L = DateTimeToPixel(true, Range.Start);
    int32_t Rg = DateTimeToPixel(false, Range.Stop);
    // A range counts when either end is inside or when it spans the whole rectangle. With
    // Rect.Right at 799, columns -50 .. 900 pass only by the third test and are clipped to 0 ..
    // 799, while -50 .. -10 is skipped.
    const bool LeftInside = L >= 0 && L <= Rect.Right;
    const bool RightInside = Rg >= 0 && Rg <= Rect.Right;
    if (!LeftInside && !RightInside && !(L < 0 && Rg > Rect.Right)) continue;
    L = std::max(L, 0);
    Rg = std::max(L, std::min(Rg, Rect.Right));
    // A range shorter than a pixel would vanish. If it starts at column 40, its end can map to 39;
    // the clipping above lifts that to 40 and this step widens it to 40 .. 41. At the right border
    // it grows to the left instead, so it stays inside Rect.
    if (Rg == L) {
      if (L >= Rect.Right) {
        --L;
      } else {
        ++Rg;
      }
    }
    // With Rect.Bottom at 49 and BandHeight -3 the band runs from row 47 to row 49. A value of
    // zero or more is itself the lower row, not a height counted from Rect.Top.
    if (BandHeight < 0) {
      Rectangle(L, Rect.Bottom + BandHeight + 1, Rg, Rect.Bottom);
    } else {
      Rectangle(L, Rect.Top, Rg, BandHeight);
    }
  }
}

// ---- Limits and period ----

void TQVCustomTimingPanel::SetPeriodEnd(const IHPDateTime& Time) {
  if (SameTime(Time, FPeriodEnd)) return;
  FPeriodEnd = CopyHPDateTime(Time);
  Repaint();
}

void TQVCustomTimingPanel::SetPeriodStart(const IHPDateTime& Time) {
  if (SameTime(Time, FPeriodStart)) return;
  FPeriodStart = CopyHPDateTime(Time);
  Repaint();
}

void TQVCustomTimingPanel::SetLastEndTime(const IHPDateTime& Time) {
  // Unlike the period setters, this one and SetFirstStartTime do not compare first, so each call
  // repaints.
  FLastEndTime = CopyHPDateTime(Time);
  Repaint();
}

void TQVCustomTimingPanel::SetFirstStartTime(const IHPDateTime& Time) {
  FFirstStartTime = CopyHPDateTime(Time);
  Repaint();
}

void TQVCustomTimingPanel::SetDateTimeFormat(const std::string& Format) {
  if (Format == FDateTimeFormat) return;
  FDateTimeFormat = Format;
  Repaint();
}

void TQVCustomTimingPanel::StorePeriod(const IHPDateTime& Start, const IHPDateTime& End) {
  FPeriodStart = CopyHPDateTime(Start);
  FPeriodEnd = CopyHPDateTime(End);
}

void TQVCustomTimingPanel::SetPeriod(const IHPDateTime& Start, const IHPDateTime& End) {
  IHPDateTime Stop = End;
  // Without an end the period keeps its length.
  const long double Length = GetPeriodDuration();
  // The old length has to be read before the fields below are overwritten. If 10:00:00 .. 10:00:10
  // was marked and only the start 10:05:00 is given, the end becomes 10:05:10. Without an old
  // length Stop stays empty.
  if (Start && !Stop && !std::isnan(Length)) Stop = CopyHPDateTimePlusSeconds(Start, Length);
  // Starts as true, so a missing limit or a missing end does not keep the panel from being shown.
  bool Visible = true;
  if (Start && Stop && FFirstStartTime && FLastEndTime) {
    const auto Within = [this](const IHPDateTime& T) {
      return T->Compare(FFirstStartTime, opCmpGE) && T->Compare(FLastEndTime, opCmpLE);
    };
    // The last case catches a period that encloses the limits, where neither end lies within them.
    Visible = Within(Start) || Within(Stop) ||
              (Start->Compare(FFirstStartTime, opCmpLT) && Stop->Compare(FLastEndTime, opCmpGT));
  }
  FPeriodStart = CopyHPDateTime(Start);
  FPeriodEnd = CopyHPDateTime(Stop);
  // A Qt widget without a parent would open as a window of its own, hence the parent test. A
  // period outside the limits only leaves the panel as it is; it does not hide it.
  if (Visible && parentWidget() != nullptr && isHidden()) show();
}

// ---- Hints and the period drag ----

std::string TQVCustomTimingPanel::GetAreaHint(TPanelArea Area) {
  std::string Hint = TQVCustomPanel::GetAreaHint(Area);
  if ((Area == acPeriod || Area == acPeriodStart || Area == acPeriodEnd) && FPeriodStart && FPeriodEnd) {
    // One digit count is used for both ends, so the two halves of the hint show the same
    // precision.
    const int32_t Digits = CommonFractionDigits(FPeriodStart, FPeriodEnd, FDateTimeFormat);
    Hint = UpperTimeText(FPeriodStart, FDateTimeFormat, Digits) + " - " +
           UpperTimeText(FPeriodEnd, FDateTimeFormat, Digits);
  }
  return Hint;
}

bool TQVCustomTimingPanel::IsAreaDraggable(TPanelArea Area) {
  // Both ends are required because the drag methods work with the columns and the length of the
  // period.
  return TQVCustomPanel::IsAreaDraggable(Area) || (Area == acPeriod && FPeriodStart && FPeriodEnd);
}

void TQVCustomTimingPanel::ConstrainDragPoint(int32_t& X, int32_t& Y) {
  if (DragInfo().Area != acPeriod) {
    TQVCustomPanel::ConstrainDragPoint(X, Y);
    return;
  }
  // The period's left edge stays on the panel.
  const int32_t P0 = TimeToPixel(FPeriodStart, true);
  const int64_t S = DragInfo().StartPoint.X;
  // The left edge lies at X + P0 - S during the drag, and the bounds keep that within 0 ..
  // ClientRight. If the period starts at column 100 and was grabbed at 120, X may run from 20 to
  // 819 on a panel whose last column is 799. The right edge is not limited here.
  X = ClampColumn(std::min<int64_t>(std::max<int64_t>(X, S - P0), S + ClientRight() - P0));
}

void TQVCustomTimingPanel::DoDragStart(int32_t X, int32_t Y) {
  TQVCustomPanel::DoDragStart(X, Y);
  if (DragInfo().Area != acPeriod) return;
  DragInfo().DragHeight = ClientBottom();
  // Both columns are taken as start columns, so the one left of the end is the last that belongs
  // to the period. Columns 100 and 300 give 199, and a box from 100 to 100 + 199 ends at 299.
  DragInfo().DragWidth = ClampColumn(int64_t{TimeToPixel(FPeriodEnd, true)} - TimeToPixel(FPeriodStart, true) - 1);
}

IHPDateTime TQVCustomTimingPanel::DraggedPeriodStart(int32_t X) {
  const int32_t S = DragInfo().StartPoint.X;
  const int64_t P0 = TimeToPixel(FPeriodStart, true);
  // Without movement the stored start is used, since a trip through its pixel column could shift
  // it. Otherwise the left edge moves as far as the pointer did; P0 is 64 bits wide, so the sum
  // cannot overflow.
  const IHPDateTime T = X == S ? FPeriodStart : PixelToTime(ClampColumn(X + P0 - S), true);
  int32_t Decimals = 0;
  IHPDateTime Rounded;
  GetTimeResolution(T, Decimals, Rounded);
  // Rounding can carry a time at the left border to just before the first start, so the limit is
  // applied after it.
  if (Rounded && FFirstStartTime && Rounded->Compare(FFirstStartTime, opCmpLT))
    Rounded = CopyHPDateTime(FFirstStartTime);
  return Rounded;
}

void TQVCustomTimingPanel::DoDragMove(int32_t X, int32_t Y) {
  if (DragInfo().Area != acPeriod) {
    TQVCustomPanel::DoDragMove(X, Y);
    return;
  }
  {
    const TFlushLock Lock(*this);
    const IHPDateTime T = DraggedPeriodStart(X);
    // The stored period is left alone during the drag; the handler only receives the proposed one.
    if (T && OnPeriodDrag) OnPeriodDrag(this, T, CopyHPDateTimePlusSeconds(T, GetPeriodDuration()));
  }
  // Stands outside the block so that the lock is gone before the flush.
  Flush();
}

void TQVCustomTimingPanel::DoDragEnd(int32_t X, int32_t Y) {
  // A release at the starting column changes no period and fires no event; only the base's ending
  // below runs.
  if (DragInfo().Area == acPeriod && X != DragInfo().StartPoint.X) {
    FreeSnapshot();
    // Length and T must both be taken before SetPeriodStart. Afterwards the length would be
    // measured from the new start to the old end, and the column offset would come from the moved
    // period.
    const long double Length = GetPeriodDuration();
    const IHPDateTime T = DraggedPeriodStart(X);
    if (T && !std::isnan(Length)) {
      // Both setters repaint, so they are bracketed as one update. The catch keeps BeginUpdate and
      // EndUpdate paired when one of them throws.
      BeginUpdate();
      try {
        SetPeriodStart(T);
        SetPeriodEnd(CopyHPDateTimePlusSeconds(T, Length));
      } catch (...) {
        EndUpdate();
        throw;
      }
      EndUpdate();
      // Fired after the update has ended and both ends are stored, so the handler finds the panel
      // in its new state.
      if (OnPeriodChanged) OnPeriodChanged(this, FPeriodStart, FPeriodEnd);
    }
  }
  TQVCustomPanel::DoDragEnd(X, Y);
}

}  // namespace quorvel

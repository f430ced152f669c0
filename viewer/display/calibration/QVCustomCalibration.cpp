// A row's calibration: its fields and their change events, the value texts, the layout of
// the row's entry in the label column and its drawing.
#include "viewer/display/calibration/QVCustomCalibration.h"

#include <cmath>

#include "foundation/Colors.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "foundation/gui/graphics/mtRestore.h"
#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"
#include "viewer/display/panels/CustomDrawPanel.h"

namespace quorvel {

namespace {

// The font colour of the active row: red 3, green 160, blue 160.
constexpr TColor ActiveRowColor = 0x00A0A003;
// The separator along a row's bottom: grey 160.
constexpr TColor SeparatorColor = 0x00A0A0A0;
// The highlight behind a dragged label or value text: red 239, green 240, blue 138.
constexpr TColor HighlightColor = 0x008AF0EF;

}  // namespace

// Panel may be null. The row then keeps its values and fires its events as usual, but TextSize
// yields (-1, -1), which makes the label and value rectangles empty, and Draw stops after the
// layout.
TQVCustomCalibration::TQVCustomCalibration(TCustomDrawPanel* Panel) : FPanel(Panel) {}

TQVCustomCalibration::~TQVCustomCalibration() = default;

// Writes the fields directly instead of through the setters, so OnHeightChange does not fire and
// OnChange fires at most once, at the end. By then the source's events are installed, so its
// OnChange handler hears of the copy. Log scale, right margin, highlights and layout of this row
// stay as they are.
void TQVCustomCalibration::Assign(const TPersistent& Source) {
  const auto* Other = dynamic_cast<const TQVCustomCalibration*>(&Source);
  if (Other == nullptr) {
    TPersistent::Assign(Source);
    return;
  }
  FHeight = Other->FHeight;
  FIsPhysical = Other->FIsPhysical;
  FShowRange = Other->FShowRange;
  FMaximum = Other->FMaximum;
  FMinimum = Other->FMinimum;
  FPrecision = Other->FPrecision;
  OnHeightChange = Other->OnHeightChange;
  OnChange = Other->OnChange;
  FUnit = Other->FUnit;
  std::string Text;
  Other->GetLabel(Text);
  FLabel = Text;
  FLabelVisible = Other->FLabelVisible;
  SetModified(true);
}

// ---- Setters and the update bracket ----

void TQVCustomCalibration::SetHeight(int32_t Value) {
  if (Value == FHeight) return;
  FHeight = Value;
  // Modified goes first, so outside a bracket OnChange runs before OnHeightChange; EndUpdate keeps
  // the same order.
  SetModified(true);
  SetHeightChanged(true);
}

void TQVCustomCalibration::SetIsPhysical(bool Value) {
  if (Value == FIsPhysical) return;
  FIsPhysical = Value;
  SetModified(true);
}

void TQVCustomCalibration::SetShowRange(bool Value) {
  if (Value == FShowRange) return;
  FShowRange = Value;
  SetModified(true);
}

void TQVCustomCalibration::SetHighlightRange(bool Value) {
  if (Value == FHighlightRange) return;
  FHighlightRange = Value;
  SetModified(true);
}

void TQVCustomCalibration::SetHighlightLabel(bool Value) {
  if (Value == FHighlightLabel) return;
  FHighlightLabel = Value;
  SetModified(true);
}

void TQVCustomCalibration::SetLogScale(bool Value) { StoreLogScale(Value); }

void TQVCustomCalibration::StoreLogScale(bool Value) {
  if (Value == FLogScale) return;
  FLogScale = Value;
  SetModified(true);
}

// The stored maximum and minimum are not rounded again. The new precision counts for the value
// texts at once, and for the range from the next SetMaximum or SetMinimum on.
void TQVCustomCalibration::SetPrecision(int32_t Value) {
  if (Value == FPrecision) return;
  FPrecision = Value;
  SetModified(true);
}

void TQVCustomCalibration::SetUnit(const std::string& Value) {
  if (Value == FUnit) return;
  FUnit = Value;
  SetModified(true);
}

void TQVCustomCalibration::SetLabel(const std::string& Text) {
  if (Text == FLabel) return;
  FLabel = Text;
  SetModified(true);
}

namespace {

// Value rounded to Precision decimals when Precision > 0; a rounding that fails keeps it.
double RoundedToPrecision(double Value, int32_t Precision) {
  if (Precision <= 0) return Value;
  try {
    return static_cast<double>(RoundToDecimals(Value, Precision));
  } catch (...) {
    return Value;
  }
}

}  // namespace

void TQVCustomCalibration::SetMaximum(double Value) {
  const double V = RoundedToPrecision(Value, FPrecision);
  // Compares after rounding, so a change too small for the precision is no change: with precision
  // 2 and 1.23 stored, 1.2312 rounds to 1.23 and fires nothing.
  if (V == FMaximum) return;
  FMaximum = V;
  SetModified(true);
}

void TQVCustomCalibration::SetMinimum(double Value) {
  const double V = RoundedToPrecision(Value, FPrecision);
  if (V == FMinimum) return;
  FMinimum = V;
  SetModified(true);
}

void TQVCustomCalibration::SetRange(double Maximum, double Minimum) {
  FMaximum = Maximum;
  FMinimum = Minimum;
  SetModified(true);
}

// Outside a bracket OnChange fires only on the step from false to true. Further changes stay
// silent until DrawRangeTexts clears the flag, so a burst of setters before the next drawing is
// announced once. Inside a bracket the flag is merely kept for EndUpdate.
void TQVCustomCalibration::SetModified(bool Value) {
  const bool Became = Value && !FModified;
  FModified = Value;
  if (Became && FUpdateCount == 0 && OnChange) OnChange(this);
}

void TQVCustomCalibration::SetHeightChanged(bool Value) {
  FHeightChanged = Value;
  if (Value && FUpdateCount == 0 && OnHeightChange) {
    // Cleared before the call, so the flag is already down when the handler runs and a height set
    // from inside it raises a fresh event.
    FHeightChanged = false;
    OnHeightChange(this);
  }
}

void TQVCustomCalibration::BeginUpdate() { ++FUpdateCount; }

// Brackets nest and only the outermost end fires; an end without a begin is ignored, which keeps
// the count from going negative. Modified is not cleared here, so a row already modified before
// the bracket fires OnChange again.
void TQVCustomCalibration::EndUpdate() {
  if (FUpdateCount <= 0) return;
  if (--FUpdateCount > 0) return;
  if (FModified && OnChange) OnChange(this);
  if (FHeightChanged) SetHeightChanged(true);
}

// ---- Texts ----

void TQVCustomCalibration::GetLabel(std::string& Text) const { Text = FLabel; }

void TQVCustomCalibration::GetTopText(std::string& Text) const {
  Text = FShowRange ? ValueText(FMaximum, true) : std::string();
}

void TQVCustomCalibration::GetBottomText(std::string& Text) const {
  Text = FShowRange ? ValueText(FMinimum, false) : std::string();
}

std::string TQVCustomCalibration::ValueText(double V, bool Upwards) const {
  long double Shown = V;
  if (FPrecision > 0) {
    try {
      // The binary value of an exact decimal (0.2) lies just beside it; to 15 significant
      // digits it is that decimal, which is shown as it is rather than rounded outwards.
      const auto Fits = [](long double Rounded, long double Value) {
        return std::fabs(Rounded - Value) <= std::fabs(Value) * 1e-15L;
      };
      // With precision 3 this branch takes magnitudes below 1000. 12.345 has the nearest value
      // 12.3, which does not fit, so it is shown as 12.4 at the top and 12.3 at the bottom: the
      // texts enclose the real range.
      if (std::pow(10.0L, FPrecision) > std::fabs(Shown)) {
        const long double Nearest = RoundToSignificant(Shown, FPrecision, rsAwayFromZero);
        Shown = Fits(Nearest, Shown) ? Nearest : RoundToSignificant(Shown, FPrecision, Upwards ? rsCeiling : rsFloor);
      } else {
        // Too large for the digits: the magnitude up to a whole number.
        const long double Whole = std::round(Shown);
        // With precision 3, 12345.2 becomes 12346 and -12345.2 becomes -12346; copysign puts back
        // the sign that fabs removed.
        Shown = Fits(Whole, Shown) ? Whole : std::copysign(std::ceil(std::fabs(Shown)), Shown);
      }
    } catch (...) {
      Shown = V;
    }
  }
  if (FIsPhysical) return FormatFloatG(Shown, EnglishFormatSettings()) + " " + FUnit;
  return "digital " + IntToStr(RoundAwayFromZero(Shown));
}

// ---- Layout and drawing ----

TSize TQVCustomCalibration::TextSize(const std::string& Text) const {
  TSize Size{-1, -1};
  if (FPanel != nullptr) FPanel->TextExtent(Text, Size);
  return Size;
}

bool TQVCustomCalibration::ContainsPoint(int32_t X, int32_t Y) const { return RowRectContains(FRowRect, X, Y); }

// Sets the rectangles that the drawing and GetAreaAt both use, so it must run again after a change
// of height, text, font or margin before either is right. Widths are measured leftwards from the
// right margin.
void TQVCustomCalibration::ComputeLayout(const TRect& Rect) {
  FRowRect = Rect;
  const int32_t R = Rect.Right - FRightMargin;

  FLabelRect = EmptyRowRect;
  std::string Label;
  GetLabel(Label);
  if (FLabelVisible && !Label.empty()) {
    const TSize Size = TextSize(Label);
    // The sums run in 64 bits because FHeight may still be UnsetHeight, from which a further
    // subtraction would overflow. For a row 41 high and a label 16 high, the label starts (41 - 16
    // - 1) / 2 = 12 pixels below the row's top.
    if (Size.cy < static_cast<int64_t>(FHeight) - 1) {
      const int32_t Top = static_cast<int32_t>(Rect.Top + (static_cast<int64_t>(FHeight) - Size.cy - 1) / 2);
      FLabelRect = {R - 2 - Size.cx, Top, R - 2, Top + Size.cy};
    }
  }

  FTopValueRect = FBottomValueRect = EmptyRowRect;
  std::string TopText, BottomText;
  GetTopText(TopText);
  GetBottomText(BottomText);
  if (TopText.empty() && BottomText.empty()) return;
  const TSize Xy = TextSize("Xy");
  // Demands room for three lines, top value, label and bottom value, so that they do not overlap.
  // With a line of 16 pixels, 48 must be below the height less one: values appear from a height of
  // 50.
  if (!(3 * static_cast<int64_t>(Xy.cy) < static_cast<int64_t>(FHeight) - 1)) return;
  if (!TopText.empty()) {
    const TSize Size = TextSize(TopText);
    FTopValueRect = {R - 2 - Size.cx, Rect.Top, R - 2, Rect.Top + Size.cy};
  }
  if (!BottomText.empty()) {
    const TSize Size = TextSize(BottomText);
    const int32_t Bottom = Rect.Bottom - 2;
    FBottomValueRect = {R - 2 - Size.cx, Bottom - Size.cy, R - 2, Bottom};
  }
}

int32_t TQVCustomCalibration::LabelRoom() const {
  if (!FLabelVisible) return 0;
  std::string Label;
  GetLabel(Label);
  if (Label.empty()) return 0;
  // ComputeLayout draws the label when its height is below the row's less one pixel.
  const TSize Size = TextSize(Label);
  // The least height H that satisfies cy < H - 1 is cy + 2, so a label 16 high needs 18. Change
  // this together with the test in ComputeLayout.
  return Size.cy > 0 ? Size.cy + 2 : 0;
}

void TQVCustomCalibration::ClearLayout() { FRowRect = FTopValueRect = FBottomValueRect = FLabelRect = EmptyRowRect; }

void TQVCustomCalibration::Draw(const TRect& Rect, bool Active) {
  ComputeLayout(Rect);
  if (FPanel == nullptr) return;
  // The font colour is left changed for the texts that follow; the pen is put back at the end of
  // its block.
  FPanel->GetFont().Color = Active ? ActiveRowColor : clBlack;
  {
    const TmtPenRestore SavedPen(FPanel->GetPen());
    FPanel->GetPen() = TPen();
    FPanel->GetPen().Color = SeparatorColor;
    FPanel->MoveTo(Rect.Left, Rect.Bottom - 1);
    FPanel->LineTo(Rect.Right, Rect.Bottom - 1);
  }
  DrawLabel(Rect, Active);
  DrawRangeTexts(Rect, Active);
  if (FLogScale) DrawScaleBar(Rect);
}

void TQVCustomCalibration::DrawLabel(const TRect& Rect, bool) {
  // An empty label rectangle is how ComputeLayout says that the label is hidden, blank or too high
  // for the row.
  if (FPanel == nullptr || IsEmptyRowRect(FLabelRect)) return;
  if (FHighlightLabel) DrawHighlight(FLabelRect);
  std::string Label;
  GetLabel(Label);
  FPanel->TextOutAligned(Rect.Right - FRightMargin,
                         static_cast<int32_t>(Rect.Top + (static_cast<int64_t>(FHeight) - 1) / 2), Label, haRight,
                         vaMiddle);
}

void TQVCustomCalibration::DrawRangeTexts(const TRect&, bool) {
  if (FPanel != nullptr) {
    const auto DrawText = [this](const TRect& Box, const std::string& Text) {
      if (IsEmptyRowRect(Box)) return;
      if (FHighlightRange) DrawHighlight(Box);
      FPanel->TextOutAligned(Box.Left + 2, Box.Top, Text, haLeft, vaTop);
    };
    std::string Text;
    GetTopText(Text);
    DrawText(FTopValueRect, Text);
    GetBottomText(Text);
    DrawText(FBottomValueRect, Text);
  }
  // Rearms SetModified. An override that neither calls this method nor clears the flag would keep
  // later changes outside a bracket from firing OnChange.
  FModified = false;
}

void TQVCustomCalibration::DrawHighlight(const TRect& Rect) {
  if (FPanel == nullptr) return;
  const TmtBrushRestore SavedBrush(FPanel->GetBrush());
  FPanel->GetBrush() = TBrush();
  FPanel->GetBrush().Color = HighlightColor;
  FPanel->FillRect(Rect);
}

void TQVCustomCalibration::DrawScaleBar(const TRect& Rect) {
  if (FPanel == nullptr) return;
  const int64_t H = static_cast<int64_t>(Rect.Bottom) - Rect.Top - 1;
  if (H / 2 <= 3) return;
  const int64_t Bottom = static_cast<int64_t>(Rect.Bottom) - 1;
  const TmtBrushRestore SavedBrush(FPanel->GetBrush());
  FPanel->GetBrush() = TBrush();
  bool Grey = true;
  // Each box covers one halving of the range, from the top half down.
  for (int64_t Upper = H; Upper - Upper / 2 > 1; Upper /= 2) {
    FPanel->GetBrush().Color = Grey ? clGray : clSilver;
    FPanel->FillRect(
        {Rect.Left + 1, static_cast<int32_t>(Bottom - Upper), Rect.Left + 4, static_cast<int32_t>(Bottom - Upper / 2)});
    Grey = !Grey;
  }
}

// ---- Areas ----

bool TQVCustomCalibration::IsLastRow() const {
  const auto* Column = dynamic_cast<const TQVCustomSignalCalibrationPanel*>(FPanel);
  // A row outside a label column has no neighbour to trade height with, so it counts as last and
  // offers no border to drag.
  if (Column == nullptr) return true;
  const int32_t Index = Column->IndexOfCalibration(this);
  return Index < 0 || Index == Column->GetCalibrationCount() - 1;
}

TPanelArea TQVCustomCalibration::GetAreaAt(int32_t X, int32_t Y) {
  // Tested before the texts, so the border wins where its strip of 3 pixels to either side covers
  // part of the bottom value. The strip also reaches below the row, into its neighbour.
  if (!IsEmptyRowRect(FRowRect) && X >= FRowRect.Left && X <= FRowRect.Right &&
      std::abs(static_cast<int64_t>(Y) - FRowRect.Bottom) <= 3 && !IsLastRow()) {
    return acRowBorder;
  }
  if (RowRectContains(FBottomValueRect, X, Y)) return acRowBottomValue;
  if (RowRectContains(FTopValueRect, X, Y)) return acRowTopValue;
  if (RowRectContains(FLabelRect, X, Y)) return acRowLabel;
  if (RowRectContains(FRowRect, X, Y)) return acRowBody;
  return acNone;
}

}  // namespace quorvel

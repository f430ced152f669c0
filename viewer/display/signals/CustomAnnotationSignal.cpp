// The bar primitive of annotations and the bars, value bars and bands built on it.
#include "viewer/display/signals/CustomAnnotationSignal.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "foundation/NumericHelpers.h"
#include "viewer/display/graphics/GraphicsHelpers.h"
#include "viewer/display/panels/CustomDrawPanel.h"

namespace quorvel {
namespace {

// Turns annotation values, row spans and bands into pixel boxes and paints them on the panel. The
// calls narrow step by step: the InColor variants swap the normal colour and call the plain
// variants, those pass clSignalColor on, and every bar ends in DrawBar, which does the painting.
// Rows are worked out in long double from Offset() and Scale() and brought to 32 bits by Row,
// while sums of pixel coordinates go through 64 bits and Saturate, so extreme positions stop at
// the limits instead of wrapping. Without a panel nothing is drawn.
int32_t Saturate(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

void Line(TCustomDrawPanel& P, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  P.MoveTo(X1, Y1);
  P.LineTo(X2, Y2);
}

}  // namespace

TCustomAnnotationSignal::TCustomAnnotationSignal(TCustomDrawPanel* Panel) : TCustomPanelSignal(Panel) {
  if (Panel != nullptr) FFont = Panel->GetFont();
  SetColor(clRed);
}

std::unique_ptr<TCustomPanelSignal> TCustomAnnotationSignal::Clone() const {
  std::unique_ptr<TCustomPanelSignal> Copy = TCustomPanelSignal::Clone();
  // The cast holds only if the base clone is of this class or a descendant, so a descendant has to
  // supply its own NewOfSameClass.
  auto& Signal = static_cast<TCustomAnnotationSignal&>(*Copy);
  Signal.SetColor(Color());
  Signal.FOpacity = FOpacity;
  Signal.FFont = FFont;
  Signal.FMinBarHeight = FMinBarHeight;
  Signal.FShowText = FShowText;
  return Copy;
}

int32_t TCustomAnnotationSignal::Row(long double Value) {
  // NaN has to go first: the clamp would let it through, and casting it to an integer is
  // undefined.
  if (std::isnan(Value)) return 0;
  return static_cast<int32_t>(RoundAwayFromZero(std::clamp(Value, -2147483647.0L, 2147483647.0L)));
}

int32_t TCustomAnnotationSignal::ValueToHeight(double Value) const {
  return Row(static_cast<long double>(Value) * Scale());
}

TColor TCustomAnnotationSignal::GetPanelColor() { return Panel() != nullptr ? Panel()->Color() : clBtnFace; }

TColor TCustomAnnotationSignal::GetColor() { return Color(); }

void TCustomAnnotationSignal::TextExtentInFont(const std::string& Text, TSize& Size) {
  TCustomDrawPanel* P = Panel();
  if (P == nullptr) {
    Size = {-1, -1};
    return;
  }
  const ImtRestore SavedFont = SavePanelFont(*P);
  P->GetFont() = FFont;
  P->TextExtent(Text, Size);
}

void TCustomAnnotationSignal::DrawBarText(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign,
                                          int32_t VAlign) {
  if (Panel() != nullptr) Panel()->TextOutEx(&FFont, X, Y, Text, HAlign, VAlign);
}

void TCustomAnnotationSignal::DrawBar(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, const std::string& Text,
                                      TColor Colour, int32_t TextVAlign, uint8_t Style, bool Selected) {
  TCustomDrawPanel* P = Panel();
  if (P == nullptr) return;
  // The placeholder is resolved here, as late as possible and through the virtual GetColor, so a
  // TColorScope opened by a caller still takes effect.
  if (Colour == clSignalColor) Colour = GetColor();
  const ImtRestore SavedFont = SavePanelFont(*P);
  // The signal's font must be in place before TextExtent below, or the text would be measured in
  // the panel's own font.
  P->GetFont() = FFont;

  // A bar covers at least two rows, and reversed rows are not swapped: Y1 = 100 with Y2 = 40 gives
  // 100..101. Callers must therefore pass the upper row first.
  Y2 = Saturate(std::max<int64_t>(Y2, int64_t(Y1) + 1));
  const int64_t Height = int64_t(Y2) - Y1 + 1;

  TRect Area;
  P->GetDrawArea(Area);
  const int32_t Right = Area.Right;
  // Taken before the columns are cut, since the cut values no longer tell where the bar began. A
  // bar cut on both sides counts as StartsLeft only.
  const bool StartsLeft = X1 < 0;
  const bool EndsRight = !StartsLeft && X2 > Right;
  X1 = std::max(X1, 0);
  X2 = std::max(X1, std::min(X2, Right));
  // Widens a bar of one column to two. With Right = 500, column 40 becomes 40..41, but column 500
  // has no room to its right and becomes 499..500.
  if (X2 == X1) {
    if (Right > X1) {
      X2 = X1 + 1;
    } else {
      X1 = Saturate(int64_t(X2) - 1);
    }
  }

  const bool TextShown = FShowText && !Text.empty() && (Style == 0 || Style == 2);
  TSize Extent;
  // Extent is filled only when text is shown, so nothing may read it unless TextShown is true.
  if (TextShown) P->TextExtent(Text, Extent);
  int64_t TextRight = -2147483647;  // none
  if (TextShown && Style != 2) {
    if (StartsLeft) {
      TextRight = int64_t(X1) + Extent.cx;
    } else if (EndsRight) {
      TextRight = X2;
    }
  }
  const int64_t Available = std::max<int64_t>(X2, TextRight) - X1 + 3;

  P->GetBrush().Color = Colour;
  {
    const ImtRestore SavedPen = SavePanelPen(*P);
    SetPenAttributes(P->GetPen(), Colour, TPenStyle::psSolid, 1, TPenMode::pmCopy);
    // Styles 0 to 2 fill the box and 3 and 4 draw the bracket; a higher style draws no body, only
    // the selection frame when Selected is set.
    if (Style <= 2) {
      P->AlphaRectangle(X1, Y1, X2, Y2, FOpacity);
    } else if (Style <= 4) {
      Line(*P, X1, Y1, X2, Y1);
      Line(*P, X1, Y2, X2, Y2);
      // The start mark is left out when the real start lies left of the area, so the bracket
      // doesn't claim to begin at column 0.
      if (!StartsLeft && X2 > X1) P->AlphaRectangle(X1, Y1, Saturate(int64_t(X1) + 2), Y2, FOpacity);
      if (Style == 3 && !EndsRight) Line(*P, X2, Y1, X2, Y2);
    }
    if (Selected) {
      SetPenAttributes(P->GetPen(), FFrameColor, TPenStyle::psSolid, 1, TPenMode::pmCopy);
      // Two closed rings outside the box, two pixels and one pixel away: a box 10..20 by 30..40
      // gets 8..22 by 28..42 and 9..21 by 29..41. D is 64-bit so that the sums can't overflow
      // before Saturate.
      for (int64_t D : {2, 1}) {
        const int32_t L = Saturate(X1 - D), T = Saturate(Y1 - D), R = Saturate(X2 + D), B = Saturate(Y2 + D);
        const std::array<TPoint, 5> Frame = {TPoint{L, T}, TPoint{R, T}, TPoint{R, B}, TPoint{L, B}, TPoint{L, T}};
        P->Polyline(Frame, 4);
      }
    }
  }

  if (!TextShown) return;
  int32_t TextX = X1;
  int32_t HAlign = haLeft;
  if (EndsRight) {
    TextX = X2;
    // An uncut bar centres its text only if it fits, otherwise the text starts at X1. For X1 = 100
    // and X2 = 140, Available is 43: a text 30 wide is centred on column 121, one 50 wide starts
    // at column 100.
    HAlign = haRight;
  } else if (!StartsLeft && Extent.cx < Available) {
    TextX = Saturate(X1 + Available / 2);
    HAlign = haCenter;
  }
  int32_t TextY = Y1;
  int32_t VAlign = vaTop;
  // Style 2 hangs the text's bottom on the bar's top row, whatever TextVAlign says.
  if (Style == 2) {
    VAlign = vaBottom;
  } else if (TextVAlign == 1) {
    TextY = Saturate(Y1 + Height / 2);
    VAlign = vaMiddle;
  } else if (TextVAlign == 2) {
    // Y1 + Height is one row past the inclusive bottom: rows 100..119 give Height 20 and text row
    // 120.
    TextY = Saturate(Y1 + Height);
    VAlign = vaBottom;
  }
  DrawBarText(TextX, TextY, Text, HAlign, VAlign);
}

void TCustomAnnotationSignal::DrawValueBarEx(int32_t X, bool Up, double Value, const std::string& Text, uint8_t Style,
                                             TColor Colour, bool Selected) {
  TCustomDrawPanel* P = Panel();
  if (P == nullptr) return;
  long double H = static_cast<long double>(Value) * Scale();
  // The negated test also sends negative heights to the minimum.
  if (!(H >= FMinBarHeight)) H = FMinBarHeight;  // NaN too
  const long double Base = Offset();
  long double Y = Up ? Base - H : Base + H;
  TRect Area;
  P->GetDrawArea(Area);
  // Only the far end is kept within the area; the near end stays on the offset row. With offset
  // 200 and scale 50, an upward value of 1.5 ends at row 125, while a value of 5 would reach -50
  // and is cut to 0.
  Y = std::max<long double>(0, std::min<long double>(Y, Area.Bottom));
  const int32_t Far = Row(Y), Near = Row(Base), Next = Saturate(int64_t(X) + 1);
  if (Up) {
    // Alignment 2 here and 0 for a downward bar both put the text at the offset row's end of the
    // bar.
    DrawBar(X, Far, Next, Near, Text, Colour, 2, Style, Selected);
  } else {
    DrawBar(X, Near, Next, Far, Text, Colour, 0, Style, Selected);
  }
}

void TCustomAnnotationSignal::DrawValueBarFrom(int32_t X, int32_t Y, double Value, bool Up, const std::string& Text,
                                               TColor Colour, bool Selected) {
  // Neither the minimum bar height nor the cut to the area's rows applies here. From Y = 80, a
  // height of 20 gives rows 60..80 upward and 80..100 downward.
  const long double H = static_cast<long double>(Value) * Scale();
  // An upward bar ends at row Y: handed over with its top first, or the bar primitive
  // would turn it into a two-row bar.
  if (Up) {
    DrawBar(X, Row(Y - H), Saturate(int64_t(X) + 1), Y, Text, Colour, 2, 0, Selected);
  } else {
    DrawBar(X, Y, Saturate(int64_t(X) + 1), Row(Y + H), Text, Colour, 0, 0, Selected);
  }
}

void TCustomAnnotationSignal::DrawBandEx(int32_t X1, int32_t X2, const std::string& Text, uint8_t Style, TColor Colour,
                                         bool Selected) {
  const long double Base = Offset();
  DrawBar(X1, Row(Base - Scale()), X2, Row(Base), Text, Colour, 1, Style, Selected);
}

void TCustomAnnotationSignal::DrawValueBarInColor(int32_t X, bool Up, double Value, TColor Colour,
                                                  const std::string& Text, uint8_t Style, bool Selected) {
  // The colour is swapped rather than passed along because DrawValueBar is virtual: an override
  // that stores the normal colour, as the buffered signal does, then keeps the right one.
  const TColorScope Scope(*this, Colour);
  DrawValueBar(X, Up, Value, Text, Style, Selected);
}

void TCustomAnnotationSignal::DrawValueBar(int32_t X, bool Up, double Value, const std::string& Text, uint8_t Style,
                                           bool Selected) {
  DrawValueBarEx(X, Up, Value, Text, Style, clSignalColor, Selected);
}

void TCustomAnnotationSignal::DrawRowBar(int32_t X1, int32_t Top, int32_t X2, int32_t Bottom, const std::string& Text,
                                         uint8_t Style, bool Selected) {
  const long double Base = Offset();
  // Rows grow downward, so heights are subtracted from the offset row: offset 200 with Top 60 and
  // Bottom 40 gives rows 140..160.
  DrawBar(X1, Row(Base - Top), X2, Row(Base - Bottom), Text, clSignalColor, 1, Style, Selected);
}

void TCustomAnnotationSignal::DrawBand(int32_t X1, int32_t X2, const std::string& Text, uint8_t Style, bool Selected) {
  DrawBandEx(X1, X2, Text, Style, clSignalColor, Selected);
}

void TCustomAnnotationSignal::DrawBandInColor(int32_t X1, int32_t X2, const std::string& Text, TColor Colour,
                                              uint8_t Style, bool Selected) {
  const TColorScope Scope(*this, Colour);
  DrawBand(X1, X2, Text, Style, Selected);
}

}  // namespace quorvel

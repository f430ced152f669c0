// The base draw panel: the primitives on the panel's canvas, the clip stack and the
// panel's restorers.
#include "viewer/display/panels/CustomDrawPanel.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "viewer/display/graphics/GraphicsHelpers.h"
#include "viewer/display/panels/CustomPanelSignal.h"
#include "foundation/NumericHelpers.h"

namespace quorvel {

TCustomDrawPanel::TCustomDrawPanel(QWidget* Parent)
    : QWidget(Parent), FSignals(std::make_unique<TCustomPanelSignalList>(this)) {}

TCustomDrawPanel::~TCustomDrawPanel() = default;

void TCustomDrawPanel::SetColor(TColor Color) {
  if (Color == FColor) return;
  FColor = Color;
  ColorChanged();
}

// High is the last index used, not a count: with five points, 2 gives three, 9 gives all five and
// -1 none. The addition is done in size_t, so the largest int32_t does not overflow.
std::span<const TPoint> TCustomDrawPanel::PointsUpTo(std::span<const TPoint> Points, int32_t High) {
  if (High < 0) return {};
  return Points.first(std::min(Points.size(), static_cast<size_t>(High) + 1));
}

// Rectangle draws an outline as well as a fill, so pen and brush both take the panel color. The
// two restorers put the former pen and brush back on leaving.
void TCustomDrawPanel::EraseBackground() {
  const TmtBrushRestore SavedBrush(GetCanvas().Brush());
  const TmtPenRestore SavedPen(GetCanvas().Pen());
  SetBrushAttributes(GetCanvas().Brush(), FColor, TBrushStyle::bsSolid);
  SetPenAttributes(GetCanvas().Pen(), FColor, TPenStyle::psSolid);
  TRect Area;
  GetDrawArea(Area);
  GetCanvas().Rectangle(Area);
}

// Empty here, so in this class pushing and popping clip rectangles only keeps the stack.
void TCustomDrawPanel::SetClipRect(int32_t, int32_t, int32_t, int32_t) {}

// Right and Bottom lie one past the last pixel: a width of 100 from 0 gives 100, where
// QRect::right() would give 99.
void TCustomDrawPanel::GetClientArea(TRect& Rect) {
  const QRect R = contentsRect();
  Rect = {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

TBrush& TCustomDrawPanel::GetBrush() { return GetCanvas().Brush(); }

TCanvas& TCustomDrawPanel::GetCanvas() { return FCanvas; }

void TCustomDrawPanel::GetDrawArea(TRect& Rect) { GetClientArea(Rect); }

TFont& TCustomDrawPanel::GetFont() { return GetCanvas().Font(); }

TPen& TCustomDrawPanel::GetPen() { return GetCanvas().Pen(); }

void TCustomDrawPanel::GetPenPos(TPoint& Point) { Point = GetCanvas().PenPos(); }

void TCustomDrawPanel::MoveToPoint(const TPoint& Point) { MoveTo(Point.X, Point.Y); }

// X and Y count from the corner of the draw area. A true result speaks only of the source block:
// it is also returned when there is no canvas image or the target is out of range and nothing is
// drawn.
bool TCustomDrawPanel::DrawBitmapAlpha(int32_t X, int32_t Y, int32_t Width, int32_t Height, const QImage& Bitmap,
                                       int32_t SrcX, int32_t SrcY, int32_t Alpha) {
  // The design blends into a work bitmap of Width x Height and copies it back; blending
  // straight onto the canvas, cut to it, leaves the same pixels. The result is the work
  // bitmap's: whether the source block is not empty.
  const auto Extent = [](int64_t N, int64_t S, int64_t SrcN) {
    // A negative source offset skips that many leading pixels. With N 10, S -3 and SrcN 20 the
    // extent is min(7, 20) = 7; with S 15 it is min(10, 5) = 5, and with S 20 it is 0, which
    // counts as empty.
    const int64_t Skip = std::max<int64_t>(0, -S);
    return std::min(N - Skip, SrcN - S - Skip);
  };
  const bool Result = Extent(Width, SrcX, Bitmap.width()) > 0 && Extent(Height, SrcY, Bitmap.height()) > 0;
  QImage* Image = GetCanvas().Image();
  if (Result && Image != nullptr && !Image->isNull()) {
    TRect Area;
    GetDrawArea(Area);
    const int64_t DX = int64_t(Area.Left) + X, DY = int64_t(Area.Top) + Y;
    if (DX >= INT32_MIN && DX <= INT32_MAX && DY >= INT32_MIN && DY <= INT32_MAX) {
      AlphaBlendBitmap(*Image, static_cast<int32_t>(DX), static_cast<int32_t>(DY), Width, Height, Bitmap, SrcX, SrcY,
                       Alpha);
    }
  }
  return Result;
}

// Angles are in degrees and run counterclockwise from the right, since Y grows downwards and the
// sine is subtracted. The canvas gets the bounding box and the two points that mark the start and
// end angles.
void TCustomDrawPanel::Arc(int32_t X, int32_t Y, int32_t Radius, int32_t StartAngle, int32_t EndAngle) {
  const auto Point = [&](int32_t Angle, int32_t& PX, int32_t& PY) {
    // The C++ remainder keeps the sign, so 360 is added: -90 becomes 270 and 450 becomes 90.
    const long double Rad = static_cast<long double>((Angle % 360 + 360) % 360) * std::numbers::pi_v<long double> / 180;
    PX = static_cast<int32_t>(std::clamp<int64_t>(RoundAwayFromZero(X + Radius * std::cos(Rad)), INT32_MIN, INT32_MAX));
    PY = static_cast<int32_t>(std::clamp<int64_t>(RoundAwayFromZero(Y - Radius * std::sin(Rad)), INT32_MIN, INT32_MAX));
  };
  int32_t X3, Y3, X4, Y4;
  Point(StartAngle, X3, Y3);
  Point(EndAngle, X4, Y4);
  GetCanvas().Arc(X - Radius, Y - Radius, X + Radius, Y + Radius, X3, Y3, X4, Y4);
}

void TCustomDrawPanel::Circle(int32_t X, int32_t Y, int32_t Radius) {
  GetCanvas().Ellipse(X - Radius, Y - Radius, X + Radius, Y + Radius);
}

void TCustomDrawPanel::ClearAndPaint() { EraseBackground(); }

// The whole stack is dropped at once, so a later PopClipRect has nothing to go back to and resets
// again.
void TCustomDrawPanel::ResetClipRect() {
  FClipStack.clear();
  TRect Area;
  GetDrawArea(Area);
  SetClipRect(0, 0, Area.Right, Area.Bottom);
}

void TCustomDrawPanel::Ellipse(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY) {
  GetCanvas().Ellipse(X - RadiusX, Y - RadiusY, X + RadiusX, Y + RadiusY);
}

void TCustomDrawPanel::FillRect(const TRect& Rect) { GetCanvas().FillRect(Rect); }

void TCustomDrawPanel::FloodFill(int32_t X, int32_t Y, TColor Color) {
  GetCanvas().FloodFill(X, Y, Color, TFillStyle::fsBorder);
}

void TCustomDrawPanel::FrameRect(const TRect& Rect) { GetCanvas().FrameRect(Rect); }

void TCustomDrawPanel::LineTo(int32_t X, int32_t Y) { GetCanvas().LineTo(X, Y); }

void TCustomDrawPanel::MoveTo(int32_t X, int32_t Y) { GetCanvas().MoveTo(X, Y); }

void TCustomDrawPanel::Polygon(std::span<const TPoint> Points, int32_t High) {
  const auto Used = PointsUpTo(Points, High);
  GetCanvas().Polygon(std::vector<TPoint>(Used.begin(), Used.end()));
}

void TCustomDrawPanel::Polyline(std::span<const TPoint> Points, int32_t High) {
  const auto Used = PointsUpTo(Points, High);
  GetCanvas().Polyline(std::vector<TPoint>(Used.begin(), Used.end()));
}

void TCustomDrawPanel::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  GetCanvas().Rectangle(Left, Top, Right, Bottom);
}

void TCustomDrawPanel::AlphaRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Alpha) {
  if (Alpha <= 0) return;
  if (Alpha >= 255) {
    Rectangle(Left, Top, Right, Bottom);
    return;
  }
  // No work bitmap beyond the size of the largest screens is made.
  const int64_t W = int64_t(Right) - Left, H = int64_t(Bottom) - Top;
  // Width and height are 64-bit because the difference of two int32_t can overflow. Empty and
  // inverted rectangles end here, and the limit makes the casts below exact.
  if (W <= 0 || H <= 0 || W > 32767 || H > 32767) return;
  QImage Work(static_cast<int>(W), static_cast<int>(H), QImage::Format_RGB32);
  if (Work.isNull()) return;
  TCanvas WorkCanvas(&Work);
  WorkCanvas.Pen() = GetPen();
  WorkCanvas.Brush() = GetBrush();
  WorkCanvas.Rectangle(0, 0, static_cast<int32_t>(W), static_cast<int32_t>(H));
  DrawBitmapAlpha(Left, Top, static_cast<int32_t>(W), static_cast<int32_t>(H), Work, 0, 0, Alpha);
}

// The top entry is the clip in force and the one below it is the one to return to. After pushing A
// and B, the first pop sets A and the second finds a single entry and resets to the draw area.
void TCustomDrawPanel::PopClipRect() {
  if (FClipStack.size() < 2) {
    ResetClipRect();
    return;
  }
  const TRect Previous = FClipStack[FClipStack.size() - 2];
  SetClipRect(Previous.Left, Previous.Top, Previous.Right, Previous.Bottom);
  FClipStack.pop_back();
}

void TCustomDrawPanel::PushClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  FClipStack.push_back({Left, Top, Right, Bottom});
  SetClipRect(Left, Top, Right, Bottom);
}

void TCustomDrawPanel::TextExtent(const std::string& Text, TSize& Size) { Size = GetCanvas().TextExtent(Text); }

// vaBottom puts the lower edge of the text at Y: a text 12 high at Y 100 is drawn from 88.
void TCustomDrawPanel::TextOut(int32_t X, int32_t Y, const std::string& Text) {
  TextOutEx(nullptr, X, Y, Text, haLeft, vaBottom);
}

void TCustomDrawPanel::TextOutAligned(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign) {
  TextOutEx(nullptr, X, Y, Text, HAlign, VAlign);
}

void TCustomDrawPanel::TextOutFont(const TFont* Font, int32_t X, int32_t Y, const std::string& Text) {
  TextOutEx(Font, X, Y, Text, haLeft, vaBottom);
}

void TCustomDrawPanel::TextOutEx(const TFont* Font, int32_t X, int32_t Y, const std::string& Text, int32_t HAlign,
                                 int32_t VAlign) {
  TCanvas& Canvas = GetCanvas();
  const TmtFontRestore SavedFont(Canvas.Font());
  const bool WasTransparent = Canvas.TransparentText();
  // A local object puts the transparency flag back on every way out, an exception included.
  struct TRestoreBackground {
    TCanvas& C;
    bool Transparent;
    ~TRestoreBackground() { C.SetTransparentText(Transparent); }
  } RestoreBackground{Canvas, WasTransparent};
  // The font has to be set before TextExtent, as the size depends on it; null keeps the canvas
  // font.
  if (Font != nullptr) Canvas.Font() = *Font;
  TSize Size;
  TextExtent(Text, Size);
  // Alignment shifts X and Y back by the text size before drawing. Centering halves in whole
  // pixels: a width of 41 moves X by 20.
  if (HAlign == haRight) X -= Size.cx;
  if (HAlign == haCenter) X -= Size.cx / 2;
  if (VAlign == vaMiddle) Y -= Size.cy / 2;
  if (VAlign == vaBottom) Y -= Size.cy;
  Canvas.SetTransparentText(true);
  Canvas.TextOut(X, Y, Text);
}

ImtRestore SavePanelBrush(TCustomDrawPanel& Panel) { return SaveBrush(Panel.GetCanvas().Brush()); }

ImtRestore SavePanelFont(TCustomDrawPanel& Panel) { return SaveFont(Panel.GetCanvas().Font()); }

ImtRestore SavePanelPen(TCustomDrawPanel& Panel) { return SavePen(Panel.GetCanvas().Pen()); }

// No restorer comes back, so the caller has to match this with PopClipRect.
void PushPanelClipRect(TCustomDrawPanel& Panel, const TRect& Rect) {
  Panel.PushClipRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
}

}  // namespace quorvel

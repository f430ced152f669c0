// The concrete draw panel: the buffer's life, the primitives over the raster kit, text
// through the program's text layout, and the front image that the screen shows.
#include "viewer/display/panels/FGDrawPanel.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>
#include <vector>

#include "viewer/display/graphics/TextLayout.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel {
namespace {

// Dash patterns of one-pixel pens, highest bit first.
constexpr uint16_t DashPattern = 0xFFC0;
constexpr uint16_t DotPattern = 0x2108;
constexpr uint16_t DashDotPattern = 0xFF18;
constexpr uint16_t DashDotDotPattern = 0xFCCC;
constexpr uint16_t AlternatePattern = 0xAAAA;

int32_t ClampToInt32(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, INT32_MIN, INT32_MAX)); }

int32_t ClampToInt32(double V) {
  if (std::isnan(V)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(V, -2147483647.0, 2147483647.0)));
}

// Labels and header texts may hold code-page bytes.
QString ToQString(const std::string& Text) { return ByteTextToQString(Text); }

}  // namespace

TFGDrawPanel::TFGDrawPanel(QWidget* Parent) : TCustomVBDrawPanel(Parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  SetCanvasImage(FBuffer.MutableImage());
  FBackground = KitColor(Color());
}

TFGDrawPanel::~TFGDrawPanel() = default;

uint32_t TFGDrawPanel::KitColor(TColor Color) const { return ToQRgb(Color) & 0xFFFFFFu; }

bool TFGDrawPanel::IsBufferReady() { return BufferReadyFlag() && !FBuffer.IsNull(); }

void TFGDrawPanel::GetBufferRect(TRect& Rect) {
  if (!IsBufferReady()) {
    Rect = {-1, -1, -1, -1};
    return;
  }
  TCustomVBDrawPanel::GetBufferRect(Rect);
}

void TFGDrawPanel::SetBounds(int32_t Left, int32_t Top, int32_t Width, int32_t Height) {
  TCustomVBDrawPanel::SetBounds(Left, Top, Width, Height);
  UpdateBuffer();
}

void TFGDrawPanel::resizeEvent(QResizeEvent*) {
  GuardCall("TFGDrawPanel", "Resize", [this] { UpdateBuffer(); });
}

void TFGDrawPanel::UpdateBuffer() {
  const QSize Size = contentsRect().size();
  const int32_t W = Size.width(), H = Size.height();
  if (W <= 0 || H <= 0) {
    // A panel collapsed to nothing has no buffer; the next positive size makes one.
    DropFrozenImage();
    FBuffer.Free();
    FFront = QImage();
    SetBufferReadyFlag(false);
    return;
  }
  if (IsBufferReady()) {
    if (W == FBuffer.Width() && H == FBuffer.Height()) return;
    // The old image is gone (the frozen one too); the owner redraws.
    DropFrozenImage();
    if (!FBuffer.Allocate(W, H)) {
      SetBufferReadyFlag(false);
      return;
    }
    Clear();
    Paint();
    return;
  }
  if (parentWidget() == nullptr || !FBuffer.Allocate(W, H)) return;
  SetBufferReadyFlag(true);
  ClearAndPaint();
}

void TFGDrawPanel::ColorChanged() {
  FBackground = KitColor(Color());
  ClearAndPaint();
}

void TFGDrawPanel::Clear() {
  if (!IsBufferReady()) return;
  FBuffer.SetColor(FBackground);
  FBuffer.FillAll();
  if (!Caption().empty()) TextOutAligned(FBuffer.MaxX() / 2, FBuffer.MaxY() / 2, Caption(), haCenter, vaMiddle);
}

void TFGDrawPanel::PaintBuffer() {
  if (!IsUpdating()) {
    Flush();
  } else if (FrozenImage() != nullptr) {
    // The screen shows the frozen image while frozen (see paintEvent).
    update();
  }
}

void TFGDrawPanel::CopyToFront(const QRect& Rect) {
  ++FFrontChanges;
  if (FFront.size() != FBuffer.Image().size()) {
    FFront = FBuffer.Image().copy();
  } else {
    FBuffer.CopyTo(FFront, Rect);
  }
  update(Rect.translated(contentsRect().topLeft()));
}

void TFGDrawPanel::FlushAll() {
  if (parentWidget() == nullptr || !IsBufferReady()) return;
  CopyToFront(FBuffer.Image().rect());
}

void TFGDrawPanel::FlushRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (parentWidget() == nullptr || !IsBufferReady()) return;
  const QRect Rect = QRect(QPoint(std::max(Left, 0), std::max(Top, 0)),
                           QPoint(std::min(Right, FBuffer.MaxX()), std::min(Bottom, FBuffer.MaxY())));
  if (Rect.isEmpty()) return;
  CopyToFront(Rect);
}

void TFGDrawPanel::paintEvent(QPaintEvent* Event) {
  GuardCall("TFGDrawPanel", "Paint", [this, Event] {
    QPainter Painter(this);
    const auto* Frozen = IsUpdating() ? dynamic_cast<const TFGDrawPanelSnapshot*>(FrozenImage()) : nullptr;
    const QImage& Shown = Frozen != nullptr ? Frozen->Buffer().Image() : FFront;
    const QRect Target(contentsRect().topLeft(), Shown.size());
    const QRegion Uncovered = QRegion(Event->rect()).subtracted(QRegion(Target));
    for (const QRect& R : Uncovered) Painter.fillRect(R, ToQColor(Color()));
    if (!Shown.isNull()) {
      const QRect Part = Event->rect().intersected(Target);
      Painter.drawImage(Part.topLeft(), Shown, Part.translated(-Target.topLeft()));
    }
  });
}

std::unique_ptr<TDrawPanelSnapshot> TFGDrawPanel::CreateSnapshot() {
  if (!IsBufferReady()) return nullptr;
  // The snapshot shares the buffer's pixels; the first drawing into the buffer while the
  // snapshot lives copies them (every write into the image detaches it). Most snapshots
  // (the frozen image, the picture of the last repaint) are replaced or dropped before the
  // buffer changes, so the copy of a whole panel is made only when a later drawing needs it.
  raster::TRasterBuffer Shared = FBuffer;
  return std::make_unique<TFGDrawPanelSnapshot>(std::move(Shared));
}

void TFGDrawPanel::RestoreSnapshot(const TDrawPanelSnapshot& Snapshot) {
  const auto* Own = dynamic_cast<const TFGDrawPanelSnapshot*>(&Snapshot);
  if (Own == nullptr || !IsBufferReady()) return;
  FBuffer.CopyFrom(Own->Buffer(), Own->Buffer().Image().rect(), 0, 0);
  Flush();
}

void TFGDrawPanel::SetClipRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (IsBufferReady()) FBuffer.SetClip(Left, Right, Top, Bottom);
}

void TFGDrawPanel::ResetClipRect() {
  TCustomVBDrawPanel::ResetClipRect();
  if (IsBufferReady()) FBuffer.ResetClip();
}

void TFGDrawPanel::GetPenPos(TPoint& Point) { Point = IsBufferReady() ? FBuffer.Cursor() : TPoint{-1, -1}; }

void TFGDrawPanel::MoveTo(int32_t X, int32_t Y) {
  // Only the kit's cursor moves, and nothing reads it while the buffer is not ready (its
  // allocation puts it back to the corner), so no test is needed on this frequent call.
  FBuffer.MoveTo(X, Y);
}

void TFGDrawPanel::LineTo(int32_t X, int32_t Y) {
  // The traces call this a few times per pixel column: no virtual call for the buffer test,
  // and the pen colour converted only when it changes.
  if (!TFGDrawPanel::IsBufferReady()) return;
  const TPen& Pen = GetPen();
  if (Pen.Color != FLinePenColor) {
    FLinePenColor = Pen.Color;
    FLineKitColor = KitColor(Pen.Color);
  }
  uint32_t C = FLineKitColor;
  switch (Pen.Mode) {
    case TPenMode::pmBlack: C = 0; break;
    case TPenMode::pmWhite: C = 0xFFFFFF; break;
    case TPenMode::pmNop: FBuffer.MoveTo(X, Y); return;
    case TPenMode::pmNotCopy: C = ~C & 0xFFFFFF; break;
    default: break;
  }
  FBuffer.SetColor(C);
  if (Pen.Width <= 1) {
    switch (Pen.Style) {
      case TPenStyle::psSolid:
      case TPenStyle::psInsideFrame:
        Pen.Mode == TPenMode::pmXor ? FBuffer.XorLineTo(X, Y) : FBuffer.LineTo(X, Y);
        break;
      case TPenStyle::psDash: FBuffer.DashedLineTo(X, Y, DashPattern); break;
      case TPenStyle::psDot: FBuffer.DashedLineTo(X, Y, DotPattern); break;
      case TPenStyle::psDashDot: FBuffer.DashedLineTo(X, Y, DashDotPattern); break;
      case TPenStyle::psDashDotDot: FBuffer.DashedLineTo(X, Y, DashDotDotPattern); break;
      case TPenStyle::psAlternate: FBuffer.DashedLineTo(X, Y, AlternatePattern); break;
      case TPenStyle::psClear: FBuffer.MoveTo(X, Y); break;
    }
    return;
  }
  // Thick lines are solid whatever the style and mode: W columns or rows for straight
  // lines, with W div 2 pixels before the line and (W - 1) div 2 after it; a filled
  // quadrilateral around a slanted segment.
  const TPoint From = FBuffer.Cursor();
  const int64_t W = Pen.Width, Half = W / 2;
  if (From.X == X || From.Y == Y) {
    for (int64_t I = 0; I < W; ++I) {
      const int64_t Shift = I - Half;
      if (From.X == X) {
        const int64_t Column = int64_t(X) + Shift;
        if (Column < INT32_MIN || Column > INT32_MAX) continue;
        FBuffer.MoveTo(static_cast<int32_t>(Column), From.Y);
        FBuffer.LineTo(static_cast<int32_t>(Column), Y);
      } else {
        const int64_t Row = int64_t(Y) + Shift;
        if (Row < INT32_MIN || Row > INT32_MAX) continue;
        FBuffer.MoveTo(From.X, static_cast<int32_t>(Row));
        FBuffer.LineTo(X, static_cast<int32_t>(Row));
      }
    }
  } else {
    const double DX = double(X) - From.X, DY = double(Y) - From.Y;
    const double Length = std::hypot(DX, DY);
    // The unit normal, towards which W div 2 pixels lie; (W - 1) div 2 lie on the other side.
    const double NX = -DY / Length, NY = DX / Length;
    const auto OtherSide = (W - 1) / 2;  // whole pixels
    const double A = double(Half), B = double(OtherSide);
    const TPoint Quad[4] = {
        {ClampToInt32(From.X + NX * A), ClampToInt32(From.Y + NY * A)},
        {ClampToInt32(X + NX * A), ClampToInt32(Y + NY * A)},
        {ClampToInt32(X - NX * B), ClampToInt32(Y - NY * B)},
        {ClampToInt32(From.X - NX * B), ClampToInt32(From.Y - NY * B)},
    };
    FBuffer.FillPolygon(Quad);
  }
  FBuffer.MoveTo(X, Y);
}

void TFGDrawPanel::Polyline(std::span<const TPoint> Points, int32_t High) {
  const auto Used = PointsUpTo(Points, High);
  if (!IsBufferReady() || Used.empty()) return;
  const TPen& Pen = GetPen();
  if (Pen.Style == TPenStyle::psSolid && Pen.Mode == TPenMode::pmCopy && Pen.Width <= 1) {
    FBuffer.SetColor(KitColor(Pen.Color));
    FBuffer.PolygonOutline(Used);
    return;
  }
  struct TRestoreCursor {
    raster::TRasterBuffer& Buffer;
    TPoint Saved;
    ~TRestoreCursor() { Buffer.MoveTo(Saved.X, Saved.Y); }
  } Restore{FBuffer, FBuffer.Cursor()};
  MoveTo(Used.front().X, Used.front().Y);
  for (size_t I = 1; I < Used.size(); ++I) LineTo(Used[I].X, Used[I].Y);
  LineTo(Used.front().X, Used.front().Y);
}

void TFGDrawPanel::Polygon(std::span<const TPoint> Points, int32_t High) {
  const auto Used = PointsUpTo(Points, High);
  if (!IsBufferReady() || Used.empty()) return;
  FBuffer.SetColor(KitColor(GetBrush().Color));
  FBuffer.FillPolygon(Used);
  if (KitColor(GetPen().Color) != KitColor(GetBrush().Color)) Polyline(Used, static_cast<int32_t>(Used.size()) - 1);
}

void TFGDrawPanel::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  if (!IsBufferReady() || Left > Right || Top > Bottom) return;
  FBuffer.SetColor(KitColor(GetBrush().Color));
  FBuffer.FillRect(Left, Right, Top, Bottom);
  const TPoint Corners[4] = {{Left, Top}, {Left, Bottom}, {Right, Bottom}, {Right, Top}};
  Polyline(Corners, 3);
}

void TFGDrawPanel::FillRect(const TRect& Rect) {
  if (!IsBufferReady() || Rect.Right < Rect.Left || Rect.Bottom < Rect.Top) return;
  FBuffer.SetColor(KitColor(GetBrush().Color));
  FBuffer.FillRect(Rect.Left, Rect.Right, Rect.Top, Rect.Bottom);
}

void TFGDrawPanel::FrameRect(const TRect& Rect) {
  if (!IsBufferReady()) return;
  FBuffer.SetColor(KitColor(GetBrush().Color));
  const TPoint Corners[4] = {
      {Rect.Left, Rect.Top}, {Rect.Right, Rect.Top}, {Rect.Right, Rect.Bottom}, {Rect.Left, Rect.Bottom}};
  FBuffer.PolygonOutline(Corners);
}

void TFGDrawPanel::FloodFill(int32_t X, int32_t Y, TColor Color) {
  if (!IsBufferReady()) return;
  FBuffer.SetColor(KitColor(Color));
  FBuffer.FloodFill(X, Y);
}

void TFGDrawPanel::Circle(int32_t X, int32_t Y, int32_t Radius) {
  if (!IsBufferReady()) return;
  FBuffer.MoveTo(X, Y);
  if (GetBrush().Style != TBrushStyle::bsClear) {
    FBuffer.SetColor(KitColor(GetBrush().Color));
    FBuffer.FillCircle(Radius);
  }
  FBuffer.SetColor(KitColor(GetPen().Color));
  FBuffer.Circle(Radius);
}

void TFGDrawPanel::Ellipse(int32_t X, int32_t Y, int32_t RadiusX, int32_t RadiusY) {
  if (!IsBufferReady()) return;
  FBuffer.MoveTo(X, Y);
  const bool Clear = GetBrush().Style == TBrushStyle::bsClear;
  if (!Clear) {
    FBuffer.SetColor(KitColor(GetBrush().Color));
    FBuffer.FillEllipse(RadiusX, RadiusY);
  }
  if (Clear || KitColor(GetPen().Color) != KitColor(GetBrush().Color)) {
    FBuffer.SetColor(KitColor(GetPen().Color));
    FBuffer.Ellipse(RadiusX, RadiusY);
  }
}

void TFGDrawPanel::Arc(int32_t X, int32_t Y, int32_t Radius, int32_t StartAngle, int32_t EndAngle) {
  if (!IsBufferReady()) return;
  FBuffer.SetColor(KitColor(GetPen().Color));
  FBuffer.MoveTo(X, Y);
  // Whole turns do not change an angle; the kit takes tenths of a degree.
  FBuffer.Arc(Radius, (StartAngle % 360) * 10, (EndAngle % 360) * 10);
}

void TFGDrawPanel::AlphaRectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom, int32_t Alpha) {
  if (Alpha <= 0) return;
  if (Alpha >= 255) {
    Rectangle(Left, Top, Right, Bottom);
    return;
  }
  if (!IsBufferReady() || Right < 0 || Bottom < 0 || Left > FBuffer.MaxX() || Top > FBuffer.MaxY()) return;
  Left = std::clamp(Left, 0, FBuffer.MaxX());
  Right = std::clamp(Right, 0, FBuffer.MaxX());
  Top = std::clamp(Top, 0, FBuffer.MaxY());
  Bottom = std::clamp(Bottom, 0, FBuffer.MaxY());
  if (Right < Left || Bottom < Top) return;
  // The rectangle in the brush colour with its border in the pen colour, blended over the
  // buffer; a clear or no-operation pen draws no border, as Rectangle would not.
  const TPen& Pen = GetPen();
  const bool Border = Pen.Style != TPenStyle::psClear && Pen.Mode != TPenMode::pmNop;
  FBuffer.BlendFramedRect(Left, Right, Top, Bottom, KitColor(GetBrush().Color), Border, KitColor(Pen.Color),
                          static_cast<uint8_t>(Alpha));
}

void TFGDrawPanel::TextExtent(const std::string& Text, TSize& Size) {
  if (!IsBufferReady()) {
    Size = {-1, -1};
    return;
  }
  Size = LayoutText(GetFont(), Text, FBuffer.MaxX()).Size;
}

void TFGDrawPanel::TextOutEx(const TFont* Font, int32_t X, int32_t Y, const std::string& Text, int32_t HAlign,
                             int32_t VAlign) {
  if (!IsBufferReady()) return;
  const TFont Used = Font != nullptr ? *Font : GetFont();
  const TTextLayout Layout = LayoutText(Used, Text, FBuffer.MaxX());
  const int32_t W = Layout.Size.cx, H = Layout.Size.cy;
  if (VAlign == vaMiddle) Y = ClampToInt32(int64_t(Y) - H / 2);
  const int64_t Left = HAlign == haRight ? int64_t(X) - W : HAlign == haCenter ? int64_t(X) - W / 2 : X;
  const int64_t Top = VAlign == vaBottom ? int64_t(Y) - H : Y;
  const QFont QtFont = ToQFont(Used);
  const uint32_t Ink = KitColor(Used.Color);
  for (size_t L = 0; L < Layout.Lines.size(); ++L) {
    for (const TTextLayoutLine::TPiece& Piece : Layout.Lines[L].Pieces) {
      FBuffer.DrawTextLine(QtFont, Ink, ClampToInt32(Left + Piece.X),
                           ClampToInt32(Top + static_cast<int64_t>(L) * Layout.LineHeight), 0, Layout.Ascent,
                           ToQString(Piece.Text));
    }
  }
  // The cursor moves to the text's right end.
  const int64_t CursorX = HAlign == haRight ? X : HAlign == haCenter ? int64_t(X) + W / 2 : int64_t(X) + W;
  FBuffer.MoveTo(ClampToInt32(CursorX), Y);
}

void TFGDrawPanel::TextOutAlignFlags(const TFont* Font, int32_t X, int32_t Y, uint32_t TextAlign,
                                     const std::string& Text) {
  TextOutAlignFlagsRotated(Font, X, Y, TextAlign, Text, 0);
}

void TFGDrawPanel::TextOutAlignFlagsRotated(const TFont* Font, int32_t X, int32_t Y, uint32_t TextAlign,
                                            const std::string& Text, int32_t Angle) {
  if (!IsBufferReady()) return;
  const TFont Used = Font != nullptr ? *Font : GetFont();
  const TSize Size = TextMeasurer().TextExtent(Used, Text);
  const int32_t Ascent = TextMeasurer().Ascent(Used);
  int32_t DX = 0;
  if ((TextAlign & TA_CENTER) == TA_CENTER) {
    DX = -(Size.cx / 2);
  } else if ((TextAlign & TA_CENTER) == TA_RIGHT) {
    DX = -Size.cx;
  }
  int32_t Baseline = Ascent;
  if ((TextAlign & TA_BASELINE) == TA_BASELINE) {
    Baseline = 0;
  } else if ((TextAlign & TA_BASELINE) == TA_BOTTOM) {
    Baseline = Ascent - Size.cy;
  }
  FBuffer.DrawTextLine(ToQFont(Used), KitColor(Used.Color), X, Y, DX, Baseline, ToQString(Text), Angle);
}

}  // namespace quorvel

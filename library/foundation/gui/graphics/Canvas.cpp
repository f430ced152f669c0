// The canvas primitives over QPainter, with the design's pixel conventions.
#include "foundation/gui/graphics/Canvas.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "foundation/AnsiCodePage.h"
#include "foundation/UTF8Detection.h"
#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel {

namespace {

// Paints shapes, text and images into the QImage behind FImage through short-lived painters, and
// measures text through a measurer that can be exchanged. The pen-drawn shapes share one path:
// SetupOf turns the pen mode into a composition mode and perhaps a forced colour, then ToQPen and
// ToQBrush build the Qt tools from it. Right and bottom edges are exclusive throughout. Thin
// outlines of polygons and rectangles are built from LineTo, which leaves out its end point, while
// FillRect, FrameRect, FloodFill and the image copies ignore the pen mode.
class TQtTextMeasurer final : public ITextMeasurer {
 public:
  TSize TextExtent(const TFont& Font, std::string_view Text) override {
    const QFontMetrics Metrics(ToQFont(Font));
    return {Metrics.horizontalAdvance(ByteTextToQString(Text)), Metrics.height()};
  }
  int32_t Ascent(const TFont& Font) override { return QFontMetrics(ToQFont(Font)).ascent(); }
};

TQtTextMeasurer QtTextMeasurer;
ITextMeasurer* InstalledMeasurer = nullptr;

QString ToQString(std::string_view Text) { return ByteTextToQString(Text); }

// How a pen mode paints: the composition mode, a colour that replaces the pen's and
// brush's (black and white modes), or nothing at all.
struct TModeSetup {
  bool Paints = true;
  QPainter::CompositionMode Composition = QPainter::CompositionMode_Source;
  std::optional<QColor> Forced;
};

// The pen is the source and the image the destination of each raster operation. Under pmXor a pen
// byte of 0xF0 over 0x3C gives 0xCC, and drawing the same again gives back 0x3C, so a shape can be
// removed by repeating it.
TModeSetup SetupOf(TPenMode Mode) {
  switch (Mode) {
    case TPenMode::pmBlack: return {true, QPainter::CompositionMode_Source, QColor(0, 0, 0)};
    case TPenMode::pmWhite: return {true, QPainter::CompositionMode_Source, QColor(255, 255, 255)};
    case TPenMode::pmNop: return {false, QPainter::CompositionMode_Source, std::nullopt};
    case TPenMode::pmNot: return {true, QPainter::RasterOp_NotDestination, std::nullopt};
    case TPenMode::pmCopy: return {true, QPainter::CompositionMode_Source, std::nullopt};
    case TPenMode::pmNotCopy: return {true, QPainter::RasterOp_NotSource, std::nullopt};
    case TPenMode::pmMergePenNot: return {true, QPainter::RasterOp_SourceOrNotDestination, std::nullopt};
    case TPenMode::pmMaskPenNot: return {true, QPainter::RasterOp_SourceAndNotDestination, std::nullopt};
    case TPenMode::pmMergeNotPen: return {true, QPainter::RasterOp_NotSourceOrDestination, std::nullopt};
    case TPenMode::pmMaskNotPen: return {true, QPainter::RasterOp_NotSourceAndDestination, std::nullopt};
    case TPenMode::pmMerge: return {true, QPainter::RasterOp_SourceOrDestination, std::nullopt};
    // The negated modes are written with negated operands: not (S or D) equals (not S) and (not
    // D). pmNotMask and pmNotXor are turned round in the same way.
    case TPenMode::pmNotMerge: return {true, QPainter::RasterOp_NotSourceAndNotDestination, std::nullopt};
    case TPenMode::pmMask: return {true, QPainter::RasterOp_SourceAndDestination, std::nullopt};
    case TPenMode::pmNotMask: return {true, QPainter::RasterOp_NotSourceOrNotDestination, std::nullopt};
    case TPenMode::pmXor: return {true, QPainter::RasterOp_SourceXorDestination, std::nullopt};
    case TPenMode::pmNotXor: return {true, QPainter::RasterOp_NotSourceXorDestination, std::nullopt};
  }
  return {};
}

// Widths of 0 and below count as one pixel too.
bool IsCosmetic(const TPen& Pen) { return Pen.Width <= 1; }

// The Qt pen of a design pen: one pixel wide pens keep their dash pattern (in pixels, no
// caps, so dashes keep their length); wider pens draw solid with round ends and joins.
QPen ToQPen(const TPen& Pen, const TModeSetup& Setup) {
  // A forced colour is taken before the pen's own is looked at, so a black or white mode draws
  // even if Pen.Color has no valid colour. A psClear pen still draws nothing.
  const QColor Color = Setup.Forced ? *Setup.Forced : ToQColor(Pen.Color);
  if (Pen.Style == TPenStyle::psClear || !Color.isValid()) return QPen(Qt::NoPen);
  QPen Result(Color);
  if (!IsCosmetic(Pen)) {
    Result.setWidth(Pen.Width);
    Result.setCapStyle(Qt::RoundCap);
    Result.setJoinStyle(Qt::RoundJoin);
    return Result;
  }
  // Width 0 is Qt's cosmetic pen, one pixel wide under any transformation, so the numbers of the
  // patterns below are pixels.
  Result.setWidth(0);
  Result.setCapStyle(Qt::SquareCap);
  QList<qreal> Pattern;
  switch (Pen.Style) {
    case TPenStyle::psDash: Pattern = {18, 6}; break;
    case TPenStyle::psDot: Pattern = {3, 3}; break;
    // 9 on, 6 off, 3 on, 6 off: the pattern repeats every 24 pixels.
    case TPenStyle::psDashDot: Pattern = {9, 6, 3, 6}; break;
    case TPenStyle::psDashDotDot: Pattern = {9, 3, 3, 3, 3, 3}; break;
    case TPenStyle::psAlternate: Pattern = {1, 1}; break;
    default: break;
  }
  if (!Pattern.isEmpty()) {
    Result.setCapStyle(Qt::FlatCap);
    Result.setDashPattern(Pattern);
  }
  return Result;
}

QBrush ToQBrush(const TBrush& Brush, const std::optional<QColor>& Forced) {
  const QColor Color = Forced ? *Forced : ToQColor(Brush.Color);
  if (!Color.isValid()) return QBrush(Qt::NoBrush);
  switch (Brush.Style) {
    case TBrushStyle::bsSolid: return QBrush(Color, Qt::SolidPattern);
    case TBrushStyle::bsClear: return QBrush(Qt::NoBrush);
    case TBrushStyle::bsHorizontal: return QBrush(Color, Qt::HorPattern);
    case TBrushStyle::bsVertical: return QBrush(Color, Qt::VerPattern);
    case TBrushStyle::bsFDiagonal: return QBrush(Color, Qt::FDiagPattern);
    case TBrushStyle::bsBDiagonal: return QBrush(Color, Qt::BDiagPattern);
    case TBrushStyle::bsCross: return QBrush(Color, Qt::CrossPattern);
    case TBrushStyle::bsDiagCross: return QBrush(Color, Qt::DiagCrossPattern);
  }
  return QBrush(Qt::NoBrush);
}

void Normalize(int32_t& Low, int32_t& High) {
  if (High < Low) std::swap(Low, High);
}

// A QRect of the pixels Left .. Right - 1, Top .. Bottom - 1 (in 64 bits, so that extreme
// corners cannot overflow the width).
QRect ExclusiveRect(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  // From -2000000000 to 2000000000 the width is 4000000000, which is cut to INT32_MAX. Corners in
  // the wrong order give a negative size, which becomes 0 and so an empty rectangle.
  const int64_t W = static_cast<int64_t>(Right) - Left;
  const int64_t H = static_cast<int64_t>(Bottom) - Top;
  return QRect(Left, Top, static_cast<int>(std::clamp<int64_t>(W, 0, INT32_MAX)),
               static_cast<int>(std::clamp<int64_t>(H, 0, INT32_MAX)));
}

double RayAngle(double CX, double CY, int32_t X, int32_t Y) {
  // Y grows downwards in the image, so it is negated to make angles run counter-clockwise from
  // three o'clock, as Qt's arcs do. A point straight above the centre gives 90.
  return std::atan2(-(Y - CY), X - CX) * 180.0 / std::numbers::pi;
}

// FillScanLines addresses pixels as QRgb values, which fits only these layouts; FloodFill converts
// the others first.
bool Is32Bit(QImage::Format Format) {
  return Format == QImage::Format_RGB32 || Format == QImage::Format_ARGB32 ||
         Format == QImage::Format_ARGB32_Premultiplied;
}

// Scan-line flood fill over 32-bit pixels, comparing colours without the fourth byte.
void FillScanLines(QImage& Image, int32_t X, int32_t Y, QRgb Target, bool Border, QRgb Fill) {
  const int32_t W = Image.width();
  const int32_t H = Image.height();
  const auto Rgb = [](QRgb P) { return P & 0x00FFFFFFu; };
  const QRgb TargetRgb = Rgb(Target);
  const QRgb FillRgb = Rgb(Fill);
  const auto At = [&](int32_t PX, int32_t PY) -> QRgb& { return reinterpret_cast<QRgb*>(Image.scanLine(PY))[PX]; };
  const auto Fillable = [&](int32_t PX, int32_t PY) {
    const QRgb P = Rgb(At(PX, PY));
    if (P == FillRgb) return false;  // already filled (or of the fill colour: never revisited)
    // With Border set, the fill runs up to pixels of the target colour; otherwise it covers just
    // the connected pixels that have that colour.
    return Border ? P != TargetRgb : P == TargetRgb;
  };
  if (!Fillable(X, Y)) return;
  // Seeds wait on a heap-allocated stack instead of in recursive calls, so a large area cannot
  // exhaust the call stack.
  std::vector<std::pair<int32_t, int32_t>> Stack{{X, Y}};
  while (!Stack.empty()) {
    auto [SX, SY] = Stack.back();
    Stack.pop_back();
    // Another run may have filled this seed since it was pushed.
    if (!Fillable(SX, SY)) continue;
    int32_t L = SX;
    while (L > 0 && Fillable(L - 1, SY)) --L;
    int32_t R = SX;
    while (R + 1 < W && Fillable(R + 1, SY)) ++R;
    // The top byte of each pixel is kept; only the colour changes.
    for (int32_t PX = L; PX <= R; ++PX) At(PX, SY) = (At(PX, SY) & 0xFF000000u) | FillRgb;
    for (int32_t NY : {SY - 1, SY + 1}) {
      if (NY < 0 || NY >= H) continue;
      bool InRun = false;
      for (int32_t PX = L; PX <= R; ++PX) {
        const bool F = Fillable(PX, NY);
        // One seed for each unbroken run is enough, since the run is widened when the seed is
        // popped. If 2 .. 9 was filled and only pixel 5 of the next row blocks, the seeds are 2
        // and 6.
        if (F && !InRun) Stack.emplace_back(PX, NY);
        InRun = F;
      }
    }
  }
}

}  // namespace

QString ByteTextToQString(std::string_view Text) {
  // The whole text is checked before anything is converted, so one string never mixes two
  // encodings. A text that ends in the single byte 0xE9 is not well-formed UTF-8 and is read in
  // the code page from its first byte on; plain ASCII passes as UTF-8.
  for (size_t I = 0; I < Text.size();) {
    char32_t CodePoint = 0;
    const size_t Length = DecodeUTF8Char(Text, I, CodePoint);
    // A byte that starts no well-formed sequence: the whole text is in the code page.
    if (Length == 0) return QString::fromStdU16String(AnsiToWideString(Text));
    I += Length;
  }
  return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// The measurer is not owned and must live until another call replaces it. Null brings the Qt
// measurer back.
void SetTextMeasurer(ITextMeasurer* Measurer) { InstalledMeasurer = Measurer; }

ITextMeasurer& TextMeasurer() { return InstalledMeasurer != nullptr ? *InstalledMeasurer : QtTextMeasurer; }

void TCanvas::LineTo(int32_t X, int32_t Y) {
  const TPoint From = FPenPos;
  // The pen moves even if nothing is drawn, because the next LineTo starts from here.
  FPenPos = {X, Y};
  if (!CanDraw() || From == FPenPos) return;
  const TModeSetup Setup = SetupOf(FPen.Mode);
  if (!Setup.Paints) return;
  const QPen QtPen = ToQPen(FPen, Setup);
  if (QtPen.style() == Qt::NoPen) return;
  // Qt draws both end points of a thin line; the last one is put back afterwards.
  const bool RestoreEnd = IsCosmetic(FPen) && FImage->valid(X, Y);
  // A line from (0, 0) to (5, 0) covers pixels 0 .. 5 in Qt; giving pixel 5 its old colour back
  // leaves 0 .. 4. Joined lines thus paint a shared corner once, which matters in modes such as
  // pmXor. An end outside the image has no pixel to save.
  const QColor End = RestoreEnd ? FImage->pixelColor(X, Y) : QColor();
  {
    // The block ends the painter before the pixel is written to the image directly.
    QPainter Painter(FImage);
    Painter.setCompositionMode(Setup.Composition);
    Painter.setPen(QtPen);
    Painter.drawLine(From.X, From.Y, X, Y);
  }
  if (RestoreEnd) FImage->setPixelColor(X, Y, End);
}

void TCanvas::Polyline(const std::vector<TPoint>& Points) {
  if (Points.empty()) return;
  // LineTo moves the pen, so its position is put back at the end. The last point stays unpainted,
  // as with a single line, and a dash pattern starts anew at each segment.
  const TPoint Saved = FPenPos;
  MoveTo(Points[0].X, Points[0].Y);
  for (size_t I = 1; I < Points.size(); ++I) LineTo(Points[I].X, Points[I].Y);
  FPenPos = Saved;
}

void TCanvas::Polygon(const std::vector<TPoint>& Points) {
  if (!CanDraw() || Points.size() < 2) return;
  const TModeSetup Setup = SetupOf(FPen.Mode);
  if (!Setup.Paints) return;
  QPolygon Shape;
  for (const TPoint& P : Points) Shape << QPoint(P.X, P.Y);
  {
    // The inside is filled first, without a pen, so that the outline lies on top. The block ends
    // this painter because an image takes only one active painter, and LineTo opens its own.
    QPainter Painter(FImage);
    Painter.setCompositionMode(Setup.Composition);
    Painter.setPen(Qt::NoPen);
    Painter.setBrush(ToQBrush(FBrush, Setup.Forced));
    if (Painter.brush().style() != Qt::NoBrush) Painter.drawPolygon(Shape, Qt::OddEvenFill);
  }
  // Repeating the first point closes the outline: the end pixel that each line leaves out is the
  // start of the next one.
  std::vector<TPoint> Closed = Points;
  Closed.push_back(Points.front());
  if (IsCosmetic(FPen)) {
    Polyline(Closed);
    return;
  }
  QPainter Painter(FImage);
  Painter.setCompositionMode(Setup.Composition);
  Painter.setPen(ToQPen(FPen, Setup));
  // This painter has no brush set, so only the outline is drawn.
  Painter.drawPolygon(Shape);
}

void TCanvas::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  Normalize(Left, Right);
  Normalize(Top, Bottom);
  if (!CanDraw() || Right == Left || Bottom == Top) return;
  const TModeSetup Setup = SetupOf(FPen.Mode);
  if (!Setup.Paints) return;
  const QPen QtPen = ToQPen(FPen, Setup);
  const QBrush QtBrush = ToQBrush(FBrush, Setup.Forced);
  const bool Outline = QtPen.style() != Qt::NoPen;
  // Rectangle(0, 0, 10, 10) with an outline fills pixels 1 .. 8 and leaves 0 and 9 to the pen;
  // without an outline it fills 0 .. 9.
  if (QtBrush.style() != Qt::NoBrush) {
    // The interior lies inside the outline, so that no pixel is painted twice.
    const QRect Interior =
        Outline ? ExclusiveRect(Left + 1, Top + 1, Right - 1, Bottom - 1) : ExclusiveRect(Left, Top, Right, Bottom);
    if (!Interior.isEmpty()) {
      QPainter Painter(FImage);
      Painter.setCompositionMode(Setup.Composition);
      Painter.fillRect(Interior, QtBrush);
    }
  }
  if (!Outline) return;
  if (IsCosmetic(FPen)) {
    Polyline({{Left, Top}, {Right - 1, Top}, {Right - 1, Bottom - 1}, {Left, Bottom - 1}, {Left, Top}});
    return;
  }
  QPainter Painter(FImage);
  Painter.setCompositionMode(Setup.Composition);
  QPen Wide = QtPen;
  // ToQPen gives wide pens round joins; a mitre keeps the rectangle's corners square.
  Wide.setJoinStyle(Qt::MiterJoin);
  Painter.setPen(Wide);
  // The half pixels put the pen's middle on the centres of the edge pixels: corners 0 and 10 give
  // a frame from 0.5 to 9.5.
  Painter.drawRect(QRectF(Left + 0.5, Top + 0.5, Right - Left - 1.0, Bottom - Top - 1.0));
}

void TCanvas::FillRect(const TRect& Rect) {
  int32_t L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  Normalize(L, R);
  Normalize(T, B);
  const QRect Area = ExclusiveRect(L, T, R, B);
  if (!CanDraw() || Area.isEmpty()) return;
  // No colour is forced here: the brush alone decides, whatever the pen mode is.
  const QBrush QtBrush = ToQBrush(FBrush, std::nullopt);
  if (QtBrush.style() == Qt::NoBrush) return;
  QPainter Painter(FImage);
  Painter.setCompositionMode(QPainter::CompositionMode_Source);
  Painter.fillRect(Area, QtBrush);
}

void TCanvas::FrameRect(const TRect& Rect) {
  int32_t L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
  Normalize(L, R);
  Normalize(T, B);
  if (!CanDraw() || R == L || B == T) return;
  // Just the brush's colour is used, so a brush with style bsClear still draws the frame.
  const QColor Color = ToQColor(FBrush.Color);
  if (!Color.isValid()) return;
  QPainter Painter(FImage);
  Painter.setCompositionMode(QPainter::CompositionMode_Source);
  // Four strips, each one pixel thick. They overlap in the corners, which does no harm because
  // source mode replaces pixels instead of combining them.
  Painter.fillRect(ExclusiveRect(L, T, R, T + 1), Color);
  Painter.fillRect(ExclusiveRect(L, B - 1, R, B), Color);
  Painter.fillRect(ExclusiveRect(L, T, L + 1, B), Color);
  Painter.fillRect(ExclusiveRect(R - 1, T, R, B), Color);
}

void TCanvas::Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  Normalize(Left, Right);
  Normalize(Top, Bottom);
  if (!CanDraw() || Right - Left < 2 || Bottom - Top < 2) return;
  const TModeSetup Setup = SetupOf(FPen.Mode);
  if (!Setup.Paints) return;
  QPainter Painter(FImage);
  Painter.setCompositionMode(Setup.Composition);
  Painter.setPen(ToQPen(FPen, Setup));
  Painter.setBrush(ToQBrush(FBrush, Setup.Forced));
  // A one-pixel outline reaches one pixel beyond the size given to Qt, hence the - 1: corners 0
  // and 10 give a size of 9 that touches pixels 0 .. 9.
  Painter.drawEllipse(QRect(Left, Top, Right - Left - 1, Bottom - Top - 1));
}

void TCanvas::Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4) {
  Normalize(X1, X2);
  Normalize(Y1, Y2);
  if (!CanDraw() || X2 - X1 < 2 || Y2 - Y1 < 2) return;
  const TModeSetup Setup = SetupOf(FPen.Mode);
  if (!Setup.Paints) return;
  const QRect Box(X1, Y1, X2 - X1 - 1, Y2 - Y1 - 1);
  // The centre lies between the first and the last pixel: X1 = 0 and X2 = 10 give 4.5.
  const double CX = (X1 + X2 - 1) / 2.0;
  const double CY = (Y1 + Y2 - 1) / 2.0;
  const double Start = RayAngle(CX, CY, X3, Y3);
  // The arc runs counter-clockwise from the ray through (X3, Y3) to the one through (X4, Y4). A
  // start of 90 and an end of 0 give -90, which the loop turns into 270; equal angles give the
  // full 360.
  double Span = RayAngle(CX, CY, X4, Y4) - Start;
  while (Span <= 0) Span += 360;
  QPainter Painter(FImage);
  Painter.setCompositionMode(Setup.Composition);
  Painter.setPen(ToQPen(FPen, Setup));
  // Qt counts arc angles in sixteenths of a degree, so 90 degrees become 1440.
  Painter.drawArc(Box, static_cast<int>(std::lround(Start * 16)), static_cast<int>(std::lround(Span * 16)));
}

void TCanvas::FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle FillStyle) {
  if (!CanDraw() || !FImage->valid(X, Y)) return;
  const QColor Fill = ToQColor(FBrush.Color);
  // Any style but bsClear fills with the plain brush colour; hatch patterns are not used here.
  if (FBrush.Style == TBrushStyle::bsClear || !Fill.isValid()) return;
  const bool Border = FillStyle == TFillStyle::fsBorder;
  if (Is32Bit(FImage->format())) {
    FillScanLines(*FImage, X, Y, ToQRgb(Color), Border, Fill.rgb());
    return;
  }
  // The fill works on a 32-bit copy, and the result is converted back so that the image keeps its
  // pixel format.
  QImage Work = FImage->convertToFormat(QImage::Format_RGB32);
  FillScanLines(Work, X, Y, ToQRgb(Color), Border, Fill.rgb());
  *FImage = Work.convertToFormat(FImage->format());
}

void TCanvas::TextOut(int32_t X, int32_t Y, std::string_view Text) {
  if (!CanDraw() || Text.empty()) return;
  const QFont QtFont = ToQFont(FFont);
  const QString S = ToQString(Text);
  const QFontMetrics Metrics(QtFont);
  QPainter Painter(FImage);
  // With the origin at the text's top left corner, the rotation below turns the text about that
  // point.
  Painter.translate(X, Y);
  // Orientation is in tenths of a degree, counter-clockwise, while Qt rotates clockwise: 900
  // becomes -90 and the text runs upwards.
  if (FFont.Orientation != 0) Painter.rotate(-FFont.Orientation / 10.0);
  const QColor Background = ToQColor(FBrush.Color);
  if (!FTransparentText && FBrush.Style != TBrushStyle::bsClear && Background.isValid()) {
    Painter.fillRect(QRect(0, 0, Metrics.horizontalAdvance(S), Metrics.height()), Background);
  }
  Painter.setFont(QtFont);
  const QColor TextColor = ToQColor(FFont.Color);
  Painter.setPen(TextColor.isValid() ? TextColor : QColor(0, 0, 0));
  // Y names the top of the text but drawText expects the baseline, hence the ascent.
  Painter.drawText(0, Metrics.ascent(), S);
}

void TCanvas::TextRect(const TRect& Rect, int32_t X, int32_t Y, std::string_view Text) {
  if (!CanDraw()) return;
  // Corners in the wrong order are not swapped as they are for the shapes: they give an empty clip
  // and nothing is drawn.
  const QRect Clip = ExclusiveRect(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
  if (Clip.isEmpty()) return;
  const QFont QtFont = ToQFont(FFont);
  QPainter Painter(FImage);
  Painter.setClipRect(Clip);
  const QColor Background = ToQColor(FBrush.Color);
  if (!FTransparentText && FBrush.Style != TBrushStyle::bsClear && Background.isValid()) {
    // Fills the whole clip and not just the space behind the text, and does so for an empty Text
    // too.
    Painter.fillRect(Clip, Background);
  }
  if (Text.empty()) return;
  Painter.setFont(QtFont);
  const QColor TextColor = ToQColor(FFont.Color);
  Painter.setPen(TextColor.isValid() ? TextColor : QColor(0, 0, 0));
  Painter.drawText(X, Y + QFontMetrics(QtFont).ascent(), ToQString(Text));
}

TSize TCanvas::TextExtent(std::string_view Text) const { return TextMeasurer().TextExtent(FFont, Text); }

TColor TCanvas::GetPixel(int32_t X, int32_t Y) const {
  // CLR_INVALID also answers for a point outside the image.
  if (!CanDraw() || !FImage->valid(X, Y)) return CLR_INVALID;
  return FromQColor(FImage->pixelColor(X, Y));
}

void TCanvas::SetPixel(int32_t X, int32_t Y, TColor Color) {
  const QColor C = ToQColor(Color);
  if (!CanDraw() || !FImage->valid(X, Y) || !C.isValid()) return;
  FImage->setPixelColor(X, Y, C);
}

void TCanvas::Draw(int32_t X, int32_t Y, const QImage& Source) {
  if (!CanDraw() || Source.isNull()) return;
  QPainter Painter(FImage);
  // Source mode copies the alpha values as well, so transparent pixels of Source replace what was
  // there instead of letting it show through.
  Painter.setCompositionMode(QPainter::CompositionMode_Source);
  Painter.drawImage(X, Y, Source);
}

void TCanvas::CopyRect(const TRect& Dest, const QImage& Source, const TRect& SourceRect) {
  if (!CanDraw() || Source.isNull()) return;
  const QRect To = ExclusiveRect(Dest.Left, Dest.Top, Dest.Right, Dest.Bottom);
  const QRect From = ExclusiveRect(SourceRect.Left, SourceRect.Top, SourceRect.Right, SourceRect.Bottom);
  if (To.isEmpty() || From.isEmpty()) return;
  QPainter Painter(FImage);
  Painter.setCompositionMode(QPainter::CompositionMode_Source);
  // The source part is scaled if the two sizes differ. Reversed corners have already been dropped
  // as empty, so they do not mirror the image.
  Painter.drawImage(To, Source, From);
}

}  // namespace quorvel

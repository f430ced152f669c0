// The buffer's QPainter shapes and text: filled polygons, circles, ellipses, arcs and
// text, all with antialiasing off. Each call makes and ends its own painter.
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <vector>

#include "platform/raster/RasterBuffer.h"

namespace quorvel::raster {
namespace {

QColor ColorOf(uint32_t Rgb) { return QColor::fromRgb(0xFF000000u | Rgb); }

// Text is drawn aliased, turned or not: only the text colour reaches the buffer.
void PrepareText(QPainter& P, QFont Font, uint32_t Rgb) {
  Font.setStyleStrategy(QFont::StyleStrategy(Font.styleStrategy() | QFont::NoAntialias));
  P.setRenderHint(QPainter::TextAntialiasing, false);
  P.setFont(Font);
  P.setPen(ColorOf(Rgb));
}

void Prepare(QPainter& P, const TClipBox& Clip) {
  P.setRenderHint(QPainter::Antialiasing, false);
  P.setRenderHint(QPainter::TextAntialiasing, false);
  P.setClipRect(QRect(QPoint(Clip.MinX, Clip.MinY), QPoint(Clip.MaxX, Clip.MaxY)));
}

// The polygon through the centres of the points' pixels, cut to an axis-parallel box
// (Sutherland-Hodgman) so that the painter never sees coordinates far beyond the buffer;
// inside the box the even-odd fill is unchanged. The painter fills the pixels whose
// centres lie inside, which meets the outline's pixels without a gap.
QPolygonF CutToBox(std::span<const TPoint> Points, const QRectF& Box) {
  std::vector<QPointF> Poly;
  Poly.reserve(Points.size());
  for (const TPoint& P : Points) Poly.emplace_back(P.X + 0.5, P.Y + 0.5);
  const auto CutEdge = [&Poly](auto Inside, auto Cross) {
    std::vector<QPointF> Out;
    for (size_t I = 0; I < Poly.size(); ++I) {
      const QPointF& A = Poly[I];
      const QPointF& B = Poly[(I + 1) % Poly.size()];
      const bool AIn = Inside(A);
      const bool BIn = Inside(B);
      if (AIn) Out.push_back(A);
      if (AIn != BIn) Out.push_back(Cross(A, B));
    }
    Poly = std::move(Out);
  };
  const auto AtX = [](const QPointF& A, const QPointF& B, double X) {
    return QPointF(X, A.y() + (B.y() - A.y()) * (X - A.x()) / (B.x() - A.x()));
  };
  const auto AtY = [](const QPointF& A, const QPointF& B, double Y) {
    return QPointF(A.x() + (B.x() - A.x()) * (Y - A.y()) / (B.y() - A.y()), Y);
  };
  const double L = Box.left(), R = Box.right(), T = Box.top(), Bm = Box.bottom();
  CutEdge([L](const QPointF& P) { return P.x() >= L; },
          [&](const QPointF& A, const QPointF& B) { return AtX(A, B, L); });
  CutEdge([R](const QPointF& P) { return P.x() <= R; },
          [&](const QPointF& A, const QPointF& B) { return AtX(A, B, R); });
  CutEdge([T](const QPointF& P) { return P.y() >= T; },
          [&](const QPointF& A, const QPointF& B) { return AtY(A, B, T); });
  CutEdge([Bm](const QPointF& P) { return P.y() <= Bm; },
          [&](const QPointF& A, const QPointF& B) { return AtY(A, B, Bm); });
  return QPolygonF(QList<QPointF>(Poly.begin(), Poly.end()));
}

// Tenths of a degree into 0 .. 3599.
int32_t Tenths(int32_t Angle) { return ((Angle % 3600) + 3600) % 3600; }

}  // namespace

void TRasterBuffer::FillPolygon(std::span<const TPoint> Points) {
  if (IsNull() || Points.empty() || FClip.Empty()) return;
  if (Points.size() >= 3) {
    const QRectF Box(QPointF(FClip.MinX - 2.0, FClip.MinY - 2.0), QPointF(FClip.MaxX + 3.0, FClip.MaxY + 3.0));
    const QPolygonF Cut = CutToBox(Points, Box);
    if (Cut.size() >= 3) {
      QPainter P(&FImage);
      Prepare(P, FClip);
      P.setPen(Qt::NoPen);
      P.setBrush(ColorOf(FColor));
      P.drawPolygon(Cut, Qt::OddEvenFill);
    }
  }
  PolygonOutline(Points);
}

bool TRasterBuffer::ShapeMissesClip(int32_t RadiusX, int32_t RadiusY) const {
  return IsNull() || FClip.Empty() || RadiusX < 0 || RadiusY < 0 || int64_t(FCursor.X) + RadiusX < FClip.MinX ||
         int64_t(FCursor.X) - RadiusX > FClip.MaxX || int64_t(FCursor.Y) + RadiusY < FClip.MinY ||
         int64_t(FCursor.Y) - RadiusY > FClip.MaxY;
}

void TRasterBuffer::StrokeShape(const QPainterPath& Path) {
  QPainter P(&FImage);
  Prepare(P, FClip);
  P.setPen(QPen(ColorOf(FColor), 0));
  P.setBrush(Qt::NoBrush);
  P.drawPath(Path);
}

void TRasterBuffer::FillShape(const QPainterPath& Path, bool Outline) {
  QPainter P(&FImage);
  Prepare(P, FClip);
  P.setPen(Qt::NoPen);
  P.setBrush(ColorOf(FColor));
  P.drawPath(Path);
  if (Outline) {
    P.setPen(QPen(ColorOf(FColor), 0));
    P.setBrush(Qt::NoBrush);
    P.drawPath(Path);
  }
}

void TRasterBuffer::Ellipse(int32_t RadiusX, int32_t RadiusY) {
  if (ShapeMissesClip(RadiusX, RadiusY)) return;
  const TPoint C = FCursor;
  if (RadiusX == 0 || RadiusY == 0) {
    // A flat ellipse is the segment between its ends.
    MoveTo(C.X - RadiusX, C.Y - RadiusY);
    LineTo(C.X + RadiusX, C.Y + RadiusY);
    FCursor = C;
    return;
  }
  QPainterPath Path;
  // The outline's pixels then run from X - RadiusX to X + RadiusX, Y - RadiusY to Y + RadiusY.
  Path.addEllipse(QRectF(double(C.X) - RadiusX, double(C.Y) - RadiusY, 2.0 * RadiusX, 2.0 * RadiusY));
  StrokeShape(Path);
}

void TRasterBuffer::FillEllipse(int32_t RadiusX, int32_t RadiusY) {
  if (ShapeMissesClip(RadiusX, RadiusY)) return;
  if (RadiusX == 0 || RadiusY == 0) {
    Ellipse(RadiusX, RadiusY);
    return;
  }
  // The inside is the ellipse around the pixel's corner point; with the outline on top it
  // covers every pixel within the outline and none beyond it.
  QPainterPath Inside;
  Inside.addEllipse(QPointF(FCursor.X, FCursor.Y), RadiusX, RadiusY);
  FillShape(Inside, false);
  Ellipse(RadiusX, RadiusY);
}

void TRasterBuffer::Circle(int32_t Radius) { Ellipse(Radius, Radius); }

void TRasterBuffer::FillCircle(int32_t Radius) { FillEllipse(Radius, Radius); }

void TRasterBuffer::Arc(int32_t Radius, int32_t StartAngle, int32_t EndAngle) {
  if (ShapeMissesClip(Radius, Radius)) return;
  if (Radius == 0) {
    Ellipse(0, 0);
    return;
  }
  const int32_t Start = Tenths(StartAngle);
  int32_t Span = Tenths(EndAngle - Start);
  if (Span == 0) Span = 3600;
  const QRectF Box(double(FCursor.X) - Radius, double(FCursor.Y) - Radius, 2.0 * Radius, 2.0 * Radius);
  QPainterPath Path;
  Path.arcMoveTo(Box, Start / 10.0);
  Path.arcTo(Box, Start / 10.0, Span / 10.0);
  StrokeShape(Path);
}

void TRasterBuffer::DrawTextLine(const QFont& Font, uint32_t Rgb, int32_t X, int32_t Y, int32_t DX, int32_t Baseline,
                                 const QString& Text, int32_t Angle) {
  if (IsNull() || Text.isEmpty()) return;
  QPainter P(&FImage);
  PrepareText(P, Font, Rgb);
  P.translate(X, Y);
  if (Tenths(Angle) != 0) P.rotate(-Angle / 10.0);
  P.drawText(QPointF(DX, Baseline), Text);
}

}  // namespace quorvel::raster

// Drawing prepared primitives with QPainter.
#include "platform/report/ReportRenderer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QPolygonF>

#include "foundation/gui/graphics/ColorConversion.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/gui/graphics/Graphics.h"
#include "platform/report/ReportQtMeasurer.h"

namespace quorvel {

namespace {

QRectF ToQRect(const TReportRect& Rect) { return {Rect.Left, Rect.Top, Rect.Width, Rect.Height}; }

QPen ReportPen(TColor Color, double Width) {
  QPen Pen(ToQColor(Color));
  Pen.setWidthF(Width <= 0 ? 1 : Width);
  Pen.setCapStyle(Qt::FlatCap);
  return Pen;
}

}  // namespace

const QImage& TReportRenderer::ImageOf(const std::shared_ptr<const IReportImage>& Image) {
  static const QImage None;
  if (Image == nullptr) return None;
  if (const auto* Own = dynamic_cast<const TQtReportImage*>(Image.get())) return Own->Image();
  const auto Found = FDecoded.find(Image.get());
  if (Found != FDecoded.end()) return Found->second;
  QImage Decoded;
  if (const auto* Png = dynamic_cast<const TReportPngImage*>(Image.get())) {
    QByteArray Bytes(Png->Bytes().data(), static_cast<qsizetype>(Png->Bytes().size()));
    QBuffer Buffer(&Bytes);
    QImageReader Reader(&Buffer, "png");
    Reader.setAllocationLimit(static_cast<int>(MaxReportImageBytes / (int64_t{1024} * 1024)));
    // A failed read may leave an image of the right size whose pixels were never written: draw nothing then.
    if (!Reader.read(&Decoded)) {
      ApplicationLog().LogMessage("A report picture could not be decoded: " + Reader.errorString().toStdString(),
                                  lcException);
      Decoded = QImage();
    }
  }
  FKeep[Image.get()] = Image;
  return FDecoded.emplace(Image.get(), std::move(Decoded)).first->second;
}

void TReportRenderer::DrawPage(QPainter& Painter, const TPreparedPage& Page, double DotsPerInch, double Zoom) {
  Painter.save();
  Painter.scale(DotsPerInch / 96 * Zoom, DotsPerInch / 96 * Zoom);
  Painter.setRenderHint(QPainter::Antialiasing, true);
  Painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
  Painter.setRenderHint(QPainter::LosslessImageRendering, true);
  for (const auto& Item : Page.Items) {
    switch (Item.Kind) {
      case TPreparedKind::pkText: {
        Painter.setFont(ToQFont(ReportFontToFont(Item.Font)));
        Painter.setPen(ToQColor(Item.Color));
        Painter.drawText(QPointF(Item.Rect.Left, Item.Baseline), QString::fromStdString(Item.Text));
        break;
      }
      case TPreparedKind::pkLine:
        Painter.setPen(ReportPen(Item.Color, Item.LineWidth));
        Painter.drawLine(QPointF(Item.Rect.Left, Item.Rect.Top), QPointF(Item.Rect.Right(), Item.Rect.Bottom()));
        break;
      case TPreparedKind::pkFrame:
        Painter.setPen(ReportPen(Item.Color, Item.LineWidth));
        Painter.setBrush(Qt::NoBrush);
        Painter.drawRect(ToQRect(Item.Rect));
        break;
      case TPreparedKind::pkFill: Painter.fillRect(ToQRect(Item.Rect), ToQColor(Item.Color)); break;
      case TPreparedKind::pkImage: {
        const QImage& Image = ImageOf(Item.Image);
        if (!Image.isNull()) Painter.drawImage(ToQRect(Item.Rect), Image);
        break;
      }
      case TPreparedKind::pkPolyline: {
        QPolygonF Points;
        for (const auto& Point : Item.Points) Points << QPointF(Point.X, Point.Y);
        Painter.setPen(ReportPen(Item.Color, Item.LineWidth));
        Painter.drawPolyline(Points);
        break;
      }
    }
  }
  Painter.restore();
}

}  // namespace quorvel

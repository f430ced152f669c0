// Drawing prepared primitives with QPainter.
#include "platform/report/ReportRenderer.h"

#include <QBuffer>
#include <QImageReader>
#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <cmath>

#include "foundation/gui/graphics/ColorConversion.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/gui/graphics/Graphics.h"
#include "platform/report/ReportQtMeasurer.h"

namespace quorvel {

namespace {

// Paints the primitives of a prepared page in their list order, so later items cover earlier ones.
// DrawPage scales the painter once and then works in page units, while ImageOf supplies the pixels
// of a picture and ReducedImage a smaller copy for raster devices. Both keep their results in maps
// of the renderer, so one renderer should serve all the pages of a report.
QRectF ToQRect(const TReportRect& Rect) { return {Rect.Left, Rect.Top, Rect.Width, Rect.Height}; }

QPen ReportPen(TColor Color, double Width) {
  QPen Pen(ToQColor(Color));
  // Qt draws a pen of width 0 one device pixel wide at any scale; a width of 1 grows with the page
  // like the other lines.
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
    // Qt takes this limit in megabytes, hence the division of the byte count.
    Reader.setAllocationLimit(static_cast<int>(MaxReportImageBytes / (int64_t{1024} * 1024)));
    // A failed read may leave an image of the right size whose pixels were never written: draw nothing then.
    if (!Reader.read(&Decoded)) {
      ApplicationLog().LogMessage("A report picture could not be decoded: " + Reader.errorString().toStdString(),
                                  lcException);
      // The null image is cached below like a decoded one, so a broken picture is read and logged
      // once, not on each page.
      Decoded = QImage();
    }
  }
  FKeep[Image.get()] = Image;
  // Map entries do not move when others are added, so the returned reference outlives later calls.
  return FDecoded.emplace(Image.get(), std::move(Decoded)).first->second;
}

const QImage& TReportRenderer::ReducedImage(const QImage& Image, int Width, int Height) {
  QImage& Reduced = FReduced[Image.cacheKey()];
  // A new entry is a null image of width 0, so the first call scales too. An image shown in two
  // sizes is scaled again at each change between them.
  if (Reduced.width() != Width || Reduced.height() != Height)
    Reduced = Image.scaled(Width, Height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  return Reduced;
}

void TReportRenderer::DrawPage(QPainter& Painter, const TPreparedPage& Page, double DotsPerInch, double Zoom) {
  Painter.save();
  // At 300 dpi and Zoom 1 the factor is 3.125, so a 96 unit line covers 300 dots.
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
        if (Image.isNull()) break;
        const QRectF Target = ToQRect(Item.Rect);
        // On a raster device (the preview) an image shown smaller than its pixels is reduced first; printers
        // and PDF files get the image whole.
        const QRectF OnDevice = Painter.transform().mapRect(Target);
        // The transform gives logical pixels; a high-density screen has more. A picture 100 wide
        // at a ratio of 1.5 is reduced to 150 pixels, not 100.
        const double Ratio = Painter.device() != nullptr ? Painter.device()->devicePixelRatioF() : 1.0;
        const int Width = static_cast<int>(std::lround(OnDevice.width() * Ratio));
        const int Height = static_cast<int>(std::lround(OnDevice.height() * Ratio));
        const bool Raster = Painter.paintEngine() != nullptr && Painter.paintEngine()->type() == QPaintEngine::Raster;
        if (Raster && Width > 0 && Height > 0 && (Width < Image.width() || Height < Image.height())) {
          Painter.drawImage(Target, ReducedImage(Image, Width, Height));
        } else {
          Painter.drawImage(Target, Image);
        }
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

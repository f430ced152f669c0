// One renderer of prepared pages for every device: the painter is scaled once so that one unit is a 96-dpi
// pixel, and every primitive is drawn in those units (fonts too: their pixel height was fixed when the template
// was read). Images are decoded here, under the report layer's allocation limit.
#pragma once

#include <QImage>
#include <map>
#include <memory>

#include "report/engine/PreparedReport.h"

class QPainter;

namespace quorvel {

// An image the program draws itself (a hypnogram, a logo), for pictures filled before printing.
class TQtReportImage final : public IReportImage {
 public:
  explicit TQtReportImage(QImage Image) : FImage(std::move(Image)) {}
  int32_t Width() const override { return FImage.width(); }
  int32_t Height() const override { return FImage.height(); }
  const QImage& Image() const { return FImage; }

 private:
  QImage FImage;
};

// Draws pages; keeps the images it decoded for the pages that follow. GUI thread only.
class TReportRenderer {
 public:
  // Draws Page with Painter, whose device has DotsPerInch: the painter is scaled by DotsPerInch / 96 × Zoom
  // (its state is restored afterwards).
  void DrawPage(QPainter& Painter, const TPreparedPage& Page, double DotsPerInch, double Zoom = 1);
  // The image to draw for Image (a null image when it cannot be decoded).
  const QImage& ImageOf(const std::shared_ptr<const IReportImage>& Image);

 private:
  // Image reduced to Width x Height device pixels by averaging, as a printout or a PDF viewer shows it: a
  // painter's own filter samples only a few source pixels per device pixel, so thin lines of pictures drawn at
  // several times their size would vanish on screen. One reduced copy per image, made again for a new size.
  const QImage& ReducedImage(const QImage& Image, int Width, int Height);

  std::map<qint64, QImage> FReduced;
  std::map<const IReportImage*, QImage> FDecoded;
  // Kept so that an address in FDecoded never names a later image.
  std::map<const IReportImage*, std::shared_ptr<const IReportImage>> FKeep;
};

}  // namespace quorvel

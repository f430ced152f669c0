// The printed screen.
#include "viewer/shell/image/ScreenPrint.h"

#include <QFont>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace quorvel {

// Places a captioned picture on a page. PrintImage adds the caption first, so that PrintPlacement
// scales picture and strip together. The tighter side sets the scale: 2020 x 1001 on a page of
// 1010 x 1400 has ratio 2 and scale 0.49, giving 989 x 490 at x = 10, y = 10. A size of zero or
// less gives a null rectangle.
QRect PrintPlacement(int ImageWidth, int ImageHeight, int PageWidth, int PageHeight) {
  if (ImageWidth <= 0 || ImageHeight <= 0 || PageWidth <= 0 || PageHeight <= 0) return QRect();
  const double Ratio =
      std::max(static_cast<double>(ImageWidth) / PageWidth, static_cast<double>(ImageHeight) / PageHeight);
  const double Scale = 0.98 / Ratio;
  const int Width = static_cast<int>(std::trunc(ImageWidth * Scale));
  const int Height = static_cast<int>(std::trunc(ImageHeight * Scale));
  return QRect((PageWidth - Width) / 2, 10, Width, Height);
}

QImage ImageWithCaption(const QImage& Image, const QString& Caption) {
  QFont Font("Arial");
  Font.setPointSize(12);
  const int TextHeight = QFontMetrics(Font).height();
  QImage Result(Image.width(), Image.height() + TextHeight + 20, QImage::Format_RGB32);
  // A new QImage holds uninitialised pixels, so the strip must be filled before the caption is
  // drawn.
  Result.fill(Qt::white);
  QPainter P(&Result);
  P.drawImage(0, 0, Image);
  P.setFont(Font);
  P.setPen(Qt::black);
  P.drawText(QRect(2, Image.height() + 5, Image.width() - 2, TextHeight), Qt::AlignLeft | Qt::AlignTop, Caption);
  return Result;
}

void PrintImage(const QImage& Image, QPagedPaintDevice& Device) {
  const QImage Full = ImageWithCaption(Image, PrintCaptionText);
  QPainter P(&Device);
  const QRect Target = PrintPlacement(Full.width(), Full.height(), Device.width(), Device.height());
  P.drawImage(Target, Full);
}

}  // namespace quorvel

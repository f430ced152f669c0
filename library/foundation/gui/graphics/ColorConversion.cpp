// TColor to QColor and back.
#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel {

// Design colours pass through ColorToRGB before their channels are read, and on the way back
// FromQColor screens out invalid colours and leaves the packing to FromQRgb.
QRgb ToQRgb(TColor Color) {
  const TColor Rgb = ColorToRGB(Color);
  if (Rgb == clNone || Rgb == clDefault) return qRgb(0, 0, 0);
  return qRgb(GetRValue(Rgb), GetGValue(Rgb), GetBValue(Rgb));
}

QColor ToQColor(TColor Color) {
  const TColor Rgb = ColorToRGB(Color);
  if (Rgb == clNone || Rgb == clDefault) return QColor();
  return QColor(GetRValue(Rgb), GetGValue(Rgb), GetBValue(Rgb));
}

TColor FromQRgb(QRgb Rgb) {
  return RGB(static_cast<uint8_t>(qRed(Rgb)), static_cast<uint8_t>(qGreen(Rgb)), static_cast<uint8_t>(qBlue(Rgb)));
}

TColor FromQColor(const QColor& Color) {
  // An invalid QColor still reads as black through rgb(), so it must be caught first; clDefault
  // therefore comes back as clNone.
  if (!Color.isValid()) return clNone;
  return FromQRgb(Color.rgb());
}

}  // namespace quorvel

// The one converter between the design's colours and Qt's: every widget and canvas turns a
// TColor into a QColor here, and a QColor back into a TColor.
#pragma once

#include <QColor>
#include <QRgb>

#include "foundation/Colors.h"

namespace quorvel {

// The opaque Qt colour of a TColor (system colours through ColorToRGB); clNone and
// clDefault give an invalid QColor, which means "paint nothing" or "the widget's own".
QColor ToQColor(TColor Color);
// The 0xAARRGGBB value with alpha 255 (clNone and clDefault as black).
QRgb ToQRgb(TColor Color);
// The TColor of a Qt colour ($00BBGGRR, alpha dropped); an invalid colour gives clNone.
TColor FromQColor(const QColor& Color);
TColor FromQRgb(QRgb Rgb);

}  // namespace quorvel

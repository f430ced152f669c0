// Pen, brush and font: copying, point sizes, and the Qt font of a design font.
#include "foundation/gui/graphics/Graphics.h"

#include <cmath>
#include <cstdlib>
#include <typeinfo>

#include "foundation/Exceptions.h"
#include "foundation/NumericHelpers.h"

namespace quorvel {

namespace {

// Implements assignment between graphics objects and the conversion of font sizes and fonts to and
// from Qt. Each Assign goes through SameClass, which checks the runtime class before any field is
// copied, so a mismatch throws and leaves the target as it was. Font sizes live only in Height;
// the point functions convert on each call.
template <typename T>
const T& SameClass(const TGraphicsObject& Target, const TGraphicsObject& Source) {
  const T* Typed = dynamic_cast<const T*>(&Source);
  if (Typed == nullptr) {
    throw EProgram(std::string("Cannot assign a ") + Source.ClassName() + " to a " + Target.ClassName());
  }
  return *Typed;
}

int32_t PointsToPixels(int32_t Points) {
  // The long double cast keeps the fraction for rounding: 8 points give 10.67 and so 11 pixels,
  // where integer division would give 10.
  return static_cast<int32_t>(RoundAwayFromZero(static_cast<long double>(Points) * ScreenPixelsPerInch / 72));
}

}  // namespace

void TPen::Assign(const TGraphicsObject& Source) { *this = SameClass<TPen>(*this, Source); }

void TBrush::Assign(const TGraphicsObject& Source) { *this = SameClass<TBrush>(*this, Source); }

void TFont::Assign(const TGraphicsObject& Source) { *this = SameClass<TFont>(*this, Source); }

int32_t TFont::Size() const {
  // The sign is turned round, so Height -12 gives 9 points, while a positive cell height of 12
  // gives -9.
  return static_cast<int32_t>(RoundAwayFromZero(static_cast<long double>(-Height) * 72 / ScreenPixelsPerInch));
}

void TFont::SetSize(int32_t Points) { Height = -PointsToPixels(Points); }

QFont ToQFont(const TFont& Font) {
  QFont Result(QString::fromStdString(Font.Name));
  int32_t Pixels = std::abs(Font.Height);
  // Qt does not accept a pixel size of zero, so a zero height becomes 11 pixels here.
  if (Pixels == 0) Pixels = PointsToPixels(8);
  Result.setPixelSize(Pixels);
  Result.setBold((Font.Style & fsBold) != 0);
  Result.setItalic((Font.Style & fsItalic) != 0);
  Result.setUnderline((Font.Style & fsUnderline) != 0);
  Result.setStrikeOut((Font.Style & fsStrikeOut) != 0);
  if (Font.Pitch == TFontPitch::fpFixed) Result.setFixedPitch(true);
  return Result;
}

void AssignQFont(TFont& Font, const QFont& Source) {
  Font.Name = Source.family().toStdString();
  // Qt reports -1 as the pixel size of a font set in points; such a font is converted instead, 9
  // points becoming Height -12.
  if (Source.pixelSize() > 0) {
    Font.Height = -Source.pixelSize();
  } else {
    Font.Height = -static_cast<int32_t>(
        RoundAwayFromZero(static_cast<long double>(Source.pointSizeF()) * ScreenPixelsPerInch / 72));
  }
  Font.Style =
      static_cast<TFontStyles>((Source.bold() ? fsBold : 0) | (Source.italic() ? fsItalic : 0) |
                               (Source.underline() ? fsUnderline : 0) | (Source.strikeOut() ? fsStrikeOut : 0));
  // fpVariable does not survive a round trip through Qt, and Charset keeps its previous value.
  Font.Pitch = Source.fixedPitch() ? TFontPitch::fpFixed : TFontPitch::fpDefault;
}

}  // namespace quorvel

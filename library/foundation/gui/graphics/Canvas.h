// A drawing surface with a persistent pen, brush and font, drawing into a QImage with the
// conventions of the design's canvas: rectangles exclude their right column and bottom row,
// a line leaves out its last pixel (so that joined lines draw every pixel once, which matters
// for XOR), the pen mode is a binary raster operation, text is placed by its top left
// corner. Every primitive opens its own QPainter and closes it before returning, so the
// image may be replaced or resized between any two calls.
#pragma once

#include <QImage>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Colors.h"
#include "foundation/Geometry.h"
#include "foundation/gui/graphics/Graphics.h"

namespace quorvel {

// Measures one line of text in a font. The default measures with Qt's font metrics;
// tests install fixed metrics so that layouts never depend on the fonts of a machine.
class ITextMeasurer {
 public:
  virtual ~ITextMeasurer() = default;
  // Width: the advance of the text; height: the font's line height (ascent + descent).
  virtual TSize TextExtent(const TFont& Font, std::string_view Text) = 0;
  // Distance from the top of a line to its base line.
  virtual int32_t Ascent(const TFont& Font) = 0;
};

// Installs the measurer of the process (null restores Qt's); it must outlive its installation.
void SetTextMeasurer(ITextMeasurer* Measurer);
ITextMeasurer& TextMeasurer();

// A byte text for the screen: as UTF-8 when it is well-formed UTF-8, else read in the system
// code page (Windows-1252), as the header texts of recordings are written.
QString ByteTextToQString(std::string_view Text);

// The colour GetPixel returns outside the image.
inline constexpr TColor CLR_INVALID = 0xFFFFFFFF;

enum class TFillStyle { fsSurface, fsBorder };

// GUI thread only. The image is not owned; without one (or with a null image) every
// primitive does nothing and GetPixel gives CLR_INVALID. Texts are UTF-8.
class TCanvas {
 public:
  explicit TCanvas(QImage* Image = nullptr) : FImage(Image) {}
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  void SetImage(QImage* Image) { FImage = Image; }
  QImage* Image() const { return FImage; }
  bool CanDraw() const { return FImage != nullptr && !FImage->isNull(); }

  TPen& Pen() { return FPen; }
  TBrush& Brush() { return FBrush; }
  TFont& Font() { return FFont; }
  const TPen& Pen() const { return FPen; }
  const TBrush& Brush() const { return FBrush; }
  const TFont& Font() const { return FFont; }

  TPoint PenPos() const { return FPenPos; }
  void SetPenPos(TPoint Pos) { FPenPos = Pos; }
  // Text background: painted in the brush colour unless the brush is clear or the
  // background is transparent.
  bool TransparentText() const { return FTransparentText; }
  void SetTransparentText(bool Transparent) { FTransparentText = Transparent; }

  void MoveTo(int32_t X, int32_t Y) { FPenPos = {X, Y}; }
  // From the pen position up to, not including, (X, Y); the pen position becomes (X, Y).
  void LineTo(int32_t X, int32_t Y);
  // Lines through the points, the last one left out; the pen position does not change.
  void Polyline(const std::vector<TPoint>& Points);
  // A closed shape filled with the brush (alternate filling) and outlined with the pen.
  void Polygon(const std::vector<TPoint>& Points);
  // Outline with the pen, interior with the brush; covers Left .. Right - 1, Top .. Bottom - 1.
  void Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  void Rectangle(const TRect& Rect) { Rectangle(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom); }
  // The brush over Left .. Right - 1, Top .. Bottom - 1; the pen mode does not apply.
  void FillRect(const TRect& Rect);
  // A one-pixel frame in the brush colour along the inside of the rectangle.
  void FrameRect(const TRect& Rect);
  // The ellipse inside the bounding rectangle (right and bottom excluded).
  void Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom);
  // The part of the bounding rectangle's ellipse from the ray towards (X3, Y3) counter-clockwise
  // to the ray towards (X4, Y4); equal rays draw the whole ellipse.
  void Arc(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2, int32_t X3, int32_t Y3, int32_t X4, int32_t Y4);
  // Fills with the brush colour from (X, Y): fsBorder every 4-connected pixel up to the
  // colour Color, fsSurface every 4-connected pixel of the colour Color.
  void FloodFill(int32_t X, int32_t Y, TColor Color, TFillStyle FillStyle);

  // One line of text whose top left corner is (X, Y), in the font's colour, rotated by
  // the font's orientation about that corner.
  void TextOut(int32_t X, int32_t Y, std::string_view Text);
  // The same, clipped to Rect; the rectangle's background is painted like the text's.
  void TextRect(const TRect& Rect, int32_t X, int32_t Y, std::string_view Text);
  TSize TextExtent(std::string_view Text) const;
  int32_t TextWidth(std::string_view Text) const { return TextExtent(Text).cx; }
  int32_t TextHeight(std::string_view Text) const { return TextExtent(Text).cy; }

  TColor GetPixel(int32_t X, int32_t Y) const;
  void SetPixel(int32_t X, int32_t Y, TColor Color);

  // Copies Source with its top left corner at (X, Y), pixel for pixel.
  void Draw(int32_t X, int32_t Y, const QImage& Source);
  // Copies SourceRect of Source into Dest (both right and bottom exclusive), stretched.
  void CopyRect(const TRect& Dest, const QImage& Source, const TRect& SourceRect);

 private:
  QImage* FImage;
  TPen FPen;
  TBrush FBrush;
  TFont FFont;
  TPoint FPenPos;
  bool FTransparentText = false;
};

}  // namespace quorvel

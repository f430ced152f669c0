// The off-screen drawing buffer of the display panels: a 32-bit QImage (Format_RGB32) with
// a current colour, a clip box and a graphics cursor, and the primitives the panels draw
// with. Lines, spans, rectangles, 1-pixel outlines, flood fills, blends and copies are our
// own pixel-exact integer code; filled polygons, circles, ellipses, arcs and text are
// drawn with QPainter, antialiasing off. Text is placed where the caller says; measuring
// is the caller's (through the program's one text measurer).
//
// A buffer is used from one thread at a time (the GUI thread for the panels). No QPainter
// and no pixel pointer outlives a call, so the image may be reallocated between any two
// calls. A null buffer (never allocated, a side below 1, or memory short) draws nothing.
#pragma once

#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <span>

#include "foundation/Geometry.h"
#include "platform/raster/RasterLine.h"

namespace quorvel::raster {

class TRasterBuffer {
 public:
  TRasterBuffer() = default;

  // Replaces the buffer by a black one of Width x Height; the clip becomes the whole
  // buffer and the cursor (0, 0). False, leaving no buffer, when a side is below 1 or
  // the memory cannot be had.
  bool Allocate(int32_t Width, int32_t Height);
  void Free();

  bool IsNull() const { return FImage.isNull(); }
  int32_t Width() const { return FImage.width(); }
  int32_t Height() const { return FImage.height(); }
  // Width - 1 and Height - 1; -1 without buffer.
  int32_t MaxX() const { return FImage.width() - 1; }
  int32_t MaxY() const { return FImage.height() - 1; }
  const QImage& Image() const { return FImage; }
  // The image itself, for a canvas that draws on the buffer; the object stays the same
  // for the buffer's life, its pixels move whenever the buffer is allocated again.
  QImage* MutableImage() { return &FImage; }

  // A copy of the whole buffer, clip, colour and cursor included; null when there is no
  // buffer or no memory for the copy.
  TRasterBuffer Copy() const;
  // Copies the inclusive rectangle SrcRect of Src to (DestX, DestY), cut to both
  // buffers (the clip does not apply). Returns whether anything was copied.
  bool CopyFrom(const TRasterBuffer& Src, const QRect& SrcRect, int32_t DestX, int32_t DestY);
  // Copies the inclusive rectangle Rect to the same place of Dest (a 32-bit image).
  bool CopyTo(QImage& Dest, const QRect& Rect) const;

  // The colour of the drawing operations, 0xRRGGBB (a fourth byte is ignored).
  void SetColor(uint32_t Rgb) { FColor = Rgb & 0xFFFFFF; }
  uint32_t Color() const { return FColor; }
  // Pixel (X, Y) as 0xRRGGBB; 0 outside the buffer.
  uint32_t Pixel(int32_t X, int32_t Y) const;

  // Drawing outside the clip box (Left..Right, Top..Bottom, inclusive) is dropped (text
  // and block copies excepted). The box is kept within the buffer; an empty box drops
  // everything.
  void SetClip(int32_t Left, int32_t Right, int32_t Top, int32_t Bottom);
  void ResetClip();
  const TClipBox& Clip() const { return FClip; }

  void MoveTo(int32_t X, int32_t Y) { FCursor = {X, Y}; }
  TPoint Cursor() const { return FCursor; }

  // Every pixel takes the colour (whatever the clip).
  void FillAll();
  // The inclusive rectangle, cut to the clip; nothing when Right < Left or Bottom < Top.
  void FillRect(int32_t Left, int32_t Right, int32_t Top, int32_t Bottom);

  // One-pixel lines from the cursor to (X, Y), both ends drawn; the cursor moves there.
  void LineTo(int32_t X, int32_t Y);
  // The line's pixels are exclusive-or'd with the colour.
  void XorLineTo(int32_t X, int32_t Y);
  // Step i of the line is drawn when bit 15 - (i mod 16) of Pattern is set; every call
  // starts the pattern afresh at the cursor.
  void DashedLineTo(int32_t X, int32_t Y, uint16_t Pattern);

  // The closed one-pixel outline through the points (the last joined to the first); the
  // cursor does not move.
  void PolygonOutline(std::span<const TPoint> Points);
  // The polygon's inside (even-odd rule) and its outline.
  void FillPolygon(std::span<const TPoint> Points);

  // The 4-connected region of the seed pixel's colour takes the colour; nothing when the
  // seed lies outside the clip or already has the colour. False when nothing changed.
  bool FloodFill(int32_t X, int32_t Y);

  // Around the cursor. Angles in tenths of a degree, counter-clockwise from three
  // o'clock; equal angles (modulo a full turn) draw the whole circle.
  void Arc(int32_t Radius, int32_t StartAngle, int32_t EndAngle);
  void Circle(int32_t Radius);
  void FillCircle(int32_t Radius);
  void Ellipse(int32_t RadiusX, int32_t RadiusY);
  void FillEllipse(int32_t RadiusX, int32_t RadiusY);

  // Blends the whole Block (32-bit) over the buffer with its top left at (X, Y), cut to
  // the clip (see RasterBlend.h). Returns whether any pixel was blended.
  bool BlendBlock(const QImage& Block, int32_t X, int32_t Y, uint8_t Alpha);
  // Blends the inclusive rectangle (Left..Right, Top..Bottom) in colour Fill with a
  // one-pixel border in Border (none when HasBorder is false), cut to the clip.
  void BlendFramedRect(int32_t Left, int32_t Right, int32_t Top, int32_t Bottom, uint32_t Fill, bool HasBorder,
                       uint32_t Border, uint8_t Alpha);

  // One line of text in colour Rgb on a transparent background, aliased, not clipped by
  // the clip box. The line is turned counter-clockwise by Angle tenths of a degree around
  // (X, Y); in the turned frame it starts DX pixels along its base line from (X, Y), and
  // its base line lies Baseline pixels below (X, Y). The caller measures: the buffer
  // draws what it is told.
  void DrawTextLine(const QFont& Font, uint32_t Rgb, int32_t X, int32_t Y, int32_t DX, int32_t Baseline,
                    const QString& Text, int32_t Angle = 0);

 private:
  template <class TPlot>
  void StrokeLine(int32_t X, int32_t Y, TPlot&& Plot);
  void FillShape(const class QPainterPath& Path, bool Outline);
  void StrokeShape(const class QPainterPath& Path);
  bool ShapeMissesClip(int32_t RadiusX, int32_t RadiusY) const;

  QImage FImage;
  uint32_t FColor = 0;
  TClipBox FClip;
  TPoint FCursor;
};

}  // namespace quorvel::raster

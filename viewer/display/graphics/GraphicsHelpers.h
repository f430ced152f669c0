// Small stateless helpers around the graphics objects: the picture kind of a file name and
// its loader, the alpha blend of two 32-bit images, one-call setters for pens, brushes and
// fonts, and rotated text. The draw panels, the panel classes and the screen loader use the
// setters; the report pictures and the shell use the rotated text and the picture kinds.
#pragma once

#include <QImage>

#include <cstdint>
#include <string>
#include <string_view>

#include "foundation/ErrorMessage.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/gui/graphics/Graphics.h"

namespace quorvel {

// The picture kinds the program knows, by file extension.
enum class TGraphicKind { gkNone, gkBitmap, gkIcon, gkMetafile, gkJPEG, gkGIF, gkPNG };

// The kind of a file name's extension, compared without case and without the dot: "bmp"
// bitmap, "ico" icon, "emf" and "wmf" metafile, "jpg" and "jpeg" JPEG, "gif" GIF, "png"
// PNG; gkNone for any other extension and for a name without one.
TGraphicKind GetGraphicClassByExtension(std::string_view FileName);

// Error codes of LoadGraphic.
enum : int32_t {
  errGraphicUnknownKind = 1,
  errGraphicUnsupported = 2,
  errGraphicUnreadable = 3,
};

// Reads a picture file of a known kind into Image. Metafiles cannot be read here: they
// fail with "Unsupported format". False, with a message in Errors and Image left as it
// was, for an unknown kind, a metafile, and a file that is missing or not a picture of
// its kind.
bool LoadGraphic(const std::string& FileName, QImage& Image, TErrorMessage& Errors);

// Blends the block of Src at (SrcX, SrcY) over Dest at (DestX, DestY): the block is
// Width x Height, cut to both images (also on their left and top edges). Returns whether
// the cut block is not empty. With Alpha 0 (Alpha is clamped to 0..255) nothing changes;
// otherwise Dest becomes 32 bits a pixel when it was not, and every colour byte of the
// block becomes (A * s + (255 - A) * d + 127) div 255 of the source byte s and the
// destination byte d; the destination's fourth byte is kept.
bool AlphaBlendBitmap(QImage& Dest, int32_t DestX, int32_t DestY, int32_t Width, int32_t Height, const QImage& Src,
                      int32_t SrcX, int32_t SrcY, int32_t Alpha);

// Pen colour, style, width and mode in one call; the shorter forms keep the pen's mode,
// or its width and mode.
void SetPenAttributes(TPen& Pen, TColor Color, TPenStyle Style, int32_t Width, TPenMode Mode);
void SetPenAttributes(TPen& Pen, TColor Color, TPenStyle Style, int32_t Width);
void SetPenAttributes(TPen& Pen, TColor Color, TPenStyle Style);
void SetBrushAttributes(TBrush& Brush, TColor Color, TBrushStyle Style);
// Size in points.
void SetFontAttributes(TFont& Font, const std::string& Name, int32_t Size, TColor Color);

// A copy of Font whose text runs at Angle tenths of a degree, counter-clockwise. Quality
// is the design's output quality; text is always drawn aliased here, so it changes nothing.
TFont CreateRotatedFont(const TFont& Font, int32_t Angle, int32_t Quality);

// Writes Text with the canvas's TextOut at (X, Y) in the canvas font turned by Angle
// degrees; the canvas font is put back afterwards (also when an exception passes).
void TextOutRotated(TCanvas& Canvas, int32_t Angle, int32_t X, int32_t Y, std::string_view Text);

}  // namespace quorvel

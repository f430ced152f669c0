// The one translucent blend of the drawing code and the pixel-exact block copies between
// 32-bit images. A blend of opacity A puts, per colour channel,
//   (A * s + (255 - A) * d + 127) div 255
// into the destination (s source, d destination byte); the quotient is never exactly a
// half, so this is plain rounding to the nearest. The destination's fourth byte is kept.
#pragma once

#include <QImage>
#include <QRect>

#include <cstdint>

namespace quorvel::raster {

inline uint8_t BlendChannel(uint32_t Alpha, uint32_t S, uint32_t D) {
  return static_cast<uint8_t>((Alpha * S + (255 - Alpha) * D + 127) / 255);
}

// One pixel: the blend of S over D, with D's fourth byte.
inline uint32_t BlendPixel(uint32_t Alpha, uint32_t S, uint32_t D) {
  return (D & 0xFF000000u) | (uint32_t(BlendChannel(Alpha, (S >> 16) & 0xFF, (D >> 16) & 0xFF)) << 16) |
         (uint32_t(BlendChannel(Alpha, (S >> 8) & 0xFF, (D >> 8) & 0xFF)) << 8) |
         BlendChannel(Alpha, S & 0xFF, D & 0xFF);
}

// Whether the image holds 32 bits a pixel in the byte order the blend expects.
bool Is32Bit(const QImage& Image);

// Blends the block of Src at (SrcX, SrcY) of Width x Height over Dest at (DestX, DestY),
// cut to both images and to Limit (a rectangle of Dest; the whole image when null). Both
// images must be 32-bit. Returns whether any pixel was blended (Alpha 0 blends none).
bool BlendBlock(QImage& Dest, int32_t DestX, int32_t DestY, const QImage& Src, int32_t SrcX, int32_t SrcY,
                int32_t Width, int32_t Height, uint8_t Alpha, const QRect& Limit = QRect());

// Blends an inclusive rectangle of one colour Fill with a one-pixel border of colour Border
// (no border when HasBorder is false) over Dest, cut to Dest and Limit: the same pixels as
// building that block and blending it with BlendBlock, without building it.
void BlendFramedRect(QImage& Dest, const QRect& Rect, uint32_t Fill, bool HasBorder, uint32_t Border, uint8_t Alpha,
                     const QRect& Limit = QRect());

// Copies the block of Src at SrcRect to Dest at (DestX, DestY), cut to both images;
// both must have the same format. Returns whether anything was copied.
bool CopyBlock(QImage& Dest, int32_t DestX, int32_t DestY, const QImage& Src, const QRect& SrcRect);

}  // namespace quorvel::raster

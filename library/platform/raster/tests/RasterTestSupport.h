// Small helpers of the raster tests: pixel sets of a buffer and a plain Bresenham oracle.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>

#include "platform/raster/RasterBuffer.h"

namespace quorvel::raster::test {

using TPixel = std::pair<int32_t, int32_t>;
using TPixelSet = std::set<TPixel>;

// The pixels of Buffer whose colour is not Background.
inline TPixelSet PixelsNot(const TRasterBuffer& Buffer, uint32_t Background = 0) {
  TPixelSet Set;
  for (int32_t Y = 0; Y < Buffer.Height(); ++Y)
    for (int32_t X = 0; X < Buffer.Width(); ++X)
      if (Buffer.Pixel(X, Y) != Background) Set.insert({X, Y});
  return Set;
}

// Calls Visit(X, Y, Step) for every pixel of the unclipped line, stepping the classic
// integer error term: the minor coordinate moves when the error reaches zero, so a half
// is rounded forwards. Visit returns false to stop early.
template <class TVisit>
void PlainBresenham(int64_t X0, int64_t Y0, int64_t X1, int64_t Y1, TVisit&& Visit) {
  const int64_t DX = std::llabs(X1 - X0), DY = std::llabs(Y1 - Y0);
  const int64_t SX = X1 < X0 ? -1 : 1, SY = Y1 < Y0 ? -1 : 1;
  int64_t X = X0, Y = Y0;
  if (DX >= DY) {
    int64_t D = 2 * DY - DX;
    for (int64_t I = 0; I <= DX; ++I) {
      if (!Visit(X, Y, I)) return;
      if (D >= 0) Y += SY, D -= 2 * DX;
      D += 2 * DY;
      X += SX;
    }
  } else {
    int64_t D = 2 * DX - DY;
    for (int64_t I = 0; I <= DY; ++I) {
      if (!Visit(X, Y, I)) return;
      if (D >= 0) X += SX, D -= 2 * DY;
      D += 2 * DX;
      Y += SY;
    }
  }
}

// The pixels of the plain line that lie in Clip.
inline TPixelSet OracleLine(int64_t X0, int64_t Y0, int64_t X1, int64_t Y1, const TClipBox& Clip) {
  TPixelSet Set;
  PlainBresenham(X0, Y0, X1, Y1, [&](int64_t X, int64_t Y, int64_t) {
    if (X >= Clip.MinX && X <= Clip.MaxX && Y >= Clip.MinY && Y <= Clip.MaxY)
      Set.insert({static_cast<int32_t>(X), static_cast<int32_t>(Y)});
    return true;
  });
  return Set;
}

}  // namespace quorvel::raster::test

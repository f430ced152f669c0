// Integer points and rectangles in pixel coordinates, shared by the numeric
// helpers and the drawing code. A rectangle holds its two corners; whether the
// right and bottom edges are inclusive is up to the code that uses it.
#pragma once

#include <cstdint>

namespace quorvel {

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;

  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;

  TPoint TopLeft() const { return {Left, Top}; }
  TPoint BottomRight() const { return {Right, Bottom}; }

  friend bool operator==(const TRect&, const TRect&) = default;
};

// A width and a height (text extents, bitmap sizes).
struct TSize {
  int32_t cx = 0;
  int32_t cy = 0;

  friend bool operator==(const TSize&, const TSize&) = default;
};

}  // namespace quorvel

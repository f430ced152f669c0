// Integer Bresenham lines clipped before stepping. A line is clipped in exact integer
// arithmetic to the first and last of its own pixels inside the clip box, so a line whose
// end lies at row ±2147483647 costs only its visible pixels and sets exactly the pixels
// that the unclipped line would set inside the box.
#pragma once

#include <cstdint>

namespace quorvel::raster {

// An inclusive box of pixel coordinates; empty when MaxX < MinX or MaxY < MinY.
struct TClipBox {
  int32_t MinX = 0;
  int32_t MaxX = -1;
  int32_t MinY = 0;
  int32_t MaxY = -1;

  bool Empty() const { return MaxX < MinX || MaxY < MinY; }
  bool Contains(int32_t X, int32_t Y) const { return X >= MinX && X <= MaxX && Y >= MinY && Y <= MaxY; }
  friend bool operator==(const TClipBox&, const TClipBox&) = default;
};

// The visible stretch of a line: the pixels of steps First..Last (0 is the start point,
// Major the end point) lie inside the clip box; Count() is 0 when none does.
//
// The line runs along its major axis (x when |dx| >= |dy|, else y) one pixel a step; at
// step i the minor coordinate has moved round(i * Minor / Major) pixels, a half rounded
// forwards. Both end points are pixels of the line.
struct TLineSpan {
  bool XMajor = true;
  int32_t StepMajor = 1;  // +1 or -1
  int32_t StepMinor = 1;  // +1 or -1
  int64_t Major = 0;      // |d| along the major axis
  int64_t Minor = 0;      // |d| along the minor axis
  int64_t First = 0;
  int64_t Last = -1;
  // Position and error term of step First: the minor offset there and the remainder
  // (2 * First * Minor + Major) mod (2 * Major).
  int32_t X = 0;
  int32_t Y = 0;
  int64_t Remainder = 0;

  int64_t Count() const { return Last >= First ? Last - First + 1 : 0; }
};

TLineSpan ClipLine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TClipBox& Clip);

// Calls Visit(X, Y, Step) for every visible pixel of the line from (X0, Y0) to (X1, Y1),
// from the start towards the end; Step is the pixel's index on the whole line.
template <class TVisit>
void ForEachLinePixel(const TLineSpan& Span, TVisit&& Visit) {
  int32_t X = Span.X;
  int32_t Y = Span.Y;
  int64_t R = Span.Remainder;
  const int64_t Add = 2 * Span.Minor;
  const int64_t Wrap = 2 * Span.Major;
  for (int64_t I = Span.First; I <= Span.Last; ++I) {
    Visit(X, Y, I);
    if (I == Span.Last) break;
    R += Add;
    if (Span.XMajor) {
      X += Span.StepMajor;
      if (R >= Wrap) {
        R -= Wrap;
        Y += Span.StepMinor;
      }
    } else {
      Y += Span.StepMajor;
      if (R >= Wrap) {
        R -= Wrap;
        X += Span.StepMinor;
      }
    }
  }
}

template <class TVisit>
void ForEachLinePixel(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TClipBox& Clip, TVisit&& Visit) {
  ForEachLinePixel(ClipLine(X0, Y0, X1, Y1, Clip), Visit);
}

}  // namespace quorvel::raster

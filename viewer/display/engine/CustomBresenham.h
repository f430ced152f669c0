// The base of the sample-to-pixel engine: an integer digital differential analyser that
// spreads the samples of one stroke over a span of pixel columns, one column per sample,
// and draws them through two virtual operations (MoveTo, LineTo) that descendants turn
// into drawing calls on a panel or a bitmap.
//
// The stepping is integer only. Columns and values are passed as they are: a value is a
// sample in the signal's own unit, the descendant maps it to a pixel row.
#pragma once

#include <cstdint>
#include <limits>

#include "foundation/DynamicArray.h"
#include "viewer/display/engine/SamplesRedrawBuffer.h"

namespace quorvel {

class TCustomBresenham {
 public:
  TCustomBresenham() = default;
  virtual ~TCustomBresenham() = default;
  TCustomBresenham(const TCustomBresenham&) = delete;
  TCustomBresenham& operator=(const TCustomBresenham&) = delete;

  // Records (X, Value) as the last point.
  virtual void MoveTo(int32_t X, double Value) {
    FLastX = X;
    FLastValue = Value;
  }
  // Records (X, Value) as the last point; Width is the pen width in pixels (1, or 5 for the
  // REM bars of a hypnogram).
  virtual void LineTo(int32_t X, int32_t /*Width*/, double Value) {
    FLastX = X;
    FLastValue = Value;
  }
  // Draws Samples[First .. Last] (cut to the array) as the next samples of the stroke.
  virtual void DrawSamples(const TDynDoubleArray& Samples, int32_t First, int32_t Last);
  // Prepares a stroke of Count samples over the columns X1 .. X2: EndToEnd puts the first
  // sample on X1 and the last on X2, otherwise each sample lands in the middle of its
  // share of the span.
  virtual void BeginStroke(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd);

  // Samples of the current stroke still to come.
  int64_t Remaining() const { return FRemaining; }
  // The last point drawn since the stroke began (NoColumn and NaN: none).
  int32_t LastX() const { return FLastX; }
  double LastValue() const { return FLastValue; }

 protected:
  // The DDA set-up of BeginStroke for Count points (any Count: below 1 counts as 1); the
  // last point becomes none.
  void SetUpStroke(int32_t X1, int32_t X2, int64_t Count, bool EndToEnd);
  // The column of the next sample and the DDA step after it.
  void Advance() {
    FX += FStep;
    FError += FTwoRemainder;
    if (FError >= 0) {
      ++FX;
      FError -= FTwoD;
    }
  }
  // A column of the stroke as the drawing calls take it (saturated to 32 bits).
  static int32_t Column(int64_t X) {
    return static_cast<int32_t>(X < INT32_MIN ? INT32_MIN : (X > INT32_MAX ? INT32_MAX : X));
  }

  int64_t FRemaining = 0;
  // The DDA denominator and twice it.
  int64_t FD = 1;
  int64_t FTwoD = 2;
  // X2 - X1.
  int64_t FSpan = 0;
  int64_t FError = 0;
  int32_t FLastX = NoColumn;
  double FLastValue = std::numeric_limits<double>::quiet_NaN();
  // The current column.
  int64_t FX = 0;
  // Span div D, span mod D and twice the latter.
  int64_t FStep = 0;
  int64_t FRemainder = 0;
  int64_t FTwoRemainder = 0;
};

}  // namespace quorvel

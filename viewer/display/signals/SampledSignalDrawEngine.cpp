// Pixel rows of values and the engine's calls on the draw panel.
#include "viewer/display/signals/SampledSignalDrawEngine.h"

#include <cmath>

#include "foundation/NumericHelpers.h"
#include "viewer/display/panels/CustomDrawPanel.h"

namespace quorvel {
namespace {

int32_t Saturate(int64_t V) {
  return static_cast<int32_t>(V < INT32_MIN ? INT32_MIN : (V > INT32_MAX ? INT32_MAX : V));
}

}  // namespace

int32_t TSampledSignalDrawEngine::ValueToY(double Value) const {
  // Extended precision: no product of two doubles overflows, so the sign of the result
  // decides the clamp.
  long double V = Value;
  if (FDrawLogFloatCode) V = LogFloatEncode(Value, FLogFloatYmin, FLogFloatA);
  const long double Y = static_cast<long double>(FOffset) - V * static_cast<long double>(FScale);
  if (std::isnan(Y)) return 0;
  if (Y >= 2147483647.0L) return 2147483647;
  if (Y <= -2147483647.0L) return -2147483647;
  return Y >= 0 ? static_cast<int32_t>(Y + 0.5L) : -static_cast<int32_t>(0.5L - Y);
}

void TSampledSignalDrawEngine::MoveTo(int32_t X, double Value) {
  if (FPanel != nullptr) FPanel->MoveTo(X, ValueToY(Value));
  TCustomBresenhamMarvekTypeHypnogram::MoveTo(X, Value);
}

void TSampledSignalDrawEngine::LineTo(int32_t X, int32_t Width, double Value) {
  if (FPanel != nullptr) {
    const int32_t Y = ValueToY(Value);
    if (Width == 1) {
      FPanel->LineTo(X, Y);
    } else {
      TPoint From;
      FPanel->GetPenPos(From);
      for (int64_t I = -(Width / 2); I < Width - Width / 2; ++I) {
        FPanel->MoveTo(From.X, Saturate(From.Y - I));
        FPanel->LineTo(X, Saturate(Y - I));
      }
      FPanel->MoveTo(X, Y);
    }
  }
  TCustomBresenhamMarvekTypeHypnogram::LineTo(X, Width, Value);
}

void TSampledSignalDrawEngine::BeginDraw(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd, bool ClearBuffer) {
  if (FPanel != nullptr) {
    // The drawing area of a buffered panel is its buffer rectangle.
    TRect Rect;
    FPanel->GetDrawArea(Rect);
    SetBounds(Rect);
  }
  TCustomBresenhamMarvekTypeHypnogram::BeginDraw(X1, X2, Count, EndToEnd, ClearBuffer);
}

}  // namespace quorvel

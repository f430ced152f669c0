// Pixel rows of values and the engine's calls on the draw panel.
#include "viewer/display/signals/SampledSignalDrawEngine.h"

#include <cmath>

#include "foundation/NumericHelpers.h"
#include "viewer/display/panels/CustomDrawPanel.h"

namespace quorvel {
namespace {

// Turns moves and lines given in values into pixel moves and lines on the draw panel. Each drawing
// override does its panel work first, skips it without a panel, and then passes its unconverted
// arguments to the base, whose state so advances either way.
int32_t Saturate(int64_t V) {
  return static_cast<int32_t>(V < INT32_MIN ? INT32_MIN : (V > INT32_MAX ? INT32_MAX : V));
}

}  // namespace

int32_t TSampledSignalDrawEngine::ValueToY(double Value) const { return Row(Value); }

double TSampledSignalDrawEngine::LogFloatCode(double Value) const {
  return LogFloatEncode(Value, FLogFloatYmin, FLogFloatA);
}

void TSampledSignalDrawEngine::MoveTo(int32_t X, double Value) {
  if (FPanel != nullptr) FPanel->MoveTo(X, Row(Value));
  TCustomBresenhamMarvekTypeHypnogram::MoveTo(X, Value);
}

void TSampledSignalDrawEngine::LineTo(int32_t X, int32_t Width, double Value) {
  if (FPanel != nullptr) {
    const int32_t Y = Row(Value);
    if (Width == 1) {
      FPanel->LineTo(X, Y);
    } else {
      TPoint From;
      FPanel->GetPenPos(From);
      // Width 3 gives I = -1, 0, 1, so rows Y + 1, Y and Y - 1. Each pass starts from the saved
      // position because LineTo moves the pen.
      for (int64_t I = -(Width / 2); I < Width - Width / 2; ++I) {
        FPanel->MoveTo(From.X, Saturate(From.Y - I));
        FPanel->LineTo(X, Saturate(Y - I));
      }
      // The last pass can end on a shifted row; the next segment must start from the unshifted
      // point.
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

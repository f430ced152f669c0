// Drawing the engine's strokes into a raster bitmap.
#include "viewer/reports/gui/pictures/BMPSampledSignalDrawEngine.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>

#include "viewer/reports/gui/pictures/EDFplusAnalysisBitmapReport.h"
#include "viewer/reports/gui/pictures/PictureGeometry.h"

namespace quorvel {

// Larger values lie higher. With Scale 10 and Offset 80 a value of 3 falls on row 50, and so does
// 1000 when Log is set, as its log10 is 3.
int32_t TBMPSampledSignalDrawEngine::ValueY(double Value) const {
  double Scaled = 0.0;
  if (Log)
    Scaled = std::log10(Value > 0.0 ? Value : 1e-9) * Scale;
  else
    Scaled = Scale * Value;
  int32_t Y = PictureRound(Offset - Scaled);
  // FRect is set in BeginDraw, so clamping depends on that call coming first. In a bitmap 100 rows
  // high the bounds end at row 99 and the values stay in rows 2 to 97.
  if (Clamp) Y = std::max(FRect.Top + 2, std::min(Y, FRect.Bottom - 2));
  return Y;
}

void TBMPSampledSignalDrawEngine::MoveTo(int32_t X, double Value) {
  TCustomBresenhamMarvekTypeHypnogram::MoveTo(X, Value);
  FBitmap.MoveTo(X, ValueY(Value));
}

void TBMPSampledSignalDrawEngine::LineTo(int32_t X, int32_t Width, double Value) {
  TCustomBresenhamMarvekTypeHypnogram::LineTo(X, Width, Value);
  FBitmap.SetColor(PenColour);
  // Read before any stroke, since each parallel line moves the bitmap's cursor.
  const TPoint From = FBitmap.Cursor();
  const int32_t Y = ValueY(Value);
  // Width 3 gives offsets -1, 0 and 1, while width 4 gives -2 to 1. For a width of 0 or less the
  // loop does not run and only the line after it is drawn.
  const int32_t FirstOffset = -(Width / 2);
  for (int32_t Offset = FirstOffset; Offset < FirstOffset + std::max(Width, 0); ++Offset) {
    FBitmap.MoveTo(From.X, From.Y + Offset);
    FBitmap.LineTo(X, Y + Offset);
  }
  // Drawn last so that the cursor ends on the value's own row, from which the next LineTo starts.
  FBitmap.MoveTo(From.X, From.Y);
  FBitmap.LineTo(X, Y);
}

// The exception ends here and the caller does not see it. Strokes made before it stay in the
// bitmap under the message.
void TBMPSampledSignalDrawEngine::DrawSamples(const TDynDoubleArray& Samples, int32_t First, int32_t Last) {
  try {
    TCustomBresenhamMarvekTypeHypnogram::DrawSamples(Samples, First, Last);
  } catch (const std::exception& E) {
    const std::string Text = std::string("EXCEPTION: ") + E.what();
    const TFont Font = PictureFont("Arial", 8, clBlack);
    const TSize Size = PictureTextExtent(Font, Text);
    DrawPictureText(FBitmap, Font, (FBitmap.Width() - Size.cx) / 2, (FBitmap.Height() - Size.cy) / 2, Text);
  }
}

void TBMPSampledSignalDrawEngine::BeginDraw(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd, bool ClearBuffer) {
  // The bounds are inclusive, hence the size less one. They are set before the base class begins
  // and before ValueY clamps against them.
  SetBounds(TRect{0, 0, FBitmap.Width() - 1, FBitmap.Height() - 1});
  TCustomBresenhamMarvekTypeHypnogram::BeginDraw(X1, X2, Count, EndToEnd, ClearBuffer);
}

// LineTo takes PenColour at each stroke, so changing it for the time of the base call colours the
// bar without touching the later curve.
void TBMPSampledSignalDrawEngine::DrawRemBar(int32_t X, double Value) {
  const uint32_t Saved = PenColour;
  PenColour = 0xFF0000;
  TCustomBresenhamMarvekTypeHypnogram::DrawRemBar(X, Value);
  PenColour = Saved;
}

// The comparison is made on the rounded value, so 8.7 counts as 9 too. Other values keep the level
// of the base class.
double TBMPSampledSignalDrawEngine::StageToLevel(double Value) {
  if (PictureRound(Value) == 9) return 7;
  return TCustomBresenhamMarvekTypeHypnogram::StageToLevel(Value);
}

}  // namespace quorvel

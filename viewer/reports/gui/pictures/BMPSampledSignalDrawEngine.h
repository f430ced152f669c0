// The sample-to-pixel engine of the display turned to a bitmap: values become rows through a scale and an offset
// (optionally logarithmic, optionally held inside the bitmap), wide pens become parallel lines, REM bars are red,
// and the unscored stage 9 gets its own level above the others. The hypnogram strip and the overview rows draw
// through it. GUI thread only.
#pragma once

#include <cstdint>

#include "platform/raster/RasterBuffer.h"
#include "viewer/display/engine/CustomBresenhamMarvekTypeHypnogram.h"

namespace quorvel {

class TBMPSampledSignalDrawEngine : public TCustomBresenhamMarvekTypeHypnogram {
 public:
  explicit TBMPSampledSignalDrawEngine(raster::TRasterBuffer& Bitmap) : FBitmap(Bitmap) {}

  // The row of a value: Offset - Scale x value (log10 of the value, 1e-9 for values <= 0, when Log), rounded;
  // with Clamp held two pixels inside the bounds.
  int32_t ValueY(double Value) const;

  void MoveTo(int32_t X, double Value) override;
  // Width parallel one-pixel lines around the value's row, then one on it.
  void LineTo(int32_t X, int32_t Width, double Value) override;
  // An exception while drawing is written, "EXCEPTION: " and its message, centred on the bitmap.
  void DrawSamples(const TDynDoubleArray& Samples, int32_t First, int32_t Last) override;
  // The bounds become the whole bitmap first.
  void BeginDraw(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd, bool ClearBuffer) override;
  void DrawRemBar(int32_t X, double Value) override;
  // A value that rounds to 9 (unscored) lands on level 7.
  double StageToLevel(double Value) override;

  double Scale = 1.0;
  double Offset = 0.0;
  bool Log = false;
  bool Clamp = false;
  // The pen's 0xRRGGBB.
  uint32_t PenColour = 0x000000;

 private:
  raster::TRasterBuffer& FBitmap;
};

}  // namespace quorvel

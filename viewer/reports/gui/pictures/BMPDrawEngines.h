// The small engines that draw annotations into a strip's bitmap over a window of the list: bars of events (one
// column at least per event) and the CPAP pressure steps with their grid and values. GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/Colors.h"
#include "foundation/HPDateTime.h"
#include "foundation/gui/graphics/Graphics.h"
#include "platform/raster/RasterBuffer.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"

namespace quorvel {

class TBMPAnnotationDrawEngine {
 public:
  explicit TBMPAnnotationDrawEngine(raster::TRasterBuffer& Bitmap) : FBitmap(Bitmap) {}
  virtual ~TBMPAnnotationDrawEngine() = default;
  TBMPAnnotationDrawEngine(const TBMPAnnotationDrawEngine&) = delete;
  TBMPAnnotationDrawEngine& operator=(const TBMPAnnotationDrawEngine&) = delete;

  // Columns XStart .. XEnd show the period from Start to End (seconds from the list's start taken from them).
  void SetRange(int32_t XStart, int32_t XEnd, const IHPDateTime& End, const IHPDateTime& Start);
  // Raises ERegularExpressionError for an expression that PCRE rejects.
  void SetFilter(const std::string& Filter);
  void SetAnnotationList(TCustomEDFplusAnnotationList* List);
  // Every annotation of the window that passes the filter as a bar from BaseY up to BaseY - BarHeight. An empty
  // window draws nothing.
  virtual void Draw();

  TColor Colour = clBlack;
  int32_t BarHeight = 0;
  int32_t BaseY = 0;

 protected:
  // The window in seconds from the list's start.
  double S() const { return FS; }
  double E() const { return FE; }

  raster::TRasterBuffer& FBitmap;
  TEDFplusAnnotationListIterator FIterator;
  int32_t FXStart = 0;
  int32_t FXEnd = -1;

 private:
  void UpdateWindow();

  IHPDateTime FStartDateTime;
  IHPDateTime FEndDateTime;
  double FS = 0;
  double FE = 0;
};

// Pressure steps: grey grid lines at 16 and 4 cm H2O with their scale texts before XStart, then a black line at
// each pressure with its value centred where it fits; "CPAP OFF" ends a run. An empty window draws nothing.
class TBMPCPAPpressureDrawEngine : public TBMPAnnotationDrawEngine {
 public:
  explicit TBMPCPAPpressureDrawEngine(raster::TRasterBuffer& Bitmap);
  void Draw() override;

  TFont ScaleFont;
  TFont ValueFont;

 private:
  int32_t PressureY(int32_t P) const;
  // P's value centred between X1 and X2 at Y when narrower than their distance.
  void DrawValue(int32_t P, int32_t X1, int32_t X2, int32_t Y);

  int32_t FTextHeight = 0;
};

}  // namespace quorvel

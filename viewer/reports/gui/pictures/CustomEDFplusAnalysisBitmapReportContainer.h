// The container that stacks a picture's strips top down into one bitmap: it shares out its fonts, period and
// caption column, gives each strip its height and copies the strips in, neighbours sharing one pixel row. It owns
// its strips. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/HPDateTime.h"
#include "foundation/gui/graphics/Graphics.h"
#include "platform/raster/RasterBuffer.h"
#include "viewer/reports/gui/pictures/EDFplusAnalysisBitmapReport.h"

namespace quorvel {

class TCustomEDFplusAnalysisBitmapReportContainer {
 public:
  TCustomEDFplusAnalysisBitmapReportContainer();
  virtual ~TCustomEDFplusAnalysisBitmapReportContainer() = default;
  TCustomEDFplusAnalysisBitmapReportContainer(const TCustomEDFplusAnalysisBitmapReportContainer&) = delete;
  TCustomEDFplusAnalysisBitmapReportContainer& operator=(const TCustomEDFplusAnalysisBitmapReportContainer&) = delete;

  // False without strips, else the last drawn strip's result (drawing stops at the first strip that fails).
  virtual bool Draw();
  // Hands the strip the period and the container's caption and label fonts and appends it; the index, or -1
  // for no strip.
  int32_t Add(std::unique_ptr<TEDFplusAnalysisBitmapReport> Strip);
  void SetStartDateTime(const IHPDateTime& Value);
  void SetEndDateTime(const IHPDateTime& Value);
  void SetWidth(int32_t Value);
  void SetHeight(int32_t Value);
  void DistributeFonts();
  int32_t TotalHeight();

  int32_t Width() const { return FWidth; }
  int32_t Height() const { return FHeight; }
  const IHPDateTime& StartDateTime() const { return FStartDateTime; }
  const IHPDateTime& EndDateTime() const { return FEndDateTime; }
  int32_t Count() const { return static_cast<int32_t>(FStrips.size()); }
  TEDFplusAnalysisBitmapReport& Strip(int32_t Index) { return *FStrips[static_cast<size_t>(Index)]; }
  const raster::TRasterBuffer& Bitmap() const { return FBitmap; }

  TColor BackgroundColour = clWhite;
  // The font of the bitmap's canvas (the strips' main font), the row labels' and the captions'.
  TFont Font;
  TFont LabelFont;
  TFont CaptionFont;

 private:
  raster::TRasterBuffer FBitmap;
  int32_t FWidth = 0;
  int32_t FHeight = 0;
  std::vector<std::unique_ptr<TEDFplusAnalysisBitmapReport>> FStrips;
  IHPDateTime FStartDateTime;
  IHPDateTime FEndDateTime;
};

}  // namespace quorvel

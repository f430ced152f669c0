// The horizontal strips a report picture is stacked from, all over one period and one caption column: the strip
// base (background, rotated caption, the caption column's line), the time axis, and the strips that read an
// annotation list (CPAP pressure steps, the hypnogram, rows of event bars). Each strip draws into its own
// 32-bit bitmap through the raster kit, so its pixels do not depend on a paint engine; text is measured with the
// program's one text measurer. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Colors.h"
#include "foundation/HPDateTime.h"
#include "foundation/gui/graphics/Graphics.h"
#include "platform/raster/RasterBuffer.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"

namespace quorvel {

// Text helpers of the pictures: the extent through the program's measurer, and text placed by its top left
// corner, turned counter-clockwise by Angle tenths of a degree around that corner.
TSize PictureTextExtent(const TFont& Font, const std::string& Text);
void DrawPictureText(raster::TRasterBuffer& Bitmap, const TFont& Font, int32_t X, int32_t Y, const std::string& Text,
                     int32_t Angle = 0);
// The 0xRRGGBB of the raster kit for a design colour.
uint32_t PictureRgb(TColor Color);
// A font of the pictures: the face, points and colour given.
TFont PictureFont(const std::string& Name, int32_t Points, TColor Color);

class TEDFplusAnalysisBitmapReport {
 public:
  TEDFplusAnalysisBitmapReport();
  virtual ~TEDFplusAnalysisBitmapReport() = default;
  TEDFplusAnalysisBitmapReport(const TEDFplusAnalysisBitmapReport&) = delete;
  TEDFplusAnalysisBitmapReport& operator=(const TEDFplusAnalysisBitmapReport&) = delete;

  // Background, caption and the caption column's line; true.
  virtual bool Draw();
  // The caption's text height x 1.5, rounded up.
  virtual int32_t GetCaptionWidth();
  // FixedHeight when set, else the caption's text width (the caption is vertical).
  virtual int32_t GetHeight();
  virtual void SetEndDateTime(const IHPDateTime& Value);
  virtual void SetStartDateTime(const IHPDateTime& Value);
  void SetCaption(const std::string& Value);
  void SetFixedHeight(int32_t Value) { FFixedHeight = Value; }

  const std::string& Caption() const { return FCaption; }
  int32_t FixedHeight() const { return FFixedHeight; }
  const IHPDateTime& StartDateTime() const { return FStartDateTime; }
  const IHPDateTime& EndDateTime() const { return FEndDateTime; }
  raster::TRasterBuffer& Bitmap() { return FBitmap; }
  // Sizes the bitmap (nothing drawn until Draw).
  void SetSize(int32_t Width, int32_t Height) { FBitmap.Allocate(Width, Height); }

  TColor BackgroundColour = clWhite;
  TFont Font;
  TFont LabelFont;
  TFont CaptionFont;
  int32_t LabelMargin = 4;
  int32_t CaptionWidth = 0;
  int32_t RightMargin = 5;
  int32_t CaptionTextHeight = 0;

 protected:
  // The height of "Xy" in a font: the row unit of the strips.
  static int32_t LineHeight(const TFont& Font) { return PictureTextExtent(Font, "Xy").cy; }
  // The last column of the drawing area.
  int32_t DrawRight() { return FBitmap.Width() - RightMargin - 1; }
  // A one-pixel line in Rgb, both ends drawn.
  void Line(uint32_t Rgb, int32_t X1, int32_t Y1, int32_t X2, int32_t Y2);

  raster::TRasterBuffer FBitmap;
  IHPDateTime FStartDateTime;
  IHPDateTime FEndDateTime;

 private:
  std::string FCaption;
  int32_t FFixedHeight = 0;
};

// A time axis with "hh:mm" ticks at a step that leaves room for the labels. Only ticks on whole minutes are
// labelled, and a label that would overlap or touch the one before it (near either end, where labels are pushed
// inwards) is left out; every tick is drawn.
class TEDFplusAnalysisTimeAxesBitmapReport : public TEDFplusAnalysisBitmapReport {
 public:
  bool Draw() override;
  int32_t GetHeight() override;
};

// A strip over an annotation list whose walking window follows the strip's period (seconds from the list's
// start; a side without date-time is 0).
class TEDFplusAnnotationsBitmapReport : public TEDFplusAnalysisBitmapReport {
 public:
  void SetAnnotationList(TCustomEDFplusAnnotationList* List);
  TCustomEDFplusAnnotationList* AnnotationList() const { return FIterator.List(); }
  void SetEndDateTime(const IHPDateTime& Value) override;
  void SetStartDateTime(const IHPDateTime& Value) override;

 protected:
  void UpdateWindow();
  // Seconds of the period's start and end from the list's start (0 without either).
  double WindowStart() const;
  double WindowEnd() const;

  TEDFplusAnnotationListIterator FIterator;
};

// The CPAP pressure steps of the annotation list.
class TCPAPpressureBitmapReport : public TEDFplusAnnotationsBitmapReport {
 public:
  TCPAPpressureBitmapReport();
  bool Draw() override;
};

// Rows of event bars, one regular expression and colour per row, captions right-aligned before the line.
class TFilteredAnnotationsBitmapReport : public TEDFplusAnnotationsBitmapReport {
 public:
  struct TRow {
    TColor Colour = clBlack;
    std::string RegExpr;
    std::string Caption;
  };
  void AddRow(const std::string& Caption, const std::string& RegExpr, TColor Colour);
  const std::vector<TRow>& Rows() const { return FRows; }
  bool Draw() override;
  int32_t GetCaptionWidth() override;
  int32_t GetHeight() override;

 private:
  std::vector<TRow> FRows;
};

}  // namespace quorvel

// The objects that bands hold (memo, picture, line, chart) and the bands themselves. Geometry is in 96-dpi
// pixels, an object's place relative to its band. Every object and band has a `visible` expression: empty is
// visible, otherwise the object prints when the expression is true.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Colors.h"
#include "report/model/ReportComponent.h"
#include "report/model/ReportImage.h"

namespace quorvel {

// A font with its size in 96-dpi pixels (the character height), turned from points once when it is read.
struct TReportFont {
  std::string Name = "Arial";
  int32_t Height = 13;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  TColor Color = clBlack;

  friend bool operator==(const TReportFont&, const TReportFont&) = default;
};

// The largest font size a template holds, in points.
inline constexpr double MaxReportFontPoints = 500;
// The pixel height of a font of Points points at 96 dpi (10 points: 13 pixels), at least one pixel and at most the
// height of MaxReportFontPoints.
int32_t ReportFontHeightOfPoints(double Points);
// The points a designer shows for a font of Height pixels (to half a point).
double ReportFontPointsOfHeight(int32_t Height);
// The points a template stores for a font of Height pixels: read again, they give the same height.
double ReportFontSizeOfHeight(int32_t Height);

enum class TReportObjectKind { okMemo, okPicture, okLine, okChart };

class TReportObject : public TReportComponent {
 public:
  explicit TReportObject(TReportObjectKind Kind) : FKind(Kind) {}
  TReportObjectKind Kind() const { return FKind; }
  virtual std::unique_ptr<TReportObject> Clone() const = 0;

  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;
  std::string Visible;

 private:
  TReportObjectKind FKind;
};

enum class TReportHAlign { haLeft, haCenter, haRight };

// Text with [expression] inserts. WordWrap breaks lines at the width; AutoSize makes the width that of the
// longest line; Stretch lets the height grow to the text (and the band with it, never shrinking below the
// designed height); Underlines draws a rule under every line; the frame draws the sides named in Frame
// ("l", "t", "r", "b" in any order).
class TReportMemo final : public TReportObject {
 public:
  TReportMemo() : TReportObject(TReportObjectKind::okMemo) {}
  std::unique_ptr<TReportObject> Clone() const override { return std::make_unique<TReportMemo>(*this); }

  std::string Text;
  TReportFont Font;
  bool WordWrap = true;
  bool AutoSize = false;
  bool Stretch = false;
  bool Underlines = false;
  std::string Frame;
  double FrameWidth = 1;
  TColor FrameColor = clBlack;
  TReportHAlign HAlign = TReportHAlign::haLeft;
};

// An image: embedded (PNG), a program resource named by Resource, or set by the report's before-print hook
// (which may look at TagStr). AutoSize takes the image's own size; Stretch scales it to the rectangle (keeping
// its proportions), otherwise it is drawn at its size, clipped.
class TReportPicture final : public TReportObject {
 public:
  TReportPicture() : TReportObject(TReportObjectKind::okPicture) {}
  std::unique_ptr<TReportObject> Clone() const override { return std::make_unique<TReportPicture>(*this); }

  std::string TagStr;
  std::string Resource;
  bool AutoSize = false;
  bool Stretch = true;
  std::shared_ptr<const IReportImage> Image;
};

// A line from the top left to the bottom right of its rectangle (a height of 0: horizontal). BandWidth makes it
// span the whole band; DoubleLine draws two lines 2 pixels apart.
class TReportLine final : public TReportObject {
 public:
  TReportLine() : TReportObject(TReportObjectKind::okLine) {}
  std::unique_ptr<TReportObject> Clone() const override { return std::make_unique<TReportLine>(*this); }

  bool DoubleLine = false;
  bool BandWidth = false;
  double LineWidth = 1;
  TColor Color = clBlack;
};

enum class TReportChartKind { ckBars, ckStepLine };

// A chart of YField over XField of every row of DataSet: bars from the bottom, or a step line. The axes run
// from the smallest to the largest value (y from 0 when all are positive). With Axes the chart labels them
// inside its rectangle: the y values at the bottom, the middle and the top at the left, the XField values of
// evenly spaced rows below.
class TReportChart final : public TReportObject {
 public:
  TReportChart() : TReportObject(TReportObjectKind::okChart) {}
  std::unique_ptr<TReportObject> Clone() const override { return std::make_unique<TReportChart>(*this); }

  TReportChartKind ChartKind = TReportChartKind::ckBars;
  bool Axes = false;
  std::string DataSet;
  std::string XField;
  std::string YField;
  TColor Color = clBlack;
};

enum class TReportBandKind {
  bkReportTitle,
  bkReportSummary,
  bkPageHeader,
  bkPageFooter,
  bkHeader,
  bkFooter,
  bkGroupHeader,
  bkMasterData
};

// A band: its kind, height and objects. A master data band prints once per row of DataSet, or RowCount times
// when it has none; a group header prints before the first row and whenever its Condition changes; a header
// and a footer belong to the master data band they stand before and after.
class TReportBand final : public TReportComponent {
 public:
  TReportBand() = default;
  TReportBand(const TReportBand& Other);
  TReportBand& operator=(const TReportBand&) = delete;

  TReportBandKind Kind = TReportBandKind::bkMasterData;
  double Height = 0;
  std::string Visible;
  std::string DataSet;
  int32_t RowCount = 0;
  std::string Condition;
  std::vector<std::unique_ptr<TReportObject>> Objects;
};

// A page of bands. Sizes in 96-dpi pixels (A4 by default), margins included.
class TReportPage final : public TReportComponent {
 public:
  double Width = 793.7;
  double Height = 1122.5;
  double LeftMargin = 37.8;
  double TopMargin = 37.8;
  double RightMargin = 37.8;
  double BottomMargin = 37.8;
  std::vector<std::unique_ptr<TReportBand>> Bands;
};

const char* ReportBandKindName(TReportBandKind Kind);
bool ReportBandKindFromName(const std::string& Name, TReportBandKind& Kind);

}  // namespace quorvel

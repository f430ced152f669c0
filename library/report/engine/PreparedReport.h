// A prepared report: pages of positioned primitives (text lines, lines, rectangles, filled boxes, images and
// polylines) in 96-dpi pixels from the page's top left corner. Every device (preview, printer, PDF) draws the
// same primitives, so what was measured when the report was prepared is what prints.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Colors.h"
#include "report/model/ReportImage.h"
#include "report/model/ReportObjects.h"

namespace quorvel {

struct TReportRect {
  double Left = 0;
  double Top = 0;
  double Width = 0;
  double Height = 0;
  double Right() const { return Left + Width; }
  double Bottom() const { return Top + Height; }
};

struct TReportPoint {
  double X = 0;
  double Y = 0;
};

enum class TPreparedKind {
  pkText,      // one line of text: Rect is its box, Baseline its base line
  pkLine,      // from (Left, Top) to (Right, Bottom) of Rect
  pkFrame,     // the outline of Rect
  pkFill,      // Rect filled with Color
  pkImage,     // Image scaled into Rect
  pkPolyline,  // Points joined
};

struct TPreparedItem {
  TPreparedKind Kind = TPreparedKind::pkText;
  TReportRect Rect;
  std::string Text;
  TReportFont Font;
  double Baseline = 0;
  TColor Color = clBlack;
  double LineWidth = 1;
  std::shared_ptr<const IReportImage> Image;
  std::vector<TReportPoint> Points;
};

struct TPreparedPage {
  double Width = 0;
  double Height = 0;
  std::vector<TPreparedItem> Items;
};

class TPreparedReport {
 public:
  void Clear() { FPages.clear(); }
  std::vector<TPreparedPage>& Pages() { return FPages; }
  const std::vector<TPreparedPage>& Pages() const { return FPages; }
  int32_t PageCount() const { return static_cast<int32_t>(FPages.size()); }

  // One line per primitive, "page kind left,top,width,height text", numbers with one decimal: the form of
  // the layout goldens.
  std::string Dump() const;

 private:
  std::vector<TPreparedPage> FPages;
};

}  // namespace quorvel

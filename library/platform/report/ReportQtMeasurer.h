// The band engine's measurer on Qt: every text is measured by the program's one text measurer (Canvas.h), so
// fixed metrics that tests install with SetTextMeasurer hold for reports too.
#pragma once

#include "foundation/gui/graphics/Graphics.h"
#include "report/engine/ReportMeasurer.h"

namespace quorvel {

// The program's font of a report font (its height in pixels, its styles).
TFont ReportFontToFont(const TReportFont& Font);

class TQtReportMeasurer final : public IReportMeasurer {
 public:
  TReportTextExtent TextExtent(const TReportFont& Font, std::string_view Text) override;
  double Ascent(const TReportFont& Font) override;
};

}  // namespace quorvel

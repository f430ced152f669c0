// Report fonts measured by the program's text measurer.
#include "platform/report/ReportQtMeasurer.h"

#include "foundation/gui/graphics/Canvas.h"

namespace quorvel {

// Measures report text by first converting each report font to a program font, whose height is the
// report's height negated (12 becomes -12) and whose styles are flags joined with OR, so that
// extents and ascents come from the same font.
TFont ReportFontToFont(const TReportFont& Font) {
  TFont Result;
  Result.Name = Font.Name;
  Result.Height = -Font.Height;
  Result.Color = Font.Color;
  Result.Style = static_cast<TFontStyles>((Font.Bold ? fsBold : 0) | (Font.Italic ? fsItalic : 0) |
                                          (Font.Underline ? fsUnderline : 0));
  return Result;
}

TReportTextExtent TQtReportMeasurer::TextExtent(const TReportFont& Font, std::string_view Text) {
  const TSize Size = TextMeasurer().TextExtent(ReportFontToFont(Font), Text);
  return {static_cast<double>(Size.cx), static_cast<double>(Size.cy)};
}

double TQtReportMeasurer::Ascent(const TReportFont& Font) { return TextMeasurer().Ascent(ReportFontToFont(Font)); }

}  // namespace quorvel

// How the band engine measures text: a measurer of its own (font, text → extent and ascent) so that the core
// stays free of Qt; the drawing devices answer it with the program's one text measurer, and tests and fuzz
// targets use the fixed metrics below. The word wrap is ours too, so what prints is what was measured.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "report/model/ReportObjects.h"

namespace quorvel {

// Sizes in 96-dpi pixels.
struct TReportTextExtent {
  double Width = 0;
  // The line height (ascent + descent).
  double Height = 0;
};

class IReportMeasurer {
 public:
  virtual ~IReportMeasurer() = default;
  virtual TReportTextExtent TextExtent(const TReportFont& Font, std::string_view Text) = 0;
  // From the top of a line to its base line.
  virtual double Ascent(const TReportFont& Font) = 0;
};

// Fixed metrics: every character (UTF-8 code point) is CharWidthPercent of the font height wide, a line is
// the font height plus a fifth, the ascent four fifths of the height.
class TFixedReportMeasurer final : public IReportMeasurer {
 public:
  explicit TFixedReportMeasurer(int CharWidthPercent = 50) : FCharWidthPercent(CharWidthPercent) {}
  TReportTextExtent TextExtent(const TReportFont& Font, std::string_view Text) override;
  double Ascent(const TReportFont& Font) override;

 private:
  int FCharWidthPercent;
};

// Text broken into lines: at line breaks always, and, with WordWrap, after the last blank that keeps a line
// within Width (a word wider than Width is broken between characters). Trailing blanks of a wrapped line are
// dropped. Never returns fewer than one line.
// Widths, when given, receives the measured width of every line.
std::vector<std::string> WrapReportText(IReportMeasurer& Measurer, const TReportFont& Font, std::string_view Text,
                                        double Width, bool WordWrap, std::vector<double>* Widths = nullptr);

// Told each line of a text being wrapped, in order: the line (a part of the text) and its measured width (0 for
// a line not wrapped when the widths are not asked for). False stops the wrapping.
using TReportLineFunction = std::function<bool(std::string_view Line, double Width)>;

// The lines of WrapReportText, handed over as they are found, so that a caller keeps only those it needs and
// stops once it has them: the cost is that of the lines found. MeasureWidths: measure lines that are not wrapped.
void WrapReportTextLines(IReportMeasurer& Measurer, const TReportFont& Font, std::string_view Text, double Width,
                         bool WordWrap, bool MeasureWidths, const TReportLineFunction& OnLine);

}  // namespace quorvel

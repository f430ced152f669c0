// Line breaking and tab stops over the program's text measurer.
#include "viewer/display/graphics/TextLayout.h"

#include <algorithm>

#include "foundation/gui/graphics/Canvas.h"

namespace quorvel {
namespace {

// Turns text into positioned pieces ready for drawing. LayoutText cuts the text at newlines and
// passes each paragraph to BreakParagraph, which grows a line word by word and has one
// TLineMeasure lay out each candidate. Positions count from the start of the broken line, not of
// the paragraph. The measure holds the font by reference, so the font must outlive it.
class TLineMeasure {
 public:
  explicit TLineMeasure(const TFont& Font) : FFont(Font) {
    FTabStop = 8 * TextMeasurer().TextExtent(FFont, "x").cx;
    // Lay divides by the stop, so a font that measures "x" as zero wide must not leave it at 0.
    if (FTabStop <= 0) FTabStop = 8;
  }

  // The line with its tab stops resolved.
  TTextLayoutLine Lay(std::string_view Line) const {
    TTextLayoutLine Result;
    int32_t X = 0;
    size_t Start = 0;
    while (true) {
      const size_t Tab = Line.find('\t', Start);
      const std::string_view Piece = Line.substr(Start, Tab == std::string_view::npos ? Tab : Tab - Start);
      if (!Piece.empty()) {
        Result.Pieces.push_back({std::string(Piece), X});
        X += TextMeasurer().TextExtent(FFont, Piece).cx;
      }
      if (Tab == std::string_view::npos) break;
      // Goes to the next stop strictly past X: with stops every 56, both 56 and 60 move to 112, so
      // a tab takes up some width even when it starts on a stop.
      X = (X / FTabStop + 1) * FTabStop;
      Start = Tab + 1;
    }
    Result.Width = X;
    return Result;
  }

 private:
  const TFont& FFont;
  int32_t FTabStop;
};

bool IsBlank(char C) { return C == ' ' || C == '\t'; }

// Breaks one paragraph (no "\n" in it) into lines of at most MaxWidth where it can.
void BreakParagraph(const TLineMeasure& Measure, std::string_view Paragraph, int32_t MaxWidth,
                    std::vector<TTextLayoutLine>& Lines) {
  if (MaxWidth <= 0) {
    Lines.push_back(Measure.Lay(Paragraph));
    return;
  }
  size_t LineStart = 0;
  while (true) {
    // Grow the line word by word while it fits; the first word always stays.
    size_t End = LineStart;
    TTextLayoutLine Fitted;
    bool Any = false;
    // The test of Any lets an empty paragraph through once, which gives it its one empty line.
    while (End < Paragraph.size() || !Any) {
      size_t WordEnd = End;
      while (WordEnd < Paragraph.size() && IsBlank(Paragraph[WordEnd])) ++WordEnd;
      while (WordEnd < Paragraph.size() && !IsBlank(Paragraph[WordEnd])) ++WordEnd;
      // Measured again from the line's start, because the width of a tab depends on where it
      // begins.
      TTextLayoutLine Candidate = Measure.Lay(Paragraph.substr(LineStart, WordEnd - LineStart));
      if (Any && Candidate.Width > MaxWidth) break;
      Fitted = std::move(Candidate);
      End = WordEnd;
      Any = true;
      if (End >= Paragraph.size()) break;
    }
    Lines.push_back(std::move(Fitted));
    // The blanks at the break are dropped.
    while (End < Paragraph.size() && IsBlank(Paragraph[End])) ++End;
    // Blanks that end the paragraph and did not fit add no empty line.
    if (End >= Paragraph.size()) return;
    LineStart = End;
  }
}

}  // namespace

TTextLayout LayoutText(const TFont& Font, std::string_view Text, int32_t MaxWidth) {
  TTextLayout Layout;
  const TSize Line = TextMeasurer().TextExtent(Font, "");
  Layout.LineHeight = std::max(Line.cy, TextMeasurer().TextExtent(Font, "Xg").cy);
  Layout.Ascent = TextMeasurer().Ascent(Font);
  const TLineMeasure Measure(Font);
  size_t Start = 0;
  while (true) {
    const size_t NewLine = Text.find('\n', Start);
    std::string_view Paragraph = Text.substr(Start, NewLine == std::string_view::npos ? NewLine : NewLine - Start);
    if (!Paragraph.empty() && Paragraph.back() == '\r') Paragraph.remove_suffix(1);
    BreakParagraph(Measure, Paragraph, MaxWidth, Layout.Lines);
    // A text ending in a newline has run one more empty paragraph by now: "a\n" gives two lines.
    if (NewLine == std::string_view::npos) break;
    Start = NewLine + 1;
  }
  for (const TTextLayoutLine& L : Layout.Lines) Layout.Size.cx = std::max(Layout.Size.cx, L.Width);
  Layout.Size.cy = static_cast<int32_t>(Layout.Lines.size()) * Layout.LineHeight;
  return Layout;
}

}  // namespace quorvel

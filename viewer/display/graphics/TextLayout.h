// Text broken into lines for drawing: the one layout behind a draw panel's text measure and
// its text drawing, so that what is drawn is exactly what was measured. Lines break at
// "\n" (a "\r" before it is dropped) and, within a width, at blanks; tabs move to stops
// every eight average character widths. All widths come from the program's one text
// measurer (foundation/gui/graphics/Canvas.h), so tests with fixed metrics fix the layout.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Geometry.h"
#include "foundation/gui/graphics/Graphics.h"

namespace quorvel {

struct TTextLayoutLine {
  // The pieces of the line between tabs, each with its offset from the line's start.
  struct TPiece {
    std::string Text;
    int32_t X = 0;
  };
  std::vector<TPiece> Pieces;
  int32_t Width = 0;
};

struct TTextLayout {
  std::vector<TTextLayoutLine> Lines;
  int32_t LineHeight = 0;
  int32_t Ascent = 0;
  // The widest line and the height of all lines.
  TSize Size;
};

// Lays Text out in Font. A positive MaxWidth breaks lines at blanks so that each fits
// where it can (a word wider than MaxWidth keeps a line of its own and widens the
// layout; the blanks at a break are dropped); 0 or less breaks only at "\n". An empty
// text is one empty line.
TTextLayout LayoutText(const TFont& Font, std::string_view Text, int32_t MaxWidth);

}  // namespace quorvel

// The colour tags of hint lines: a line may carry "<FG=n;BG=m>" with decimal colour numbers
// (TColor values) for its text and its band. The hint window measures and paints tagged
// hints line by line; untagged hints are wrapped as one text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Colors.h"

namespace quorvel {

// The hint holds a tag ("<FG=" anywhere in it).
bool HasHintColorTags(std::string_view Hint);

// Text without any "<FG=" ... ">", also none that the removal of another forms (a tag left
// open runs to the end of the text).
std::string RemoveHintColorTags(std::string_view Text);

// One line of a tagged hint: its tag-free text and colours.
struct THintLine {
  std::string Text;
  TColor Foreground = clBlack;
  TColor Background = clInfoBk;
};

// The non-empty lines of a hint (lines end at CR LF or LF), each with the colours of its
// tag: FG the digits after "<FG=" up to the next ";", BG the digits after "BG=" up to the
// next ">"; a missing tag or a number that does not read gives the default.
std::vector<THintLine> SplitHintLines(std::string_view Hint, TColor DefaultForeground, TColor DefaultBackground);

}  // namespace quorvel

// Line breaking and tab stops of the text layout, with fixed metrics (7 pixels a byte,
// 13 a line), and once with the machine's fonts.
#include "viewer/display/graphics/TextLayout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DisplayTestSupport.h"

using namespace quorvel;

namespace {

std::vector<std::string> LineTexts(const TTextLayout& L) {
  std::vector<std::string> Texts;
  for (const TTextLayoutLine& Line : L.Lines) {
    std::string T;
    for (const auto& Piece : Line.Pieces) T += (T.empty() ? "" : "|") + Piece.Text;
    Texts.push_back(T);
  }
  return Texts;
}

}  // namespace

TEST(TextLayout, BreaksAtBlanksWithinTheWidth) {
  test::TFixedMetrics Fixed;
  struct Case {
    const char* Text;
    int32_t MaxWidth;
    std::vector<std::string> Lines;
    TSize Size;
  };
  const std::vector<Case> Cases = {
      {"", 100, {""}, {0, 13}},
      {"abc", 100, {"abc"}, {21, 13}},
      {"abc def", 49, {"abc def"}, {49, 13}},
      {"abc def", 48, {"abc", "def"}, {21, 26}},
      {"abc   def ghi", 63, {"abc   def", "ghi"}, {63, 26}},  // the blanks at a break are dropped
      {"abcdefghij k", 30, {"abcdefghij", "k"}, {70, 26}},    // a long word keeps its line
      {"one\ntwo three", 1000, {"one", "two three"}, {63, 26}},
      {"one\r\ntwo", 1000, {"one", "two"}, {21, 26}},
      {"a\n\nb", 1000, {"a", "", "b"}, {7, 39}},
      {"abc def", 0, {"abc def"}, {49, 13}},  // no width: breaks only at new lines
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    const TTextLayout L = LayoutText(TFont(), C.Text, C.MaxWidth);
    EXPECT_EQ(LineTexts(L), C.Lines);
    EXPECT_EQ(L.Size, C.Size);
    EXPECT_EQ(L.LineHeight, 13);
    EXPECT_EQ(L.Ascent, 10);
  }
}

TEST(TextLayout, TabsMoveToStopsOfEightCharacters) {
  test::TFixedMetrics Fixed;
  struct Case {
    const char* Text;
    std::vector<int32_t> PieceX;
    int32_t Width;
  };
  const std::vector<Case> Cases = {
      {"a\tb", {0, 56}, 63},
      {"abcdefgh\tb", {0, 112}, 119},  // a piece that ends on a stop moves to the next one
      {"\tb", {56}, 63},
      {"a\t", {0}, 56},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    const TTextLayout L = LayoutText(TFont(), C.Text, 1000);
    ASSERT_EQ(L.Lines.size(), 1u);
    std::vector<int32_t> Xs;
    for (const auto& Piece : L.Lines[0].Pieces) Xs.push_back(Piece.X);
    EXPECT_EQ(Xs, C.PieceX);
    EXPECT_EQ(L.Size.cx, C.Width);
  }
}

TEST(TextLayout, MachineFontsWrapWithinTheWidth) {
  TFont Font;
  Font.Name = "Arial";
  Font.SetSize(10);
  const TTextLayout One = LayoutText(Font, "Sleep stage N2 arousal", 0);
  ASSERT_EQ(One.Lines.size(), 1u);
  const TTextLayout Wrapped = LayoutText(Font, "Sleep stage N2 arousal", One.Size.cx / 2);
  EXPECT_GE(Wrapped.Lines.size(), 2u);
  EXPECT_LE(Wrapped.Size.cx, One.Size.cx / 2);
  EXPECT_EQ(Wrapped.Size.cy, static_cast<int32_t>(Wrapped.Lines.size()) * One.LineHeight);
}

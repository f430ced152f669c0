// The colour tags of hint lines.
#include "viewer/display/helpers/HintTags.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(HintTags, LinesTheirColoursAndTagFreeTexts) {
  const std::vector<THintLine> Lines = SplitHintLines(
      "<FG=255;BG=65535>Apnea\t12\r\n\r\nplain\n<FG=x;BG=16711680>bad FG\nA<FG=65280;BG=>B<FG=1;BG=2>C\n<FG=7", clBlack,
      clInfoBk);
  ASSERT_EQ(Lines.size(), 5u);
  struct TCase {
    const char* Text;
    TColor Fg, Bg;
  };
  const TCase Expected[] = {
      {"Apnea\t12", 255, 65535},
      {"plain", clBlack, clInfoBk},
      {"bad FG", clBlack, 16711680},
      // The first tag of a line gives its colours; every tag is removed.
      {"ABC", 65280, clInfoBk},
      // A tag left open runs to the end of the line.
      {"", 7, clInfoBk},
  };
  for (size_t I = 0; I < Lines.size(); ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Lines[I].Text, Expected[I].Text);
    EXPECT_EQ(Lines[I].Foreground, Expected[I].Fg);
    EXPECT_EQ(Lines[I].Background, Expected[I].Bg);
  }
  EXPECT_TRUE(HasHintColorTags("x<FG=1;BG=2>"));
  EXPECT_FALSE(HasHintColorTags("<BG=1>"));
  EXPECT_EQ(RemoveHintColorTags("<FG=1;BG=2>a<FG=3;BG=4>b"), "ab");
  // Removing a tag can join the text around it into another.
  EXPECT_EQ(RemoveHintColorTags("<F<FG=1;BG=2>G=3;BG=4>x"), "x");
}

TEST(HintTags, ColourNumbersOutsideTheColourRangeGiveTheDefault) {
  for (const char* Number : {"4294967296", "-1", "+5", "99999999999999999999", ""}) {
    SCOPED_TRACE(Number);
    const auto Lines = SplitHintLines(std::string("<FG=") + Number + ";BG=" + Number + ">x", clRed, clBlue);
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].Foreground, clRed);
    EXPECT_EQ(Lines[0].Background, clBlue);
  }
  EXPECT_EQ(SplitHintLines("<FG=4294967295;BG=0>x", clRed, clBlue)[0].Foreground, 4294967295u);
}

}  // namespace
}  // namespace quorvel

// Colour names and numbers as layouts and settings store them, and the system colours.
#include "foundation/Colors.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/Exceptions.h"

namespace quorvel {
namespace {

TEST(ColorsTest, TextsRoundTripByNameOrHexNumber) {
  struct TCase {
    TColor Color;
    const char* Text;
  };
  const TCase Cases[] = {
      {clRed, "clRed"},
      {clBtnFace, "clBtnFace"},
      {clNone, "clNone"},
      {clDefault, "clDefault"},
      {cl3DDkShadow, "cl3DDkShadow"},
      // The aliases have no name of their own.
      {clLtGray, "clSilver"},
      {0x00A0A003, "$00A0A003"},
      {0xFF0000FF, "$FF0000FF"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(ColorToString(C.Color), C.Text);
    EXPECT_EQ(StringToColor(C.Text), C.Color);
  }
  // The list of names is the table: every name reads back to a colour that has that name.
  const std::vector<std::string> Names = ColorIdents();
  ASSERT_EQ(Names.size(), 52U);
  EXPECT_EQ(Names.front(), "clBlack");
  for (const std::string& Name : Names) EXPECT_EQ(ColorToString(StringToColor(Name)), Name);
}

TEST(ColorsTest, ReadsNamesWithoutCaseAndNumbersInEveryForm) {
  struct TCase {
    const char* Text;
    TColor Color;
  };
  const TCase Cases[] = {
      {"CLRED", clRed},          {"clbtnface", clBtnFace}, {"255", 0xFF}, {"$FFCFCF", 0xFFCFCF},
      {"0x800000", clNavy},      {"-16777201", clBtnFace},  // a negative number is the 32-bit pattern
      {"$FFFFFFFF", 0xFFFFFFFF},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(StringToColor(C.Text), C.Color);
  }
  for (const char* Bad : {"", "clNoSuchColour", "red", "$1FFFFFFFF", "12px"}) {
    SCOPED_TRACE(Bad);
    TColor Color = clWhite;
    EXPECT_FALSE(TryStringToColor(Bad, Color));
    EXPECT_EQ(Color, clWhite);
    EXPECT_THROW(StringToColor(Bad), EConvertError);
  }
}

TEST(ColorsTest, SystemColorsResolveToTheirFixedValues) {
  EXPECT_EQ(ColorToRGB(clBtnFace), RGB(240, 240, 240));
  EXPECT_EQ(ColorToRGB(clInfoBk), RGB(255, 255, 225));
  EXPECT_EQ(ColorToRGB(clWindowText), clBlack);
  // An index the table does not know, and the markers, which stay markers.
  EXPECT_EQ(ColorToRGB(clSystemColor | 200), clBlack);
  EXPECT_EQ(ColorToRGB(clNone), clNone);
  EXPECT_EQ(ColorToRGB(clDefault), clDefault);
  // Any other high byte is dropped.
  EXPECT_EQ(ColorToRGB(0x02123456), 0x123456u);
  EXPECT_EQ(GetRValue(RGB(1, 2, 3)), 1);
  EXPECT_EQ(GetGValue(RGB(1, 2, 3)), 2);
  EXPECT_EQ(GetBValue(RGB(1, 2, 3)), 3);
}

}  // namespace
}  // namespace quorvel

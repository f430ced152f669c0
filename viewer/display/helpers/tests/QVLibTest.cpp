// The DC-attenuator note and English number texts.
#include "viewer/display/helpers/QVLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quorvel {
namespace {

// Recognising a note and reading its numbers are separate results: text that matches the pattern
// can still fail to parse, as with empty numbers or 1e99999, which is beyond the range of a
// double.
TEST(DCattPrefiltering, NotesAndTheirNumbers) {
  struct TCase {
    const char* Text;
    bool Is;
    bool Parsed;
    double First, Second;
  };
  const TCase Cases[] = {
      {"HP:0.1Hz DCatt:1:0.05Hz", true, true, 1, 0.05},
      {"DCatt:2.5e1:1E-2Hz LP:35Hz", true, true, 25, 0.01},
      {"DCatt:.5:7.Hz", true, true, 0.5, 7},
      // The pattern accepts empty numbers; such a note has no numbers to give.
      {"DCatt::Hz", true, false, 0, 0},
      {"DCatt:1e99999:1Hz", true, false, 0, 0},
      {"dcatt:1:0.05Hz", false, false, 0, 0},
      {"DCatt:1:0.05", false, false, 0, 0},
      {"", false, false, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(IsDCattPrefiltering(C.Text), C.Is);
    // No case holds -7, so finding it again afterwards proves that a failed parse leaves both
    // outputs untouched.
    double First = -7, Second = -7;
    EXPECT_EQ(ParseDCattPrefiltering(C.Text, First, Second), C.Parsed);
    EXPECT_EQ(First, C.Parsed ? C.First : -7);
    EXPECT_EQ(Second, C.Parsed ? C.Second : -7);
  }
}

TEST(FloatToEnglishText, EighteenDigitsWithAPoint) {
  EXPECT_EQ(FloatToEnglishText(0.1L), "0.1");
  // The L suffix makes the division run in long double. In double the quotient would already be
  // off within the 18 digits printed.
  EXPECT_EQ(FloatToEnglishText(1.0L / 3), "0.333333333333333333");
  EXPECT_EQ(FloatToEnglishText(-2.5e20L), "-2.5E20");
  EXPECT_EQ(FloatToEnglishText(std::numeric_limits<long double>::quiet_NaN()), "NAN");
}

}  // namespace
}  // namespace quorvel

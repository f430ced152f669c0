// Edit masks: fields and directives, texts formatted into masks and read back with and
// without literals, the locale's separators against escaped ones, what each position
// accepts and which required position is empty.
#include "foundation/EditMask.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(EditMaskTest, FieldsAndDirectives) {
  const TEditMask Date("!99/99/0000;1;_", '-', ':');
  EXPECT_TRUE(Date.LeftBlanks());
  EXPECT_TRUE(Date.SaveLiterals());
  EXPECT_EQ(Date.Blank(), U'_');
  EXPECT_EQ(Date.Length(), 10u);
  EXPECT_FALSE(Date.Positions()[0].Required);
  EXPECT_TRUE(Date.Positions()[6].Required);

  const TEditMask Phone("(999) 000-0000;0;*", '/', ':');
  EXPECT_FALSE(Phone.SaveLiterals());
  EXPECT_EQ(Phone.Blank(), U'*');
  EXPECT_EQ(Phone.Length(), 14u);
  // One field only: the save flag; the blank stays "_". A ";" further in is a literal.
  EXPECT_FALSE(TEditMask("000;0", '/', ':').SaveLiterals());
  EXPECT_EQ(TEditMask("000;0", '/', ':').Blank(), U'_');
  EXPECT_EQ(TEditMask("0;00000", '/', ':').EmptyText(), "_;_____");
  EXPECT_FALSE(TEditMask().Active());
}

TEST(EditMaskTest, FormattingPutsLiteralsAndBlanksInPlace) {
  struct TCase {
    const char* Mask;
    char DateSeparator;
    const char* Value;
    const char* EditText;
  };
  const TCase Cases[] = {
      {"99/99/99;1;_", '-', "", "__-__-__"},
      // Escaped slashes stay slashes whatever the locale.
      {"99\\/99\\/99;1;_", '-', "", "__/__/__"},
      {"00/00/0000;0;_", '.', "17012024", "17.01.2024"},
      // Saved literals in the value are taken over, not doubled.
      {"00/00/0000;1;_", '.', "17.01.2024", "17.01.2024"},
      {"00/00/0000;1;_", '.', "1701", "17.01.____"},
      {"00:00;1;_", '/', "12", "12:__"},
      {"!999;0;_", '/', "5", "__5"},
      {"!99/99;1;_", '/', " 5/12", "_5/12"},
      {"00\xC2\xB0K;0;_", '/', "37", "37\xC2\xB0K"},  // a two-byte literal is one position
      {"LL-00;0; ", '/', "AB1", "AB-1 "},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Mask);
    EXPECT_EQ(TEditMask(C.Mask, C.DateSeparator, ':').Format(C.Value), C.EditText);
  }
}

TEST(EditMaskTest, TextIsReadBackWithOrWithoutLiterals) {
  struct TCase {
    const char* Mask;
    const char* EditText;
    const char* Text;
  };
  const TCase Cases[] = {
      {"00/00/0000;0;_", "17.01.2024", "17012024"},
      {"00/00/0000;1;_", "17.01.2024", "17.01.2024"},
      {"00/00/0000;1;_", "__.__.____", "  .  .    "},
      {"99/99;0;_", "1_.__", "1"},
      {"99/99;0;_", "_2.__", " 2"},
      {"!999;0;_", "__5", "5"},
      {"!99/99;1;_", "_5.12", " 5.12"},
      {"(999) 000-0000;0;*", "(012) 345-6789", "0123456789"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Mask + std::string(" ") + C.EditText);
    const TEditMask Mask(C.Mask, '.', ':');
    EXPECT_EQ(Mask.Unmask(C.EditText), C.Text);
    // Setting the text read back gives the same edit text.
    EXPECT_EQ(Mask.Format(Mask.Unmask(C.EditText)), C.EditText);
  }
}

TEST(EditMaskTest, PositionsAcceptTheirKindInTheirCase) {
  const TEditMask Mask(">L<l0#Ca", '/', ':');
  struct TCase {
    size_t Position;
    char32_t Typed;
    char32_t Accepted;
  };
  const TCase Cases[] = {
      {0, U'a', U'A'}, {0, U'\u00E9', U'\u00C9'}, {0, U'1', 0}, {1, U'Q', U'q'}, {2, U'7', U'7'}, {2, U'x', 0},
      {3, U'-', U'-'}, {3, U'+', U'+'},           {3, U'.', 0}, {4, U' ', U' '}, {5, U'9', U'9'}, {5, U'_', 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Position);
    EXPECT_EQ(Mask.Accept(C.Position, C.Typed), C.Accepted);
  }
  EXPECT_EQ(TEditMask("0-0", '/', ':').Accept(1, U'-'), 0u);  // a literal takes nothing
}

TEST(EditMaskTest, RequiredPositionsAndCursorSteps) {
  const TEditMask Mask("00/99/0;1;_", '/', ':');
  EXPECT_EQ(Mask.FirstMissing("1_/__/_"), 1);
  EXPECT_EQ(Mask.FirstMissing("12/__/_"), 6);  // optional positions may stay empty
  EXPECT_EQ(Mask.FirstMissing("12/  /3"), -1);
  EXPECT_EQ(Mask.FirstMissing("1 /__/3"), 1);
  EXPECT_EQ(Mask.NextInput(2), 3);
  EXPECT_EQ(Mask.NextInput(7), 7);
  EXPECT_EQ(Mask.PreviousInput(2), 1);
  EXPECT_EQ(Mask.PreviousInput(5), 4);
  EXPECT_EQ(TEditMask("//", '/', ':').PreviousInput(1), -1);
}

}  // namespace
}  // namespace quorvel

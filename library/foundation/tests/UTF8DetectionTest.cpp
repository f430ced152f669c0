/*
 * Checks how byte texts are recognised and converted to UTF-16, with Windows-1252 as the fallback
 * for bytes that do not decode as UTF-8. The first test covers detection and both conversion
 * modes, the second the code page table that the fallback results follow.
 */
#include "foundation/UTF8Detection.h"

#include <gtest/gtest.h>

#include "foundation/AnsiCodePage.h"

using namespace quorvel;

namespace {

TEST(UTF8Detection, DecidesAndConverts) {
  struct Case {
    const char* Name;
    std::string Bytes;
    bool IsUTF8;
    std::u16string Decoded;   // without fallback
    std::u16string Fallback;  // with fallback
  };
  // IsUTF8 is true in each row with a byte above 127, even where decoding fails, so it does not
  // prove the bytes valid. Without fallback a failed decoding gives an empty text, the same as
  // empty input. A four-byte sequence fails too, since its character does not fit one UTF-16 unit;
  // the fallback then turns each byte into one character.
  const Case Cases[] = {
      {"empty", "", false, u"", u""},
      {"ascii", "Sleep stage W", false, u"Sleep stage W", u"Sleep stage W"},
      {"e acute UTF-8", "\xC3\xA9", true, u"\u00E9", u"\u00E9"},
      {"e acute 1252", "\xE9", true, u"", u"\u00E9"},
      {"euro UTF-8", "1\xE2\x82\xAC", true, u"1\u20AC", u"1\u20AC"},
      {"euro 1252", "1\x80", true, u"", u"1\u20AC"},
      {"cut off at the end", "ab\xE2\x82", true, u"", u"ab\u00E2\u201A"},
      {"bad continuation", "\xC3(", true, u"", u"\u00C3("},
      {"four-byte sequence", "\xF0\x9F\x98\x80", true, u"", u"\u00F0\u0178\u02DC\u20AC"},
      {"overlong", "\xC0\xAF", true, u"", u"\u00C0\u00AF"},
      {"surrogate", "\xED\xA0\x80", true, u"", u"\u00ED\u00A0\u20AC"},
      {"undefined 1252 byte", "\x81", true, u"", u"\u0081"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(IsUTF8(C.Bytes), C.IsUTF8);
    EXPECT_EQ(UTF8ToWideString(C.Bytes, false), C.Decoded);
    EXPECT_EQ(UTF8ToWideString(C.Bytes, true), C.Fallback);
  }
}

TEST(AnsiCodePage, ConvertsThroughTheWindows1252Table) {
  EXPECT_EQ(AnsiCharToWide('A'), u'A');
  EXPECT_EQ(AnsiCharToWide('\x80'), u'\u20AC');
  EXPECT_EQ(AnsiCharToWide('\x9F'), u'\u0178');
  EXPECT_EQ(AnsiCharToWide('\xA0'), u'\u00A0');
  EXPECT_EQ(AnsiCharToWide('\xFF'), u'\u00FF');
  EXPECT_EQ(AnsiToUTF8("a\xE9\x80"), "a\xC3\xA9\xE2\x82\xAC");
  // Every byte converts to UTF-8 that decodes back to the same character.
  for (int B = 0; B < 256; ++B) {
    // The explicit length of 1 keeps byte 0 as a character instead of an empty text.
    std::string One(1, static_cast<char>(B));
    EXPECT_EQ(DecodeUTF8BMP(AnsiToUTF8(One)), AnsiToWideString(One)) << B;
  }
}

}  // namespace

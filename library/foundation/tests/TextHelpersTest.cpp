/*
 * Pins the results of the text helpers, above all at their edges: empty texts, zero or negative
 * lengths, missing delimiters and unclosed quotes. Calls that only return a value stand in tables
 * of call and expected result, checked through CheckCalls. Helpers that change their arguments are
 * run step by step, or per table row with fresh arguments. The token cutters shorten the source
 * text itself, while the scanners leave the text alone and move an index. In the step-by-step
 * tests S, T and Pos carry over from one call to the next, so the order of the statements matters.
 */
#include "foundation/TextHelpers.h"

#include <gtest/gtest.h>

#include "UserLocaleParam.h"
#include "testkit/TableCheck.h"

using namespace quorvel;
using namespace std::string_literals;
using quorvel::testhelpers::CommaDecimalSettings;
using quorvel::testhelpers::UserLocaleTest;
using quorvel::testsupport::CheckCalls;

namespace {

// The length is the exact size of the result, so a longer text is cut and a zero or negative
// length gives an empty one. AppendLine puts the line break only between two lines: an empty text
// takes the new line without a leading CR LF.
TEST(TextHelpers, PaddingAndRepeatingCutAtTheGivenLength) {
  CheckCalls({
      QUORVEL_CALL(PadRight("abc", 5), "abc  "),
      QUORVEL_CALL(PadRight("abcdef", 5), "abcde"),
      QUORVEL_CALL(PadRight("abc", 0), ""),
      QUORVEL_CALL(PadRight("abc", -2), ""),
      QUORVEL_CALL(CharString('x', 3), "xxx"),
      QUORVEL_CALL(CharString('x', -1), ""),
      QUORVEL_CALL(Spaces(2), "  "),
      QUORVEL_CALL(AppendLine("", "x"), "x"),
      QUORVEL_CALL(AppendLine("a", "x"), "a\r\nx"),
  });
  // These two return a character, hence the char table. An empty text gives the character code 0
  // instead of reading outside the text.
  CheckCalls<char>({
      QUORVEL_CALL(FirstChar(""), '\0'),
      QUORVEL_CALL(LastChar(""), '\0'),
      QUORVEL_CALL(FirstChar("ab"), 'a'),
      QUORVEL_CALL(LastChar("ab"), 'b'),
  });
}

TEST(TextHelpers, TrimmingTakesOnlyControlCharactersAndBlanks) {
  CheckCalls({
      QUORVEL_CALL(Trim(" \t a b \r\n"), "a b"),
      QUORVEL_CALL(TrimLeft("  a "), "a "),
      QUORVEL_CALL(TrimRight("  a "), "  a"),
      // Bytes above 127 are not blanks.
      QUORVEL_CALL(Trim("\xA0x\xE9"), "\xA0x\xE9"),
  });
}

TEST(TextHelpers, CharacterClassesAreASCIIAndHoldForEmptyTexts) {
  // The rows sit on the borders of the ranges: '@' comes just before 'A' and '[' just after 'Z',
  // blank and '~' are the first and last printable ASCII characters, and 0x1F and 0x7F lie just
  // outside. An empty text passes because it has no character that could fail.
  CheckCalls<bool>({
      QUORVEL_CALL(IsAlphaNumStr(""), true),
      QUORVEL_CALL(IsAlphaNumStr("aZ09"), true),
      QUORVEL_CALL(IsAlphaNumStr("a_b"), false),
      QUORVEL_CALL(IsAlphaNumStr("\xE9"), false),
      QUORVEL_CALL(IsLetterChar('@'), false),
      QUORVEL_CALL(IsLetterChar('['), false),
      QUORVEL_CALL(AllCharsInSet("", TCharSet("ab")), true),
      QUORVEL_CALL(AllCharsInSet("abba", TCharSet("ab")), true),
      QUORVEL_CALL(AllCharsInSet("abc", TCharSet("ab")), false),
      QUORVEL_CALL(IsPrintableASCII(" ~"), true),
      QUORVEL_CALL(IsPrintableASCII("a\x7F"), false),
      QUORVEL_CALL(IsPrintableASCII("a\x1F"), false),
      QUORVEL_CALL(IsPrintableASCII("\xC3\xA9"), false),
      QUORVEL_CALL(HasNoLeadingBlank("a  "), true),
      QUORVEL_CALL(HasNoLeadingBlank(" a"), false),
  });
}

TEST(TextHelpers, UnquotingNeedsTheQuoteAtBothEnds) {
  // Quoting adds the outer quotes without doubling the inner one, so a"b gains exactly two
  // characters. A lone quote counts as both ends and leaves an empty text, while a text with only
  // the opening quote comes back unchanged. The s suffix keeps the zero characters, which would
  // otherwise end the literal at once.
  CheckCalls({
      QUORVEL_CALL(QuoteStr("a\"b"), "\"a\"b\""),
      QUORVEL_CALL(UnquoteStr("\"ab\""), "ab"),
      QUORVEL_CALL(UnquoteStr("\""), ""),
      QUORVEL_CALL(UnquoteStr("\"ab"), "\"ab"),
      QUORVEL_CALL(UnquoteChar("'ab'", '\''), "ab"),
      // The character code 0 quotes nothing, even a text that starts and ends with it.
      QUORVEL_CALL(UnquoteChar("\0ab\0"s, '\0'), "\0ab\0"s),
  });
}

TEST(TextHelpers, SearchesIgnoreCaseAndCountsDoNotOverlap) {
  // IndexOfText compares whole entries and returns the first hit, so index 1 wins over the equal
  // entry at 2. CountSubstrings goes on behind each hit: in "aaaa" it finds "aa" at 0 and 2, not
  // at 1. An empty search text counts as 0.
  CheckCalls<int32_t>({
      QUORVEL_CALL(IndexOfText("ABC", {"x", "abc", "Abc"}), 1),
      QUORVEL_CALL(IndexOfText("ab", {"abc"}), -1),
      QUORVEL_CALL(CountChar('a', "banana"), 3),
      QUORVEL_CALL(CountSubstrings("aaaa", "aa"), 2),
      QUORVEL_CALL(CountSubstrings("aaaa", ""), 0),
  });
}

// Each call moves the text before the first delimiter into T, trims it and leaves the rest in S.
// The last token has no delimiter behind it, so it takes everything and S becomes empty, which a
// caller can use to end a loop.
TEST(TextHelpers, NextToken) {
  std::string S = "a, b,c";
  std::string T;
  NextToken(S, ",", true, T);
  EXPECT_EQ(T, "a");
  NextToken(S, ",", true, T);
  EXPECT_EQ(T, "b");
  NextToken(S, ",", true, T);
  EXPECT_EQ(T, "c");
  EXPECT_EQ(S, "");

  // Each character of the delimiter text separates by itself, so '=' and ':' both cut here.
  S = "key=value";
  NextToken(S, "=:", true, T);
  EXPECT_EQ(T, "key");
  EXPECT_EQ(S, "value");
  // With false the delimiter stays at the end of the token. Trimming touches only the token: the
  // rest keeps its leading blank.
  S = " key : value";
  NextToken(S, "=:", false, T);
  EXPECT_EQ(T, "key :");
  EXPECT_EQ(S, " value");
  // Without delimiters the token is the whole text, but S is not consumed. A loop that runs until
  // S is empty would not end in this case.
  S = " x ";
  NextToken(S, "", true, T);
  EXPECT_EQ(T, "x");
  EXPECT_EQ(S, " x ");
  S = ",x";  // delimiter at index 0
  NextToken(S, ",", true, T);
  EXPECT_EQ(T, "");
  EXPECT_EQ(S, "x");

  std::u16string W = u"a;b";
  std::u16string WT;
  NextTokenW(W, u";", true, WT);
  EXPECT_EQ(WT, u"a");
  EXPECT_EQ(W, u"b");
}

// Delimiters between quotes do not cut. Strip removes the outer quotes of the token, and Exclude
// drops the delimiter instead of leaving it at the token's end.
TEST(TextHelpers, NextQuotedToken) {
  struct Case {
    const char* Text;
    bool Strip, Exclude;
    const char* Token;
    const char* Rest;
  };
  // In the third row the doubled quote closes and reopens the quoted part, so the comma behind it
  // is still protected. Quotes also protect in the middle of a token, as in the fourth row. An
  // unclosed quote protects everything up to the end, and since the closing quote is missing,
  // nothing is stripped.
  const Case Cases[] = {
      {"\"a,b\",c", false, true, "\"a,b\"", "c"},
      {"\"a,b\",c", true, true, "a,b", "c"},
      {"\"a\"\",b\",c", true, true, "a\"\",b", "c"},  // doubled quote stays doubled
      {"x\"y,z\" ,w", false, true, "x\"y,z\"", "w"},
      {"\"open,c", true, true, "\"open,c", ""},
      {"a,b", true, false, "a,", "b"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    std::string S = C.Text, T;
    NextQuotedToken(S, ",", '"', C.Strip, C.Exclude, T);
    EXPECT_EQ(T, C.Token);
    EXPECT_EQ(S, C.Rest);
  }
}

TEST(TextHelpers, CuttingTokens) {
  std::string S = "abcdef";
  // CutLeft returns the first characters and removes them from S. A count of 0 takes nothing, and
  // a count equal to the length leaves S empty.
  EXPECT_EQ(CutLeft(S, 2), "ab");
  EXPECT_EQ(S, "cdef");
  EXPECT_EQ(CutLeft(S, 0), "");
  EXPECT_EQ(CutLeft(S, 4), "cdef");
  EXPECT_EQ(S, "");

  // The cut is made at the last delimiter, which belongs to neither part. Without a delimiter the
  // whole text becomes the token, trimmed, and S is emptied.
  S = "C:\\data\\rec.edf";
  std::string T;
  CutLastToken(S, "\\", T);
  EXPECT_EQ(T, "rec.edf");
  EXPECT_EQ(S, "C:\\data");
  S = "plain ";
  CutLastToken(S, "\\", T);
  EXPECT_EQ(T, "plain");
  EXPECT_EQ(S, "");
  S = "a\\";  // delimiter as last character
  CutLastToken(S, "\\", T);
  EXPECT_EQ(T, "");
  EXPECT_EQ(S, "a");

  // The text before the opening quote is lost, and the blank after the closing quote goes as well,
  // so S is left with "y". The flag decides whether the token keeps its quotes. If the closing
  // quote is missing, the token runs to the end; with no quote at all it is the whole text.
  S = "x \"ab\" y";
  ExtractQuotedText(S, false, T);
  EXPECT_EQ(T, "ab");
  EXPECT_EQ(S, "y");
  S = "x \"ab\"";  // closing quote last: nothing after it to drop
  ExtractQuotedText(S, true, T);
  EXPECT_EQ(T, "\"ab\"");
  EXPECT_EQ(S, "");
  S = "x \"abc";
  ExtractQuotedText(S, false, T);
  EXPECT_EQ(T, "abc");
  EXPECT_EQ(S, "");
  S = "no quotes";
  ExtractQuotedText(S, true, T);
  EXPECT_EQ(T, "no quotes");
  EXPECT_EQ(S, "");
}

TEST(TextHelpers, ExtractEnclosed) {
  // Pos is where the search starts and ends up just behind the closing character. "(a)" fills 0 to
  // 2, so Pos becomes 3; the next call skips the x and takes "(bc)" from 4 to 7, so Pos becomes 8.
  // The flag includes the enclosing characters in the token.
  const std::string S = "(a)x(bc)";
  std::string T;
  size_t Pos = 0;
  ExtractEnclosed(S, '(', ')', T, false, Pos);
  EXPECT_EQ(T, "a");
  EXPECT_EQ(Pos, 3u);
  ExtractEnclosed(S, '(', ')', T, true, Pos);
  EXPECT_EQ(T, "(bc)");
  EXPECT_EQ(Pos, 8u);
  // At the end: nothing, Pos unchanged.
  ExtractEnclosed(S, '(', ')', T, false, Pos);
  EXPECT_EQ(T, "");
  EXPECT_EQ(Pos, 8u);
  // The last index still finds an opening character there.
  Pos = 7;
  ExtractEnclosed("abc(xyz(", '(', ')', T, false, Pos);
  EXPECT_EQ(T, "");
  EXPECT_EQ(Pos, 8u);
  // Starting behind the only '[' finds nothing and leaves Pos alone. Starting on it finds an
  // opening without an end, so the token is the rest and Pos moves to the text's length, 3.
  Pos = 1;
  ExtractEnclosed("[ab", '[', ']', T, false, Pos);
  EXPECT_EQ(T, "");
  EXPECT_EQ(Pos, 1u);
  Pos = 0;
  ExtractEnclosed("[ab", '[', ']', T, false, Pos);
  EXPECT_EQ(T, "ab");
  EXPECT_EQ(Pos, 3u);
}

TEST(TextHelpers, ScanChars) {
  const TCharSet Digits = TCharSet::Range('0', '9');
  // A MaxCount of -1 sets no limit. A MinCount of -1 still asks for at least one character, as the
  // rows that start on a letter or at the end show.
  struct Case {
    const char* Text;
    size_t Pos;
    const TCharSet* Chars;
    int32_t MaxCount, MinCount;
    bool Ok;
    const char* Token;
    size_t NewPos;
  };
  // An empty set accepts any character, so the last row takes the blank too.
  const TCharSet Any;
  // From index 3 at most four digits are wanted but two are left; that meets the minimum of 2 and
  // gives "45". From index 4 only one is left, so the scan fails and the position stays at 4.
  const Case Cases[] = {
      {"12345", 0, &Digits, -1, -1, true, "12345", 5}, {"12345", 0, &Digits, 2, -1, true, "12", 2},
      {"12345", 3, &Digits, 4, 2, true, "45", 5},      {"12345", 4, &Digits, -1, 2, false, "", 4},
      {"12345", 5, &Digits, -1, -1, false, "", 5},  // at the end
      {"12345", 9, &Digits, -1, -1, false, "", 9},  // beyond the end
      {"12345", 0, &Digits, 0, -1, false, "", 0},      {"ab12", 0, &Digits, -1, -1, false, "", 0},
      {"ab12", 2, &Digits, -1, 0, true, "12", 4},      {"a b", 0, &Any, 2, -1, true, "a ", 2},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::string(C.Text) + " @" + std::to_string(C.Pos));
    size_t Pos = C.Pos;
    // A failed scan must leave the token untouched, and this start value makes a stray write
    // visible.
    std::string T = "unset";
    EXPECT_EQ(ScanChars(C.Text, Pos, *C.Chars, C.MaxCount, C.MinCount, T), C.Ok);
    EXPECT_EQ(Pos, C.NewPos);
    EXPECT_EQ(T, C.Ok ? C.Token : "unset");
  }
}

TEST(TextHelpers, MatchAndScanWords) {
  // Pos moves behind the matched text only on success, here from 3 to 6. The last argument makes
  // the comparison ignore case; without it "JAN" fails and Pos stays.
  size_t Pos = 3;
  EXPECT_TRUE(MatchTextAt("12 Jan 2020", Pos, "JAN", true));
  EXPECT_EQ(Pos, 6u);
  Pos = 3;
  EXPECT_FALSE(MatchTextAt("12 Jan 2020", Pos, "JAN", false));
  EXPECT_EQ(Pos, 3u);
  Pos = 9;
  EXPECT_FALSE(MatchTextAt("12 Jan 20", Pos, "20x", true));  // runs past the end
  Pos = 7;
  EXPECT_TRUE(MatchTextAt("12 Jan 20", Pos, "20", true));
  EXPECT_EQ(Pos, 9u);

  // Order in the list matters: "Ju" stands before "Jul" and wins, leaving the l unread. A caller
  // who wants the longest match must list the longer words first. On failure Index is overwritten
  // with -1, while Pos stays.
  const std::vector<std::string> Months{"Jan", "Ju", "Jul"};
  int32_t Index = 99;
  Pos = 0;
  EXPECT_TRUE(MatchOneOfAt(Months, "jul", Index, Pos));
  EXPECT_EQ(Index, 1);  // the first that matches, not the longest
  EXPECT_EQ(Pos, 2u);
  Pos = 0;
  EXPECT_FALSE(MatchOneOfAt(Months, "Feb", Index, Pos));
  EXPECT_EQ(Index, -1);
  EXPECT_EQ(Pos, 0u);

  // The result has 16 bits: 65535 is the largest value accepted, and 65536 fails instead of
  // wrapping round to 0. A sign is not a digit, so "-1" fails too. With both counts at 2, "2024"
  // yields 20 and leaves the other two digits for the next scan.
  uint16_t W = 0;
  Pos = 1;
  EXPECT_TRUE(ScanWord("x65535y", Pos, W, -1, -1));
  EXPECT_EQ(W, 65535);
  EXPECT_EQ(Pos, 6u);
  Pos = 0;
  EXPECT_TRUE(ScanWord("2024", Pos, W, 2, 2));
  EXPECT_EQ(W, 20);
  EXPECT_EQ(Pos, 2u);
  Pos = 0;
  EXPECT_FALSE(ScanWord("65536", Pos, W, -1, -1));
  Pos = 0;
  EXPECT_FALSE(ScanWord("-1", Pos, W, -1, -1));
}

// A type of its own gives the parameterized test below its own suite name.
class TextScanLocale : public UserLocaleTest {};
QUORVEL_BOTH_USER_LOCALES(TextScanLocale);

// The settings passed in decide the decimal separator, never the user's locale.
TEST_P(TextScanLocale, ScanFloat) {
  long double V = 0;
  size_t Pos = 3;
  EXPECT_TRUE(ScanFloat("12:34.5678 x", Pos, V, -1, -1, EnglishFormatSettings()));
  EXPECT_EQ(V, 34.5678L);
  EXPECT_EQ(Pos, 10u);
  // With the comma as decimal separator the text reads -1.5 times 100, and the scan stops at the
  // semicolon at index 6.
  Pos = 0;
  EXPECT_TRUE(ScanFloat("-1,5e2;", Pos, V, -1, -1, CommaDecimalSettings()));
  EXPECT_EQ(V, -150);
  EXPECT_EQ(Pos, 6u);
  Pos = 0;
  EXPECT_TRUE(ScanFloat("1,5", Pos, V, -1, -1, EnglishFormatSettings()));  // stops at the comma
  EXPECT_EQ(V, 1);
  EXPECT_EQ(Pos, 1u);
  // A second decimal separator makes the whole scan fail; it does not stop after "1.2".
  Pos = 0;
  EXPECT_FALSE(ScanFloat("1.2.3", Pos, V, -1, -1, EnglishFormatSettings()));
  // The decimal point counts towards the maximum of 3, so only "1.2" is read.
  Pos = 0;
  EXPECT_TRUE(ScanFloat("1.25", Pos, V, 3, -1, EnglishFormatSettings()));
  EXPECT_EQ(V, 1.2L);
}

TEST(TextHelpers, Switches) {
  // The checks share this list and some remove entries from it, so they cannot be reordered
  // freely. In FindDashSlashSwitch the first flag ignores case and the second deletes the entry
  // found.
  std::vector<std::string> L{"file.edf", "/ReadOnly", "-videoinfo:", "/template:day.xml"};
  EXPECT_TRUE(FindDashSlashSwitch(L, "readonly", true, false));
  EXPECT_FALSE(FindDashSlashSwitch(L, "readonly", false, false));
  EXPECT_FALSE(FindDashSlashSwitch(L, "file", true, false));
  EXPECT_TRUE(FindCmdSwitch(L, "ile", "", true, false));  // any prefix character
  EXPECT_EQ(GetSwitchValue(L, "template", "none", false), "day.xml");
  // No value after the separator: keeps looking, then the default.
  EXPECT_EQ(GetSwitchValue(L, "videoinfo", "none", true), "none");
  EXPECT_EQ(L.size(), 4u);
  // The new entry supplies the value and is then removed, as the last argument asks. The older
  // "-videoinfo:" has no value, so it is passed over and stays in the list.
  L.push_back("-VIDEOINFO=v.ini");
  EXPECT_EQ(GetSwitchValue(L, "videoinfo", "none", true), "v.ini");
  EXPECT_EQ(L, (std::vector<std::string>{"file.edf", "/ReadOnly", "-videoinfo:", "/template:day.xml"}));
  EXPECT_TRUE(FindDashSlashSwitch(L, "READONLY", true, true));
  EXPECT_EQ(L.size(), 3u);
  // The name must be followed directly by a separator.
  std::vector<std::string> M{"-templates:x", "-template"};
  EXPECT_EQ(GetSwitchValue(M, "template", "d", false), "d");
  // Without separators the rest after the name is the value.
  EXPECT_EQ(GetSwitchValueEx(M, "template", "-", "d", false, false, ""), "s:x");
  // Case counts here, so "Template" matches neither entry and the default comes back.
  EXPECT_EQ(GetSwitchValueEx(M, "Template", "-", "d", false, false, ""), "d");
}

TEST(TextHelpers, ListsAndCSV) {
  // A null list is allowed and gives an empty array. The way back replaces the content of the
  // target list: "a" and "b" are gone afterwards.
  EXPECT_TRUE(StringsToDynArray(nullptr).empty());
  std::vector<std::string> Lines{"a", "b"};
  EXPECT_EQ(StringsToDynArray(&Lines), (TDynStringArray{"a", "b"}));
  DynArrayToStrings({"x"}, Lines);
  EXPECT_EQ(Lines, (std::vector<std::string>{"x"}));

  struct Case {
    const char* Line;
    const char* Fields;
  };
  // The fields come back as one text joined by CR LF. Quotes around a whole field protect its
  // separators and are removed, but a doubled quote inside stays doubled. Because a separator at
  // the end adds nothing, "a," and "a" give the same result. In an unclosed field the separator
  // cuts again.
  const Case Cases[] = {
      {"a,\"b,c\",,d", "a\r\nb,c\r\n\r\nd"},
      {"a,b", "a\r\nb"},
      {",a", "\r\na"},
      {"a,", "a"},  // a separator at the end gives no further field
      {"\"x\"\"y\",z", "x\"\"y\r\nz"},
      {"\"\",z", "\r\nz"},
      // Malformed quotes: the field is kept whole.
      {"\"ab\"c,d", "\"ab\"c\r\nd"},
      {"", ""},
      {"\"unclosed,x", "\"unclosed\r\nx"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Line);
    EXPECT_EQ(SplitCSVLine(C.Line, ','), C.Fields);
  }
  // A long unclosed quoted field neither hangs nor fails.
  std::string Long = "\"" + std::string(100000, 'a') + ",b";
  EXPECT_EQ(SplitCSVLine(Long, ','), "\"" + std::string(100000, 'a') + "\r\nb");
}

}  // namespace

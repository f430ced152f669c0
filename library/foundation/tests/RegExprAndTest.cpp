// Tests of annotation text patterns: splitting into "&"-joined expressions,
// negation, the "@@" hidden-tag rule, byte semantics and compile errors.
#include "foundation/RegExprAnd.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testkit/log/LogCapture.h"

using namespace quorvel;

namespace {

std::vector<std::string> ExpressionPatterns(const TRegExprAnd& R) {
  std::vector<std::string> Result;
  for (int32_t I = 0; I < R.Count(); ++I) {
    Result.push_back(R.Items(I).Pattern());
  }
  return Result;
}

}  // namespace

TEST(RegExprAnd, SetPatternSplitsAndUnwraps) {
  struct Case {
    std::string S;
    bool MatchWholeText;
    bool Negate;
    std::string Pattern;
    std::vector<std::string> Expressions;
  };
  const std::vector<Case> Cases = {
      {"(EEG)&(arousal)", false, false, "(EEG)&(arousal)", {"(EEG)", "(arousal)"}},
      {"!((EEG)&(arousal))", false, true, "(EEG)&(arousal)", {"(EEG)", "(arousal)"}},
      {"((apnea))", false, false, "(apnea)", {"(apnea)"}},
      {"(((apnea)))", false, false, "(apnea)", {"(apnea)"}},
      {"((a)&(b))", false, false, "(a)&(b)", {"(a)", "(b)"}},
      // Outer parentheses go only where they enclose the whole: not of two groups joined by "|".
      {"((?i)a)|((?i)b)", false, false, "((?i)a)|((?i)b)", {"((?i)a)|((?i)b)"}},
      {"(((?i)a)|((?i)b))", false, false, "((?i)a)|((?i)b)", {"((?i)a)|((?i)b)"}},
      {"@@(tag1)", true, false, "tag1", {"tag1"}},
      {"x@@y", true, false, "x@@y", {"x@@y"}},
      {"@@(!(x))", true, true, "x", {"x"}},
      {"!(@@x)", true, true, "@@x", {"@@x"}},
      {"(a&b)&(c)", false, false, "(a&b)&(c)", {"(c)"}},
      {"a)&(b", false, false, "a)&(b", {}},
      {"a&b", false, false, "a&b", {"a&b"}},
      {"!(x)", false, true, "x", {"x"}},
      {"!()", false, true, "", {""}},
      {"!(x)y", false, false, "!(x)y", {"!(x)y"}},
      {"!(a)&(b)", false, true, "a)&(b", {}},  // the whole text is one negated pattern
      {"", false, false, "", {""}},
  };
  TRegExprAnd R;
  for (const auto& C : Cases) {
    SCOPED_TRACE("'" + C.S + "'");
    R.SetPattern(C.S);  // reusing one object also shows that nothing of the previous pattern stays
    EXPECT_EQ(R.MatchWholeText(), C.MatchWholeText);
    EXPECT_EQ(R.Negate(), C.Negate);
    EXPECT_EQ(R.Pattern(), C.Pattern);
    EXPECT_EQ(ExpressionPatterns(R), C.Expressions);
  }
  R.SetPattern("(a)&(b)");
  EXPECT_TRUE(R.Items(0).Compiled());
  EXPECT_TRUE(R.Items(1).Compiled());
}

TEST(RegExprAnd, Match) {
  struct Case {
    std::string Pattern;
    std::string Text;
    bool Expected;
  };
  const std::vector<Case> Cases = {
      {"(EEG)&(arousal)", "arousal EEG", true},
      {"(EEG)&(arousal)", "EEG", false},
      {"!((EEG)&(arousal))", "EEG", true},
      {"!((EEG)&(arousal))", "arousal EEG", false},
      {"!(x)", "abc", true},
      {"!(x)", "xyz", false},
      {"((apnea))", "Obstructive apnea", true},
      {"(a&b)&(c)", "c", true},         // only "(c)" is left
      {"a)&(b", "anything", true},      // no expression left: every text matches
      {"!(a)&(b)", "anything", false},  // the negation of no expressions matches nothing
      {"!()", "anything", false},
      {"@@(tag1)", "Arousal@@tag1", true},
      {"@@(tag1)", "Arousal@@tag2", false},
      {"^Sleep stage [NR]", "Sleep stage N2", true},
      {"apnea", "Apnea", false},  // case-sensitive by default
      {"(?i)apnea", "APNEA", true},
      {"((?i)(^apnea$))|((?i)(^hypopnea$))", "HYPOPNEA", true},
      {"(?i)\xC3\xA9", "\xC3\x89", false},                // no case folding beyond ASCII
      {"^.{2}$", "\xC3\xA9", true},                       // bytes, not characters
      {"apnea", std::string("\xFF\xFE apnea", 8), true},  // bytes that are not UTF-8 are no error
      {"b", std::string("a\0b", 3), true},                // the whole text, also after a zero byte
  };
  TRegExprAnd R;
  for (const auto& C : Cases) {
    SCOPED_TRACE("'" + C.Pattern + "' on '" + C.Text + "'");
    R.SetPattern(C.Pattern);
    EXPECT_EQ(R.Match(C.Text), C.Expected);
  }
}

TEST(RegExprAnd, ErrorsCarryThePCRE2MessageAndKeepTheExpressions) {
  TRegExprAnd R;
  try {
    R.SetPattern("(EEG)&([)");
    FAIL() << "no error raised";
  } catch (const ERegularExpressionError& E) {
    EXPECT_NE(std::string(E.what()).find("missing terminating ] for character class"), std::string::npos) << E.what();
    EXPECT_STREQ(E.ClassName(), "ERegularExpressionError");
  }
  ASSERT_EQ(R.Count(), 2);
  EXPECT_TRUE(R.Items(0).Compiled());
  EXPECT_FALSE(R.Items(1).Compiled());
  EXPECT_THROW(R.Items(1).Match("EEG"), ERegularExpressionError);
  EXPECT_THROW(R.Items(2), EProgram);
  EXPECT_THROW(R.Items(-1), EProgram);

  // After an error the object takes a new pattern as usual.
  R.SetPattern("(EEG)");
  EXPECT_TRUE(R.Match("EEG"));
}

TEST(RegExpression, FindGivesOffsetAndLengthOfTheFirstMatchFromAStart) {
  struct TCase {
    std::string Pattern, Text;
    size_t From;
    bool Found;
    size_t Start, Length;
  };
  const std::vector<TCase> Cases = {
      {"b+", "abbcbb", 0, true, 1, 2},
      {"b+", "abbcbb", 3, true, 4, 2},
      {"\\(.*?\\)", "x(a)(bc)", 4, true, 4, 4},
      {"((?i)ln\\[)", "sign*LN[", 0, true, 5, 3},
      {"z", "abc", 0, false, 0, 0},
      {"a", "abc", 4, false, 0, 0},
      {"^", "abc", 1, false, 0, 0},
      {"$", "abc", 3, true, 3, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE("'" + C.Pattern + "' on '" + C.Text + "' from " + std::to_string(C.From));
    TRegExpression E(C.Pattern);
    size_t Start = 99, Length = 99;
    ASSERT_EQ(E.Find(C.Text, C.From, Start, Length), C.Found);
    if (C.Found) {
      EXPECT_EQ(Start, C.Start);
      EXPECT_EQ(Length, C.Length);
    }
  }
}

TEST(RegExprAnd, PatternsThatCannotBeMatchedSelectNothingAndAreLoggedOnce) {
  // Backtracking beyond PCRE2's match limit, and an expression that does not compile.
  const std::string Runaway = std::string(40, 'a') + "b";
  struct TCase {
    std::string Pattern;
    std::string Text;
  };
  const std::vector<TCase> Cases = {{"(a+)+$", Runaway},
                                    {"!((a+)+$)", Runaway},
                                    {"(a)&((a+)+$)", Runaway},
                                    {"(EEG)&([)", "EEG"},
                                    {"!((EEG)&([))", "EEG"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Pattern);
    TRegExprAnd R;
    try {
      R.SetPattern(C.Pattern);
    } catch (const ERegularExpressionError&) {
      // The compile error reaches the caller of SetPattern.
    }
    testsupport::TLogCapture Log;
    EXPECT_FALSE(R.Match(C.Text));
    EXPECT_FALSE(R.Match(C.Text));
    ASSERT_EQ(Log.Lines.size(), 1u);
    EXPECT_TRUE(Log.Contains("TRegExprAnd.Match"));
    EXPECT_TRUE(Log.Contains(C.Pattern.substr(C.Pattern.starts_with("!(") ? 2 : 0, 6))) << Log.Lines[0];
  }
}

// Filter rules: building texts and words, the invalid-rule message, the wrappers, reading
// texts back and the checks that keep a filter from selecting other than its rules say.
#include "viewer/display/helpers/annotations/AnnotationFilterRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/RegExprAnd.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"

namespace quorvel {
namespace {

struct TRuleSpec {
  int32_t Operator;
  int32_t Kind;
  const char* Text;
  bool CaseSensitive;
};

TAnnotationFilterRules Rules(std::initializer_list<TRuleSpec> Specs) {
  TAnnotationFilterRules R;
  int32_t N = 1;
  for (const TRuleSpec& S : Specs) {
    R.Rule(N) = {S.Kind, S.Text, S.CaseSensitive, S.Operator};
    ++N;
  }
  return R;
}

// What a filter text selects among Samples, as the loader's pattern reads it.
std::vector<bool> Selection(const std::string& Filter, const std::vector<std::string>& Samples) {
  TRegExprAnd P;
  P.SetPattern(Filter);
  std::vector<bool> Result;
  for (const std::string& S : Samples) Result.push_back(P.Pattern().empty() || P.Match(S));
  return Result;
}

TEST(AnnotationFilterRules, BuildsExpressionsAndWords) {
  struct TCase {
    TAnnotationFilterRules Rules;
    const char* Expression;
    const char* Readable;
  };
  const TCase Cases[] = {
      {Rules({{0, frkContain, "apnea", false}, {froOr, frkStartWith, "Hypo", true}}), "((?i)apnea)|(^Hypo)",
       "CONTAIN(IgnoreCase(apnea)) OR START_WITH(Hypo)"},
      {Rules({{0, frkContain, "a", true}, {froOr, frkContain, "b", true}, {froAnd, frkContain, "c", true}}),
       "((a)|(b))&(c)", "(CONTAIN(a) OR CONTAIN(b)) AND CONTAIN(c)"},
      {Rules({{0, frkEqual, "W", true}, {froAnd, frkEndWith, "x", false}, {froAnd, frkContain, "y", true}}),
       "(^W$)&((?i)x$)&(y)", "ARE_EQUAL_TO(W) AND END_WITH(IgnoreCase(x)) AND CONTAIN(y)"},
      // A rule whose operator went back to 0 ends the filter; what the rules after it
      // still hold (disabled in the dialog) plays no part.
      {Rules({{0, frkContain, "a", true}, {froNotUsed, frkContain, "", false}, {froAnd, frkContain, "z", true}}), "(a)",
       "CONTAIN(a)"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Expression);
    std::string E, R;
    C.Rules.Build(E, R);
    EXPECT_EQ(E, C.Expression);
    EXPECT_EQ(R, C.Readable);
    EXPECT_EQ(C.Rules.Problem(), "");
  }
  EXPECT_STREQ(FilterRuleKindItems[0], "- none -");
}

TEST(AnnotationFilterRules, InvalidRulesAreNamed) {
  TAnnotationFilterRules R =
      Rules({{0, frkContain, "   ", false}, {froOr, frkContain, "b", true}, {froOr, frkNone, "c", false}});
  EXPECT_FALSE(R.AllValid());
  EXPECT_FALSE(R.NoRuleSet());
  EXPECT_EQ(R.InvalidText(), "Invalid input (Rule 1  Rule 3)");
  EXPECT_EQ(R.Expression(), "");
  EXPECT_TRUE(TAnnotationFilterRules().NoRuleSet());
  EXPECT_TRUE(TAnnotationFilterRules().AllValid() == false);
}

TEST(AnnotationFilterRules, WrappersComeOffAndGoOnInOrder) {
  struct TCase {
    const char* Text;
    bool Linked, Exclude;
    const char* Inner;
  };
  const TCase Cases[] = {
      {"@@(!(x))", true, true, "x"},      {"!(x)", false, true, "x"}, {"@@(x)", true, false, "x"},
      {"!(@@(x))", false, true, "@@(x)"}, {"x", false, false, "x"},   {"!(", false, false, "!("},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    const TAnnotationFilterWrappers W = UnwrapAnnotationFilter(C.Text);
    EXPECT_EQ(W.LinkedToSignalId, C.Linked);
    EXPECT_EQ(W.Exclude, C.Exclude);
    EXPECT_EQ(W.Expression, C.Inner);
    if (C.Linked || C.Exclude) {
      EXPECT_EQ(WrapAnnotationFilter(W.Expression, W.Exclude, W.LinkedToSignalId), C.Text);
    }
  }
  EXPECT_EQ(WrapAnnotationFilter("", true, true), "");
}

TEST(AnnotationFilterRules, ReadsTextsBackIntoRules) {
  TAnnotationFilterRules R;
  ASSERT_TRUE(R.ParseFaithful("((a)|(b))&(c)"));
  EXPECT_EQ(R.Rule(1).Text, "a");
  EXPECT_EQ(R.Rule(2).Operator, froOr);
  EXPECT_EQ(R.Rule(3).Operator, froAnd);
  EXPECT_EQ(R.Rule(3).Kind, frkContain);
  EXPECT_TRUE(R.Rule(3).CaseSensitive);

  ASSERT_TRUE(R.ParseFaithful("((?i)apnea)|(^Hypo)"));
  EXPECT_FALSE(R.Rule(1).CaseSensitive);
  EXPECT_EQ(R.Rule(2).Kind, frkStartWith);
  EXPECT_EQ(R.Rule(2).Text, "Hypo");

  ASSERT_TRUE(R.ParseFaithful("^Sleep stage W$"));
  EXPECT_EQ(R.Rule(1).Kind, frkEqual);
  EXPECT_EQ(R.Rule(1).Text, "Sleep stage W");

  // Texts the rules cannot hold: the rules are cleared and the text is edited as it stands.
  for (const char* Text : {"(a)|(b)|(c)|(d)|(e)", "(a)&((b)|(c))", "(a)(b)", "(a)&", "(a)&b", "apnea(", ""}) {
    SCOPED_TRACE(Text);
    EXPECT_FALSE(R.ParseFaithful(Text));
    EXPECT_TRUE(R.NoRuleSet());
  }
  // Read as rules, (a)&((b)|(c)) would become a AND b OR c.
  EXPECT_TRUE(R.Parse("(a)&((b)|(c))"));
  EXPECT_EQ(R.Rule(3).Operator, froOr);
}

// A text whose rules, built again, would not say what the text does stays a text (the builder
// opens it in advanced mode); one the rules can say comes back from them as it was written.
TEST(AnnotationFilterRules, OnlyTextsTheRulesCanSayReadAsRules) {
  const std::string Families = TEDFplusAllSleepAnnotations::Class().RegExpr() + "|" +
                               TEDFplusApneaAnnotations::Class().RegExpr() + "|" +
                               TEDFplusLMAnnotations::Class().RegExpr();
  // The annotations window's "Block standard scorings" filter, without its "!(" wrapper.
  ASSERT_EQ(UnwrapAnnotationFilter("!(" + Families + ")").Expression, Families);
  const std::string AsText[] = {
      Families,
      TEDFplusAllSleepAnnotations::Class().RegExpr(),  // one group holding two anchored texts
      TEDFplusApneaAnnotations::Class().RegExpr(),
      "^a|b$",  // starts with a or ends with b
      "(^a|b)",
      "(^a)|(b|c$)",
      "(a)&(b)|(c)",  // OR after AND: TRegExprAnd would read it otherwise
      "(?=x)",        // a group construct is no rule text
      "((?i)^Resp)|((?i)x$$)",
  };
  for (const std::string& Text : AsText) {
    SCOPED_TRACE(Text);
    TAnnotationFilterRules R;
    EXPECT_FALSE(R.ParseFaithful(Text));
    EXPECT_TRUE(R.NoRuleSet());
  }
  struct TCase {
    const char* Text;
    const char* Rebuilt;
  };
  const TCase AsRules[] = {
      {"((?i)apnea)|(^Hypo)", "((?i)apnea)|(^Hypo)"},
      {"((a)|(b))&(c)", "((a)|(b))&(c)"},
      {"((?i)Videoclip)", "((?i)Videoclip)"},
      {"((?i)Videoclip)|(^Example$)", "((?i)Videoclip)|(^Example$)"},
      {"^Example$", "(^Example$)"},
      {"((?i)^Resp)", "((?i)^Resp)"},
      {"(?i)apnea|hypopnea", "((?i)apnea|hypopnea)"},  // CONTAIN either
      {"(^Obstructive\\ apnea$)|(Arousal\\$)", "(^Obstructive\\ apnea$)|(Arousal\\$)"},
      {"(^[$^]x)", "(^[$^]x)"},
      {"^Nap\\ (starts|ends)$", "(^Nap\\ (starts|ends)$)"},  // ARE EQUAL TO either, in brackets
      {"(^Limb\\ movement(|( \\+Arousal))$)", "(^Limb\\ movement(|( \\+Arousal))$)"},  // the LM family
  };
  for (const TCase& C : AsRules) {
    SCOPED_TRACE(C.Text);
    TAnnotationFilterRules R;
    ASSERT_TRUE(R.ParseFaithful(C.Text));
    EXPECT_EQ(R.Expression(), C.Rebuilt);
  }
}

TEST(AnnotationFilterRules, LoadingThenOkSelectsTheSameTexts) {
  const std::vector<std::string> Samples = {"a",   "b",     "c",    "ab", "ac",           "bc",
                                            "abc", "x(y",   "(",    "[",  "Apnea",        "apnea@@EEG",
                                            "",    "HypoX", "Hypo", "W",  "Sleep stage W"};
  for (const char* Text : {"(a)&((b)|(c))", "\\(", "[(]", "((?i)apnea)|(^Hypo)", "((a)|(b))&(c)", "(?i)APNEA", "((a))",
                           "a|b", "(a|b)&(c)", "!(a)", "[)&(]"}) {
    SCOPED_TRACE(Text);
    TAnnotationFilterRules R;
    // OK unchanged: the rebuilt rules, or the text itself in advanced mode.
    const std::string Result = R.ParseFaithful(Text) ? R.Expression() : Text;
    EXPECT_EQ(Selection(Result, Samples), Selection(Text, Samples)) << Result;
  }
}

TEST(AnnotationFilterRules, FiltersThatWouldSelectOtherwiseAreRefused) {
  struct TCase {
    TAnnotationFilterRules Rules;
    const char* Problem;
  };
  const TCase Cases[] = {
      // TRegExprAnd would drop both unbalanced "&" pieces of ((a)&(b))|(c) and select everything.
      {Rules({{0, frkContain, "a", true}, {froAnd, frkContain, "b", true}, {froOr, frkContain, "c", true}}),
       "Rule 3: OR cannot follow AND"},
      {Rules({{0, frkContain, "apnea(", false}}), "missing closing parenthesis"},
      // A rule text that holds ")&(" splits where no rule ends.
      {Rules({{0, frkContain, "a)&(b", true}}), "split the filter"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Problem);
    EXPECT_TRUE(C.Rules.AllValid());
    EXPECT_NE(C.Rules.Problem().find(C.Problem), std::string::npos) << C.Rules.Problem();
  }
  // The drop that the check guards against.
  EXPECT_EQ(Selection("((a)&(b))|(c)", {"x"}), std::vector<bool>{true});
}

TEST(AnnotationFilterRules, ClosingBracketsSkipEscapesAndClasses) {
  EXPECT_EQ(FindClosingBracket("(a)", 0), 2u);
  EXPECT_EQ(FindClosingBracket("(\\()", 0), 3u);
  EXPECT_EQ(FindClosingBracket("([(])", 0), 4u);
  EXPECT_EQ(FindClosingBracket("([])])", 0), 5u);
  EXPECT_EQ(FindClosingBracket("((a)", 0), std::string::npos);
  EXPECT_EQ(FindClosingBracket("([a)", 0), std::string::npos);
}

}  // namespace
}  // namespace quorvel

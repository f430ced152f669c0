// The evaluator: a table of expressions with their printed results or errors, the memo-text inserts (values are
// never scanned again), nesting limits and FormatFloat's patterns, also very long ones.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "report/expression/ReportExpression.h"

namespace quorvel {
namespace {

// A small fixed world for the evaluator: a few variables, the data set Table and the function
// Twice. Each callback returns false for a name it does not know, and the evaluator turns that
// into its "Unknown variable", "Unknown field" or "Unknown function" error.
class TTableContext final : public IReportExpressionContext {
 public:
  // Missing is known but null, so "<Missing> + 1" prints empty, whereas "<Unknown>" is an error.
  std::map<std::string, TVariant> Variables = {
      {"Name", std::string("O'Brien")}, {"Count", int64_t{7}}, {"Ratio", 0.25},
      {"Missing", TVariant{}},          {"Nan", std::nan("")}, {"Nested", std::string("Count * 2")},
      {"Self", std::string("<Self>")},
  };
  bool GetVariable(const std::string& Name, TVariant& Value) override {
    const auto It = Variables.find(Name);
    if (It == Variables.end()) return false;
    Value = It->second;
    // A text variable that names another one is an expression, as the report's variables are.
    if (Name == "Nested" || Name == "Self")
      Value = EvaluateReportExpression(std::get<std::string>(Value), *this, ++Depth);
    return true;
  }
  bool GetField(const std::string& DataSet, const std::string& Field, TVariant& Value) override {
    // Empty is accepted here and left null below, which keeps a field without a value distinct
    // from a field that does not exist.
    if (DataSet != "Table" || (Field != "Stage" && Field != "Empty")) return false;
    Value = Field == "Stage" ? TVariant{std::string("REM")} : TVariant{};
    return true;
  }
  bool CallFunction(const std::string& Name, const std::vector<TVariant>& Params, TVariant& Result) override {
    if (Name != "Twice" || Params.size() != 1) return false;
    // The parameter must hold an int64_t, as the literal 21 does.
    Result = std::get<int64_t>(Params[0]) * 2;
    return true;
  }
  // Nested evaluations started through this context. It only grows, and passing it on is what ends
  // "<Self>": each lookup evaluates "<Self>" again one level deeper until the evaluator refuses.
  int32_t Depth = 0;
};

struct TExpressionCase {
  const char* Expression;
  const char* Expected;  // the printed value, or the start of the error message after "!"
};

TEST(ReportExpression, EvaluatesTheTable) {
  // Some results that are easy to get wrong: mod takes the sign of the dividend (-7 mod 3 is -1);
  // Round sends halves to the even neighbour (2.5 to 2, 3.5 to 4), while FormatFloat turns -1.25
  // into 1.3; null equals null but NaN does not equal NaN; + works from the left and joins once a
  // text is involved, so 1 + 'a' + 2 + 'b' grows as 1a, 1a2, 1a2b; an integer sum past the int64_t
  // range continues as a floating-point number.
  const TExpressionCase Cases[] = {
      {"'it''s'", "it's"},
      {"1 + 2 * 3", "7"},
      {"(1 + 2) * 3", "9"},
      {"7 / 2", "3.5"},
      {"7 div 2", "3"},
      {"-7 mod 3", "-1"},
      {"2.5e1 - 0.5", "24.5"},
      {"'a' + 1", "a1"},
      {"<Count> + 1", "8"},
      {"Count * Ratio", "1.75"},
      {"<Name>", "O'Brien"},
      {"<Table.\"Stage\">", "REM"},
      {"<Table.\"Empty\">", ""},
      {"<Missing> + 1", ""},
      {"<Nested>", "14"},
      {"1 < 2", "True"},
      {"'b' >= 'a'", "True"},
      {"1 <> 1.0", "False"},
      {"<Nan> = <Nan>", "False"},
      {"<Missing> = <Missing>", "True"},
      {"not (1 > 2) and (2 > 1)", "True"},
      {"1 > 2 or 3 > 2", "True"},
      {"not <Missing>", ""},
      {"IIF(<Count> > 5, 'many', 'few')", "many"},
      {"Round(2.5)", "2"},
      {"Round(3.5)", "4"},
      {"Trunc(-2.7)", "-2"},
      {"FormatFloat('0.000', 0.9995)", "1.000"},
      {"FormatFloat('0.000', 0.9994)", "0.999"},
      {"FormatFloat('#,##0.0', 1234567.89)", "1,234,567.9"},
      {"FormatFloat('0.#', 2)", "2"},
      {"FormatFloat('0', <Nan>)", "NAN"},
      {"FormatFloat('0.0;(0.0)', -1.25)", "(1.3)"},
      {"FormatFloat('0%', 0.25)", "25%"},
      {"FormatFloat('000000', 42)", "000042"},
      {"FormatFloat('#,000000', 1234)", "001,234"},
      {"FormatFloat('#,0', -1234567)", "-1,234,567"},
      {"FormatFloat('''EUR'' #,##0.00', -1234.5)", "-EUR 1,234.50"},
      {"FormatFloat('0.0000', 0.5)", "0.5000"},
      {"1 + 'a' + 2 + 'b'", "1a2b"},
      {"FormatDateTime('dd.mm.yyyy hh:nn', 45000.5)", "15.03.2023 12:00"},
      // An instant prints as the clock reads it, to the nearest second: 22:30:59.6, 22:29:59.8, 23:59:59.7 (into
      // the next day) and 22:30:59.4; with milliseconds, as it is.
      {"FormatDateTime('hh:nn', 45000.93818981481)", "22:31"},
      {"FormatDateTime('hh:nn', 45000.93749768518)", "22:30"},
      {"FormatDateTime('dd.mm hh:nn:ss', 45000.999996527775)", "16.03 00:00:00"},
      {"FormatDateTime('hh:nn:ss', 45000.9381875)", "22:30:59"},
      {"FormatDateTime('hh:nn:ss.zzz', 45000.93818981481)", "22:30:59.600"},
      {"Twice(21)", "42"},
      {"9223372036854775807 + 1", "9.22337203685478E18"},
      {"1 +", "!Missing operand"},
      {"(1", "!Missing \")\""},
      {"'open", "!Unterminated text"},
      {"1 div 0", "!Division by zero"},
      {"'a' * 2", "!The operator * needs numbers"},
      {"1 = 'a'", "!Values of different types"},
      {"<Unknown>", "!Unknown variable \"Unknown\""},
      {"<Table.\"Nope\">", "!Unknown field \"Nope\""},
      {"Nope(1)", "!Unknown function \"Nope\""},
      {"IIF(1, 2)", "!IIF needs 3 parameters"},
      {"<Self>", "!Expression nested too deeply"},
      {"1 2", "!Unexpected \"2\""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Expression);
    // A fresh context for each case, since Depth would otherwise carry over from one expression to
    // the next.
    TTableContext Context;
    if (Case.Expected[0] == '!') {
      try {
        EvaluateReportExpression(Case.Expression, Context);
        // Reached only when nothing was thrown; it records the failure and lets the remaining
        // cases run.
        ADD_FAILURE() << "no error";
      } catch (const EReportExpressionError& E) {
        // Compares only the start of the message, after skipping the "!", so the table can omit
        // the position and quotation that follow.
        EXPECT_EQ(E.Message().rfind(Case.Expected + 1, 0), 0u) << E.Message();
      }
    } else {
      EXPECT_EQ(ReportValueToText(EvaluateReportExpression(Case.Expression, Context)), Case.Expected);
    }
  }
}

// Each opener adds one level per repetition: a parenthesis, a sign, a not or a call. Recursion
// without a limit would exhaust the stack at 100,000 levels instead of throwing.
TEST(ReportExpression, DeepNestingIsRefusedNotOverflowed) {
  TTableContext Context;
  for (const std::string Open : {"(", "-", "not ", "Round("}) {
    std::string Text;
    for (int I = 0; I < 100000; ++I) Text += Open;
    EXPECT_THROW(EvaluateReportExpression(Text + "1", Context), EReportExpressionError) << Open;
  }
  // Forty pairs of parentheses, built from the inside out, stay below the limit and still give 1.
  std::string Fine = "1";
  for (int I = 0; I < 40; ++I) Fine = std::string(1, '(').append(Fine).append(")");
  EXPECT_EQ(ReportValueToText(EvaluateReportExpression(Fine, Context)), "1");
}

// An error quotes a short expression whole and of a long one only the stretch around the
// error's position, never cutting a UTF-8 character.
TEST(ReportExpression, ErrorsQuoteAShortStretch) {
  // Fifty times four characters make 200, so the ")" added in the case below stands at position
  // 201, counted from 1.
  std::string Sum;
  for (int I = 0; I < 50; ++I) Sum += "1 + ";
  std::string Accents = "'";
  for (int I = 0; I < 40; ++I) Accents += "\xc3\xa9";
  // Positions count bytes: a quote, 40 accents of two bytes and "' +" take 84, so the missing
  // operand is at 85. Thirty bytes before that offset lies the second byte of an accent; the
  // quotation starts one byte earlier and holds 14 whole accents.
  std::string Accents14;
  for (int I = 0; I < 14; ++I) Accents14 += "\xc3\xa9";
  const struct {
    std::string Name, Expression, Message;
  } Cases[] = {
      {"short", "1 +", "Missing operand at position 4 of \"1 +\""},
      {"long, wrong at its end", Sum + ")",
       "Unexpected \")\" at position 201 of \"...+ 1 + 1 + 1 + 1 + 1 + 1 + 1 + )\""},
      {"nested past the limit", std::string(100000, '(') + "1",
       "Expression nested too deeply at position 66 of \"..." + std::string(60, '(') + "...\""},
      {"UTF-8 at the cut", Accents + "' +", "Missing operand at position 85 of \"..." + Accents14 + "' +\""},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTableContext Context;
    try {
      EvaluateReportExpression(C.Expression, Context);
      ADD_FAILURE() << "no error";
    } catch (const EReportExpressionError& E) {
      // Here the whole message must match, including position, quotation and dots.
      EXPECT_EQ(E.Message(), C.Message);
    }
  }
}

TEST(ReportExpression, InsertsAreExpandedOnceAndNeverRescanned) {
  struct TCase {
    const char* Text;
    const char* Expected;
  };
  // A value containing "[<Count>]" stays as it is, a "]" inside quotes does not close the insert,
  // and brackets that are unclosed or blank remain plain text.
  const TCase Cases[] = {
      {"Count: [<Count>] of [Count + 1]", "Count: 7 of 8"},
      {"[IIF(1 = 1, '[<Count>]', 'x')]", "[<Count>]"},
      {"[<Name>] said [IIF(1 > 0, 'a]b', '')]", "O'Brien said a]b"},
      {"open [ bracket", "open [ bracket"},
      {"empty [] and [ ]", "empty [] and [ ]"},
      {"[<Missing>]|", "|"},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Text);
    TTableContext Context;
    EXPECT_EQ(ExpandReportText(Case.Text, Context), Case.Expected);
  }
  // A faulty insert throws out of the expansion; it is not printed as text.
  TTableContext Context;
  EXPECT_THROW(ExpandReportText("bad [1 +]", Context), EReportExpressionError);
}

// Patterns and texts as long as a template may hold come out whole (their cost, linear, is benchmarked).
TEST(ReportExpression, LongPatternsAndTextsComeOutWhole) {
  const std::string Zeros(100000, '0');
  std::string Text = ReportFormatFloat(Zeros, 1234567);
  EXPECT_EQ(Text.size(), Zeros.size());
  // The number fills the last seven places, so the first digit other than 0 is at index 99,993.
  EXPECT_EQ(Text.find_first_not_of('0'), Zeros.size() - 7);
  Text = ReportFormatFloat("#," + Zeros + ".00", -1234567);
  // The sign, 100,000 digits, 99,999 / 3 = 33,333 commas and the three characters of ".00".
  EXPECT_EQ(Text.size(), 1 + Zeros.size() + (Zeros.size() - 1) / 3 + 3);
  // 100,000 is 3 * 33,333 + 1, so the leading group has a single digit.
  EXPECT_EQ(Text.substr(0, 9), "-0,000,00");
  EXPECT_EQ(Text.substr(Text.size() - 12), "1,234,567.00");
  // A long chain of + is not nesting: 20,001 terms at one level stay clear of the depth limit.
  std::string Sum = "'ab'";
  std::string Expected = "ab";
  for (int I = 0; I < 20000; ++I) {
    Sum += "+'ab'";
    Expected += "ab";
  }
  TTableContext Context;
  EXPECT_EQ(ReportValueToText(EvaluateReportExpression(Sum, Context)), Expected);
}

// Numbers count as true unless zero, and null as false. Text has no truth value, so even "yes"
// throws.
TEST(ReportExpression, VisibleValues) {
  EXPECT_TRUE(ReportValueIsTrue(true));
  EXPECT_TRUE(ReportValueIsTrue(int64_t{2}));
  EXPECT_FALSE(ReportValueIsTrue(0.0));
  EXPECT_FALSE(ReportValueIsTrue(TVariant{}));
  EXPECT_THROW(ReportValueIsTrue(std::string("yes")), EReportExpressionError);
}

}  // namespace
}  // namespace quorvel

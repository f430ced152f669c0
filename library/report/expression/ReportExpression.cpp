// A recursive-descent evaluator: the expression is evaluated while it is parsed, so nothing but the text and
// the context is needed. Precedence, lowest first: or; and; not; comparisons; + -; * / div mod; unary - +.
#include "report/expression/ReportExpression.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <limits>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/HPDateTime.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/QuotedStretch.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

namespace {

// Booleans and texts do not count as numbers, so Arithmetic rejects True + 1 instead of treating
// True as 1.
bool IsNumberValue(const TVariant& V) {
  return std::holds_alternative<int32_t>(V) || std::holds_alternative<int64_t>(V) || std::holds_alternative<double>(V);
}

bool IsIntegerValue(const TVariant& V) {
  return std::holds_alternative<int32_t>(V) || std::holds_alternative<int64_t>(V);
}

// Gives 0 for whatever is not an integer, so callers test the type first; that 0 is not a sign of
// failure.
int64_t IntegerOf(const TVariant& V) {
  if (const auto* I = std::get_if<int32_t>(&V)) return *I;
  if (const auto* L = std::get_if<int64_t>(&V)) return *L;
  return 0;
}

// An int64 above 2^53 can lose its last digits here, which is why Compare and Arithmetic take two
// integers through IntegerOf first.
double NumberOf(const TVariant& V) {
  if (const auto* D = std::get_if<double>(&V)) return *D;
  return static_cast<double>(IntegerOf(V));
}

[[noreturn]] void RaiseExpression(const std::string& Message) { throw EReportExpressionError(Message); }

// Each Parse method starts at FPos, moves it past what it has read and returns the value at once;
// there is no tree to go back to. Operands are therefore evaluated as they are read, even where
// the result no longer depends on them. An instance serves one Run.
class TExpressionParser {
 public:
  TExpressionParser(std::string_view Text, IReportExpressionContext& Context, int32_t Depth)
      : FText(Text), FContext(Context), FDepth(Depth) {}

  TVariant Run() {
    // Where a context evaluates a variable's expression with Depth + 1, a variable that refers to
    // itself ends here instead of exhausting the stack.
    if (FDepth > MaxReportExpressionDepth) RaiseExpression("Expression nested too deeply");
    TVariant Value = ParseOr();
    SkipBlanks();
    // A complete value followed by more text is an error: "1 2" yields 1 and then fails at the 2.
    if (FPos < FText.size()) Fail("Unexpected \"" + std::string(FText.substr(FPos, 1)) + "\"");
    return Value;
  }

 private:
  // The position is counted from 1 and is where reading stopped, which for a type error lies after
  // the operands already read.
  [[noreturn]] void Fail(const std::string& Reason) const {
    RaiseExpression(Reason + " at position " + std::to_string(FPos + 1) + " of \"" + QuotedStretch(FText, FPos) + "\"");
  }

  void SkipBlanks() {
    while (FPos < FText.size() && std::isspace(static_cast<unsigned char>(FText[FPos])) != 0) ++FPos;
  }

  static bool IsNameChar(char C) { return std::isalnum(static_cast<unsigned char>(C)) != 0 || C == '_'; }

  // A keyword (div, mod, and, or, not) at the position, not followed by a name character.
  bool TakeKeyword(std::string_view Word) {
    SkipBlanks();
    // FPos never passes the end of FText, so the subtraction cannot wrap. On a mismatch only
    // blanks have been skipped, so another keyword can be tried at the same place.
    if (FText.size() - FPos < Word.size() || !SameText(FText.substr(FPos, Word.size()), Word)) return false;
    // Without this check "1 mode" would be read as "1 mod e".
    if (FPos + Word.size() < FText.size() && IsNameChar(FText[FPos + Word.size()])) return false;
    FPos += Word.size();
    return true;
  }

  bool TakeSymbol(std::string_view Symbol) {
    SkipBlanks();
    if (FText.substr(FPos, Symbol.size()) != Symbol) return false;
    FPos += Symbol.size();
    return true;
  }

  // The caller's depth and the nesting within this text share one limit: at Depth 60 four levels
  // can be entered and the fifth fails. This also bounds the recursion of the parser itself. A
  // throw skips Leave, which does no harm because the parser is discarded with it.
  void Enter() {
    if (++FNesting + FDepth > MaxReportExpressionDepth) Fail("Expression nested too deeply");
  }
  void Leave() { --FNesting; }

  // Being static it has no position to report, so it raises without one. ReportValueIsTrue applies
  // the same rules to finished values; keep the two in step.
  static bool Truth(const TVariant& V) {
    if (const auto* B = std::get_if<bool>(&V)) return *B;
    if (VarIsNull(V)) return false;
    if (IsNumberValue(V)) return NumberOf(V) != 0;
    RaiseExpression("A text is not a Boolean value");
  }

  // A lone operand passes through with its own type, so "5" stays 5 while "5 or 0" becomes True.
  TVariant ParseOr() {
    TVariant Left = ParseAnd();
    while (TakeKeyword("or")) {
      // Parsed before Truth is asked, because the right side has to be consumed even when Left
      // already decides. An error in it is raised in that case too.
      const TVariant Right = ParseAnd();
      Left = Truth(Left) || Truth(Right);
    }
    return Left;
  }

  // Sits below ParseOr, so "True or False and False" groups as True or (False and False) and gives
  // True.
  TVariant ParseAnd() {
    TVariant Left = ParseNot();
    while (TakeKeyword("and")) {
      const TVariant Right = ParseNot();
      Left = Truth(Left) && Truth(Right);
    }
    return Left;
  }

  // Takes a whole comparison as its operand: "not 1 = 2" is not (1 = 2), hence True. Null stays
  // Null here, whereas "and" and "or" turn it into False.
  TVariant ParseNot() {
    if (TakeKeyword("not")) {
      Enter();
      const TVariant Operand = ParseNot();
      Leave();
      return VarIsNull(Operand) ? TVariant{} : TVariant{!Truth(Operand)};
    }
    return ParseComparison();
  }

  // Comparisons chain from the left: "3 > 2 = True" compares True with True, while "1 < 2 < 3"
  // raises because a Boolean meets a number.
  TVariant ParseComparison() {
    TVariant Left = ParseAdditive();
    for (;;) {
      SkipBlanks();
      std::string_view Op;
      // The two-character operators come first, otherwise "<=" would be taken as "<" and leave a
      // stray "=". A "<" here follows an operand, so it is an operator; where an operand is
      // expected, ParsePrimary reads it as a reference.
      for (const std::string_view Candidate : {"<=", ">=", "<>", "=", "<", ">"}) {
        if (FText.substr(FPos, Candidate.size()) == Candidate) {
          Op = Candidate;
          break;
        }
      }
      if (Op.empty()) return Left;
      FPos += Op.size();
      const TVariant Right = ParseAdditive();
      Left = Compare(Left, Right, Op);
    }
  }

  static TVariant Compare(const TVariant& A, const TVariant& B, std::string_view Op) {
    // Two Nulls are equal and a Null differs from every value; the ordering operators give False
    // as soon as one side is Null, even for Null <= Null.
    if (VarIsNull(A) || VarIsNull(B))
      return Op == "<>" ? !(VarIsNull(A) && VarIsNull(B)) : Op == "=" && VarIsNull(A) && VarIsNull(B);
    int Order = 0;
    if (IsNumberValue(A) && IsNumberValue(B)) {
      // Integers are compared as integers, since 9007199254740993 and 9007199254740992 become the
      // same double.
      if (IsIntegerValue(A) && IsIntegerValue(B)) {
        Order = IntegerOf(A) < IntegerOf(B) ? -1 : (IntegerOf(A) > IntegerOf(B) ? 1 : 0);
      } else {
        const double X = NumberOf(A);
        const double Y = NumberOf(B);
        // NaN is neither less nor greater, so Order would stay 0 and count as equal without this
        // exit.
        if (std::isnan(X) || std::isnan(Y)) return Op == "<>";
        Order = X < Y ? -1 : (X > Y ? 1 : 0);
      }
    } else if (std::holds_alternative<std::string>(A) && std::holds_alternative<std::string>(B)) {
      // Compares bytes, so case matters and "B" sorts before "a".
      const int C = std::get<std::string>(A).compare(std::get<std::string>(B));
      Order = C < 0 ? -1 : (C > 0 ? 1 : 0);
    } else if (std::holds_alternative<bool>(A) && std::holds_alternative<bool>(B)) {
      Order = static_cast<int>(std::get<bool>(A)) - static_cast<int>(std::get<bool>(B));
    } else {
      RaiseExpression("Values of different types are compared");
    }
    if (Op == "=") return Order == 0;
    if (Op == "<>") return Order != 0;
    if (Op == "<") return Order < 0;
    if (Op == ">") return Order > 0;
    if (Op == "<=") return Order <= 0;
    return Order >= 0;
  }

  TVariant ParseAdditive() {
    TVariant Left = ParseMultiplicative();
    for (;;) {
      SkipBlanks();
      if (FPos >= FText.size() || (FText[FPos] != '+' && FText[FPos] != '-')) return Left;
      const char Op = FText[FPos++];
      const TVariant Right = ParseMultiplicative();
      // Tested before Arithmetic, which would reject a text. Grouping from the left decides the
      // result: 1 + 2 + 'a' gives "3a", but 'a' + 1 + 2 gives "a12". A Null joined to a text adds
      // nothing, while 1 + Null is Null.
      if (Op == '+' && (std::holds_alternative<std::string>(Left) || std::holds_alternative<std::string>(Right))) {
        // Appended in place: a long chain of texts costs its length, not its length squared.
        if (!std::holds_alternative<std::string>(Left)) Left = ReportValueToText(Left);
        std::get<std::string>(Left) += ReportValueToText(Right);
        continue;
      }
      Left = Arithmetic(Left, Right, Op);
    }
  }

  TVariant Arithmetic(const TVariant& A, const TVariant& B, char Op) const {
    // Null wins over the type check, so Null * 'x' is Null and not an error.
    if (VarIsNull(A) || VarIsNull(B)) return TVariant{};
    if (!IsNumberValue(A) || !IsNumberValue(B)) Fail(std::string("The operator ") + Op + " needs numbers");
    // Yields a double even for two integers: 7 / 2 is 3.5, and 4 / 2 is a floating-point 2 that
    // div and mod no longer accept.
    if (Op == '/') return NumberOf(A) / NumberOf(B);
    if (IsIntegerValue(A) && IsIntegerValue(B)) {
      const int64_t X = IntegerOf(A);
      const int64_t Y = IntegerOf(B);
      int64_t R = 0;
      // The builtins report overflow instead of wrapping. On overflow the code falls through to
      // doubles, so 9223372036854775807 + 1 gives about 9.22e18 rather than a negative number.
      const bool Overflow = Op == '+'   ? __builtin_add_overflow(X, Y, &R)
                            : Op == '-' ? __builtin_sub_overflow(X, Y, &R)
                                        : __builtin_mul_overflow(X, Y, &R);
      if (!Overflow) return R;
    }
    const double X = NumberOf(A);
    const double Y = NumberOf(B);
    return Op == '+' ? X + Y : (Op == '-' ? X - Y : X * Y);
  }

  // Operators of this level group from the left: 7 div 2 * 2 is 3 * 2, hence 6.
  TVariant ParseMultiplicative() {
    TVariant Left = ParseUnary();
    for (;;) {
      SkipBlanks();
      if (FPos < FText.size() && (FText[FPos] == '*' || FText[FPos] == '/')) {
        const char Op = FText[FPos++];
        Left = Arithmetic(Left, ParseUnary(), Op);
        continue;
      }
      const bool IsDiv = TakeKeyword("div");
      if (!IsDiv && !TakeKeyword("mod")) return Left;
      const TVariant Right = ParseUnary();
      // Checked before the types and the zero divisor, so Null div 0 is Null.
      if (VarIsNull(Left) || VarIsNull(Right)) {
        Left = TVariant{};
        continue;
      }
      if (!IsIntegerValue(Left) || !IsIntegerValue(Right)) Fail(IsDiv ? "div needs integers" : "mod needs integers");
      const int64_t X = IntegerOf(Left);
      const int64_t Y = IntegerOf(Right);
      if (Y == 0) Fail("Division by zero");
      // The quotient 2^63 does not fit an int64 and the machine division would be undefined, for
      // the remainder as well. The quotient is given as a double and the remainder as 0.
      if (X == std::numeric_limits<int64_t>::min() && Y == -1) {
        Left = IsDiv ? TVariant{-static_cast<double>(X)} : TVariant{int64_t{0}};
      } else {
        // Both follow C++ and truncate toward zero: -7 div 2 is -3 and -7 mod 2 is -1.
        Left = IsDiv ? X / Y : X % Y;
      }
    }
  }

  // Signs may be repeated, each counting as a nesting level so that a long run of them cannot
  // exhaust the stack. A plus returns its operand untouched, even a text.
  TVariant ParseUnary() {
    SkipBlanks();
    if (FPos < FText.size() && (FText[FPos] == '-' || FText[FPos] == '+')) {
      const char Op = FText[FPos++];
      Enter();
      TVariant Operand = ParseUnary();
      Leave();
      if (Op == '+' || VarIsNull(Operand)) return Operand;
      if (!IsNumberValue(Operand)) Fail("Minus needs a number");
      // The smallest int64 has no positive counterpart, so it is negated as a double below.
      if (IsIntegerValue(Operand) && IntegerOf(Operand) != std::numeric_limits<int64_t>::min()) {
        return -IntegerOf(Operand);
      }
      return -NumberOf(Operand);
    }
    return ParsePrimary();
  }

  // The first character decides the kind of operand. Parentheses start again at ParseOr, so every
  // operator is allowed inside them.
  TVariant ParsePrimary() {
    SkipBlanks();
    if (FPos >= FText.size()) Fail("Missing operand");
    const char C = FText[FPos];
    if (C == '(') {
      ++FPos;
      Enter();
      TVariant Value = ParseOr();
      Leave();
      if (!TakeSymbol(")")) Fail("Missing \")\"");
      return Value;
    }
    if (C == '\'') return ParseString();
    if (std::isdigit(static_cast<unsigned char>(C)) != 0 || C == '.') return ParseNumber();
    if (C == '<') return ParseReference();
    if (std::isalpha(static_cast<unsigned char>(C)) != 0 || C == '_') return ParseName();
    Fail("Unexpected \"" + std::string(1, C) + "\"");
  }

  // A quote ends the text unless another follows directly: 'it''s' reads as it's, and '' as the
  // empty text. There are no other escapes; a backslash is an ordinary character.
  TVariant ParseString() {
    std::string Value;
    ++FPos;
    for (;;) {
      if (FPos >= FText.size()) Fail("Unterminated text");
      const char C = FText[FPos++];
      if (C == '\'') {
        if (FPos < FText.size() && FText[FPos] == '\'') {
          Value.push_back('\'');
          ++FPos;
          continue;
        }
        return Value;
      }
      Value.push_back(C);
    }
  }

  TVariant ParseNumber() {
    const size_t Start = FPos;
    bool IsFloat = false;
    while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])) != 0) ++FPos;
    if (FPos < FText.size() && FText[FPos] == '.') {
      IsFloat = true;
      ++FPos;
      while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])) != 0) ++FPos;
    }
    if (FPos < FText.size() && (FText[FPos] == 'e' || FText[FPos] == 'E')) {
      size_t P = FPos + 1;
      if (P < FText.size() && (FText[P] == '+' || FText[P] == '-')) ++P;
      // The exponent is taken only when a digit follows. In "2e" the number ends at 2 and the "e"
      // is left for Run to reject.
      if (P < FText.size() && std::isdigit(static_cast<unsigned char>(FText[P])) != 0) {
        IsFloat = true;
        FPos = P;
        while (FPos < FText.size() && std::isdigit(static_cast<unsigned char>(FText[FPos])) != 0) ++FPos;
      }
    }
    const std::string_view Number = FText.substr(Start, FPos - Start);
    int64_t Integer = 0;
    // Digits that TryStrToInt64 does not accept are read as a double below. A point or an exponent
    // makes a double in any case, so 1e3 cannot be used with div.
    if (!IsFloat && TryStrToInt64(Number, Integer)) return Integer;
    double Value = 0;
    if (!TryStrToFloat(Number, Value, EnglishFormatSettings())) Fail("Invalid number");
    return Value;
  }

  // <Name> or <DataSet."Field"> (also <DataSet.Field> when DataSet is a data set the context knows).
  TVariant ParseReference() {
    const size_t Start = ++FPos;
    bool Quoted = false;
    // A ">" inside double quotes belongs to the name, as in <Orders."a>b">.
    while (FPos < FText.size() && (Quoted || FText[FPos] != '>')) {
      if (FText[FPos] == '"') Quoted = !Quoted;
      ++FPos;
    }
    if (FPos >= FText.size()) Fail("Missing \">\"");
    const std::string Inner(FText.substr(Start, FPos - Start));
    ++FPos;
    const size_t Dot = Inner.find(".\"");
    TVariant Value;
    // The size test keeps the opening quote from also serving as the closing one, which would make
    // the field length below wrap. For Orders."Unit Price" Dot is 6, the size 19 and the field
    // length 19 - 6 - 3 = 10.
    if (Dot != std::string::npos && Inner.size() >= Dot + 3 && Inner.back() == '"') {
      const std::string DataSet = Inner.substr(0, Dot);
      const std::string Field = Inner.substr(Dot + 2, Inner.size() - Dot - 3);
      // The quoted form can only be a field, so an unknown one fails here instead of being tried
      // as a variable.
      if (!FContext.GetField(DataSet, Field, Value)) Fail("Unknown field \"" + Field + "\" of \"" + DataSet + "\"");
      return Value;
    }
    const size_t PlainDot = Inner.find('.');
    // When the context does not know the field, the whole inner text, dot included, is looked up
    // as a variable name.
    if (PlainDot != std::string::npos &&
        FContext.GetField(Inner.substr(0, PlainDot), Inner.substr(PlainDot + 1), Value)) {
      return Value;
    }
    return Variable(Inner);
  }

  TVariant Variable(const std::string& Name) {
    TVariant Value;
    if (!FContext.GetVariable(Name, Value)) Fail("Unknown variable \"" + Name + "\"");
    return Value;
  }

  // The order of lookup is constants, built-in functions, functions of the context, then
  // variables. A variable called True or Round is therefore reached only as <True> or <Round>.
  TVariant ParseName() {
    const size_t Start = FPos;
    while (FPos < FText.size() && IsNameChar(FText[FPos])) ++FPos;
    const std::string Name(FText.substr(Start, FPos - Start));
    if (SameText(Name, "True")) return true;
    if (SameText(Name, "False")) return false;
    if (SameText(Name, "Null")) return TVariant{};
    std::vector<TVariant> Params;
    const bool HasParens = TakeSymbol("(");
    if (HasParens) {
      Enter();
      if (!TakeSymbol(")")) {
        do {
          // Parameters are evaluated before the function is known, so IIF(X = 0, 0, 1 div X) still
          // raises a division by zero when X is 0.
          Params.push_back(ParseOr());
        } while (TakeSymbol(","));
        if (!TakeSymbol(")")) Fail("Missing \")\"");
      }
      Leave();
    }
    TVariant Result;
    if (BuiltIn(Name, Params, Result)) return Result;
    if (FContext.CallFunction(Name, Params, Result)) return Result;
    // A name without parentheses was just tried as a function without parameters and may still be
    // a variable; with parentheses it may not.
    if (HasParens) Fail("Unknown function \"" + Name + "\"");
    return Variable(Name);
  }

  void NeedParams(const std::string& Name, const std::vector<TVariant>& Params, size_t Count) const {
    if (Params.size() != Count) Fail(Name + " needs " + std::to_string(Count) + " parameters");
  }

  // More lenient than Arithmetic: Null counts as 0 and a text holding a number in English form is
  // accepted. A Boolean still fails.
  double NumberParam(const std::string& Name, const TVariant& V) const {
    if (IsNumberValue(V)) return NumberOf(V);
    if (VarIsNull(V)) return 0;
    if (const auto* S = std::get_if<std::string>(&V)) {
      double D = 0;
      if (TryStrToFloat(*S, D, EnglishFormatSettings())) return D;
    }
    Fail(Name + " needs a number");
  }

  // False means only that the name is not built in, and ParseName then asks the context. A
  // built-in name with the wrong number of parameters raises instead.
  bool BuiltIn(const std::string& Name, const std::vector<TVariant>& Params, TVariant& Result) {
    if (SameText(Name, "IIF")) {
      NeedParams(Name, Params, 3);
      Result = Truth(Params[0]) ? Params[1] : Params[2];
      return true;
    }
    if (SameText(Name, "FormatFloat")) {
      NeedParams(Name, Params, 2);
      Result = ReportFormatFloat(ReportValueToText(Params[0]), NumberParam(Name, Params[1]));
      return true;
    }
    if (SameText(Name, "FormatDateTime")) {
      NeedParams(Name, Params, 2);
      TDateTimeStringConvertor Convertor;
      Convertor.SetFormatSettings(EnglishFormatSettings());
      const std::string Pattern = ReportValueToText(Params[0]);
      Convertor.SetFormat(Pattern);
      Convertor.SetDateTime(ReportPrintedDateTime(Pattern, NumberParam(Name, Params[1])));
      Result = Convertor.Text();
      return true;
    }
    const bool IsRound = SameText(Name, "Round");
    if (IsRound || SameText(Name, "Trunc")) {
      NeedParams(Name, Params, 1);
      const double X = NumberParam(Name, Params[0]);
      // In the default rounding mode halves go to the even neighbour: Round(2.5) is 2 and
      // Round(3.5) is 4.
      const double R = IsRound ? std::nearbyint(X) : std::trunc(X);
      // Converting a double outside the int64 range is undefined, so NaN, infinities and values
      // from 9.2e18 up, just below 2^63, stay doubles.
      if (!std::isfinite(R) || std::fabs(R) >= 9.2e18) {
        Result = R;
      } else {
        Result = static_cast<int64_t>(R);
      }
      return true;
    }
    return false;
  }

  // A view, like the reference to the context: both must outlive the parser.
  std::string_view FText;
  IReportExpressionContext& FContext;
  int32_t FDepth;
  int32_t FNesting = 0;
  size_t FPos = 0;
};

// The end of the insert that starts at Open (the "[" ), or npos: brackets nest, quotes hide them.
size_t InsertEnd(std::string_view Text, size_t Open) {
  // Counting starts at the opening bracket, so an apostrophe in the text before it has no effect.
  // A quote opened inside and never closed hides the remaining brackets, and the result is npos.
  int32_t Level = 0;
  char Quote = 0;
  for (size_t I = Open; I < Text.size(); ++I) {
    const char C = Text[I];
    if (Quote != 0) {
      if (C == Quote) Quote = 0;
    } else if (C == '\'' || C == '"') {
      Quote = C;
    } else if (C == '[') {
      ++Level;
    } else if (C == ']' && --Level == 0) {
      return I;
    }
  }
  return std::string_view::npos;
}

}  // namespace

TVariant EvaluateReportExpression(std::string_view Text, IReportExpressionContext& Context, int32_t Depth) {
  return TExpressionParser(Text, Context, Depth).Run();
}

std::string ExpandReportText(std::string_view Text, IReportExpressionContext& Context) {
  std::string Result;
  size_t Pos = 0;
  while (Pos < Text.size()) {
    const size_t Open = Text.find('[', Pos);
    if (Open == std::string_view::npos) break;
    const size_t Close = InsertEnd(Text, Open);
    // Ends the expansion altogether: in "a [b [1]" the first bracket never closes, so the rest,
    // [1] included, is kept as text.
    if (Close == std::string_view::npos) break;
    Result.append(Text.substr(Pos, Open - Pos));
    const std::string_view Expression = Text.substr(Open + 1, Close - Open - 1);
    // A blank insert such as "[ ]" is printed with its brackets; evaluating it would raise a
    // missing operand.
    if (Trim(Expression).empty()) {
      Result.append(Text.substr(Open, Close - Open + 1));
    } else {
      Result += ReportValueToText(EvaluateReportExpression(Expression, Context));
    }
    Pos = Close + 1;
  }
  Result.append(Text.substr(Pos));
  return Result;
}

std::string ReportValueToText(const TVariant& Value) {
  if (VarIsNull(Value)) return {};
  if (const auto* B = std::get_if<bool>(&Value)) return *B ? "True" : "False";
  if (const auto* S = std::get_if<std::string>(&Value)) return *S;
  if (const auto* D = std::get_if<double>(&Value)) return FloatToStr(*D, EnglishFormatSettings());
  return IntToStr(IntegerOf(Value));
}

bool ReportValueIsTrue(const TVariant& Value) {
  if (const auto* B = std::get_if<bool>(&Value)) return *B;
  if (VarIsNull(Value)) return false;
  if (IsNumberValue(Value)) return NumberOf(Value) != 0;
  throw EReportExpressionError("A text is not a Boolean value");
}

namespace {

// One section of a FormatFloat pattern taken apart.
struct TFloatPattern {
  std::string Prefix;
  std::string Suffix;
  // Counts only the zeros before the point. A "#" there needs no count, since the integer digits
  // of the value are printed in full.
  int32_t MinIntegerDigits = 0;
  // The place of the last 0 after the point: "0.0#" gives 1 of at most 2 decimals, "0.#0" gives 2
  // of 2.
  int32_t MinDecimals = 0;
  int32_t MaxDecimals = 0;
  bool Thousands = false;
  bool Percent = false;
};

// For "$#,##0.00" the prefix is "$", Thousands is set, MinIntegerDigits is 1 and both decimal
// counts are 2. The first literal after the digits closes the number, so in "0-0" the suffix is
// "-0".
TFloatPattern ParseFloatPattern(const std::string& Section) {
  TFloatPattern Pattern;
  bool InDigits = false;
  bool AfterDigits = false;
  bool InFraction = false;
  for (size_t I = 0; I < Section.size(); ++I) {
    const char C = Section[I];
    std::string Literal;
    if (C == '\'' || C == '"') {
      const size_t End = Section.find(C, I + 1);
      Literal = Section.substr(I + 1, End == std::string::npos ? std::string::npos : End - I - 1);
      // An unclosed quote takes the rest of the section as its literal and ends the loop.
      I = End == std::string::npos ? Section.size() : End;
    } else if ((C == '0' || C == '#' || C == ',' || C == '.') && !AfterDigits) {
      InDigits = true;
      if (C == '.') {
        InFraction = true;
      } else if (C == ',') {
        Pattern.Thousands = true;
      } else if (InFraction) {
        ++Pattern.MaxDecimals;
        if (C == '0') Pattern.MinDecimals = Pattern.MaxDecimals;
      } else if (C == '0') {
        ++Pattern.MinIntegerDigits;
      }
      continue;
    } else {
      // An unquoted percent sign scales the value and is also printed; a quoted one is only
      // printed.
      if (C == '%') Pattern.Percent = true;
      Literal = std::string(1, C);
    }
    if (InDigits) AfterDigits = true;
    (AfterDigits ? Pattern.Suffix : Pattern.Prefix) += Literal;
  }
  return Pattern;
}

// Returns at least one section, which ReportFormatFloat relies on. The quotes stay in the sections
// because ParseFloatPattern still needs them.
std::vector<std::string> SplitFloatSections(const std::string& Pattern) {
  std::vector<std::string> Sections(1);
  char Quote = 0;
  for (const char C : Pattern) {
    if (Quote != 0) {
      if (C == Quote) Quote = 0;
    } else if (C == '\'' || C == '"') {
      Quote = C;
    } else if (C == ';') {
      Sections.emplace_back();
      continue;
    }
    Sections.back().push_back(C);
  }
  return Sections;
}

}  // namespace

double ReportPrintedDateTime(const std::string& Pattern, double Value) {
  if (Pattern.find_first_of("zZ") != std::string::npos) return Value;
  return ClockSecondOfDateTime(Value);
}

std::string ReportFormatFloat(const std::string& PatternText, double Value) {
  if (std::isnan(Value)) return "NAN";
  if (std::isinf(Value)) return Value > 0 ? "INF" : "-INF";
  const std::vector<std::string> Sections = SplitFloatSections(PatternText);
  const TFloatPattern Main = ParseFloatPattern(Sections[0]);
  double Scaled = Main.Percent ? Value * 100 : Value;
  // The value is rounded by the first section before a section is chosen, so with
  // "0.00;(0.00);zero" the value -0.001 has no digits left and prints "zero".
  TFloatDecimal Decimal = FloatToDecimal(Scaled, 18, Main.MaxDecimals);
  size_t Section = 0;
  if (Decimal.Digits.empty() && Sections.size() >= 3 && !Sections[2].empty()) {
    Section = 2;
  } else if (Decimal.Negative && Sections.size() >= 2 && !Sections[1].empty()) {
    Section = 1;
  }
  const TFloatPattern Pattern = Section == 0 ? Main : ParseFloatPattern(Sections[Section]);
  if (Section != 0) {
    // The chosen section has its own percent sign and decimals, so the original value is scaled
    // and rounded anew rather than rounded twice.
    Scaled = Pattern.Percent ? Value * 100 : Value;
    Decimal = FloatToDecimal(Scaled, 18, Pattern.MaxDecimals);
  }
  // Digits before and after the point.
  std::string IntegerPart;
  std::string Fraction;
  // The number of digits before the point: "125" with 2 is 12.5, "12" with 4 is 1200, and "5" with
  // -1 is 0.05, whose zero after the point is put in below.
  const int32_t Exponent = Decimal.Exponent;
  for (int32_t Position = 0; Position < Exponent; ++Position) {
    IntegerPart.push_back(
        Position < static_cast<int32_t>(Decimal.Digits.size()) ? Decimal.Digits[static_cast<size_t>(Position)] : '0');
  }
  for (int32_t Position = Exponent; Position < static_cast<int32_t>(Decimal.Digits.size()); ++Position) {
    if (Position < 0) continue;
    Fraction.push_back(Decimal.Digits[static_cast<size_t>(Position)]);
  }
  if (Exponent < 0) Fraction.insert(0, static_cast<size_t>(-Exponent), '0');
  // Patterns may be as long as a template allows: every part is written once, in order.
  const size_t Digits = std::max(IntegerPart.size(), static_cast<size_t>(std::max(0, Pattern.MinIntegerDigits)));
  // Zeros put in front to reach the minimum: 5 under "000" gets two. Under "#.##" the value 0.5
  // has neither digits nor zeros there and prints ".5".
  const size_t Leading = Digits - IntegerPart.size();
  if (static_cast<int32_t>(Fraction.size()) < Pattern.MinDecimals) {
    Fraction.append(static_cast<size_t>(Pattern.MinDecimals) - Fraction.size(), '0');
  }
  std::string Result;
  Result.reserve(Pattern.Prefix.size() + 1 + Digits * 4 / 3 + 1 + Fraction.size() + Pattern.Suffix.size());
  // The negative section writes its own sign; the others get a minus when the rounded value is negative.
  if (Section == 0 && Decimal.Negative && !Decimal.Digits.empty()) Result += '-';
  Result += Pattern.Prefix;
  for (size_t I = 0; I < Digits; ++I) {
    // Counted from the right over the leading zeros too: 1234567 gets commas before its second and
    // fifth digits, and 5 under "0,000" prints "0,005".
    if (Pattern.Thousands && I > 0 && (Digits - I) % 3 == 0) Result += ',';
    Result += I < Leading ? '0' : IntegerPart[I - Leading];
  }
  // The point depends on there being decimals to print, so 3 under "0.##" prints "3".
  if (!Fraction.empty()) {
    Result += '.';
    Result += Fraction;
  }
  Result += Pattern.Suffix;
  return Result;
}

}  // namespace quorvel

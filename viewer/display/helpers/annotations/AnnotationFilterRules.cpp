// Building filter texts from rules, reading them back, and the checks that keep a built
// filter from selecting something other than its rules say.
#include "viewer/display/helpers/annotations/AnnotationFilterRules.h"

#include "foundation/Exceptions.h"
#include "foundation/RegExprAnd.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

// Indexed by the frk constants, so the order must follow their values; RuleReadable also derives
// its words from these items.
const std::array<const char*, FilterRuleKindCount> FilterRuleKindItems = {"- none -", "CONTAIN", "ARE EQUAL TO",
                                                                          "START WITH", "END WITH"};
const std::array<const char*, FilterRuleOperatorCount> FilterRuleOperatorItems = {"- none -", "OR", "AND"};

namespace {

// Both tables are indexed by the fro constants. Entry 0 is a mere placeholder, because Build looks
// up operators of used rules, and those are above froNotUsed.
constexpr const char* OperatorWords[] = {"", " OR ", " AND "};
constexpr char OperatorChars[] = {'\0', '|', '&'};

bool Enclosed(const std::string& Text, const std::string& Head) {
  return Text.size() > Head.size() && Text.starts_with(Head) && Text.ends_with(')');
}

// Text without brackets that enclose it whole ("((a))" gives "a"); "(?" groups stay.
std::string WithoutEnclosingBrackets(std::string Text) {
  // The first bracket must close at the very last character: "(a)|(b)" stays whole because its
  // first bracket closes at position 2.
  while (Text.size() >= 2 && Text[0] == '(' && Text[1] != '?' && FindClosingBracket(Text, 0) == Text.size() - 1) {
    Text = Text.substr(1, Text.size() - 2);
  }
  return Text;
}

// Whether the rule's words say what its pattern does: its text must be a regular expression
// of its own (no group construct cut out of a larger one, such as "?=x" from "(?=x)"), hold
// no anchor of its own ("Sleep stage W$|^Movement time" as ARE EQUAL TO is really two rules
// in one), and, where the kind anchors it, no "|" outside brackets ("a|b" as START WITH
// would start with a or end with b).
bool RuleSaysWhatItDoes(const TAnnotationFilterRule& Rule) {
  const std::string& T = Rule.Text;
  std::string Message;
  if (!FilterCompiles(T, Message)) return false;
  int32_t Depth = 0;
  for (size_t I = 0; I < T.size(); ++I) {
    const char C = T[I];
    // Skips the escaped character, so that "\$" or "\|" passes as a literal.
    if (C == '\\') {
      ++I;
    } else if (C == '[') {
      // Steps over a character class, where "^", "$", "|" and brackets are no operators. A "]"
      // right after "[" or "[^" is a member and does not end it.
      size_t J = I + 1;
      if (J < T.size() && T[J] == '^') ++J;
      if (J < T.size() && T[J] == ']') ++J;
      while (J < T.size() && T[J] != ']') J += T[J] == '\\' ? 2 : 1;
      I = J;
    } else if (C == '^' || C == '$' || (C == '|' && Depth == 0 && Rule.Kind != frkContain)) {
      // Anchors are refused at any depth, "|" only outside brackets: "(a|b)" passes as START WITH,
      // since the brackets hold the alternatives together behind the "^".
      return false;
    } else if (C == '(') {
      ++Depth;
    } else if (C == ')') {
      --Depth;
    }
  }
  return true;
}

}  // namespace

// The wrappers are taken off from the outside in, in the order WrapAnnotationFilter puts them on.
// "@@(!(apnea))" loses its first 3 characters and the last one, giving "!(apnea)", then 2 and one
// more, giving "apnea" with both flags set. In the reverse nesting, "!(@@(x))", the "@@(x)" stays
// in Expression.
TAnnotationFilterWrappers UnwrapAnnotationFilter(const std::string& Text) {
  TAnnotationFilterWrappers Result;
  std::string Rest = Text;
  if (Enclosed(Rest, "@@(")) {
    Rest = Rest.substr(3, Rest.size() - 4);
    Result.LinkedToSignalId = true;
  }
  if (Enclosed(Rest, "!(")) {
    Rest = Rest.substr(2, Rest.size() - 3);
    Result.Exclude = true;
  }
  Result.Expression = Rest;
  return Result;
}

std::string WrapAnnotationFilter(const std::string& Expression, bool Exclude, bool LinkedToSignalId) {
  if (Expression.empty()) return {};
  std::string Result = Exclude ? "!(" + Expression + ")" : Expression;
  return LinkedToSignalId ? "@@(" + Result + ")" : Result;
}

bool FilterCompiles(const std::string& Expression, std::string& Message) {
  // Cleared first, so that a string used for several calls never shows the reason of an earlier
  // failure.
  Message.clear();
  try {
    TRegExprAnd Pattern;
    Pattern.SetPattern(Expression);
    Pattern.Compile();
    return true;
  } catch (const std::exception& E) {
    Message = E.what();
    return false;
  }
}

std::vector<std::string> FilterPieces(const std::string& Expression) {
  std::vector<std::string> Pieces;
  try {
    TRegExprAnd Pattern;
    Pattern.SetPattern(Expression);
    Pattern.Compile();
    for (int32_t I = 0; I < Pattern.Count(); ++I)
      Pieces.push_back(WithoutEnclosingBrackets(Pattern.Items(I).Pattern()));
  } catch (const std::exception&) {
    // Drops pieces gathered before the exception, so that callers see either the full list or
    // none.
    Pieces.clear();
  }
  return Pieces;
}

// Open must be the position of a "(": it raises Depth to 1, and the bracket that brings it back to
// 0 is the answer. In "(a(b))|(c)" with Open 0 that is position 5.
size_t FindClosingBracket(const std::string& Text, size_t Open) {
  int32_t Depth = 0;
  for (size_t I = Open; I < Text.size(); ++I) {
    const char C = Text[I];
    if (C == '\\') {
      ++I;
    } else if (C == '[') {
      // A class: "]" right after "[" or "[^" is a member; escapes hold no end either.
      size_t J = I + 1;
      if (J < Text.size() && Text[J] == '^') ++J;
      if (J < Text.size() && Text[J] == ']') ++J;
      while (J < Text.size() && Text[J] != ']') J += Text[J] == '\\' ? 2 : 1;
      // A class without an end swallows the rest of the text, so no later ")" can count. J may lie
      // beyond the size when the text ends in a backslash.
      if (J >= Text.size()) return std::string::npos;
      I = J;
    } else if (C == '(') {
      ++Depth;
    } else if (C == ')') {
      if (--Depth == 0) return I;
    }
  }
  return std::string::npos;
}

TAnnotationFilterRule& TAnnotationFilterRules::Rule(int32_t Number) {
  if (Number < 1 || Number > FilterRuleCount) throw EProgram("Rule " + std::to_string(Number) + " does not exist");
  return FRules[static_cast<size_t>(Number - 1)];
}

const TAnnotationFilterRule& TAnnotationFilterRules::Rule(int32_t Number) const {
  // Shares the range check of the other overload, which changes nothing itself; the result is
  // const again.
  return const_cast<TAnnotationFilterRules*>(this)->Rule(Number);  // NOLINT(cppcoreguidelines-pro-type-const-cast)
}

void TAnnotationFilterRules::Clear() { FRules = {}; }

void TAnnotationFilterRules::ClearRule(int32_t Number) {
  // Because the kind stays, rule 1 becomes invalid when cleared with a kind set, while rules 2 to
  // 4 become valid as not used. NoRuleSet looks at the kinds and may still return false
  // afterwards.
  TAnnotationFilterRule& R = Rule(Number);
  R.Operator = froNotUsed;
  R.Text.clear();
  R.CaseSensitive = false;
}

bool TAnnotationFilterRules::RuleValid(int32_t Number) const {
  const TAnnotationFilterRule& R = Rule(Number);
  if (Number >= 2 && R.Operator == froNotUsed) return true;
  // The first rule without an operator ends the chain: with rule 3 at froNotUsed, rule 4 is valid
  // even with an operator and an empty text.
  for (int32_t I = 2; I < Number; ++I)
    if (Rule(I).Operator == froNotUsed) return true;
  return R.Kind > frkNone && !Trim(R.Text).empty();
}

bool TAnnotationFilterRules::RuleUsed(int32_t Number) const {
  const TAnnotationFilterRule& R = Rule(Number);
  if (Number == 1) return R.Kind > frkNone && !Trim(R.Text).empty();
  // The recursion runs down to rule 1, so the used rules form a run from 1 without gaps. The loops
  // in Build and Problem rely on this when they stop at the first unused rule.
  return R.Operator > froNotUsed && RuleUsed(Number - 1) && R.Kind > frkNone && !Trim(R.Text).empty();
}

bool TAnnotationFilterRules::NoRuleSet() const {
  for (const TAnnotationFilterRule& R : FRules)
    if (R.Kind != frkNone) return false;
  return true;
}

bool TAnnotationFilterRules::AllValid() const {
  for (int32_t I = 1; I <= FilterRuleCount; ++I)
    if (!RuleValid(I)) return false;
  return true;
}

// Meant for when AllValid is false; with nothing invalid the brackets are empty.
std::string TAnnotationFilterRules::InvalidText() const {
  std::string List;
  for (int32_t I = 1; I <= FilterRuleCount; ++I)
    if (!RuleValid(I)) List += "Rule " + std::to_string(I) + "  ";
  return "Invalid input (" + Trim(List) + ")";
}

// START WITH "Hypo" without case sensitivity gives "((?i)^Hypo)". The outer brackets confine
// "(?i)" to this rule and keep a "|" in its text from reaching into the neighbouring rules.
// ParseGroup expects this same order, "(?i)" before "^".
std::string TAnnotationFilterRules::RulePattern(const TAnnotationFilterRule& Rule) {
  std::string P = Rule.Text;
  switch (Rule.Kind) {
    case frkEqual: P = "^" + P + "$"; break;
    case frkStartWith: P = "^" + P; break;
    case frkEndWith: P += "$"; break;
    default: break;
  }
  if (!Rule.CaseSensitive) P = "(?i)" + P;
  return "(" + P + ")";
}

std::string TAnnotationFilterRules::RuleReadable(const TAnnotationFilterRule& Rule) {
  std::string Kind = FilterRuleKindItems[static_cast<size_t>(Rule.Kind)];
  for (char& C : Kind)
    if (C == ' ') C = '_';
  return Kind + "(" + (Rule.CaseSensitive ? Rule.Text : "IgnoreCase(" + Rule.Text + ")") + ")";
}

// Rules join strictly from left to right. While the operator stays the same they are strung
// together; when it changes, everything so far is put in brackets first. Patterns (A), (B) and (C)
// joined by OR, then AND, give "(A)|(B)" and then "((A)|(B))&(C)".
void TAnnotationFilterRules::Build(std::string& Expression, std::string& Readable) const {
  Expression.clear();
  Readable.clear();
  if (!AllValid() || !RuleUsed(1)) return;
  Expression = RulePattern(FRules[0]);
  Readable = RuleReadable(FRules[0]);
  int32_t Previous = froNotUsed;
  for (int32_t I = 2; I <= FilterRuleCount && RuleUsed(I); ++I) {
    const TAnnotationFilterRule& R = Rule(I);
    // Rule 2 has no operator before it to differ from, so it is compared with its own and never
    // adds brackets.
    if (I == 2) Previous = R.Operator;
    const auto Op = static_cast<size_t>(R.Operator);
    if (R.Operator == Previous) {
      Readable += OperatorWords[Op] + RuleReadable(R);
      Expression += OperatorChars[Op] + RulePattern(R);
    } else {
      Readable.insert(0, "(");
      Readable += ")";
      Readable += OperatorWords[Op];
      Readable += RuleReadable(R);
      Expression.insert(0, "(");
      Expression += ")";
      Expression += OperatorChars[Op];
      Expression += RulePattern(R);
    }
    Previous = R.Operator;
  }
}

std::string TAnnotationFilterRules::Expression() const {
  std::string Expression, Readable;
  Build(Expression, Readable);
  return Expression;
}

std::string TAnnotationFilterRules::Problem() const {
  std::string Expression, Readable;
  Build(Expression, Readable);
  if (Expression.empty()) return {};
  std::string Message;
  // Tests the joined expression, not the single texts, since that is what gets matched.
  if (!FilterCompiles(Expression, Message)) return Message;
  // TRegExprAnd reads "&" only between whole pieces: the rules joined by OR may come
  // first, then only ANDs.
  bool Anded = false;
  for (int32_t I = 2; I <= FilterRuleCount && RuleUsed(I); ++I) {
    if (Rule(I).Operator == froOr && Anded) {
      return "Rule " + std::to_string(I) + ": OR cannot follow AND here; put the rules joined by OR first";
    }
    Anded = Anded || Rule(I).Operator == froAnd;
  }
  const std::vector<std::string> Read = FilterPieces(Expression);
  std::vector<std::string> Wanted;
  if (!Anded) {
    Wanted.push_back(WithoutEnclosingBrackets(Expression));
  } else {
    // The accumulated ORs (or rule 1 alone), then each AND rule.
    std::string Head = RulePattern(FRules[0]);
    int32_t I = 2;
    bool Ors = false;
    for (; I <= FilterRuleCount && RuleUsed(I) && Rule(I).Operator == froOr; ++I) {
      Head += "|" + RulePattern(Rule(I));
      Ors = true;
    }
    Wanted.push_back(WithoutEnclosingBrackets(Ors ? "(" + Head + ")" : Head));
    for (; I <= FilterRuleCount && RuleUsed(I); ++I) Wanted.push_back(WithoutEnclosingBrackets(RulePattern(Rule(I))));
  }
  // With one piece wanted the count is enough; with more, their texts must agree too. A
  // case-sensitive CONTAIN rule with the text "a)&(b" builds "(a)&(b)", which reads as two pieces
  // where one is wanted.
  if (Read.size() != Wanted.size() || (Wanted.size() > 1 && Read != Wanted)) {
    return "The rule texts hold \")&(\" or brackets that split the filter other than the rules say";
  }
  return {};
}

// Counter is the number of the rule being filled, shared by all levels of the recursion. Nesting
// is not recorded: "(A)|((B)&(C))" fills the same rules as "((A)|(B))&(C)", which is why
// ParseFaithful compares the pieces afterwards.
bool TAnnotationFilterRules::ParseGroup(const std::string& Text, int32_t& Counter) {
  if (Counter > FilterRuleCount) return false;
  // Text without a leading bracket, or with "(?i)" in front, is a single rule. "(?i)^Hypo" loses
  // its first 4 characters and then the "^", and becomes START WITH "Hypo", not case-sensitive.
  if (!Text.starts_with("(") || Text.starts_with("(?i)")) {
    TAnnotationFilterRule& R = Rule(Counter);
    std::string T = Text;
    R.CaseSensitive = !T.starts_with("(?i)");
    if (!R.CaseSensitive) T = T.substr(4);
    const bool Head = T.starts_with("^");
    // A closing "\$" is a literal dollar sign, so "5\$" is read as CONTAIN with its text
    // unchanged.
    const bool Tail = T.ends_with("$") && !T.ends_with("\\$") && T.size() > (Head ? 1u : 0u);
    if (Head && Tail) {
      R.Kind = frkEqual;
      T = T.substr(1, T.size() - 2);
    } else if (Head) {
      R.Kind = frkStartWith;
      T = T.substr(1);
    } else if (Tail) {
      R.Kind = frkEndWith;
      T.pop_back();
    } else {
      R.Kind = frkContain;
    }
    R.Text = T;
    return true;
  }
  size_t Pos = 0;
  while (true) {
    // Text[Pos] is a "(" on every pass: the test at the top sees to the first one, the check at
    // the end of the loop to the later ones.
    const size_t Close = FindClosingBracket(Text, Pos);
    if (Close == std::string::npos) return false;
    if (!ParseGroup(Text.substr(Pos + 1, Close - Pos - 1), Counter)) return false;
    Pos = Close + 1;
    if (Pos == Text.size()) return true;
    // An operator is stored with the rule that follows it, so the counter moves on first. In
    // "((A)|(B))&(C)" the inner call ends with Counter at 2, and the "&" goes to rule 3.
    ++Counter;
    if (Counter > FilterRuleCount) return false;
    const char Op = Text[Pos];
    if (Op == '&') {
      Rule(Counter).Operator = froAnd;
    } else if (Op == '|') {
      Rule(Counter).Operator = froOr;
    } else {
      return false;
    }
    ++Pos;
    // An operator must lead to one more group.
    if (Pos >= Text.size() || Text[Pos] != '(') return false;
  }
}

bool TAnnotationFilterRules::Parse(const std::string& Expression) {
  Clear();
  std::string Message;
  if (Expression.empty() || !FilterCompiles(Expression, Message)) return false;
  int32_t Counter = 1;
  if (!ParseGroup(Expression, Counter)) {
    // ParseGroup writes rules as it goes, so a failure halfway leaves some filled.
    Clear();
    return false;
  }
  return true;
}

bool TAnnotationFilterRules::ParseFaithful(const std::string& Expression) {
  if (!Parse(Expression)) return false;
  // Qualified with this because the parameter hides the method of the same name. The result is
  // empty when a rule that was read is invalid, such as one with an empty text.
  const std::string Rebuilt = this->Expression();
  // "apnea" is rebuilt as "(apnea)", and both give the one piece "apnea". Two empty lists cannot
  // pass for equal here, because Parse and Problem have already made sure that both expressions
  // compile.
  bool Faithful = !Rebuilt.empty() && Problem().empty() && FilterPieces(Rebuilt) == FilterPieces(Expression);
  for (int32_t I = 1; Faithful && I <= FilterRuleCount && RuleUsed(I); ++I) Faithful = RuleSaysWhatItDoes(Rule(I));
  if (!Faithful) {
    Clear();
    return false;
  }
  return true;
}

}  // namespace quorvel

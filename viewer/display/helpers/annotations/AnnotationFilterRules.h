// Annotation filters as simple rules: up to four rules ("CONTAIN apnea", "START WITH Hypo")
// joined by OR or AND, written as a filter text in the pattern language of TRegExprAnd and
// read back from one where the rules can say what the text says. The filter builder dialog,
// the annotation import and the option page of signal labels all edit filters through it.
//
// The rules are numbered 1 to 4 as the dialog shows them. A rule's text is a regular
// expression of its own (the user may type "apnea|hypopnea"), so a filter built from rules
// is checked the way the loader will read it: it must compile, and the "&" pieces that
// TRegExprAnd cuts it into must be the ones the rules mean. Where it is not, Problem says why.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quorvel {

inline constexpr int32_t FilterRuleCount = 4;

// Rule kinds (the items of a kind box).
inline constexpr int32_t frkNone = 0;
inline constexpr int32_t frkContain = 1;
inline constexpr int32_t frkEqual = 2;
inline constexpr int32_t frkStartWith = 3;
inline constexpr int32_t frkEndWith = 4;
inline constexpr int32_t FilterRuleKindCount = 5;

// Operators of rules 2 to 4 (the items of an operator box).
inline constexpr int32_t froNotUsed = 0;
inline constexpr int32_t froOr = 1;
inline constexpr int32_t froAnd = 2;
inline constexpr int32_t FilterRuleOperatorCount = 3;

// "- none -", "CONTAIN", "ARE EQUAL TO", "START WITH", "END WITH".
extern const std::array<const char*, FilterRuleKindCount> FilterRuleKindItems;
// "- none -", "OR", "AND".
extern const std::array<const char*, FilterRuleOperatorCount> FilterRuleOperatorItems;

struct TAnnotationFilterRule {
  int32_t Kind = frkNone;
  std::string Text;
  bool CaseSensitive = false;
  // Rules 2 to 4 only: how the rule joins the ones before it.
  int32_t Operator = froNotUsed;
};

// A filter text split into its wrappers: "@@(" ... ")" (match the texts whole, with their
// "@@" signal tag) around "!(" ... ")" (select the texts that do not match).
struct TAnnotationFilterWrappers {
  bool LinkedToSignalId = false;
  bool Exclude = false;
  std::string Expression;
};

TAnnotationFilterWrappers UnwrapAnnotationFilter(const std::string& Text);
// The filter text of Expression with its wrappers; an empty Expression stays empty (no
// filter), since "!()" would read as a filter that excludes nothing.
std::string WrapAnnotationFilter(const std::string& Expression, bool Exclude, bool LinkedToSignalId);

// Whether Expression compiles as a TRegExprAnd pattern; Message gets PCRE2's reason when not.
// An empty expression compiles.
bool FilterCompiles(const std::string& Expression, std::string& Message);

// The pieces that TRegExprAnd matches one by one (all must match) for Expression, each
// without the brackets that only enclose it whole; empty when it does not compile.
std::vector<std::string> FilterPieces(const std::string& Expression);

// The position of the ")" that closes the "(" at Open in Text, skipping escaped characters
// and character classes; npos when there is none.
size_t FindClosingBracket(const std::string& Text, size_t Open);

class TAnnotationFilterRules {
 public:
  // Number 1 .. FilterRuleCount; another number raises EProgram.
  TAnnotationFilterRule& Rule(int32_t Number);
  const TAnnotationFilterRule& Rule(int32_t Number) const;

  // Every rule back to kind 0, operator 0, empty text, not case-sensitive.
  void Clear();
  // Rule Number's operator 0, text empty, case box unchecked; its kind stays.
  void ClearRule(int32_t Number);

  // A rule of 2 or more whose operator is 0 is valid (not used); otherwise a rule is valid
  // when its kind is set and its trimmed text is not empty. Rules after one whose operator
  // is 0 count as valid: the dialog disables them, so what they still hold plays no part.
  bool RuleValid(int32_t Number) const;
  // Valid, and rule 1 or joined by an operator to a rule that is used.
  bool RuleUsed(int32_t Number) const;
  bool NoRuleSet() const;
  bool AllValid() const;
  // "Invalid input (Rule 1  Rule 3)": every invalid rule, the list trimmed.
  std::string InvalidText() const;

  // The rule's pattern: its kind's anchors around the text, "(?i)" in front unless
  // case-sensitive, in brackets.
  static std::string RulePattern(const TAnnotationFilterRule& Rule);
  // "START_WITH(Hypo)", "CONTAIN(IgnoreCase(apnea))".
  static std::string RuleReadable(const TAnnotationFilterRule& Rule);

  // The filter expression and its words; both empty unless AllValid and a rule is set.
  void Build(std::string& Expression, std::string& Readable) const;
  std::string Expression() const;
  // Why the built expression cannot serve (its compile message, or the rule that an
  // AND-joined filter cannot hold); empty when it can, or when there is nothing to build.
  std::string Problem() const;

  // Reads Expression (without wrappers) into rules. An empty text, one that does not
  // compile, more than four rules or anything the rules cannot hold clears the rules and
  // fails.
  bool Parse(const std::string& Expression);
  // Parse, and the rules rebuilt select what Expression selects (the same pieces up to
  // enclosing brackets, and nothing for Problem), and every rule's words say what its
  // pattern does (its text a regular expression of its own without anchors, and without a
  // "|" outside brackets unless it is a CONTAIN rule). Otherwise the rules are cleared and
  // the text is to be edited as it stands.
  bool ParseFaithful(const std::string& Expression);

 private:
  bool ParseGroup(const std::string& Text, int32_t& Counter);

  std::array<TAnnotationFilterRule, FilterRuleCount> FRules{};
};

}  // namespace quorvel

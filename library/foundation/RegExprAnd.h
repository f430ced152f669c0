// Text patterns by which users select annotations: one Perl-compatible regular
// expression, or several in parentheses joined by "&" that must all match,
// optionally negated as a whole by "!(...)". Expressions are compiled by PCRE2 in
// 8-bit mode without UTF, so they see the bytes of the stored texts and fold the
// case of ASCII letters only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/Exceptions.h"

namespace quorvel {

// An expression that PCRE2 rejects (the message is PCRE2's) or a match that
// PCRE2 could not finish (such as a pattern that backtracks beyond its limits).
QUORVEL_DECLARE_EXCEPTION(ERegularExpressionError, Exception);

// One compiled regular expression with PCRE2's default options (case-sensitive
// unless the expression sets an option itself). Compiled on first need; Study
// adds the JIT-compiled form where the platform supports it. Not for use by
// several threads at once (the match data is kept with the expression).
class TRegExpression {
 public:
  explicit TRegExpression(std::string Pattern);
  ~TRegExpression();
  TRegExpression(const TRegExpression&) = delete;
  TRegExpression& operator=(const TRegExpression&) = delete;

  const std::string& Pattern() const { return FPattern; }
  bool Compiled() const { return FCode != nullptr; }
  bool Studied() const { return FStudied; }

  // Compiles the expression; raises ERegularExpressionError with PCRE2's message.
  void Compile() const;
  // Compiles where needed, then JIT-compiles; without JIT support the
  // interpreter serves and Studied stays false.
  void Study() const;
  // Whether the expression matches somewhere in Text (compiling first where needed).
  bool Match(std::string_view Text) const;
  // The first match at or after StartOffset: its offset and length in Text. False when
  // there is none (or StartOffset lies beyond Text).
  bool Find(std::string_view Text, size_t StartOffset, size_t& MatchStart, size_t& MatchLength) const;

 private:
  struct TCode;
  std::string FPattern;
  mutable std::unique_ptr<TCode> FCode;
  mutable bool FStudied = false;
};

// A pattern of one or more expressions that must all match, optionally negated.
// An empty Pattern means "no filter": callers accept every text without calling
// Match. Callers pass the whole annotation text when MatchWholeText is set (the
// pattern mentions "@@", the start of the hidden tag), else only the part before
// "@@". Owns its expressions; one thread at a time.
class TRegExprAnd {
 public:
  TRegExprAnd() = default;

  // Splits S into expressions and studies them (when the pattern is not empty).
  // A rejected expression raises ERegularExpressionError; the object then holds
  // every expression of S, the ones before the rejected one compiled.
  void SetPattern(const std::string& S);
  // True when every expression matches somewhere in Text, inverted when negated. An
  // expression that cannot be compiled or whose match PCRE2 cannot finish (a pattern
  // that backtracks beyond PCRE2's limits) selects nothing: the answer is false, negated
  // or not, so that one user filter never stops a walk nor selects every text. The
  // first such error of a pattern is written to the application log (caught exceptions).
  bool Match(std::string_view Text) const { return Test(Text).value_or(false); }
  // Match's answer, or none when the pattern cannot be matched against Text (logged as
  // for Match), for callers that select by the opposite answer as well.
  std::optional<bool> Test(std::string_view Text) const;
  void Compile();
  void Study();

  bool MatchWholeText() const { return FMatchWholeText; }
  // The pattern without its "@@(" and "!(" wrappers and without doubled outer brackets.
  const std::string& Pattern() const { return FPattern; }
  bool Negate() const { return FNegate; }
  int32_t Count() const { return static_cast<int32_t>(FExpressions.size()); }
  // Raises EProgram for an index outside 0..Count-1.
  const TRegExpression& Items(int32_t Index) const;

 private:
  bool FMatchWholeText = false;
  std::string FPattern;
  bool FNegate = false;
  std::vector<std::unique_ptr<TRegExpression>> FExpressions;
  // An error of this pattern was logged (once per SetPattern).
  mutable bool FErrorLogged = false;
};

}  // namespace quorvel

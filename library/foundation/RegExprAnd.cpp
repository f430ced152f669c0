// Annotation text patterns over PCRE2 (8-bit code units, no UTF mode, built-in
// ASCII character tables): splitting a pattern into its "&"-joined expressions,
// compiling and JIT-compiling them, and matching.
#define PCRE2_CODE_UNIT_WIDTH 8
#include "foundation/RegExprAnd.h"

#include <pcre2.h>

#include <algorithm>

#include "foundation/QuotedStretch.h"
#include "foundation/log/ApplicationLog.h"

namespace quorvel {

namespace {

std::string PCRE2Message(int ErrorCode) {
  PCRE2_UCHAR Buffer[256];
  const int Length = pcre2_get_error_message(ErrorCode, Buffer, sizeof Buffer);
  if (Length < 0) {
    return "PCRE2 error " + std::to_string(ErrorCode);
  }
  return std::string(reinterpret_cast<const char*>(Buffer), static_cast<size_t>(Length));
}

bool StartsWith(const std::string& S, std::string_view Prefix) { return std::string_view(S).starts_with(Prefix); }
bool EndsWith(const std::string& S, std::string_view Suffix) { return std::string_view(S).ends_with(Suffix); }

}  // namespace

struct TRegExpression::TCode {
  pcre2_code* Code = nullptr;
  pcre2_match_data* MatchData = nullptr;

  ~TCode() {
    pcre2_match_data_free(MatchData);
    pcre2_code_free(Code);
  }
};

TRegExpression::TRegExpression(std::string Pattern) : FPattern(std::move(Pattern)) {}

TRegExpression::~TRegExpression() = default;

void TRegExpression::Compile() const {
  int ErrorCode = 0;
  PCRE2_SIZE ErrorOffset = 0;
  pcre2_code* Code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(FPattern.data()), FPattern.size(), 0, &ErrorCode,
                                   &ErrorOffset, nullptr);
  if (Code == nullptr) {
    throw ERegularExpressionError(PCRE2Message(ErrorCode) + " at offset " + std::to_string(ErrorOffset));
  }
  auto NewCode = std::make_unique<TCode>();
  NewCode->Code = Code;
  NewCode->MatchData = pcre2_match_data_create_from_pattern(Code, nullptr);
  if (NewCode->MatchData == nullptr) {
    throw std::bad_alloc();
  }
  FCode = std::move(NewCode);
  FStudied = false;
}

void TRegExpression::Study() const {
  if (FCode == nullptr) {
    Compile();
  }
  if (!FStudied) {
    // A platform without JIT support answers with an error; the interpreter then serves.
    FStudied = pcre2_jit_compile(FCode->Code, PCRE2_JIT_COMPLETE) == 0;
  }
}

bool TRegExpression::Match(std::string_view Text) const {
  size_t Start = 0;
  size_t Length = 0;
  return Find(Text, 0, Start, Length);
}

bool TRegExpression::Find(std::string_view Text, size_t StartOffset, size_t& MatchStart, size_t& MatchLength) const {
  if (FCode == nullptr) {
    Compile();
  }
  if (StartOffset > Text.size()) {
    return false;
  }
  const auto* Subject = reinterpret_cast<PCRE2_SPTR>(Text.data());
  int Result = pcre2_match(FCode->Code, Subject, Text.size(), StartOffset, 0, FCode->MatchData, nullptr);
  if (Result == PCRE2_ERROR_JIT_STACKLIMIT) {
    // The JIT's own stack is small; the interpreter works on the heap.
    Result = pcre2_match(FCode->Code, Subject, Text.size(), StartOffset, PCRE2_NO_JIT, FCode->MatchData, nullptr);
  }
  if (Result >= 0) {
    const PCRE2_SIZE* Ovector = pcre2_get_ovector_pointer(FCode->MatchData);
    MatchStart = Ovector[0];
    // A match that ends before it starts (\K inside a lookahead) counts as empty.
    MatchLength = Ovector[1] > Ovector[0] ? Ovector[1] - Ovector[0] : 0;
    return true;
  }
  if (Result == PCRE2_ERROR_NOMATCH) {
    return false;
  }
  throw ERegularExpressionError(PCRE2Message(Result) + " (matching \"" + QuotedStretch(FPattern, 0) + "\")");
}

namespace {

// Whether the parenthesis that opens Pattern closes at its last character (escaped parentheses do not count).
bool FirstParenthesisClosesAtEnd(const std::string& Pattern) {
  int32_t Depth = 0;
  for (size_t I = 0; I < Pattern.size(); ++I) {
    if (Pattern[I] == '\\') {
      ++I;
      continue;
    }
    if (Pattern[I] == '(') ++Depth;
    if (Pattern[I] == ')' && --Depth == 0) return I + 1 == Pattern.size();
  }
  return false;
}

}  // namespace

void TRegExprAnd::SetPattern(const std::string& S) {
  std::string P = S;
  FMatchWholeText = false;
  if (StartsWith(P, "@@(") && EndsWith(P, ")")) {
    P = P.substr(3, P.size() - 4);
    FMatchWholeText = true;
  }
  if (P.find("@@") != std::string::npos) {
    FMatchWholeText = true;
  }

  FExpressions.clear();
  FErrorLogged = false;

  FNegate = StartsWith(P, "!(") && EndsWith(P, ")");
  FPattern = FNegate ? P.substr(2, P.size() - 3) : P;

  // Doubled outer parentheses are dropped, one pair at a time, while the first one closes at the end: of
  // "((?i)a)|((?i)b)" neither pair encloses the whole.
  while (FPattern.size() >= 4 && StartsWith(FPattern, "((") && EndsWith(FPattern, "))") &&
         FirstParenthesisClosesAtEnd(FPattern)) {
    FPattern = FPattern.substr(1, FPattern.size() - 2);
  }

  if (FPattern.find(")&(") == std::string::npos) {
    FExpressions.push_back(std::make_unique<TRegExpression>(FPattern));
  } else {
    size_t Start = 0;
    while (true) {
      const size_t End = std::min(FPattern.find('&', Start), FPattern.size());
      const std::string Piece = FPattern.substr(Start, End - Start);
      // A piece of an "&" inside brackets, such as "(a" of "(a&b)&(c)", is dropped.
      if (std::count(Piece.begin(), Piece.end(), '(') == std::count(Piece.begin(), Piece.end(), ')')) {
        FExpressions.push_back(std::make_unique<TRegExpression>(Piece));
      }
      if (End == FPattern.size()) {
        break;
      }
      Start = End + 1;
    }
  }

  if (!FPattern.empty()) {
    Study();
  }
}

std::optional<bool> TRegExprAnd::Test(std::string_view Text) const {
  bool Result = true;
  try {
    for (size_t I = 0; I < FExpressions.size() && Result; ++I) {
      Result = FExpressions[I]->Match(Text);
    }
  } catch (const ERegularExpressionError& E) {
    if (!FErrorLogged) {
      FErrorLogged = true;
      ApplicationLog().LogExceptionIn(
          ERegularExpressionError("The pattern \"" + QuotedStretch(FPattern, 0) + "\" selects nothing: " + E.what()),
          nullptr, "TRegExprAnd.Match", lcException);
    }
    return std::nullopt;
  }
  return Result != FNegate;
}

void TRegExprAnd::Compile() {
  for (const auto& E : FExpressions) {
    E->Compile();
  }
}

void TRegExprAnd::Study() {
  for (const auto& E : FExpressions) {
    E->Study();
  }
}

const TRegExpression& TRegExprAnd::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) {
    throw EProgram("List index out of bounds (" + std::to_string(Index) + ")");
  }
  return *FExpressions[static_cast<size_t>(Index)];
}

}  // namespace quorvel

// A regular expression for patterns that users type into settings (signal-label patterns of
// the mouse-marker sizes) and for the program's own note patterns: compiled once by PCRE2,
// matched under a match limit and a depth limit, so that a pattern that backtracks without
// end fails in bounded time instead of stalling the screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorvel {

// The budget of one match: PCRE2's match limit (calls of its internal matching function)
// and depth limit (the deepest nesting of backtracking points).
inline constexpr uint32_t RegexMatchLimit = 1000000;
inline constexpr uint32_t RegexDepthLimit = 10000;

// Not for use by several threads at once (the match data is kept with the expression).
class TLimitedRegex {
 public:
  enum class TResult { Match, NoMatch, Failed };

  // Compiles Pattern; a pattern that does not compile leaves the object invalid (Error()
  // holds PCRE2's message) and every match reports Failed.
  explicit TLimitedRegex(std::string_view Pattern);
  ~TLimitedRegex();
  TLimitedRegex(const TLimitedRegex&) = delete;
  TLimitedRegex& operator=(const TLimitedRegex&) = delete;

  bool Valid() const { return FCode != nullptr; }
  const std::string& Error() const { return FError; }

  // Searches Text; on a match Start and Length give the matched part. Failed when the
  // pattern is invalid or the match ran out of its budget (Error() then says why).
  TResult Find(std::string_view Text, size_t& Start, size_t& Length);

 private:
  struct TState;
  TState* FCode = nullptr;
  std::string FError;
};

}  // namespace quorvel

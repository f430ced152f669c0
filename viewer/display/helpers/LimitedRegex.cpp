// PCRE2 behind the limited regular expression.
#include "viewer/display/helpers/LimitedRegex.h"

// Compiles a pattern once with PCRE2 and matches it under fixed limits. The define must come
// before pcre2.h, which uses it to map the generic names to the 8-bit functions. The constructor
// either stores a complete TState or leaves FCode null with FError set, and Find tests FCode
// before it reuses the stored match data.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

namespace quorvel {

namespace {

std::string PcreMessage(int Code) {
  PCRE2_UCHAR Buffer[256];
  const int N = pcre2_get_error_message(Code, Buffer, sizeof(Buffer));
  // N excludes the terminating zero; it is negative for an unknown code or a message too long for
  // the buffer.
  return N < 0 ? "PCRE2 error " + std::to_string(Code) : std::string(reinterpret_cast<const char*>(Buffer), N);
}

}  // namespace

struct TLimitedRegex::TState {
  pcre2_code* Code = nullptr;
  pcre2_match_data* Data = nullptr;
  pcre2_match_context* Context = nullptr;

  // PCRE2's free functions accept null, so a partly filled state can be deleted too.
  ~TState() {
    pcre2_match_context_free(Context);
    pcre2_match_data_free(Data);
    pcre2_code_free(Code);
  }
};

TLimitedRegex::TLimitedRegex(std::string_view Pattern) {
  int ErrorCode = 0;
  PCRE2_SIZE ErrorOffset = 0;
  pcre2_code* Code =
      pcre2_compile(reinterpret_cast<PCRE2_SPTR>(Pattern.data()), Pattern.size(), 0, &ErrorCode, &ErrorOffset, nullptr);
  if (Code == nullptr) {
    FError = PcreMessage(ErrorCode) + " at offset " + std::to_string(ErrorOffset);
    return;
  }
  auto* State = new TState;
  State->Code = Code;
  State->Data = pcre2_match_data_create_from_pattern(Code, nullptr);
  State->Context = pcre2_match_context_create(nullptr);
  if (State->Data == nullptr || State->Context == nullptr) {
    delete State;
    FError = "Out of memory";
    return;
  }
  pcre2_set_match_limit(State->Context, RegexMatchLimit);
  pcre2_set_depth_limit(State->Context, RegexDepthLimit);
  // Stored only when all parts exist, so Valid() covers them all.
  FCode = State;
}

TLimitedRegex::~TLimitedRegex() { delete FCode; }

TLimitedRegex::TResult TLimitedRegex::Find(std::string_view Text, size_t& Start, size_t& Length) {
  if (FCode == nullptr) return TResult::Failed;
  const int Rc = pcre2_match(FCode->Code, reinterpret_cast<PCRE2_SPTR>(Text.data()), Text.size(), 0, 0, FCode->Data,
                             FCode->Context);
  if (Rc == PCRE2_ERROR_NOMATCH) return TResult::NoMatch;
  if (Rc < 0) {
    FError = PcreMessage(Rc);
    return TResult::Failed;
  }
  const PCRE2_SIZE* Vector = pcre2_get_ovector_pointer(FCode->Data);
  Start = Vector[0];
  // A \K inside a lookahead can put the start past the end; the unsigned difference would then
  // wrap.
  Length = Vector[1] >= Vector[0] ? Vector[1] - Vector[0] : 0;
  return TResult::Match;
}

}  // namespace quorvel

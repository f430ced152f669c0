// Fuzz target for annotation filter rules. The input is read twice: as a filter text that
// is unwrapped and read back into rules, and as up to four rules (one a line: a control
// byte for kind, operator and case, then the rule's text) that are built into a filter.
// A filter that the rules accept (read back faithfully, or built without a problem) must
// compile, and a text read back must rebuild to the same pieces as the loader reads them.
// Anything else (a crash, a sanitizer report, a broken promise) is a finding.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "foundation/log/ApplicationLog.h"
#include "viewer/display/helpers/annotations/AnnotationFilterRules.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 512;

[[noreturn]] void Finding(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "finding: %s: %s\n", What, Detail.c_str());
  std::abort();
}

void CheckBuilt(const TAnnotationFilterRules& Rules) {
  const std::string Expression = Rules.Expression();
  if (Expression.empty() || !Rules.Problem().empty()) return;
  std::string Message;
  if (!FilterCompiles(Expression, Message)) Finding("accepted rules do not compile", Expression);
  TAnnotationFilterRules Again;
  if (Again.ParseFaithful(Expression) && FilterPieces(Again.Expression()) != FilterPieces(Expression)) {
    Finding("rules read back select otherwise", Expression);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Patterns that do not compile are logged; the fuzzer needs no log file.
  ApplicationLog().SetCategories(0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) return 0;
  const std::string Text(reinterpret_cast<const char*>(Data), Size);

  const TAnnotationFilterWrappers W = UnwrapAnnotationFilter(Text);
  TAnnotationFilterRules Rules;
  if (Rules.ParseFaithful(W.Expression)) {
    if (!Rules.Problem().empty()) Finding("faithful rules with a problem", Text);
    std::string Message;
    if (!FilterCompiles(Rules.Expression(), Message)) Finding("rebuilt text does not compile", Text);
    if (FilterPieces(Rules.Expression()) != FilterPieces(W.Expression)) Finding("rebuilt text reads otherwise", Text);
  }
  Rules.Parse(W.Expression);
  (void)Rules.InvalidText();

  TAnnotationFilterRules Built;
  size_t Pos = 0;
  for (int32_t N = 1; N <= FilterRuleCount && Pos < Text.size(); ++N) {
    const size_t End = std::min(Text.find('\n', Pos), Text.size());
    const auto Control = static_cast<uint8_t>(Text[Pos]);
    TAnnotationFilterRule& R = Built.Rule(N);
    R.Kind = Control % FilterRuleKindCount;
    R.Operator = (Control / FilterRuleKindCount) % FilterRuleOperatorCount;
    R.CaseSensitive = (Control & 0x80) != 0;
    R.Text = Text.substr(Pos + 1, End > Pos ? End - Pos - 1 : 0);
    Pos = End + 1;
  }
  CheckBuilt(Built);
  return 0;
}

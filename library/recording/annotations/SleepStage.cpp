// The one reading of sleep-stage annotation texts.
#include "recording/annotations/SleepStage.h"

#include "foundation/RegExprAnd.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"

namespace quorvel {

namespace {

struct TStageText {
  std::string_view Text;
  TSleepStage Stage;
};

// Every text of the family of all sleep stages.
constexpr TStageText StageTexts[] = {
    {"Sleep stage W", TSleepStage::Wake},     {"Sleep stage 1", TSleepStage::Stage1},
    {"Sleep stage 2", TSleepStage::Stage2},   {"Sleep stage 3", TSleepStage::Stage3},
    {"Sleep stage 4", TSleepStage::Stage4},   {"Sleep stage R", TSleepStage::REM},
    {"Movement time", TSleepStage::Movement}, {"Sleep stage ?", TSleepStage::Unknown},
    {"Sleep stage N1", TSleepStage::Stage1},  {"Sleep stage N2", TSleepStage::Stage2},
    {"Sleep stage N3", TSleepStage::Stage3},
};

char LowerAscii(char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; }

bool SameTextIgnoringCase(std::string_view A, std::string_view B) {
  if (A.size() != B.size()) return false;
  for (size_t I = 0; I < A.size(); ++I)
    if (LowerAscii(A[I]) != LowerAscii(B[I])) return false;
  return true;
}

}  // namespace

TSleepStage SleepStageOfText(std::string_view Text) {
  if (const size_t Tag = Text.find("@@"); Tag != std::string_view::npos) Text = Text.substr(0, Tag);
  for (const TStageText& S : StageTexts)
    if (SameTextIgnoringCase(S.Text, Text)) return S.Stage;
  return TSleepStage::None;
}

std::string_view SleepStageTextAsWritten(std::string_view Text) {
  if (const size_t Tag = Text.find("@@"); Tag != std::string_view::npos) Text = Text.substr(0, Tag);
  for (const TStageText& S : StageTexts)
    if (SameTextIgnoringCase(S.Text, Text)) return S.Text;
  return {};
}

std::optional<bool> AnnotationFilterTest(const TRegExprAnd& Filter, const std::string& Text, bool StripTag) {
  const size_t Tag = Text.find("@@");
  const bool Whole = !StripTag || Filter.MatchWholeText();
  const std::string_view Visible = std::string_view(Text).substr(0, Tag);
  const std::optional<bool> AsGiven = Filter.Test(Whole ? std::string_view(Text) : Visible);
  // The expressions themselves selected the text (before the filter's negation): no other spelling is asked.
  if (!AsGiven || *AsGiven != Filter.Negate()) return AsGiven;
  const std::string_view Written = SleepStageTextAsWritten(Visible);
  if (Written.empty() || Written == Visible) return AsGiven;
  std::string Other(Written);
  if (Whole && Tag != std::string::npos) Other += std::string_view(Text).substr(Tag);
  const std::optional<bool> AsWritten = Filter.Test(Other);
  if (AsWritten && *AsWritten != Filter.Negate()) return AsWritten;
  return AsGiven;
}

// In a group of its own, so that joined to other expressions with "|" it folds the case of its own texts only.
std::string CaselessExpression(const std::string& Expression) { return "((?i)" + Expression + ")"; }

const std::string& AnySleepStageExpression() {
  static const std::string Expression = TEDFplusAllSleepAnnotations::Class().AnyCaseRegExpr();
  return Expression;
}

}  // namespace quorvel

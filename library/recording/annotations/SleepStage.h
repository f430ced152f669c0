// Which sleep stage an annotation text names: one answer for every reader of stages (the hypnogram rows, the sleep
// report, scoring, the consensus and edf-inspect), so that they never disagree about a file. The text before its
// "@@" tag counts, whatever its letter case ("SLEEP STAGE W" and "sleep stage n1" are written by other programs);
// the R&K stages 1 to 3 and the AASM stages N1 to N3 are one stage each. Stage 4 stays a stage of its own: the
// report counts it apart from stage 3 (both are slow-wave sleep) and the AASM pictures draw it on N3's line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

class TRegExprAnd;

// The values 0 to 6 are the stage values of a sampled hypnogram (W 0, 1 to 4, R 5, movement time 6).
enum class TSleepStage : int8_t {
  None = -1,  // not a sleep-stage text
  Wake = 0,
  Stage1 = 1,
  Stage2 = 2,
  Stage3 = 3,
  Stage4 = 4,
  REM = 5,
  Movement = 6,
  Unknown = 7,  // "Sleep stage ?"
};

// The stage of an annotation text (None for any other text).
TSleepStage SleepStageOfText(std::string_view Text);
inline bool IsSleepStageText(std::string_view Text) { return SleepStageOfText(Text) != TSleepStage::None; }

// The stage text Text (the part before "@@") as the program writes it, whatever its letter case: "Sleep stage N2" for
// "SLEEP STAGE n2@@jd"; empty for a text that is no stage.
std::string_view SleepStageTextAsWritten(std::string_view Text);

// Whether the annotation filter Filter (a user's pattern, such as a row's stored filter) selects Text; none when the
// filter cannot be matched against it (TRegExprAnd::Test). The filter sees the part before "@@" unless StripTag is
// false or the pattern names the tag. A stage text that another program wrote in another letter case ("SLEEP STAGE
// W") is also shown to the filter as the program writes it ("Sleep stage W"): the filter selects the text when its
// expressions select either spelling, so that a filter of stage texts selects them in any letter case and a negated
// one ("!(Sleep stage)") keeps them out in any letter case. Every other text is matched as it is.
std::optional<bool> AnnotationFilterTest(const TRegExprAnd& Filter, const std::string& Text, bool StripTag = true);
inline bool AnnotationFilterSelects(const TRegExprAnd& Filter, const std::string& Text) {
  return AnnotationFilterTest(Filter, Text).value_or(false);
}

// The regular expression of every sleep-stage text, whatever its letter case, for annotation filters and
// iterators: the family's expression in a group that folds case.
const std::string& AnySleepStageExpression();
// Expression in a group that folds case ("((?i)" ... ")"), which may be joined to others with "|".
std::string CaselessExpression(const std::string& Expression);

}  // namespace quorvel

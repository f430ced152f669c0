// Readers of picture descriptions and "Scale:" fields. Both texts come from files the program does not control,
// so every path ends in a plan, a false or the one documented exception.
#include "viewer/reports/picturetexts/PictureTexts.h"

#include <cmath>

#include "foundation/Exceptions.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"

namespace quorvel {
namespace {

// Turns two kinds of short text into drawing settings: a picture description into a plan of
// strips, and a scale text into limits, dimension and flags. Both readers cut their text with
// NextPiece, which takes a piece off the front and shortens the caller's view. The pieces are
// views, so the text they are cut from must outlive them. Bad input is answered in two ways: an
// unknown keyword in a description raises the exception thrown here, while an unusable scale text
// gives false and leaves the caller's scale as it was.
[[noreturn]] void RaiseNotImplemented() { throw EProgram("Function not implemented (yet)"); }

// Keyword and argument of "Keyword(argument)": the keyword is the text before the first "(" (all of it without
// one), the argument the rest with one trailing ")" removed.
void SplitPictureClause(std::string_view Clause, std::string_view& Keyword, std::string_view& Argument) {
  const size_t Open = Clause.find('(');
  if (Open == std::string_view::npos) {
    Keyword = Clause;
    Argument = {};
    return;
  }
  Keyword = Clause.substr(0, Open);
  Argument = Clause.substr(Open + 1);
  // Only the last bracket goes, which lets clauses nest: "Events(Respiration(AH))" gives "Events"
  // and "Respiration(AH)", and splitting that argument again gives "Respiration" and "AH".
  if (!Argument.empty() && Argument.back() == ')') Argument.remove_suffix(1);
}

// The next piece of Text up to Separator (all of it without one); Text keeps what follows the separator.
std::string_view NextPiece(std::string_view& Text, char Separator) {
  const size_t At = Text.find(Separator);
  const std::string_view Piece = Text.substr(0, At);
  // The rest is empty both without a separator and after one at the very end, so a caller that
  // must tell these apart has to look for the separator first.
  Text = At == std::string_view::npos ? std::string_view() : Text.substr(At + 1);
  return Piece;
}

void AddEventRows(std::string_view Argument, TPicturePlan& Plan) {
  // A blank argument adds no strip at all, while "Respiration()" adds an events strip without
  // rows.
  if (Trim(Argument).empty()) return;
  TPictureStripPlan Strip;
  Strip.Kind = TPictureStripKind::Events;
  std::string_view Rest = Argument;
  bool More = true;
  while (More) {
    // Asked before the comma is consumed, so a trailing comma still leads to one more part. That
    // part is empty and raises, as in "LM(A),".
    More = Rest.find(',') != std::string_view::npos;
    // Commas are split before brackets are looked at, so letters must not be separated:
    // "Respiration(A,O)" falls into "Respiration(A" and "O)", and the second raises.
    const std::string Part = Trim(NextPiece(Rest, ','));
    std::string_view Keyword;
    std::string_view Letters;
    SplitPictureClause(Part, Keyword, Letters);
    if (SameText(Keyword, "Respiration")) {
      // Rows follow the order of the letters and unknown letters are skipped: "HxA" gives
      // Hypopnea, then Apnea.
      for (const char Letter : UpperCase(Letters)) {
        switch (Letter) {
          case 'A': Strip.Rows.push_back(TEventRowKind::Apnea); break;
          case 'O': Strip.Rows.push_back(TEventRowKind::ObstructiveApnea); break;
          case 'C': Strip.Rows.push_back(TEventRowKind::CentralApnea); break;
          case 'M': Strip.Rows.push_back(TEventRowKind::MixedApnea); break;
          case 'H': Strip.Rows.push_back(TEventRowKind::Hypopnea); break;
          case 'R': Strip.Rows.push_back(TEventRowKind::RERA); break;
          default: break;
        }
      }
    } else if (SameText(Keyword, "LM")) {
      for (const char Letter : Letters)
        if (Letter == 'A' || Letter == 'a') Strip.Rows.push_back(TEventRowKind::LimbMovement);
    } else if (SameText(Keyword, "Position")) {
      for (const char Letter : Letters)
        if (Letter == 'S' || Letter == 's') Strip.Rows.push_back(TEventRowKind::PositionSupine);
    } else {
      RaiseNotImplemented();
    }
  }
  Plan.Strips.push_back(std::move(Strip));
}

}  // namespace

TPicturePlan ParsePictureTagStr(std::string_view TagStr) {
  TPicturePlan Plan;
  std::string_view Rest = TagStr;
  // The loop ends on an empty rest, so "Hypnogram;" is accepted, while "Hypnogram;;" yields an
  // empty clause and raises.
  while (!Rest.empty()) {
    const std::string_view Clause = NextPiece(Rest, ';');
    std::string_view Keyword;
    std::string_view Argument;
    SplitPictureClause(Clause, Keyword, Argument);
    if (SameText(Keyword, "Period")) {
      // Any other argument selects the whole recording without an error, and the last Period
      // clause decides.
      Plan.ReportPeriod = SameText(Argument, "analysis") || SameText(Argument, "report");
    } else if (SameText(Keyword, "Hypnogram")) {
      Plan.Strips.push_back({TPictureStripKind::Hypnogram, {}});
    } else if (SameText(Keyword, "CPAP")) {
      Plan.Strips.push_back({TPictureStripKind::CPAP, {}});
    } else if (SameText(Keyword, "Events")) {
      AddEventRows(Argument, Plan);
    } else if (SameText(Keyword, "Overview")) {
      Plan.Strips.push_back({TPictureStripKind::Overview, {}});
    } else {
      RaiseNotImplemented();
    }
  }
  // Added even for an empty description, whose plan is then the time axis alone.
  Plan.Strips.push_back({TPictureStripKind::TimeAxis, {}});
  return Plan;
}

bool ParseSignalScaleText(std::string_view Reserved, double PhysicalMinimum, double PhysicalMaximum,
                          const std::string& SignalDimension, TSignalScale& Scale) {
  constexpr std::string_view kPrefix = "Scale:";
  // Kept in a variable of its own because Rest below is a view into it.
  const std::string Text = Trim(Reserved);
  if (Text.size() < kPrefix.size() || !SameText(std::string_view(Text).substr(0, kPrefix.size()), kPrefix))
    return false;
  // Filled apart from Scale, which is assigned only after every check has passed.
  TSignalScale Result;
  Result.Minimum = PhysicalMinimum;
  Result.Maximum = PhysicalMaximum;
  Result.Dimension = SignalDimension;
  std::string_view Rest = std::string_view(Text).substr(kPrefix.size());
  const TFormatSettings& English = EnglishFormatSettings();
  // Fields count by position and text after the fifth is ignored. "Scale: 0, 100,, Log" sets the
  // limits 0 and 100, keeps the signal's dimension and turns Log on, with Limit left off.
  for (int Field = 0; Field < 5 && !Rest.empty(); ++Field) {
    const std::string Value = Trim(NextPiece(Rest, ','));
    double Number = 0.0;
    switch (Field) {
      case 0:
        // An empty or unreadable number keeps the limit from the header.
        if (TryStrToFloat(Value, Number, English)) Result.Minimum = Number;
        break;
      case 1:
        if (TryStrToFloat(Value, Number, English)) Result.Maximum = Number;
        break;
      case 2:
        if (!Value.empty()) Result.Dimension = Value;
        break;
      case 3: Result.Log = SameText(Value, "Log"); break;
      default: Result.Limit = SameText(Value, "Limit"); break;
    }
  }
  if (!SignalDimension.empty() && !SameBaseDimension(SignalDimension, Result.Dimension)) return false;
  if (!std::isfinite(Result.Minimum) || !std::isfinite(Result.Maximum)) return false;
  // The span is tested as well because two finite limits can lie too far apart: from -1e308 to
  // 1e308 the difference overflows to infinity.
  if (!(Result.Minimum < Result.Maximum) || !std::isfinite(Result.Maximum - Result.Minimum)) return false;
  // Zero and negative numbers have no logarithm.
  if (Result.Log && Result.Minimum <= 0.0) return false;
  Scale = std::move(Result);
  return true;
}

}  // namespace quorvel

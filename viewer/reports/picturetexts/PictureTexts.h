// The two short texts that decide what a report picture shows, both outside input: the description a template
// gives a picture view in its TagStr property ("Period(report);Hypnogram;Events(Respiration(AH));Overview") and
// the "Scale:" text an overview recording keeps in a signal's reserved header field. Free of Qt, so the report
// pictures and the fuzz target share the same readers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The rows an events strip can show, in the order of their kinds.
enum class TEventRowKind : uint8_t {
  Apnea = 0,
  ObstructiveApnea = 1,
  CentralApnea = 2,
  MixedApnea = 3,
  Hypopnea = 4,
  RERA = 5,
  PositionSupine = 6,
  LimbMovement = 7,
};

enum class TPictureStripKind : uint8_t { Hypnogram, CPAP, Events, Overview, TimeAxis };

struct TPictureStripPlan {
  TPictureStripKind Kind = TPictureStripKind::TimeAxis;
  std::vector<TEventRowKind> Rows;  // events strips only, in the order given (a letter twice: its row twice)

  bool operator==(const TPictureStripPlan&) const = default;
};

// What a picture description asks for: the period and the strips from top to bottom, always ending with the
// time axis.
struct TPicturePlan {
  bool ReportPeriod = false;  // false: the whole recording
  std::vector<TPictureStripPlan> Strips;
};

// Reads a picture description clause by clause (clauses separated by ";", a ";" at the very end closes the last
// one). A clause's keyword is its text up to the first "(", compared ignoring case but with its blanks; its
// argument is the rest with one trailing ")" removed. Raises EProgram "Function not implemented (yet)" for an
// unknown keyword (an empty one too) and for an unknown kind inside "Events"; nothing else leaves it.
TPicturePlan ParsePictureTagStr(std::string_view TagStr);

// A signal's display scale taken from its reserved header field.
struct TSignalScale {
  double Minimum = 0.0;
  double Maximum = 0.0;
  std::string Dimension;
  bool Log = false;    // logarithmic rows
  bool Limit = false;  // values outside the scale are drawn at the row's edge
};

// Reads "Scale: minimum, maximum, dimension, Log, Limit" (trimmed, "Scale:" ignoring case, every field optional
// and trimmed, numbers in the English format) over the defaults of the signal's header: its physical minimum,
// maximum and dimension. True, with Scale set, only for a usable scale: the signal's dimension is empty or has
// the scale's base dimension, both limits are finite with minimum < maximum and a finite span, and a
// logarithmic scale starts above zero. Never raises.
bool ParseSignalScaleText(std::string_view Reserved, double PhysicalMinimum, double PhysicalMaximum,
                          const std::string& SignalDimension, TSignalScale& Scale);

}  // namespace quorvel

// The functions the reporter offers to report templates, by their registered declarations: array items, the
// second counts as times of day and durations, NaN and the compact mode. English number format throughout.
#pragma once

#include <string>
#include <vector>

#include "foundation/Variant.h"

namespace quorvel {

struct TReporterFunctionDeclaration {
  const char* Name;
  const char* Declaration;
};

// The eight declarations, in registration order.
const std::vector<TReporterFunctionDeclaration>& ReporterFunctionDeclarations();

// Element i of the array text A; integer 0 when there is none.
TVariant GetArrayItem(const std::string& A, int32_t I);
// Element j of element i of the nested array text A; integer 0 when there is none.
TVariant GetArrayItem2D(const std::string& A, int32_t I, int32_t J);
// "hh"h"nn"m" of the time of day of Seconds (decoded to whole milliseconds, so 24 hours wrap); "--h--m" for a
// negative count.
std::string SecToHHMM(double Seconds);
// The same with seconds: "01h02m05s"; "--h--m--s" for a negative count.
std::string SecToHHMMSS(double Seconds);
// Whole hours and minutes ("25h00m") from an hour on, else minutes and seconds ("00m59s"), each truncated;
// "-" for a negative count or NaN.
std::string AutoScaleSeconds(double Seconds);
// The value's text in upper case is "NAN".
bool IsNANValue(const TVariant& Value);

// Runs the function MethodName (ignoring case) on Params in declaration order; CompactMode answers
// IsReportModeCompact. An unknown name, or parameters that do not fit, give the text "Unknown user method".
TVariant CallReporterFunction(const std::string& MethodName, const std::vector<TVariant>& Params, bool CompactMode);

}  // namespace quorvel

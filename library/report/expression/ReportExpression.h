// The expressions of report templates and the [expression] inserts of memo texts. An expression holds
// '...' texts (a quote doubled inside), numbers (English form), <Variable> and <DataSet."Field"> references,
// names of variables and functions, + - * / div mod, comparisons (= <> < > <= >=), and, or, not and
// parentheses, and calls of the built-in functions FormatFloat, FormatDateTime, IIF, Round and Trunc or of
// the functions a context offers. There is no script: anything else is an error.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/Variant.h"

namespace quorvel {

// A syntax error, a type mismatch, an unknown function or data set, or nesting past the limit.
QUORVEL_DECLARE_EXCEPTION(EReportExpressionError, Exception);

// Parentheses, calls and variables that refer to variables nest at most this deep.
inline constexpr int32_t MaxReportExpressionDepth = 64;

// What an expression refers to. Each returns false when it does not know the name.
class IReportExpressionContext {
 public:
  virtual ~IReportExpressionContext() = default;
  virtual bool GetVariable(const std::string& Name, TVariant& Value) = 0;
  virtual bool GetField(const std::string& DataSet, const std::string& Field, TVariant& Value) = 0;
  virtual bool CallFunction(const std::string& Name, const std::vector<TVariant>& Params, TVariant& Result) = 0;
};

// The value of Text; Depth counts the nesting the caller is already in (a variable holding an expression
// evaluates it one level deeper). Raises EReportExpressionError.
TVariant EvaluateReportExpression(std::string_view Text, IReportExpressionContext& Context, int32_t Depth = 0);

// Text with every [expression] replaced by its value's text. The values are not scanned again, so an inserted
// text holding "[" or "<" prints as it is. An opening bracket without its closing one is kept as text.
std::string ExpandReportText(std::string_view Text, IReportExpressionContext& Context);

// A value as a memo prints it: Null as "", Booleans as "True"/"False", integers in decimal, other numbers in
// the general form with English settings ("NAN" for NaN).
std::string ReportValueToText(const TVariant& Value);

// Truth of a `visible` expression's value: a Boolean, a number other than 0; Null is false; a text raises.
bool ReportValueIsTrue(const TVariant& Value);

// The instant a date-time (days since 1899-12-30) prints as, by FormatDateTime in every template: as the clock reads
// it, to the nearest second (half a second up, ClockSecondOfDateTime), so that every printed instant follows one rule
// whatever it was computed from (22:30:59.6 prints 22:31, 22:29:59.8 prints 22:30 in hours and minutes, as 22:31:00
// and 22:30:00 do). The report gives instants as ClockDateTimeOf makes them, so that one at a half second prints the
// second its exact value rounds to. A Pattern that prints milliseconds ("z") keeps the value as it is, and so do NaN,
// infinities and dates before 1899-12-30.
double ReportPrintedDateTime(const std::string& Pattern, double Value);

// FormatFloat's pattern language: sections "positive;negative;zero", digits 0 (always) and # (when
// significant), one "." and "," for thousands, quoted literals. English separators. NaN gives "NAN".
std::string ReportFormatFloat(const std::string& Pattern, double Value);

}  // namespace quorvel

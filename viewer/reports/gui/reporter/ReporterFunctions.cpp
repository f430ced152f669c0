// The reporter's template functions.
#include "viewer/reports/gui/reporter/ReporterFunctions.h"

#include <cmath>
#include <cstdio>

#include "foundation/DateTime.h"
#include "foundation/DynamicArray.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"
#include "report/expression/ReportExpression.h"

namespace quorvel {

namespace {

// The precision ".2" pads with zeros but doesn't cut: 5 gives "05" and 125 gives "125", so
// AutoScaleSeconds can print a hundred hours or more.
std::string TwoDigits(int64_t Value) {
  char Text[32];
  std::snprintf(Text, sizeof(Text), "%.2lld", static_cast<long long>(Value));
  return Text;
}

// A parameter as a number: numbers as they are, texts in English form, anything else NaN.
double NumberParam(const TVariant& Value) {
  if (const auto* D = std::get_if<double>(&Value)) return *D;
  if (const auto* I = std::get_if<int32_t>(&Value)) return *I;
  if (const auto* L = std::get_if<int64_t>(&Value)) return static_cast<double>(*L);
  if (const auto* B = std::get_if<bool>(&Value)) return *B ? 1 : 0;
  if (const auto* S = std::get_if<std::string>(&Value)) {
    double D = 0;
    if (TryStrToFloat(*S, D, EnglishFormatSettings())) return D;
  }
  // NaN marks "no number" and each caller handles it in its own way: IndexParam turns it into -1,
  // AutoScaleSeconds answers "-", and SecToTime passes it on.
  return std::nan("");
}

// Drops the fraction toward zero, so 2.9 gives 2. The limit of 2e9 lies inside the int32_t range,
// which keeps the cast defined; NaN, infinities and anything beyond the limit become -1, which
// ArrayItem answers with 0.
int32_t IndexParam(const TVariant& Value) {
  const double D = NumberParam(Value);
  return std::isfinite(D) && std::fabs(D) < 2e9 ? static_cast<int32_t>(D) : -1;
}

// Indices is a path from the outermost array inwards: {2, 0} takes element 0 of element 2. Only
// Value is looked at afterwards, and a null there becomes integer 0.
TVariant ArrayItem(const std::string& A, const std::vector<int32_t>& Indices) {
  // One negative index anywhere in the path settles the answer before the array text is read.
  for (const int32_t Index : Indices) {
    if (Index < 0) return int32_t{0};
  }
  TVariant Value;
  ArrayTextElementPath(A, Indices, Value);
  return VarIsNull(Value) ? TVariant{int32_t{0}} : Value;
}

// The time of day of Seconds as the foundation decodes it (rounded to whole milliseconds).
bool TimeOfDay(double Seconds, TDateTimeParts& Parts) { return TryDecodeDateTime(Seconds / 86400, Parts); }

}  // namespace

// Built at the first call and shared from then on, so the reference stays valid. A name added here
// also needs a branch in CallReporterFunction, else calling it gives "Unknown user method".
const std::vector<TReporterFunctionDeclaration>& ReporterFunctionDeclarations() {
  static const std::vector<TReporterFunctionDeclaration> Declarations = {
      {"GetArrayItem", "function GetArrayItem(A: String; i: Integer): Variant"},
      {"GetArrayItem2D", "function GetArrayItem2D(A: String; i,j: Integer): Variant"},
      {"SecToTime", "function SecToTime(Seconds: Extended): TTime"},
      {"SecToHHMM", "function SecToHHMM(Seconds: Extended): String"},
      {"SecToHHMMSS", "function SecToHHMMSS(Seconds: Extended): String"},
      {"AutoScaleSeconds", "function AutoScaleSeconds(Seconds: Extended): String"},
      {"IsNAN", "function IsNAN(AValue: Variant): Boolean"},
      {"IsReportModeCompact", "function IsReportModeCompact: Boolean"},
  };
  return Declarations;
}

TVariant GetArrayItem(const std::string& A, int32_t I) { return ArrayItem(A, {I}); }

TVariant GetArrayItem2D(const std::string& A, int32_t I, int32_t J) { return ArrayItem(A, {I, J}); }

std::string SecToHHMM(double Seconds) {
  TDateTimeParts Parts;
  // For 3725 seconds the decoded time is 1:02:05 and the text "01h02m": the seconds are dropped,
  // not rounded. Milliseconds do round first, so 59.9996 gives "00h01m", where AutoScaleSeconds
  // gives "00m59s".
  if (Seconds < 0 || !TimeOfDay(Seconds, Parts)) return "--h--m";
  return TwoDigits(Parts.Hour) + "h" + TwoDigits(Parts.Minute) + "m";
}

std::string SecToHHMMSS(double Seconds) {
  TDateTimeParts Parts;
  if (Seconds < 0 || !TimeOfDay(Seconds, Parts)) return "--h--m--s";
  return TwoDigits(Parts.Hour) + "h" + TwoDigits(Parts.Minute) + "m" + TwoDigits(Parts.Second) + "s";
}

std::string AutoScaleSeconds(double Seconds) {
  // Written as !(Seconds >= 0) because a comparison with NaN is false, so NaN is caught here as
  // well. The upper limit keeps the cast to int64_t below in range.
  if (!(Seconds >= 0) || !std::isfinite(Seconds) || Seconds >= 9e18) return "-";
  const auto Whole = static_cast<int64_t>(std::trunc(Seconds));
  // 3725 splits into 1 hour, 2 minutes and 5 seconds and prints "01h02m"; 125 prints "02m05s".
  // Hours have no upper wrap here, unlike in SecToHHMM.
  const int64_t Hours = Whole / 3600;
  const int64_t Minutes = (Whole - Hours * 3600) / 60;
  const int64_t Secs = Whole - Hours * 3600 - Minutes * 60;
  if (Seconds >= 3600) return TwoDigits(Hours) + "h" + TwoDigits(Minutes) + "m";
  return TwoDigits(Minutes) + "m" + TwoDigits(Secs) + "s";
}

bool IsNANValue(const TVariant& Value) { return UpperCase(ReportValueToText(Value)) == "NAN"; }

TVariant CallReporterFunction(const std::string& MethodName, const std::vector<TVariant>& Params, bool CompactMode) {
  // Name and parameter count must both match, which is what makes the Params indices in the
  // branches below valid. A wrong count falls through to the last return.
  const auto Is = [&MethodName, &Params](const char* Name, size_t Count) {
    return SameText(MethodName, Name) && Params.size() == Count;
  };
  if (Is("GetArrayItem", 2)) return GetArrayItem(ReportValueToText(Params[0]), IndexParam(Params[1]));
  if (Is("GetArrayItem2D", 3)) {
    return GetArrayItem2D(ReportValueToText(Params[0]), IndexParam(Params[1]), IndexParam(Params[2]));
  }
  // The result is a fraction of a day, so 43200 gives 0.5. There is no wrap or range check: 90000
  // gives a value above 1.
  if (Is("SecToTime", 1)) return NumberParam(Params[0]) / 86400;
  if (Is("SecToHHMM", 1)) return SecToHHMM(NumberParam(Params[0]));
  if (Is("SecToHHMMSS", 1)) return SecToHHMMSS(NumberParam(Params[0]));
  if (Is("AutoScaleSeconds", 1)) return AutoScaleSeconds(NumberParam(Params[0]));
  if (Is("IsNAN", 1)) return IsNANValue(Params[0]);
  if (Is("IsReportModeCompact", 0)) return CompactMode;
  return std::string("Unknown user method");
}

}  // namespace quorvel

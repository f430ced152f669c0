// The point filters' formulas, names and validity tests.
#include "recording/filters/PointFilters.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumericHelpers.h"

namespace quorvel {

namespace {
long double Gain(const TCustomFilter& F) { return F.GetSetting(2); }
}  // namespace

TPointFilter::TPointFilter() {
  DefineSetting(1, "SampleFrequency", "Hz");
  DefineSetting(2, "FilterGain", "");
}

TRectifier::TRectifier() { DefineSetting(0, "Rectifier", ""); }
long double TRectifier::ProcessValue(long double X) { return Gain(*this) * fabsl(X); }

TSqrFilter::TSqrFilter() { DefineSetting(0, "Square (x^2)", ""); }
long double TSqrFilter::ProcessValue(long double X) { return Gain(*this) * X * X; }

TSqrtFilter::TSqrtFilter() { DefineSetting(0, "Square root (x^-2)", ""); }
long double TSqrtFilter::ProcessValue(long double X) { return X >= 0 ? Gain(*this) * sqrtl(X) : 0.0L; }

TdBFilter::TdBFilter() {
  SetSettingCount(3);
  DefineSetting(0, "dB Converter", "");
  DefineSetting(3, "0dB corresponds to ..", "");
}

int32_t TdBFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  return std::fabs(GetSetting(3)) > 1e-12 ? 0 : 3;
}

void TdBFilter::SetInputSignalPhysicalDimension(const std::string& Value) {
  TPointFilter::SetInputSignalPhysicalDimension(Value);
  std::string Name = "0dB corresponds to .. " + Value;
  while (!Name.empty() && static_cast<unsigned char>(Name.back()) <= ' ') Name.pop_back();
  FSettingNames[3] = Name;
}

long double TdBFilter::ProcessValue(long double X) {
  const long double Ratio = X / static_cast<long double>(GetSetting(3));
  // A NaN ratio stays NaN (and is reported by the output conversion).
  const long double Clamped = Ratio < 5e-309L ? 5e-309L : Ratio;
  return 20 * log10l(Clamped) * Gain(*this);
}

TGainDivOneMinusX::TGainDivOneMinusX() {
  SetSettingCount(3);
  DefineSetting(0, "Gain/{1-c*X}", "");
  DefineSetting(3, "Input pre-gain (c)", "Hz");
}

long double TGainDivOneMinusX::ProcessValue(long double X) {
  const long double G = 1 - static_cast<long double>(GetSetting(3)) * X;
  if (fabsl(G) <= 1e-16L) {
    return 1.7e308L;
  }
  return Gain(*this) / G;
}

TEDFFloatLogFilter::TEDFFloatLogFilter() {
  SetSettingCount(4);
  DefineSetting(0, "EDFFloatLog", "");
  DefineSetting(2, "Gain", "");
  DefineSetting(3, "Ymin", "");
  DefineSetting(4, "a", "");
}

int32_t TEDFFloatLogFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  if (!(GetSetting(3) > 0)) return 3;
  const double A = GetSetting(4);
  return (A > 0 && A <= 0.2) ? 0 : 4;
}

std::string TEDFFloatLogFilter::GetStringSetting(int32_t Index) const {
  if (Index == 5) {
    return GetOutputSignalPhysicalDimension();
  }
  return TPointFilter::GetStringSetting(Index);
}

void TEDFFloatLogFilter::SetStringSetting(int32_t Index, const std::string& Value) {
  if (Index != 5) {
    TPointFilter::SetStringSetting(Index, Value);
    return;
  }
  SetOutputSignalPhysicalDimension(Value);
}

void TEDFFloatLogFilter::SetOutputSignalPhysicalDimension(const std::string& Value) {
  FOutputSignalPhysicalDimension = Value;
}

long double TEDFFloatLogFilter::ProcessValue(long double X) {
  return LogFloatEncodeExact(X, GetSetting(3), GetSetting(4)) * Gain(*this);
}

TEDFFloatAntiLogFilter::TEDFFloatAntiLogFilter() { DefineSetting(0, "EDFFloatAntiLog", ""); }

long double TEDFFloatAntiLogFilter::ProcessValue(long double X) {
  return LogFloatDecodeExact(X, GetSetting(3), GetSetting(4)) * Gain(*this);
}

}  // namespace quorvel

// The point filters' formulas, names and validity tests.
#include "recording/filters/PointFilters.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumericHelpers.h"

namespace quorvel {

namespace {
// Computes each output sample from the input sample at the same index, so nothing carries over
// from one sample or block to the next. The constructors label the settings, with the filter's own
// name in setting 0, and raise the setting count first where they add further ones. FilterBlock
// reads the settings once before its loop and scales the result by the gain in setting 2. Where a
// formula limits its parameters, CheckSettings runs the base test first and then returns the
// number of the offending setting, or 0.
long double Gain(const TCustomFilter& F) { return F.GetSetting(2); }
}  // namespace

TPointFilter::TPointFilter() {
  DefineSetting(1, "SampleFrequency", "Hz");
  DefineSetting(2, "FilterGain", "");
}

TRectifier::TRectifier() { DefineSetting(0, "Rectifier", ""); }
void TRectifier::FilterBlock(const double* In, long double* Out, size_t N) {
  const long double G = Gain(*this);
  for (size_t I = 0; I < N; ++I) Out[I] = G * fabsl(In[I]);
}

TSqrFilter::TSqrFilter() { DefineSetting(0, "Square (x^2)", ""); }
void TSqrFilter::FilterBlock(const double* In, long double* Out, size_t N) {
  const long double G = Gain(*this);
  for (size_t I = 0; I < N; ++I) {
    const long double X = In[I];
    Out[I] = G * X * X;
  }
}

TSqrtFilter::TSqrtFilter() { DefineSetting(0, "Square root (x^-2)", ""); }
void TSqrtFilter::FilterBlock(const double* In, long double* Out, size_t N) {
  const long double G = Gain(*this);
  for (size_t I = 0; I < N; ++I) {
    const long double X = In[I];
    // The test is false for NaN as well as for negative input, so both give 0 and sqrtl sees
    // neither.
    Out[I] = X >= 0 ? G * sqrtl(X) : 0.0L;
  }
}

TdBFilter::TdBFilter() {
  SetSettingCount(3);
  DefineSetting(0, "dB Converter", "");
  DefineSetting(3, "0dB corresponds to ..", "");
}

int32_t TdBFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  // Setting 3 is the divisor in FilterBlock, so values within 1e-12 of zero are refused. A
  // negative reference passes, a NaN does not.
  return std::fabs(GetSetting(3)) > 1e-12 ? 0 : 3;
}

void TdBFilter::SetInputSignalPhysicalDimension(const std::string& Value) {
  TPointFilter::SetInputSignalPhysicalDimension(Value);
  std::string Name = "0dB corresponds to .. " + Value;
  while (!Name.empty() && static_cast<unsigned char>(Name.back()) <= ' ') Name.pop_back();
  FSettingNames[3] = Name;
}

void TdBFilter::FilterBlock(const double* In, long double* Out, size_t N) {
  const long double G = Gain(*this);
  const long double Reference = GetSetting(3);
  for (size_t I = 0; I < N; ++I) {
    const long double Ratio = In[I] / Reference;
    // A NaN ratio stays NaN (and is reported by the output conversion).
    const long double Clamped = Ratio < 5e-309L ? 5e-309L : Ratio;
    // At gain 1 a ratio of 10 gives 20. The clamp keeps zero and negative ratios away from the
    // logarithm; they come out at about -6166 times the gain.
    Out[I] = 20 * log10l(Clamped) * G;
  }
}

TGainDivOneMinusX::TGainDivOneMinusX() {
  SetSettingCount(3);
  DefineSetting(0, "Gain/{1-c*X}", "");
  DefineSetting(3, "Input pre-gain (c)", "Hz");
}

void TGainDivOneMinusX::FilterBlock(const double* In, long double* Out, size_t N) {
  const long double G = Gain(*this);
  const long double C = GetSetting(3);
  for (size_t I = 0; I < N; ++I) {
    const long double Divisor = 1 - C * In[I];
    // Near the pole the output is a fixed positive number, whatever the gain or the sign of the
    // divisor. With C = 0.5, an input of 1 gives a divisor of 0.5 and an output of twice the gain.
    Out[I] = fabsl(Divisor) <= 1e-16L ? 1.7e308L : G / Divisor;
  }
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
  // Written as a negated comparison so that a NaN is refused too.
  if (!(GetSetting(3) > 0)) return 3;
  const double A = GetSetting(4);
  return (A > 0 && A <= 0.2) ? 0 : 4;
}

std::string TEDFFloatLogFilter::GetStringSetting(int32_t Index) const {
  // Index 5 lies past the four numeric settings and stands for the output dimension.
  // SetStringSetting must treat the same index alike.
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

void TEDFFloatLogFilter::FilterBlock(const double* In, long double* Out, size_t N) {
  const long double G = Gain(*this);
  const double YMin = GetSetting(3), A = GetSetting(4);
  for (size_t I = 0; I < N; ++I) Out[I] = LogFloatEncodeExact(In[I], YMin, A) * G;
}

// Settings 2 to 4 and their checks come from the encoder's class; only the name changes.
TEDFFloatAntiLogFilter::TEDFFloatAntiLogFilter() { DefineSetting(0, "EDFFloatAntiLog", ""); }

void TEDFFloatAntiLogFilter::FilterBlock(const double* In, long double* Out, size_t N) {
  const long double G = Gain(*this);
  const double YMin = GetSetting(3), A = GetSetting(4);
  for (size_t I = 0; I < N; ++I) Out[I] = LogFloatDecodeExact(In[I], YMin, A) * G;
}

}  // namespace quorvel

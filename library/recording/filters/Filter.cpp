// The filter base: settings, dimensions, snapshots, the filter text and the
// common sample loop (input conversion, steady-state start, output rounding
// and saturation).
#include "recording/filters/Filter.h"

#include <cfloat>
#include <cmath>
#include <limits>

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "recording/filters/FilterFactory.h"

namespace quorvel {

namespace {

// Rounds half to even and saturates by sign at +-Limit; NaN raises.
int64_t StoreInteger(long double V, int64_t Limit) {
  if (std::isnan(V)) {
    throw EFilter("Filter output is not a number");
  }
  if (!(fabsl(V) <= static_cast<long double>(Limit) + 1)) {  // infinities too
    return V > 0 ? Limit : -Limit;
  }
  const int64_t R = RoundHalfToEven(V);
  if (R > Limit || R < -Limit) {
    return V > 0 ? Limit : -Limit;
  }
  return R;
}

// Stores V as a float type: clamped to +-Clamp, or (without clamping) values
// beyond the type's range become infinities; NaN raises.
template <class T>
T StoreFloat(long double V, bool Clamp, long double ClampLimit) {
  if (std::isnan(V)) {
    throw EFilter("Filter output is not a number");
  }
  if (Clamp) {
    if (V > ClampLimit) return static_cast<T>(ClampLimit);
    if (V < -ClampLimit) return static_cast<T>(-ClampLimit);
    return static_cast<T>(V);
  }
  const long double Max = std::numeric_limits<T>::max();
  if (V > Max) return std::numeric_limits<T>::infinity();
  if (V < -Max) return -std::numeric_limits<T>::infinity();
  return static_cast<T>(V);
}

template <class TOut>
TOut StoreOutput(long double V, bool Clamp) {
  if constexpr (std::is_same_v<TOut, int16_t>) {
    return static_cast<int16_t>(StoreInteger(V, 32767));
  } else if constexpr (std::is_same_v<TOut, int32_t>) {
    return static_cast<int32_t>(StoreInteger(V, 2147483647));
  } else if constexpr (std::is_same_v<TOut, float>) {
    return StoreFloat<float>(V, Clamp, 3.4e38L);
  } else {
    return StoreFloat<double>(V, Clamp, 1.7e308L);
  }
}

}  // namespace

TCustomFilter::TCustomFilter() {
  TCustomFilter::SetSettingCount(2);
  DefineSetting(0, "Abstract Custom Filter", "");
  DefineSetting(2, "", "");
  FSettings[2] = 1.0;
}

TCustomFilter::~TCustomFilter() = default;

void TCustomFilter::DefineSetting(int32_t Index, const std::string& Name, const std::string& Unit) {
  FSettingNames.at(static_cast<size_t>(Index)) = Name;
  FSettingUnits.at(static_cast<size_t>(Index)) = Unit;
}

bool TCustomFilter::IsInHalfBand(double F) const { return F > 0 && F <= GetSampleFrequency() / 2; }

int32_t TCustomFilter::CheckSettings() const { return GetSampleFrequency() > 0 ? 0 : 1; }

void TCustomFilter::ClearState() { FSavedState.reset(); }

void TCustomFilter::DoReset() { FSteadyStateStart = false; }

void TCustomFilter::DoSetSteadyStateStart(bool Value) { FSteadyStateStart = Value; }

void TCustomFilter::RestoreState(const TCustomFilterState& /*State*/) {}

std::string TCustomFilter::BuildFilterString() const {
  const int32_t Index = FilterNameIndex(*this);
  if (Index < 0) {
    throw EProgram(std::string("No filter text for the class ") + ClassName());
  }
  std::string Values;
  for (int32_t I = 2; I <= FSettingCount; ++I) {
    Values += FloatToStrF(FSettings[static_cast<size_t>(I)], TFloatFormat::ffGeneral, 18, 0, EnglishFormatSettings());
    if (I < FSettingCount) {
      Values += '/';
    }
  }
  for (int32_t J = FSettingCount + 1;; ++J) {
    const std::string S = GetStringSetting(J);
    if (S.empty()) {
      break;
    }
    Values += '/';
    Values += S;
  }
  return FilterShortName(Index) + "(" + Values + ")";
}

std::string TCustomFilter::ShortDescription() const { return GetFilterString(); }

double TCustomFilter::GetSetting(int32_t Index) const {
  if (Index < 1 || Index > FSettingCount) {
    throw ERangeError("Index out of range");
  }
  return FSettings[static_cast<size_t>(Index)];
}

std::string TCustomFilter::SettingUnit(int32_t Index) const {
  if (Index < 1 || Index > FSettingCount) {
    throw ERangeError("Index out of range");
  }
  return FSettingUnits[static_cast<size_t>(Index)];
}

std::string TCustomFilter::SettingName(int32_t Index) const {
  if (Index < 0 || Index > FSettingCount) {
    throw ERangeError("Index out of range");
  }
  return FSettingNames[static_cast<size_t>(Index)];
}

std::string TCustomFilter::GetStringSetting(int32_t Index) const {
  if (Index <= FSettingCount) {
    throw EFilter("String setting index invalid (" + IntToStr(Index) + ")");
  }
  return "";
}

void TCustomFilter::SetFilterGain(double Value) { SetSetting(2, Value); }

void TCustomFilter::SetInputSignalPhysicalDimension(const std::string& Value) {
  if (FOutputSignalPhysicalDimension == FInputSignalPhysicalDimension) {
    FOutputSignalPhysicalDimension = Value;
  }
  FInputSignalPhysicalDimension = Value;
}

void TCustomFilter::SetSettingCount(int32_t N) {
  if (N < 0) {
    throw ERangeError("Index out of range");
  }
  const size_t Old = FSettings.size();
  FSettingCount = N;
  FSettings.resize(static_cast<size_t>(N) + 1, 0.0);
  FSettingNames.resize(static_cast<size_t>(N) + 1);
  FSettingUnits.resize(static_cast<size_t>(N) + 1, "Hz");
  if (Old == 0) {
    FSettingUnits[0] = "";
  }
}

void TCustomFilter::SetOutputSignalPhysicalDimension(const std::string& /*Value*/) {
  throw EFilter("OutputSignalPhysicalDimension is readonly");
}

void TCustomFilter::SetSampleFrequency(double Value) { SetSetting(1, Value); }

void TCustomFilter::SetSetting(int32_t Index, double Value) {
  if (Index < 1 || Index > FSettingCount) {
    throw ERangeError("Index out of range");
  }
  if (IsSettingReadOnly(Index)) {
    return;
  }
  FSettings[static_cast<size_t>(Index)] = Value;
  FNeedsRecalculation = true;
}

void TCustomFilter::SetStringSetting(int32_t Index, const std::string& /*Value*/) {
  throw EFilter("String setting " + IntToStr(Index) + " not supported");
}

void TCustomFilter::SaveState() {
  FSavedState.reset();
  FSavedState = CreateState();
}

void TCustomFilter::RestoreSavedState() {
  if (FSavedState != nullptr) {
    RestoreState(*FSavedState);
  }
}

template <class TIn, class TOut>
void TCustomFilter::ProcessRange(const TIn* In, TOut* Out, size_t From, size_t Count, size_t OutIndex) {
  const bool Clamp = ClampsFloatOutputs();
  const bool History = KeepsHistory();
  for (size_t K = 0; K < Count; ++K) {
    const long double X = static_cast<long double>(In[From + K]);
    if (FSteadyStateStart && History) {
      InitSteadyState(X);
      FSteadyStateStart = false;
    }
    Out[OutIndex + K] = StoreOutput<TOut>(ProcessValue(X), Clamp);
  }
}

template <class TIn>
void TCustomFilter::DispatchOutput(const TIn* In, const TFilterSampleArray& Output, size_t From, size_t Count,
                                   size_t OutIndex) {
  void* Out = Output.Data();
  switch (Output.Type()) {
    case fstSmallInt: ProcessRange(In, static_cast<int16_t*>(Out), From, Count, OutIndex); break;
    case fstInteger: ProcessRange(In, static_cast<int32_t*>(Out), From, Count, OutIndex); break;
    case fstSingle: ProcessRange(In, static_cast<float*>(Out), From, Count, OutIndex); break;
    case fstDouble: ProcessRange(In, static_cast<double*>(Out), From, Count, OutIndex); break;
  }
}

void TCustomFilter::Process(TFilterSampleArray Input, TFilterSampleArray Output, int32_t FromIndex, int32_t ToIndex,
                            int32_t OutIndex) {
  if (Input.Type() != InputSampleType || Output.Type() != FOutputSampleType) {
    throw EFilter("Sample array type does not match the filter's sample type");
  }
  if (OutIndex < 0) {
    OutIndex = FromIndex;
  }
  const int64_t Count = static_cast<int64_t>(ToIndex) - FromIndex + 1;
  if (FromIndex < 0 || Count < 0) {
    throw ERangeError("Index out of range");
  }
  if (Count > 0 && (static_cast<uint64_t>(FromIndex + Count) > Input.Length() ||
                    static_cast<uint64_t>(OutIndex + Count) > Output.Length())) {
    throw ERangeError("Index out of range");
  }
  PrepareProcess();
  if (Count == 0) {
    return;
  }
  const auto From = static_cast<size_t>(FromIndex);
  const auto N = static_cast<size_t>(Count);
  const auto Out = static_cast<size_t>(OutIndex);
  switch (Input.Type()) {
    case fstSmallInt: DispatchOutput(static_cast<const int16_t*>(Input.Data()), Output, From, N, Out); break;
    case fstInteger: DispatchOutput(static_cast<const int32_t*>(Input.Data()), Output, From, N, Out); break;
    case fstSingle: DispatchOutput(static_cast<const float*>(Input.Data()), Output, From, N, Out); break;
    case fstDouble: DispatchOutput(static_cast<const double*>(Input.Data()), Output, From, N, Out); break;
  }
}

}  // namespace quorvel

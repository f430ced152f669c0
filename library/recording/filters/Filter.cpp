// The filter base: settings, dimensions, snapshots, the filter text and the
// common sample loop: inputs converted to doubles block by block, the
// steady-state start, the filter's kernel, and the output rules (rounding,
// saturation, clamping, NaN) checked once per block.
#include "recording/filters/Filter.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "foundation/NumericHelpers.h"
#include "recording/filters/FilterFactory.h"

namespace quorvel {

namespace {

// Rounds half to even and saturates by sign at +-Limit; NaN raises.
int64_t StoreInteger(long double V, int64_t Limit) {
  // NaN is sorted out first: it compares false with everything, so it would otherwise end in the
  // saturation branch and be stored as -Limit.
  if (std::isnan(V)) {
    throw EFilter("Filter output is not a number");
  }
  // Keeps values too large for int64_t away from the rounding. The margin of 1 lets values just
  // over the limit round first.
  if (!(fabsl(V) <= static_cast<long double>(Limit) + 1)) {  // infinities too
    return V > 0 ? Limit : -Limit;
  }
  const int64_t R = RoundHalfToEven(V);
  // With Limit 32767, 32767.5 passes the test above and rounds to the even 32768, so it is cut
  // back to 32767 here. The range is symmetric: -32768 is never stored for int16_t.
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
  // Compared before the cast, because converting a value beyond the target type's range is
  // undefined in C++.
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

// The largest magnitude that a plain conversion stores as the rules say:
// integers within the saturation limit round half to even by themselves,
// floats within the clamp or the type's range convert as they are (for
// unclamped doubles only NaN needs a rule).
template <class TOut>
double PlainLimit(bool Clamp) {
  if constexpr (std::is_same_v<TOut, int16_t>) {
    return 32767.0;
  } else if constexpr (std::is_same_v<TOut, int32_t>) {
    return 2147483647.0;
  } else if constexpr (std::is_same_v<TOut, float>) {
    return Clamp ? 3.4e38 : static_cast<double>(std::numeric_limits<float>::max());
  } else {
    return Clamp ? TCustomFilter::kDoubleClampLimit : std::numeric_limits<double>::infinity();
  }
}

// Round half to even in the processor's default rounding mode.
inline int32_t RoundToInt(double V) {
#if defined(__SSE2__)
  // Follows the current rounding mode: by default 2.5 gives 2 and 3.5 gives 4. V must lie within
  // int32_t, which StoreValues ensures through PlainLimit.
  return _mm_cvtsd_si32(_mm_set_sd(V));
#else
  return static_cast<int32_t>(std::nearbyint(V));
#endif
}

// Extended values are stored one by one by the rules.
template <class TOut>
void StoreValues(const long double* V, TOut* Out, size_t N, bool Clamp) {
  for (size_t I = 0; I < N; ++I) Out[I] = StoreOutput<TOut>(V[I], Clamp);
}

// Double values: one pass tells whether any value needs a rule beyond a plain
// conversion (NaN, saturation, clamping); a block without one is converted in
// a plain loop, any other block element by element by the rules.
template <class TOut>
void StoreValues(const double* V, TOut* Out, size_t N, bool Clamp) {
  if (!TCustomFilter::AllMagnitudesWithin(V, N, PlainLimit<TOut>(Clamp))) {
    // A NaN raises when its turn comes, so the values before it in the block are already in Out.
    for (size_t I = 0; I < N; ++I) Out[I] = StoreOutput<TOut>(V[I], Clamp);
    return;
  }
  if constexpr (std::is_same_v<TOut, double>) {
    if (Out != V) std::copy(V, V + N, Out);
  } else if constexpr (std::is_same_v<TOut, float>) {
    for (size_t I = 0; I < N; ++I) Out[I] = static_cast<float>(V[I]);
  } else {
    // Every value here has passed the magnitude test, so neither the rounding nor the narrowing to
    // TOut can overflow.
    for (size_t I = 0; I < N; ++I) Out[I] = static_cast<TOut>(RoundToInt(V[I]));
  }
}

}  // namespace

bool TCustomFilter::AllMagnitudesWithin(const double* V, size_t N, double Limit) {
  size_t I = 0;
#if defined(__SSE2__)
  // Two lanes at a time, two accumulators; a NaN compares false.
  const __m128d Bound = _mm_set1_pd(Limit);
  const __m128d Magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffff));
  __m128d Ok0 = _mm_cmpeq_pd(Bound, Bound), Ok1 = Ok0;
  for (; I + 4 <= N; I += 4) {
    Ok0 = _mm_and_pd(Ok0, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(V + I), Magnitude), Bound));
    Ok1 = _mm_and_pd(Ok1, _mm_cmple_pd(_mm_and_pd(_mm_loadu_pd(V + I + 2), Magnitude), Bound));
  }
  // One bit per lane, so 3 means that both lanes held in both accumulators.
  if (_mm_movemask_pd(_mm_and_pd(Ok0, Ok1)) != 3) {
    return false;
  }
#endif
  // Takes the values left over, at most three after the SSE2 loop, or the whole array without
  // SSE2. An empty array gives true.
  bool Ok = true;
  for (; I < N; ++I) Ok &= std::fabs(V[I]) <= Limit;
  return Ok;
}

TCustomFilter::TCustomFilter() {
  // Has to come first: it makes slots 0 to 2, and DefineSetting throws for a slot that does not
  // exist.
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

// At a sample frequency of 200 Hz, 100 is accepted, while 0 and 100.1 are not.
bool TCustomFilter::IsInHalfBand(double F) const { return F > 0 && F <= GetSampleFrequency() / 2; }

int32_t TCustomFilter::CheckSettings() const { return GetSampleFrequency() > 0 ? 0 : 1; }

void TCustomFilter::ClearState() { FSavedState.reset(); }

// Cancels a steady-state start that was requested but not yet used up by ProcessRange.
void TCustomFilter::DoReset() { FSteadyStateStart = false; }

void TCustomFilter::DoSetSteadyStateStart(bool Value) { FSteadyStateStart = Value; }

void TCustomFilter::RestoreState(const TCustomFilterState& /*State*/) {}

std::string TCustomFilter::BuildFilterString() const { return FilterStringWithDigits(18); }

std::string TCustomFilter::FilterStringWithDigits(int Digits) const {
  const int32_t Index = FilterNameIndex(*this);
  if (Index < 0) {
    throw EProgram(std::string("No filter text for the class ") + ClassName());
  }
  std::string Values;
  // Setting 1, the sample frequency, is left out of the text. A gain of 1 and a third setting of
  // 0.5 give 1/0.5 between the brackets.
  for (int32_t I = 2; I <= FSettingCount; ++I) {
    Values +=
        FloatToStrF(FSettings[static_cast<size_t>(I)], TFloatFormat::ffGeneral, Digits, 0, EnglishFormatSettings());
    if (I < FSettingCount) {
      Values += '/';
    }
  }
  // String settings are numbered on from the numeric ones. The first empty one ends the list, so
  // an override of GetStringSetting has to return empty text at some index or the loop does not
  // stop.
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
  // Index 0 is allowed here, unlike in GetSetting and SettingUnit, because slot 0 holds the
  // filter's own name.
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
  // Compared before the input is overwritten, so that equal dimensions move together: with both at
  // uV, setting mV changes both, while an output that differs from the input stays.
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
  // One slot more than N, as settings count from 1 and slot 0 describes the filter itself.
  // Surviving slots keep their contents; new ones start at 0 and Hz.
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
  // A write to a read-only setting is dropped without an error, and the recalculation flag stays
  // as it was.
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
  // The old snapshot goes before the new one is made, so if CreateState throws, no stale state is
  // left to restore.
  FSavedState.reset();
  FSavedState = CreateState();
}

void TCustomFilter::RestoreSavedState() {
  // The snapshot is kept afterwards, so the same state can be restored repeatedly.
  if (FSavedState != nullptr) {
    RestoreState(*FSavedState);
  }
}

bool TCustomFilter::FilterBlockInDouble(const double* /*In*/, double* /*Out*/, size_t /*N*/) {
  // Reached when FiltersInDouble returns true for a class that has not overridden this method.
  throw EProgram(std::string(ClassName()) + " has no double-precision kernel");
}

template <class TIn, class TOut>
void TCustomFilter::ProcessRange(const TIn* In, TOut* Out, size_t Count) {
  // Reads In[0], so Count must be above 0; Process returns earlier for an empty range. The flag is
  // cleared after use so that later calls continue from the history instead of starting afresh.
  if (FSteadyStateStart && KeepsHistory()) {
    InitSteadyState(static_cast<long double>(In[0]));
    FSteadyStateStart = false;
  }
  const bool Clamp = ClampsFloatOutputs();
  const bool InDouble = FiltersInDouble();
  double Converted[kMaxBlock];
  for (size_t Done = 0; Done < Count; Done += kMaxBlock) {
    const size_t N = std::min(kMaxBlock, Count - Done);
    const double* Source;
    // Double input is read where it lies; the other types are widened to double, which holds each
    // int16_t, int32_t and float value exactly.
    if constexpr (std::is_same_v<TIn, double>) {
      Source = In + Done;
    } else {
      for (size_t I = 0; I < N; ++I) Converted[I] = static_cast<double>(In[Done + I]);
      Source = Converted;
    }
    // The kernels write into a block of their own: the input stays intact
    // (it may be the output) until the block is stored.
    if (InDouble) {
      double Values[kMaxBlock];
      const bool Checked = FilterBlockInDouble(Source, Values, N);
      bool Stored = false;
      if constexpr (std::is_same_v<TOut, double>) {
        // A true result from the kernel spares a second scan of the block, but only for clamped
        // doubles; otherwise StoreValues still applies its rules.
        if (Checked && Clamp) {  // the values are known to need no rule
          std::copy(Values, Values + N, Out + Done);
          Stored = true;
        }
      }
      if (!Stored) {
        StoreValues<TOut>(Values, Out + Done, N, Clamp);
      }
    } else {
      long double Values[kMaxBlock];
      FilterBlock(Source, Values, N);
      StoreValues<TOut>(Values, Out + Done, N, Clamp);
    }
  }
}

template <class TIn>
void TCustomFilter::DispatchOutput(const TIn* In, const TFilterSampleArray& Output, size_t OutIndex, size_t Count) {
  void* Out = Output.Data();
  // Process has fixed TIn and this switch fixes TOut, so each pair of sample types gets a loop of
  // its own. OutIndex counts samples, hence the cast before the addition.
  switch (Output.Type()) {
    case fstSmallInt: ProcessRange(In, static_cast<int16_t*>(Out) + OutIndex, Count); break;
    case fstInteger: ProcessRange(In, static_cast<int32_t*>(Out) + OutIndex, Count); break;
    case fstSingle: ProcessRange(In, static_cast<float*>(Out) + OutIndex, Count); break;
    case fstDouble: ProcessRange(In, static_cast<double*>(Out) + OutIndex, Count); break;
  }
}

void TCustomFilter::Process(TFilterSampleArray Input, TFilterSampleArray Output, int32_t FromIndex, int32_t ToIndex,
                            int32_t OutIndex) {
  if (Input.Type() != InputSampleType || Output.Type() != FOutputSampleType) {
    throw EFilter("Sample array type does not match the filter's sample type");
  }
  // A negative OutIndex means the same positions as in the input. If FromIndex is negative too,
  // the check below refuses the call.
  if (OutIndex < 0) {
    OutIndex = FromIndex;
  }
  // Computed in 64 bits so that extreme indexes cannot overflow. Both ends are included: 10 to 19
  // is 10 samples, and a ToIndex one below FromIndex is an empty range.
  const int64_t Count = static_cast<int64_t>(ToIndex) - FromIndex + 1;
  if (FromIndex < 0 || Count < 0) {
    throw ERangeError("Index out of range");
  }
  if (Count > 0 && (static_cast<uint64_t>(FromIndex + Count) > Input.Length() ||
                    static_cast<uint64_t>(OutIndex + Count) > Output.Length())) {
    throw ERangeError("Index out of range");
  }
  // Runs after the checks, so a refused call does not get this far, and before the exit for an
  // empty range, so a call without samples still prepares the filter.
  PrepareProcess();
  if (Count == 0) {
    return;
  }
  const auto From = static_cast<size_t>(FromIndex);
  const auto N = static_cast<size_t>(Count);
  const auto Out = static_cast<size_t>(OutIndex);
  switch (Input.Type()) {
    case fstSmallInt: DispatchOutput(static_cast<const int16_t*>(Input.Data()) + From, Output, Out, N); break;
    case fstInteger: DispatchOutput(static_cast<const int32_t*>(Input.Data()) + From, Output, Out, N); break;
    case fstSingle: DispatchOutput(static_cast<const float*>(Input.Data()) + From, Output, Out, N); break;
    case fstDouble: DispatchOutput(static_cast<const double*>(Input.Data()) + From, Output, Out, N); break;
  }
}

}  // namespace quorvel

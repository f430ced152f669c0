// The common base of the signal filters: numbered settings with names and
// units, the filter text written into layouts and settings, the sample loop
// with its input conversion and output rounding, and snapshots of a filter's
// running state. The recursive filters are in IIRFilters.h, the window and
// point filters in WindowFilters.h and PointFilters.h, the factory in
// FilterFactory.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"

namespace quorvel {

// Filter faults (NaN outputs, unsupported string settings, read-only dimensions).
QUORVEL_DECLARE_EXCEPTION(EFilter, Exception);

// The element type of a filter's input or output array.
enum TFilterSampleType : uint8_t {
  fstSmallInt = 0,  // 16-bit signed integer
  fstInteger = 1,   // 32-bit signed integer
  fstSingle = 2,    // 32-bit float
  fstDouble = 3,    // 64-bit float
};

// A view of a sample array of one of the four element types. It does not own
// the samples; vectors and spans of the four types convert to it implicitly.
class TFilterSampleArray {
 public:
  TFilterSampleArray(std::span<int16_t> S) : FType(fstSmallInt), FData(S.data()), FLength(S.size()) {}
  TFilterSampleArray(std::span<int32_t> S) : FType(fstInteger), FData(S.data()), FLength(S.size()) {}
  TFilterSampleArray(std::span<float> S) : FType(fstSingle), FData(S.data()), FLength(S.size()) {}
  TFilterSampleArray(std::span<double> S) : FType(fstDouble), FData(S.data()), FLength(S.size()) {}
  TFilterSampleArray(std::vector<int16_t>& V) : TFilterSampleArray(std::span<int16_t>(V)) {}
  TFilterSampleArray(std::vector<int32_t>& V) : TFilterSampleArray(std::span<int32_t>(V)) {}
  TFilterSampleArray(std::vector<float>& V) : TFilterSampleArray(std::span<float>(V)) {}
  TFilterSampleArray(std::vector<double>& V) : TFilterSampleArray(std::span<double>(V)) {}

  TFilterSampleType Type() const { return FType; }
  void* Data() const { return FData; }
  size_t Length() const { return FLength; }

 private:
  TFilterSampleType FType;
  void* FData;
  size_t FLength;
};

// The abstract snapshot of a filter's running state.
class TCustomFilterState {
 public:
  TCustomFilterState() = default;
  virtual ~TCustomFilterState() = default;
  TCustomFilterState(const TCustomFilterState&) = delete;
  TCustomFilterState& operator=(const TCustomFilterState&) = delete;
};

// The base of every filter. Setting 1 is the sample frequency (Hz), setting 2
// the gain (a factor on the output); the filter-specific settings follow. A
// filter is created, given its sample frequency and sample types by its owner,
// and then fed consecutive sample ranges through Process; its running state
// (histories, windows) carries over between calls. A filter is used by one
// thread at a time.
class TCustomFilter {
 public:
  TCustomFilter();
  virtual ~TCustomFilter();
  TCustomFilter(const TCustomFilter&) = delete;
  TCustomFilter& operator=(const TCustomFilter&) = delete;

  // The class name ("TLPFilter"), used for the filter's short name and in messages.
  virtual const char* ClassName() const { return "TCustomFilter"; }

  // Element type of the input array; callers assign it directly.
  TFilterSampleType InputSampleType = fstSmallInt;
  TFilterSampleType OutputSampleType() const { return FOutputSampleType; }
  virtual void SetOutputSampleType(TFilterSampleType Type) { FOutputSampleType = Type; }

  // True after construction and after every accepted SetSetting; cleared when
  // coefficients or window sizes have been derived again.
  bool NeedsRecalculation() const { return FNeedsRecalculation; }
  bool SteadyStateStart() const { return FSteadyStateStart; }
  int32_t SettingCount() const { return FSettingCount; }

  // ---- Virtual operations ----

  // A snapshot of the running state, or none for filters without state.
  virtual std::unique_ptr<TCustomFilterState> CreateState() const { return nullptr; }
  // The number of the first invalid setting, 0 when all are valid.
  virtual int32_t CheckSettings() const;
  // Frees the saved snapshot.
  virtual void ClearState();
  virtual void DoReset();
  virtual void DoSetSteadyStateStart(bool Value);
  // Brings the filter into the steady state of a constant input X.
  virtual void InitSteadyState(long double X) = 0;
  virtual void RestoreState(const TCustomFilterState& State);
  virtual std::string BuildFilterString() const;
  // A short display text; the filter text unless a filter says otherwise.
  virtual std::string ShortDescription() const;
  virtual double GetFilterGain() const { return GetSetting(2); }
  virtual std::string GetInputSignalPhysicalDimension() const { return FInputSignalPhysicalDimension; }
  virtual std::string GetOutputSignalPhysicalDimension() const { return FOutputSignalPhysicalDimension; }
  // Hz.
  virtual double GetSampleFrequency() const { return GetSetting(1); }
  // Setting Index (1..SettingCount), else ERangeError "Index out of range".
  virtual double GetSetting(int32_t Index) const;
  // The unit of setting Index (1..SettingCount), else ERangeError "Index out of range".
  virtual std::string SettingUnit(int32_t Index) const;
  virtual bool IsSettingReadOnly(int32_t /*Index*/) const { return false; }
  // String settings are numbered after the numeric ones. An index of a numeric
  // setting raises EFilter "String setting index invalid (%d)"; an index without
  // a string setting gives an empty text.
  virtual std::string GetStringSetting(int32_t Index) const;
  virtual void SetFilterGain(double Value);
  // When the output dimension equals the old input dimension it follows the new one.
  virtual void SetInputSignalPhysicalDimension(const std::string& Value);
  // Resizes the settings to N + 1 entries, keeping existing ones (new values 0,
  // new names empty, new units "Hz").
  virtual void SetSettingCount(int32_t N);
  // EFilter "OutputSignalPhysicalDimension is readonly" unless a filter stores it.
  virtual void SetOutputSignalPhysicalDimension(const std::string& Value);
  // Hz.
  virtual void SetSampleFrequency(double Value);
  // Stores the value unless the setting is read-only, and marks the filter for
  // recalculation. Index must lie in 1..SettingCount, else ERangeError.
  virtual void SetSetting(int32_t Index, double Value);
  // EFilter "String setting %d not supported" unless a filter has that string setting.
  virtual void SetStringSetting(int32_t Index, const std::string& Value);
  // The number of string settings (numbered SettingCount + 1 on).
  virtual int32_t StringSettingCount() const { return 0; }

  // Filters Input[FromIndex..ToIndex] in ascending order and writes one output
  // per input to Output from OutIndex on (an OutIndex below 0 means FromIndex).
  // Input and Output may be the same array with the same indices. ToIndex =
  // FromIndex - 1 is an empty range. The arrays must be of the filter's input
  // and output types (EFilter otherwise) and hold the ranges (ERangeError
  // "Index out of range" otherwise). Integer outputs round half to even and
  // saturate at +-32767 or +-2147483647; a NaN output raises EFilter.
  virtual void Process(TFilterSampleArray Input, TFilterSampleArray Output, int32_t FromIndex, int32_t ToIndex,
                       int32_t OutIndex = -1);

  // ---- Non-virtual operations ----

  int32_t FirstInvalidSetting() const { return CheckSettings(); }
  // SettingNames[Index] for 0..SettingCount (0 is the description), else ERangeError.
  std::string SettingName(int32_t Index) const;
  std::string Description() const { return SettingName(0); }
  void Reset() { DoReset(); }
  void SetSteadyStateStart(bool Value) { DoSetSteadyStateStart(Value); }
  // Turns a pending steady-state start off: SetSteadyStateStart(false), which
  // for filters with history also empties the history.
  void CancelSteadyStateStart() { DoSetSteadyStateStart(false); }
  // Keeps a new snapshot (CreateState) in place of the saved one.
  void SaveState();
  // RestoreState with the saved snapshot, when one is kept.
  void RestoreSavedState();
  bool HasSavedState() const { return FSavedState != nullptr; }
  std::string GetFilterString() const { return BuildFilterString(); }
  // The filter text with its numbers in at most 15 significant digits, for messages: a
  // setting stored as 0.299999999999999989 reads 0.3.
  std::string ReadableFilterString() const { return FilterStringWithDigits(15); }

  // Process hands its kernels blocks of at most this many samples.
  static constexpr size_t kMaxBlock = 512;
  // Where filters that clamp their float outputs clamp 64-bit ones.
  static constexpr double kDoubleClampLimit = 1.7e308;
  // Whether every |V[i]| is at most Limit (false for any NaN).
  static bool AllMagnitudesWithin(const double* V, size_t N, double Limit);

 protected:
  // Names setting Index (0: the description) and gives it a unit.
  void DefineSetting(int32_t Index, const std::string& Name, const std::string& Unit);
  // Derives coefficients or window sizes before a run of samples.
  virtual void PrepareProcess() {}
  // The kernel of the filter: filters N (at most kMaxBlock) consecutive
  // inputs, converted to doubles (exact for every input type), in order, and
  // writes the output values to Out, an array of its own. Process hands it
  // the blocks of a run; the running state carries over from block to block,
  // so any split of a stream gives the same outputs.
  virtual void FilterBlock(const double* In, long double* Out, size_t N) = 0;
  // The same in double precision, for filters whose hot loop runs in double
  // (FiltersInDouble); others never see it called. True when it has made sure
  // that every output value is a number within +-kDoubleClampLimit, so that
  // double outputs need no further check.
  virtual bool FilterBlockInDouble(const double* In, double* Out, size_t N);
  // Whether the next run goes through FilterBlockInDouble (asked after PrepareProcess).
  virtual bool FiltersInDouble() const { return false; }
  // Whether Process acts on SteadyStateStart (filters with history).
  virtual bool KeepsHistory() const { return false; }
  // Whether float outputs are clamped to +-3.4e38 and +-1.7e308 (the recursive
  // filters); otherwise values beyond the float range become infinities.
  virtual bool ClampsFloatOutputs() const { return false; }
  // 0 < F <= fs / 2.
  bool IsInHalfBand(double F) const;

  std::string FInputSignalPhysicalDimension;
  std::string FOutputSignalPhysicalDimension;
  bool FNeedsRecalculation = true;
  bool FSteadyStateStart = false;
  std::vector<double> FSettings;
  std::vector<std::string> FSettingNames;
  std::vector<std::string> FSettingUnits;

 private:
  template <class TIn>
  void DispatchOutput(const TIn* In, const TFilterSampleArray& Output, size_t OutIndex, size_t Count);
  template <class TIn, class TOut>
  void ProcessRange(const TIn* In, TOut* Out, size_t Count);

  // The filter text with its numbers in the general format of Digits significant digits.
  std::string FilterStringWithDigits(int Digits) const;

  TFilterSampleType FOutputSampleType = fstSmallInt;
  int32_t FSettingCount = 0;
  std::unique_ptr<TCustomFilterState> FSavedState;
};

}  // namespace quorvel

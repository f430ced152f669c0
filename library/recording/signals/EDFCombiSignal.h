// Combination signals: a weighted sum of recorded signals of the open files, described
// by a definition text, followed by a filter chain, read over a time window. The base
// class holds the definition, the sources, the filters and the window; the sampled
// combination reads data records handed to it by its array (EDFCombiSignalArray.h),
// one record per file and step, and delivers every sample of its window exactly once.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/HPDateTime.h"
#include "recording/signals/EDFCombiSignalSource.h"
#include "recording/filters/Filter.h"

namespace quorvel {

class TCustomEDFFilesList;
class TCustomEDFCombiSignal;

// A filter of the chain failed (for example became unstable): names the combination and
// the index of the filter.
class TEDFSignalCombiFilterException : public TEDFSignalCombiException {
 public:
  TEDFSignalCombiFilterException(std::string Message, TCustomEDFCombiSignal* Signal, int32_t FilterIndex)
      : TEDFSignalCombiException(std::move(Message)), FSignal(Signal), FFilterIndex(FilterIndex) {}
  const char* ClassName() const noexcept override { return "TEDFSignalCombiFilterException"; }
  TCustomEDFCombiSignal* Signal() const { return FSignal; }
  int32_t FilterIndex() const { return FFilterIndex; }

 private:
  TCustomEDFCombiSignal* FSignal;
  int32_t FFilterIndex;
};

// Kinds of combination signals.
inline constexpr uint8_t CombiKindNoneSignal = 0;
inline constexpr uint8_t CombiKindSamplesSignal = 1;
inline constexpr uint8_t CombiKindAnnotationSignal = 2;

// The base of the combination signals. Owns its sources and filters; refers to its files
// list (owned elsewhere) and to the file objects of that list. GUI thread only.
//
// Life cycle: created empty, given its files list (which clears the definition), its
// definition (sources built), its filter text (chain built) and a time window; then read
// stepwise through an array. Changed marks the start of a new read range; readers clear
// it (ClearChanged) after restarting their sample position.
class TCustomEDFCombiSignal {
 public:
  explicit TCustomEDFCombiSignal(uint8_t Kind);
  virtual ~TCustomEDFCombiSignal();
  TCustomEDFCombiSignal(const TCustomEDFCombiSignal&) = delete;
  TCustomEDFCombiSignal& operator=(const TCustomEDFCombiSignal&) = delete;

  // ---- Virtual operations ----
  // Adds the term (file FileIndex of the files list, signal SignalIndex).
  virtual void AddSource(int32_t FileIndex, int32_t SignalIndex, bool Negate) = 0;
  // Builds the sources, the label and the transducer text from the definition.
  virtual void Rebuild();
  // True without sources or when the first source's file is continuous.
  virtual bool IsContinuous() const;
  // The earliest end of data over the sources' files; empty without sources.
  virtual IHPDateTime GetEndTime() const;
  // The latest start over the sources' files; empty without sources.
  virtual IHPDateTime GetStartTime() const;
  virtual bool HasPendingRecords() const = 0;
  // Source I, nullptr out of range.
  virtual TCustomEDFCombinationSignalSource* GetSource(int32_t I) const;
  virtual void RebuildFilters();
  // Nothing when equal; else stores it, Rebuild, and RebuildFilters when there is a
  // filter text.
  virtual void SetDefinition(const std::string& Text);
  // When it differs: stores it and clears the definition.
  virtual void SetFilesList(TCustomEDFFilesList* List);
  // When it differs: stores it and RebuildFilters.
  virtual void SetFilterText(const std::string& Text);
  // Stores copies of both times when Enabled, else clears both.
  virtual void SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End);
  // Process with an empty argument.
  bool Prepare() { return Process(nullptr); }
  // The step of the combination; the base raises "Invalid argument".
  virtual bool Process(const TDynIntegerArray* Argument);
  virtual void ResetFilters() {}

  // ---- Non-virtual operations ----
  void SetTimeWindowDT(TDateTime Start, TDateTime End);
  int32_t SourceCount() const { return static_cast<int32_t>(FSources.size()); }
  int32_t FilterCount() const { return static_cast<int32_t>(FFilters.size()); }
  TCustomFilter& Filter(int32_t I) const { return *FFilters.at(static_cast<size_t>(I)); }
  // The files list's index of File (-1 when not in the list or without a list).
  int32_t IndexOfFile(const TCustomBaseEDFFile* File) const;
  // Some source reads File.
  bool UsesFile(const TCustomBaseEDFFile* File) const;
  void ClearChanged() { FChanged = false; }
  void SetChanged(bool Value) { FChanged = Value; }
  void SaveFilterStates();
  void RestoreFilterStates();
  void ClearFilterStates();
  // The filters' short descriptions joined by single blanks (a display text).
  std::string GetFilterChainText() const;

  // ---- Fields ----
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool Value) { FEnabled = Value; }
  const std::string& Definition() const { return FDefinition; }
  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  // Widen every read range by one sample on each side where possible.
  bool SampleRangeMode() const { return FSampleRangeMode; }
  void SetSampleRangeMode(bool Value) { FSampleRangeMode = Value; }
  bool ApplyFilters() const { return FApplyFilters; }
  void SetApplyFilters(bool Value) { FApplyFilters = Value; }
  const std::string& FilterText() const { return FFilterText; }
  // Output values of the last step.
  int64_t SampleCount() const { return FSampleCount; }
  // Samples of the prepared read range.
  int64_t WindowSampleCount() const { return FWindowSampleCount; }
  bool Changed() const { return FChanged; }
  const IHPDateTime& WindowStart() const { return FWindowStart; }
  const IHPDateTime& WindowEnd() const { return FWindowEnd; }
  void ClearWindow() {
    FWindowStart.reset();
    FWindowEnd.reset();
  }
  const std::string& DerivedLabel() const { return FDerivedLabel; }
  uint8_t Kind() const { return FKind; }
  const std::string& DerivedTransducer() const { return FDerivedTransducer; }

 protected:
  // The file object of index FileIndex of the files list; nullptr when there is none.
  TCustomBaseEDFFile* FileOfIndex(int32_t FileIndex) const;
  int32_t FileCount() const;
  // Takes ownership of a new source.
  void AppendSource(std::unique_ptr<TCustomEDFCombinationSignalSource> Source) {
    FSources.push_back(std::move(Source));
  }

  bool FEnabled = true;
  std::string FDefinition;
  TCustomEDFFilesList* FFilesList = nullptr;
  bool FSampleRangeMode = true;
  std::vector<std::unique_ptr<TCustomFilter>> FFilters;
  bool FApplyFilters = true;
  std::string FFilterText;
  int64_t FSampleCount = 0;
  int64_t FWindowSampleCount = 0;
  bool FChanged = false;
  IHPDateTime FWindowEnd;
  IHPDateTime FWindowStart;
  std::string FDerivedLabel;
  uint8_t FKind;
  std::vector<std::unique_ptr<TCustomEDFCombinationSignalSource>> FSources;
  std::string FDerivedTransducer;
};

// The fields of a sampled combination and the getters of its calibration.
class TCustomEDFSamplesCombiSignal : public TCustomEDFCombiSignal {
 public:
  TCustomEDFSamplesCombiSignal() : TCustomEDFCombiSignal(CombiKindSamplesSignal) {}

  virtual bool GetCalibrated() const { return FCalibrated; }
  virtual double GetCalibrationMaximum() const { return FCalibrationMaximum; }
  virtual double GetCalibrationMinimum() const { return FCalibrationMinimum; }
  virtual std::string GetPhysicalDimension() const { return FPhysicalDimension; }
  virtual double GetPhysicalMaximum() const { return FPhysicalMaximum; }
  virtual double GetPhysicalMinimum() const { return FPhysicalMinimum; }

  // Values of the last step: physical values after weighting and filtering (digital
  // values when the combination is not calibrated). SampleCount of them are valid.
  const TDynDoubleArray& Samples() const { return FSamples; }
  // Per source: position of the next sample in the current record, first and last
  // sample index of the read range.
  const TDynIntegerArray& RecordOffset() const { return FRecordOffset; }
  const TDynInt64Array& FirstSample() const { return FFirstSample; }
  const TDynInt64Array& LastSample() const { return FLastSample; }
  // Per file of the files list: first, next and last data record needed (-1: none).
  const TDynIntegerArray& FirstRecord() const { return FFirstRecord; }
  const TDynIntegerArray& NextRecord() const { return FNextRecord; }
  const TDynIntegerArray& LastRecord() const { return FLastRecord; }
  const IHPDateTime& TotalStart() const { return FTotalStart; }
  const IHPDateTime& TotalEnd() const { return FTotalEnd; }
  // Hz: the common sample frequency of the sources.
  long double SampleFrequency() const { return FSampleFrequency; }
  int64_t Remaining() const { return FRemaining; }
  int64_t Delivered() const { return FDelivered; }

 protected:
  TDynIntegerArray FRecordOffset;
  TDynInt64Array FLastSample;
  TDynDoubleArray FSamples;
  TDynIntegerArray FLastRecord;
  TDynIntegerArray FNextRecord;
  TDynIntegerArray FFirstRecord;
  IHPDateTime FTotalEnd;
  IHPDateTime FTotalStart;
  long double FSampleFrequency = 0;
  int64_t FRemaining = 0;
  TDynInt64Array FFirstSample;
  int64_t FDelivered = 0;
  bool FCalibrated = true;
  double FCalibrationMaximum = 1.0;
  double FCalibrationMinimum = -1.0;
  std::string FPhysicalDimension;
  double FPhysicalMaximum = 1.0;
  double FPhysicalMinimum = -1.0;
};

// The sampled combination. Its array hands it, each step, the index of the data record
// now in every file's record buffer (ConsumeRecords); it takes the values it can from
// them and says which record of each file it needs next (NextRecord).
class TEDFSamplesCombiSignal : public TCustomEDFSamplesCombiSignal {
 public:
  TEDFSamplesCombiSignal() = default;

  void AddSource(int32_t FileIndex, int32_t SignalIndex, bool Negate) override;
  void Rebuild() override;
  bool HasPendingRecords() const override;
  void RebuildFilters() override;
  void SetFilesList(TCustomEDFFilesList* List) override;
  void SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) override;
  // Argument: one record index per file, passed to ConsumeRecords.
  bool Process(const TDynIntegerArray* Argument) override;
  void ResetFilters() override;

  bool GetCalibrated() const override { return FCalibrated && !FCalibrationOff; }
  std::string GetPhysicalDimension() const override;
  double GetPhysicalMaximum() const override;
  double GetPhysicalMinimum() const override;

  // Prepares reading Start..End (a range without gaps).
  void PrepareReadRange(const IHPDateTime& Start, const IHPDateTime& End);
  // The next range within TotalStart..TotalEnd (whole window for continuous data; up to
  // the next gap for EDF+D); both empty when there is none.
  void NextReadRange(IHPDateTime& Start, IHPDateTime& End);
  // Takes the values of one step; Read holds, per file, the index of the data record in
  // that file's record buffer (-1: none). False when nothing was taken.
  bool ConsumeRecords(const TDynIntegerArray& Read);

  TEDFCombiSamplesSignalSource& SamplesSource(int32_t I) const;
  void SetFilterSettleStart(const IHPDateTime& Time) { FFilterSettleStart = CopyHPDateTime(Time); }
  void SetPreRoll(int64_t Count) { FPreRoll = Count; }

  // Samples of the whole window still to be produced.
  int64_t TotalRemaining() const { return FTotalRemaining; }
  // After how many more samples the filter states are saved (0: not at all).
  int64_t PreRoll() const { return FPreRoll; }
  // The physical dimension after the filter chain.
  const std::string& OutputDimension() const { return FOutputDimension; }
  // When set the combination reports itself uncalibrated.
  bool CalibrationOff() const { return FCalibrationOff; }
  void SetCalibrationOff(bool Value) { FCalibrationOff = Value; }
  const IHPDateTime& FilterSettleStart() const { return FFilterSettleStart; }

 private:
  // The samples between two times, counted as a read range is.
  int64_t SampleCountBetween(const IHPDateTime& Start, const IHPDateTime& End) const;
  // First and last sample of every source for Start..End, widened by one sample on each
  // side in SampleRangeMode where every source has that sample without a gap; false when
  // a source has no data. WidenedAfter tells whether a sample was added after the last.
  bool SampleRanges(const IHPDateTime& Start, const IHPDateTime& End, TDynInt64Array& First, TDynInt64Array& Last,
                    bool& WidenedAfter) const;
  void RecalcCalibration();
  void ResetRecordIndices();
  void RunFilters(int32_t From, int32_t To);

  int64_t FTotalRemaining = 0;
  int64_t FPreRoll = 0;
  std::string FOutputDimension;
  bool FCalibrationOff = false;
  IHPDateTime FFilterSettleStart;
  // Per file: the current record of that file was used up by some source in this step.
  std::vector<uint8_t> FUsedUp;
  // Per source: the files list's index of its file.
  TDynIntegerArray FSourceFiles;
  // A read range of the current window has been prepared (the next one follows it).
  bool FRangePrepared = false;
  // The read range after a gap of an EDF+D file, found in the step that ended the range
  // before it. It is prepared (and Changed raised) at the start of the next step, so that
  // a reader takes the last values of a range with that range's FirstSample and window;
  // meanwhile NextRecord already names its first records.
  IHPDateTime FPendingStart;
  IHPDateTime FPendingEnd;
};

}  // namespace quorvel

// The base of combination signals and the sampled combination: sources from the
// definition, calibration, the filter chain, read ranges and the consumption of data
// records.

#include "recording/signals/EDFCombiSignal.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "foundation/Format.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "recording/signals/CombinationDefinition.h"
#include "recording/files/EDFFilesList.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/filters/FilterFactory.h"

namespace quorvel {

namespace {

// The size test must come first: std::equal with three iterators takes the length from A alone and
// would read past the end of a shorter B. Letters are folded byte by byte, so multi-byte
// characters are compared by their single bytes.
bool SameTextIgnoringCase(const std::string& A, const std::string& B) {
  return A.size() == B.size() && std::equal(A.begin(), A.end(), B.begin(), [](char X, char Y) {
           // tolower is undefined for negative values other than EOF, and a plain char above 127
           // may be negative; hence the casts.
           return std::tolower(static_cast<unsigned char>(X)) == std::tolower(static_cast<unsigned char>(Y));
         });
}

// Two times in seconds equal within the tolerance of consecutive data records.
bool SameRecordTime(long double A, long double B) { return CompareFloatEps(A, B, RelativeEpsilon(5, A, B)) == 0; }

}  // namespace

// ---- TCustomEDFCombiSignal ----

TCustomEDFCombiSignal::TCustomEDFCombiSignal(uint8_t Kind) : FKind(Kind) {}

TCustomEDFCombiSignal::~TCustomEDFCombiSignal() = default;

// Zero without a files list, which makes the range check in FileOfIndex reject every index before
// the null list is used.
int32_t TCustomEDFCombiSignal::FileCount() const { return FFilesList != nullptr ? FFilesList->Count() : 0; }

TCustomBaseEDFFile* TCustomEDFCombiSignal::FileOfIndex(int32_t FileIndex) const {
  if (FileIndex < 0 || FileIndex >= FileCount()) return nullptr;
  return FFilesList->Files(FileIndex);
}

// AddSource and the checks in it belong to the descendant; this method only turns the weights into
// calls. Sources, label and transducer are emptied first, so an early return leaves an empty
// combination and not the terms of the previous definition.
void TCustomEDFCombiSignal::Rebuild() {
  FSources.clear();
  FDerivedLabel.clear();
  FDerivedTransducer.clear();
  TDynIntegerArrayArray Weights;
  if (FFilesList == nullptr || !ParseCombinationDefinition(FDefinition, FFilesList, Weights)) return;
  try {
    for (size_t File = 0; File < Weights.size(); ++File) {
      for (size_t Signal = 0; Signal < Weights[File].size(); ++Signal) {
        // A weight becomes that many unit sources: W walks towards zero and makes one AddSource
        // call per step. A weight of 2 adds the signal twice, -3 adds it three times negated (W =
        // -3, -2, -1), and 0 adds nothing.
        for (int32_t W = Weights[File][Signal]; W != 0; W += W < 0 ? 1 : -1)
          AddSource(static_cast<int32_t>(File), static_cast<int32_t>(Signal), W < 0);
      }
    }
  } catch (...) {
    // A combination that cannot be built reads nothing rather than a part of its terms.
    FSources.clear();
    // The caller gets the original error. The definition text set before the call stays stored,
    // although no source of it remains.
    throw;
  }
  if (FSources.empty()) return;

  // A single source keeps its plain label, or "-(Label)" when negated. Several sources are first
  // written with a sign and brackets for each unit source, for example "+(C3)-(A1)", and a weight
  // of 2 therefore gives its label twice before the text is normalized.
  if (FSources.size() == 1) {
    const std::string& Label = FSources.front()->SignalInfo().Label();
    FDerivedLabel = FSources.front()->Negate() ? "-(" + Label + ")" : Label;
  } else {
    for (const auto& Source : FSources)
      FDerivedLabel += std::string(Source->Negate() ? "-" : "+") + "(" + Source->SignalInfo().Label() + ")";
    FDerivedLabel = NormalizedDerivationLabel(FDerivedLabel);
  }

  FDerivedTransducer = FSources.front()->SignalInfo().Transducer();
  if (FSources.size() > 1 && std::all_of(FSources.begin() + 1, FSources.end(), [this](const auto& Source) {
        return SameTextIgnoringCase(Source->SignalInfo().Transducer(), FDerivedTransducer);
      }))
    FDerivedTransducer = "Combination";
}

// Asking the first source is enough for sampled combinations, because their AddSource refuses to
// mix continuous and non-continuous signals.
bool TCustomEDFCombiSignal::IsContinuous() const { return FSources.empty() || FSources.front()->IsContinuous(); }

// Together with GetStartTime this gives the stretch in which all sources have data. With files
// ending at 10:00 and 11:00 the result is 10:00. The result stays empty when no file has a usable
// end, and SetTimeWindow of the sampled combination then leaves the requested end as it is.
IHPDateTime TCustomEDFCombiSignal::GetEndTime() const {
  IHPDateTime Result;
  for (const auto& Source : FSources) {
    IHPDateTime End;
    try {
      End = Source->SourceFile()->FileInfo().GetRecordsEndTime();
    } catch (const EDataFile&) {
      continue;  // a file without a usable end adds nothing
    }
    if (End && (!Result || End->Compare(Result, opCmpLT))) Result = End;
  }
  return Result;
}

// With files starting at 08:00 and 08:30 the result is 08:30, since before that time one term of
// the sum would be missing.
IHPDateTime TCustomEDFCombiSignal::GetStartTime() const {
  IHPDateTime Result;
  for (const auto& Source : FSources) {
    IHPDateTime Start = Source->SourceFile()->FileInfo().GetStartTime();
    if (Start && (!Result || Start->Compare(Result, opCmpGT))) Result = Start;
  }
  return Result;
}

// The combination keeps ownership; the pointer is valid until the next Rebuild, which destroys the
// sources.
TCustomEDFCombinationSignalSource* TCustomEDFCombiSignal::GetSource(int32_t I) const {
  if (I < 0 || I >= SourceCount()) return nullptr;
  return FSources[static_cast<size_t>(I)].get();
}

void TCustomEDFCombiSignal::RebuildFilters() {}

// The filters are rebuilt after the sources because a sampled combination sets them up with the
// sample frequency and physical dimension that Rebuild has just found. An equal text returns
// early, so it does not renew the sources.
void TCustomEDFCombiSignal::SetDefinition(const std::string& Text) {
  if (Text == FDefinition) return;
  FDefinition = Text;
  Rebuild();
  if (!FFilterText.empty()) RebuildFilters();
}

// The old sources point to file objects of the old list, so they are dropped by Rebuild here and
// the new list starts without a definition. The definition has to be set again afterwards.
void TCustomEDFCombiSignal::SetFilesList(TCustomEDFFilesList* List) {
  if (List == FFilesList) return;
  FFilesList = List;
  // The indices of the definition meant the old list.
  FDefinition.clear();
  Rebuild();
  RebuildFilters();
}

void TCustomEDFCombiSignal::SetFilterText(const std::string& Text) {
  if (Text == FFilterText) return;
  FFilterText = Text;
  RebuildFilters();
}

// A disabled combination loses its window, so enabling it later does not bring back an old one;
// SetTimeWindow has to be called again.
void TCustomEDFCombiSignal::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  if (FEnabled) {
    FWindowStart = CopyHPDateTime(Start);
    FWindowEnd = CopyHPDateTime(End);
  } else {
    ClearWindow();
  }
}

// Goes through the virtual SetTimeWindow, so descendants prepare their reading in the same way for
// both kinds of time.
void TCustomEDFCombiSignal::SetTimeWindowDT(TDateTime Start, TDateTime End) {
  SetTimeWindow(THPDateTime::Create(Start), THPDateTime::Create(End));
}

bool TCustomEDFCombiSignal::Process(const TDynIntegerArray* /*Argument*/) {
  throw TEDFSignalCombiException("Invalid argument");
}

int32_t TCustomEDFCombiSignal::IndexOfFile(const TCustomBaseEDFFile* File) const {
  return FFilesList != nullptr ? FFilesList->IndexOf(File) : -1;
}

bool TCustomEDFCombiSignal::UsesFile(const TCustomBaseEDFFile* File) const {
  return std::any_of(FSources.begin(), FSources.end(),
                     [File](const auto& Source) { return Source->SourceFile() == File; });
}

// Filter states let a later read continue where this one was saved. ConsumeRecords calls this in
// the middle of a step, when the pre-roll has run out.
void TCustomEDFCombiSignal::SaveFilterStates() {
  for (auto& F : FFilters) F->SaveState();
}

void TCustomEDFCombiSignal::RestoreFilterStates() {
  for (auto& F : FFilters) F->RestoreSavedState();
}

void TCustomEDFCombiSignal::ClearFilterStates() {
  for (auto& F : FFilters) F->ClearState();
}

std::string TCustomEDFCombiSignal::GetFilterChainText() const {
  std::string Text;
  for (const auto& F : FFilters) Text += F->ShortDescription() + " ";
  return Trim(Text);
}

// ---- TEDFSamplesCombiSignal ----

TEDFCombiSamplesSignalSource& TEDFSamplesCombiSignal::SamplesSource(int32_t I) const {
  // GetSource gives nullptr for an index out of range and dynamic_cast passes nullptr on, so a bad
  // index and a source of another type end in the same exception.
  auto* Source = dynamic_cast<TEDFCombiSamplesSignalSource*>(GetSource(I));
  if (Source == nullptr) throw TEDFSignalCombiException("Signal number is out of range");
  return *Source;
}

// The first source sets the frequency, the calibration and the unit; each later one is checked
// against them. The source is appended last, so one that fails a check is destroyed with its
// unique_ptr and does not enter the sum.
void TEDFSamplesCombiSignal::AddSource(int32_t FileIndex, int32_t SignalIndex, bool Negate) {
  TCustomBaseEDFFile* File = FileOfIndex(FileIndex);
  if (File == nullptr) throw TEDFSignalCombiException("Invalid argument");
  if (SignalIndex < 0 || SignalIndex >= File->SignalCount())
    throw TEDFSignalCombiException("Signal number is out of range");
  auto Source = std::make_unique<TEDFCombiSamplesSignalSource>(File, Negate, SignalIndex);
  if (FSources.empty()) {
    FSampleFrequency = Source->SampleFrequency();
    FCalibrated = Source->Calibrated();
    if (FCalibrated) FPhysicalDimension = Source->PhysicalDimension();
  } else {
    if (Source->IsContinuous() != FSources.front()->IsContinuous())
      throw TEDFSignalCombiException("Trying to combine continuous and non-continuous signals");
    const long double Frequency = Source->SampleFrequency();
    // Frequencies are quotients in floating point, so they are compared with a relative tolerance
    // and not for equality.
    if (CompareFloatEps(Frequency, FSampleFrequency, RelativeEpsilon(1, Frequency, FSampleFrequency)) != 0)
      throw TEDFSignalCombiException("Not the same samplefrequency");
    // One uncalibrated source makes the whole sum uncalibrated, and it stays so for the sources
    // after it. Units are then no longer compared, because digital values are added.
    FCalibrated = FCalibrated && Source->Calibrated();
    if (FCalibrated) {
      if (BaseDimension(Source->PhysicalDimension()) != BaseDimension(FPhysicalDimension))
        throw TEDFSignalCombiException("Cannot combine signals of different base dimension (like V)");
      // The finer unit wins (uV over mV), so that no value loses digits.
      if (PrefixFactor(DimensionPrefix(Source->PhysicalDimension())) <
          PrefixFactor(DimensionPrefix(FPhysicalDimension)))
        FPhysicalDimension = Source->PhysicalDimension();
    }
  }
  AppendSource(std::move(Source));
}

// The reset has to come before the base call, which runs AddSource for each term and fills these
// fields. The scales follow afterwards, because the common unit is settled only when the last
// source has been seen.
void TEDFSamplesCombiSignal::Rebuild() {
  FCalibrated = true;
  FPhysicalDimension.clear();
  FSampleFrequency = 0;
  TCustomEDFCombiSignal::Rebuild();
  if (!FSources.empty()) RecalcCalibration();
  ResetRecordIndices();
}

void TEDFSamplesCombiSignal::RecalcCalibration() {
  if (!GetCalibrated()) {
    // Without calibration digital values are summed unscaled, and the range is the placeholder -1
    // to 1.
    for (int32_t I = 0; I < SourceCount(); ++I) SamplesSource(I).SetScale(1.0);
    FCalibrationMaximum = FPhysicalMaximum = 1.0;
    FCalibrationMinimum = FPhysicalMinimum = -1.0;
    return;
  }
  FPhysicalMaximum = FPhysicalMinimum = FCalibrationMaximum = FCalibrationMinimum = 0;
  const double Target = PrefixFactor(DimensionPrefix(FPhysicalDimension));
  for (int32_t I = 0; I < SourceCount(); ++I) {
    TEDFCombiSamplesSignalSource& S = SamplesSource(I);
    // Converts from the source's unit to the common one. With uV as the common unit a source in mV
    // gets 1e-3 / 1e-6 = 1000, so a physical maximum of 5 mV adds 5000 to the sum.
    const double Scale = PrefixFactor(DimensionPrefix(S.PhysicalDimension())) / Target;
    S.SetScale(Scale);
    // A signal may be recorded with its physical maximum below its minimum, so the larger and the
    // smaller of the two are picked by value.
    FPhysicalMaximum += Scale * std::max(S.PhysicalMaximum(), S.PhysicalMinimum());
    FPhysicalMinimum += Scale * std::min(S.PhysicalMaximum(), S.PhysicalMinimum());
    FCalibrationMaximum += Scale * std::max(FPhysicalMaximum, FPhysicalMinimum);
    FCalibrationMinimum += Scale * std::min(FPhysicalMaximum, FPhysicalMinimum);
  }
}

std::string TEDFSamplesCombiSignal::GetPhysicalDimension() const {
  return GetCalibrated() ? FPhysicalDimension : std::string();
}

double TEDFSamplesCombiSignal::GetPhysicalMaximum() const { return GetCalibrated() ? FPhysicalMaximum : 1.0; }

double TEDFSamplesCombiSignal::GetPhysicalMinimum() const { return GetCalibrated() ? FPhysicalMinimum : -1.0; }

// An entry of -1 asks for no record, so this turns false once each file's entry is -1.
bool TEDFSamplesCombiSignal::HasPendingRecords() const {
  return std::any_of(FNextRecord.begin(), FNextRecord.end(), [](int32_t R) { return R >= 0; });
}

// Builds one filter per blank-separated piece of the filter text, in the order of the text, which
// is also the order in which RunFilters applies them. Without sources there is no sample frequency
// to set, so the chain stays empty until a definition is given.
void TEDFSamplesCombiSignal::RebuildFilters() {
  FFilters.clear();
  FOutputDimension = GetPhysicalDimension();
  if (FSources.empty()) return;
  try {
    std::string Rest = FFilterText;
    std::string Piece;
    while (!Rest.empty()) {
      NextToken(Rest, " ", true, Piece);
      std::unique_ptr<TCustomFilter> Filter;
      try {
        // A parse error and a null result are treated alike, so the caller gets one kind of
        // exception that names the offending piece.
        Filter = CreateFilterFromString(Piece);
      } catch (const EFilter&) {
        Filter.reset();
      }
      if (!Filter) throw TEDFSignalCombiException("Invalid filter string: \"" + Piece + "\"");
      // Filters exchange doubles because RunFilters lets each of them work in place on FSamples.
      Filter->InputSampleType = fstDouble;
      Filter->SetOutputSampleType(fstDouble);
      Filter->SetSampleFrequency(static_cast<double>(FSampleFrequency));
      FFilters.push_back(std::move(Filter));
    }
    ResetFilters();
    std::string Dimension = GetPhysicalDimension();
    for (auto& Filter : FFilters) {
      // Each filter gets the dimension that the one before it puts out, so the loop has to follow
      // chain order; what leaves the last filter is the output dimension.
      Filter->SetInputSignalPhysicalDimension(Dimension);
      Dimension = Filter->GetOutputSignalPhysicalDimension();
    }
    FOutputDimension = Dimension;
  } catch (...) {
    // Never read through half a chain.
    FFilters.clear();
    FOutputDimension = GetPhysicalDimension();
    throw;
  }
}

void TEDFSamplesCombiSignal::ResetFilters() {
  for (auto& Filter : FFilters) Filter->SetSteadyStateStart(true);
}

void TEDFSamplesCombiSignal::SetFilesList(TCustomEDFFilesList* List) {
  TCustomEDFCombiSignal::SetFilesList(List);
  ResetRecordIndices();
}

// These arrays have one entry per file of the list, not per source, so they have to be sized anew
// when the list changes.
void TEDFSamplesCombiSignal::ResetRecordIndices() {
  const auto Files = static_cast<size_t>(FileCount());
  FNextRecord.assign(Files, -1);
  FFirstRecord.assign(Files, -1);
  FLastRecord.assign(Files, -1);
  FUsedUp.assign(Files, 0);
  FRemaining = 0;
}

bool TEDFSamplesCombiSignal::SampleRanges(const IHPDateTime& Start, const IHPDateTime& End, TDynInt64Array& First,
                                          TDynInt64Array& Last, bool& WidenedAfter) const {
  const auto Sources = static_cast<size_t>(SourceCount());
  First.assign(Sources, -1);
  Last.assign(Sources, -1);
  WidenedAfter = false;
  if (Sources == 0 || !Start || !End) return false;
  bool WidenBefore = FSampleRangeMode;
  bool WidenAfter = FSampleRangeMode;
  for (size_t I = 0; I < Sources; ++I) {
    const TEDFCombiSamplesSignalSource& S = SamplesSource(static_cast<int32_t>(I));
    const int64_t LastIndex = S.LastSampleIndex();
    if (LastIndex < 0) return false;
    // Times outside the data are moved to the nearest existing sample, so a window that begins
    // before the recording starts at index 0.
    First[I] = std::clamp<int64_t>(S.SampleIndexOfTime(Start, true, true), 0, LastIndex);
    Last[I] = std::clamp<int64_t>(S.SampleIndexOfTime(End, false, true), 0, LastIndex);
    // A window shorter than the sample distance can lie between two samples, which would put the
    // last before the first; it then counts as one sample.
    if (Last[I] < First[I]) Last[I] = First[I];
    // One sample more on a side only where it exists and follows without a gap.
    const int32_t PerRecord = S.SamplesPerRecord();
    // Once a source has no such sample the flag stays false and the remaining sources are not
    // asked. A gap can lie only between records, so it is looked for only when the range begins on
    // a record boundary. With 256 samples per record, First = 512 is the start of record 2, and
    // record 1 must end where record 2 starts; First = 600 needs no test.
    if (WidenBefore) {
      WidenBefore = First[I] > 0;
      if (WidenBefore && !S.IsContinuous() && First[I] % PerRecord == 0) {
        const auto Record = static_cast<int32_t>(First[I] / PerRecord);
        WidenBefore =
            SameRecordTime(S.RecordStartSeconds(Record - 1) + S.RecordDuration(), S.RecordStartSeconds(Record));
      }
    }
    // The same test at the other side: with 256 samples per record, Last = 511 ends record 1, so
    // record 2 must follow it without a gap.
    if (WidenAfter) {
      WidenAfter = Last[I] < LastIndex;
      if (WidenAfter && !S.IsContinuous() && (Last[I] + 1) % PerRecord == 0) {
        const auto Record = static_cast<int32_t>(Last[I] / PerRecord);
        WidenAfter =
            SameRecordTime(S.RecordStartSeconds(Record) + S.RecordDuration(), S.RecordStartSeconds(Record + 1));
      }
    }
  }
  // All sources widen together, so that their samples stay aligned in time.
  for (size_t I = 0; I < Sources; ++I) {
    if (WidenBefore) --First[I];
    if (WidenAfter) ++Last[I];
  }
  WidenedAfter = WidenAfter;
  return true;
}

int64_t TEDFSamplesCombiSignal::SampleCountBetween(const IHPDateTime& Start, const IHPDateTime& End) const {
  TDynInt64Array First;
  TDynInt64Array Last;
  bool WidenedAfter = false;
  if (!SampleRanges(Start, End, First, Last, WidenedAfter)) return 0;
  // Both ends are included: samples 10 to 19 are 10 samples. The first source stands for all,
  // since they share one sample frequency.
  return Last[0] - First[0] + 1;
}

// Drops whatever was left of the previous window, including a range waiting behind a gap, then
// cuts the new window to the data all sources share and prepares its first read range at once.
// NextRecord therefore names the records to fetch before the first Process call.
void TEDFSamplesCombiSignal::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  TCustomEDFCombiSignal::SetTimeWindow(Start, End);
  FRemaining = 0;
  FWindowSampleCount = 0;
  FSampleCount = 0;
  FSamples.clear();
  FChanged = false;
  FRangePrepared = false;
  FPendingStart.reset();
  FPendingEnd.reset();
  FNextRecord.assign(static_cast<size_t>(FileCount()), -1);
  FTotalStart.reset();
  FTotalEnd.reset();
  FTotalRemaining = 0;
  if (!FEnabled || !Start || !End) return;

  IHPDateTime TotalStart = CopyHPDateTime(Start);
  IHPDateTime TotalEnd = CopyHPDateTime(End);
  const IHPDateTime DataStart = GetStartTime();
  const IHPDateTime DataEnd = GetEndTime();
  if (DataStart && TotalStart->Compare(DataStart, opCmpLT)) TotalStart = DataStart;
  if (DataEnd && TotalEnd->Compare(DataEnd, opCmpGT)) TotalEnd = DataEnd;
  FTotalStart = TotalStart;
  FTotalEnd = TotalEnd;
  FTotalRemaining = SampleCountBetween(FTotalStart, FTotalEnd);
  FDelivered = 0;
  // When the window and the shared data do not overlap, no range is prepared, no record is
  // requested and Changed stays false.
  if (!FTotalEnd->Compare(FTotalStart, opCmpGT)) return;
  IHPDateTime RangeStart;
  IHPDateTime RangeEnd;
  NextReadRange(RangeStart, RangeEnd);
  PrepareReadRange(RangeStart, RangeEnd);
}

// Changes nothing but its two results, so it can look ahead. It relies on FRangePrepared and on
// the FLastSample of the range prepared last, and so has to be called before PrepareReadRange
// overwrites them.
void TEDFSamplesCombiSignal::NextReadRange(IHPDateTime& Start, IHPDateTime& End) {
  Start.reset();
  End.reset();
  if (FSources.empty() || !FTotalStart || !FTotalEnd) return;
  if (IsContinuous()) {
    // Continuous data is read in one range; the range after it does not exist.
    if (FRangePrepared) return;
    Start = CopyHPDateTime(FTotalStart);
    End = CopyHPDateTime(FTotalEnd);
    return;
  }
  const TEDFCombiSamplesSignalSource& S = SamplesSource(0);
  const int32_t PerRecord = S.SamplesPerRecord();
  if (!FRangePrepared) {
    const int64_t First = S.SampleIndexOfTime(FTotalStart, true, true);
    if (First < 0) return;
    Start = S.GetSampleTime(First, true, false);
  } else {
    if (FLastSample.empty() || FLastSample[0] < 0 || PerRecord <= 0) return;
    // The next range starts with the record after the one holding the last sample. With 256
    // samples per record and a last sample of 511 that is 512. When the file ends there, Start
    // becomes the window end, which the test below turns into "no further range".
    const int64_t NextRecordStart = (FLastSample[0] / PerRecord + 1) * PerRecord;
    Start = NextRecordStart <= S.LastSampleIndex() ? S.GetSampleTime(NextRecordStart, true, false)
                                                   : CopyHPDateTime(FTotalEnd);
  }
  if (!Start || !Start->Compare(FTotalEnd, opCmpLT)) {
    Start.reset();
    return;
  }
  if (Start->Compare(FTotalStart, opCmpLT)) Start = CopyHPDateTime(FTotalStart);
  // Stops at the next gap or at the window end, whichever comes first, because PrepareReadRange
  // expects a range without gaps.
  End = S.ContiguousEnd(Start, FTotalEnd);
  if (!End || End->Compare(FTotalEnd, opCmpGT)) End = CopyHPDateTime(FTotalEnd);
}

// The counters are zeroed first and set only at the end, so each early return leaves a range of
// zero samples, for which ConsumeRecords delivers nothing.
void TEDFSamplesCombiSignal::PrepareReadRange(const IHPDateTime& Start, const IHPDateTime& End) {
  FRemaining = 0;
  FWindowSampleCount = 0;
  FSampleCount = 0;
  FChanged = false;
  FPreRoll = 0;
  const auto Files = static_cast<size_t>(FileCount());
  if (FSources.empty() || !Start || !End) {
    FNextRecord.assign(Files, -1);
    return;
  }
  FWindowStart = CopyHPDateTime(Start);
  FWindowEnd = CopyHPDateTime(End);
  if (!End->Compare(Start, opCmpGT)) return;

  const auto Sources = static_cast<size_t>(SourceCount());
  FFirstRecord.assign(Files, -1);
  FLastRecord.assign(Files, -1);
  FNextRecord.assign(Files, -1);
  FUsedUp.assign(Files, 0);
  FFirstSample.assign(Sources, -1);
  FLastSample.assign(Sources, -1);
  FRecordOffset.assign(Sources, -1);
  FSourceFiles.assign(Sources, -1);

  bool WidenedAfter = false;
  if (!SampleRanges(Start, End, FFirstSample, FLastSample, WidenedAfter)) return;
  const TEDFCombiSamplesSignalSource& S0 = SamplesSource(0);
  if (FFirstSample[0] < 0) return;

  // The pre-roll counts the samples to filter before the states are saved. If a range is widened
  // to samples 9 to 20, it is 20 - 9 - 1 = 10: samples 9 to 18 are filtered, the states are saved,
  // and sample 19 is the first one after them. A settle start inside the range takes the place of
  // this rule.
  if (!FFilters.empty() && FApplyFilters) {
    const int64_t LastIndex = S0.LastSampleIndex();
    if (FFilterSettleStart) {
      if (FFilterSettleStart->Compare(Start, opCmpGE) && FFilterSettleStart->Compare(End, opCmpLE))
        FPreRoll = std::clamp<int64_t>(S0.SampleIndexOfTime(FFilterSettleStart, true, true) - FFirstSample[0] - 1, 0,
                                       LastIndex);
    } else if (WidenedAfter) {
      // Save the states where a following window, widened back by one sample, begins.
      FPreRoll = std::clamp<int64_t>(FLastSample[0] - FFirstSample[0] - 1, 0, LastIndex);
    }
  }

  int64_t Count = FLastSample[0] - FFirstSample[0] + 1;
  for (size_t I = 0; I < Sources; ++I) {
    const TEDFCombiSamplesSignalSource& S = SamplesSource(static_cast<int32_t>(I));
    const int32_t File = IndexOfFile(S.SourceFile());
    FSourceFiles[I] = File;
    int32_t Record = -1;
    int32_t Offset = -1;
    // Splits the sample index into a data record and a position in it. The record is kept per
    // file, the position per source.
    S.SplitSampleIndex(FFirstSample[I], Record, Offset);
    if (File < 0 || Record < 0) return;  // a source without data: nothing to read
    FFirstRecord[static_cast<size_t>(File)] = Record;
    FRecordOffset[I] = Offset;
    S.SplitSampleIndex(FLastSample[I], Record, Offset);
    FLastRecord[static_cast<size_t>(File)] = Record;
    // Sources of files that start later or end earlier never read past their data.
    Count = std::min(Count, S.LastSampleIndex() - FFirstSample[I] + 1);
  }
  // Requests are published only after every source has passed the checks above, so a failed
  // preparation asks for no record.
  FNextRecord = FFirstRecord;
  FRemaining = FWindowSampleCount = Count;
  // The window now holds the times of the samples really read, which may differ from the requested
  // ones through widening or a shorter source.
  FWindowStart = S0.GetSampleTime(FFirstSample[0], true, true);
  FWindowEnd = S0.GetSampleTime(FFirstSample[0] + Count - 1, true, true);
  FChanged = true;
  FRangePrepared = true;
}

bool TEDFSamplesCombiSignal::Process(const TDynIntegerArray* Argument) {
  if (Argument == nullptr) throw TEDFSignalCombiException("Invalid argument");
  return ConsumeRecords(*Argument);
}

// From and To are both included. Each filter finishes the whole stretch before the next one starts
// on its output, and a failure is reported with the index of the filter, so that the caller can
// tell which one it was.
void TEDFSamplesCombiSignal::RunFilters(int32_t From, int32_t To) {
  for (size_t I = 0; I < FFilters.size(); ++I) {
    try {
      FFilters[I]->Process(FSamples, FSamples, From, To);
    } catch (const std::exception&) {
      throw TEDFSignalCombiFilterException(Format("Filter %s is unstable.", {FFilters[I]->GetFilterString()}), this,
                                           static_cast<int32_t>(I));
    }
  }
}

bool TEDFSamplesCombiSignal::ConsumeRecords(const TDynIntegerArray& Read) {
  FSamples.clear();
  FSampleCount = 0;
  // The range found behind a gap is prepared only now, after the reader has had a full step to
  // take the last values before the gap. Its first records were already requested, so Read can
  // satisfy it in this same step.
  if (FPendingStart) {
    const IHPDateTime Start = std::move(FPendingStart);
    const IHPDateTime End = std::move(FPendingEnd);
    FPendingStart.reset();
    FPendingEnd.reset();
    PrepareReadRange(Start, End);
  }
  const auto Files = FNextRecord.size();
  if (FRemaining <= 0) {
    std::fill(FNextRecord.begin(), FNextRecord.end(), -1);
    return false;
  }
  bool Expecting = false;
  for (size_t File = 0; File < Files; ++File) {
    // A Read shorter than the number of files counts as "no record" for the rest. Files that are
    // not needed are skipped, whatever their buffer holds.
    const int32_t Have = File < Read.size() ? Read[File] : -1;
    if (FNextRecord[File] < 0) continue;
    // All needed records must be present together, since the values are summed sample by sample.
    // Nothing has been consumed yet, so the same request stands in the next step.
    if (FNextRecord[File] != Have) return false;  // wait for another step
    Expecting = true;
  }
  if (!Expecting) return false;

  // A step ends where the first source runs out of its record. With 256 samples per record and
  // offsets 200 and 0, N is 56: the first source's file moves to its next record, while the second
  // continues in the same record at offset 56.
  int64_t N = FRemaining;
  for (int32_t I = 0; I < SourceCount(); ++I)
    N = std::min<int64_t>(N, SamplesSource(I).SamplesPerRecord() - FRecordOffset[static_cast<size_t>(I)]);
  const auto Count = static_cast<int32_t>(N);
  // Zeros are needed because each source adds its values to what is there.
  FSamples.assign(static_cast<size_t>(Count), 0.0);
  std::fill(FUsedUp.begin(), FUsedUp.end(), 0);
  const bool Calibrated = GetCalibrated();
  for (int32_t I = 0; I < SourceCount(); ++I) {
    const TEDFCombiSamplesSignalSource& S = SamplesSource(I);
    int32_t& Offset = FRecordOffset[static_cast<size_t>(I)];
    S.AddSourceSamples(S.SourceFile()->RecordBuffer(), Offset, Count, Calibrated, FSamples.data());
    Offset += Count;
    if (Offset >= S.SamplesPerRecord()) {
      FUsedUp[static_cast<size_t>(FSourceFiles[static_cast<size_t>(I)])] = 1;
      Offset = 0;
    }
  }
  FTotalRemaining -= N;
  FRemaining -= N;
  FDelivered += N;

  if (FApplyFilters && !FFilters.empty()) {
    // The step in which the pre-roll runs out is split. With a pre-roll of 300 and steps of 256,
    // the first step leaves 44; the second filters 0 to 43, saves the states and then filters 44
    // to 255.
    if (FPreRoll > 0 && N >= FPreRoll) {
      const auto Split = static_cast<int32_t>(FPreRoll);
      RunFilters(0, Split - 1);
      SaveFilterStates();
      RunFilters(Split, Count - 1);
    } else {
      RunFilters(0, Count - 1);
    }
    FPreRoll -= std::min(FPreRoll, N);
  }

  if (FRemaining > 0) {
    // The flag per file makes the record advance once, even when several sources of the same file
    // used it up in this step.
    for (size_t File = 0; File < Files; ++File)
      if (FUsedUp[File] != 0) ++FNextRecord[File];
  } else if (IsContinuous()) {
    std::fill(FNextRecord.begin(), FNextRecord.end(), -1);
  } else {
    IHPDateTime Start;
    IHPDateTime End;
    // The range is used up but the window may go on behind a gap. The first records of the next
    // range are requested now, while FirstSample, the window and the counts still describe the
    // range that ends here.
    NextReadRange(Start, End);
    TDynInt64Array First;
    TDynInt64Array Last;
    bool WidenedAfter = false;
    if (Start && End && End->Compare(Start, opCmpGT) && SampleRanges(Start, End, First, Last, WidenedAfter)) {
      std::fill(FNextRecord.begin(), FNextRecord.end(), -1);
      for (int32_t I = 0; I < SourceCount(); ++I) {
        int32_t Record = -1;
        int32_t Offset = -1;
        SamplesSource(I).SplitSampleIndex(First[static_cast<size_t>(I)], Record, Offset);
        const int32_t File = FSourceFiles[static_cast<size_t>(I)];
        if (File >= 0) FNextRecord[static_cast<size_t>(File)] = Record;
      }
      FPendingStart = Start;
      FPendingEnd = End;
    } else
      std::fill(FNextRecord.begin(), FNextRecord.end(), -1);
  }
  FSampleCount = N;
  return true;
}

}  // namespace quorvel

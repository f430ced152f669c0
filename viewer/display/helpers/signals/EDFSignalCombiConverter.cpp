// The converters of screen sources and the sleep-stage conversion.

#include "viewer/display/helpers/signals/EDFSignalCombiConverter.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/NumericHelpers.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "recording/signals/EDFAnnotationCombiSignal.h"

namespace quorvel {

// ---- TCustomEDFCombiSignalConverter ----

std::unique_ptr<TCustomEDFCombiSignalConverter> TCustomEDFCombiSignalConverter::Clone() const {
  std::unique_ptr<TCustomEDFCombiSignalConverter> Result = NewOfSameClass();
  CopyTo(*Result);
  return Result;
}

void TCustomEDFCombiSignalConverter::CopyTo(TCustomEDFCombiSignalConverter& Target) const {
  Target.SetSource(FSource);
  Target.FOutputKind = FOutputKind;
}

void TCustomEDFCombiSignalConverter::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  if (FSource != nullptr) FSource->SetTimeWindow(Start, End);
}

void TCustomEDFCombiSignalConverter::SetTimeWindowDT(TDateTime Start, TDateTime End) {
  SetTimeWindow(THPDateTime::Create(Start), THPDateTime::Create(End));
}

bool TCustomEDFCombiSignalConverter::Process(const TDynIntegerArray* Argument) {
  if (FSource == nullptr) return false;
  FSampleCount = 0;
  bool Result = FSource->Process(Argument);
  if (FSource->SampleCount() > 0) Result = Convert();
  return Result;
}

void TCustomEDFCombiSignalConverter::ResetFilters() {
  if (FSource != nullptr) FSource->ResetFilters();
}

// ---- TCustomToSamplesConverter ----

void TCustomToSamplesConverter::SetSource(TCustomEDFCombiSignal* Source) {
  TCustomEDFCombiSignalConverter::SetSource(Source);
  Reset();
}

void TCustomToSamplesConverter::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  TCustomEDFCombiSignalConverter::SetTimeWindow(Start, End);
  FInvalid = false;
}

void TCustomToSamplesConverter::Reset() {
  FOutputKind = ConverterOutputNothing;
  FSampleFrequency = 0;
  FSampleCount64 = 0;
  FHasPhysicalRange = false;
  FDimension.clear();
  FPhysicalMax = 0;
  FPhysicalMin = 0;
}

void TCustomToSamplesConverter::GetSamples(TDynDoubleArray& Values) const {
  if (FInvalid)
    Values.clear();
  else
    Values = FSamples;
}

void TCustomToSamplesConverter::CopyTo(TCustomEDFCombiSignalConverter& Target) const {
  TCustomEDFCombiSignalConverter::CopyTo(Target);
  auto& T = static_cast<TCustomToSamplesConverter&>(Target);
  T.FHasPhysicalRange = FHasPhysicalRange;
  T.FDimension = FDimension;
  T.FPhysicalMax = FPhysicalMax;
  T.FPhysicalMin = FPhysicalMin;
  T.FSampleFrequency = FSampleFrequency;
}

// ---- TSleepStageAnnotationToSampleConverter ----

namespace {

[[noreturn]] void RaiseInvalidDuration() { throw EConvertError("Invalid Sleepstage duration"); }

// The sample value of a stage: W 0, 1 to 4, R 5, movement time 6, anything else 9 (unscored).
double SleepStageSampleValue(TSleepStage Stage) {
  return Stage >= TSleepStage::Wake && Stage <= TSleepStage::Movement ? static_cast<double>(Stage) : 9.0;
}

// One stage annotation on the time base of the first one's file.
struct TStage {
  long double Onset = 0;
  long double Duration = 0;
  double Value = 9;
  // The annotation as collected.
  const TEDFPlusAnnotation* Note = nullptr;
};

// The stage annotations that Signal collected, their onsets counted from the start of the
// first one's file (a combination may collect from several files), and that start. With
// Check, a duration that is not a whole number of seconds or a time that is not finite
// raises; without it such annotations are left out.
std::vector<TStage> CollectStages(const TEDFAnnotationCombiSignal& Signal, const TRegExprAnd& Pattern, bool Check,
                                  IHPDateTime& Base) {
  std::vector<TStage> Stages;
  Base.reset();
  for (int32_t I = 0; I < Signal.CollectedCount(); ++I) {
    const TEDFPlusAnnotation* A = Signal.Collected(I);
    const std::string Text = Pattern.MatchWholeText() ? A->Text() : StripAnnotationTag(A->Text());
    if (!Pattern.Match(Text)) continue;
    const long double Onset = A->Onset();
    const long double Duration = A->Duration();
    if (!std::isfinite(Onset) || !std::isfinite(Duration) || !IsIntegral(Duration)) {
      if (Check) RaiseInvalidDuration();
      continue;
    }
    const IHPDateTime ListStart = A->List() != nullptr ? A->List()->StartDateTime() : nullptr;
    long double Offset = 0;
    if (!Base)
      Base = CopyHPDateTime(ListStart);
    else if (ListStart)
      Offset = ListStart->SecondsSince(Base);
    Stages.push_back({Onset + Offset, Duration, SleepStageSampleValue(SleepStageOfText(A->Text())), A});
  }
  return Stages;
}

// Raises ESleepStageFault when a file's stages among Stages hold a stage without a duration, and notes in Notes
// the files whose stages among Stages overlap. The words count the faults of that file's whole annotation
// signal, not only those of the window, so that every page of a row says the same (the row says a message once
// while it repeats).
void CheckStageFaults(const TEDFAnnotationCombiSignal& Signal, const std::vector<TStage>& Stages,
                      std::vector<TSleepStageAnnotationToSampleConverter::TStageNote>& Notes) {
  // The stages of each annotation signal of each file in turn (a combination of continuing recordings
  // holds a few files).
  using TOrigin = std::pair<const TCustomEDFplusAnnotationList*, int32_t>;
  const auto OriginOf = [](const TStage& S) { return TOrigin{S.Note->List(), S.Note->AnnotationSignal()}; };
  std::vector<TOrigin> Origins;
  for (const TStage& S : Stages)
    if (std::find(Origins.begin(), Origins.end(), OriginOf(S)) == Origins.end()) Origins.push_back(OriginOf(S));
  for (const TOrigin& Origin : Origins) {
    TSleepStageFaultFinder Finder;
    for (const TStage& S : Stages)
      if (OriginOf(S) == Origin)
        Finder.Add(S.Note->Onset(), S.Note->Duration(), static_cast<int32_t>(SleepStageOfText(S.Note->Text())));
    if (!Finder.Faults().Any()) continue;
    std::string FileName = "the annotation file";
    TSleepStageFaults Faults = Finder.Faults();
    for (int32_t I = 0; I < Signal.SourceCount(); ++I) {
      auto* File = dynamic_cast<TCustomEDFPlusFile*>(Signal.Source(I).SourceFile());
      if (File == nullptr || &File->Annotations() != Origin.first) continue;
      FileName = File->FileName();
      const TSleepStageFaults Whole = FindSleepStageFaults(File->Annotations(), Origin.second);
      if (Whole.Any()) Faults = Whole;
      break;
    }
    if (Finder.Faults().WithoutDuration > 0) throw ESleepStageFault(SleepStageFaultText(Faults, FileName));
    Notes.push_back({FileName, SleepStageOverlapText(Faults, FileName)});
  }
}

// The first onset and the last end of Stages (which must not be empty).
void StageSpan(const std::vector<TStage>& Stages, long double& FirstOnset, long double& LastEnd) {
  FirstOnset = Stages.front().Onset;
  LastEnd = Stages.front().Onset + Stages.front().Duration;
  for (const TStage& S : Stages) {
    if (S.Onset < FirstOnset) FirstOnset = S.Onset;
    if (S.Onset + S.Duration > LastEnd) LastEnd = S.Onset + S.Duration;
  }
}

}  // namespace

TSleepStageAnnotationToSampleConverter::TSleepStageAnnotationToSampleConverter() {
  FStagePattern.SetPattern(AnySleepStageExpression());
  FStagePattern.Study();
}

void TSleepStageAnnotationToSampleConverter::Reset() {
  TCustomToSamplesConverter::Reset();
  if (FSource != nullptr && dynamic_cast<TEDFAnnotationCombiSignal*>(FSource) != nullptr) {
    FOutputKind = ConverterOutputSamples;
    FHasPhysicalRange = true;
    FPhysicalMax = 9.0;
  }
}

bool TSleepStageAnnotationToSampleConverter::Process(const TDynIntegerArray* Argument) {
  if (FConverted) return false;
  const bool Result = TCustomToSamplesConverter::Process(Argument);
  FConverted = true;
  return Result;
}

void TSleepStageAnnotationToSampleConverter::SetTimeWindow(const IHPDateTime& Start, const IHPDateTime& End) {
  TCustomToSamplesConverter::SetTimeWindow(Start, End);
  if (FSource != nullptr) FSource->ClearChanged();
  FConverted = false;
  Prepare();
  ComputeTimeRange();
  FConverted = false;
}

bool TSleepStageAnnotationToSampleConverter::Convert() {
  const auto* Signal = dynamic_cast<const TEDFAnnotationCombiSignal*>(FSource);
  if (Signal == nullptr) return false;
  // The samples of the last window go first: a conversion that raises leaves none.
  FHasData = false;
  FSampleCount = 0;
  FSampleCount64 = 0;
  FSamples.clear();
  FStageNotes.clear();
  IHPDateTime Base;
  const std::vector<TStage> Stages = CollectStages(*Signal, FStagePattern, true, Base);
  // Stages without a duration would give no samples; where stages overlap, the later one is drawn (below), and
  // the row says so.
  CheckStageFaults(*Signal, Stages, FStageNotes);
  int64_t Period = 0;
  for (const TStage& S : Stages) Period = GCD64(Period, RoundAwayFromZero(S.Duration));
  if (Period == 0) return true;
  long double FirstOnset = 0;
  long double LastEnd = 0;
  StageSpan(Stages, FirstOnset, LastEnd);
  const long double Span = (LastEnd - FirstOnset) / static_cast<long double>(Period);
  // The count comes from the recording's annotations: it is bounded before anything is
  // allocated.
  if (!std::isfinite(Span) || Span > static_cast<long double>(MaxConvertedSamples + 1)) RaiseInvalidDuration();
  const int64_t Count = RoundAwayFromZero(Span);
  if (Count > MaxConvertedSamples) RaiseInvalidDuration();
  if (Count <= 0) return true;
  FSampleCount = static_cast<int32_t>(Count);
  FSampleCount64 = Count;
  FSampleFrequency = 1.0L / static_cast<long double>(Period);
  FHasData = true;
  FSamples.assign(static_cast<size_t>(Count), 9.0);
  for (const TStage& S : Stages) {
    const int64_t First = RoundAwayFromZero((S.Onset - FirstOnset) / static_cast<long double>(Period));
    const int64_t Run = RoundAwayFromZero(S.Duration / static_cast<long double>(Period));
    // Onsets off the period's grid can round one sample past the end: such writes drop.
    const int64_t From = std::max<int64_t>(First, 0);
    const int64_t To = std::min<int64_t>(First + Run, Count);
    for (int64_t J = From; J < To; ++J) FSamples[static_cast<size_t>(J)] = S.Value;
  }
  FStartTime = CopyHPDateTimePlusSeconds(Base, FirstOnset);
  FEndTime = CopyHPDateTimePlusSeconds(Base, LastEnd);
  return true;
}

void TSleepStageAnnotationToSampleConverter::ComputeTimeRange() {
  const auto* Signal = dynamic_cast<const TEDFAnnotationCombiSignal*>(FSource);
  IHPDateTime Base;
  const std::vector<TStage> Stages =
      Signal != nullptr ? CollectStages(*Signal, FStagePattern, false, Base) : std::vector<TStage>{};
  if (Stages.empty()) {
    FStartTime.reset();
    FEndTime.reset();
    return;
  }
  long double FirstOnset = 0;
  long double LastEnd = 0;
  StageSpan(Stages, FirstOnset, LastEnd);
  FStartTime = CopyHPDateTimePlusSeconds(Base, FirstOnset);
  FEndTime = CopyHPDateTimePlusSeconds(Base, LastEnd);
}

}  // namespace quorvel

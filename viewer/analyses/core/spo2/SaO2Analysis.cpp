// The SaO2 input (baseline, hold-off, drops, counters), its histogram document and the analysis over it.
#include "viewer/analyses/core/spo2/SaO2Analysis.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "foundation/Format.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/filters/FilterFactory.h"
#include "viewer/reports/results/XMLAnalysisResult.h"

namespace quorvel {

namespace {

// Detects drops of a signal below its own filtered baseline and counts its valid values per whole
// percent. The analysis creates the inputs, hands them its limits and checks each one's threshold
// and filters before a run. ProcessBlock then feeds the samples to ProcessSamples, which asks
// BaselineOf for a baseline sample by sample and adds an event when a long enough drop ends. The
// filters, the hold-off, the drop in progress and the counters live in the input and carry over
// from block to block, so Initialise must clear them before a new run. After the run each input's
// counters are written out as one text event.
bool IsPercentDimension(const std::string& Dimension) { return !Dimension.empty() && BaseDimension(Dimension) == "%"; }

// A debug value: clamped to the 16-bit range and rounded half away from zero (NaN gives 0).
double SaO2DebugValue(double X) {
  // Tested first because std::clamp would hand NaN on to the rounding.
  if (std::isnan(X)) return 0;
  return static_cast<double>(RoundAwayFromZero(std::clamp(X, -32768.0, 32767.0)));
}

}  // namespace

// The default maximum of 101 gives 102 counters, 0 to 101. Each call also sets the counters back
// to zero.
void TSaO2AnalysisSignal::SetValidMaximum(double Value) {
  TEDFAnalysisSamplesInAnnotationsOutSignal::SetValidMaximum(Value);
  // One counter per whole value 0..Value; no counters for a maximum that is no usable size.
  const double Size = std::trunc(static_cast<double>(Value) + 1);
  FHistogram.assign(
      std::isfinite(Size) && Size > 0 && Size <= SaO2MaxHistogramValue + 1 ? static_cast<size_t>(Size) : 0, 0);
}

void TSaO2AnalysisSignal::SetMainCombiSignal(int32_t Index) {
  // Configured first: the debug outputs made by the base step are sampled at the signal's rate.
  if (Index >= 0 && Index < CombiArray().Count())
    if (auto* Samples = dynamic_cast<TEDFSamplesCombiSignal*>(&CombiArray().Signals(Index)))
      Configure(Samples->SampleFrequency(), Samples->GetPhysicalDimension());
  TEDFAnalysisSamplesInAnnotationsOutSignal::SetMainCombiSignal(Index);
}

void TSaO2AnalysisSignal::Configure(long double Rate, const std::string& Dimension) {
  FRate = Rate;
  FDimension = Dimension;
  FScaleFactor = IsPercentDimension(Dimension) ? PrefixFactor(DimensionPrefix(Dimension)) : 1.0;
  const long double HoldOff = Rate * 5;
  // Five seconds in samples, so 5 at 1 Hz. The bounds keep the rounded value within int64_t; a
  // rate outside them gives no hold-off.
  FHoldOffLength =
      std::isfinite(static_cast<double>(HoldOff)) && HoldOff >= 0 && HoldOff < 1e15L ? RoundAwayFromZero(HoldOff) : 0;
  FBaselineFilterText = SaO2BaselineFilterText;
  FBaselineFilters.clear();
  std::istringstream Items(FBaselineFilterText);
  std::string Item;
  while (Items >> Item) {
    std::unique_ptr<TCustomFilter> Filter = CreateFilterFromString(Item);
    if (!Filter) throw ESignalAnalysis(Format("Invalid filter \"%s\"", {Item}));
    FBaselineFilters.push_back(std::move(Filter));
  }
}

void TSaO2AnalysisSignal::CreateDebugOutputs() {
  // Made before the analysis labels the input: without a label of its own, the combination signal's.
  const std::string Name = !Label().empty() ? Label() : CombiArray().Signals(MainCombiSignal()).DerivedLabel();
  // ProcessSamples relies on this order: output 0 takes the raw value, output 1 its baseline.
  for (const std::string& Output : {Name, Format("F(%s)", {Name})})
    AddDebugOutputSignal(Output, -32768, "SaO2Analysis", "", "", 32767, -32768, "", 32767, static_cast<double>(FRate));
}

bool TSaO2AnalysisSignal::ConvertThreshold() {
  // Only a dimension of the "%" family is converted; many oximeters write SpO2 without a dimension (or as
  // "percent"), and their values are read as percent as they stand.
  FThreshold =
      IsPercentDimension(FDimension) ? ConvertDimensionValue("%", FDimension, FThresholdPercent) : FThresholdPercent;
  return FThreshold > 0;
}

bool TSaO2AnalysisSignal::BaselineFiltersValid() {
  // Written as a negation so that a NaN rate is refused too.
  if (!(FRate > 0)) return false;
  try {
    // The filters need the current rate before they are asked about their settings.
    ResetBaselineFilters();
    for (const auto& Filter : FBaselineFilters)
      if (Filter->FirstInvalidSetting() != 0) return false;
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

bool TSaO2AnalysisSignal::Initialise() {
  if (!TEDFAnalysisSamplesInAnnotationsOutSignal::Initialise()) return false;
  ResetBaselineFilters();
  // Clears the counts but keeps the number of counters, which SetValidMaximum decides.
  std::fill(FHistogram.begin(), FHistogram.end(), 0);
  FReset = true;
  // No hold-off at the start of a run: the first valid sample goes straight to the filters.
  FHoldOffRemaining = 0;
  FDropStart = -1;
  FDropEnd = 0;
  return true;
}

void TSaO2AnalysisSignal::ResetBaselineFilters() {
  for (auto& Filter : FBaselineFilters) {
    Filter->SetSampleFrequency(static_cast<double>(FRate));
    Filter->InputSampleType = fstDouble;
    Filter->SetOutputSampleType(fstDouble);
    Filter->Reset();
  }
}

bool TSaO2AnalysisSignal::ProcessBlock() {
  try {
    const TEDFSamplesCombiSignal& Signal = CombiArray().SamplesSignal(MainCombiSignal());
    const TDynDoubleArray& Samples = Signal.Samples();
    const auto Count = static_cast<size_t>(std::max<int64_t>(0, Signal.SampleCount()));
    // Takes the smaller of the two counts, so the span never reaches past the buffer.
    ProcessSamples(std::span<const double>(Samples.data(), std::min(Count, Samples.size())));
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// Returns the baseline for one sample, or the sample itself while there is none. Returning the
// sample makes the difference in ProcessSamples zero, so invalid and held-off samples cannot start
// a drop and they end one in progress.
double TSaO2AnalysisSignal::BaselineOf(double Value) {
  const bool Valid = std::isfinite(Value) && Value >= FValidMinimum && Value <= FValidMaximum;
  if (Valid) {
    const long double Scaled = static_cast<long double>(FScaleFactor) * Value;
    // Only values whose counter exists are counted (a negative valid minimum or a prefix may lead outside).
    if (std::isfinite(static_cast<double>(Scaled)) && Scaled > -1 &&
        Scaled < static_cast<long double>(FHistogram.size())) {
      const int64_t Index = RoundAwayFromZero(Scaled);
      // Checked again because rounding can pass the last counter: a maximum of 100.7 gives 101
      // counters, and 100.6 rounds to index 101.
      if (Index >= 0 && Index < static_cast<int64_t>(FHistogram.size())) ++FHistogram[static_cast<size_t>(Index)];
    }
    // Asked for once per valid stretch. Held-off samples do not reach Process, so the first value
    // the filters see is the one after the hold-off.
    if (FReset) {
      for (auto& Filter : FBaselineFilters) Filter->SetSteadyStateStart(true);
      FReset = false;
    }
    // With a hold-off of 5, the five valid samples after an invalid one are their own baseline and
    // the sixth is filtered. They are still counted in the histogram above.
    if (FHoldOffRemaining > 0) {
      --FHoldOffRemaining;
      return Value;
    }
    FOne[0] = Value;
    // Filters in place, each filter taking the output of the one before.
    for (auto& Filter : FBaselineFilters) Filter->Process(FOne, FOne, 0, 0);
    if (std::isfinite(FOne[0])) return FOne[0];
  }
  // Invalid (or a baseline that is no number): the baseline restarts after the hold-off.
  FReset = true;
  // Set in full by each invalid sample, so the hold-off runs from the last one.
  FHoldOffRemaining = FHoldOffLength;
  return Value;
}

void TSaO2AnalysisSignal::ProcessSamples(std::span<const double> Samples) {
  if (!(FRate > 0)) throw ESignalAnalysis("No sample rate");
  FWork.assign(Samples.begin(), Samples.end());
  const auto& Debug = DebugOutputSignals();
  for (size_t K = 0; K < FWork.size(); ++K) {
    const double Value = Samples[K];
    FWork[K] = BaselineOf(Value);
    if (Debug.size() >= 2) {
      Debug[0]->PushPhysical(SaO2DebugValue(Value));
      Debug[1]->PushPhysical(SaO2DebugValue(FWork[K]));
    }
    const double Difference = FWork[K] - Value;
    // The drop is rounded to a whole number before the comparison: with a threshold of 4, a
    // difference of 4.4 becomes 4 and does not count, while 4.5 becomes 5 and does. A difference
    // that is not finite counts as no drop.
    const int64_t Drop = std::isfinite(Difference) && std::fabs(Difference) < 1e15 ? RoundAwayFromZero(Difference) : 0;
    const int64_t N = FSampleCounter;
    if (static_cast<double>(Drop) > FThreshold) {
      if (FDropStart < 0) FDropStart = N;
      FDropEnd = N;
    } else if (FDropStart >= 0) {
      // Measured from the first to the last sample of the drop: samples 10 to 13 at 1 Hz last 3 s,
      // and a single sample lasts 0 s.
      const long double Duration = static_cast<long double>(FDropEnd - FDropStart) / FRate;
      if (Duration >= FMinimumDuration) {
        const long double Onset = static_cast<long double>(FDropStart) / FRate;
        AddEvent(std::make_unique<TEDFSignalAnalysisDetectedEvent>(MainCombiSignal(), Onset, Duration,
                                                                   SaO2DesaturationCode));
        AddDebugAnnotation(TextOfCode(SaO2DesaturationCode), Onset, Duration);
      }
      FDropStart = -1;
    }
    // Runs on across blocks, so a drop may begin in one block and end in a later one.
    FSampleCounter = N + 1;
  }
}

std::string TSaO2AnalysisSignal::HistogramDocumentText() {
  std::string Data = "[";
  // Builds pairs of value and count, such as [[0,0],[1,0]]; without counters the text is [].
  for (size_t I = 0; I < FHistogram.size(); ++I)
    Data += (I > 0 ? "," : "") + Format("[%d,%d]", {static_cast<int32_t>(I), FHistogram[I]});
  Data += "]";
  TXMLHistogram Histogram;
  Histogram.SetData(Data);
  Histogram.SetName("Oxygen Saturation histogram");
  Histogram.SetAnalysisType(0);
  Histogram.SetPeriodStart(StartTime());
  Histogram.SetPeriodEnd(EndTime());
  Histogram.SetDimensions("XY");
  TCustomHistogramAxisInfo& X = Histogram.GetAxis('X');
  X.AxisLabel = "Oxygen Saturation";
  X.Dimension = "%";
  X.MinValue = 0;
  X.MaxValue = 100;
  TCustomHistogramAxisInfo& Y = Histogram.GetAxis('Y');
  Y.AxisLabel = "Count";
  Y.Dimension = "";
  Y.MinValue = 0;
  Y.MaxValue = 0;
  return Histogram.AsXMLText();
}

void TSaO2AnalysisSignal::AddHistogramEvent() {
  // Passes -1 where the desaturations pass their signal index.
  AddEvent(std::make_unique<TEDFSignalAnalysisDetectedEvent>(-1, HistogramDocumentText(), 0, 0));
}

// Converts the threshold before the run uses it, and reports only the first of the two checks that
// fails.
bool InitialiseSaO2Input(TSaO2AnalysisSignal& Input, TErrorMessage& Errors) {
  if (!Input.ConvertThreshold()) {
    Errors.Add(Format("Signal \"%s\" is not %s calibrated", {Input.Label(), std::string("%")}));
    return false;
  }
  // Said here rather than as a failed block without a reason.
  if (!Input.BaselineFiltersValid()) {
    Errors.Add(Format("Signal \"%s\" is sampled too slowly for the baseline filter %s",
                      {Input.Label(), Input.BaselineFilterText()}));
    return false;
  }
  return true;
}

TSaO2Analysis::TSaO2Analysis() {
  FValidMinimum = 60;
  FValidMaximum = 101;
  SetLeadIn(100);
  SetSortEvents(true);
}

int32_t TSaO2Analysis::AddSignal(const std::string& Expression, const std::string& Label, const std::string&) {
  const int32_t Index = AddInputSignal(InputSignalClass<TSaO2AnalysisSignal>(), Expression, Label, "");
  // The cast holds because the input was just created with this class.
  auto& Input = static_cast<TSaO2AnalysisSignal&>(this->Input(Index));
  Input.SetMinimumDuration(FDesaturationDurationMin);
  Input.SetThresholdPercent(FDesaturationThreshold);
  Input.SetValidMinimum(FValidMinimum);
  Input.SetValidMaximum(FValidMaximum);
  return Index;
}

void TSaO2Analysis::SetDesaturationDurationMin(double Seconds) {
  FDesaturationDurationMin = Seconds;
  // Reaches the inputs that exist already; AddSignal gives later ones the stored value.
  for (int32_t I = 0; I < InputCount(); ++I) static_cast<TSaO2AnalysisSignal&>(Input(I)).SetMinimumDuration(Seconds);
}

void TSaO2Analysis::SetDesaturationThreshold(double Percent) {
  FDesaturationThreshold = Percent;
  for (int32_t I = 0; I < InputCount(); ++I) static_cast<TSaO2AnalysisSignal&>(Input(I)).SetThresholdPercent(Percent);
}

bool TSaO2Analysis::Initialise() {
  if (!TCustomEDFSignalAnalysis::Initialise()) return false;
  for (int32_t I = 0; I < InputCount(); ++I) {
    auto& Input = static_cast<TSaO2AnalysisSignal&>(this->Input(I));
    // Handed over again, so a range changed after AddSignal still takes effect; the counters are
    // resized with it.
    Input.SetValidMinimum(FValidMinimum);
    Input.SetValidMaximum(FValidMaximum);
    if (!InitialiseSaO2Input(Input, Errors)) return false;
  }
  return true;
}

bool TSaO2Analysis::PostProcessEvents() {
  try {
    // Added before the base step, so that step works on the complete event list.
    for (int32_t I = 0; I < InputCount(); ++I) static_cast<TSaO2AnalysisSignal&>(Input(I)).AddHistogramEvent();
  } catch (const std::exception&) {
    return false;
  }
  return TCustomEDFSignalAnalysis::PostProcessEvents();
}

}  // namespace quorvel

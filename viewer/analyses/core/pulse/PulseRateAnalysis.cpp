// Counting the pulse-rate values and writing the histogram document.
#include "viewer/analyses/core/pulse/PulseRateAnalysis.h"

#include <cmath>

#include "foundation/Format.h"
#include "foundation/NumericHelpers.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/TextHelpers.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "viewer/reports/results/XMLAnalysisResult.h"

namespace quorvel {

// Counts pulse-rate samples per whole beat per minute and packs the counts into a document carried
// by an event. SetValidMaximum sizes the counters, so AddSignal calls it before any data is read;
// Initialise only zeroes them. The analysis's Initialise sets the scale that ProcessBlock
// multiplies each sample by. PostProcessEvents finally turns each input's counters into one event.
bool TPulseRateAnalysisSignal::Initialise() {
  std::fill(FHistogram.begin(), FHistogram.end(), 0);
  return TEDFAnalysisInputSignal::Initialise();
}

void TPulseRateAnalysisSignal::SetValidMaximum(double Value) {
  TEDFAnalysisInputSignal::SetValidMaximum(Value);
  const double Whole = std::isfinite(Value) ? std::trunc(Value) : -1;
  // A maximum of 255 gives 256 counters, 0 to 255. A NaN or infinite maximum gives none, so
  // nothing is counted.
  FHistogram.assign(Whole >= 0 ? static_cast<size_t>(Whole) + 1 : 0, 0);
}

bool TPulseRateAnalysisSignal::ProcessBlock() {
  try {
    const TEDFSamplesCombiSignal& Signal = CombiArray().SamplesSignal(MainCombiSignal());
    const TDynDoubleArray& Samples = Signal.Samples();
    const auto Count = static_cast<size_t>(Signal.SampleCount());
    for (size_t K = 0; K < Count; ++K) {
      const double X = Samples[K] * FScale;
      // The limits apply to the scaled value: with a scale of 1000, a sample of 0.06 is tested as
      // 60. NaN fails both comparisons and is skipped.
      if (X >= FValidMinimum && X <= FValidMaximum) {
        // A negative valid minimum lets values round below the first counter: those are not counted.
        const int64_t Bin = RoundAwayFromZero(X);
        // The upper test matters for a fractional maximum: 99.9 gives 100 counters, so 99.7 is
        // valid but rounds to 100 and has no counter.
        if (Bin >= 0 && Bin < static_cast<int64_t>(FHistogram.size())) ++FHistogram[static_cast<size_t>(Bin)];
      }
    }
    FSampleCounter += static_cast<int64_t>(Count);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

std::string TPulseRateAnalysisSignal::HistogramData() const {
  std::string Data = "[";
  for (size_t I = 0; I < FHistogram.size(); ++I) {
    if (I > 0) Data += ",";
    // Counters 0, 2, 1 give "[[0,0],[1,2],[2,1]]"; without counters the text is "[]".
    Data += Format("[%d,%d]", {static_cast<int32_t>(I), FHistogram[I]});
  }
  return Data + "]";
}

TPulseRateAnalysis::TPulseRateAnalysis() {
  SetValidMinimum(0);
  SetValidMaximum(255);
  SetSortEvents(true);
}

int32_t TPulseRateAnalysis::AddSignal(const std::string& Expression, const std::string& Label, const std::string&) {
  const int32_t Index = AddInputSignal(InputSignalClass<TPulseRateAnalysisSignal>(), Expression, Label, "");
  Input(Index).SetValidMaximum(ValidMaximum());
  Input(Index).SetValidMinimum(ValidMinimum());
  return Index;
}

bool TPulseRateAnalysis::Initialise() {
  if (!TCustomEDFSignalAnalysis::Initialise()) return false;
  for (int32_t I = 0; I < InputCount(); ++I) {
    auto& Pulse = static_cast<TPulseRateAnalysisSignal&>(Input(I));
    // Clears the scale of an earlier run, which would otherwise hide a dimension that is not BPM.
    Pulse.SetScale(0);
    const std::string Dimension = CombiArray().SamplesSignal(Pulse.MainCombiSignal()).GetPhysicalDimension();
    if (!Trim(Dimension).empty() && SameText(BaseDimension(Dimension), "BPM"))
      Pulse.SetScale(ConvertDimensionValue(Dimension, "BPM", 1));
    // Written as a negation so that a NaN scale is refused along with 0 and negative ones.
    if (!(Pulse.Scale() > 0)) {
      Errors.Add(Format("Signal \"%s\" is not \"BPM\" calibrated", {Pulse.Label()}));
      return false;
    }
  }
  return true;
}

std::string TPulseRateAnalysis::HistogramDocument(TPulseRateAnalysisSignal& Input) const {
  TXMLHistogram Histogram;
  Histogram.SetData(Input.HistogramData());
  Histogram.SetName(PulseRateHistogramName);
  Histogram.SetAnalysisType(0);
  Histogram.SetPeriodStart(Input.StartTime());
  Histogram.SetPeriodEnd(Input.EndTime());
  Histogram.SetDimensions("XY");
  TCustomHistogramAxisInfo& X = Histogram.GetAxis('X');
  X.AxisLabel = "Pulse rate";
  X.Dimension = "BPM";
  X.MinValue = 0;
  // Matches the last counter as long as the input keeps the whole-number maximum that AddSignal
  // copied to it.
  X.MaxValue = ValidMaximum();
  TCustomHistogramAxisInfo& Y = Histogram.GetAxis('Y');
  Y.AxisLabel = "Count";
  Y.Dimension = "";
  Y.MinValue = 0;
  Y.MaxValue = 0;
  return Histogram.AsXMLText();
}

bool TPulseRateAnalysis::PostProcessEvents() {
  try {
    // The documents are added before the base step so that it handles them like other events. If
    // one fails, those already added stay and the base step is not run.
    for (int32_t I = 0; I < InputCount(); ++I)
      Events().push_back(std::make_unique<TEDFSignalAnalysisDetectedEvent>(
          -1, HistogramDocument(static_cast<TPulseRateAnalysisSignal&>(Input(I))), 0, 0));
  } catch (const std::exception&) {
    return false;
  }
  return TCustomEDFSignalAnalysis::PostProcessEvents();
}

}  // namespace quorvel

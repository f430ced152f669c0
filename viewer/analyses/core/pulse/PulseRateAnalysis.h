// The pulse-rate histogram: the valid values of one pulse-rate signal counted per whole beat per minute over
// the analysis period, stored as one analysis-result document in the text of an annotation at the analysis
// start. It finds no events of its own.
#pragma once

#include <cstdint>
#include <string>

#include "foundation/DynamicArray.h"
#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel {

// The name of the result document (the dialog finds earlier results by it).
inline constexpr const char* PulseRateHistogramName = "Pulse Rate histogram";

// One pulse-rate signal and its counters, one per whole value from 0 to the valid maximum.
class TPulseRateAnalysisSignal : public TEDFAnalysisInputSignal {
 public:
  using TEDFAnalysisInputSignal::TEDFAnalysisInputSignal;

  // Counts every valid sample in the bin of its value rounded half away from zero.
  bool ProcessBlock() override;
  // The counters back to 0 as well.
  bool Initialise() override;
  // Also sizes the histogram to Value + 1 counters (Value truncated; none below 0).
  void SetValidMaximum(double Value) override;

  // From the signal's dimension to "BPM"; 0 until initialised.
  double Scale() const { return FScale; }
  void SetScale(double Value) { FScale = Value; }
  const TDynIntegerArray& Histogram() const { return FHistogram; }
  // The counters as array text: "[[0,n0],[1,n1],...]".
  std::string HistogramData() const;

 private:
  double FScale = 0;
  TDynIntegerArray FHistogram;
};

// Valid minimum 0 and maximum 255 (whole beats per minute), events sorted.
class TPulseRateAnalysis : public TCustomEDFSignalAnalysis {
 public:
  TPulseRateAnalysis();

  // A TPulseRateAnalysisSignal on Expression, read without a filter.
  int32_t AddSignal(const std::string& Expression, const std::string& Label, const std::string& FilterText) override;
  // The base step; then every input must be calibrated in a dimension of base "BPM", else "Signal \"%s\" is
  // not \"BPM\" calibrated" and false.
  bool Initialise() override;
  // One histogram document per input as an event (input -1, onset and duration 0); then the base step.
  bool PostProcessEvents() override;

  // The result document of Input as XML text.
  std::string HistogramDocument(TPulseRateAnalysisSignal& Input) const;
};

}  // namespace quorvel

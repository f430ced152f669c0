// The report XML generator of sleep reports: in every period the hypnogram module runs first and its epochs
// become the period of the other modules, which all run even when one of them fails. The split periods partition
// the report period's epochs.
#pragma once

#include <cstdint>
#include <limits>

#include "viewer/reports/framework/EDFplusAnalysisXMLReportGenerator.h"

namespace quorvel {

class TCustomHypnogramModule;

class TEDFplusSleepAnalysisXMLReportGenerator : public TCustomEDFplusAnalysisXMLReportGenerator {
 public:
  // The first hypnogram module of the list runs first (whatever its WholeRecording) and, when it succeeds,
  // narrows the period to its epochs; the sleep modules are given it and the report period (SetReportSpan). A
  // split period runs from the report's epoch edge at or before its first split mark to that of its second (the
  // first from the report period's start, the last to its end): the split periods share no epoch and together
  // make the report period. A split mark that would cut an empty period (one in the report's first epoch or at its
  // start, a second one in the epoch of the mark before, one at the report's end) is dropped after the report
  // period's run, so that every split period holds at least one epoch. When the hypnogram module fails because its
  // stages fit no grid (it gives a reason), that is a failure like any other; when the file holds no stage at all, the
  // others run over the period as given and the result stays true. Every other module runs in list order; one that
  // fails is logged ("Calculation error (Module %s)" and its reason, category 8), added to the failures in the user's
  // words (ModuleFailureText) and makes the result false. An exception ends the period's loop, is logged and gives
  // false.
  bool DoAnalysis(int32_t PeriodIndex, long double Start, long double End) override;

 private:
  // The span of split period PeriodIndex, whose marks are Start and End, in the report period; on the epochs of
  // Grid when given.
  void SplitPeriodOf(int32_t PeriodIndex, const TCustomHypnogramModule* Grid, long double& Start,
                     long double& End) const;
  // The report's epoch edge a split mark divides at (the mark itself without epochs), within the report period.
  long double SplitEdge(long double Mark, const TCustomHypnogramModule* Grid) const;
  // Drops the split marks that cut no epoch of their own.
  void DropEmptySplitPeriods(const TCustomHypnogramModule* Grid);

  // The report period of the run (period 0, after the hypnogram module), and whether it lies on its epochs.
  long double FReportSpanStart = std::numeric_limits<long double>::quiet_NaN();
  long double FReportSpanEnd = std::numeric_limits<long double>::quiet_NaN();
  bool FReportHasEpochs = false;
};

}  // namespace quorvel

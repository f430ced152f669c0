// The report XML generator of sleep reports: in every period the hypnogram module runs first and its epoch
// grid becomes the period of the other modules, which all run even when one of them fails.
#pragma once

#include <cstdint>

#include "viewer/reports/framework/EDFplusAnalysisXMLReportGenerator.h"

namespace quorvel {

class TEDFplusSleepAnalysisXMLReportGenerator : public TCustomEDFplusAnalysisXMLReportGenerator {
 public:
  // The first hypnogram module of the list runs first (whatever its WholeRecording) and, when it succeeds,
  // narrows the period to its grid; the sleep modules are given it. When it fails because its stages fit no grid
  // (it gives a reason), that is a failure like any other; when the period holds no stage at all, the others run
  // over the period as given and the result stays true. Every other module runs in list order; one that fails is
  // logged ("Calculation error (Module %s)" and its reason, category 8), added to the failures and makes the
  // result false. An exception ends the period's loop, is logged and gives false.
  bool DoAnalysis(int32_t PeriodIndex, long double Start, long double End) override;
};

}  // namespace quorvel

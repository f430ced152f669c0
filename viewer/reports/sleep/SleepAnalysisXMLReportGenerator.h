// The report XML generator of sleep reports: in every period the hypnogram module runs first and its epoch
// grid becomes the period of the other modules, which all run even when one of them fails.
#pragma once

#include <cstdint>

#include "viewer/reports/framework/EDFplusAnalysisXMLReportGenerator.h"

namespace quorvel {

class TEDFplusSleepAnalysisXMLReportGenerator : public TCustomEDFplusAnalysisXMLReportGenerator {
 public:
  // The first hypnogram module of the list runs first (whatever its WholeRecording) and, when it succeeds,
  // narrows the period to its grid; the sleep modules are given it. Every other module runs in list order; one
  // that fails is logged ("Calculation error (Module %s)", category 8) and makes the result false. An
  // exception ends the period's loop, is logged and gives false.
  bool DoAnalysis(int32_t PeriodIndex, long double Start, long double End) override;
};

}  // namespace quorvel

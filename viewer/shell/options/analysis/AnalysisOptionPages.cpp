// The registration of the Analysis pages.
#include "viewer/shell/options/analysis/AnalysisOptionPages.h"

#include <memory>

#include "viewer/shell/options/AvailableOptionPages.h"
#include "viewer/shell/options/analysis/FrmOptionsAnalysisAutomaticPosition.h"
#include "viewer/shell/options/analysis/FrmOptionsAnalysisGeneral.h"
#include "viewer/shell/options/analysis/FrmOptionsAnalysisUsers.h"
#include "viewer/shell/options/analysis/FrmOptionsAutomaticLMAnalysis.h"
#include "viewer/shell/options/analysis/FrmOptionsAutomaticRespiratoryAnalysis.h"
#include "viewer/shell/options/analysis/FrmOptionsManualAnalysisSleep.h"

namespace quorvel {

namespace {

// Fills the list of option pages with the entries of one category. Each entry pairs a class name
// with a factory that makes the page for the dialog it is given, so registering builds no page and
// no widget yet.
template <class TPage>
TOptionPageClass AnalysisPageClass(const char* Name) {
  // The lambda captures nothing: the page type is fixed by the template argument, so every
  // instantiation has its own factory.
  return {Name, [](TFrmOptions& Dialog) { return std::make_unique<TPage>(Dialog); }};
}

}  // namespace

void RegisterAnalysisOptionPages(TAvailableOptionPagesList& List) {
  // The text repeats the template argument by hand and the compiler does not compare the two, so a
  // renamed page class needs both changed.
  List.Add(AnalysisPageClass<TFrmOptionsAnalysisGeneral>("TFrmOptionsAnalysisGeneral"));
  List.Add(AnalysisPageClass<TFrmOptionsAnalysisUsers>("TFrmOptionsAnalysisUsers"));
  List.Add(AnalysisPageClass<TFrmOptionsManualAnalysisSleep>("TFrmOptionsManualAnalysisSleep"));
  List.Add(AnalysisPageClass<TFrmOptionsAutomaticRespiratoryAnalysis>("TFrmOptionsAutomaticRespiratoryAnalysis"));
  List.Add(AnalysisPageClass<TFrmOptionsAutomaticLMAnalysis>("TFrmOptionsAutomaticLMAnalysis"));
  List.Add(AnalysisPageClass<TFrmOptionsAnalysisAutomaticPosition>("TFrmOptionsAnalysisAutomaticPosition"));
}

}  // namespace quorvel

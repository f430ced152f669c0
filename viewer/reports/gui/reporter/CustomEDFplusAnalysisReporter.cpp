// The reporter's steps that do not depend on the report layer.
#include "viewer/reports/gui/reporter/CustomEDFplusAnalysisReporter.h"

#include "foundation/log/ApplicationLog.h"

namespace quorvel {

// Runs a report's steps in a fixed order for the reporters derived from it. Preview and Print
// refuse unless a generator is set and has run. The two variable updates stop at the first failing
// step, so PrepareDataSets works on answers that passed their check.
TCustomEDFplusAnalysisReporter::TCustomEDFplusAnalysisReporter(TCustomEDFplusAnalysisXMLReportGenerator* Generator)
    : FFormatSettings(LocaleFormatSettings(EnglishLCID)), FXMLReportGenerator(Generator) {}

TCustomEDFplusAnalysisReporter::~TCustomEDFplusAnalysisReporter() {
  // Frees the generator held at this moment; SetXMLReportGenerator swaps the pointer without
  // freeing the earlier one, which stays with the caller.
  if (FOwnsGenerator) delete FXMLReportGenerator;
}

bool TCustomEDFplusAnalysisReporter::Preview() {
  if (FXMLReportGenerator == nullptr || !FXMLReportGenerator->HasRun()) return false;
  return DoPreview();
}

bool TCustomEDFplusAnalysisReporter::Print() {
  if (FXMLReportGenerator == nullptr || !FXMLReportGenerator->HasRun()) return false;
  return DoPrint();
}

bool TCustomEDFplusAnalysisReporter::DoSetAvailableVariables() {
  const auto Trace =
      ApplicationLog().TraceMethod("TCustomEDFplusAnalysisReporter.DoSetAvailableVariables", lcMethodTrace);
  bool Result = FXMLReportGenerator != nullptr && FXMLReportGenerator->WriteResultsAndValidate();
  ApplicationLog().LogBoolean(Result, "Temporary result", lcProgress);
  if (Result) Result = PrepareDataSets();
  ApplicationLog().LogBoolean(Result, "Result", lcProgress);
  return Result;
}

bool TCustomEDFplusAnalysisReporter::DoUpdateVariables() {
  return FXMLReportGenerator != nullptr && FXMLReportGenerator->WriteXMLAndValidate() && PrepareDataSets();
}

}  // namespace quorvel

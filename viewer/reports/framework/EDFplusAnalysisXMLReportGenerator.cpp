// Running the report modules period by period and writing the answers document.
#include "viewer/reports/framework/EDFplusAnalysisXMLReportGenerator.h"

#include <exception>
#include <utility>

#include "foundation/log/ApplicationLog.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "viewer/reports/framework/AnswersDocument.h"

namespace quorvel {

TCustomEDFplusAnalysisXMLReportGenerator::TCustomEDFplusAnalysisXMLReportGenerator()
    : FDocument(std::make_unique<TXMLTree>()) {
  SetModuleListClass([] { return std::make_unique<TCustomEDFplusAnalysisModuleList>(); });
}

void TCustomEDFplusAnalysisXMLReportGenerator::SetModuleListClass(TModuleListFactory Factory) {
  FModuleList.reset();
  FModuleListClass = std::move(Factory);
  FModuleList = FModuleListClass();
  FModuleList->SetDocument(FDocument.get());
  FHasRun = false;
}

int32_t TCustomEDFplusAnalysisXMLReportGenerator::PeriodCount() const {
  return FSplitPoints.empty() ? 1 : static_cast<int32_t>(FSplitPoints.size()) + 2;
}

void TCustomEDFplusAnalysisXMLReportGenerator::GetPeriod(int32_t Index, long double& Start, long double& End) const {
  const auto N = static_cast<int32_t>(FSplitPoints.size());
  const auto Split = [this](int32_t I) { return FSplitPoints[static_cast<size_t>(I - 1)]; };
  Start = Index <= 1 ? FReportStart : Split(Index - 1);
  End = Index == 0 || Index == N + 1 ? FReportEnd : Split(Index);
}

void TCustomEDFplusAnalysisXMLReportGenerator::FindSplitPoints() {
  FSplitPoints.clear();
  TCustomEDFplusAnnotationList* Annotations = AnnotationListOfFile(FModuleList->EDFFile());
  if (Annotations == nullptr) return;
  TEDFplusAnnotationListIterator It;
  It.SetList(Annotations);
  It.SetFilter(TEDFplusSplitReportAnnotations::Class().RegExpr());
  It.SetStartTime(FReportStart);
  It.SetEndTime(FReportEnd);
  for (bool Found = It.First(); Found; Found = It.Next()) FSplitPoints.push_back(It.Current()->Onset());
}

bool TCustomEDFplusAnalysisXMLReportGenerator::Run(long double Start, long double End) {
  FHasRun = false;
  FReportStart = Start;
  FReportEnd = End;
  if (!(End - Start > 0)) return false;
  FDocument->Clear();
  FindSplitPoints();
  return Execute();
}

bool TCustomEDFplusAnalysisXMLReportGenerator::Execute() {
  bool Result = true;
  try {
    for (int32_t I = 0; Result && I < PeriodCount(); ++I) {
      long double Start = 0;
      long double End = 0;
      GetPeriod(I, Start, End);
      for (int32_t M = 0; M < FModuleList->Count(); ++M) FModuleList->Items(M)->SetPeriodIndex(I);
      Result = DoAnalysis(I, Start, End);
      if (Result) Result = WriteXML();
    }
  } catch (const std::exception& E) {
    ApplicationLog().LogException(E);
    Result = false;
  }
  FHasRun = Result;
  return Result;
}

bool TCustomEDFplusAnalysisXMLReportGenerator::DoAnalysis(int32_t PeriodIndex, long double Start, long double End) {
  bool Result = true;
  try {
    for (int32_t M = 0; Result && M < FModuleList->Count(); ++M) {
      TCustomEDFplusAnalysisModule* Module = FModuleList->Items(M);
      if (Module->WholeRecording() && PeriodIndex != 0) continue;
      Result = Module->SetPeriodAndExecute(Start, End);
    }
  } catch (const std::exception& E) {
    ApplicationLog().LogException(E);
    Result = false;
  }
  return Result;
}

void TCustomEDFplusAnalysisXMLReportGenerator::Clear() {
  FHasRun = false;
  for (int32_t M = 0; M < FModuleList->Count(); ++M) FModuleList->Items(M)->Clear();
}

bool TCustomEDFplusAnalysisXMLReportGenerator::WriteXML() {
  bool Result = true;
  for (int32_t M = 0; Result && M < FModuleList->Count(); ++M) Result = FModuleList->Items(M)->WriteXML();
  return Result;
}

bool TCustomEDFplusAnalysisXMLReportGenerator::WriteResults() {
  bool Result = true;
  for (int32_t M = 0; Result && M < FModuleList->Count(); ++M) Result = FModuleList->Items(M)->WriteResults();
  return Result;
}

bool TCustomEDFplusAnalysisXMLReportGenerator::WriteXMLAndValidate() {
  return WriteXML() && ValidateAnswersDocument(FDocument.get());
}

bool TCustomEDFplusAnalysisXMLReportGenerator::WriteResultsAndValidate() {
  return WriteResults() && ValidateAnswersDocument(FDocument.get());
}

}  // namespace quorvel

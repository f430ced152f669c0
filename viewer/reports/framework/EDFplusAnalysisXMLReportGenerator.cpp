// Running the report modules period by period and writing the answers document.
#include "viewer/reports/framework/EDFplusAnalysisXMLReportGenerator.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "foundation/Persistent.h"
#include "foundation/log/ApplicationLog.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "viewer/reports/framework/AnswersDocument.h"

namespace quorvel {

// Drives a report run and words its failures. Run trims the requested period to the recordings,
// empties the document, finds the split points and hands over to Execute, which computes the
// modules with DoAnalysis and writes them with WriteXML for one period after another. The first
// false result or exception ends the run and leaves its cause in FFailures. GetPeriod derives the
// periods from the report bounds and split points that Run stores, so Execute relies on Run having
// set them.
std::string ModuleFailureText(const TEDFplusAnalysisModuleBase& Module, const std::string& Reason) {
  std::string Text = Module.PartName() + " could not be computed";
  if (!Reason.empty()) Text += ": " + Reason;
  return Text;
}

std::string ModuleFailureLogText(const TEDFplusAnalysisModuleBase& Module) {
  std::string Text = "Calculation error (Module " + ObjectClassName(&Module) + ")";
  if (!Module.ErrorText().empty()) Text += ": " + Module.ErrorText();
  return Text;
}

std::string ModuleFailureText(const TEDFplusAnalysisModuleBase& Module) {
  return ModuleFailureText(Module, Module.ErrorText());
}

TCustomEDFplusAnalysisXMLReportGenerator::TCustomEDFplusAnalysisXMLReportGenerator()
    : FDocument(std::make_unique<TXMLTree>()) {
  // The document already exists here, as it must, because SetModuleListClass hands its address to
  // the new list.
  SetModuleListClass([] { return std::make_unique<TCustomEDFplusAnalysisModuleList>(); });
}

void TCustomEDFplusAnalysisXMLReportGenerator::SetModuleListClass(TModuleListFactory Factory) {
  // The old modules go before the factory runs. The files list, annotation file and scored
  // recording of the old list are not carried over, so the caller sets them again.
  FModuleList.reset();
  FModuleListClass = std::move(Factory);
  FModuleList = FModuleListClass();
  FModuleList->SetDocument(FDocument.get());
  FHasRun = false;
}

int32_t TCustomEDFplusAnalysisXMLReportGenerator::PeriodCount() const {
  return FSplitPoints.empty() ? 1 : static_cast<int32_t>(FSplitPoints.size()) + 2;
}

// With a report from 0 to 400 and splits at 100 and 250, N is 2 and the periods are 0: 0 to 400,
// 1: 0 to 100, 2: 100 to 250 and 3: 250 to 400. Split counts from 1, so Split(Index) is the end of
// period Index.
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
  It.SetFilter(TEDFplusSplitReportAnnotations::Class().AnyCaseRegExpr());
  It.SetStartTime(FReportStart);
  It.SetEndTime(FReportEnd);
  // GetPeriod takes neighbouring entries as start and end, so it depends on the iterator giving
  // the onsets in ascending order.
  for (bool Found = It.First(); Found; Found = It.Next()) FSplitPoints.push_back(It.Current()->Onset());
}

std::string TCustomEDFplusAnalysisXMLReportGenerator::FailureText(const std::string& Separator) const {
  std::string Text;
  for (const std::string& Failure : FFailures) Text += (Text.empty() ? "" : Separator) + Failure;
  return Text;
}

void TCustomEDFplusAnalysisXMLReportGenerator::AddNote(const std::string& Text) {
  // A note repeated by several modules or periods is kept once, at its first place.
  if (!Text.empty() && std::find(FNotes.begin(), FNotes.end(), Text) == FNotes.end()) FNotes.push_back(Text);
}

bool TCustomEDFplusAnalysisXMLReportGenerator::Run(long double Start, long double End) {
  FHasRun = false;
  FFailures.clear();
  FNotes.clear();
  FAnalysedStart = FAnalysedEnd = std::numeric_limits<long double>::quiet_NaN();
  // Written as a negated comparison so that a NaN bound is refused too.
  if (!(End - Start > 0)) {
    FReportStart = Start;
    FReportEnd = End;
    AddFailure("The report period must end after it starts");
    return false;
  }
  HoldToRecordings(Start, End);
  FReportStart = Start;
  FReportEnd = End;
  // Trimming can turn the period round: 100 to 200 against recordings from 300 to 900 becomes 300
  // to 200.
  if (!(End - Start > 0)) {
    AddFailure("The report period lies outside the recordings");
    return false;
  }
  FDocument->Clear();
  // The index holds nodes of the document just cleared, so it must go before a module looks up a
  // category.
  FModuleList->ForgetAnswerIndex();
  // Needs FReportStart and FReportEnd, which limit the search.
  FindSplitPoints();
  return Execute();
}

void TCustomEDFplusAnalysisXMLReportGenerator::HoldToRecordings(long double& Start, long double& End) const {
  // A period picked in whole seconds starts before the first sample of a recording that starts at a fraction of
  // one (and ends after the last of one that ends at a fraction); what lies outside the recordings was never
  // recorded and is not reported.
  if (long double First = 0, Last = 0; RecordedSpanOf(FModuleList->FilesList(), FModuleList->EDFFile(), First, Last)) {
    Start = std::max(Start, First);
    End = std::min(End, Last);
  }
}

bool TCustomEDFplusAnalysisXMLReportGenerator::Execute() {
  bool Result = true;
  try {
    // PeriodCount is asked again each turn because DoAnalysis of period 0 may replace the split
    // points.
    for (int32_t I = 0; Result && I < PeriodCount(); ++I) {
      long double Start = 0;
      long double End = 0;
      GetPeriod(I, Start, End);
      // All modules get the new index before the first one runs, so that IndexOfClass finds
      // modules of the current period whatever their order.
      for (int32_t M = 0; M < FModuleList->Count(); ++M) FModuleList->Items(M)->SetPeriodIndex(I);
      Result = DoAnalysis(I, Start, End);
      if (Result) {
        Result = WriteXML();
        if (!Result) AddFailure(WriteFailureText());
      }
    }
  } catch (const std::exception& E) {
    // The base DoAnalysis handles exceptions of its modules itself; this also catches those raised
    // while writing.
    ApplicationLog().LogException(E);
    AddFailure(E.what());
    Result = false;
  }
  FHasRun = Result;
  return Result;
}

std::string TCustomEDFplusAnalysisXMLReportGenerator::WriteFailureText() const {
  // Every module that ran cleared its error text, so one that has a text now failed while writing (a refused
  // export).
  std::string Text = "The answers of the report could not be written";
  for (int32_t M = 0; M < FModuleList->Count(); ++M)
    if (const std::string& Reason = FModuleList->Items(M)->ErrorText(); !Reason.empty()) {
      Text += ": ";
      Text += Reason;
      break;
    }
  return Text;
}

bool TCustomEDFplusAnalysisXMLReportGenerator::DoAnalysis(int32_t PeriodIndex, long double Start, long double End) {
  // Split periods leave the analysed span alone. An override that passes a narrowed span to this
  // method has that span recorded.
  if (PeriodIndex == 0) SetAnalysedPeriod(Start, End);
  bool Result = true;
  // Declared outside the try block so that the handler can name the module that raised the
  // exception.
  const TCustomEDFplusAnalysisModule* Running = nullptr;
  try {
    for (int32_t M = 0; Result && M < FModuleList->Count(); ++M) {
      TCustomEDFplusAnalysisModule* Module = FModuleList->Items(M);
      // Such a module runs in period 0 only, though WriteXML still calls it in every period.
      if (Module->WholeRecording() && PeriodIndex != 0) continue;
      Running = Module;
      Result = Module->SetPeriodAndExecute(Start, End);
      if (!Result) AddFailure(ModuleFailureText(*Module));
    }
  } catch (const std::exception& E) {
    ApplicationLog().LogException(E);
    AddFailure(Running != nullptr ? ModuleFailureText(*Running, E.what()) : std::string(E.what()));
    Result = false;
  }
  return Result;
}

void TCustomEDFplusAnalysisXMLReportGenerator::Clear() {
  FHasRun = false;
  // The document, split points and failures stay as they are until the next Run.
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
  // The schema check is skipped when a module fails to write, since the document is then
  // incomplete.
  return WriteXML() && ValidateAnswersDocument(FDocument.get());
}

bool TCustomEDFplusAnalysisXMLReportGenerator::WriteResultsAndValidate() {
  return WriteResults() && ValidateAnswersDocument(FDocument.get());
}

}  // namespace quorvel

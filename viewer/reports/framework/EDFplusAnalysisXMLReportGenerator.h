// The report XML generator: owns the module list and the answers document, runs every module over the report
// period and over each split period that split-report annotations cut out of it, writes the answers and checks
// the document against its schema. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/DynamicArray.h"
#include "foundation/Root.h"
#include "foundation/xml/XMLTree.h"
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"

namespace quorvel {

// Why a module failed, as the user reads it: its PartName and "could not be computed", followed by ": " and the
// reason when there is one (the module's ErrorText, or the message of an exception it raised).
std::string ModuleFailureText(const TEDFplusAnalysisModuleBase& Module, const std::string& Reason);
std::string ModuleFailureText(const TEDFplusAnalysisModuleBase& Module);
// The same for the log, which names the module's class: "Calculation error (Module <class>)" and the reason.
std::string ModuleFailureLogText(const TEDFplusAnalysisModuleBase& Module);

// Periods, numbered by the modules' PeriodIndex, with split points s1 ... sn: 0 is the report period; 1 runs
// from the report start to s1, i (2 <= i <= n) from s(i-1) to s(i), n + 1 from s(n) to the report end. Without
// split points only period 0 runs.
class TCustomEDFplusAnalysisXMLReportGenerator : public TObject {
 public:
  // Makes the module list (the "class" of the list).
  using TModuleListFactory = std::function<std::unique_ptr<TCustomEDFplusAnalysisModuleList>()>;

  // An empty document and a list of class TCustomEDFplusAnalysisModuleList.
  TCustomEDFplusAnalysisXMLReportGenerator();
  ~TCustomEDFplusAnalysisXMLReportGenerator() override = default;
  TCustomEDFplusAnalysisXMLReportGenerator(const TCustomEDFplusAnalysisXMLReportGenerator&) = delete;
  TCustomEDFplusAnalysisXMLReportGenerator& operator=(const TCustomEDFplusAnalysisXMLReportGenerator&) = delete;

  // The last run completed successfully.
  bool HasRun() const { return FHasRun; }
  // Why the last run failed, one entry per cause in the order met (ModuleFailureText of a module that failed, the
  // message of an exception, an empty period); empty after a successful run.
  const std::vector<std::string>& Failures() const { return FFailures; }
  // The failures joined with Separator.
  std::string FailureText(const std::string& Separator) const;
  // What the last run notes about the data it read, said once each (where overlapping sleep stages were read as
  // the later one), in the order met.
  const std::vector<std::string>& Notes() const { return FNotes; }
  TCustomEDFplusAnalysisModuleList& ModuleList() { return *FModuleList; }
  // Frees the present list with its modules, makes a new one, gives it the document; HasRun := false.
  void SetModuleListClass(TModuleListFactory Factory);
  // Onsets of the split-report annotations of the report period, in iterator order.
  const TDynExtendedArray& SplitPoints() const { return FSplitPoints; }
  // The report period of the last Run, held to the recorded period (RecordedSpanOf) when that is known.
  long double ReportEnd() const { return FReportEnd; }
  long double ReportStart() const { return FReportStart; }
  // The span the modules ran over in period 0 of the last run: the report period, or what a generator made of it
  // (the sleep report's epochs); NaN before a run.
  long double AnalysedStart() const { return FAnalysedStart; }
  long double AnalysedEnd() const { return FAnalysedEnd; }
  TXMLTree& Document() { return *FDocument; }

  void SetFilesList(TEDFFilesList* FilesList) { FModuleList->SetFilesList(FilesList); }
  void SetEDFFile(TCustomBaseEDFFile* EDFFile) { FModuleList->SetEDFFile(EDFFile); }
  TEDFFilesList* GetFilesList() const { return FModuleList ? FModuleList->FilesList() : nullptr; }
  TCustomBaseEDFFile* GetEDFFile() const { return FModuleList ? FModuleList->EDFFile() : nullptr; }

  // Runs the report over [Start, End] (seconds from the annotation file start), held to the recorded period when
  // that is known: a report never reaches outside its recordings. False without touching the document when the
  // period is empty or reversed, or lies outside the recordings; otherwise the document is rebuilt from nothing, the
  // split points are found and Execute runs. Failures are collected anew.
  bool Run(long double Start, long double End);
  // Start and End (seconds from the annotation file start) held to the recorded period as Run holds them, when
  // that is known: the period a report over them covers.
  void HoldToRecordings(long double& Start, long double& End) const;
  // Every period while the result is true: DoAnalysis, then WriteXML. HasRun := the result.
  virtual bool Execute();
  // Runs the modules over one period; the base stops at the first module that fails. A module that fails, or an
  // exception, adds its failure.
  virtual bool DoAnalysis(int32_t PeriodIndex, long double Start, long double End);
  // HasRun := false, and every module's configuration is cleared.
  virtual void Clear();
  // HasRun := false and nothing else: the modules keep their configuration (the report's title, the scorer's
  // name, imported answers), and the next Run rebuilds the document from nothing.
  void ResetRun() { FHasRun = false; }
  // Every module's WriteXML (WriteResults) in list order while the results are true.
  virtual bool WriteXML();
  virtual bool WriteResults();
  // WriteXML (WriteResults), then, when it succeeded, the schema check of the document.
  bool WriteXMLAndValidate();
  bool WriteResultsAndValidate();

  // The number of periods (1 without split points, else n + 2) and the span of period Index.
  int32_t PeriodCount() const;
  void GetPeriod(int32_t Index, long double& Start, long double& End) const;

 protected:
  void AddFailure(const std::string& Text) { FFailures.push_back(Text); }
  void SetAnalysedPeriod(long double Start, long double End) {
    FAnalysedStart = Start;
    FAnalysedEnd = End;
  }
  // Adds Text to the notes unless it is empty or there already.
  void AddNote(const std::string& Text);
  // Replaces the split points of the run (a generator that finds, after the report period's run, that some of them
  // cut no period of their own); the periods that follow are those of the new points.
  void SetSplitPoints(TDynExtendedArray Points) { FSplitPoints = std::move(Points); }

 private:
  void FindSplitPoints();
  // "The answers of the report could not be written", with the reason of the module that failed to write.
  std::string WriteFailureText() const;

  bool FHasRun = false;
  std::vector<std::string> FFailures;
  std::vector<std::string> FNotes;
  // Declared before the list, which goes first: its modules point at the document.
  std::unique_ptr<TXMLTree> FDocument;
  std::unique_ptr<TCustomEDFplusAnalysisModuleList> FModuleList;
  TModuleListFactory FModuleListClass;
  TDynExtendedArray FSplitPoints;
  long double FReportEnd = 0;
  long double FReportStart = 0;
  long double FAnalysedStart = std::numeric_limits<long double>::quiet_NaN();
  long double FAnalysedEnd = std::numeric_limits<long double>::quiet_NaN();
};

}  // namespace quorvel

// The reporter on our report layer: every answer becomes a report variable, every module that offers a table a
// user data set of the report, the split periods the table "SplitAnalysis", and the eight template functions
// are registered; the report is then designed, prepared, previewed, printed or exported through the layer.
// GUI thread only.
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "foundation/FileOperations.h"
#include "foundation/xml/XMLTree.h"
#include "report/engine/PreparedReport.h"
#include "report/model/Report.h"
#include "viewer/reports/gui/reporter/CustomEDFplusAnalysisReporter.h"

class QPrinter;
class QWidget;

namespace quorvel {

class TReportDataSetLink;

class TEDFplusAnalysisReporter_FastReport : public TCustomEDFplusAnalysisReporter {
 public:
  // The base, the table "SplitAnalysis", the report (nulls not converted, DoBeforePrint as its before-print
  // hook, DoGetValue for names it does not know), CompactMode := true, the functions registered.
  explicit TEDFplusAnalysisReporter_FastReport(TCustomEDFplusAnalysisXMLReportGenerator* Generator);
  // Frees the report when OwnsReport, then the table; modules no longer point at the report's data sets.
  ~TEDFplusAnalysisReporter_FastReport() override;

  TReport& Report() { return *FReport; }
  TReportTableDataSet& SplitAnalysisDataSet() { return *FSplitAnalysisDataSet; }
  const TPreparedReport& PreparedReport() const { return FPrepared; }
  bool OwnsReport() const { return FOwnsReport; }
  void SetOwnsReport(bool Value) { FOwnsReport = Value; }
  // The error of the last preparation or output that failed.
  const std::string& LastError() const { return FLastError; }
  // The user stopped the last preparation (LastError is then ReportPreparationCancelled): nothing to report.
  bool PreparationCancelled() const { return FPreparationCancelled; }
  // What the report is made from (its template, the templates listed beside it): a print into a file never
  // replaces one of them, nor a file open in the program or one of the program's own files (PrintPages).
  void SetOutputInputs(TProtectedFiles Inputs) { FOutputInputs = std::move(Inputs); }
  const TProtectedFiles& OutputInputs() const { return FOutputInputs; }
  // Prints the prepared report: PrintFunction when set, else on the printer chosen (ChoosePrinter, else the print
  // dialog over Parent) with OutputInputs. False with Error when it did not print (Error empty when the user
  // cancelled).
  bool PrintPrepared(QWidget* Parent, std::string& Error);

  // How the preview window is shown (exec() when empty), how a prepared report is printed (PrintPrepared when
  // empty), how the printer is chosen (the print dialog when empty; tests choose as a user would, a file to print
  // into too) and the designer (none yet: design then fails); tests and the report dialog set them.
  std::function<int(QDialog&)> ShowModal;
  std::function<bool(const TPreparedReport&, std::string&)> PrintFunction;
  std::function<bool(QPrinter&)> ChoosePrinter;
  std::function<bool(TReport&)> Designer;
  // The clock of the preparation's progress window (a steady clock when empty); tests give their own.
  std::function<double()> ProgressClock;

  // The user data sets emptied, the module tables offered, "SplitAnalysis" rebuilt; true.
  bool PrepareDataSets() override;
  bool DoSetAvailableVariables() override;
  bool DoUpdateVariables() override;
  bool DoDesign() override;
  // False without an export filter or a prepared report.
  bool DoExport() override;
  bool DoPreview() override;
  bool DoPrint() override;

  virtual void RegisterFunctions();
  // A name that is no variable and no text or reference gives 'Missing variable "%s"'.
  virtual void DoGetValue(const std::string& VarName, TVariant& Value);
  // Prepares the report under a progress window (shown after a second) whose Cancel stops it.
  virtual bool DoPrepareReport(bool ClearLastReport);
  // Nothing here: the sleep report fills its pictures.
  virtual void DoBeforePrint(TReportObject& Object);
  virtual bool DoNewReport();
  bool NewReport() { return DoNewReport(); }

  // The split-period field name of an answer: its Id without the date, "Duration" shortened to "Dur" and then
  // "Percentage" to "Perc" while the name has 32 characters or more.
  static std::string SplitFieldName(const std::string& Id);

 protected:
  bool SetVariablesFromAnswers();
  void ResetUserDataSets();
  void CreateModuleDataSets();
  void CreateSplitAnalysisDataSet();
  bool CallUserFunction(const std::string& MethodName, const std::vector<TVariant>& Params, TVariant& Result);

 private:
  void DoCreateSplitAnalysisDatabase(TXMLTree& Document);
  void SplitAnalysisDatabaseAddData(TXMLTree& Document);

  std::unique_ptr<TReportTableDataSet> FSplitAnalysisDataSet;
  bool FOwnsReport = true;
  TReport* FReport;
  TPreparedReport FPrepared;
  std::string FLastError;
  bool FPreparationCancelled = false;
  TProtectedFiles FOutputInputs;
  std::map<std::string, std::unique_ptr<TReportDataSetLink>> FDataSetLinks;
};

}  // namespace quorvel

// The report modules' bases: TEDFplusAnalysisModuleBase (the period, the annotation iterator, the options) and
// TCustomEDFplusAnalysisModule (the module's table and the writing of its answers into the answers document).
// A module looks at the annotations of one EDF+ annotation file over a period, computes its values and writes
// them as answers; the report XML generator (EDFplusAnalysisXMLReportGenerator.h) runs the modules period by
// period. GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/NumberFormat.h"
#include "foundation/Persistent.h"
#include "foundation/Variant.h"
#include "foundation/xml/XMLTree.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "viewer/reports/framework/NameValueLines.h"
#include "viewer/reports/framework/ReportDataSet.h"

namespace quorvel {

class TCustomBaseEDFFile;
class TCustomEDFplusAnalysisModuleList;
class TEDFFilesList;

// The period, the iterator and the life cycle of a module. Seconds count from the start of the annotation
// file. The module owns its iterator and options; the files list, the annotation file and the module list
// belong to others.
class TEDFplusAnalysisModuleBase : public TPersistent {
 public:
  explicit TEDFplusAnalysisModuleBase(TCustomEDFplusAnalysisModuleList* ModuleList);
  ~TEDFplusAnalysisModuleBase() override = default;
  TEDFplusAnalysisModuleBase(const TEDFplusAnalysisModuleBase&) = delete;
  TEDFplusAnalysisModuleBase& operator=(const TEDFplusAnalysisModuleBase&) = delete;

  // The module analyses the span of all annotations of the file instead of its period, and the generator
  // skips it in split periods.
  bool WholeRecording() const { return FWholeRecording; }
  void SetWholeRecording(bool Value) { FWholeRecording = Value; }
  // 0 while the whole report period is analysed, i while split period i is; selects the value attribute.
  int32_t PeriodIndex() const { return FPeriodIndex; }
  void SetPeriodIndex(int32_t Value) { FPeriodIndex = Value; }
  TEDFplusAnnotationListIterator& Iterator() { return FIterator; }
  const TEDFplusAnnotationListIterator& Iterator() const { return FIterator; }
  // Options that other modules read about this module.
  TNameValueLines& Options() { return FOptions; }
  const TNameValueLines& Options() const { return FOptions; }
  // Answers are written only while PeriodIndex is 0.
  bool WholePeriodOnly() const { return FWholePeriodOnly; }
  void SetWholePeriodOnly(bool Value) { FWholePeriodOnly = Value; }
  // The module was added for the current annotation file.
  bool FromAnnotationFile() const { return FFromAnnotationFile; }
  void SetFromAnnotationFile(bool Value) { FFromAnnotationFile = Value; }
  TEDFFilesList* FilesList() const { return FFilesList; }
  TCustomBaseEDFFile* EDFFile() const { return FEDFFile; }
  // The annotation list of the annotation file; nullptr when there is no EDF+ file.
  TCustomEDFplusAnnotationList* AnnotationList() const;
  // Why the last run failed: the failure text of the module's own checks, or the message of the exception that
  // ended it. Emptied when a run starts (SetPeriodAndExecute, ExecuteOverAllAnnotations).
  const std::string& ErrorText() const { return FErrorText; }
  const std::string& Name() const { return FName; }
  // What the module computes, in the user's words, for the messages that say it failed ("The sleep stages").
  virtual std::string PartName() const { return "A part of the report"; }
  TCustomEDFplusAnalysisModuleList* ModuleList() const { return FModuleList; }
  long double PeriodStart() const { return FPeriodStart; }
  long double PeriodEnd() const { return FPeriodEnd; }

  // Analyses the current period. The base sets the iterator to the period and clears the results; an
  // exception is logged, becomes the ErrorText and gives false. Modules call it first and stop when it fails.
  virtual bool Execute();
  // Clears the configuration the module was given (the base has none).
  virtual void Clear() {}
  // Resets the results before a period.
  virtual void ClearResults() = 0;
  // Adds name=description lines; true when it could.
  virtual bool GetParameterDescriptions(TNameValueLines& Lines);
  virtual bool WriteResults() = 0;
  virtual void SetFilesList(TEDFFilesList* FilesList) { FFilesList = FilesList; }
  // Stores the annotation file and points the iterator at its annotation list (none without an EDF+ file).
  virtual void SetEDFFile(TCustomBaseEDFFile* EDFFile);
  virtual void SetModuleList(TCustomEDFplusAnalysisModuleList* ModuleList) { FModuleList = ModuleList; }

  // PeriodStart, PeriodEnd and the iterator's span := Start, End; then Execute.
  bool SetPeriodAndExecute(long double Start, long double End);
  // Execute over the span from the first annotation onset to the latest annotation end.
  bool ExecuteOverAllAnnotations();
  // The iterator's span (NaN when the module has no annotation list).
  long double GetIteratorStart() const;
  long double GetIteratorEnd() const;
  // The recorded period of the module's files (RecordedSpanOf); false when it is not known.
  bool RecordedSpan(long double& Start, long double& End) const;

 protected:
  // Without WholeRecording the value goes to the iterator; with it, the span of all annotations does.
  void SetIteratorStart(long double Seconds);
  void SetIteratorEnd(long double Seconds);
  void SetName(const std::string& Value) { FName = Value; }
  void SetErrorText(const std::string& Value) { FErrorText = Value; }
  void SetPeriod(long double Start, long double End) {
    FPeriodStart = Start;
    FPeriodEnd = End;
  }

 private:
  bool FWholeRecording = false;
  int32_t FPeriodIndex = 0;
  TEDFplusAnnotationListIterator FIterator;
  TNameValueLines FOptions;
  bool FWholePeriodOnly = false;
  bool FFromAnnotationFile = false;
  TEDFFilesList* FFilesList = nullptr;
  TCustomBaseEDFFile* FEDFFile = nullptr;
  std::string FErrorText;
  std::string FName = "BaseAnalysis";
  TCustomEDFplusAnalysisModuleList* FModuleList;
  long double FPeriodEnd = 0;
  long double FPeriodStart = 0;
};

// The base of every concrete module: an optional report table and the answers it writes. The answers
// document and the data set belong to others.
class TCustomEDFplusAnalysisModule : public TEDFplusAnalysisModuleBase {
 public:
  explicit TCustomEDFplusAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // From another table module: the table's name, columns and row count, the annotation file, the iterator's
  // list and filter, HasTable. Anything else as the base.
  void Assign(const TPersistent& Source) override;
  void ClearResults() override { FRowCount = 0; }
  // WriteXML.
  bool WriteResults() override { return WriteXML(); }

  IReportDataSet* DataSet() const { return FDataSet; }
  void SetDataSet(IReportDataSet* Value) { FDataSet = Value; }
  int32_t RowCount() const { return FRowCount; }
  // Stores the count; a data set is told to run over that many rows.
  void SetRowCount(int32_t Count);
  const std::string& GetTableName() const { return FTableName; }
  void SetTableName(const std::string& Text) { FTableName = Text; }
  const std::vector<std::string>& Columns() const { return FColumns; }
  bool HasTable() const { return FHasTable; }
  TXMLTree* Document() const { return FDocument; }
  void SetDocument(TXMLTree* Document) { FDocument = Document; }

  // The value of the data set's current row in Column; the base gives Null.
  virtual void GetValue(const std::string& Column, TVariant& Value);
  // Writes the module's answers for the current period: the root, the "Report" answers and, in period 0,
  // the descriptions. False without a document or when the root is not "answers".
  virtual bool WriteXML();
  // The parameter descriptions as "string" answers of category "Descriptions" (period 0 only); always true.
  virtual bool WriteDescriptions();

  // --- Answer writing ---
  // The category element named Name (ignoring case) under the root "answers", appended when missing;
  // nullptr when the document has no "answers" element.
  TXMLNode FindOrAddCategory(const std::string& Name);
  // The answer element with Id (ignoring case) in Category, appended when missing; nullptr without category.
  TXMLNode FindOrAddAnswer(TXMLNode Category, const std::string& Id);
  std::string GetAnswerAttribute(TXMLNode Answer, const std::string& Name, const std::string& Default);
  void SetAnswerAttribute(TXMLNode Answer, const std::string& Name, const std::string& Text);
  // Writes Text as the answer's value of the current period ("Value", or "Value" + PeriodIndex). The type is
  // set when the answer has none, and replaced only in period 0: a split period whose value has another type
  // (a percentage written as integer 0 when a period has no events) must not retype the whole answer. Nothing
  // without a category, or in a split period of a WholePeriodOnly module.
  void SetAnswer(TXMLNode Category, const std::string& Id, const std::string& Text, const std::string& TypeText);
  void SetStringAnswer(TXMLNode Category, const std::string& Id, const std::string& Text);
  void SetIntegerAnswer(TXMLNode Category, const std::string& Id, int32_t Value);
  // "NAN" for NaN, else the number in the given form (English settings).
  void SetFloatAnswer(TXMLNode Category, const std::string& Id, long double Value, TFloatFormat Format,
                      int32_t Precision, int32_t Digits);
  // A TDateTime (days since 30 December 1899) in the general form with 18 digits.
  void SetDateTimeAnswer(TXMLNode Category, const std::string& Id, long double Value);

 protected:
  void SetHasTable(bool Value) { FHasTable = Value; }
  std::vector<std::string>& ColumnList() { return FColumns; }
  // The recording start of the annotation file (with its EDF+ start fraction) plus Seconds, as a TDateTime
  // in extended precision; NaN without a file or start.
  long double FileStartPlusSeconds(long double Seconds) const;
  // The annotation list start plus Seconds as a TDateTime in extended precision; 0 without a list or start.
  long double ListStartPlusSeconds(long double Seconds) const;
  // The date-time of Seconds on the time base of the module's periods and onsets: the annotation list's start
  // (the whole second before the first sample of an EDF+ file) plus Seconds; without a list, the file's start.
  long double PeriodDateTime(long double Seconds) const;

 private:
  IReportDataSet* FDataSet = nullptr;
  int32_t FRowCount = 0;
  std::string FTableName;
  std::vector<std::string> FColumns;
  bool FHasTable = false;
  TXMLTree* FDocument = nullptr;
};

// Seconds after a high-precision date-time as a TDateTime in extended precision (no rounding to
// milliseconds), as a report is given every instant it may print: the instant to the picosecond through
// ClockDateTimeOf, so that one at a half second prints the second its exact value rounds to (a microsecond or so
// off its exact value there). NaN for an empty Start.
long double HPDateTimePlusSecondsToDateTime(const IHPDateTime& Start, long double Seconds);

// The annotation list of an EDF+ file; nullptr for none or a plain EDF file.
TCustomEDFplusAnnotationList* AnnotationListOfFile(TCustomBaseEDFFile* File);

// The recorded period of a report in seconds on the time base of AnnotationFile's annotations (from its list's
// start): from the first sample of the files of Files (the recordings of the report) to the end of their last data
// record. Only files with ordinary signals hold samples: files of annotation signals alone (annotation files, with
// records of whatever duration) and files of records without duration are left out; without any file of samples in
// Files, that of the annotation file's own data records when it has samples. False when none gives a period of
// positive length or the annotation file has no list start.
bool RecordedSpanOf(TEDFFilesList* Files, TCustomBaseEDFFile* AnnotationFile, long double& Start, long double& End);

// The value attribute of a period: "Value" for period 0, "Value" + the index for split period i.
std::string AnswerValueAttributeName(int32_t PeriodIndex);

}  // namespace quorvel

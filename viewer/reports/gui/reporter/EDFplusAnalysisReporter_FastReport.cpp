// The reporter on our report layer: variables from the answers, the module tables and the split-period table as
// data sets of the report, and the report's preparation and output.
#include "viewer/reports/gui/reporter/EDFplusAnalysisReporter_FastReport.h"

#include <QApplication>
#include <QPrinter>
#include <cmath>

#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"
#include "foundation/Prompter.h"
#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicationLog.h"
#include "platform/report/FrmReportPreview.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/ReportPrepareProgress.h"
#include "report/engine/ReportEngine.h"
#include "viewer/reports/framework/AnswersDocument.h"
#include "viewer/reports/gui/reporter/ReporterFunctions.h"

namespace quorvel {

// A module's view of the report's user data set of its table. It finds the data set by name at every call, so a
// template loaded later (which replaces the data sets) never leaves the module with a dangling data set.
class TReportDataSetLink final : public IReportDataSet {
 public:
  TReportDataSetLink(TReport& Report, std::string Name) : FReport(Report), FName(std::move(Name)) {}
  // Without a user data set of that name the count is lost and RecNo reports 0.
  void SetRangeEndCount(int32_t Count) override {
    if (auto* DataSet = UserDataSet()) DataSet->SetRangeEndCount(Count);
  }
  int32_t RecNo() const override {
    const auto* DataSet = UserDataSet();
    return DataSet != nullptr ? DataSet->RecNo() : 0;
  }

 private:
  TReportUserDataSet* UserDataSet() const { return dynamic_cast<TReportUserDataSet*>(FReport.FindDataSet(FName)); }

  TReport& FReport;
  std::string FName;
};

namespace {

// The types of answers, in the order their index decides.
enum class TAnswerType { atString, atInteger, atFloat, atDateTime, atOther };

// An empty type counts as a string, which SetVariablesFromAnswers uses to turn an empty number
// into text. Unknown types come back as atOther for the caller to handle.
TAnswerType AnswerTypeOf(const std::string& Type) {
  if (Type.empty() || SameText(Type, "string")) return TAnswerType::atString;
  if (SameText(Type, "integer")) return TAnswerType::atInteger;
  if (SameText(Type, "float")) return TAnswerType::atFloat;
  if (SameText(Type, "datetime")) return TAnswerType::atDateTime;
  return TAnswerType::atOther;
}

// Doubles apostrophes inside the text: it's becomes 'it''s', and an empty text becomes two
// apostrophes.
std::string QuotedText(const std::string& Text) {
  std::string Result = "'";
  for (const char C : Text) {
    Result.push_back(C);
    if (C == '\'') Result.push_back('\'');
  }
  return Result + "'";
}

// Every occurrence of What in Text (ignoring case) replaced by With.
std::string ReplaceAllIgnoringCase(const std::string& Text, const std::string& What, const std::string& With) {
  // Positions found in the upper-case copy are used in Text, so UpperCase must keep the byte
  // length. What must not be empty, or Pos would not advance.
  const std::string Upper = UpperCase(Text);
  const std::string UpperWhat = UpperCase(What);
  std::string Result;
  size_t Pos = 0;
  for (size_t Found = Upper.find(UpperWhat); Found != std::string::npos; Found = Upper.find(UpperWhat, Pos)) {
    Result += Text.substr(Pos, Found - Pos) + With;
    // Continues behind the match in the source, so the inserted text is not searched again.
    Pos = Found + What.size();
  }
  return Result + Text.substr(Pos);
}

}  // namespace

// The two event handlers capture this reporter, so the destructor has to take them off a report
// that outlives it.
TEDFplusAnalysisReporter_FastReport::TEDFplusAnalysisReporter_FastReport(
    TCustomEDFplusAnalysisXMLReportGenerator* Generator)
    : TCustomEDFplusAnalysisReporter(Generator),
      FSplitAnalysisDataSet(std::make_unique<TReportTableDataSet>()),
      FReport(new TReport) {
  FSplitAnalysisDataSet->SetName("SplitAnalysis");
  FReport->SetOnBeforePrint([this](TReportObject& Object) { DoBeforePrint(Object); });
  FReport->SetOnGetValue([this](const std::string& VarName, TVariant& Value) { DoGetValue(VarName, Value); });
  FReport->SetConvertNulls(false);
  SetCompactMode(true);
  RegisterFunctions();
}

TEDFplusAnalysisReporter_FastReport::~TEDFplusAnalysisReporter_FastReport() {
  // A generator that outlives the reporter must not keep pointers to the links, which are freed
  // with FDataSetLinks after this body. Data sets that are not this reporter's links stay in
  // place.
  if (auto* Generator = XMLReportGenerator(); Generator != nullptr && !OwnsGenerator()) {
    TCustomEDFplusAnalysisModuleList& Modules = Generator->ModuleList();
    for (int32_t I = 0; I < Modules.Count(); ++I) {
      for (const auto& [Name, Link] : FDataSetLinks) {
        if (Modules.Items(I)->DataSet() == Link.get()) Modules.Items(I)->SetDataSet(nullptr);
      }
    }
  }
  if (FOwnsReport) {
    delete FReport;
  } else {
    FReport->SetOnBeforePrint(nullptr);
    FReport->SetOnGetValue(nullptr);
  }
}

// Resetting comes first so that a table missing from this run shows no rows of the last one;
// CreateModuleDataSets then sets the counts of the tables it finds.
bool TEDFplusAnalysisReporter_FastReport::PrepareDataSets() {
  TCustomEDFplusAnalysisReporter::PrepareDataSets();
  ResetUserDataSets();
  CreateModuleDataSets();
  CreateSplitAnalysisDataSet();
  return true;
}

bool TEDFplusAnalysisReporter_FastReport::DoSetAvailableVariables() {
  // Cleared before the steps run, so a failed run leaves no variables of the previous one behind;
  // they are filled again once the answers were checked and the data sets prepared.
  FReport->Variables().Clear();
  const bool Result = TCustomEDFplusAnalysisReporter::DoSetAvailableVariables();
  if (Result) SetVariablesFromAnswers();
  return Result;
}

bool TEDFplusAnalysisReporter_FastReport::DoUpdateVariables() {
  FReport->Variables().Clear();
  const bool Result = TCustomEDFplusAnalysisReporter::DoUpdateVariables();
  if (Result) SetVariablesFromAnswers();
  return Result;
}

bool TEDFplusAnalysisReporter_FastReport::SetVariablesFromAnswers() {
  TXMLTree& Document = XMLReportGenerator()->Document();
  TXMLNode Root = Document.GetDocumentElement();
  // A document without an answers root yields no variables and still counts as success.
  if (Root == nullptr || XMLNodeName(Root) != "answers") return true;
  for (TXMLNode Category = Document.GetFirstChild(Root, NODE_ELEMENT); Category != nullptr;
       Category = Document.GetNextSibling(Category, NODE_ELEMENT)) {
    if (XMLNodeName(Category) != "category") continue;
    const std::string CategoryName = Document.GetAttributeValue(Category, "Name", "");
    bool First = true;
    for (TXMLNode Answer = Document.GetFirstChild(Category, NODE_ELEMENT); Answer != nullptr;
         Answer = Document.GetNextSibling(Answer, NODE_ELEMENT)) {
      if (XMLNodeName(Answer) != "answer") continue;
      // The category is added with its first answer element, so one without answers does not
      // appear in the report.
      if (First) FReport->Variables().AddCategory(CategoryName);
      First = false;
      const std::string Name = StripAnswerIdDate(Document.GetAttributeValue(Answer, "Id", ""));
      std::string Type = Document.GetAttributeValue(Answer, "Type", "");
      const std::string Value = Document.GetAttributeValue(Answer, "Value", "");
      const TAnswerType Kind = AnswerTypeOf(Type);
      // An empty number or date becomes the quoted empty text instead of -1 or NaN: clearing Type
      // makes AnswerTypeOf return atString below.
      if (Value.empty() &&
          (Kind == TAnswerType::atInteger || Kind == TAnswerType::atFloat || Kind == TAnswerType::atDateTime)) {
        Type.clear();
      }
      TVariant Variable;
      switch (AnswerTypeOf(Type)) {
        case TAnswerType::atString: Variable = QuotedText(Value); break;
        case TAnswerType::atInteger: {
          int32_t Integer = 0;
          // Text that is no integer becomes -1; a float or date that cannot be read becomes NaN.
          Variable = TryStrToInt(Value, Integer) ? Integer : int32_t{-1};
          break;
        }
        case TAnswerType::atFloat:
        case TAnswerType::atDateTime: {
          double Number = 0;
          Variable = TryStrToFloat(Value, Number, EnglishFormatSettings()) ? Number : std::nan("");
          break;
        }
        // Goes on to the next answer, so an unknown type gives no variable.
        case TAnswerType::atOther: continue;
      }
      FReport->Variables().AddVariable(CategoryName, Name, Variable);
    }
  }
  return true;
}

void TEDFplusAnalysisReporter_FastReport::ResetUserDataSets() {
  // The data sets stay in the report, emptied, so that a template's references to them keep
  // working; other kinds are untouched.
  for (const auto& DataSet : FReport->DataSets()) {
    if (auto* User = dynamic_cast<TReportUserDataSet*>(DataSet.get())) User->SetRangeEndCount(0);
  }
}

void TEDFplusAnalysisReporter_FastReport::CreateModuleDataSets() {
  TCustomEDFplusAnalysisModuleList& Modules = XMLReportGenerator()->ModuleList();
  for (int32_t I = 0; I < Modules.Count(); ++I) {
    TCustomEDFplusAnalysisModule* Module = Modules.Items(I);
    if (!Module->HasTable()) continue;
    std::string Name = Module->GetTableName();
    // Blanks are taken out for the component name: a table "Sleep Stages" is looked up as
    // "SleepStages".
    std::erase(Name, ' ');
    TReportComponent* Component = FReport->FindComponent(Name);
    if (Component == nullptr) Component = &FReport->AddUserDataSet(Name);
    auto* DataSet = dynamic_cast<TReportUserDataSet*>(Component);
    if (DataSet == nullptr) {
      // A component of another kind carries the name: it is left alone and the module has no data set.
      Module->SetDataSet(nullptr);
      continue;
    }
    // The upper-case key makes names that differ in case share one link. An existing link is
    // reused, which keeps the pointers that modules hold valid.
    auto& Link = FDataSetLinks[UpperCase(Name)];
    if (Link == nullptr) Link = std::make_unique<TReportDataSetLink>(*FReport, Name);
    Module->SetDataSet(Link.get());
    DataSet->Fields() = Module->Columns();
    // The handler holds the bare module pointer, so the module must live as long as the report may
    // ask for values.
    DataSet->SetOnGetValue([Module](const std::string& Field, TVariant& Value) { Module->GetValue(Field, Value); });
    DataSet->SetRangeEndCount(Module->RowCount());
  }
}

// Shortens names of 32 characters or more step by step: TotalSleepDurationPercentageSupine (34)
// becomes TotalSleepDurPercentageSupine (29), so Percentage stays. A name can still be longer
// after both steps. Creating the columns and filling them both go through this function, so that
// their names agree.
std::string TEDFplusAnalysisReporter_FastReport::SplitFieldName(const std::string& Id) {
  std::string Name = StripAnswerIdDate(Id);
  if (Name.size() >= 32) Name = ReplaceAllIgnoringCase(Name, "Duration", "Dur");
  if (Name.size() >= 32) Name = ReplaceAllIgnoringCase(Name, "Percentage", "Perc");
  return Name;
}

void TEDFplusAnalysisReporter_FastReport::CreateSplitAnalysisDataSet() {
  auto& Log = ApplicationLog();
  const auto Trace = Log.TraceMethod("CreateSplitAnalysisDatabase", lcMethodTrace);
  {
    const auto ClearTrace = Log.TraceMethod("ClearSplitAnalysisDatabase", lcMethodTrace);
    FSplitAnalysisDataSet->Close();
    FSplitAnalysisDataSet->FieldDefs().clear();
  }
  TXMLTree& Document = XMLReportGenerator()->Document();
  DoCreateSplitAnalysisDatabase(Document);
  // A table whose creation failed stays closed and gets no rows, but is still attached to the
  // report below.
  if (FSplitAnalysisDataSet->Active()) SplitAnalysisDatabaseAddData(Document);
  Log.LogBoolean(FSplitAnalysisDataSet->Active(), "SplitAnalysisDatabase.Active", lcProgress);
  TReportComponent* Component = FReport->FindComponent("SplitAnalysis");
  if (Component == nullptr) Component = &FReport->AddDBDataSet("SplitAnalysis");
  // The report gets a bare pointer; the table stays owned by the reporter. A component of another
  // kind with this name is left as it is.
  if (auto* DataSet = dynamic_cast<TReportDBDataSet*>(Component)) DataSet->SetDataSet(FSplitAnalysisDataSet.get());
}

void TEDFplusAnalysisReporter_FastReport::DoCreateSplitAnalysisDatabase(TXMLTree& Document) {
  auto& Log = ApplicationLog();
  const auto Trace = Log.TraceMethod("DoCreateSplitAnalysisDatabase", lcMethodTrace);
  if (Document.GetDocumentElement() == nullptr) {
    Log.LogMessage("XML not assigned", lcProgress);
    return;
  }
  try {
    Log.LogValue(Document.GetXML(), "XML", lcProgress);
    // The XPath picks the parent of every Value1 attribute, so each answer with a value for the
    // first period makes a column.
    const TXMLNodeList Answers = Document.SelectNodes("//@Value1/..", nullptr);
    auto& Defs = FSplitAnalysisDataSet->FieldDefs();
    // Without such answers one placeholder column is defined, so the table is not created without
    // fields.
    if (Answers.empty()) Defs.push_back({"Empty", TReportFieldType::ftString, 1024});
    for (TXMLNode Answer : Answers) {
      const std::string Type = Document.GetAttributeValue(Answer, "Type", "");
      TReportFieldDef Def{SplitFieldName(Document.GetAttributeValue(Answer, "Id", "")), TReportFieldType::ftString, 0};
      switch (AnswerTypeOf(Type)) {
        case TAnswerType::atString: Def.Size = 1024; break;
        case TAnswerType::atInteger: Def.DataType = TReportFieldType::ftInteger; break;
        case TAnswerType::atFloat: Def.DataType = TReportFieldType::ftFloat; break;
        case TAnswerType::atDateTime: Def.DataType = TReportFieldType::ftDateTime; break;
        // One unknown type gives up the whole table, whereas SetVariablesFromAnswers merely skips
        // the answer.
        case TAnswerType::atOther: throw ENotImplemented("Unsuppported field type: " + Type);
      }
      Defs.push_back(Def);
    }
    FSplitAnalysisDataSet->CreateDataSet();
  } catch (const Exception& E) {
    // Closing keeps Active false, which tells CreateSplitAnalysisDataSet to add no rows.
    FSplitAnalysisDataSet->Close();
    Log.LogExceptionIn(E, this, "DoCreateSplitAnalysisDatabase", lcException);
  }
}

void TEDFplusAnalysisReporter_FastReport::SplitAnalysisDatabaseAddData(TXMLTree& Document) {
  const auto Trace = ApplicationLog().TraceMethod("SplitAnalysisDatabaseAddData", lcMethodTrace);
  // One row per period, counting up from 1 until no answer has the period's attribute. A gap ends
  // the table: with values for periods 1 and 3 only, one row results.
  for (int32_t Period = 1;; ++Period) {
    const std::string Attribute = AnswerValueAttributeName(Period);
    const TXMLNodeList Answers = Document.SelectNodes("//@" + Attribute + "/..", nullptr);
    if (Answers.empty()) break;
    FSplitAnalysisDataSet->Append();
    for (TXMLNode Answer : Answers) {
      const std::string Field = SplitFieldName(Document.GetAttributeValue(Answer, "Id", ""));
      const std::string Text = Document.GetAttributeValue(Answer, Attribute, "");
      TReportFieldType Type = TReportFieldType::ftString;
      bool Known = false;
      for (const auto& Def : FSplitAnalysisDataSet->FieldDefs()) {
        if (SameText(Def.Name, Field)) {
          Type = Def.DataType;
          Known = true;
        }
      }
      // An answer without a Value1 may have no column; its values for later periods are then
      // passed over.
      if (!Known) continue;
      TVariant Value;
      switch (Type) {
        case TReportFieldType::ftString: Value = Text; break;
        case TReportFieldType::ftInteger: {
          int32_t Integer = 0;
          // Text that is no integer assigns nothing here, unlike the -1 in
          // SetVariablesFromAnswers; dates below do the same.
          if (TryStrToInt(Text, Integer)) Value = Integer;
          break;
        }
        case TReportFieldType::ftFloat: {
          double Number = 0;
          // NaN is kept as a value of its own, while other unreadable text becomes -1.
          if (SameText(Text, "NaN")) {
            Value = std::nan("");
          } else {
            Value = TryStrToFloat(Text, Number, FormatSettings()) ? Number : -1.0;
          }
          break;
        }
        case TReportFieldType::ftDateTime: {
          double Number = 0;
          if (TryStrToFloat(Text, Number, FormatSettings())) Value = Number;
          break;
        }
      }
      if (!VarIsNull(Value)) FSplitAnalysisDataSet->SetField(Field, Value);
    }
  }
  // Appending leaves the cursor on the last row; the report has to start at the first.
  FSplitAnalysisDataSet->First();
}

void TEDFplusAnalysisReporter_FastReport::RegisterFunctions() {
  for (const auto& Function : ReporterFunctionDeclarations()) {
    FReport->AddFunction("Custom", Function.Declaration,
                         [this](const std::string& MethodName, const std::vector<TVariant>& Params) {
                           TVariant Result;
                           CallUserFunction(MethodName, Params, Result);
                           return Result;
                         });
  }
}

bool TEDFplusAnalysisReporter_FastReport::CallUserFunction(const std::string& MethodName,
                                                           const std::vector<TVariant>& Params, TVariant& Result) {
  // The compact mode is read at each call, so changing it affects functions already registered.
  Result = CallReporterFunction(MethodName, Params, CompactMode());
  return true;
}

void TEDFplusAnalysisReporter_FastReport::DoGetValue(const std::string& VarName, TVariant& Value) {
  // A missing name shows in the report as Missing variable "X" instead of stopping it. Names
  // starting with an apostrophe or a less-than sign are let through, and a known variable's Value
  // is left alone.
  if (FReport->Variables().IndexOf(VarName) < 0 && !VarName.starts_with("'") && !VarName.starts_with("<")) {
    Value = "Missing variable \"" + VarName + "\"";
  }
}

bool TEDFplusAnalysisReporter_FastReport::DoPrepareReport(bool ClearLastReport) {
  if (ClearLastReport) FPrepared.Clear();
  // Prepared apart and taken over on success. With ClearLastReport a failure leaves FPrepared
  // empty; without it the earlier pages stay as they were.
  TPreparedReport Prepared;
  FPreparationCancelled = false;
  if (!PrepareReportWithProgress(*FReport, Prepared, FLastError, QApplication::activeWindow(),
                                 ProgressClock ? ProgressClock : TReportPrepareProgress::SteadySeconds)) {
    // A cancelled preparation is told by its text in FLastError; DoPreview and DoPrint then show
    // no message.
    FPreparationCancelled = FLastError == ReportPreparationCancelled;
    ApplicationLog().LogMessage("Report preparation failed: " + FLastError,
                                FPreparationCancelled ? lcProgress : lcException);
    return false;
  }
  if (ClearLastReport) {
    FPrepared = std::move(Prepared);
  } else {
    for (auto& Page : Prepared.Pages()) FPrepared.Pages().push_back(std::move(Page));
  }
  return true;
}

void TEDFplusAnalysisReporter_FastReport::DoBeforePrint(TReportObject& /*Object*/) {}

bool TEDFplusAnalysisReporter_FastReport::DoNewReport() {
  FReport->NewReport();
  return true;
}

bool TEDFplusAnalysisReporter_FastReport::DoDesign() {
  try {
    // Without a designer FLastError gives the reason; an exception goes to the log instead.
    if (!Designer) {
      FLastError = "No report designer is available";
      return false;
    }
    Designer(*FReport);
    return true;
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "DoDesign", lcException);
    return false;
  }
}

bool TEDFplusAnalysisReporter_FastReport::DoExport() {
  if (ExportFilter() == nullptr) return false;
  try {
    // Exports the pages of the last preparation and prepares none itself, unlike DoPreview and
    // DoPrint.
    if (FPrepared.Pages().empty()) {
      FLastError = "The report has not been prepared";
      return false;
    }
    return ExportFilter()->Export(FPrepared, FLastError);
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "DoExport", lcException);
    return false;
  }
}

bool TEDFplusAnalysisReporter_FastReport::DoPreview() {
  try {
    if (!DoPrepareReport(true)) {
      if (!FPreparationCancelled) MessageDlg(FLastError, TMsgDlgType::mtError, mbOK);
      return false;
    }
    TFrmReportPreview Preview(FPrepared);
    Preview.SetOnPrint([this, &Preview] {
      // False with an empty FLastError means, for example, a declined printer choice, which needs
      // no message.
      if (!PrintPrepared(&Preview, FLastError) && !FLastError.empty())
        MessageDlg(FLastError, TMsgDlgType::mtError, mbOK);
    });
    if (ShowModal) {
      ShowModal(Preview);
    } else {
      Preview.exec();
    }
    // True once the preview was shown, whatever became of printing from it.
    return true;
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "DoPreview", lcException);
    return false;
  }
}

bool TEDFplusAnalysisReporter_FastReport::PrintPrepared(QWidget* Parent, std::string& Error) {
  // Cleared first, because the callers read an empty text after false as a cancelled choice rather
  // than an error.
  Error.clear();
  if (PrintFunction) return PrintFunction(FPrepared, Error);
  QPrinter Printer(QPrinter::HighResolution);
  if (!(ChoosePrinter ? ChoosePrinter(Printer) : ChooseReportPrinter(FPrepared, Printer, Parent))) return false;
  return PrintPreparedReport(FPrepared, Printer, Error, FOutputInputs);
}

bool TEDFplusAnalysisReporter_FastReport::DoPrint() {
  try {
    if (!DoPrepareReport(true)) {
      if (!FPreparationCancelled) MessageDlg(FLastError, TMsgDlgType::mtError, mbOK);
      return false;
    }
    // Unlike in DoPreview the result is that of printing, so a declined printer choice returns
    // false without a message.
    const bool Printed = PrintPrepared(nullptr, FLastError);
    if (!Printed && !FLastError.empty()) MessageDlg(FLastError, TMsgDlgType::mtError, mbOK);
    return Printed;
  } catch (const std::exception& E) {
    ApplicationLog().LogExceptionIn(E, this, "DoPrint", lcException);
    return false;
  }
}

}  // namespace quorvel

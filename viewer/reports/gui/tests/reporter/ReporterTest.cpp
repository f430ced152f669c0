// The reporter over test modules: answers as variables, module tables and split periods as data sets, the
// template functions through the evaluator, and preview, print and export through the report layer.
#include <gtest/gtest.h>

#include <QApplication>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <cmath>

#include "ReportsTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "framework/TestModule.h"
#include "platform/report/FrmReportPreview.h"
#include "platform/report/ReportOutput.h"
#include "report/engine/ReportEngine.h"
#include "report/expression/ReportExpression.h"
#include "report/template/ReportTemplate.h"
#include "testkit/TempFolder.h"
#include "testkit/TestApplication.h"
#include "viewer/reports/gui/reporter/EDFplusAnalysisReporter_FastReport.h"
#include "viewer/reports/gui/reporter/ReporterFunctions.h"

// The tests drive a reporter whose generator holds two modules, one writing answers into the
// result document and one offering a table. Most of them run the generator, call
// SetAvailableVariables to turn answers into report variables and tables into data sets, and then
// inspect these directly, through the expression evaluator or in the prepared report.
// TReporterFixture holds the annotation file and the reporter together for each test. Hooks on the
// reporter (ShowModal, PrintFunction, ProgressClock) and a scripted prompter stand in for dialogs,
// printer, clock and message boxes, so nothing waits for a user.
QUORVEL_TEST_APPLICATION(QApplication, "quorvel_reports_gui_tests")

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;
using reportstest::TTestModule;

// A module with a table of two columns; row r holds "Stage r" and r * 30.
class TTableModule final : public TTestModule {
 public:
  explicit TTableModule(int32_t Rows) : TTestModule("Table", nullptr), FRows(Rows) {
    SetHasTable(true);
    // The templates below refer to this table as the data set "StageTable", without the space.
    SetTableName("Stage Table");
    ColumnList() = {"Stage", "Seconds"};
  }
  bool Execute() override {
    // The row count is set only after the base has succeeded; a failing base leaves it as it was.
    if (!TTestModule::Execute()) return false;
    SetRowCount(FRows);
    return true;
  }
  // Rows count from 0: row 0 gives "Stage 0" and 0, row 2 gives "Stage 2" and 60. Every column
  // other than "Stage" gets the seconds. A data set must be attached, since its record number
  // selects the row.
  void GetValue(const std::string& Column, TVariant& Value) override {
    const int32_t Row = DataSet()->RecNo();
    Value = Column == "Stage" ? TVariant{"Stage " + std::to_string(Row)} : TVariant{Row * 30};
  }

 private:
  int32_t FRows;
};

// A reporter over one annotation file with a module that writes the answers of the edge cases.
struct TReporterFixture {
  // Two split annotations at 1000 and 2000 cut the run of 0 to 3000 into three periods.
  // PeriodIndex is 0 for the whole report and 1 to 3 for the periods.
  explicit TReporterFixture(bool WithSplits = false, int32_t TableRows = 3) {
    if (WithSplits) {
      Night.Add(1000, 0, "Split report");
      Night.Add(2000, 0, "Split report");
    }
    auto* Generator = new TCustomEDFplusAnalysisXMLReportGenerator;
    Generator->SetEDFFile(&Night.File);
    // Added first, so tests can fetch this module again as Items(0) and replace its Write.
    auto& Answers =
        *static_cast<TTestModule*>(Generator->ModuleList().Add(std::make_unique<TTestModule>("A", nullptr)));
    Answers.Write = [](TTestModule& M) {
      TXMLNode Report = M.FindOrAddCategory("Report");
      // The date in front of the Id must not reach the variable name, and the apostrophe checks
      // the quoting of text values.
      M.SetStringAnswer(Report, "20240101_Patient", "O'Brien");
      M.SetAnswer(Report, "Bad_Integer", "abc", "integer");
      M.SetAnswer(Report, "Empty_Integer", "", "integer");
      M.SetAnswer(Report, "Nan_Float", "NAN", "float");
      // Index 0 gives 600 and index 1 gives 1200; index 2 gives a text that is no number, so one
      // period carries a float that cannot be parsed.
      M.SetAnswer(Report, "Seconds", M.PeriodIndex() == 2 ? "oops" : std::to_string(600 * (M.PeriodIndex() + 1)),
                  "float");
      M.SetAnswer(Report, "Odd_Type", "1", "blob");
      // A name long enough to be shortened as a split field, while the variable keeps it whole.
      M.SetIntegerAnswer(Report, "PSGResp_ApneaHypopnea_TotalDuration", 42 + M.PeriodIndex());
      M.FindOrAddCategory("Empty");
    };
    Generator->ModuleList().Add(std::make_unique<TTableModule>(TableRows));
    Reporter = std::make_unique<TEDFplusAnalysisReporter_FastReport>(Generator);
  }

  bool Run() { return Reporter->XMLReportGenerator()->Run(0, 3000); }

  // Members are destroyed in reverse order, so the reporter goes before the file its generator
  // points to. Swapping the two would leave that pointer dangling during destruction.
  TAnnotationFile Night;
  std::unique_ptr<TEDFplusAnalysisReporter_FastReport> Reporter;
};

// Evaluates through the report's variables and functions, as templates do.
class TReporterContext final : public IReportExpressionContext {
 public:
  explicit TReporterContext(TReport& Report) : FReport(Report) {}
  bool GetVariable(const std::string& Name, TVariant& Value) override {
    const TReportVariable* Variable = FReport.Variables().Find(Name);
    if (Variable == nullptr) return false;
    Value = Variable->Value;
    // Text variables hold expression source, not plain text: the stored 'O''Brien' with its quotes
    // has to be evaluated once more to give O'Brien. Numbers and Null are passed on as they are.
    if (const auto* Text = std::get_if<std::string>(&Value)) Value = EvaluateReportExpression(*Text, *this, 1);
    return true;
  }
  // No data set fields are offered here, so expressions under test can use only variables and
  // functions.
  bool GetField(const std::string&, const std::string&, TVariant&) override { return false; }
  bool CallFunction(const std::string& Name, const std::vector<TVariant>& Params, TVariant& Result) override {
    // Looks the function up in the report itself, so a test fails if the reporter has not
    // registered it.
    const TReportFunction* Function = FReport.FindFunction(Name);
    if (Function == nullptr) return false;
    Result = Function->Dispatch(Name, Params);
    return true;
  }

 private:
  TReport& FReport;
};

// Returns the value as the text a memo would show, which lets one table compare numbers, strings
// and booleans alike.
std::string Evaluate(TReport& Report, const std::string& Expression) {
  TReporterContext Context(Report);
  return ReportValueToText(EvaluateReportExpression(Expression, Context));
}

TEST(Reporter, TemplateFunctionsThroughTheEvaluator) {
  TReporterFixture F;
  TReport& Report = F.Reporter->Report();
  struct TCase {
    const char* Expression;
    const char* Expected;
  };
  // An index outside the array gives 0. SecToTime returns a fraction of a day: 43200 / 86400 =
  // 0.5. SecToHHMM rounds to milliseconds before cutting: 3599.9996 becomes 3600 and shows 01h00m,
  // while 3599.9994 stays at 00h59m. 90000 seconds are 25 hours, which SecToHHMM and SecToHHMMSS
  // wrap to 01h but AutoScaleSeconds shows as 25h00m. AutoScaleSeconds changes from minutes and
  // seconds to hours and minutes at 3600. Negative input gives dashes, and function names ignore
  // case.
  const TCase Cases[] = {
      {"GetArrayItem('[1, 2.5, \"x\"]', 1)", "2.5"},
      {"GetArrayItem('[1, 2.5, \"x\"]', 2)", "x"},
      {"GetArrayItem('[1, 2]', 5)", "0"},
      {"GetArrayItem('[1, 2]', -1)", "0"},
      {"GetArrayItem2D('[[1, 2], [3, 4]]', 1, 0)", "3"},
      {"GetArrayItem2D('[[1, 2], [3, 4]]', 0, 9)", "0"},
      {"SecToTime(43200)", "0.5"},
      {"SecToHHMM(3725)", "01h02m"},
      {"SecToHHMM(3599.9996)", "01h00m"},
      {"SecToHHMM(3599.9994)", "00h59m"},
      {"SecToHHMM(90000)", "01h00m"},
      {"SecToHHMM(-1)", "--h--m"},
      {"SecToHHMMSS(3725)", "01h02m05s"},
      {"SecToHHMMSS(90000)", "01h00m00s"},
      {"SecToHHMMSS(-0.5)", "--h--m--s"},
      {"AutoScaleSeconds(90000)", "25h00m"},
      {"AutoScaleSeconds(59.9)", "00m59s"},
      {"AutoScaleSeconds(3599.9)", "59m59s"},
      {"AutoScaleSeconds(3600)", "01h00m"},
      {"AutoScaleSeconds(-1)", "-"},
      {"AutoScaleSeconds(0 / 0)", "-"},
      {"IsNAN(0 / 0)", "True"},
      {"IsNAN('nan')", "True"},
      {"IsNAN(1)", "False"},
      {"IsReportModeCompact", "True"},
      {"isreportmodecompact()", "True"},
  };
  for (const auto& Case : Cases) {
    // Names the expression in the failure message, as all cases share one EXPECT_EQ.
    SCOPED_TRACE(Case.Expression);
    EXPECT_EQ(Evaluate(Report, Case.Expression), Case.Expected);
  }
  // The mode is read when the expression is evaluated: the same report answers differently after
  // the switch, without registering its functions again.
  F.Reporter->SetCompactMode(false);
  EXPECT_EQ(Evaluate(Report, "IsReportModeCompact"), "False");
  // An unknown function yields a message as its value instead of an error.
  EXPECT_EQ(ReportValueToText(CallReporterFunction("NoSuch", {}, true)), "Unknown user method");
  // Ends the test on a wrong count, so that the index 1 below is within range.
  ASSERT_EQ(Report.Functions().size(), 8u);
  EXPECT_EQ(Report.Functions()[1].Declaration, "function GetArrayItem2D(A: String; i,j: Integer): Variant");
  EXPECT_EQ(Report.Functions()[1].Category, "Custom");
}

TEST(Reporter, AnswersBecomeVariables) {
  TReporterFixture F;
  ASSERT_TRUE(F.Run());
  ASSERT_TRUE(F.Reporter->SetAvailableVariables());
  TReport& Report = F.Reporter->Report();
  std::vector<std::string> Names;
  // The names are compared as a list, so order counts too. Names with a leading space are the
  // headings of categories; the start, end and duration entries follow the heading "Report" before
  // the answers written by the module.
  for (const auto& Variable : Report.Variables().Items()) Names.push_back(Variable.Name);
  // "Empty" has no answers and no entry; the answer of an unknown type makes no variable.
  EXPECT_EQ(Names, (std::vector<std::string>{" Report", "Report_Start", "Report_End", "Report_Duration", "Patient",
                                             "Bad_Integer", "Empty_Integer", "Nan_Float", "Seconds",
                                             "PSGResp_ApneaHypopnea_TotalDuration", " Descriptions", "A_Parameter",
                                             "Table_Parameter"}))
      << "in document order";
  // Stored as a quoted literal with the apostrophe doubled; the evaluation in the next check takes
  // both away again.
  EXPECT_EQ(std::get<std::string>(Report.Variables().Find("Patient")->Value), "'O''Brien'");
  EXPECT_EQ(Evaluate(Report, "<Patient>"), "O'Brien");
  // A number that does not parse becomes -1, whereas an empty answer stays an empty text literal
  // even though its type is integer.
  EXPECT_EQ(std::get<int32_t>(Report.Variables().Find("Bad_Integer")->Value), -1);
  EXPECT_EQ(std::get<std::string>(Report.Variables().Find("Empty_Integer")->Value), "''");
  // NaN is unequal to itself, so it has to be checked with isnan and not by comparing values.
  EXPECT_TRUE(std::isnan(std::get<double>(Report.Variables().Find("Nan_Float")->Value)));
  EXPECT_EQ(Evaluate(Report, "IsNAN(<Nan_Float>)"), "True");
  // The variables describe the whole report, index 0: 600 * (0 + 1) = 600.
  EXPECT_EQ(Evaluate(Report, "<Seconds>"), "600");
  EXPECT_TRUE(VarIsNull(Report.Variables().Find(" Report")->Value));
  TVariant Missing;
  // An unknown name produces a readable text, which a template then prints in place of the value.
  F.Reporter->DoGetValue("Nowhere", Missing);
  EXPECT_EQ(std::get<std::string>(Missing), "Missing variable \"Nowhere\"");
  TVariant Text = std::string("kept");
  // A name that is itself a quoted literal is no variable; the value passed in must stay
  // untouched.
  F.Reporter->DoGetValue("'literal'", Text);
  EXPECT_EQ(std::get<std::string>(Text), "kept");
}

TEST(Reporter, WithoutSplitPeriodsSplitAnalysisHasOnlyTheEmptyField) {
  TReporterFixture F;
  ASSERT_TRUE(F.Run());
  ASSERT_TRUE(F.Reporter->SetAvailableVariables());
  const TReportTableDataSet& Split = F.Reporter->SplitAnalysisDataSet();
  // With no periods the table still has one placeholder field, so its definition is not empty
  // although it holds no records.
  ASSERT_EQ(Split.FieldDefs().size(), 1u);
  EXPECT_EQ(Split.FieldDefs()[0].Name, "Empty");
  EXPECT_EQ(Split.FieldDefs()[0].Size, 1024);
  EXPECT_EQ(Split.RecordCount(), 0);
  // The cast gives null both for a missing data set and for one of another type; the assertion
  // stops the test before the pointer is used.
  auto* Bound = dynamic_cast<TReportDBDataSet*>(F.Reporter->Report().FindDataSet("SplitAnalysis"));
  ASSERT_NE(Bound, nullptr);
  // Compares addresses: the report must read the reporter's own table and not a copy of it.
  EXPECT_EQ(Bound->DataSet(), &F.Reporter->SplitAnalysisDataSet());
}

TEST(Reporter, SplitPeriodsBecomeRecordsWithShortFieldNames) {
  TReporterFixture F(true);
  ASSERT_TRUE(F.Run());
  // The unknown type of one answer stops the table from being made; the error is logged.
  ASSERT_TRUE(F.Reporter->SetAvailableVariables());
  // The call above still succeeds: a split table that cannot be made leaves only this data set
  // inactive.
  EXPECT_FALSE(F.Reporter->SplitAnalysisDataSet().Active());

  // Without that answer the periods become records.
  auto& Module = *static_cast<TTestModule*>(F.Reporter->XMLReportGenerator()->ModuleList().Items(0));
  // The old writer is copied before Write is replaced, and the lambda holds that copy. Calling
  // Module.Write from inside the new one would recurse without end.
  auto Write = Module.Write;
  Module.Write = [Write](TTestModule& M) {
    Write(M);
    M.SetAnswer(M.FindOrAddCategory("Report"), "Odd_Type", "1", "string");
  };
  ASSERT_TRUE(F.Run());
  ASSERT_TRUE(F.Reporter->SetAvailableVariables());
  const TReportTableDataSet& Split = F.Reporter->SplitAnalysisDataSet();
  ASSERT_TRUE(Split.Active());
  std::vector<std::string> Fields = Split.FieldNames();
  // Only the field name is shortened; the variable checked next keeps the full Id.
  EXPECT_NE(std::find(Fields.begin(), Fields.end(), "PSGResp_ApneaHypopnea_TotalDur"), Fields.end());
  EXPECT_NE(F.Reporter->Report().Variables().Find("PSGResp_ApneaHypopnea_TotalDuration"), nullptr);
  // One record for each of the periods 1 to 3; the whole report gets none.
  ASSERT_EQ(Split.RecordCount(), 3);
  TReportTableDataSet& Table = F.Reporter->SplitAnalysisDataSet();
  TVariant Value;
  Table.First();
  ASSERT_TRUE(Table.GetFieldValue("Seconds", Value));
  // The first record is period 1: 600 * (1 + 1) = 1200.
  EXPECT_DOUBLE_EQ(std::get<double>(Value), 1200);
  Table.Next();
  ASSERT_TRUE(Table.GetFieldValue("Seconds", Value));
  EXPECT_DOUBLE_EQ(std::get<double>(Value), -1) << "a float that does not parse";
  ASSERT_TRUE(Table.GetFieldValue("PSGResp_ApneaHypopnea_TotalDur", Value));
  // The second record is period 2: 42 + 2 = 44.
  EXPECT_EQ(std::get<int32_t>(Value), 44);
  ASSERT_TRUE(Table.GetFieldValue("Nan_Float", Value));
  EXPECT_TRUE(std::isnan(std::get<double>(Value)));
}

TEST(Reporter, SplitFieldNames) {
  // The date prefix goes and "Duration" becomes "Dur".
  EXPECT_EQ(TEDFplusAnalysisReporter_FastReport::SplitFieldName("20240101_PSGResp_ApneaHypopnea_TotalDuration"),
            "PSGResp_ApneaHypopnea_TotalDur");
  // A short name stays as it is, even though it contains a word that could be abbreviated.
  EXPECT_EQ(TEDFplusAnalysisReporter_FastReport::SplitFieldName("Short_Duration"), "Short_Duration");
  // The words are found regardless of case, and one name can have several of them replaced.
  EXPECT_EQ(TEDFplusAnalysisReporter_FastReport::SplitFieldName("REM_DURATION_Percentage_Of_Total_Sleep"),
            "REM_Dur_Perc_Of_Total_Sleep");
}

// "StageTable" is filled by the table module, while no module supplies "Unfilled". The title asks
// for one known and one unknown variable. Quotes and angle brackets inside the text attributes are
// XML escapes; the square brackets enclose the expressions.
const char* const TableTemplate = R"(<QVReport version="1">
  <DataPage><UserDataSet name="StageTable"/><UserDataSet name="Unfilled"><Field name="X"/></UserDataSet></DataPage>
  <Page name="P">
    <Band kind="ReportTitle" name="T" height="20"><Memo name="M" width="400" height="18" text="[&lt;Patient&gt;] [&lt;Nowhere&gt;]"/></Band>
    <Band kind="MasterData" name="Rows" height="18" dataSet="StageTable">
      <Memo name="S" width="200" height="18" text="[&lt;StageTable.&quot;Stage&quot;&gt;] at [&lt;StageTable.&quot;Seconds&quot;&gt;]"/>
    </Band>
    <Band kind="MasterData" name="None" height="18" dataSet="Unfilled"><Memo name="U" width="200" height="18" text="unfilled"/></Band>
  </Page>
</QVReport>)";

// Gathers the text items alone, in page and item order, so an expected list checks both content
// and sequence.
std::vector<std::string> PreparedTexts(const TPreparedReport& Prepared) {
  std::vector<std::string> Texts;
  for (const auto& Page : Prepared.Pages()) {
    for (const auto& Item : Page.Items) {
      if (Item.Kind == TPreparedKind::pkText) Texts.push_back(Item.Text);
    }
  }
  return Texts;
}

TEST(Reporter, ModuleTablesPrintTheirRowsAndUnfilledDataSetsNone) {
  TReporterFixture F;
  std::string Error;
  // The template is loaded first so that its data sets exist when SetAvailableVariables connects
  // them with the module tables.
  ASSERT_TRUE(LoadReportTemplate(F.Reporter->Report(), TableTemplate, Error)) << Error;
  ASSERT_TRUE(F.Run());
  ASSERT_TRUE(F.Reporter->SetAvailableVariables());
  auto* Unfilled = dynamic_cast<TReportUserDataSet*>(F.Reporter->Report().FindDataSet("Unfilled"));
  ASSERT_NE(Unfilled, nullptr);
  // An end count of 0 is what keeps the band "None" from printing.
  EXPECT_EQ(Unfilled->RangeEndCount(), 0);
  ASSERT_TRUE(F.Reporter->DoPrepareReport(true)) << F.Reporter->LastError();
  // Three rows give 0, 30 and 60 seconds. The text "unfilled" must be absent, as its band has no
  // row to print.
  EXPECT_EQ(PreparedTexts(F.Reporter->PreparedReport()),
            (std::vector<std::string>{"O'Brien Missing variable \"Nowhere\"", "Stage 0 at 0", "Stage 1 at 30",
                                      "Stage 2 at 60"}));
}

TEST(Reporter, PreviewPrintAndExportNeedASuccessfulRun) {
  TReporterFixture F;
  int Shown = 0;
  // Takes the place of the modal loop, which would block the test until someone closed the window.
  F.Reporter->ShowModal = [&Shown](QDialog& Dialog) {
    ++Shown;
    EXPECT_NE(dynamic_cast<TFrmReportPreview*>(&Dialog), nullptr);
    return 0;
  };
  int Printed = 0;
  F.Reporter->PrintFunction = [&Printed](const TPreparedReport& Prepared, std::string&) {
    Printed += Prepared.PageCount();
    return true;
  };
  // Nothing has run yet, so both calls must fail before they reach the hooks.
  EXPECT_FALSE(F.Reporter->Preview());
  EXPECT_FALSE(F.Reporter->Print());
  EXPECT_EQ(Shown, 0);
  EXPECT_FALSE(F.Reporter->DoExport()) << "no export filter";

  ASSERT_TRUE(F.Run());
  ASSERT_TRUE(F.Reporter->SetAvailableVariables());
  EXPECT_TRUE(F.Reporter->Preview());
  EXPECT_EQ(Shown, 1);
  EXPECT_TRUE(F.Reporter->Print());
  // No template is loaded, so the single printed page comes from the report as the reporter
  // created it.
  EXPECT_EQ(Printed, 1);
  EXPECT_FALSE(F.Reporter->DoDesign()) << "no designer yet";

  testsupport::TTempFolder Folder;
  TReportPdfExportFilter Pdf(Folder / "report.pdf");
  // The filter is passed by address and has to outlive the DoExport calls that use it.
  F.Reporter->SetExportFilter(&Pdf);
  ASSERT_TRUE(F.Reporter->DoPrepareReport(true));
  EXPECT_TRUE(F.Reporter->DoExport()) << F.Reporter->LastError();
  EXPECT_TRUE(std::filesystem::exists(Folder / "report.pdf"));
  // The folder "missing" does not exist, so the file cannot be written and the export has to
  // report failure.
  TReportPdfExportFilter Nowhere(Folder / "missing/report.pdf");
  F.Reporter->SetExportFilter(&Nowhere);
  EXPECT_FALSE(F.Reporter->DoExport());
}

TEST(Reporter, APreparationErrorIsShownAndPreviewFails) {
  TReporterFixture F;
  std::string Error;
  ASSERT_TRUE(LoadReportTemplate(F.Reporter->Report(),
                                 R"(<QVReport version="1"><Page><Band kind="ReportTitle" name="T" height="9">)"
                                 R"(<Memo name="Bad" text="[1 +]"/></Band></Page></QVReport>)",
                                 Error))
      << Error;
  ASSERT_TRUE(F.Run());
  ASSERT_TRUE(F.Reporter->SetAvailableVariables());
  TScriptedPrompter Prompter;
  Prompter.Answers.push_back(mrOk);
  // Declared after the prompter it refers to, and therefore released before it.
  const TScopedPrompter Scope(Prompter);
  F.Reporter->ShowModal = [](QDialog&) {
    ADD_FAILURE() << "shown";
    return 0;
  };
  EXPECT_FALSE(F.Reporter->Preview());
  // The error is shown exactly once; the assertion also protects the access to the first prompt.
  ASSERT_EQ(Prompter.Prompts.size(), 1u);
  // The message starts with the name of the memo. "1 +" has three characters, so the missing
  // operand is reported at position 4, counted from 1.
  EXPECT_EQ(Prompter.Prompts[0].Text, "Bad: Missing operand at position 4 of \"1 +\"");
}

// A template that would keep the preparation busy for minutes is cancelled from its progress window: preview,
// print and the designer's preview then show nothing, not even an error.
TEST(Reporter, ACancelledPreparationShowsNothing) {
  TReporterFixture F;
  std::string Text = R"(<QVReport version="1"><Page>)";
  // 1000 bands of 1000000 rows each make a thousand million band rows, so the preparation cannot
  // finish before it is cancelled.
  for (int I = 0; I < 1000; ++I)
    Text += R"(<Band kind="MasterData" rowCount="1000000" name="B)" + std::to_string(I) + R"("/>)";
  std::string Error;
  ASSERT_TRUE(LoadReportTemplate(F.Reporter->Report(), Text + "</Page></QVReport>", Error)) << Error;
  ASSERT_TRUE(F.Run());
  ASSERT_TRUE(F.Reporter->SetAvailableVariables());
  double Now = 0;
  int Windows = 0;
  // The preparation calls this clock while it works, which gives the test its chance to act. Each
  // call moves time on by 0.1, independent of the speed of the machine, and clicks Cancel on a
  // visible progress window. The check of Cancelled keeps a window from being counted twice.
  F.Reporter->ProgressClock = [&] {
    Now += 0.1;
    for (QWidget* Widget : QApplication::topLevelWidgets()) {
      auto* Progress = qobject_cast<TFrmProgress*>(Widget);
      if (Progress != nullptr && Progress->isVisible() && !Progress->Cancelled()) {
        ++Windows;
        Progress->BtnCancel->click();
      }
    }
    return Now;
  };
  F.Reporter->ShowModal = [](QDialog&) {
    ADD_FAILURE() << "shown";
    return 0;
  };
  F.Reporter->PrintFunction = [](const TPreparedReport&, std::string&) {
    ADD_FAILURE() << "printed";
    return true;
  };
  // No answers are scripted, since no prompt may appear.
  TScriptedPrompter Prompter;
  const TScopedPrompter Scope(Prompter);
  EXPECT_FALSE(F.Reporter->Preview());
  EXPECT_FALSE(F.Reporter->Print());
  EXPECT_FALSE(F.Reporter->DoPrepareReport(true));
  EXPECT_TRUE(F.Reporter->PreparationCancelled());
  EXPECT_EQ(F.Reporter->LastError(), ReportPreparationCancelled);
  // Preview, Print and DoPrepareReport each start a preparation of their own, so each brings up
  // one window to cancel.
  EXPECT_EQ(Windows, 3);
  EXPECT_TRUE(Prompter.Prompts.empty());
  QApplication::processEvents();
}

TEST(Reporter, AFailedSchemaCheckLeavesNoVariablesAndTheDataSetsAlone) {
  TReporterFixture F;
  std::string Error;
  ASSERT_TRUE(LoadReportTemplate(F.Reporter->Report(), TableTemplate, Error)) << Error;
  ASSERT_TRUE(F.Run());
  ASSERT_TRUE(F.Reporter->SetAvailableVariables());
  auto* Unfilled = dynamic_cast<TReportUserDataSet*>(F.Reporter->Report().FindDataSet("Unfilled"));
  // A marker value: the successful call before would have left 0, so a 5 afterwards proves that
  // the failing call did not touch the data set.
  Unfilled->SetRangeEndCount(5);
  // An answer without an Id breaks the answers schema.
  auto& Module = *static_cast<TTestModule*>(F.Reporter->XMLReportGenerator()->ModuleList().Items(0));
  Module.Write = [](TTestModule& M) { M.SetStringAnswer(M.FindOrAddCategory("Report"), "", "x"); };
  // Run is not called after the writer is replaced, so the expected failure relies on this call
  // having the modules write their answers again.
  EXPECT_FALSE(F.Reporter->SetAvailableVariables());
  // The variables of the earlier successful call must be gone as well, so that no stale answers
  // can be printed.
  EXPECT_EQ(F.Reporter->Report().Variables().Count(), 0);
  EXPECT_EQ(Unfilled->RangeEndCount(), 5);
  EXPECT_FALSE(F.Reporter->UpdateVariables());
  EXPECT_EQ(F.Reporter->Report().Variables().Count(), 0);
}

TEST(Reporter, NewReportHasOneEmptyPage) {
  TReporterFixture F;
  std::string Error;
  ASSERT_TRUE(LoadReportTemplate(F.Reporter->Report(), TableTemplate, Error)) << Error;
  EXPECT_TRUE(F.Reporter->NewReport());
  // The loaded template had the bands T, Rows and None; the new report must keep none of them on
  // the page at index 1.
  ASSERT_EQ(F.Reporter->Report().Pages().size(), 2u);
  EXPECT_TRUE(F.Reporter->Report().Pages()[1]->Bands.empty());
}

}  // namespace
}  // namespace quorvel

// The report generator over test modules: periods and split periods, the answers it writes and the checks of
// the answers document.
#include "viewer/reports/framework/EDFplusAnalysisXMLReportGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ReportsTestSupport.h"
#include "foundation/NumberFormat.h"
#include "framework/TestModule.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"
#include "testkit/TableCheck.h"
#include "viewer/reports/framework/AnswersDocument.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;
using reportstest::TModuleRun;
using reportstest::TTestModule;

// A generator over one annotation file with test modules added by the tests.
struct TReport {
  TReport() { Generator.SetEDFFile(&Night.File); }
  TTestModule& AddModule(const std::string& Name) {
    return *static_cast<TTestModule*>(Generator.ModuleList().Add(std::make_unique<TTestModule>(Name, &Runs)));
  }
  // An attribute of an answer; "<none>" when the answer or attribute is missing.
  std::string Answer(const std::string& Category, const std::string& Id, const std::string& Attribute = "Value") {
    TXMLTree& D = Generator.Document();
    TXMLNode Node = D.SelectSingleNode(
        "/answers/category[@Name='" + Category + "']/answer[@Id='" + Id + "']/@" + Attribute, nullptr);
    return Node != nullptr ? XMLNodeValue(Node) : "<none>";
  }
  int32_t Count(const std::string& XPath) {
    return static_cast<int32_t>(Generator.Document().SelectNodes(XPath, nullptr).size());
  }

  TAnnotationFile Night;
  TCustomEDFplusAnalysisXMLReportGenerator Generator;
  std::vector<TModuleRun> Runs;
};

struct TPeriod {
  int32_t Index;
  long double Start, End;
  bool operator==(const TPeriod& Other) const = default;
};
void PrintTo(const TPeriod& P, std::ostream* Out) {
  *Out << P.Index << ":[" << static_cast<double>(P.Start) << "," << static_cast<double>(P.End) << "]";
}

TEST(ReportPeriods, SplitReportAnnotationsCutTheReportPeriod) {
  struct TCase {
    const char* Name;
    std::vector<std::vector<long double>> Splits;  // onset, duration
    std::vector<TPeriod> Periods;
  };
  const std::vector<TCase> Cases = {
      {"no split", {}, {{0, 100, 1000}}},
      {"one split", {{400, 0}}, {{0, 100, 1000}, {1, 100, 400}, {2, 400, 1000}}},
      // A split annotation that overlaps the start counts with its onset before the report start; one that
      // ends before the period does not count.
      {"two splits, one overlapping the start",
       {{10, 20}, {50, 100}, {600, 0}},
       {{0, 100, 1000}, {1, 100, 50}, {2, 50, 600}, {3, 600, 1000}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TReport R;
    for (const auto& S : C.Splits) R.Night.Add(S[0], S[1], "Split report");
    R.AddModule("A");
    EXPECT_TRUE(R.Generator.Run(100, 1000));
    EXPECT_TRUE(R.Generator.HasRun());
    std::vector<TPeriod> Periods;
    for (const TModuleRun& Run : R.Runs) Periods.push_back({Run.PeriodIndex, Run.Start, Run.End});
    EXPECT_EQ(Periods, C.Periods);
    // Every period writes its value attribute of the same answers, and no other.
    EXPECT_EQ(R.Count("//answer[@Id='20081021_Report_Start']"), 1);
    for (const TPeriod& P : C.Periods)
      EXPECT_NE(R.Answer("Report", "20081021_Report_Start", AnswerValueAttributeName(P.Index)), "<none>");
    EXPECT_EQ(R.Answer("Report", "20081021_Report_Start", AnswerValueAttributeName(C.Periods.back().Index + 1)),
              "<none>");
    EXPECT_TRUE(ValidateAnswersDocument(&R.Generator.Document()));
  }
}

TEST(ReportRun, AnEmptyOrReversedPeriodLeavesTheDocument) {
  TReport R;
  R.AddModule("A");
  ASSERT_TRUE(R.Generator.Run(0, 600));
  const std::string Before = R.Generator.Document().GetXML();
  for (long double End : {0.0L, -30.0L, std::numeric_limits<long double>::quiet_NaN()}) {
    EXPECT_FALSE(R.Generator.Run(0, End));
    EXPECT_FALSE(R.Generator.HasRun());
    EXPECT_EQ(R.Generator.Document().GetXML(), Before);
  }
  EXPECT_EQ(R.Runs.size(), 1U);
}

TEST(ReportRun, WholeRecordingAndWholePeriodOnlyModules) {
  TReport R;
  R.Night.Add(90, 30, "Lights off");
  R.Night.Add(400, 0, "Split report");
  R.Night.Add(2000, 45, "Lights on");
  TTestModule& Whole = R.AddModule("Whole");
  Whole.SetWholeRecording(true);
  TTestModule& Once = R.AddModule("Once");
  Once.SetWholePeriodOnly(true);
  Once.Write = [](TTestModule& M) { M.SetIntegerAnswer(M.FindOrAddCategory("Once"), "X", M.PeriodIndex() + 7); };
  ASSERT_TRUE(R.Generator.Run(300, 900));

  std::vector<std::string> Order;
  for (const TModuleRun& Run : R.Runs) {
    Order.push_back(Run.Module + IntToStr(Run.PeriodIndex));
    if (Run.Module == "Whole") {
      // Over the span of all annotations, whatever the report period is.
      EXPECT_EQ(Run.IteratorStart, 90);
      EXPECT_EQ(Run.IteratorEnd, 2045);
    }
  }
  EXPECT_EQ(Order, (std::vector<std::string>{"Whole0", "Once0", "Once1", "Once2"}));
  EXPECT_EQ(R.Answer("Once", "X"), "7");
  EXPECT_EQ(R.Answer("Once", "X", "Value1"), "<none>");
  EXPECT_EQ(R.Answer("Once", "X", "Value2"), "<none>");
  // The "Report" answers of split periods come from the first module that may write in them.
  EXPECT_NE(R.Answer("Report", "20091029_Report_Duration", "Value2"), "<none>");
}

// Only files with ordinary signals hold samples: an annotation file whose records last (4 records of 30 s holding a
// 34-minute night, as a small writer packs them) does not cut the report period to its records, while a recording
// beside it holds the period to its samples.
TEST(ReportRun, OnlyFilesWithSignalsHoldTheReportPeriod) {
  TAnnotationFile Scoring(4, 0, false);
  TCustomEDFplusAnalysisXMLReportGenerator Generator;
  Generator.SetEDFFile(&Scoring.File);
  Generator.ModuleList().Add(std::make_unique<TTestModule>("A", nullptr));
  ASSERT_TRUE(Generator.Run(0, 2040));
  EXPECT_EQ(Generator.ReportStart(), 0);
  EXPECT_EQ(Generator.ReportEnd(), 2040);

  testsupport::TTempFolder Folder;
  testsupport::EdfBuilder B;
  B.Format(testsupport::EdfFormat::Edf).Start(2024, 1, 1, 22, 0, 0).RecordDuration(30).Records(60);
  B.AddSignal(testsupport::EdfSignal("EEG").SamplesPerRecord(3));
  B.WriteTo(Folder.File("night.edf"));
  TEDFFilesList Files;
  ASSERT_EQ(Files.Add(Folder.File("night.edf"), false, false, true), 0);
  Generator.SetFilesList(&Files);
  ASSERT_TRUE(Generator.Run(0, 2040));
  EXPECT_EQ(Generator.ReportEnd(), 1800);
}

TEST(ReportAnswers, ValuesTypesAndIds) {
  TReport R;
  R.Night.Add(300, 0, "Split report");
  R.Night.Add(600, 0, "Split report");
  // Events only before the second split: a percentage is a float where there are events, integer 0 where
  // there are none, and the last split period has none.
  R.Night.Add(100, 10, "Apnea");
  R.Night.Add(400, 10, "Apnea");
  TTestModule& M = R.AddModule("A");
  M.Write = [](TTestModule& Module) {
    TXMLNode Category = Module.FindOrAddCategory("Counts");
    const bool Events = Module.PeriodStart() < 600;
    if (Events)
      Module.SetFloatAnswer(Category, "20100101_Percent", 12.5, TFloatFormat::ffFixed, 15, 1);
    else
      Module.SetIntegerAnswer(Category, "20100101_Percent", 0);
    // The same answer reached through another spelling of its Id and of its category.
    Module.SetStringAnswer(Module.FindOrAddCategory("COUNTS"), "20100101_PERCENT_Name", "p");
    Module.SetStringAnswer(Category, "20100101_percent_name", "q" + IntToStr(Module.PeriodIndex()));
    Module.SetFloatAnswer(Category, "Missing", std::numeric_limits<long double>::quiet_NaN(), TFloatFormat::ffGeneral,
                          18, 0);
  };
  ASSERT_TRUE(R.Generator.Run(0, 900));

  EXPECT_EQ(R.Count("//category"), 3);  // Report, Descriptions, Counts
  EXPECT_EQ(R.Count("//category[@Name='Counts']/answer"), 3);
  testsupport::CheckCalls({
      QUORVEL_CALL(R.Answer("Counts", "20100101_Percent", "Type"), "float"),
      QUORVEL_CALL(R.Answer("Counts", "20100101_Percent", "Value"), "12.5"),
      QUORVEL_CALL(R.Answer("Counts", "20100101_Percent", "Value2"), "12.5"),
      QUORVEL_CALL(R.Answer("Counts", "20100101_Percent", "Value3"), "0"),
      QUORVEL_CALL(R.Answer("Counts", "20100101_PERCENT_Name", "Value"), "q0"),
      QUORVEL_CALL(R.Answer("Counts", "20100101_PERCENT_Name", "Value3"), "q3"),
      QUORVEL_CALL(R.Answer("Counts", "Missing", "Value1"), "NAN"),
      QUORVEL_CALL(R.Answer("Counts", "Missing", "Type"), "float"),
      QUORVEL_CALL(R.Answer("Descriptions", "A_Parameter", "Value"), "What A counts"),
      QUORVEL_CALL(R.Answer("Descriptions", "A_Parameter", "Value1"), "<none>"),
  });
  EXPECT_TRUE(ValidateAnswersDocument(&R.Generator.Document()));
}

// Periods and onsets count from the whole second before the first sample (an EDF+ file's annotation list start): the
// "Report" answers are the instants of the period on that time base, whatever the file's start fraction.
TEST(ReportAnswers, ReportDateTimesCountOnTheAnnotationsTimeBase) {
  struct TCase {
    double Fraction;
    long double PeriodStart;
  };
  for (const TCase& C : {TCase{0, 21600}, TCase{0.5, 21600}, TCase{0.25, 37.125}}) {
    SCOPED_TRACE(C.Fraction);
    TAnnotationFile Night(1200, C.Fraction);
    TCustomEDFplusAnalysisXMLReportGenerator Generator;
    Generator.SetEDFFile(&Night.File);
    Generator.ModuleList().Add(std::make_unique<TTestModule>("A", nullptr));
    ASSERT_TRUE(Generator.Run(C.PeriodStart, C.PeriodStart + 3600));
    TXMLTree& D = Generator.Document();
    const auto Value = [&D](const std::string& Id) {
      return XMLNodeValue(D.SelectSingleNode("//answer[@Id='" + Id + "']/@Value", nullptr));
    };
    // Days since 30 December 1899, worked out here in extended precision.
    const long double Start = reportstest::FileStartDay + (reportstest::FileStartSeconds + C.PeriodStart) / 86400.0L;
    EXPECT_NEAR(static_cast<double>(StrToFloat(Value("20081021_Report_Start"), EnglishFormatSettings()) - Start), 0,
                1e-13);
    EXPECT_NEAR(static_cast<double>(StrToFloat(Value("20081021_Report_End"), EnglishFormatSettings()) - Start),
                3600.0 / 86400, 1e-13);
    EXPECT_EQ(Value("20091029_Report_Duration"), "3600");
    if (C.Fraction == 0 && C.PeriodStart == 21600) {
      EXPECT_EQ(Value("20081021_Report_Start"), "45293.1666666666667");
    }
  }
}

TEST(ReportRun, AFailingOrRaisingModuleEndsTheRun) {
  for (bool Raise : {false, true}) {
    SCOPED_TRACE(Raise ? "raises" : "fails");
    TReport R;
    R.AddModule("A");
    TTestModule& B = R.AddModule("B");
    (Raise ? B.Raise : B.Fail) = true;
    R.AddModule("C");
    EXPECT_FALSE(R.Generator.Run(0, 600));
    EXPECT_FALSE(R.Generator.HasRun());
    EXPECT_EQ(R.Generator.Failures(),
              std::vector<std::string>{Raise ? "A part of the report could not be computed: module broke"
                                             : "A part of the report could not be computed"});
    ASSERT_EQ(R.Runs.size(), 2U);
    EXPECT_EQ(R.Runs.back().Module, "B");
    // Nothing is written for a period whose analysis failed; the document stays readable.
    EXPECT_EQ(R.Count("//answer"), 0);
  }
}

TEST(AnswersSchema, AcceptsAnswersAndRejectsWhatDoesNotBelong) {
  const std::string Head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
  struct TCase {
    const char* Name;
    std::string Body;
    bool Valid;
  };
  const std::vector<TCase> Cases = {
      {"empty root", "<answers/>", true},
      {"answers with split values",
       "<answers><category Name=\" A \"><answer Id=\"1_X\" Type=\"float\" Value=\"NAN\" Value1=\"2\" Value12=\"\"/>"
       "</category><category><answer Id=\"Y\" Value=\"\"/></category></answers>",
       true},
      {"white space between elements", "<answers>\n  <category Name=\"A\">\n  </category>\n</answers>", true},
      {"stray element", "<answers><category Name=\"A\"><note/></category></answers>", false},
      {"stray element under the root", "<answers><answer Id=\"X\" Value=\"1\"/></answers>", false},
      {"text node", "<answers><category Name=\"A\">text</category></answers>", false},
      {"missing Value", "<answers><category Name=\"A\"><answer Id=\"X\" Type=\"string\"/></category></answers>", false},
      {"empty Id", "<answers><category Name=\"A\"><answer Id=\"\" Value=\"1\"/></category></answers>", false},
      {"other root", "<report/>", false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TXMLTree D;
    ASSERT_TRUE(D.LoadFromXML(Head + C.Body));
    EXPECT_EQ(ValidateAnswersDocument(&D), C.Valid);
  }
  EXPECT_FALSE(ValidateAnswersDocument(nullptr));
}

TEST(AnswersDocument, StripAnswerIdDate) {
  testsupport::CheckTable<std::string, std::string>(
      {
          {"20081021_Report_Start", "Report_Start"},
          {"Report_UserName", "Report_UserName"},
          {"2008a_X", "2008a_X"},
          {"20081021", "20081021"},
          {"20081021_", ""},
          {"1_", ""},
          {"_X", "_X"},
          {"", ""},
          {"20081021_2_X", "2_X"},
      },
      StripAnswerIdDate);
}

}  // namespace
}  // namespace quorvel

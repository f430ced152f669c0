// The information and utility modules: items, the program's version answers, the patient, the recorded files,
// the annotations no analysis covers (also of a further file), the parameter descriptions, the histogram
// tables and the import of outside answers.
#include "viewer/reports/info/InformationModules.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "ReportsTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/DateTime.h"
#include "platform/os/PlatformOS.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"
#include "viewer/reports/framework/EDFplusAnalysisModuleList.h"
#include "viewer/reports/info/ExcludedAnnotationsModule.h"
#include "viewer/reports/info/HistogramModules.h"
#include "viewer/reports/info/ImportExternalXMLVariablesModule.h"
#include "viewer/reports/info/ParameterDescriptionsModule.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"
#include "viewer/reports/sleep/NapAnalysisModule.h"
#include "viewer/reports/sleep/SleepApneasModule.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;

// "Category/Id Type Value" of every answer of a document outside the categories "Report", in order.
std::vector<std::string> InfoAnswers(TXMLTree& Document) {
  std::vector<std::string> Lines;
  // The nodes come in document order, so comparing the result also checks the order in which a
  // module wrote its answers. A missing attribute reads as an empty text and cannot be told from
  // an empty one here.
  for (TXMLNode Node : Document.SelectNodes("/answers/category[@Name!='Report']/answer", nullptr)) {
    Lines.push_back(Document.GetAttributeValue(XMLParentNode(Node), "Name", "") + "/" +
                    Document.GetAttributeValue(Node, "Id", "") + " " + Document.GetAttributeValue(Node, "Type", "") +
                    " " + Document.GetAttributeValue(Node, "Value", ""));
  }
  return Lines;
}

// The data set of a report table: a row pointer.
class TInfoRows : public IReportDataSet {
 public:
  // Rows stays -1 until a module reports its row count, which keeps "reported no rows" (0)
  // distinct from "never reported".
  void SetRangeEndCount(int32_t Count) override { Rows = Count; }
  // GetValue is given a column but no row, so a module learns from this zero-based number which
  // row is wanted.
  int32_t RecNo() const override { return Row; }
  int32_t Rows = -1;
  int32_t Row = 0;
};

// The values of a table's columns, row by row, as texts.
std::vector<std::vector<std::string>> TableOf(TCustomEDFplusAnalysisModule& Module, TInfoRows& Rows) {
  // Rows must already be the module's data set, because moving Rows.Row is what selects the row
  // GetValue answers for. After the loop Row equals the row count, one past the last row, so a
  // test that reads a single value afterwards has to set Row again.
  std::vector<std::vector<std::string>> Table;
  for (Rows.Row = 0; Rows.Row < Module.RowCount(); ++Rows.Row) {
    std::vector<std::string> Line;
    for (const std::string& Column : Module.Columns()) {
      TVariant V;
      Module.GetValue(Column, V);
      Line.push_back(VarToStr(V));
    }
    Table.push_back(Line);
  }
  return Table;
}

TEST(InformationModules, ItemsAreReplacedOnlyBySameCategoryAndId) {
  TUserDefinedInformationModule Module(nullptr);
  TXMLTree Document;
  Module.SetDocument(&Document);
  // AddValue and AddItem return the item's index. The third call differs from the second only in
  // letter case, so it replaces item 1, which keeps its place and its first spelling. The fourth
  // has another date prefix in its Id, which makes it a different item with index 2 even though
  // the rest of the Id is the same.
  EXPECT_EQ(Module.AddValue("Report", "20081021_Report_Title", "Quorvel Sleep Analysis"), 0);
  EXPECT_EQ(Module.AddValue("Report", "Report_UserName", "Unknown"), 1);
  EXPECT_EQ(Module.AddValue("REPORT", "report_username", "Dr. Who"), 1);
  EXPECT_EQ(Module.AddValue("Report", "20990101_Report_Title", "Other"), 2);
  EXPECT_EQ(Module.AddItem("Report", "Report_Printed", true, 45292.5), 3);
  ASSERT_TRUE(Module.WriteXML());
  // Answers belong to the whole period only: a split period writes nothing.
  Module.SetPeriodIndex(1);
  // The new value goes to the item, but the WriteXML that follows succeeds without touching the
  // document, so the text compared below still holds the value written for period 0.
  Module.AddValue("Report", "Report_UserName", "Later");
  ASSERT_TRUE(Module.WriteXML());
  EXPECT_EQ(Document.SelectNodes("//answer[@Id='20081021_Report_Title']", nullptr).size(), 1U);
  // The whole text is compared, which also fixes the order of items and attributes, the
  // declaration and the closing line break. The date-time item appears as a plain day number,
  // 45292.5 being noon on 2024-01-01.
  EXPECT_EQ(Document.GetXML(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<answers><category Name=\"Report\">"
            "<answer Id=\"20081021_Report_Title\" Type=\"string\" Value=\"Quorvel Sleep Analysis\"/>"
            "<answer Id=\"Report_UserName\" Type=\"string\" Value=\"Dr. Who\"/>"
            "<answer Id=\"20990101_Report_Title\" Type=\"string\" Value=\"Other\"/>"
            "<answer Id=\"Report_Printed\" Type=\"datetime\" Value=\"45292.5\"/></category></answers>\n");
  Module.Clear();
  EXPECT_EQ(Module.ItemCount(), 0);
}

TEST(InformationModules, ApplicationInformationOfSelection132) {
  TApplicationInformationModule Module(nullptr);
  // The twelve items are there from construction on, before a document or a selection is set. The
  // selection only decides which of them WriteXML turns into answers, here three.
  EXPECT_EQ(Module.ItemCount(), 12);
  TXMLTree Document;
  Module.SetDocument(&Document);
  Module.SetSelection(132);
  ASSERT_TRUE(Module.WriteXML());
  EXPECT_EQ(InfoAnswers(Document),
            (std::vector<std::string>{
                "ApplicationInformation/20081021_AppInfo_EXEFullPath string " + os::ExecutablePath(),
                "ApplicationInformation/20081021_AppInfo_FileVersion string " + os::GetExeVersionString(2),
                "ApplicationInformation/20081021_AppInfo_ProductName string " + os::GetExeVersionString(7)}));
  // The expected path above comes from the same function as the answer, so an empty or wrong path
  // could match itself. This check ties it to the name of the test program, and renaming that
  // program means changing the text here.
  EXPECT_NE(os::ExecutablePath().find("quorvel_reports_tests"), std::string::npos);
}

TEST(InformationModules, PatientWithAndWithoutAFile) {
  struct TCase {
    const char* Name;
    bool WithFile;
    char Sex;
    double BirthDate;
    std::vector<std::string> Answers;
  };
  // All four answers are written in each case; what is unknown changes only their values. An unset
  // sex gives an empty text and a NaN birth date gives NAN under the type datetime, while without
  // a file the texts are empty and the date is 0. The known birth date, 1961-03-05, is day 22345
  // counted from 30 December 1899.
  const std::vector<TCase> Cases = {
      {"a known patient",
       true,
       'F',
       EncodeDate(1961, 3, 5),
       {"PatientInformation/20081021_PatInfo_Id string P-17", "PatientInformation/20081021_PatInfo_Name string Ann Lee",
        "PatientInformation/20081021_PatInfo_Gender string F",
        "PatientInformation/20081021_PatInfo_BirthDate datetime 22345"}},
      {"unknown sex and birth date",
       true,
       0,
       std::numeric_limits<double>::quiet_NaN(),
       {"PatientInformation/20081021_PatInfo_Id string P-17", "PatientInformation/20081021_PatInfo_Name string Ann Lee",
        "PatientInformation/20081021_PatInfo_Gender string ",
        "PatientInformation/20081021_PatInfo_BirthDate datetime NAN"}},
      {"no file",
       false,
       'F',
       0,
       {"PatientInformation/20081021_PatInfo_Id string ", "PatientInformation/20081021_PatInfo_Name string ",
        "PatientInformation/20081021_PatInfo_Gender string ",
        "PatientInformation/20081021_PatInfo_BirthDate datetime 0"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TAnnotationFile Night(2);
    // The setters work through a reference on the open file's own information, so they must run
    // before WriteXML. They also run in the case without a file, where the module is never given
    // Night and none of these values may show up.
    TEDFPatientInfo& Patient = Night.File.FileInfo().PatientInfo();
    Patient.SetCode("P-17");
    Patient.SetName("Ann Lee");
    Patient.SetSex(C.Sex);
    Patient.SetBirthDate(C.BirthDate);
    TEDFplusFileInformationModule Module(nullptr);
    TXMLTree Document;
    Module.SetDocument(&Document);
    Module.SetEDFFile(C.WithFile ? &Night.File : nullptr);
    ASSERT_TRUE(Module.WriteXML());
    EXPECT_EQ(InfoAnswers(Document), C.Answers);
  }
}

// Writes an EDF+ file of 30-s records starting at Hour:00 on 2024-01-01 with the given annotations.
std::string WriteNightFile(const testsupport::TTempFolder& Folder, const std::string& Name, int Hour,
                           const std::vector<std::pair<double, std::string>>& Notes) {
  // Twenty records of 30 s make a file of 10 minutes, so Hour 22 ends at 22:10. It has no ordinary
  // signal, only annotations, with 80 two-byte samples or 160 bytes for them in each record.
  // Onsets in Notes are seconds from this file's start. The returned path is valid as long as
  // Folder keeps its files.
  testsupport::EdfBuilder B;
  B.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 1, 1, Hour, 0, 0).RecordDuration(30).Records(20);
  B.AddAnnotationSignal(80);
  for (const auto& [Onset, Text] : Notes) B.Annotate(Onset, Text, 5.0);
  std::string Path = Folder.File(Name);
  B.WriteTo(Path);
  return Path;
}

TEST(InformationModules, RecordedFiles) {
  testsupport::TTempFolder Folder;
  TEDFFilesList List;
  TXMLTree Document;
  TEDFFilesListModule Module(nullptr);
  Module.SetDocument(&Document);
  {
    SCOPED_TRACE("no list");
    // With no list at all the three answers are still written, with an empty mask and zero dates.
    // This differs from a list without files, tested next, for which not even the category is
    // created.
    ASSERT_TRUE(Module.WriteXML());
    EXPECT_EQ(InfoAnswers(Document), (std::vector<std::string>{"RecordedFiles/20081021_Files_Mask string ",
                                                               "RecordedFiles/20081021_Files_Start datetime 0",
                                                               "RecordedFiles/20081021_Files_End datetime 0"}));
  }
  {
    SCOPED_TRACE("an empty list");
    TXMLTree Empty;
    // One module serves all three steps, so each step hands it a fresh document before WriteXML.
    // Otherwise answers of an earlier step would be counted again, and a tree local to a block is
    // gone once the block ends.
    Module.SetDocument(&Empty);
    Module.SetFilesList(&List);
    ASSERT_TRUE(Module.WriteXML());
    EXPECT_EQ(Empty.SelectNodes("//category[@Name='RecordedFiles']", nullptr).size(), 0U);
  }
  {
    SCOPED_TRACE("two files");
    // The two names differ in one letter, which the mask replaces by a star. The period runs from
    // the start of the first file to the end of the second, so the gap between 22:10 and 23:00
    // lies inside it.
    ASSERT_EQ(List.Add(WriteNightFile(Folder, "night_a.edf", 22, {}), false, true, false), 0);
    ASSERT_EQ(List.Add(WriteNightFile(Folder, "night_b.edf", 23, {}), false, true, false), 1);
    TXMLTree Two;
    Module.SetDocument(&Two);
    Module.SetFilesList(&List);
    ASSERT_TRUE(Module.WriteXML());
    // 22:00 to 23:10 (20 records of 30 s) on 2024-01-01 (day 45292); an item holds a date-time as a double.
    EXPECT_EQ(InfoAnswers(Two),
              (std::vector<std::string>{"RecordedFiles/20081021_Files_Mask string night_*.edf",
                                        "RecordedFiles/20081021_Files_Start datetime 45292.9166666666642",
                                        "RecordedFiles/20081021_Files_End datetime 45292.965277777781"}));
  }
}

// A report's module list over an annotation file: hypnogram, nap (its annotations not covered), apneas, a
// histogram table and the excluded-annotations module with the report's patterns.
struct TExcludedReport {
  explicit TExcludedReport(TCustomBaseEDFFile* File, TEDFFilesList* Files = nullptr) {
    // File and files list are set before any module is added, so that each module gets them when
    // it joins the list.
    List.SetEDFFile(File);
    List.SetFilesList(Files);
    List.Add(std::make_unique<THypnogramModule>(&List));
    // The option is keyed by the class name of the module that collects the filters. IGNORE keeps
    // the nap module's filter out of that collection, so nap annotations count as not covered and
    // are listed.
    List.Add(std::make_unique<TNapAnalysisModule>(&List))->Options().SetValue("TExcludedAnnotationsModule", "IGNORE");
    List.Add(std::make_unique<TSleepApneasModule>(&List));
    List.Add(std::make_unique<THistogram2DModule>(&List));
    // The list owns the module; the plain pointer is kept for the tests and is valid while List
    // holds it.
    Module = static_cast<TExcludedAnnotationsModule*>(List.Add(std::make_unique<TExcludedAnnotationsModule>(&List)));
    // With this set the module runs over all annotations whatever period it is given, which is why
    // the tests can call SetPeriodAndExecute(0, 0) and still get rows.
    Module->SetWholeRecording(true);
    // These texts are left out as well although none of the modules above reads them. The first
    // one becomes ^Desaturation$, as the filter check in the first test shows.
    Module->Patterns() = {"^" + TextOfCode(10000) + "$", TEDFplusBodyPosAnnotations::Class().RegExpr(), "^Unknown$"};
    Module->SetDataSet(&Rows);
  }
  std::vector<std::string> Texts() {
    std::vector<std::string> Result;
    // Of each row only the onset (column 0) and the text (column 3) are kept.
    for (const auto& Row : TableOf(*Module, Rows)) Result.push_back(Row[0] + " " + Row[3]);
    return Result;
  }

  TCustomEDFplusAnalysisModuleList List;
  TExcludedAnnotationsModule* Module;
  TInfoRows Rows;
};

TEST(ExcludedAnnotationsModule, ListsWhatNoAnalysisCovers) {
  TAnnotationFile Night;
  // Of the eleven annotations three stay. The four stages fall to the hypnogram's filter, the
  // apnea to the apnea module's, the XML text to the histogram's, and Desaturation and Unknown to
  // the patterns. The part of the coughing annotation from @@ on does not appear in its row.
  Night.AddStages("WW22");
  Night.Add(10, 0, "Nap starts");
  Night.Add(20, 12, "Obstructive apnea");
  Night.Add(25, 10, "Desaturation");
  Night.Add(30, 0, "Unknown");
  Night.Add(35, 0, "<?xml version=\"1.0\"?><AnalysisResult/>");
  Night.Add(40, 3, "Coughing@@tech");
  Night.Add(50, 0, "Lights off");
  TExcludedReport R(&Night.File);
  ASSERT_TRUE(R.Module->SetPeriodAndExecute(0, 0));
  EXPECT_EQ(R.Rows.Rows, 3);
  EXPECT_EQ(R.Texts(), (std::vector<std::string>{"10 Nap starts", "40 Coughing", "50 Lights off"}));
  // The filter is the sorted union of the covering filters and the patterns, excluded rather than included.
  const std::string& Filter = R.Module->Iterator().GetFilter();
  EXPECT_FALSE(R.Module->Iterator().Include());
  // The families the modules read in any letter case sort first: the respiratory events, then the stages.
  EXPECT_EQ(Filter.substr(0, 12), "((?i)(^(Obst");
  EXPECT_NE(Filter.find(")|((?i)(^Sleep"), std::string::npos) << Filter;
  EXPECT_NE(Filter.find("|<?xml|^Desaturation$|^Unknown$"), std::string::npos) << Filter;
  // This is the effect of the nap module's IGNORE option, and the reason why "Nap starts" is among
  // the rows.
  EXPECT_EQ(Filter.find("Nap"), std::string::npos) << Filter;
  // A row's date-time and duration: 22:00:40 on 2024-01-01, 3 s.
  R.Rows.Row = 1;
  // Row 1 is the coughing at 40 s. It had to be set because Texts left Row at 3, past the last
  // row.
  TVariant V;
  R.Module->GetValue("OnsetDateTime", V);
  // The tolerance of 1e-9 days is just under 0.1 ms.
  EXPECT_NEAR(std::get<double>(V), 45292 + (22 * 3600 + 40) / 86400.0, 1e-9);
  R.Module->GetValue("Duration", V);
  EXPECT_EQ(std::get<double>(V), 3);
}

TEST(ExcludedAnnotationsModule, AFurtherFileIsMergedByOnsetInItsOwnFile) {
  testsupport::TTempFolder Folder;
  TEDFFilesList Files;
  // The mode comes before the files are added because it governs what is loaded while Add opens
  // them.
  Files.SetAnnotationLoadMode(AnnotationsAtOpening);
  ASSERT_EQ(Files.Add(WriteNightFile(Folder, "a.edf", 22, {{50, "Lights off"}, {100, "Note A"}, {300, "Note C"}}),
                      false, true, false),
            0);
  ASSERT_EQ(Files.Add(WriteNightFile(Folder, "b.edf", 23, {{200, "Note B"}, {300, "Note D"}, {310, "Desaturation"}}),
                      false, true, false),
            1);
  TExcludedReport R(Files.Files(0), &Files);
  // There is one flag for each file of the list, by file index, and all start as false, so at
  // first only the module's own file is read.
  ASSERT_EQ(R.Module->AlsoAnnotationFile(), (std::vector<bool>{false, false}));
  ASSERT_TRUE(R.Module->SetPeriodAndExecute(0, 0));
  EXPECT_EQ(R.Texts(), (std::vector<std::string>{"50 Lights off", "100 Note A", "300 Note C"}));
  R.Module->AlsoAnnotationFile()[1] = true;
  // Setting a flag alone changes no rows; the run collects them again. The second file starts an
  // hour later, so by clock time all its notes would follow Note C. The merge goes by onset within
  // each file instead, which puts Note B (200 s) between 100 and 300 s. The second file's
  // Desaturation is filtered out like one in the first.
  ASSERT_TRUE(R.Module->SetPeriodAndExecute(0, 0));
  // Onsets in their own file; at 300 s the order keys decide (Note D is its file's second annotation, Note C
  // its file's third).
  EXPECT_EQ(R.Texts(),
            (std::vector<std::string>{"50 Lights off", "100 Note A", "200 Note B", "300 Note D", "300 Note C"}));
  // Reading the further file must not leave the module attached to it.
  EXPECT_EQ(R.Module->EDFFile(), Files.Files(0));
  // An empty files list leaves no flags.
  TEDFFilesList None;
  R.Module->SetFilesList(&None);
  EXPECT_TRUE(R.Module->AlsoAnnotationFile().empty());
}

TEST(ParameterDescriptionsModule, LinesOfEveryModuleByNameInPlace) {
  // A module that gives a name again takes its place with the new text.
  class TRetitle : public TCustomEDFplusAnalysisModule {
   public:
    using TCustomEDFplusAnalysisModule::TCustomEDFplusAnalysisModule;
    bool GetParameterDescriptions(TNameValueLines& Lines) override {
      Lines.SetValue("TIB", "Time in bed, as this site defines it");
      return true;
    }
  };
  TCustomEDFplusAnalysisModuleList List;
  // The order of adding sets the order of the lines and decides whose text wins: TRetitle has to
  // follow the hypnogram module, whose TIB line it replaces.
  List.Add(std::make_unique<THypnogramModule>(&List));
  List.Add(std::make_unique<TLMAnalysisModule>(&List));
  List.Add(std::make_unique<TRetitle>(&List));
  auto* Module =
      static_cast<TParameterDescriptionsModule*>(List.Add(std::make_unique<TParameterDescriptionsModule>(&List)));
  TInfoRows Rows;
  Module->SetDataSet(&Rows);
  ASSERT_TRUE(Module->SetPeriodAndExecute(0, 60));
  // Ten rows and not eleven: the text given again for TIB replaces the one in row 1 and adds no
  // line of its own.
  EXPECT_EQ(Rows.Rows, 10);
  const auto Table = TableOf(*Module, Rows);
  std::vector<std::string> Names;
  for (const auto& Row : Table) Names.push_back(Row[0]);
  EXPECT_EQ(Names, (std::vector<std::string>{"SO", "TIB", "TSP", "TST", "SOLAT", "REMLAT", "WASO", "PLM",
                                             "Periodicity Index", "LM interval histogram"}));
  EXPECT_EQ(Table[1][1], "Time in bed, as this site defines it");
}

TEST(HistogramModules, TwoPairsGiveTwoRows) {
  THistogram2DModule Module(nullptr);
  TInfoRows Rows;
  Module.SetDataSet(&Rows);
  EXPECT_EQ(Module.Columns(), (std::vector<std::string>{"X", "Y"}));
  EXPECT_EQ(Module.Iterator().GetFilter(), "<?xml");
  // Each inner pair is one row with its X and Y value. The table can be read right after this
  // call, without a run.
  Module.SetHistogramData("[[0,3],[1,5]]");
  EXPECT_EQ(Module.HistogramRows(), 2);
  EXPECT_EQ(Module.HistogramColumns(), 2);
  EXPECT_EQ(TableOf(Module, Rows), (std::vector<std::vector<std::string>>{{"0", "3"}, {"1", "5"}}));
  // The rows survive a run; an empty text has none.
  ASSERT_TRUE(Module.SetPeriodAndExecute(0, 10));
  // The run has no file to read annotations from; it succeeds and must leave the rows set by hand
  // as they were.
  EXPECT_EQ(Module.RowCount(), 2);
  // The data set is told about the change too, so Rows.Rows becomes 0 and does not keep the
  // earlier count.
  Module.SetHistogramData("");
  EXPECT_EQ(Module.RowCount(), 0);
  EXPECT_EQ(Rows.Rows, 0);
  EXPECT_EQ(Module.HistogramColumns(), 0);
}

// The answers document of a report before the import, and a document from outside.
const char* const ReportAnswers =
    "<answers><category Name=\"PSG_Hypnogram\"><answer Id=\"20081021_PSGHyp_TST\" Type=\"integer\" "
    "Value=\"360\"/></category></answers>";
// The first answer has the Id of the report's own one except for its date prefix, the second
// belongs to a new category, and the third has quotes and XPath syntax in its names. The line
// break is written as a character reference because a plain one in an attribute value would be
// read as a space.
const char* const OutsideAnswers =
    "<answers><category Name=\"PSG_Hypnogram\"><answer Id=\"20990101_PSGHyp_TST\" Type=\"integer\" Value=\"999\"/>"
    "</category><category Name=\"Questionnaire\"><answer Id=\"20200101_Q_Note\" Type=\"string\" "
    "Value=\"line 1&#10;line 2\"/></category><category Name=\"x' or '1'='1\"><answer Id=\"']|//answer[@Id='\" "
    "Type=\"string\" Value=\"literal\"/></category></answers>";

TEST(ImportExternalXMLVariablesModule, AnswersJoinAndReplaceOnlyWithOverwrite) {
  for (const bool Overwrite : {false, true}) {
    SCOPED_TRACE(Overwrite ? "overwrite" : "keep");
    TXMLTree Document;
    ASSERT_TRUE(Document.LoadFromXML(ReportAnswers));
    TImportExternalXMLVariablesModule Module(nullptr);
    Module.SetDocument(&Document);
    auto Outside = std::make_unique<TXMLTree>();
    ASSERT_TRUE(Outside->LoadFromXML(OutsideAnswers));
    // The module takes over the tree, and Outside is null from here on. Overwrite is given with
    // each document and applies when an answer meets one already there.
    Module.AddDocument(std::move(Outside), Overwrite);
    // Answers are matched without their date prefix, so both TST answers are the same one and just
    // one is left in either case. Overwriting takes over the whole answer, including the outside
    // Id with its 2099 date; keeping drops the outside one. The imported line feed comes back as
    // carriage return and line feed.
    ASSERT_TRUE(Module.WriteXML());
    // Texts that would break a query are only compared and written as they are.
    EXPECT_EQ(InfoAnswers(Document),
              (std::vector<std::string>{Overwrite ? "PSG_Hypnogram/20990101_PSGHyp_TST integer 999"
                                                  : "PSG_Hypnogram/20081021_PSGHyp_TST integer 360",
                                        "Questionnaire/20200101_Q_Note string line 1\r\nline 2",
                                        "x' or '1'='1/']|//answer[@Id=' string literal"}));
    Module.Clear();
    EXPECT_EQ(Module.DocumentCount(), 0);
  }
}

}  // namespace
}  // namespace quorvel

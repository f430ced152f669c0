// The sleep report's generator: its modules in order with their settings, histogram modules following the
// annotation file, the overview recordings it opens and closes, the pictures it fills, and the report's own
// steps (default layout, a filled picture's proportions, page footers left out of what prints).
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"

#include <gtest/gtest.h>

#include <QImage>
#include <fstream>
#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "ReportsTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/Exceptions.h"
#include "foundation/Paths.h"
#include "foundation/gui/graphics/Canvas.h"
#include "foundation/log/ApplicationLog.h"
#include "platform/report/ReportRenderer.h"
#include "recording/files/EDFFilesList.h"
#include "report/template/ReportTemplate.h"
#include "testkit/TempFolder.h"
#include "testkit/log/LogCapture.h"
#include "viewer/reports/info/ExcludedAnnotationsModule.h"
#include "viewer/reports/info/HistogramModules.h"
#include "viewer/reports/info/ImportExternalXMLVariablesModule.h"
#include "viewer/reports/info/InformationModules.h"
#include "viewer/reports/info/ParameterDescriptionsModule.h"
#include "viewer/reports/results/XMLAnalysisResult.h"
#include "viewer/reports/sleep/HypnogramAnalysisModule.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"
#include "viewer/reports/sleep/NapAnalysisModule.h"
#include "viewer/reports/sleep/SleepApneasModule.h"

namespace quorvel {
namespace {

using reportstest::TAnnotationFile;
using testsupport::TTempFolder;

class TFixedGeneratorMetrics final : public ITextMeasurer {
 public:
  TSize TextExtent(const TFont&, std::string_view Text) override { return {static_cast<int32_t>(7 * Text.size()), 13}; }
  int32_t Ascent(const TFont&) override { return 10; }
};

class GeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override { SetTextMeasurer(&FMetrics); }
  void TearDown() override { SetTextMeasurer(nullptr); }
  TCustomEDFplusAnalysisModuleList& Modules() { return Generator.Report().XMLReportGenerator()->ModuleList(); }
  // The text answer Id of category "Report" that the generator gives the template.
  std::string ReportAnswer(const std::string& Id) {
    const TUserDefinedInformationModule& Info = Generator.UserInformationModule();
    for (int32_t I = 0; I < Info.ItemCount(); ++I)
      if (Info.Items(I).Category == "Report" && Info.Items(I).Id == Id) return VarToStr(Info.Items(I).Value);
    ADD_FAILURE() << "no answer " << Id;
    return {};
  }

  TQuorvelReportGenerator Generator;
  TFixedGeneratorMetrics FMetrics;
};

// A histogram result of the given dimensions as the annotation file stores it.
std::string HistogramText(const std::string& Name, const std::string& Dimensions) {
  TXMLHistogram H;
  H.SetName(Name);
  H.SetPeriodStart(THPDateTime::Create(45292 + 22.0 / 24));
  H.SetPeriodEnd(THPDateTime::Create(45293 + 6.0 / 24));
  H.SetDimensions(Dimensions);
  H.SetData(Dimensions.size() == 2 ? "[[90,12],[95,40],[100,7]]" : "[[[1,2,3]]]");
  return H.AsXMLText();
}

TEST_F(GeneratorTest, TwelveModulesInTheirOrderWithTheirSettings) {
  const std::vector<const std::type_info*> Expected = {&typeid(TUserDefinedInformationModule),
                                                       &typeid(TApplicationInformationModule),
                                                       &typeid(TEDFFilesListModule),
                                                       &typeid(TEDFplusFileInformationModule),
                                                       &typeid(THypnogramModule),
                                                       &typeid(TNapAnalysisModule),
                                                       &typeid(TSleepApneasModule),
                                                       &typeid(TSleepDesaturationsModule),
                                                       &typeid(THistogram2DModule),
                                                       &typeid(TLMAnalysisModule),
                                                       &typeid(TExcludedAnnotationsModule),
                                                       &typeid(TParameterDescriptionsModule),
                                                       &typeid(TImportExternalXMLVariablesModule)};
  // The leg-movement module puts its interval histogram on the list right before itself.
  ASSERT_EQ(Modules().Count(), 13);
  // The first is the report's own kind of information module, which also says what the lights marks are.
  EXPECT_NE(dynamic_cast<TUserDefinedInformationModule*>(Modules().Items(0)), nullptr);
  for (int32_t I = 1; I < 13; ++I)
    EXPECT_EQ(typeid(*Modules().Items(I)), *Expected[static_cast<size_t>(I)]) << "module " << I;
  EXPECT_EQ(Modules().Items(8)->GetTableName(), "InterLMIntervalHistogram");
  EXPECT_EQ(Modules().Items(0), &Generator.UserInformationModule());
  EXPECT_EQ(Modules().Items(10), &Generator.ExcludedAnnotationsModule());

  auto& Hypnogram = *static_cast<THypnogramModule*>(Modules().Items(4));
  EXPECT_TRUE(Hypnogram.SleepOnsetIncludesStage1());
  EXPECT_TRUE(Hypnogram.TSPIncludesStage1());
  EXPECT_TRUE(Hypnogram.TSTIncludesStage1());
  EXPECT_EQ(Modules().Items(5)->Options().Values("TExcludedAnnotationsModule"), "ignore");
  TExcludedAnnotationsModule& Excluded = Generator.ExcludedAnnotationsModule();
  EXPECT_TRUE(Excluded.WholeRecording());
  ASSERT_EQ(Excluded.Patterns().size(), 3u);
  EXPECT_EQ(Excluded.Patterns()[0], "^Desaturation$");
  EXPECT_EQ(Excluded.Patterns()[2], "^Unknown$");

  Generator.SetScoringMode(1);
  EXPECT_EQ(Hypnogram.ScoringMode(), 1);
  EXPECT_EQ(static_cast<TNapAnalysisModule*>(Modules().Items(5))->ScoringMode(), 1);
}

TEST_F(GeneratorTest, HistogramModulesFollowTheAnnotationFile) {
  TAnnotationFile Night;
  Night.Add(100, 0, HistogramText("Oxygen Saturation histogram", "XY"));
  Night.Add(200, 0, "Obstructive apnea");
  Night.Add(300, 0, HistogramText("Pulse histogram", "XY"));
  EXPECT_EQ(ReportAnswer("Report_SaturationHistogram"), "no");
  Generator.SetEDFFile(&Night.File);
  EXPECT_EQ(ReportAnswer("Report_SaturationHistogram"), "yes");
  ASSERT_EQ(Modules().Count(), 15);
  for (const auto& [Index, Name] : {std::pair{13, "Oxygen Saturation histogram"}, std::pair{14, "Pulse histogram"}}) {
    auto* Module = dynamic_cast<THistogram2DModule*>(Modules().Items(Index));
    ASSERT_NE(Module, nullptr);
    EXPECT_EQ(Module->GetTableName(), Name);
    EXPECT_EQ(Module->HistogramRows(), 3);
    EXPECT_TRUE(Module->FromAnnotationFile());
    EXPECT_EQ(Module->EDFFile(), &Night.File);
  }
  auto& LM = *static_cast<TLMAnalysisModule*>(Modules().Items(9));
  ASSERT_NE(LM.ExportInfo(), nullptr);

  // Another file replaces them; none switches the interval export off.
  TAnnotationFile Other;
  Other.Add(50, 0, HistogramText("Position histogram", "XY"));
  Generator.SetEDFFile(&Other.File);
  EXPECT_EQ(ReportAnswer("Report_SaturationHistogram"), "no");
  ASSERT_EQ(Modules().Count(), 14);
  EXPECT_EQ(Modules().Items(13)->GetTableName(), "Position histogram");
  Generator.SetEDFFile(nullptr);
  EXPECT_EQ(Modules().Count(), 13);
  EXPECT_EQ(LM.ExportInfo(), nullptr);
  EXPECT_EQ(Generator.EDFFile(), nullptr);

  TAnnotationFile Cube;
  Cube.Add(50, 0, HistogramText("Cube", "XYZ"));
  try {
    Generator.SetEDFFile(&Cube.File);
    FAIL() << "a three-dimensional histogram was taken";
  } catch (const EProgram& E) {
    EXPECT_STREQ(E.what(), "Function not implemented (yet)");
  }
}

class GeneratorOverviewTest : public GeneratorTest {
 protected:
  void SetUp() override {
    GeneratorTest::SetUp();
    Overview = Folder.MakeFolder("overview");
    for (const std::string& Path :
         {Folder / "night.edf", Overview + "/night_overview.edf", Overview + "/night_overview_overview.edf"}) {
      testsupport::EdfBuilder B;
      B.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(1).Records(10);
      B.AddSignal(testsupport::EdfSignal("SpO2").Dimension("%").Physical(0, 100).SamplesPerRecord(1));
      B.AddAnnotationSignal();
      B.WriteTo(Path);
    }
    ASSERT_EQ(Files.Add(Folder / "night.edf", false, true, false), 0);
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> Result;
    for (const std::string& Name : Files.FileNames()) Result.push_back(ExtractFileName(Name));
    return Result;
  }

  TTempFolder Folder;
  std::string Overview;
  TEDFFilesList Files;
};

TEST_F(GeneratorOverviewTest, OverviewRecordingsAreOpenedOnceAndClosedAgain) {
  using TNames = std::vector<std::string>;
  Generator.SetFilesList(&Files);
  EXPECT_EQ(Names(), TNames{"night.edf"}) << "no folder yet";
  // The overview recording is opened; although it is visited too, it gets no overview of its own.
  EXPECT_EQ(ReportAnswer("Report_OverviewSignals"), "");
  Generator.SetOverviewFolder(Overview);
  EXPECT_EQ(Names(), (TNames{"night.edf", "night_overview.edf"}));
  EXPECT_EQ(Generator.OverviewFileIndexes(), std::vector<int32_t>{1});
  EXPECT_EQ(ReportAnswer("Report_OverviewSignals"), "SpO2") << "the signals the overview strip draws";
  // Setting the folder again closes and reopens: still one.
  Generator.SetOverviewFolder(Overview);
  EXPECT_EQ(Names(), (TNames{"night.edf", "night_overview.edf"}));
  Generator.SetOverviewFolder("");
  EXPECT_EQ(Names(), TNames{"night.edf"});
  EXPECT_TRUE(Generator.OverviewFileIndexes().empty());
  EXPECT_EQ(ReportAnswer("Report_OverviewSignals"), "");

  // One already open is not opened twice (and not closed by the generator).
  ASSERT_EQ(Files.Add(Overview + "/night_overview.edf", false, true, false), 1);
  {
    TQuorvelReportGenerator Other;
    Other.SetFilesList(&Files);
    Other.SetOverviewFolder(Overview);
    EXPECT_TRUE(Other.OverviewFileIndexes().empty());
  }
  EXPECT_EQ(Names(), (TNames{"night.edf", "night_overview.edf"}));
  Files.Delete(1);

  // The generator's end closes what it opened.
  {
    TQuorvelReportGenerator Other;
    Other.SetFilesList(&Files);
    Other.SetOverviewFolder(Overview);
    EXPECT_EQ(Files.Count(), 2);
  }
  EXPECT_EQ(Names(), TNames{"night.edf"});
}

TEST_F(GeneratorOverviewTest, AnOverviewRecordingThatCannotBeOpenedIsRecordedAndSkipped) {
  using TNames = std::vector<std::string>;
  {
    std::ofstream Broken(Overview + "/night_overview.edf", std::ios::binary | std::ios::trunc);
    Broken << "not a recording";
  }
  Generator.SetFilesList(&Files);
  Generator.SetOverviewFolder(Overview);
  EXPECT_EQ(Generator.OverviewFileIndexes(), std::vector<int32_t>{-1});
  EXPECT_EQ(Names(), TNames{"night.edf"});
  // Closing passes over it and leaves the recording itself alone.
  Generator.SetOverviewFolder("");
  EXPECT_TRUE(Generator.OverviewFileIndexes().empty());
  EXPECT_EQ(Names(), TNames{"night.edf"});
}

TEST_F(GeneratorTest, PicturesAreFilledByNameOrTagStrAtFourTimesTheViewHeldInItsPage) {
  TAnnotationFile Night;
  Night.AddStages("WW1122R", 60);
  Generator.SetEDFFile(&Night.File);
  TReport& Report = Generator.Report().Report();
  const TReportPage& Page = *Report.Pages().at(1);
  const double PageWidth = Page.Width - Page.LeftMargin - Page.RightMargin;

  TReportPicture Named;
  Named.SetName("picture_wholerecordinghypnogram");
  Named.Width = 2000;
  Named.Height = 100.7;
  Generator.FillPicture(Named);
  EXPECT_DOUBLE_EQ(Named.Width, PageWidth);
  ASSERT_NE(Named.Image, nullptr);
  EXPECT_EQ(Named.Image->Width(), 4 * static_cast<int32_t>(PageWidth));

  TReportPicture Described;
  Described.Width = 150.9;
  Described.TagStr = "Hypnogram;Events(LM(A))";
  Generator.FillPicture(Described);
  ASSERT_NE(Described.Image, nullptr);
  EXPECT_EQ(Described.Image->Width(), 600);

  TReportPicture Plain;
  Plain.Width = 100;
  Generator.FillPicture(Plain);
  EXPECT_EQ(Plain.Image, nullptr);

  TReportPicture Unknown;
  Unknown.Width = 100;
  Unknown.TagStr = " Hypnogram";
  EXPECT_THROW(Generator.FillPicture(Unknown), EProgram);
}

// Without a lights-off to lights-on interval the report says which mark is missing or out of order, and whether
// the whole recording is reported; with one it says nothing.
TEST_F(GeneratorTest, WithoutALightsOffIntervalTheReportSaysWhichMarkIsMissingOrOutOfOrder) {
  const struct {
    const char* Name;
    std::vector<std::pair<long double, const char*>> Marks;
    long double From, To;
    const char* Statement;
  } Cases[] = {
      {"no marks, the whole recording",
       {},
       0,
       6000,
       "Lights off and lights on are not marked: the whole recording is reported."},
      {"no marks, a part of it", {}, 600, 3000, "Lights off and lights on are not marked."},
      {"lights off only",
       {{600, "Lights off"}},
       0,
       6000,
       "Lights off is marked at 22:10, lights on is not: the whole recording is reported."},
      {"lights on only",
       {{5400, "LIGHTS ON"}},
       0,
       6000,
       "Lights on is marked at 23:30, lights off is not: the whole recording is reported."},
      {"in the wrong order",
       {{600, "Lights on"}, {5400, "Lights off"}},
       0,
       6000,
       "Lights on is marked at 22:10, before lights off at 23:30: the whole recording is reported."},
      {"both in order", {{600, "Lights off"}, {5400, "Lights on"}}, 600, 5400, ""},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TAnnotationFile Night;
    Night.AddStages(std::string(200, 'W'));
    for (const auto& [Onset, Text] : Case.Marks) Night.Add(Onset, 0, Text);
    Generator.SetEDFFile(&Night.File);
    TCustomEDFplusAnalysisXMLReportGenerator& XML = *Generator.Report().XMLReportGenerator();
    ASSERT_TRUE(XML.Run(Case.From, Case.To)) << XML.FailureText("; ");
    std::vector<std::string> Found;
    for (TXMLNode Answer : XML.Document().SelectNodes("//answer", nullptr))
      if (XML.Document().GetAttributeValue(Answer, "Id", "") == "Report_LightsStatement")
        Found.push_back(XML.Document().GetAttributeValue(Answer, "Value", ""));
    EXPECT_EQ(Found, std::vector<std::string>{Case.Statement});
    Generator.SetEDFFile(nullptr);
  }
}

// The report period's pictures show the span the report's figures cover, as the answers "Report_Start" and
// "Report_End" name it, whatever period the report was asked for.
TEST_F(GeneratorTest, TheReportPeriodsPicturesShowTheSpanTheAnswersName) {
  TAnnotationFile Night;
  Night.AddStages("WWWW2222");
  Generator.SetEDFFile(&Night.File);
  TCustomEDFplusAnalysisXMLReportGenerator& XML = *Generator.Report().XMLReportGenerator();
  ASSERT_TRUE(XML.Run(0, 240));
  // A picture 100 wide: 400 columns, the drawing area from 74 to 394; a hypnogram 416 high, W's line at row 58.
  const auto WakeDrawn = [this] {
    TReportPicture View;
    View.Width = 100;
    View.TagStr = "Period(report);Hypnogram";
    Generator.FillPicture(View);
    const QImage Image = dynamic_cast<const TQtReportImage&>(*View.Image).Image();
    for (int X = 80; X < 390; ++X)
      if ((Image.pixel(X, 58) & 0xFFFFFFu) == 0) return true;
    return false;
  };
  EXPECT_TRUE(WakeDrawn()) << "the period asked for";
  // The figures cover 120 s to 240 s: the answers say so, in the date-times of the scoring file's clock.
  TXMLTree& Answers = XML.Document();
  for (TXMLNode Category = Answers.GetFirstChild(Answers.GetDocumentElement(), NODE_ELEMENT); Category != nullptr;
       Category = Answers.GetNextSibling(Category, NODE_ELEMENT))
    for (TXMLNode Answer = Answers.GetFirstChild(Category, NODE_ELEMENT); Answer != nullptr;
         Answer = Answers.GetNextSibling(Answer, NODE_ELEMENT))
      if (Answers.GetAttributeValue(Answer, "Id", "") == "20081021_Report_Start")
        Answers.SetAttribute(Answer, "Value", "45292.918055555555556");  // 2024-01-01 22:02:00
  EXPECT_FALSE(WakeDrawn()) << "the period the answers name";
}

TEST_F(GeneratorTest, AFilledPictureKeepsItsProportionsWithinTheViewWidth) {
  struct TCase {
    bool AutoSize;
    bool Stretch;
    double Width;
    int32_t ImageWidth;
    bool AutoSizeAfter;
    double HeightAfter;
  };
  const TCase Cases[] = {
      {true, true, 200.8, 800, false, 200.0 / 800 * 300},  // the width is taken in whole units
      {true, true, 200, 200, true, 50},                    // not narrower than the picture
      {false, true, 200, 800, false, 50},
      {true, false, 200, 800, true, 50},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.AutoSize << C.Stretch << " " << C.Width << " " << C.ImageWidth);
    Generator.Report().OnFillPicture = [&C](TReportPicture& View) {
      View.Image = std::make_shared<TQtReportImage>(QImage(C.ImageWidth, 300, QImage::Format_RGB32));
    };
    TReportPicture View;
    View.AutoSize = C.AutoSize;
    View.Stretch = C.Stretch;
    View.Width = C.Width;
    View.Height = 50;
    Generator.Report().DoBeforePrint(View);
    EXPECT_EQ(View.AutoSize, C.AutoSizeAfter);
    EXPECT_DOUBLE_EQ(View.Height, C.HeightAfter);
  }
  // Other objects, and every object without a filler, stay as they are.
  TReportMemo Memo;
  Generator.Report().DoBeforePrint(Memo);
  Generator.Report().OnFillPicture = nullptr;
  TReportPicture View;
  View.AutoSize = true;
  View.Width = 10;
  Generator.Report().DoBeforePrint(View);
  EXPECT_EQ(View.Image, nullptr);
  EXPECT_TRUE(View.AutoSize);
}

TEST_F(GeneratorTest, ANewTemplateGetsTheDefaultLayout) {
  ASSERT_TRUE(Generator.Report().NewReport());
  TReport& Report = Generator.Report().Report();
  ASSERT_EQ(Report.Pages().size(), 2u);
  std::vector<std::string> Lines;
  const auto Number = [](double V) { return std::to_string(static_cast<int64_t>(V)); };
  for (const auto& Band : Report.Pages()[1]->Bands) {
    Lines.push_back(std::string(ReportBandKindName(Band->Kind)) + " " + Band->Name() + " " + Number(Band->Height) +
                    " rows " + std::to_string(Band->RowCount));
    for (const auto& Object : Band->Objects) {
      std::string Line = "  " + Object->Name() + " " + Number(Object->Left) + "," + Number(Object->Top) + " " +
                         Number(Object->Width) + "x" + Number(Object->Height);
      if (const auto* Memo = dynamic_cast<const TReportMemo*>(Object.get()))
        Line += " \"" + Memo->Text + "\"" + (Memo->Underlines ? " underlined" : "");
      if (const auto* Picture = dynamic_cast<const TReportPicture*>(Object.get())) Line += " " + Picture->Resource;
      if (const auto* Rule = dynamic_cast<const TReportLine*>(Object.get()))
        Line += std::string(Rule->BandWidth ? " band width" : "") + (Rule->DoubleLine ? " double" : "");
      Lines.push_back(Line);
    }
  }
  // Memos sized to their texts: 7 pixels a character and 13 a line, with the gaps of 2 and 1 pixels.
  const std::vector<std::string> Expected = {
      std::string(ReportBandKindName(TReportBandKind::bkPageHeader)) + " InstituteAndPatientInformation 120 rows 0",
      "   0,0 100x100 BMP_YourLogo",
      "  InstitutionInformation 110,0 95x54 \"InstituteName\nAdress\nCity\nTelephone\"",
      "  PatientInformation 200,0 67x54 \"PatientId\nName\nGender\nBirthDate\"",
      "   0,110 0x0 band width double",
      std::string(ReportBandKindName(TReportBandKind::bkMasterData)) + " Band_RecordingInformation 100 rows 1",
      std::string(ReportBandKindName(TReportBandKind::bkMasterData)) + " Band_HypnogramAnalysisResults 100 rows 1",
      std::string(ReportBandKindName(TReportBandKind::bkMasterData)) + " Band_ApneaAnalysisResults 100 rows 1",
      std::string(ReportBandKindName(TReportBandKind::bkMasterData)) + " Band_LMAnalysisResults 100 rows 1",
      std::string(ReportBandKindName(TReportBandKind::bkGroupHeader)) + " GroupAnalysisParameterDescriptions 50 rows 0",
      "  MemoAnalysisParameterDescription 0,5 214x15 \"Analysis Parameter Description\" underlined",
      std::string(ReportBandKindName(TReportBandKind::bkMasterData)) + " Band_ParameterDescriptions 100 rows 1",
  };
  EXPECT_EQ(Lines, Expected);
  EXPECT_TRUE(static_cast<bool>(Report.OnBeforePrint()));
}

TEST_F(GeneratorTest, PageFootersDoNotPrintButStayInTheTemplate) {
  TReport& Report = Generator.Report().Report();
  TReportPage& Page = *Report.Pages().at(1);
  for (const auto& [Kind, Text] :
       {std::pair{TReportBandKind::bkPageFooter, "FOOTER ONE"}, std::pair{TReportBandKind::bkMasterData, "BODY"},
        std::pair{TReportBandKind::bkPageFooter, "FOOTER TWO"}}) {
    auto Band = std::make_unique<TReportBand>();
    Band->Kind = Kind;
    Band->Height = 20;
    Band->RowCount = 1;
    auto Memo = std::make_unique<TReportMemo>();
    Memo->Text = Text;
    Memo->Width = 200;
    Memo->Height = 18;
    Band->Objects.push_back(std::move(Memo));
    Page.Bands.push_back(std::move(Band));
  }
  ASSERT_TRUE(Generator.Report().DoPrepareReport(true)) << Generator.Report().LastError();
  const std::string Dump = Generator.Report().PreparedReport().Dump();
  EXPECT_NE(Dump.find("BODY"), std::string::npos);
  EXPECT_EQ(Dump.find("FOOTER"), std::string::npos) << Dump;
  ASSERT_EQ(Page.Bands.size(), 3u);
  EXPECT_EQ(Page.Bands[0]->Kind, TReportBandKind::bkPageFooter);
  EXPECT_EQ(static_cast<TReportMemo&>(*Page.Bands[2]->Objects[0]).Text, "FOOTER TWO");
  // A template saved after printing still has them.
  const auto SavedFooters = [&Report] {
    const std::string Saved = SaveReportTemplateToText(Report);
    return std::make_pair(Saved.find("FOOTER ONE") != std::string::npos, Saved.find("FOOTER TWO") != std::string::npos);
  };
  EXPECT_EQ(SavedFooters(), std::make_pair(true, true));

  // A picture description the program does not know stops the preparation with its error, in the log too, and
  // the template keeps its footers all the same.
  testsupport::TLogCapture Log;
  ApplicationLog().SetCategories(0xFFFF);
  auto Unknown = std::make_unique<TReportPicture>();
  Unknown->Width = 100;
  Unknown->Height = 40;
  Unknown->TagStr = " Hypnogram";
  Page.Bands[1]->Objects.push_back(std::move(Unknown));
  EXPECT_FALSE(Generator.Report().DoPrepareReport(true));
  EXPECT_EQ(Generator.Report().LastError(), "Function not implemented (yet)");
  EXPECT_TRUE(Log.Contains("Function not implemented (yet)"));
  ASSERT_EQ(Page.Bands.size(), 3u);
  EXPECT_EQ(SavedFooters(), std::make_pair(true, true));
}

}  // namespace
}  // namespace quorvel

// The report dialog and the designer window over the program's report generator on the report variant of the
// demo night with the shipped template: the period is preset to lights off - lights on, the dialog's PDF reads
// as the PDF the generator makes on its own for that period, and the designer's open and new commands set the
// night's answers again.
#include <gtest/gtest.h>

#include <QAction>
#include <QDateEdit>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimeEdit>
#include <QTreeWidget>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <memory>
#include <string>

#include "foundation/Prompter.h"
#include "foundation/gui/graphics/Canvas.h"
#include "platform/report/ReportOutput.h"
#include "platform/report/designer/ReportDesigner.h"
#include "recording/files/EDFFilesList.h"
#include "report/template/ReportTemplate.h"
#include "testkit/TempFolder.h"
#include "tools/demo-data/DemoReport.h"
#include "viewer/reports/gui/dialogs/FrmEDFplusFastReportDesigner.h"
#include "viewer/reports/gui/dialogs/FrmReport.h"
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"
#include "viewer/reports/info/ExcludedAnnotationsModule.h"
#include "viewer/reports/info/InformationModules.h"

namespace quorvel {
namespace {

std::string Poppler(const char* Program, const QStringList& Arguments) {
  QProcess Process;
  Process.start(Program, Arguments);
  if (!Process.waitForFinished(120000) || Process.exitCode() != 0) return {};
  return Process.readAllStandardOutput().toStdString();
}

std::string PdfText(const std::string& Pdf) { return Poppler("pdftotext", {"-raw", QString::fromStdString(Pdf), "-"}); }

// Types Value into the object inspector's row of Property, as the user does.
void SetInInspector(TReportDesigner& Designer, const char* Property, const std::string& Value) {
  QTableWidget& Inspector = *Designer.ObjectInspector;
  for (int Row = 0; Row < Inspector.rowCount(); ++Row) {
    if (Inspector.item(Row, 0)->text() != Property) continue;
    Inspector.item(Row, 1)->setText(QString::fromStdString(Value));
    return;
  }
  ADD_FAILURE() << "no property " << Property;
}

bool InPalette(const TReportDesigner& Designer, const char* Name) {
  return !Designer.DataTree->findItems(Name, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
}

// The demo night of 12000 s (lights off at 600 s, on at 11520 s) with its overview recording, the shipped
// template in a template folder, and a generator set up as the main window sets it up.
struct TDemoNightReport {
  TDemoNightReport() {
    Recording = Folder / "night.edf";
    Overview = Folder.MakeFolder("overview");
    Templates = Folder.MakeFolder("templates");
    demodata::MakeDemoReportRecording(Night).WriteTo(Recording);
    demodata::MakeDemoOverviewRecording(Night).WriteTo(Overview + "/night_overview.edf");
    Template = Templates + "/QuorvelSleepReport.fr3";
    std::filesystem::copy_file(
        std::string(QUORVEL_SOURCE_DIR) + "/viewer/resources/ReportTemplates/QuorvelSleepReport.fr3", Template);
    EXPECT_EQ(Files.Add(Recording, false, true, false), 0);
    SetTextMeasurer(nullptr);
  }
  std::unique_ptr<TQuorvelReportGenerator> MakeGenerator() {
    auto Generator = std::make_unique<TQuorvelReportGenerator>();
    Generator->UserInformationModule().AddValue("Report", "Report_UserName", std::string("Test Scorer"));
    Generator->SetScoringMode(0);
    Generator->SetFilesList(&Files);
    Generator->SetEDFFile(Files.Files(0));
    Generator->SetOverviewFolder(Overview);
    return Generator;
  }

  std::shared_ptr<const demodata::DemoNight> Night = std::make_shared<const demodata::DemoNight>(12000);
  testsupport::TTempFolder Folder;
  std::string Recording, Overview, Templates, Template;
  TEDFFilesList Files;
};

TEST(FrmReportOverGenerator, LightsPresetAndTheDialogsPdfIsTheGeneratorsPdf) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "poppler-utils are not installed";
  TDemoNightReport D;
  ASSERT_DOUBLE_EQ(D.Night->LightsOff(), 600);
  ASSERT_DOUBLE_EQ(D.Night->LightsOn(), 11520);
  const std::string Direct = D.Folder / "direct.pdf";
  const std::string Dialog = D.Folder / "dialog.pdf";
  {
    // The generator on its own, as the end-to-end report is made.
    auto Generator = D.MakeGenerator();
    TQuorvelAnalysisReport& Report = Generator->Report();
    std::string Error;
    ASSERT_TRUE(LoadReportTemplateFromFile(Report.Report(), D.Template, Error)) << Error;
    ASSERT_TRUE(Report.XMLReportGenerator()->Run(D.Night->LightsOff(), D.Night->LightsOn()));
    ASSERT_TRUE(Report.SetAvailableVariables());
    ASSERT_TRUE(Report.DoPrepareReport(true)) << Report.LastError();
    TReportPdfExportFilter Filter(Direct);
    Report.SetExportFilter(&Filter);
    ASSERT_TRUE(Report.DoExport()) << Report.LastError();
  }
  {
    auto Generator = D.MakeGenerator();
    ASSERT_EQ(D.Files.Count(), 2) << "the overview recording is open";
    TFrmReport Form;
    Form.SetTemplateFolder(D.Templates);
    Form.SetDefaultTemplate(D.Template);
    Form.SetReporter(&Generator->Report());
    EXPECT_EQ(Form.EdtTemplate->text(), "QuorvelSleepReport");
    // The demo night starts at 22:30:00 on 14 March 2024; lights off 600 s later, on at 11520 s.
    EXPECT_EQ(Form.LblRecordedPeriod->text().toStdString().find("Select a period between 14-Mar-2024 "), 0U)
        << Form.LblRecordedPeriod->text().toStdString();
    EXPECT_EQ(Form.EdtStartDate->date(), QDate(2024, 3, 14));
    EXPECT_EQ(Form.EdtStartTime->time(), QTime(22, 40, 0));
    EXPECT_EQ(Form.EdtEndDate->date(), QDate(2024, 3, 15));
    EXPECT_EQ(Form.EdtEndTime->time(), QTime(1, 42, 0));
    EXPECT_TRUE(Form.PeriodValid());
    EXPECT_GT(Form.LBAvailableAnnotations->topLevelItemCount(), 2);
    EXPECT_TRUE(Form.BtnSavePDF->isEnabled());
    Form.ExecDialog = [&Dialog](QDialog& Shown) {
      dynamic_cast<QFileDialog&>(Shown).selectFile(QString::fromStdString(Dialog));
      return static_cast<int>(QDialog::Accepted);
    };
    Form.BtnSavePDFClick();
    EXPECT_TRUE(Form.Prepared());
  }
  EXPECT_EQ(D.Files.Count(), 1) << "the generator closed the overview recording";
  const std::string Expected = PdfText(Direct);
  ASSERT_NE(Expected.find("Total sleep time (TST)"), std::string::npos) << Expected;
  EXPECT_EQ(PdfText(Dialog), Expected);
}

TEST(FrmReportOverGenerator, DesignerOpenAndNewSetTheNightsAnswers) {
  TDemoNightReport D;
  auto Generator = D.MakeGenerator();
  TQuorvelAnalysisReport& Report = Generator->Report();
  TFrmReport Form;
  Form.SetTemplateFolder(D.Templates);
  Form.SetDefaultTemplate(D.Template);
  Form.SetReporter(&Report);
  Form.ShowDesigner = [](TEDFplusAnalysisReporter_FastReport&) {};
  Form.BtnEditClick();
  ASSERT_TRUE(Report.XMLReportGenerator()->HasRun());

  TFrmEDFplusFastReportDesigner Window;
  Window.SetReporter(&Report);
  Window.frxDesigner->ChooseFile = [&D](bool, std::string& Name) {
    Name = D.Template;
    return true;
  };
  Window.FormShow();
  TReportDesigner& Designer = *Window.frxDesigner;
  // The answers of the night's modules and the scorer's name are in the palette.
  for (const char* Name : {"Report_UserName", "PSGHyp_SOLAT"}) EXPECT_TRUE(InPalette(Designer, Name)) << Name;
  for (const char* Item : {"MenuItem_Open", "MenuItem_NewReport"}) {
    SCOPED_TRACE(Item);
    Report.Report().Variables().Clear();
    Designer.Refresh();
    EXPECT_FALSE(InPalette(Designer, "Report_UserName"));
    Window.MenuItem(Item)->trigger();
    for (const char* Name : {"Report_UserName", "PSGHyp_SOLAT"}) EXPECT_TRUE(InPalette(Designer, Name)) << Name;
  }
  // The new report is the generator's default layout, not an empty page.
  ASSERT_GE(Report.Report().Pages().size(), 2U);
  EXPECT_FALSE(Report.Report().Pages()[1]->Bands.empty());
}

// A new user's first report: a new template from the default layout in an empty template folder, the total
// sleep time and a TagStr picture added in the designer, saved, previewed and saved as PDF.
TEST(FrmReportOverGenerator, ANewUsersFirstReport) {
  if (QStandardPaths::findExecutable("pdfimages").isEmpty()) GTEST_SKIP() << "poppler-utils are not installed";
  TDemoNightReport D;
  const std::string Empty = D.Folder.MakeFolder("empty");
  auto Generator = D.MakeGenerator();
  TQuorvelAnalysisReport& Report = Generator->Report();
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  Prompter.InputAnswers = {{true, "My report"}};
  TFrmReport Form;
  Form.SetTemplateFolder(Empty);
  Form.SetDefaultTemplate("");
  Form.SetReporter(&Report);
  ASSERT_TRUE(Form.BtnNew->isEnabled());
  EXPECT_FALSE(Form.BtnPreview->isEnabled()) << "no template yet";

  std::string DesignedDump;
  Form.ShowDesigner = [&](TEDFplusAnalysisReporter_FastReport& Shown) {
    TFrmEDFplusFastReportDesigner Window;
    Window.SetReporter(&Shown);
    Window.FormShow();
    TReportDesigner& Designer = *Window.frxDesigner;
    EXPECT_TRUE(InPalette(Designer, "PSGHyp_TST"));
    auto* Band = dynamic_cast<TReportBand*>(Shown.Report().FindComponent("Band_HypnogramAnalysisResults"));
    ASSERT_NE(Band, nullptr) << "the default layout";
    Designer.Document().SelectBand(Band);
    Designer.Action("InsertMemo")->trigger();
    SetInInspector(Designer, "Width", "300");
    SetInInspector(Designer, "Text", "Total sleep time: [PSGHyp_TST] s");
    Designer.Document().SelectBand(Band);
    Designer.Action("InsertPicture")->trigger();
    SetInInspector(Designer, "Top", "30");
    SetInInspector(Designer, "Width", "500");
    SetInInspector(Designer, "Height", "60");
    SetInInspector(Designer, "TagStr", "Hypnogram");
    Window.MenuItem("MenuItem_Save")->trigger();
    Window.PageControl->setCurrentWidget(Window.TSPreview);
    DesignedDump = Shown.PreparedReport().Dump();
  };
  Form.BtnNewClick();
  EXPECT_TRUE(Prompter.Prompts.empty()) << Prompter.Prompts.front().Text;
  const std::string Saved = Empty + "/My report.fr3";
  EXPECT_NE(DesignedDump.find("Total sleep time: "), std::string::npos) << DesignedDump;
  // The only template of the folder became the default and is selected.
  ASSERT_EQ(Form.LBAvailableTemplates->count(), 1);
  EXPECT_EQ(Form.LBAvailableTemplates->item(0)->text(), "My report (default)");
  EXPECT_EQ(Form.GetDefaultTemplate(), Saved);
  EXPECT_EQ(Form.TemplateFileName(), Saved);

  int Previews = 0;
  Report.ShowModal = [&Previews](QDialog&) {
    ++Previews;
    return 0;
  };
  ASSERT_TRUE(Form.BtnPreview->isEnabled());
  Form.BtnPreviewClick();
  EXPECT_EQ(Previews, 1);
  EXPECT_NE(Report.PreparedReport().Dump().find("Total sleep time: "), std::string::npos);

  const std::string Pdf = D.Folder / "first.pdf";
  Form.ExecDialog = [&Pdf](QDialog& Shown) {
    dynamic_cast<QFileDialog&>(Shown).selectFile(QString::fromStdString(Pdf));
    return static_cast<int>(QDialog::Accepted);
  };
  Form.BtnSavePDFClick();
  EXPECT_TRUE(Prompter.Prompts.empty()) << Prompter.Prompts.front().Text;
  const std::string Text = PdfText(Pdf);
  const size_t At = Text.find("Total sleep time: ");
  ASSERT_NE(At, std::string::npos) << Text;
  EXPECT_GT(std::strtod(Text.c_str() + At + 18, nullptr), 0) << Text;
  // The TagStr picture is drawn at four times its view's width (500).
  const std::string Images = Poppler("pdfimages", {"-list", QString::fromStdString(Pdf)});
  bool FourFold = false;
  std::istringstream Lines(Images);
  for (std::string Line; std::getline(Lines, Line);) {
    std::istringstream Fields(Line);
    std::string Page, Number, Type;
    int Width = 0;
    FourFold = FourFold || (Fields >> Page >> Number >> Type >> Width && Width == 2000);
  }
  EXPECT_TRUE(FourFold) << Images;
}

}  // namespace
}  // namespace quorvel

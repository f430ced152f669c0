// The report dialog offscreen, through its handlers, with a scripted prompter, over a reporter whose XML report
// generator stands in for the program's report generator: a recording with lights annotations, a module that
// records its runs and writes the answers, and the excluded-annotations module that lists the annotations.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimeEdit>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <tuple>
#include <utility>

#include "ReportDialogTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "foundation/log/ApplicationLog.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "report/template/ReportTemplate.h"
#include "testkit/FolderListing.h"
#include "testkit/TempFolder.h"
#include "testkit/log/LogCapture.h"
#include "viewer/reports/gui/dialogs/FrmReport.h"
#include "viewer/reports/gui/dialogs/ReportPeriod.h"
#include "viewer/reports/gui/reporter/EDFplusAnalysisReporter_FastReport.h"

namespace quorvel {
namespace {

using reportstest::NightStart;
using reportstest::TReportNight;

std::string PdfText(const std::string& FileName) {
  QProcess Process;
  Process.start("pdftotext", {"-raw", QString::fromStdString(FileName), "-"});
  Process.waitForFinished(30000);
  return Process.readAllStandardOutput().toStdString();
}

TEST(FrmReport, RecordedPeriodAndTheLightsPreset) {
  struct TCase {
    const char* Name;
    std::vector<TReportNight::TNote> Notes;
    int64_t Start;
    int64_t End;
  };
  const std::string Off = TextOfCode(2);
  const std::string On = TextOfCode(3);
  const std::vector<TCase> Cases = {
      {"no lights: the whole recording", {{60, 0, "Note"}}, NightStart, NightStart + 7200},
      {"the longest pair",
       {{100, 0, Off}, {200, 0, On}, {300, 0, "LIGHTS OFF"}, {3300, 0, On}},
       NightStart + 300,
       NightStart + 3300},
      {"a tie keeps the first",
       {{100, 0, Off}, {1100, 0, On}, {2000, 0, Off}, {3000, 0, On}},
       NightStart + 100,
       NightStart + 1100},
      {"a lights on without lights off is ignored",
       {{50, 0, On}, {400, 0, Off + "@@EEG"}, {900, 0, On}, {1000, 0, On}},
       NightStart + 400,
       NightStart + 900},
      {"marks 27 ms before the minute: as the clock reads them",
       {{59.973, 0, Off}, {2039.973, 0, On}},
       NightStart + 60,
       NightStart + 2040},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TReportNight Night(C.Notes);
    TFrmReport& Form = Night.Open();
    EXPECT_EQ(Form.LblRecordedPeriod->text().toStdString(),
              "Select a period between 01-Jan-2024 22:00:00 and 02-Jan-2024 00:00:00");
    EXPECT_EQ(Form.PeriodStart(), C.Start);
    EXPECT_EQ(Form.PeriodEnd(), C.End);
    EXPECT_TRUE(Form.PeriodValid());
    ASSERT_EQ(Form.LBAvailableAnnotations->topLevelItemCount(), static_cast<int>(C.Notes.size()));
  }
  // An entry shows the onset's time and the text without its tag.
  TReportNight Night({{400, 30, Off + "@@EEG"}, {4000, 60, "Arousal"}});
  TFrmReport& Form = Night.Open();
  EXPECT_EQ(Form.LBAvailableAnnotations->topLevelItem(0)->text(0), "22:06:40");
  EXPECT_EQ(Form.LBAvailableAnnotations->topLevelItem(0)->text(1), "Lights off");
  // Use as start / end: the onset and the end of the selected annotation.
  EXPECT_FALSE(Form.BtnUseAsStart->isEnabled());
  Form.LBAvailableAnnotations->setCurrentItem(Form.LBAvailableAnnotations->topLevelItem(1));
  EXPECT_TRUE(Form.BtnUseAsStart->isEnabled());
  Form.BtnUseAsStartClick();
  EXPECT_EQ(Form.PeriodStart(), NightStart + 4000);
  Form.BtnUseAsEndClick();
  EXPECT_EQ(Form.PeriodEnd(), NightStart + 4060);
  EXPECT_TRUE(Form.PeriodValid());
}

// A recording whose samples start and end a fraction of a second after the second: the label says the period a
// report over the whole recording covers, to the tenth of a second, and the pickers' whole seconds reach all of it
// (the report holds them to the recording).
TEST(FrmReport, TheRecordedPeriodIsSaidAsTheReportTakesItAndReachedWhole) {
  struct TCase {
    double Fraction;
    const char* Said;
  };
  const TCase Cases[] = {
      {0.0, "Select a period between 01-Jan-2024 22:00:00 and 02-Jan-2024 00:00:00"},
      {0.4, "Select a period between 01-Jan-2024 22:00:00.4 and 02-Jan-2024 00:00:00.4"},
      {0.6, "Select a period between 01-Jan-2024 22:00:00.6 and 02-Jan-2024 00:00:00.6"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Fraction);
    TReportNight Night({}, C.Fraction);
    TFrmReport& Form = Night.Open(Night.AddTemplate("Night.fr3"));
    EXPECT_EQ(Form.LblRecordedPeriod->text().toStdString(), C.Said);
    EXPECT_EQ(Form.PeriodStart(), NightStart);
    EXPECT_EQ(Form.PeriodEnd(), NightStart + 7200 + (C.Fraction > 0 ? 1 : 0));
    EXPECT_TRUE(Form.PeriodValid());
    EXPECT_EQ(Night.Buttons(), "111110");
    // The report runs from the first sample to the last: what lies outside was never recorded.
    Form.BtnPreviewClick();
    ASSERT_FALSE(Night.Runs.empty());
    EXPECT_NEAR(static_cast<double>(Night.Runs.front().Start), C.Fraction, 1e-9);
    EXPECT_NEAR(static_cast<double>(Night.Runs.front().End), 7200 + C.Fraction, 1e-9);
  }
}

// The pickers show marks to the second, while the report runs from the marks' own instants (on a recording that
// starts 0.6 s after the second, lights 0.3 s before its epoch edges); a time typed in runs from its whole second.
TEST(FrmReport, TheMarksThePickersShowRunAtTheirOwnInstants) {
  TReportNight Night({{30.3, 0, TextOfCode(2)}, {270.3, 0, TextOfCode(3)}, {400.7, 5, "Arousal"}}, 0.6);
  TFrmReport& Form = Night.Open(Night.AddTemplate("Night.fr3"));
  EXPECT_EQ(Form.PeriodStart(), NightStart + 30);
  EXPECT_EQ(Form.PeriodEnd(), NightStart + 270);
  const auto Run = [&]() {
    Night.Runs.clear();
    Form.BtnPreviewClick();
    EXPECT_FALSE(Night.Runs.empty());
    return Night.Runs.empty() ? std::pair<double, double>{-1, -1}
                              : std::pair<double, double>{static_cast<double>(Night.Runs.front().Start),
                                                          static_cast<double>(Night.Runs.front().End)};
  };
  auto [Start, End] = Run();
  EXPECT_NEAR(Start, 30.3, 1e-6);
  EXPECT_NEAR(End, 270.3, 1e-6);
  // The end of an annotation used as the end.
  Form.LBAvailableAnnotations->setCurrentItem(Form.LBAvailableAnnotations->topLevelItem(2));
  Form.BtnUseAsEndClick();
  EXPECT_EQ(Form.PeriodEnd(), NightStart + 406);
  std::tie(Start, End) = Run();
  EXPECT_NEAR(End, 405.7, 1e-6);
  // Another time in the picker is that whole second.
  Form.SetPeriodStart(NightStart + 31);
  Form.EdtReportPeriodChange();
  std::tie(Start, End) = Run();
  EXPECT_NEAR(Start, 31, 1e-6);
  EXPECT_NEAR(End, 405.7, 1e-6);
}

TEST(FrmReport, ButtonStates) {
  TReportNight Night({});
  const std::string Plain = Night.AddTemplate("Plain.fr3");
  const std::string Locked = Night.AddTemplate("Locked.fr3");
  std::filesystem::permissions(Locked, std::filesystem::perms::owner_read);
  TFrmReport& Form = Night.Open(Plain);
  // The default is selected: everything but "set as default".
  EXPECT_EQ(Night.Buttons(), "111110");
  Night.Select("Locked");
  // A read-only template can be previewed and printed but not edited.
  EXPECT_EQ(Night.Buttons(), "111101");
  struct TPeriod {
    const char* Name;
    int64_t Start;
    int64_t End;
    const char* Buttons;
  };
  for (const TPeriod& P : {TPeriod{"end before start", NightStart + 600, NightStart + 300, "000001"},
                           TPeriod{"end equal to start", NightStart + 600, NightStart + 600, "000001"},
                           TPeriod{"starting before the recording", NightStart - 1, NightStart + 600, "000001"},
                           TPeriod{"ending after the recording", NightStart, NightStart + 7201, "000001"},
                           TPeriod{"the whole recording", NightStart, NightStart + 7200, "111101"}}) {
    SCOPED_TRACE(P.Name);
    Form.SetPeriodStart(P.Start);
    Form.SetPeriodEnd(P.End);
    Form.EdtReportPeriodChange();
    EXPECT_EQ(Night.Buttons(), P.Buttons);
  }
  // The picker's own change runs the check.
  Form.EdtEndTime->setTime(QTime(0, 0, 1));
  EXPECT_FALSE(Form.PeriodValid());
  Form.EdtEndTime->setTime(QTime(0, 0, 0));
  EXPECT_TRUE(Form.PeriodValid());
  // A selected file that went away can no longer be used.
  std::filesystem::permissions(Locked, std::filesystem::perms::owner_all);
  std::filesystem::remove(Locked);
  Form.UpdateButtons();
  EXPECT_EQ(Night.Buttons(), "000101");
}

TEST(FrmReport, TemplateListMarksTheDefaultAndKeepsTheSelection) {
  TReportNight Night({});
  Night.AddTemplate("beta.FR3");
  const std::string Alpha = Night.AddTemplate("Alpha.fr3");
  Night.AddTemplate("gamma.v2.fr3");
  Night.AddTemplate("notes.txt");
  TFrmReport& Form = Night.Open(Alpha);
  EXPECT_EQ(Night.Entries(), (std::vector<std::string>{"Alpha (default)", "beta", "gamma.v2"}));
  EXPECT_EQ(Form.DefaultIndex(), 0);
  EXPECT_EQ(Form.EdtTemplate->text(), "Alpha");
  Night.Select("beta");
  EXPECT_EQ(Form.SelectedIndex(), 1);
  EXPECT_EQ(Form.EdtTemplate->text(), "beta");
  // A refresh with a new file keeps "beta" selected.
  Night.AddTemplate("Aardvark.fr3");
  Form.RefreshTemplates();
  EXPECT_EQ(Night.Entries(), (std::vector<std::string>{"Aardvark", "Alpha (default)", "beta", "gamma.v2"}));
  EXPECT_EQ(Form.SelectedIndex(), 2);
  Form.BtnSetAsDefaultClick();
  EXPECT_EQ(Night.Entries(), (std::vector<std::string>{"Aardvark", "Alpha", "beta (default)", "gamma.v2"}));
  EXPECT_EQ(Form.GetDefaultTemplate(), Night.Templates + "/beta.FR3");
  EXPECT_FALSE(Form.BtnSetAsDefault->isEnabled());
  // The same default under another name (a link to it) changes nothing; a name in other letter case is
  // another file.
  std::filesystem::create_symlink(Night.Templates + "/beta.FR3", Night.Templates + "/link.fr3");
  Form.SetDefaultTemplate(Night.Templates + "/link.fr3");
  EXPECT_EQ(Form.GetDefaultTemplate(), Night.Templates + "/beta.FR3");
  Form.SetDefaultTemplate(Night.Templates + "/BETA.fr3");
  EXPECT_EQ(Form.GetDefaultTemplate(), Night.Templates + "/BETA.fr3");
}

TEST(FrmReport, NewTemplateAsksUntilTheNameIsUsable) {
  TReportNight Night({});
  TFrmReport& Form = Night.Open();
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  // Names that would leave the folder, then a usable one; the folder is empty, so it becomes the default.
  Prompter.InputAnswers = {{true, "../outside"}, {true, ".."}, {true, "First"}};
  Prompter.Answers = {mrOk, mrOk};
  Form.BtnNewClick();
  ASSERT_EQ(Prompter.InputPrompts.size(), 3U);
  EXPECT_EQ(Prompter.InputPrompts[0].Caption, "New template name");
  EXPECT_EQ(Prompter.InputPrompts[0].Text, "Template name");
  ASSERT_EQ(Prompter.Prompts.size(), 2U);
  for (const TPrompt& Box : Prompter.Prompts) {
    EXPECT_EQ(Box.Caption, "Invalid Layout Name");
    EXPECT_EQ(Box.Text,
              "The filename used for storing a report layout\r\nis the same as the name of the report.\r\n\r\nPlease "
              "use only valid (filename)characters for the layout name.");
  }
  const std::string First = Night.Templates + "/First.fr3";
  EXPECT_TRUE(std::filesystem::exists(First));
  EXPECT_FALSE(std::filesystem::exists(Night.Tmp / "outside.fr3"));
  EXPECT_EQ(Night.Designs, 1);
  EXPECT_EQ(Night.DesignedFile, First);
  EXPECT_EQ(Night.Entries(), (std::vector<std::string>{"First (default)"}));
  EXPECT_EQ(Form.GetDefaultTemplate(), First);
  EXPECT_EQ(Form.TemplateFileName(), First);

  // A name that exists, a link there too (also one that leads nowhere): the duplicate box, and the question
  // again; Cancel ends it. Nothing is made or removed in the folder, nor where the link leads.
  std::filesystem::create_symlink(Night.Tmp / "elsewhere.fr3", Night.Templates + "/Gone.fr3");
  const auto Before = testsupport::FolderListing(Night.Tmp.Path());
  ASSERT_TRUE(testsupport::BackdateFolder(Night.Templates));
  Prompter.Prompts.clear();
  Prompter.InputAnswers = {{true, "First"}, {true, "Gone"}, {false, ""}};
  Prompter.Answers = {mrOk, mrOk};
  Form.BtnNewClick();
  ASSERT_EQ(Prompter.Prompts.size(), 2U);
  for (const TPrompt& Box : Prompter.Prompts) {
    EXPECT_EQ(Box.Caption, "Duplicate Layout Name");
    EXPECT_EQ(Box.Text, "A layout with this name already exists.\r\n\r\nPlease enter an unique layout name.");
    EXPECT_EQ(Box.Type, TMsgDlgType::mtError);
  }
  EXPECT_EQ(testsupport::FolderListing(Night.Tmp.Path()), Before);
  EXPECT_TRUE(testsupport::FolderUntouched(Night.Templates));
  EXPECT_EQ(Night.Designs, 1);
  // A second template does not take the default.
  Prompter.InputAnswers = {{true, "Second"}};
  Form.BtnNewClick();
  EXPECT_EQ(Night.Entries(), (std::vector<std::string>{"First (default)", "Second"}));
  EXPECT_EQ(Form.SelectedIndex(), 1);
}

// A reporter whose new report cannot be made.
class TFailingNewReporter final : public TEDFplusAnalysisReporter_FastReport {
 public:
  using TEDFplusAnalysisReporter_FastReport::TEDFplusAnalysisReporter_FastReport;
  bool DoNewReport() override { return false; }
};

TEST(FrmReport, NewTemplateWithoutADefaultLayout) {
  TReportNight Night({});
  Night.Reporter = std::make_unique<TFailingNewReporter>(new TCustomEDFplusAnalysisXMLReportGenerator);
  TFrmReport& Form = Night.Open();
  Form.SetReporter(nullptr);
  Form.SetReporter(Night.Reporter.get());
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  // Whether the name can be made is seen without making it: the folder stays untouched.
  ASSERT_TRUE(testsupport::BackdateFolder(Night.Templates));
  Prompter.InputAnswers = {{true, "Any"}};
  Prompter.Answers = {mrOk};
  Form.BtnNewClick();
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Report error");
  EXPECT_EQ(Prompter.Prompts[0].Text,
            "Unable to set default report layout.\r\n\r\nPlease ask your system administrator.");
  EXPECT_EQ(Night.Designs, 0);
  EXPECT_TRUE(testsupport::FolderUntouched(Night.Templates));
}

TEST(FrmReport, ATemplateThatDoesNotLoadIsReported) {
  TReportNight Night({});
  TFrmReport& Form = Night.Open(Night.AddTemplate("Broken.fr3", "<QVReport version=\"1\"><Nonsense/></QVReport>"));
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  Prompter.Answers = {mrOk, mrOk, mrOk, mrOk};
  Form.BtnEditClick();
  Form.BtnPreviewClick();
  Form.BtnPrintClick();
  Night.SavePdf(Night.Tmp / "broken.pdf");
  ASSERT_EQ(Prompter.Prompts.size(), 4U);
  for (const TPrompt& Box : Prompter.Prompts) {
    EXPECT_EQ(Box.Caption, "Error loading report file");
    EXPECT_EQ(Box.Type, TMsgDlgType::mtError);
    // The general text, then the reader's reason.
    const std::string General =
        "There was an error while loading the report file.\r\n\r\nCheck if the file exists and is a valid report "
        "layout file\r\nor ask your system administrator.\r\n\r\n";
    EXPECT_EQ(Box.Text.substr(0, General.size()), General);
    EXPECT_NE(Box.Text.find("Nonsense"), std::string::npos) << Box.Text;
  }
  EXPECT_EQ(Night.Designs, 0);
  EXPECT_EQ(Night.Previews, 0);
  EXPECT_FALSE(std::filesystem::exists(Night.Tmp / "broken.pdf"));
}

// Analyses that fail over the period: preview, print and PDF are refused with a box that names the module, and
// nothing is shown, printed or written; the designer still opens, after the same box.
TEST(FrmReport, AReportWhoseAnalysesFailIsRefusedWithTheModule) {
  TReportNight Night({});
  TFrmReport& Form = Night.Open(Night.AddTemplate("Night.fr3"));
  static_cast<reportstest::TTestModule*>(Night.Reporter->XMLReportGenerator()->ModuleList().Items(0))->Fail = true;
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  Prompter.Answers = {mrOk, mrOk, mrOk, mrOk};
  Form.BtnPreviewClick();
  Form.BtnPrintClick();
  Night.SavePdf(Night.Tmp / "failed.pdf");
  Form.BtnEditClick();
  ASSERT_EQ(Prompter.Prompts.size(), 4U);
  for (const TPrompt& Box : Prompter.Prompts) {
    EXPECT_EQ(Box.Caption, "Report error");
    EXPECT_EQ(Box.Type, TMsgDlgType::mtError);
    EXPECT_EQ(Box.Text, "The report cannot be made for this period: A part of the report could not be computed");
  }
  EXPECT_EQ(Night.Previews, 0);
  EXPECT_EQ(Night.Printed, "");
  EXPECT_FALSE(std::filesystem::exists(Night.Tmp / "failed.pdf"));
  EXPECT_EQ(Night.Designs, 1);
}

TEST(FrmReport, PreviewPrintAndEditRunTheReportOverThePeriod) {
  const std::string Off = TextOfCode(2);
  const std::string On = TextOfCode(3);
  // The recording beside the annotation file starts an hour earlier: periods still count from the annotation
  // file's start.
  TReportNight Night({{600, 0, Off}, {4200, 0, On}}, 0, true);
  TFrmReport& Form = Night.Open(Night.AddTemplate("Night.fr3"));
  EXPECT_EQ(Form.LblRecordedPeriod->text().toStdString(),
            "Select a period between 01-Jan-2024 21:00:00 and 02-Jan-2024 00:00:00");
  Form.BtnPreviewClick();
  EXPECT_EQ(Night.Previews, 1);
  EXPECT_TRUE(Night.BusyDuringPreview);
  EXPECT_TRUE(Form.BtnPreview->isEnabled());
  ASSERT_FALSE(Night.Runs.empty());
  EXPECT_EQ(Night.Runs.front().Start, 600);
  EXPECT_EQ(Night.Runs.front().End, 4200);
  Form.CBCompactReport->setChecked(false);
  Form.BtnPrintClick();
  EXPECT_NE(Night.Printed.find("Doe full 3600 s"), std::string::npos) << Night.Printed;
  // Edit opens the designer on the loaded template with the answers as variables.
  Form.BtnEditClick();
  EXPECT_EQ(Night.Designs, 1);
  EXPECT_NE(Night.Reporter->Report().Variables().IndexOf("Patient"), -1);
}

TEST(FrmReport, SavesPdfsAndPreparesAgainWhenTheReportChanged) {
  if (QStandardPaths::findExecutable("pdftotext").isEmpty()) GTEST_SKIP() << "pdftotext is not installed";
  testsupport::TLogCapture Log;
  ApplicationLog().SetCategories(0xFFFF);
  TReportNight Night({});
  TFrmReport& Form = Night.Open(Night.AddTemplate("Night.fr3"));
  const auto Trace = [&Log] {
    std::vector<std::string> Texts;
    for (const std::string& Line : Log.Lines) {
      for (const char* Text :
           {"TFrmReport.DoExportReport", "Report prepared, exporting...", "Report not prepared, loading template...",
            "Analysing...", "Setting variables...", "Preparing report...", "Exporting..."}) {
        if (Line.find(Text) != std::string::npos &&
            (std::string(Text) != "Exporting..." || Line.find("exporting...") == std::string::npos))
          Texts.emplace_back(Text);
      }
    }
    Log.Lines.clear();
    return Texts;
  };
  const std::string Pdf = Night.Tmp / "night.pdf";
  Night.SavePdf(Pdf);
  EXPECT_NE(PdfText(Pdf).find("Doe compact 7200 s"), std::string::npos) << PdfText(Pdf);
  const std::vector<std::string> Prepared = Trace();
  ASSERT_GE(Prepared.size(), 7U);
  EXPECT_EQ(std::vector<std::string>(Prepared.begin() + 1, Prepared.begin() + 6),
            (std::vector<std::string>{"Report not prepared, loading template...", "Analysing...",
                                      "Setting variables...", "Preparing report...", "Exporting..."}));
  EXPECT_TRUE(Form.Prepared());
  // Again: the prepared report is exported as it is.
  Night.SavePdf(Pdf);
  const std::vector<std::string> Again = Trace();
  EXPECT_NE(std::find(Again.begin(), Again.end(), "Report prepared, exporting..."), Again.end());
  EXPECT_EQ(std::find(Again.begin(), Again.end(), "Preparing report..."), Again.end());
  // The compact toggle and a period change make the next PDF prepare the report again.
  Form.CBCompactReport->setChecked(false);
  EXPECT_FALSE(Form.Prepared());
  Night.SavePdf(Pdf);
  EXPECT_NE(PdfText(Pdf).find("Doe full 7200 s"), std::string::npos);
  Form.SetPeriodEnd(NightStart + 3600);
  Form.EdtReportPeriodChange();
  EXPECT_FALSE(Form.Prepared());
  Night.SavePdf(Pdf);
  EXPECT_NE(PdfText(Pdf).find("Doe full 3600 s"), std::string::npos);

  // A PDF that cannot be written is reported with its file and reason, and no file is left.
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  Prompter.Answers = {mrOk};
  const std::string Unwritable = Night.Tmp / "missing/folder/night.pdf";
  Night.SavePdf(Unwritable);
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_TRUE(Prompter.Prompts[0].Text.starts_with("The report could not be saved as \"" + Unwritable + "\":\r\n"));
  EXPECT_GT(Prompter.Prompts[0].Text.size(), ("The report could not be saved as \"" + Unwritable + "\":\r\n").size());
  EXPECT_FALSE(std::filesystem::exists(Unwritable));
}

// "Save as PDF" proposes a file in the PDF folder named after the recording and its start date; confirmed as it
// is, the report is saved there.
TEST(FrmReport, SaveAsPdfProposesAFileNamedAfterTheRecordingAndItsDate) {
  TReportNight Night({});
  TFrmReport& Form = Night.Open(Night.AddTemplate("Night.fr3"));
  const std::string Export = Night.Tmp.MakeFolder("export");
  struct TCase {
    std::string Folder;
    const char* Recording;
    std::string Proposed;
  };
  const std::vector<TCase> Cases{
      {Export, "PSG 0012", Export + "/PSG 0012_report_2024-01-01.pdf"},
      {Export, "", Export + "/report_2024-01-01.pdf"},
      {"", "PSG 0012", "PSG 0012_report_2024-01-01.pdf"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Proposed);
    Form.SetPdfFolder(C.Folder);
    Form.SetRecordingName(C.Recording);
    EXPECT_EQ(Form.ProposedPdfFileName(), C.Proposed);
  }
  Form.SetPdfFolder(Export);
  Form.SetRecordingName("PSG 0012");
  std::string Shown;
  Form.ExecDialog = [&Shown](QDialog& Dialog) {
    const QStringList Files = dynamic_cast<QFileDialog&>(Dialog).selectedFiles();
    Shown = Files.isEmpty() ? std::string() : Files.front().toStdString();
    return static_cast<int>(QDialog::Accepted);
  };
  Form.BtnSavePDFClick();
  EXPECT_EQ(Shown, Export + "/PSG 0012_report_2024-01-01.pdf");
  EXPECT_TRUE(std::filesystem::exists(Shown));
}

// Cancel in the preparation's progress window ends preview and PDF quietly: no error, no file.
TEST(FrmReport, ACancelledPreparationEndsPreviewAndPdfQuietly) {
  TReportNight Night({});
  std::string Text = R"(<QVReport version="1"><Page>)";
  for (int I = 0; I < 1000; ++I)
    Text += R"(<Band kind="MasterData" rowCount="1000000" name="B)" + std::to_string(I) + R"("/>)";
  TFrmReport& Form = Night.Open(Night.AddTemplate("Endless.fr3", Text + "</Page></QVReport>"));
  Form.show();
  double Now = 0;
  int Windows = 0;
  Night.Reporter->ProgressClock = [&] {
    Now += 0.1;
    for (QWidget* Widget : QApplication::topLevelWidgets()) {
      auto* Progress = qobject_cast<TFrmProgress*>(Widget);
      if (Progress != nullptr && Progress->isVisible() && !Progress->Cancelled()) {
        ++Windows;
        EXPECT_FALSE(Form.isEnabled());
        Progress->BtnCancel->click();
      }
    }
    return Now;
  };
  TScriptedPrompter Prompter;
  TScopedPrompter Scope(Prompter);
  Form.BtnPreviewClick();
  EXPECT_EQ(Night.Previews, 0);
  const std::string Pdf = Night.Tmp / "endless.pdf";
  Night.SavePdf(Pdf);
  EXPECT_FALSE(std::filesystem::exists(Pdf));
  EXPECT_FALSE(Form.Prepared());
  EXPECT_EQ(Windows, 2);
  EXPECT_TRUE(Prompter.Prompts.empty());
  EXPECT_TRUE(Form.isEnabled());
  EXPECT_TRUE(Form.BtnSavePDF->isEnabled());
}

TEST(ReportPeriod, PlainTemplateNames) {
  for (const char* Name : {"Night", "night.v2", "..x", "Report (2024)"}) EXPECT_TRUE(IsPlainTemplateName(Name)) << Name;
  for (const char* Name : {"", " ", ".", "..", "a/b", "../x", "a\\b", "tab\there"}) {
    EXPECT_FALSE(IsPlainTemplateName(Name)) << Name;
  }
}

}  // namespace
}  // namespace quorvel

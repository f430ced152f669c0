// The sleep report is never written over what it reads: edf-inspect --report --pdf and the report dialog's "Save as
// PDF", each with every input as the PDF file (the recording, the scoring file, the template, and for the command
// the settings file of the scorers) and with a symbolic link to it, refuse with their text (the command ends with
// 1) and leave every input byte for byte as it was.
#include <gtest/gtest.h>

#include <QDialog>
#include <QTimeEdit>
#include <QFileDialog>
#include <QPrinter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/Prompter.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "platform/report/FrmReportPreview.h"
#include "recording/files/EDFFilesList.h"
#include "report/template/ReportTemplate.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "viewer/reports/gui/dialogs/FrmReport.h"
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"
#include "viewer/reports/sleep/LMAnalysisModule.h"
#include "viewer/reports/sleep/ReportScoring.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
namespace tb = testsupport;

std::string ReportTargetBytes(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(In), {});
}

// edf-inspect with Arguments in Folder; its exit code, standard error in Errors.
int ReportTargetCommand(const QStringList& Arguments, const std::string& Folder, std::string& Errors) {
  QProcess Process;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert("QT_QPA_PLATFORM", "offscreen");
  Process.setProcessEnvironment(Env);
  Process.setWorkingDirectory(QString::fromStdString(Folder));
  Process.start(QUORVEL_EDF_INSPECT_PROGRAM, Arguments);
  if (!Process.waitForFinished(120000)) {
    Process.kill();
    Errors = "did not end";
    return -1;
  }
  Errors = Process.readAllStandardError().toStdString();
  return Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
}

TEST(ReportTarget, NeitherTheCommandNorTheDialogWritesTheReportOverAnInput) {
  tb::TTempFolder Folder;
  // A night of two minutes and its scoring file, the shipped template in the template folder, and the program
  // settings file the command reads the scorers from (in its working folder).
  tb::EdfBuilder Night;
  Night.Format(tb::EdfFormat::Edf).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(30).Records(4);
  Night.AddSignal(tb::EdfSignal("EEG").SamplesPerRecord(30));
  const std::string Recording = Folder / "night.edf";
  Night.WriteTo(Recording);
  tb::EdfBuilder Scoring;
  Scoring.Format(tb::EdfFormat::EdfPlusC).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(0);
  Scoring.Records(1).AddAnnotationSignal();
  for (int I = 0; I < 4; ++I) Scoring.Annotate(I * 30.0, "Sleep stage 2", 30);
  const std::string ScoringFile = Folder / "night_jd.edf";
  Scoring.WriteTo(ScoringFile);
  const std::string Templates = Folder.MakeFolder("templates");
  const std::string Template = Templates + "/QuorvelSleepReport.fr3";
  fs::copy_file(std::string(QUORVEL_SOURCE_DIR) + "/viewer/resources/ReportTemplates/QuorvelSleepReport.fr3", Template);
  const std::string Settings = Folder.MakeFile("quorvel.ini", "[ManualAnalysisUsers]\n");

  const std::vector<std::string> Inputs = {Recording, ScoringFile, Template, Settings};
  std::map<std::string, std::string> Before;
  for (const std::string& Input : Inputs) Before[Input] = ReportTargetBytes(Input);
  const auto Unchanged = [&] {
    for (const std::string& Input : Inputs) EXPECT_EQ(ReportTargetBytes(Input), Before[Input]) << Input;
  };

  // The command: one line, exit code 1.
  const char* CommandWhy[] = {"one of the recordings being reported", "one of the recordings being reported",
                              "the report template", "the settings file the scorers are read from"};
  for (size_t I = 0; I < Inputs.size(); ++I) {
    const std::string Link = Folder / ("link" + std::to_string(I) + fs::path(Inputs[I]).extension().string());
    fs::create_symlink(Inputs[I], Link);
    for (const std::string& Target : {Inputs[I], Link}) {
      SCOPED_TRACE("edf-inspect --pdf " + Target);
      std::string Errors;
      EXPECT_EQ(
          ReportTargetCommand({"--report", QString::fromStdString(Template), "--pdf", QString::fromStdString(Target),
                               QString::fromStdString(Recording), QString::fromStdString(ScoringFile)},
                              Folder.Path(), Errors),
          1);
      EXPECT_EQ(Errors, "--report: the report cannot be saved as " + Target + ": that file is " + CommandWhy[I] + "\n");
      Unchanged();
    }
  }

  // The dialog: an error box, nothing exported.
  TEDFFilesList Files;
  ASSERT_EQ(Files.Add(Recording, false, true, false), 0);
  ASSERT_EQ(Files.Add(ScoringFile, false, true, false), 1);
  TQuorvelReportGenerator Generator;
  Generator.SetUp(&Files, Files.Files(1), TReportScoring{}, "");
  TFrmReport Form;
  Form.SetTemplateFolder(Templates);
  Form.SetDefaultTemplate(Template);
  Form.SetReporter(&Generator.Report());
  TScriptedPrompter Prompts;
  TScopedPrompter Installed(Prompts);
  const char* DialogWhy[] = {"open in Quorvel", "open in Quorvel", "a report template"};
  for (size_t I = 0; I < 3; ++I)
    for (const std::string& Target :
         {Inputs[I], Folder / ("link" + std::to_string(I) + fs::path(Inputs[I]).extension().string())}) {
      SCOPED_TRACE("Save as PDF " + Target);
      std::string Chosen;
      Form.ExecDialog = [&](QDialog& Shown) {
        auto& Save = dynamic_cast<QFileDialog&>(Shown);
        Save.selectFile(QString::fromStdString(Target));
        Chosen = Save.selectedFiles().value(0).toStdString();
        return static_cast<int>(QDialog::Accepted);
      };
      Prompts.Prompts.clear();
      Prompts.Answers = {mrOk};
      Form.BtnSavePDFClick();
      ASSERT_EQ(Prompts.Prompts.size(), 1u);
      EXPECT_EQ(Prompts.Prompts[0].Caption, "Error saving report");
      EXPECT_EQ(Prompts.Prompts[0].Text, "The report cannot be saved as " + Chosen + ": that file is " + DialogWhy[I] +
                                             ".\r\n\r\nPlease choose another name.");
      EXPECT_FALSE(Form.Prepared()) << "nothing was prepared for an export";
      Unchanged();
    }
  Files.Clear();
}

// The LM interval histogram's export named (in the settings) as the report template: "Save as PDF" refuses the
// report with the reason, writes no PDF, and the template keeps its bytes and still loads.
TEST(ReportTarget, TheIntervalHistogramExportNeverAppendsToTheTemplate) {
  tb::TTempFolder Folder;
  tb::TScopedEnvironment Env;
  Env.Set("XDG_CONFIG_HOME", Folder / "config");
  Env.Set("XDG_DATA_HOME", Folder / "data");
  Env.Set("XDG_STATE_HOME", Folder / "state");
  Env.Set("QUORVEL_COMMON_APPDATA", Folder / "common");
  CreateSettings(Folder / "common/Quorvel/quorvel.ini");
  struct TFreeSettings {
    TFreeSettings() = default;
    TFreeSettings(const TFreeSettings&) = delete;
    TFreeSettings& operator=(const TFreeSettings&) = delete;
    ~TFreeSettings() { FreeSettings(); }
  } SettingsGone;
  tb::EdfBuilder Night;
  Night.Format(tb::EdfFormat::Edf).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(30).Records(4);
  Night.AddSignal(tb::EdfSignal("EEG").SamplesPerRecord(30));
  Night.WriteTo(Folder / "night.edf");
  tb::EdfBuilder Scoring;
  Scoring.Format(tb::EdfFormat::EdfPlusC).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(0);
  Scoring.Records(1).AddAnnotationSignal();
  for (int I = 0; I < 4; ++I) Scoring.Annotate(I * 30.0, "Sleep stage 2", 30);
  for (const double Onset : {31.0, 40.0, 49.0, 58.0}) Scoring.Annotate(Onset, "Limb movement", 1);
  Scoring.WriteTo(Folder / "night_jd.edf");
  const std::string Templates = Folder.MakeFolder("templates");
  const std::string Template = Templates + "/QuorvelSleepReport.fr3";
  fs::copy_file(std::string(QUORVEL_SOURCE_DIR) + "/viewer/resources/ReportTemplates/QuorvelSleepReport.fr3", Template);
  const std::string Before = ReportTargetBytes(Template);
  ASSERT_TRUE(GetSettings().SetValue(kvAutomaticLMAnalysisLMIntervalHistogramFilename, Template, slUser));

  TEDFFilesList Files;
  ASSERT_EQ(Files.Add(Folder / "night.edf", false, true, false), 0);
  ASSERT_EQ(Files.Add(Folder / "night_jd.edf", false, true, false), 1);
  {
    TQuorvelReportGenerator Generator;
    Generator.SetUp(&Files, Files.Files(1), TReportScoring{}, "");
    TFrmReport Form;
    Form.SetTemplateFolder(Templates);
    Form.SetDefaultTemplate(Template);
    Form.SetReporter(&Generator.Report());
    const std::string Pdf = Folder / "night.pdf";
    Form.ExecDialog = [&](QDialog& Shown) {
      dynamic_cast<QFileDialog&>(Shown).selectFile(QString::fromStdString(Pdf));
      return static_cast<int>(QDialog::Accepted);
    };
    TScriptedPrompter Prompts;
    TScopedPrompter Installed(Prompts);
    Prompts.Answers = {mrOk};
    Form.BtnSavePDFClick();
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Text,
              "The report cannot be made for this period: The answers of the report could not be written: The LM "
              "interval histogram cannot be saved as " +
                  Template + ": that file is the report template");
    EXPECT_FALSE(fs::exists(Pdf));
  }
  EXPECT_EQ(ReportTargetBytes(Template), Before);
  TQuorvelReportGenerator Reader;
  std::string Error;
  EXPECT_TRUE(LoadReportTemplateFromFile(Reader.Report().Report(), Template, Error)) << Error;
  Files.Clear();
}

// Nor is "Save as PDF" ever written over the program's settings files: the user settings, the program settings
// before their first save, a link to either. An error box says why, and nothing in the folder changes.
TEST(ReportTarget, TheDialogNeverWritesThePdfOverTheSettings) {
  tb::TTempFolder Folder;
  tb::TScopedEnvironment Env;
  Env.Set("XDG_CONFIG_HOME", Folder / "config");
  Env.Set("XDG_DATA_HOME", Folder / "data");
  Env.Set("XDG_STATE_HOME", Folder / "state");
  Env.Set("QUORVEL_COMMON_APPDATA", Folder / "common");
  // The program's log and settings, in the folder for this test, go again when it ends.
  FreeApplicationLog();
  ApplicationLog().Client().SetEnabled(false);
  CreateSettings(Folder / "common/Quorvel/quorvel.ini");
  struct TFreeSettings {
    TFreeSettings() = default;
    TFreeSettings(const TFreeSettings&) = delete;
    TFreeSettings& operator=(const TFreeSettings&) = delete;
    ~TFreeSettings() {
      FreeSettings();
      FreeApplicationLog();
    }
  } SettingsGone;
  const std::string Program = GetSettings().GetLayerFileName(slProgram);
  const std::string User = GetSettings().GetLayerFileName(slUser);
  tb::WriteWholeFile(User, "[Main]\r\n");
  fs::remove(Program);
  fs::create_symlink(User, Folder / "settings.pdf");
  fs::create_symlink(Program, Folder / "program.pdf");
  TFrmReport Form;
  TScriptedPrompter Prompts;
  TScopedPrompter Installed(Prompts);
  const auto Before = Folder.Listing();
  for (const std::string& Target : {User, Program, Folder / "settings.pdf", Folder / "program.pdf"}) {
    SCOPED_TRACE(Target);
    std::string Chosen;
    Form.ExecDialog = [&](QDialog& Shown) {
      auto& Save = dynamic_cast<QFileDialog&>(Shown);
      Save.selectFile(QString::fromStdString(Target));
      Chosen = Save.selectedFiles().value(0).toStdString();
      return static_cast<int>(QDialog::Accepted);
    };
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk};
    Form.BtnSavePDFClick();
    ASSERT_EQ(Prompts.Prompts.size(), 1u);
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Error saving report");
    EXPECT_EQ(Prompts.Prompts[0].Text,
              "The report cannot be saved as " + Chosen +
                  ": that file is a settings file of Quorvel.\r\n\r\nPlease choose another name.");
    EXPECT_EQ(Folder.Listing(), Before);
  }
}

// A file's size and a checksum of its bytes.
std::string ReportTargetChecksum(const std::string& Path) {
  const std::string Bytes = ReportTargetBytes(Path);
  return std::to_string(Bytes.size()) + " bytes, " + std::to_string(std::hash<std::string>{}(Bytes));
}

// Every file below Folder with its size and checksum, but for the settings' folders.
std::map<std::string, std::string> ReportTargetListing(const std::string& Folder) {
  std::map<std::string, std::string> Files;
  for (auto It = fs::recursive_directory_iterator(Folder); It != fs::recursive_directory_iterator(); ++It) {
    const std::string Name = It->path().filename().string();
    if (It.depth() == 0 && (Name == "config" || Name == "data" || Name == "state" || Name == "common")) {
      It.disable_recursion_pending();
      continue;
    }
    Files[It->path().string()] = It->is_regular_file() ? ReportTargetChecksum(It->path().string()) : "<folder>";
  }
  return Files;
}

// A night of two minutes with its scoring file (four movements 9 s apart), the shipped template, settings in
// the folder and, beside them, what a user keeps: another recording and notes.
class IntervalHistogramReport : public ::testing::Test {
 protected:
  void SetUp() override {
    Env.Set("XDG_CONFIG_HOME", Folder / "config");
    Env.Set("XDG_DATA_HOME", Folder / "data");
    Env.Set("XDG_STATE_HOME", Folder / "state");
    Env.Set("QUORVEL_COMMON_APPDATA", Folder / "common");
    CreateSettings(Folder / "common/Quorvel/quorvel.ini");
    tb::EdfBuilder Night;
    Night.Format(tb::EdfFormat::Edf).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(30);
    Night.Records(4).AddSignal(tb::EdfSignal("EEG").SamplesPerRecord(30));
    Night.WriteTo(Folder / "night.edf");
    tb::EdfBuilder Scoring;
    Scoring.Format(tb::EdfFormat::EdfPlusC).Patient("X F 01-JAN-1970 Test").Start(2024, 1, 1, 22).RecordDuration(0);
    Scoring.Records(1).AddAnnotationSignal();
    for (int I = 0; I < 4; ++I) Scoring.Annotate(I * 30.0, "Sleep stage 2", 30);
    for (const double Onset : {31.0, 40.0, 49.0, 58.0}) Scoring.Annotate(Onset, "Limb movement", 1);
    Scoring.WriteTo(Folder / "night_jd.edf");
    Templates = Folder.MakeFolder("templates");
    Template = Templates + "/QuorvelSleepReport.fr3";
    fs::copy_file(std::string(QUORVEL_SOURCE_DIR) + "/viewer/resources/ReportTemplates/QuorvelSleepReport.fr3",
                  Template);
    Folder.MakeFolder("kept");
    Night.Start(2024, 1, 2, 22).WriteTo(Folder / "kept/other night.edf");
    Folder.MakeFile("kept/notes.txt", "Call the patient on Monday.\n");
    ASSERT_EQ(Files.Add(Folder / "night.edf", false, true, false), 0);
    ASSERT_EQ(Files.Add(Folder / "night_jd.edf", false, true, false), 1);
  }
  void TearDown() override {
    Files.Clear();
    FreeSettings();
  }
  // The report dialog over a generator for the night with the export named Target; Steps runs with it.
  void WithReport(const std::string& Target, const std::function<void(TFrmReport& Form)>& Steps) {
    ASSERT_TRUE(GetSettings().SetValue(kvAutomaticLMAnalysisLMIntervalHistogramFilename, Target, slUser));
    TQuorvelReportGenerator Generator;
    Generator.SetUp(&Files, Files.Files(1), TReportScoring{}, "");
    Generator.Report().ShowModal = [this](QDialog&) {
      ++Previews;
      return 0;
    };
    TFrmReport Form;
    Form.SetTemplateFolder(Templates);
    Form.SetDefaultTemplate(Template);
    Form.SetReporter(&Generator.Report());
    Steps(Form);
  }
  // Save as PDF into Pdf; the boxes shown.
  std::vector<std::string> SavePdf(TFrmReport& Form, const std::string& Pdf) {
    Form.ExecDialog = [&Pdf](QDialog& Shown) {
      dynamic_cast<QFileDialog&>(Shown).selectFile(QString::fromStdString(Pdf));
      return static_cast<int>(QDialog::Accepted);
    };
    TScriptedPrompter Prompts;
    TScopedPrompter Installed(Prompts);
    Prompts.Answers = {mrOk, mrOk};
    Form.BtnSavePDFClick();
    std::vector<std::string> Texts;
    for (const TPrompt& P : Prompts.Prompts) Texts.push_back(P.Text);
    return Texts;
  }

  tb::TTempFolder Folder;
  tb::TScopedEnvironment Env;
  TEDFFilesList Files;
  std::string Templates, Template;
  int Previews = 0;
};

// One line per report made: a new file gets the header and the line once for Save as PDF, previews and saving
// again add nothing, and the report made again for another period adds its line. Nothing else in the folders
// changes but the PDFs.
TEST_F(IntervalHistogramReport, OneLinePerReportMadeNotPerRendering) {
  const std::string Csv = Folder / "kept/lm.csv";
  std::map<std::string, std::string> Expected = ReportTargetListing(Folder.Path());
  std::string Line;
  WithReport(Csv, [&](TFrmReport& Form) {
    EXPECT_EQ(SavePdf(Form, Folder / "first.pdf"), std::vector<std::string>{});
    const std::string Written = ReportTargetBytes(Csv);
    const std::string Header = TCustomLMAnalysisModule::ExportHeaderLine();
    ASSERT_EQ(Written.rfind(Header, 0), 0U) << Written;
    Line = Written.substr(Header.size());
    EXPECT_EQ(std::count(Line.begin(), Line.end(), '\n'), 1) << Written;
    EXPECT_EQ(Line.rfind(";01-01-1970;\"Test\";F;01-01-2024 22:00:00;0;0;0;0;3;0;", 0), 0U) << Line;
    Expected[Csv] = ReportTargetChecksum(Csv);
    Expected[Folder / "first.pdf"] = ReportTargetChecksum(Folder / "first.pdf");
    Form.BtnPreviewClick();
    Form.BtnPreviewClick();
    EXPECT_EQ(Previews, 2);
    EXPECT_EQ(SavePdf(Form, Folder / "again.pdf"), std::vector<std::string>{});
    Expected[Folder / "again.pdf"] = ReportTargetChecksum(Folder / "again.pdf");
    EXPECT_EQ(ReportTargetListing(Folder.Path()), Expected);
    // Another period is another report.
    Form.EdtEndTime->setTime(QTime(22, 1, 30));
    EXPECT_EQ(SavePdf(Form, Folder / "shorter.pdf"), std::vector<std::string>{});
    Expected[Folder / "shorter.pdf"] = ReportTargetChecksum(Folder / "shorter.pdf");
  });
  const std::string Written = ReportTargetBytes(Csv);
  const std::string First = TCustomLMAnalysisModule::ExportHeaderLine() + Line;
  EXPECT_EQ(Written.rfind(First, 0), 0U) << Written;
  const std::string Added = Written.substr(std::min(Written.size(), First.size()));
  EXPECT_EQ(std::count(Added.begin(), Added.end(), '\n'), 1) << Written;
  Expected[Csv] = ReportTargetChecksum(Csv);
  EXPECT_EQ(ReportTargetListing(Folder.Path()), Expected);
}

// The export named as another recording (not open): Save as PDF refuses the report with the reason, and nothing
// is written anywhere, no PDF either. (Which files take the line: LMIntervalExportTest.)
TEST_F(IntervalHistogramReport, AnotherRecordingIsRefusedAndKeepsItsBytes) {
  const std::string Target = Folder / "kept/other night.edf";
  const std::map<std::string, std::string> Before = ReportTargetListing(Folder.Path());
  WithReport(Target, [&](TFrmReport& Form) {
    EXPECT_EQ(SavePdf(Form, Folder / "night.pdf"),
              std::vector<std::string>{"The report cannot be made for this period: The answers of the report could not "
                                       "be written: The LM interval histogram cannot be saved as " +
                                       Target + ": that file is not an LM interval histogram"});
  });
  EXPECT_EQ(ReportTargetListing(Folder.Path()), Before);
}

// Every template the dialog lists is one of the report's inputs for every writer of the report: Save as PDF, Print
// into a file and the preview's print into a file refuse the template in use (the shipped one, the default while the
// settings name none) and another template of the template folder, by name and through a link, with a box that says
// why; the templates keep their bytes. A free name takes the print.
TEST_F(IntervalHistogramReport, NoWriterOfTheReportReplacesATemplate) {
  ASSERT_TRUE(GetSettings().SetValue(kvDirReportTemplate, Templates, slUser));
  const std::string Other = Templates + "/Lab.fr3";
  fs::copy_file(Template, Other);
  fs::create_symlink(Other, Folder / "lab.pdf");
  const std::map<std::string, std::string> Before = ReportTargetListing(Templates);
  // Each writer writes Target, as its dialogs would have it chosen; the boxes it shows.
  using TWriter = std::function<std::vector<std::string>(TFrmReport & Form, const std::string& Target)>;
  const auto Boxes = [](const std::function<void()>& Run) {
    TScriptedPrompter Prompts;
    TScopedPrompter Installed(Prompts);
    Prompts.Answers = {mrOk, mrOk};
    Run();
    std::vector<std::string> Texts;
    for (const TPrompt& P : Prompts.Prompts) Texts.push_back(P.Text);
    return Texts;
  };
  const auto PrintInto = [](TFrmReport& Form, const std::string& Target) {
    Form.Reporter()->ChoosePrinter = [Target](QPrinter& Printer) {
      Printer.setOutputFormat(QPrinter::PdfFormat);
      Printer.setOutputFileName(QString::fromStdString(Target));
      return true;
    };
  };
  const std::vector<std::pair<const char*, TWriter>> Writers{
      {"Save as PDF", [&](TFrmReport& Form, const std::string& Target) { return SavePdf(Form, Target); }},
      {"Print into a file",
       [&](TFrmReport& Form, const std::string& Target) {
         PrintInto(Form, Target);
         return Boxes([&] { Form.BtnPrintClick(); });
       }},
      {"the preview's print into a file",
       [&](TFrmReport& Form, const std::string& Target) {
         PrintInto(Form, Target);
         Form.Reporter()->ShowModal = [](QDialog& Preview) {
           dynamic_cast<TFrmReportPreview&>(Preview).BtnPrintClick();
           return 0;
         };
         return Boxes([&] { Form.BtnPreviewClick(); });
       }},
  };
  WithReport("", [&](TFrmReport& Form) {
    ASSERT_EQ(Form.TemplateFiles(), (std::vector<std::string>{Other, Template}));
    for (const auto& [Name, Write] : Writers) {
      for (const std::string& Target : {Template, Other, Folder / "lab.pdf"}) {
        SCOPED_TRACE(std::string(Name) + " " + Target);
        const std::string Said = std::string(Name) == "Save as PDF"
                                     ? "The report cannot be saved as " + Target +
                                           ": that file is a report template.\r\n\r\nPlease choose another name."
                                     : "Cannot write file \"" + Target + "\": that file is a report template";
        EXPECT_EQ(Write(Form, Target), std::vector<std::string>{Said});
        EXPECT_EQ(ReportTargetListing(Templates), Before);
        EXPECT_TRUE(fs::is_symlink(Folder / "lab.pdf"));
      }
    }
    EXPECT_EQ(Writers[1].second(Form, Folder / "printed.pdf"), std::vector<std::string>{});
    EXPECT_EQ(ReportTargetBytes(Folder / "printed.pdf").rfind("%PDF", 0), 0U);
  });
}

}  // namespace
}  // namespace quorvel

// Scored nights become PDF files without a window, through edf-inspect --report and through the report dialog's
// "Save as PDF", with the shipped sleep-report template: the demo night (plain, and the report variant with its
// overview recording, CPAP titration, split points and saturation histogram), the public R&K-scored night of the
// shared test data, the same night in AASM stages, and a night scored by hand with stages only. The numbers the
// PDF prints (read back with poppler) are checked against a recomputation from the scoring file's annotations
// that uses none of the report code. Besides: a scoring whose stages fit no epoch grid gets no report, and a
// night the viewer scored in AASM mode gets the same report from the command as from the dialog, and the demo night,
// which holds stages of its own, is reported from the scorer's file given beside it. The PDFs and PNGs of
// their pages stay in the build folder (sleep-report/) for a look.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QDateTime>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QStandardPaths>
#include <QStringList>
#include <QTimeEdit>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "foundation/Prompter.h"
#include "foundation/accounts/ManualAnalysisUser.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/gui/graphics/Canvas.h"
#include "platform/report/ReportOutput.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "report/template/ReportTemplate.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "tools/demo-data/DemoRecording.h"
#include "tools/demo-data/DemoReport.h"
#include "viewer/reports/gui/dialogs/FrmReport.h"
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"
#include "viewer/reports/gui/generator/SleepReportExport.h"
#include "viewer/reports/sleep/ReportScoring.h"

namespace quorvel {
namespace {

const std::string ShippedTemplate =
    std::string(QUORVEL_SOURCE_DIR) + "/viewer/resources/ReportTemplates/QuorvelSleepReport.fr3";

std::string RunPoppler(const char* Program, const QStringList& Arguments) {
  QProcess Process;
  Process.start(QString::fromLatin1(Program), Arguments);
  if (!Process.waitForFinished(120000) || Process.exitCode() != 0) return {};
  return Process.readAllStandardOutput().toStdString();
}

bool HavePoppler() {
  for (const char* Tool : {"pdfinfo", "pdftotext", "pdfimages", "pdftoppm"})
    if (QStandardPaths::findExecutable(QString::fromLatin1(Tool)).isEmpty()) return false;
  return true;
}

// The text of a PDF, laid out as printed: a label and its value on one line, cells at least two blanks apart.
std::string LaidOutText(const std::string& Pdf) {
  return RunPoppler("pdftotext", {"-layout", QString::fromStdString(Pdf), "-"});
}

// The N words after the cell Label (a label followed by at least two blanks) in Text; fewer when missing.
std::vector<std::string> WordsAfter(const std::string& Text, const std::string& Label, size_t N = 1) {
  for (size_t At = Text.find(Label); At != std::string::npos; At = Text.find(Label, At + 1)) {
    const size_t End = At + Label.size();
    const bool CellStart = At == 0 || Text[At - 1] == '\n' || (At >= 2 && Text.compare(At - 2, 2, "  ") == 0);
    if (!CellStart || Text.compare(End, 2, "  ") != 0) continue;
    std::istringstream Line(Text.substr(End, Text.find('\n', End) - End));
    std::vector<std::string> Words;
    for (std::string Word; Words.size() < N && Line >> Word;) Words.push_back(Word);
    return Words;
  }
  return {};
}

// A sleep time as printed: minutes with one decimal, and h:mm rounded to the nearest minute (half a minute up).
std::vector<std::string> SleepTime(int64_t Seconds) {
  if (Seconds < 0) return {"-", "-"};
  char Minutes[32];
  std::snprintf(Minutes, sizeof Minutes, "%.1f", static_cast<double>(Seconds) / 60);
  const long long Rounded = std::llround(static_cast<double>(Seconds) / 60);
  char HoursMinutes[32];
  std::snprintf(HoursMinutes, sizeof HoursMinutes, "%lld:%02lld", Rounded / 60, Rounded % 60);
  return {Minutes, HoursMinutes};
}

// What a scoring file's annotations say about the period [Start, End] (seconds from its start), worked out from
// the definitions of the sleep times (stage 1 counts as sleep) and the events wholly inside the period's epochs
// (to within half a second).
struct TRecomputed {
  int64_t TIB = 0, TST = 0, TSP = 0, SOLAT = 0, REMLAT = -1, WASO = -1;
  // Epochs of W, 1, 2, 3, 4, R, M within the sleep period.
  std::string Classes = "W1234RM";
  std::vector<int64_t> InSleepPeriod = std::vector<int64_t>(7);
  int64_t Apneas = 0, Hypopneas = 0, Desaturations = 0, LMInSleep = 0;

  double PerHourOfSleep(int64_t Events) const { return static_cast<double>(Events) * 3600 / static_cast<double>(TST); }
  double Minutes(char Class) const { return static_cast<double>(InSleepPeriod[Classes.find(Class)]) * 0.5; }
};

char StageOfText(std::string Text) {
  Text = Text.substr(0, Text.find("@@"));
  for (const auto& [Name, Class] : std::vector<std::pair<std::string, char>>{{"Sleep stage W", 'W'},
                                                                             {"Sleep stage 1", '1'},
                                                                             {"Sleep stage N1", '1'},
                                                                             {"Sleep stage 2", '2'},
                                                                             {"Sleep stage N2", '2'},
                                                                             {"Sleep stage 3", '3'},
                                                                             {"Sleep stage N3", '3'},
                                                                             {"Sleep stage 4", '4'},
                                                                             {"Sleep stage R", 'R'},
                                                                             {"Movement time", 'M'},
                                                                             {"Sleep stage ?", '?'}})
    if (Text == Name) return Class;
  return 0;
}

TRecomputed Recompute(TCustomEDFplusAnnotationList& List, double Start, double End) {
  struct TNote {
    double Onset, Duration;
    std::string Text;
  };
  std::vector<TNote> Notes;
  for (int32_t I = 0; I < List.Count(); ++I)
    Notes.push_back({static_cast<double>(List.Items(I)->Onset()), static_cast<double>(List.Items(I)->Duration()),
                     List.Items(I)->Text()});
  // The epochs keep the phase of the first stage in the period (0 without one) and are those the period reaches
  // into, a period's edge within half a second of an epoch edge lying on that edge.
  double Phase = 0;
  for (const TNote& N : Notes)
    if (StageOfText(N.Text) != 0 && N.Onset < End && N.Onset + N.Duration > Start) {
      Phase = N.Onset;
      break;
    }
  const double GridStart = Phase + std::floor((Start - Phase + 0.5) / 30) * 30;
  const auto Count = std::max<int64_t>(
      1, static_cast<int64_t>(std::llround((Phase + std::ceil((End - Phase - 0.5) / 30) * 30 - GridStart) / 30)));
  const double GridEnd = GridStart + 30.0 * static_cast<double>(Count);
  std::string Epochs(static_cast<size_t>(Count), ' ');
  for (const TNote& N : Notes) {
    const char Class = StageOfText(N.Text);
    if (Class == 0 || N.Onset >= GridEnd || N.Onset + N.Duration <= GridStart) continue;
    const auto First = static_cast<int64_t>(std::llround((N.Onset - GridStart) / 30));
    const auto Length = static_cast<int64_t>(std::llround(N.Duration / 30));
    for (int64_t E = std::max<int64_t>(First, 0); E < std::min(First + Length, Count); ++E)
      Epochs[static_cast<size_t>(E)] = Class;
  }
  TRecomputed R;
  const auto Sleep = [](char C) { return std::string("1234R").find(C) != std::string::npos && C != 0; };
  int64_t Onset = -1, Last = -1, FirstREM = -1;
  for (int64_t E = 0; E < Count; ++E) {
    const char C = Epochs[static_cast<size_t>(E)];
    if (!Sleep(C)) continue;
    if (Onset < 0) Onset = E;
    Last = E;
    R.TST += 30;
    if (C == 'R' && FirstREM < 0) FirstREM = E;
  }
  R.TIB = Count * 30;
  if (R.TST > 0) {
    R.TSP = (Last + 1 - Onset) * 30;
    R.SOLAT = Onset * 30;
    if (FirstREM >= 0) R.REMLAT = (FirstREM - Onset) * 30;
    R.WASO = 30 * std::count(Epochs.begin() + Onset, Epochs.end(), 'W');
    for (int64_t E = Onset; E <= Last; ++E) {
      const size_t Class = R.Classes.find(Epochs[static_cast<size_t>(E)]);
      if (Class != std::string::npos) ++R.InSleepPeriod[Class];
    }
  }
  for (const TNote& N : Notes) {
    if (N.Onset < GridStart - 0.5 || N.Onset + N.Duration > GridEnd + 0.5) continue;
    const std::string Text = N.Text.substr(0, N.Text.find("@@"));
    if (Text == "Obstructive apnea" || Text == "Central apnea" || Text == "Mixed apnea" || Text == "Apnea") ++R.Apneas;
    if (Text == "Hypopnea") ++R.Hypopneas;
    if (Text == "Desaturation") ++R.Desaturations;
    const bool InWindow = Onset >= 0 && N.Onset >= GridStart + 30.0 * static_cast<double>(Onset) &&
                          N.Onset <= GridStart + 30.0 * static_cast<double>(Last + 1);
    const auto Epoch = static_cast<size_t>((N.Onset - GridStart) / 30);
    if ((Text == "Limb movement" || Text == "Limb movement +Arousal") && InWindow && Epoch < Epochs.size() &&
        Sleep(Epochs[Epoch]))
      ++R.LMInSleep;
  }
  return R;
}

double NumberOf(const std::vector<std::string>& Words, size_t Index = 0) {
  return Words.size() > Index ? std::strtod(Words[Index].c_str(), nullptr) : std::nan("");
}

// Every number of the sleep, breathing and limb sections of the report's Text against R.
void ExpectReportOf(const std::string& Text, const TRecomputed& R, bool AASM) {
  ASSERT_GT(R.TST, 0);
  EXPECT_NE(Text.find(std::string("scored with ") + (AASM ? "AASM" : "R&K") + " rules"), std::string::npos) << Text;
  EXPECT_EQ(WordsAfter(Text, "Time in bed (report period)", 2), SleepTime(R.TIB)) << Text;
  EXPECT_EQ(WordsAfter(Text, "Total sleep time (TST)", 2), SleepTime(R.TST));
  EXPECT_EQ(WordsAfter(Text, "Total sleep period (TSP)", 2), SleepTime(R.TSP));
  EXPECT_EQ(WordsAfter(Text, "Sleep onset latency", 2), SleepTime(R.SOLAT));
  const std::vector<std::string> NoREM = {"no", "REM", "sleep"};
  EXPECT_EQ(WordsAfter(Text, "REM latency (from sleep onset)", R.REMLAT < 0 ? 3 : 2),
            R.REMLAT < 0 ? NoREM : SleepTime(R.REMLAT));
  EXPECT_EQ(WordsAfter(Text, "Wake after sleep onset (WASO)", 2), SleepTime(R.WASO));
  EXPECT_NEAR(NumberOf(WordsAfter(Text, "Sleep efficiency (TST / time in bed)")),
              100.0 * static_cast<double>(R.TST) / static_cast<double>(R.TIB), 0.051);
  struct TStageRow {
    const char* Label;
    std::string Classes;
    bool Share;
  };
  const std::vector<TStageRow> Rows = AASM ? std::vector<TStageRow>{{"Wake (sleep period)", "W", false},
                                                                    {"N1", "1", true},
                                                                    {"N2", "2", true},
                                                                    {"N3", "34", true},
                                                                    {"R", "R", true}}
                                           : std::vector<TStageRow>{{"Wake (sleep period)", "W", false},
                                                                    {"Stage 1", "1", true},
                                                                    {"Stage 2", "2", true},
                                                                    {"Stage 3", "3", true},
                                                                    {"Stage 4", "4", true},
                                                                    {"REM", "R", true},
                                                                    {"Movement time", "M", false}};
  for (const TStageRow& Row : Rows) {
    SCOPED_TRACE(Row.Label);
    double Minutes = 0;
    for (const char C : Row.Classes) Minutes += R.Minutes(C);
    const std::vector<std::string> Words = WordsAfter(Text, Row.Label, 2);
    EXPECT_NEAR(NumberOf(Words, 0), Minutes, 0.051);
    if (Row.Share) {
      EXPECT_NEAR(NumberOf(Words, 1), 100 * Minutes * 60 / static_cast<double>(R.TST), 0.051);
    } else {
      EXPECT_EQ(Words.size() > 1 ? Words[1] : "", "-");
    }
  }
  EXPECT_EQ(Text.find(AASM ? "Stage 1  " : "N1  "), std::string::npos) << "only the night's method's stages";
  if (R.Apneas + R.Hypopneas == 0) {
    EXPECT_NE(Text.find("No apneas or hypopneas are scored in the report period"), std::string::npos);
    EXPECT_TRUE(WordsAfter(Text, "Apnea-hypopnea index (AHI)").empty());
  } else {
    EXPECT_NEAR(NumberOf(WordsAfter(Text, "Apnea-hypopnea index (AHI)")), R.PerHourOfSleep(R.Apneas + R.Hypopneas),
                0.051);
    EXPECT_NEAR(NumberOf(WordsAfter(Text, "Hypopneas")), static_cast<double>(R.Hypopneas), 0);
  }
  if (R.Desaturations == 0) {
    EXPECT_NE(Text.find("No desaturations are scored in the report period"), std::string::npos);
  } else {
    EXPECT_NEAR(NumberOf(WordsAfter(Text, "Desaturations")), static_cast<double>(R.Desaturations), 0);
  }
  if (R.LMInSleep == 0) {
    EXPECT_NE(Text.find("No limb movements are scored in the report period"), std::string::npos);
  } else {
    EXPECT_NEAR(NumberOf(WordsAfter(Text, "Limb movements in sleep")), static_cast<double>(R.LMInSleep), 0);
    EXPECT_NEAR(NumberOf(WordsAfter(Text, "LM index (per hour of TST)")), R.PerHourOfSleep(R.LMInSleep), 0.051);
  }
  EXPECT_EQ(Text.find("NAN"), std::string::npos) << Text;
}

// edf-inspect with Arguments, in Folder when one is given (where it finds the program settings file
// "quorvel.ini" first); its exit code, standard error in Errors.
int RunCommand(const QStringList& Arguments, std::string& Errors, const std::string& Folder = "") {
  QProcess Process;
  QProcessEnvironment Env = QProcessEnvironment::systemEnvironment();
  Env.insert("QT_QPA_PLATFORM", "offscreen");
  Process.setProcessEnvironment(Env);
  if (!Folder.empty()) Process.setWorkingDirectory(QString::fromStdString(Folder));
  Process.start(QUORVEL_EDF_INSPECT_PROGRAM, Arguments);
  if (!Process.waitForFinished(300000)) {
    Process.kill();
    Errors = "did not end";
    return -1;
  }
  Errors = Process.readAllStandardError().toStdString();
  return Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
}

// The report dialog over the files as the main window opens it, with the shipped template in a template folder,
// saved as Pdf for the period it presets; that period (in seconds from the annotation file's start) comes back.
void SaveThroughTheDialog(TEDFFilesList& Files, int32_t AnnotationFile, const TReportScoring& Scoring,
                          const std::string& Folder, const std::string& Pdf, double& Start, double& End,
                          std::string* StageNote = nullptr) {
  const std::string Templates = Folder + "/templates";
  std::filesystem::create_directories(Templates);
  const std::string Template = Templates + "/QuorvelSleepReport.fr3";
  std::filesystem::copy_file(ShippedTemplate, Template, std::filesystem::copy_options::overwrite_existing);
  TQuorvelReportGenerator Generator;
  Generator.SetUp(&Files, Files.Files(AnnotationFile), Scoring, "");
  TFrmReport Form;
  Form.SetTemplateFolder(Templates);
  Form.SetDefaultTemplate(Template);
  Form.SetReporter(&Generator.Report());
  ASSERT_TRUE(Form.BtnSavePDF->isEnabled());
  Form.ExecDialog = [&Pdf](QDialog& Shown) {
    dynamic_cast<QFileDialog&>(Shown).selectFile(QString::fromStdString(Pdf));
    return static_cast<int>(QDialog::Accepted);
  };
  Form.BtnSavePDFClick();
  if (StageNote != nullptr)
    *StageNote = Form.LblStageNote->isVisibleTo(&Form) ? Form.LblStageNote->text().toStdString() : std::string();
  auto& Plus = dynamic_cast<TCustomEDFPlusFile&>(*Files.Files(AnnotationFile));
  const TDateTime Origin = Plus.Annotations().StartDateTime()->AsDateTime();
  // Wall-clock times on both sides: counted in UTC, so that no change of daylight saving time comes between.
  const auto Seconds = [Origin](const QDate& Date, const QTime& Time) {
    const QDateTime Day(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC);
    const double Picked = static_cast<double>(Day.secsTo(QDateTime(Date, Time, Qt::UTC)));
    return Picked - std::round(Origin * 86400);
  };
  Start = Seconds(Form.EdtStartDate->date(), Form.EdtStartTime->time());
  End = Seconds(Form.EdtEndDate->date(), Form.EdtEndTime->time());
}

// The report dialog over the recording and the scoring file, saved as a PDF under Name: the text of the one error
// box it shows, which leaves no PDF behind; empty (with a failure) otherwise.
std::string DialogRefusal(const std::string& Recording, const std::string& Scoring, const std::string& Name) {
  TEDFFilesList Files;
  EXPECT_EQ(Files.Add(Recording, false, true, false), 0);
  EXPECT_EQ(Files.Add(Scoring, false, true, false), 1);
  if (Files.Count() != 2) return {};
  TScriptedPrompter Prompter;
  const TScopedPrompter Scope(Prompter);
  Prompter.Answers = {mrOk};
  const std::string Dialog = Name + "-dialog.pdf";
  double Start = 0;
  double End = 0;
  SaveThroughTheDialog(Files, 1, {"Test Scorer", 0}, Name, Dialog, Start, End);
  EXPECT_FALSE(std::filesystem::exists(Dialog));
  if (Prompter.Prompts.size() != 1 || Prompter.Prompts[0].Type != TMsgDlgType::mtError) {
    ADD_FAILURE() << Prompter.Prompts.size() << " boxes, none an error alone";
    return {};
  }
  return Prompter.Prompts[0].Text;
}

// The nights, written once for the suite.
class SleepReportPdf : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    Folder = std::make_unique<testsupport::TTempFolder>();
    // Shared by the shards of this program, which run at the same time: files are replaced, never removed.
    Out = std::string(QT_TESTCASE_BUILDDIR) + "/sleep-report";
    std::filesystem::create_directories(Out);
  }
  // The report variant of a night of 12000 s (lights off at 600 s and on at 11520 s, on epoch boundaries) with
  // its overview recording, written when a test first needs it.
  static void WriteReportNight() {
    if (ReportNight != nullptr) return;
    ReportNight = std::make_shared<const demodata::DemoNight>(12000);
    ReportRecording = *Folder / "report-night.edf";
    Overview = Folder->MakeFolder("overview");
    demodata::MakeDemoReportRecording(ReportNight).WriteTo(ReportRecording);
    demodata::MakeDemoOverviewRecording(ReportNight).WriteTo(Overview + "/report-night_overview.edf");
  }
  static void TearDownTestSuite() {
    Folder.reset();
    ReportNight.reset();
  }
  void SetUp() override {
    if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
    SetTextMeasurer(nullptr);
  }
  // The PDF's text, and its pages as PNGs for a look.
  static std::string Look(const std::string& Pdf) {
    RunPoppler("pdftoppm", {"-png", "-r", "60", QString::fromStdString(Pdf),
                            QString::fromStdString(Out + "/" + std::filesystem::path(Pdf).stem().string())});
    return LaidOutText(Pdf);
  }

  static std::unique_ptr<testsupport::TTempFolder> Folder;
  static std::string Out;
  static std::shared_ptr<const demodata::DemoNight> ReportNight;
  static std::string ReportRecording;
  static std::string Overview;
};

std::unique_ptr<testsupport::TTempFolder> SleepReportPdf::Folder;
std::string SleepReportPdf::Out;
std::shared_ptr<const demodata::DemoNight> SleepReportPdf::ReportNight;
std::string SleepReportPdf::ReportRecording;
std::string SleepReportPdf::Overview;

TEST_F(SleepReportPdf, TheReportVariantOfTheDemoNightWithItsSplitPeriodsAndHistogram) {
  WriteReportNight();
  const auto& Night = ReportNight;
  ASSERT_DOUBLE_EQ(Night->LightsOff(), 600);
  ASSERT_DOUBLE_EQ(Night->LightsOn(), 11520);
  const std::string& Recording = ReportRecording;
  const std::string Pdf = Out + "/report-night-generator.pdf";

  TEDFFilesList Files;
  ASSERT_EQ(Files.Add(Recording, false, true, false), 0);
  double ViewWidth = 0;
  int32_t Pages = 0;
  {
    TQuorvelReportGenerator Generator;
    Generator.SetScoringMode(0);
    Generator.SetFilesList(&Files);
    Generator.SetEDFFile(Files.Files(0));
    Generator.SetOverviewFolder(Overview);
    ASSERT_EQ(Files.Count(), 2) << "the overview recording is open";
    TQuorvelAnalysisReport& Report = Generator.Report();
    std::string Error;
    ASSERT_TRUE(LoadReportTemplateFromFile(Report.Report(), ShippedTemplate, Error)) << Error;
    ASSERT_TRUE(Report.XMLReportGenerator()->Run(Night->LightsOff(), Night->LightsOn()));
    ASSERT_TRUE(Report.SetAvailableVariables());
    ASSERT_TRUE(Report.DoPrepareReport(true)) << Report.LastError();
    TReportPdfExportFilter Filter(Pdf);
    Report.SetExportFilter(&Filter);
    ASSERT_TRUE(Report.DoExport()) << Report.LastError();
    Pages = Report.PreparedReport().PageCount();
    auto* View = dynamic_cast<TReportPicture*>(Report.Report().FindComponent("Picture_WholeRecordingHypnogram"));
    ASSERT_NE(View, nullptr);
    ViewWidth = std::trunc(View->Width);
  }
  EXPECT_EQ(Files.Count(), 1) << "the generator closed the overview recording";

  const std::string Info = RunPoppler("pdfinfo", {QString::fromStdString(Pdf)});
  EXPECT_NE(Info.find("Page size:       595 x 842 pts (A4)"), std::string::npos) << Info;
  EXPECT_NE(Info.find("Pages:           " + std::to_string(Pages) + "\n"), std::string::npos) << Info;

  const std::string Text = Look(Pdf);
  auto& List = dynamic_cast<TCustomEDFPlusFile&>(*Files.Files(0)).Annotations();
  ExpectReportOf(Text, Recompute(List, Night->LightsOff(), Night->LightsOn()), false);
  EXPECT_NE(Text.find("SpO2 histogram"), std::string::npos) << "the night holds a saturation histogram";
  EXPECT_NE(Text.find("Report period: sleep stages, scored events and signals"), std::string::npos)
      << "the overview recording's signals are drawn";
  EXPECT_NE(Text.find("Oxygen saturation (%)"), std::string::npos);

  // The split periods: lights off to the first split point, between them, and to lights on, one line each:
  // "22:40 to 01:14  137.0  2:17  16  17  14.5  32".
  const std::vector<double> Splits = demodata::ReportSplitPoints(*Night);
  const std::vector<double> Bounds = {Night->LightsOff(), Splits[0], Splits[1], Night->LightsOn()};
  std::istringstream Lines(Text.substr(Text.find("Split periods")));
  std::string Line;
  std::getline(Lines, Line);
  std::getline(Lines, Line);
  for (size_t P = 0; P + 1 < Bounds.size(); ++P) {
    SCOPED_TRACE(P);
    ASSERT_TRUE(std::getline(Lines, Line));
    std::istringstream Words(Line);
    std::string From, To, Until, Minutes, HoursMinutes, Apneas, Hypopneas;
    Words >> From >> To >> Until >> Minutes >> HoursMinutes >> Apneas >> Hypopneas;
    ASSERT_EQ(To, "to") << Line;
    const TRecomputed Part = Recompute(List, Bounds[P], Bounds[P + 1]);
    EXPECT_EQ((std::vector<std::string>{Minutes, HoursMinutes}), SleepTime(Part.TST));
    EXPECT_EQ(Apneas, std::to_string(Part.Apneas));
    EXPECT_EQ(Hypopneas, std::to_string(Part.Hypopneas));
  }

  // The two named pictures at four times their views' width (the logo besides).
  const std::string Images = RunPoppler("pdfimages", {"-list", QString::fromStdString(Pdf)});
  int32_t FourFold = 0;
  std::istringstream ImageLines(Images);
  for (std::string Row; std::getline(ImageLines, Row);) {
    std::istringstream Fields(Row);
    std::string Page, Number, Type;
    int32_t Width = 0;
    if (Fields >> Page >> Number >> Type >> Width && Width == 4 * static_cast<int32_t>(ViewWidth)) ++FourFold;
  }
  EXPECT_EQ(FourFold, 2) << Images;
}

// The plain demo night (no histogram) and its report variant, the public R&K night, the same night in AASM
// stages and a night staged by hand: the dialog with the period it presets, and for three of them the command
// too, with and without a period.
TEST_F(SleepReportPdf, TheCommandAndTheDialogReportWhatTheScoringSays) {
  struct TNight {
    std::string Name;
    std::vector<std::string> Files;
    uint8_t Mode;
    // The command's period (both negative: the preset) and the dialog's preset.
    double From, To, PresetStart, PresetEnd;
    // Made by the command too (each run is a process of its own); the dialog makes every night's report.
    bool Command;
    // The dialog's total sleep time as printed, where its h:mm rounds up from half a minute (cut down to the
    // minute it would read one less); empty: not checked beyond the recomputation.
    std::vector<std::string> TST = {};
  };
  std::vector<TNight> Nights;
  {
    auto Night = std::make_shared<const demodata::DemoNight>(3600);
    const std::string Path = *Folder / "plain-night.edf";
    demodata::MakeDemoRecording(Night).WriteTo(Path);
    Nights.push_back({"plain-night", {Path}, 0, -1, -1, Night->LightsOff(), Night->LightsOn(), true});
  }
  WriteReportNight();
  Nights.push_back(
      {"report-night", {ReportRecording}, 0, -1, -1, ReportNight->LightsOff(), ReportNight->LightsOn(), false});
  const std::string Shared = QUORVEL_TESTDATA_DIR "/edf/";
  const std::string Hypnogram = Shared + "sleepedf_SC4001EC-Hypnogram.edf";
  if (std::filesystem::exists(Hypnogram)) {
    // The hypnogram alone: the PSG beside it holds only its first 300 s, and a report never reaches beyond the
    // recorded samples. (An annotation file alone has no samples: its stages are the night.)
    Nights.push_back({"public-rk-night", {Hypnogram}, 0, 27000, 57000, 0, 86400, true});
    // The same stages in AASM terms, in an annotation-only file of its own.
    TEDFplusFile Source;
    Source.SetFileName(Hypnogram);
    Source.SetReadOnly(true);
    Source.SetAnnotationLoadMode(AnnotationsAtOpening);
    Source.Open();
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC).Patient("X F X Female_33yr").Start(1989, 4, 24, 16, 13, 0);
    B.RecordDuration(0).Records(1).AddAnnotationSignal(4000);
    for (int32_t I = 0; I < Source.Annotations().Count(); ++I) {
      std::string Text = Source.Annotations().Items(I)->Text();
      for (const auto& [RK, AASM] :
           std::vector<std::pair<std::string, std::string>>{{"Sleep stage 1", "Sleep stage N1"},
                                                            {"Sleep stage 2", "Sleep stage N2"},
                                                            {"Sleep stage 3", "Sleep stage N3"},
                                                            {"Sleep stage 4", "Sleep stage N3"}})
        if (Text == RK) Text = AASM;
      B.Annotate(static_cast<double>(Source.Annotations().Items(I)->Onset()), Text,
                 static_cast<double>(Source.Annotations().Items(I)->Duration()));
    }
    const std::string Path = *Folder / "public-aasm-night.edf";
    B.WriteTo(Path);
    Nights.push_back({"public-aasm-night", {Path}, 1, 27000, 57000, 0, 86400, false, {"326.5", "5:27"}});
  }
  {
    // Stages only, scored by hand over 20 minutes of EEG: no lights, no events, no histogram.
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
    B.RecordDuration(1).Records(1200);
    B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
        [](double T) { return 50 * std::sin(T); }));
    B.AddAnnotationSignal();
    const std::string Stages = "WW1122233RR22WW1222RRRR22233W22221RRWWW";
    for (size_t E = 0; E < Stages.size(); ++E)
      B.Annotate(30.0 * static_cast<double>(E), std::string("Sleep stage ") + Stages[E], 30);
    const std::string Path = *Folder / "staged-night.edf";
    B.WriteTo(Path);
    Nights.push_back({"staged-night", {Path}, 0, -1, -1, 0, 1200, true, {"15.5", "0:16"}});
  }

  for (const TNight& N : Nights) {
    SCOPED_TRACE(N.Name);
    TEDFFilesList Files;
    for (const std::string& Path : N.Files) ASSERT_GE(Files.Add(Path, false, true, false), 0) << Path;
    const auto AnnotationFile = static_cast<int32_t>(N.Files.size()) - 1;
    auto& List = dynamic_cast<TCustomEDFPlusFile&>(*Files.Files(AnnotationFile)).Annotations();

    // The command, in the period asked for or in the preset one.
    if (N.Command) {
      SCOPED_TRACE("command");
      const std::string Command = Out + "/" + N.Name + "-command.pdf";
      QStringList Arguments{"--report", QString::fromStdString(ShippedTemplate)};
      if (N.From >= 0) Arguments << "--from" << QString::number(N.From) << "--to" << QString::number(N.To);
      Arguments << "--pdf" << QString::fromStdString(Command);
      for (const std::string& Path : N.Files) Arguments << QString::fromStdString(Path);
      std::string Errors;
      ASSERT_EQ(RunCommand(Arguments, Errors), 0) << Errors;
      const std::string Text = Look(Command);
      ExpectReportOf(Text, Recompute(List, N.From >= 0 ? N.From : N.PresetStart, N.From >= 0 ? N.To : N.PresetEnd),
                     N.Mode == 1);
      EXPECT_NE(Text.find("Report period: sleep stages and scored events"), std::string::npos)
          << "no overview recording: no signals";
      EXPECT_EQ(Text.find("scored events and signals"), std::string::npos);
    }

    // The dialog, in the period it presets.
    const std::string Dialog = Out + "/" + N.Name + "-dialog.pdf";
    double Start = 0;
    double End = 0;
    SaveThroughTheDialog(Files, AnnotationFile, {"Test Scorer", N.Mode}, *Folder / N.Name, Dialog, Start, End);
    ASSERT_TRUE(std::filesystem::exists(Dialog));
    EXPECT_DOUBLE_EQ(Start, N.PresetStart);
    EXPECT_DOUBLE_EQ(End, N.PresetEnd);
    SCOPED_TRACE("dialog");
    const std::string Text = Look(Dialog);
    ExpectReportOf(Text, Recompute(List, Start, End), N.Mode == 1);
    if (!N.TST.empty()) {
      EXPECT_EQ(WordsAfter(Text, "Total sleep time (TST)", 2), N.TST);
    }
  }
}

// A template that cannot be read or prepared, or a period outside the recording: a message, exit 1, no file.
TEST_F(SleepReportPdf, TheCommandWritesNothingItCannotMake) {
  testsupport::EdfBuilder B;
  B.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 3, 1, 22, 0, 0).RecordDuration(30).Records(20);
  B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(3).Values(
      [](double) { return 0.0; }));
  B.AddAnnotationSignal();
  for (int E = 0; E < 20; ++E) B.Annotate(30.0 * E, E % 4 == 0 ? "Sleep stage W" : "Sleep stage 2", 30);
  const std::string Night = *Folder / "short-night.edf";
  B.WriteTo(Night);
  const std::string Unknown = *Folder / "unknown-data-set.fr3";
  std::ofstream(Unknown)
      << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QVReport version=\"1\"><Page name=\"Page1\">"
         "<Band kind=\"MasterData\" name=\"Band\" height=\"100\" rowCount=\"1\"><Chart name=\"SaturationChart\" "
         "width=\"100\" height=\"50\" dataSet=\"OxygenSaturationhistogram\" yField=\"Y\"/></Band></Page></QVReport>\n";
  const std::string Broken = *Folder / "broken.fr3";
  std::ofstream(Broken) << "<QVReport version=\"1\"><Page";
  struct TCase {
    std::string Name;
    QStringList Arguments;
    std::string Message;
  };
  const std::string Pdf = *Folder / "not-written.pdf";
  const std::vector<TCase> Cases{
      {"missing template", {"--report", QString::fromStdString(*Folder / "none.fr3")}, "cannot be read"},
      {"broken template",
       {"--report", QString::fromStdString(Broken)},
       "broken.fr3\" cannot be read: The report template is no readable XML: "},
      {"unknown data set",
       {"--report", QString::fromStdString(Unknown)},
       "cannot be prepared: The chart \"SaturationChart\" names the unknown data set \"OxygenSaturationhistogram\""},
      {"period outside the recording",
       {"--report", QString::fromStdString(ShippedTemplate), "--from", "300", "--to", "900"},
       "reaches outside the recordings"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    std::string Errors;
    EXPECT_EQ(
        RunCommand(QStringList(C.Arguments) << "--pdf" << QString::fromStdString(Pdf) << QString::fromStdString(Night),
                   Errors),
        1);
    EXPECT_NE(Errors.find(C.Message), std::string::npos) << Errors;
    // In the user's words: no line end shown as an escape.
    EXPECT_EQ(Errors.find("\\x0"), std::string::npos) << Errors;
    EXPECT_FALSE(std::filesystem::exists(Pdf));
  }
}

// The shipped template over nights with and without a saturation histogram: the data set the histogram module
// fills exists empty on the others, so the template prepares, without the histogram. Neither night has
// desaturations; the sentence that says so tells whether the analysis ran by its histogram.
TEST_F(SleepReportPdf, TheShippedTemplateWithoutAHistogramInTheScoringFile) {
  for (const bool Histogram : {false, true}) {
    SCOPED_TRACE(Histogram ? "with a histogram" : "without a histogram");
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 3, 1, 22, 0, 0).RecordDuration(30).Records(20);
    B.AddAnnotationSignal();
    for (int E = 0; E < 20; ++E) B.Annotate(30.0 * E, E < 2 ? "Sleep stage W" : "Sleep stage 2", 30);
    if (Histogram) {
      auto Night = std::make_shared<const demodata::DemoNight>(1200);
      B.Annotate(0, demodata::SaturationHistogramText(*Night));
    }
    const std::string Path = *Folder / (Histogram ? "with-histogram.edf" : "without-histogram.edf");
    B.WriteTo(Path);
    TEDFFilesList Files;
    ASSERT_EQ(Files.Add(Path, false, true, false), 0);
    TQuorvelReportGenerator Generator;
    Generator.SetFilesList(&Files);
    Generator.SetEDFFile(Files.Files(0));
    TQuorvelAnalysisReport& Report = Generator.Report();
    std::string Error;
    ASSERT_TRUE(LoadReportTemplateFromFile(Report.Report(), ShippedTemplate, Error)) << Error;
    ASSERT_TRUE(Report.XMLReportGenerator()->Run(0, 600));
    ASSERT_TRUE(Report.SetAvailableVariables());
    ASSERT_TRUE(Report.DoPrepareReport(true)) << Report.LastError();
    bool Chart = false;
    bool NotRun = false;
    bool Ran = false;
    for (const TPreparedPage& Page : Report.PreparedReport().Pages())
      for (const TPreparedItem& Item : Page.Items) {
        Chart = Chart || Item.Text == "Oxygen saturation (%)";
        NotRun = NotRun || Item.Text.find("oxygen saturation analysis has not run or found none") != std::string::npos;
        Ran = Ran || Item.Text.find("analysis has run: its SpO2 histogram follows") != std::string::npos;
      }
    EXPECT_EQ(Chart, Histogram);
    EXPECT_EQ(Ran, Histogram);
    EXPECT_EQ(NotRun, !Histogram);
  }
}

// Twenty minutes of EEG (plain EDF) and a scoring file beside it as the viewer writes one (annotation-only
// EDF+, the method in its header, the scorer's file extension in its name), with the given stages of Durations
// (30 s beyond them; none written for an empty one) and the Extra stages (onset, duration) of stage 1.
struct TScoredNight {
  TScoredNight(const std::string& Folder, const std::string& Name, const std::string& Method,
               const std::vector<std::optional<double>>& Durations,
               const std::vector<std::pair<double, double>>& Extra = {}, const std::string& Prefix = "Sleep stage ") {
    Recording = Folder + "/" + Name + ".edf";
    Scoring = Folder + "/" + Name + "_jd.edf";
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
    B.RecordDuration(1).Records(1200);
    B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
        [](double T) { return 50 * std::sin(T); }));
    B.WriteTo(Recording);
    testsupport::EdfBuilder S;
    S.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
    S.Recording("Startdate 01-MAR-2024 X X X SleepScoring=" + Method);
    S.RecordDuration(0).Records(1).AddAnnotationSignal(8192);
    // AASM stages 1 to 3 are stored with the texts of R&K.
    const std::string Stages = "WW1122233RR22WW1222RRRR22233W22221RRWWW";
    for (size_t E = 0; E < Stages.size(); ++E)
      S.Annotate(30.0 * static_cast<double>(E), Prefix + Stages[E], E < Durations.size() ? Durations[E] : 30);
    for (const auto& [Onset, Duration] : Extra) S.Annotate(Onset, Prefix + "1", Duration);
    S.WriteTo(Scoring);
  }
  std::string Recording, Scoring;
};

// Stages that fit no epoch grid (a stage of 29.5 s among 30-s stages, stages without a duration, 45-s stages on a
// 30-s grid, a second stage inside an epoch): the command ends with 1 and the dialog with an error box, both
// naming the module and its reason with the file and the place, and neither writes a PDF.
TEST_F(SleepReportPdf, AFailingModuleIsNamedWithItsReasonAndNoPdfIsWritten) {
  struct TCase {
    const char* Name;
    std::vector<std::optional<double>> Durations;
    std::vector<std::pair<double, double>> Extra;
    std::string Reason;  // "%s": the scoring file
  };
  std::vector<std::optional<double>> Half(40, 30.0);
  Half[17] = 29.5;
  const std::vector<TCase> Cases{
      {"half-epoch",
       Half,
       {},
       "Sleep score duration is not an integer value: the sleep stage at 00:08:30 into the recording in %s lasts "
       "29.5 s."},
      {"no-duration",
       std::vector<std::optional<double>>(40, std::nullopt),
       {},
       "39 sleep stages in %s have no duration, the first at 00:00:00 into the recording."},
      {"overlapping-45s",
       std::vector<std::optional<double>>(40, 45.0),
       {},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:00 into the recording in %s "
       "lasts 45 s."},
      {"stage-inside-epoch",
       {},
       {{610, 10}},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:10:10 into the recording in %s "
       "lasts 10 s."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TScoredNight Night(Folder->Path(), C.Name, "R&K", C.Durations, C.Extra);
    std::string Reason = "The sleep stages could not be computed: " + C.Reason;
    if (const size_t At = Reason.find("%s"); At != std::string::npos) Reason.replace(At, 2, Night.Scoring);

    const std::string Command = *Folder / (std::string(C.Name) + "-command.pdf");
    std::string Errors;
    EXPECT_EQ(RunCommand({"--report", QString::fromStdString(ShippedTemplate), "--pdf", QString::fromStdString(Command),
                          QString::fromStdString(Night.Recording), QString::fromStdString(Night.Scoring)},
                         Errors),
              1);
    EXPECT_NE(Errors.find("--report: The report cannot be made for this period: " + Reason), std::string::npos)
        << Errors;
    EXPECT_FALSE(std::filesystem::exists(Command));

    const std::string Refusal = DialogRefusal(Night.Recording, Night.Scoring, *Folder / C.Name);
    EXPECT_NE(Refusal.find(Reason), std::string::npos) << Refusal;
  }
}

// A recording of Seconds 1-s records from 22:00:00 whose first sample lies Fraction seconds after the header's
// second (plain EDF, on the second, with Plain), and a scoring file of it whose header says 22:00:00 and whose one
// record is stamped Stamp seconds after that, holding Stages (one character per 30-s epoch) from FirstStage on. Both
// are written under Name in Folder; their paths come back.
std::pair<std::string, std::string> WriteScoredRecording(const std::string& Folder, const std::string& Name,
                                                         double Fraction, int Seconds, double Stamp,
                                                         const std::string& Stages, double FirstStage,
                                                         bool Plain = false) {
  const std::string Recording = Folder + "/" + Name + (Plain ? ".rec" : ".edf");
  testsupport::EdfBuilder B;
  B.Format(Plain ? testsupport::EdfFormat::Edf : testsupport::EdfFormat::EdfPlusC);
  B.Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).RecordDuration(1).Records(Seconds);
  if (!Plain) {
    std::vector<double> Onsets;
    for (int R = 0; R < Seconds; ++R) Onsets.push_back(Fraction + R);
    B.RecordOnsets(Onsets);
  }
  B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
      [](double T) { return 50 * std::sin(T); }));
  if (!Plain) B.AddAnnotationSignal();
  B.WriteTo(Recording);
  const std::string Scoring = Folder + "/" + Name + "_jd.edf";
  testsupport::EdfBuilder S;
  S.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
  S.Recording("Startdate 01-MAR-2024 X X X SleepScoring=R&K").RecordDuration(0).RecordOnsets({Stamp});
  S.AddAnnotationSignal(8192);
  for (size_t E = 0; E < Stages.size(); ++E)
    S.Annotate(FirstStage + 30.0 * static_cast<double>(E), std::string("Sleep stage ") + Stages[E], 30.0);
  S.WriteTo(Scoring);
  return {Recording, Scoring};
}

// Recordings whose first sample lies a fraction of a second after the header's second, with scoring files stamped at
// the header's second, at the fraction or later, their stages counted from the header's second or on the
// recording's epochs. The command reads each on the recording's epochs, as the login does: stages before the first
// sample are refused in the login's words with what to do, and no PDF is made (also where the stages would have
// filled every figure); stages on the recording's epochs are reported with every epoch the test wrote counted,
// whatever the stamp, and a plain EDF recording of the patient given after the recording changes nothing. The dialog
// refuses as the command does.
TEST_F(SleepReportPdf, ScoringFilesAreReportedOnTheRecordingsEpochsWhateverTheirStamp) {
  const std::string Stages = "W12222RW";
  struct TCase {
    const char* Name;
    double Fraction, Stamp;
    bool OnTheRecordingsEpochs;
    bool PlainAdded = false;
  };
  const std::vector<TCase> Cases{
      {"at-0.2-stamped-0-from-the-second", 0.2, 0, false},
      {"at-0.3945312-stamped-0-from-the-second", 0.3945312, 0, false},
      {"at-0.6-stamped-0-from-the-second", 0.6, 0, false},
      {"at-0.6-stamped-0.6-from-the-second", 0.6, 0.6, false},
      {"at-0.7-stamped-0.9-from-the-second", 0.7, 0.9, false},
      {"at-0.4-stamped-0-on-the-epochs", 0.4, 0, true},
      {"at-0.6-stamped-0.9-on-the-epochs", 0.6, 0.9, true},
      {"at-0.7-stamped-0.7-on-the-epochs-beside-a-plain-recording", 0.7, 0.7, true, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto [Recording, Scoring] = WriteScoredRecording(Folder->Path(), C.Name, C.Fraction, 1200, C.Stamp, Stages,
                                                           C.OnTheRecordingsEpochs ? C.Fraction : 0);
    const std::string Pdf = Out + "/" + C.Name + ".pdf";
    QStringList Arguments;
    Arguments << "--report" << QString::fromStdString(ShippedTemplate) << "--pdf" << QString::fromStdString(Pdf)
              << QString::fromStdString(Recording) << QString::fromStdString(Scoring);
    if (C.PlainAdded)
      Arguments << QString::fromStdString(
          WriteScoredRecording(Folder->Path(), std::string(C.Name) + "-plain", 0, 1200, 0, "", 0, true).first);
    std::filesystem::remove(Pdf);
    std::string Errors;
    const int Code = RunCommand(Arguments, Errors);
    if (!C.OnTheRecordingsEpochs) {
      char Fraction[16];
      std::snprintf(Fraction, sizeof Fraction, "%.7g", C.Fraction);
      std::string Digits = std::string(Fraction).substr(1);
      if (Digits.size() < 4) Digits += std::string(4 - Digits.size(), '0');
      std::string Refusal =
          "The report cannot be made for this period: The sleep stages could not be computed: Sleep score before the "
          "first sample: the first sleep stage in ";
      Refusal.append(Scoring).append(" lies ").append(Fraction);
      Refusal.append(
          " s before the recording's first sample (the stage at 00:00:00 into the recording, the first "
          "sample at 00:00:00");
      Refusal.append(Digits).append(
          "): the file counts its epochs from the header's second, not from the first sample. To score the recording, "
          "move ");
      Refusal.append(Scoring).append(
          " aside (rename it, or move it to another folder) and log in to sleep scoring again: scoring then starts a "
          "new scoring file on the recording's epochs.");
      EXPECT_EQ(Code, 1);
      EXPECT_NE(Errors.find("--report: " + Refusal + "\n"), std::string::npos) << Errors;
      EXPECT_FALSE(std::filesystem::exists(Pdf));
      if (C.Fraction == 0.6 && C.Stamp == 0) {
        EXPECT_EQ(DialogRefusal(Recording, Scoring, *Folder / C.Name), Refusal);
      }
      continue;
    }
    ASSERT_EQ(Code, 0) << Errors;
    // Every epoch of the recording (20 minutes from its first sample) is reported, with the stages as written.
    TEDFplusFile Read;
    Read.SetFileName(Scoring);
    Read.SetReadOnly(true);
    Read.Open();
    const TRecomputed R = Recompute(Read.Annotations(), C.Fraction, C.Fraction + 1200);
    ASSERT_EQ(R.TIB, 1200);
    ASSERT_EQ(R.TST, 30 * 6);
    ExpectReportOf(Look(Pdf), R, false);
  }
}

// The edge rule leaves out an epoch that the recording's end cuts short, and the report says so: on a 5-s recording
// whose only epoch is scored stage 3, the command and the page say that that epoch is left out, and the page does
// not claim that no sleep is scored. A scoring file given without its recording is reported on its own start, and
// the page says that too.
TEST_F(SleepReportPdf, TheReportSaysWhatItsEpochsLeaveOut) {
  struct TCase {
    const char* Name;
    bool WithRecording;
    std::string Note;   // "%s": the scoring file
    const char* Sleep;  // the sleep section's line
  };
  const std::vector<TCase> Cases{
      {"a-5-s-recording", true,
       "The last scored epoch, from 00:00:00 to 00:00:30 into the recording, is left out of the report: the "
       "recording ends at 00:00:05, and the report counts only the epochs the recording holds whole.",
       "No sleep is scored in the epochs reported."},
      {"no-recording", false,
       "No recording is given with %s: its epochs are read from its own start, at 00:00:00 (where its first data "
       "record begins), not from the first sample of the recording it scores.",
       nullptr},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const auto [Recording, Scoring] = WriteScoredRecording(Folder->Path(), C.Name, 0, C.WithRecording ? 5 : 1200, 0,
                                                           C.WithRecording ? "3" : "W1222", 0);
    std::string Note = C.Note;
    if (const size_t At = Note.find("%s"); At != std::string::npos) Note.replace(At, 2, Scoring);
    const std::string Pdf = Out + "/" + C.Name + ".pdf";
    QStringList Arguments;
    Arguments << "--report" << QString::fromStdString(ShippedTemplate) << "--pdf" << QString::fromStdString(Pdf);
    if (C.WithRecording) Arguments << QString::fromStdString(Recording);
    Arguments << QString::fromStdString(Scoring);
    std::string Errors;
    ASSERT_EQ(RunCommand(Arguments, Errors), 0) << Errors;
    EXPECT_NE(Errors.find("--report: " + Note + "\n"), std::string::npos) << Errors;
    // The page, its lines joined.
    std::string Text = Look(Pdf);
    std::string Joined;
    for (const char Ch : Text) {
      if (Ch == '\n' || Ch == ' ') {
        if (!Joined.empty() && Joined.back() != ' ') Joined += ' ';
      } else {
        Joined += Ch;
      }
    }
    EXPECT_NE(Joined.find(Note), std::string::npos) << Text;
    EXPECT_EQ(Text.find("No sleep is scored in the report period"), std::string::npos) << Text;
    if (C.Sleep != nullptr) {
      EXPECT_NE(Text.find(C.Sleep), std::string::npos) << Text;
    }
  }
}

// Nights another program scored: its stage texts in capitals, or a stage over two epochs written over the stages
// already there. The command and the dialog both make the report from the stages as they are (the later stage
// where two overlap), never "No sleep is scored", and say once where stages overlapped: the command on standard
// error, the dialog in a line beside the period.
TEST_F(SleepReportPdf, StagesOfOtherProgramsAreReportedAndOverlapsSaidOnce) {
  struct TCase {
    const char* Name;
    std::vector<std::pair<double, double>> Extra;
    std::string Prefix;
    std::string Note;  // "%s": the scoring file
  };
  const std::vector<TCase> Cases{
      {"capitals", {}, "SLEEP STAGE ", ""},
      {"overlapping-on-the-grid",
       {{570, 60}},
       "Sleep stage ",
       "2 sleep stages in %s overlap the stage before them, the first at 00:09:30 into the recording: the later "
       "stage counts where they overlap."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TScoredNight Night(Folder->Path(), C.Name, "R&K", {}, C.Extra, C.Prefix);
    std::string Note = C.Note;
    if (const size_t At = Note.find("%s"); At != std::string::npos) Note.replace(At, 2, Night.Scoring);
    const std::string Command = *Folder / (std::string(C.Name) + "-command.pdf");
    std::string Errors;
    // The scoring file first: the command takes the file that holds the stages.
    ASSERT_EQ(RunCommand({"--report", QString::fromStdString(ShippedTemplate), "--pdf", QString::fromStdString(Command),
                          QString::fromStdString(Night.Scoring), QString::fromStdString(Night.Recording)},
                         Errors),
              0)
        << Errors;
    EXPECT_EQ(Errors.find("--report: " + Note + "\n") != std::string::npos, !Note.empty()) << Errors;
    const std::string Text = Look(Command);
    EXPECT_EQ(Text.find("No sleep is scored"), std::string::npos) << Text;

    TEDFFilesList Files;
    ASSERT_EQ(Files.Add(Night.Recording, false, true, false), 0);
    ASSERT_EQ(Files.Add(Night.Scoring, false, true, false), 1);
    const std::string Dialog = *Folder / (std::string(C.Name) + "-dialog.pdf");
    double Start = 0;
    double End = 0;
    std::string Shown;
    SaveThroughTheDialog(Files, 1, {"Test Scorer", 0}, *Folder / C.Name, Dialog, Start, End, &Shown);
    ASSERT_TRUE(std::filesystem::exists(Dialog));
    EXPECT_EQ(Shown, Note);
  }
}

// Lights off and on marked from the palette by drags from a page's left edge that landed a pixel (27 ms) before
// the epoch edges at 22:31:00 and 23:04:00, and a hypopnea keyed at 23:03:31: the report of that period, preset
// from the lights or asked for in seconds, is the report of 22:31 to 23:04 on the scoring's epochs, counts the
// hypopnea, and prints the lights as the clock reads them.
TEST_F(SleepReportPdf, LightsMarkedAPixelBeforeTheEpochEdgesReportThoseEpochs) {
  const std::string Recording = *Folder / "lights-night.edf";
  const std::string Scoring = *Folder / "lights-night-scoring.edf";
  {
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 30, 0);
    B.RecordDuration(1).Records(2400);
    B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
        [](double T) { return 50 * std::sin(T); }));
    B.WriteTo(Recording);
    testsupport::EdfBuilder S;
    S.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 30, 0);
    S.RecordDuration(0).Records(1).AddAnnotationSignal(8192);
    // Two epochs before lights off, 66 to lights on (sleep onset after two, six of wake after it, the last
    // one among them), 12 after.
    const std::string Stages =
        std::string("WW") + "WW11222222222222W3333222222RRRRRWWW222222222222RRRRRRW22222222222W" + "WWWWWWWWWWWW";
    for (size_t E = 0; E < Stages.size(); ++E)
      S.Annotate(30.0 * static_cast<double>(E), std::string("Sleep stage ") + Stages[E], 30);
    S.Annotate(59.973, "Lights off");
    S.Annotate(2039.973, "Lights on");
    S.Annotate(2011, "Hypopnea", 12);
    S.WriteTo(Scoring);
  }
  TEDFFilesList Files;
  ASSERT_EQ(Files.Add(Recording, false, true, false), 0);
  ASSERT_EQ(Files.Add(Scoring, false, true, false), 1);
  const TRecomputed R = Recompute(dynamic_cast<TCustomEDFPlusFile&>(*Files.Files(1)).Annotations(), 59.973, 2039.973);
  // The lab's figures over 22:31 to 23:04: 58 epochs of sleep.
  ASSERT_EQ(R.SOLAT, 60);
  ASSERT_EQ(R.WASO, 180);
  ASSERT_EQ(R.Hypopneas, 1);
  for (const auto& [Name, Period] : std::vector<std::pair<std::string, QStringList>>{
           {"preset", {}}, {"asked", {"--from", "59.973", "--to", "2039.973"}}}) {
    SCOPED_TRACE(Name);
    const std::string Pdf = std::string(Out).append("/lights-night-").append(Name).append(".pdf");
    std::string Errors;
    ASSERT_EQ(RunCommand(QStringList{"--report", QString::fromStdString(ShippedTemplate)}
                             << Period << "--pdf" << QString::fromStdString(Pdf) << QString::fromStdString(Recording)
                             << QString::fromStdString(Scoring),
                         Errors),
              0)
        << Errors;
    const std::string Text = Look(Pdf);
    ExpectReportOf(Text, R, false);
    EXPECT_EQ(WordsAfter(Text, "Sleep onset latency", 2), (std::vector<std::string>{"1.0", "0:01"}));
    EXPECT_EQ(WordsAfter(Text, "Wake after sleep onset (WASO)", 2), (std::vector<std::string>{"3.0", "0:03"}));
    EXPECT_EQ(WordsAfter(Text, "Hypopneas"), std::vector<std::string>{"1"});
    EXPECT_EQ(WordsAfter(Text, "Apnea-hypopnea index (AHI)"), std::vector<std::string>{"2.1"});
    EXPECT_EQ(WordsAfter(Text, "Lights off"), std::vector<std::string>{"22:31"});
    EXPECT_EQ(WordsAfter(Text, "Lights on"), std::vector<std::string>{"23:04"});
    EXPECT_EQ(WordsAfter(Text, "Report period", 5),
              (std::vector<std::string>{"01-Mar", "22:31", "to", "01-Mar", "23:04"}));
  }
}

// Every instant the report prints follows one rule, the clock's: to the nearest second, then in hours and minutes;
// a split part that begins and ends in the same minute shows its seconds. Nights of one EDF+ file with its stages,
// starting at 22:30:00 (or 0.2 s later, its first record's onset): stages from 29.6 s with lights 59.6 s and 359.6 s;
// a night whose records and stages start at 0.2 s, reported whole; 20-s stages with lights at 40 s and 400 s and
// split points at 60 s and 80 s, one epoch apart; a night whose epochs start half a second after the second (at
// 22:30:59.5, 22:31:59.5, ...), with lights, split points and a nap on its epoch edges, which print as the clock reads
// them (22:31, 22:32, ...) though half of such instants are a hair below the half second as binary fractions of a day.
// The printed texts are worked out here from the seconds alone.
TEST_F(SleepReportPdf, EveryPrintedInstantFollowsOneRule) {
  // 22:30:00 plus Seconds as the clock reads it: "hh:mm", with Full "hh:mm:ss".
  const auto Clock = [](double Seconds, bool Full = false) {
    const long long Whole = std::llround(22 * 3600 + 30 * 60 + Seconds);
    char Text[16];
    if (Full)
      std::snprintf(Text, sizeof Text, "%02lld:%02lld:%02lld", Whole / 3600 % 24, Whole / 60 % 60, Whole % 60);
    else
      std::snprintf(Text, sizeof Text, "%02lld:%02lld", Whole / 3600 % 24, Whole / 60 % 60);
    return std::string(Text);
  };
  struct TCase {
    const char* Name;
    double First;  // the first record's onset and the first stage's
    int Epoch;     // seconds
    int Stages;    // how many
    std::optional<std::pair<double, double>> Lights;
    std::vector<double> Splits;
    double From, To;                                // the report period, seconds from 22:30:00
    std::vector<std::pair<double, double>> Naps{};  // "Nap starts" and "Nap ends" marks
  };
  const std::vector<TCase> Cases{
      {"lights-a-fraction-before-the-minute", 29.6, 30, 38, std::make_pair(59.6, 359.6), {}, 59.6, 359.6},
      {"a-start-0.2-s-after-the-second", 0.2, 30, 120, std::nullopt, {}, 0.2, 3600.2},
      {"a-split-part-of-one-epoch", 0, 20, 30, std::make_pair(40.0, 400.0), {60, 80}, 40, 400},
      {"instants-at-half-seconds",
       29.5,
       30,
       38,
       std::make_pair(59.5, 359.5),
       {119.5, 149.5},
       59.5,
       359.5,
       {{239.5, 299.5}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string Night = *Folder / (std::string("instants-") + C.Name + ".edf");
    {
      testsupport::EdfBuilder B;
      B.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 30, 0);
      B.Recording(std::string("Startdate 01-MAR-2024 X X X SleepScoring=") + (C.Epoch == 20 ? "AASM2007" : "R&K"));
      std::vector<double> Onsets;
      for (int R = 0; R < C.Stages * C.Epoch / 10; ++R) Onsets.push_back(C.First + 10.0 * R);
      B.RecordDuration(10).RecordOnsets(Onsets);
      B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
          [](double T) { return 50 * std::sin(T); }));
      B.AddAnnotationSignal(60);
      const std::string Stages = "W12";
      for (int E = 0; E < C.Stages; ++E)
        B.Annotate(C.First + C.Epoch * E, std::string("Sleep stage ") + Stages[static_cast<size_t>(E % 3)], C.Epoch);
      if (C.Lights) B.Annotate(C.Lights->first, "Lights off").Annotate(C.Lights->second, "Lights on");
      for (const double T : C.Splits) B.Annotate(T, "Split report");
      for (const auto& [Start, End] : C.Naps) B.Annotate(Start, "Nap starts").Annotate(End, "Nap ends");
      B.WriteTo(Night);
    }
    const std::string Pdf = Out + "/instants-" + C.Name + ".pdf";
    std::string Errors;
    ASSERT_EQ(RunCommand({"--report", QString::fromStdString(ShippedTemplate), "--pdf", QString::fromStdString(Pdf),
                          QString::fromStdString(Night)},
                         Errors),
              0)
        << Errors;
    const std::string Text = Look(Pdf);
    if (C.Lights) {
      EXPECT_EQ(WordsAfter(Text, "Lights off"), std::vector<std::string>{Clock(C.Lights->first)}) << Text;
      EXPECT_EQ(WordsAfter(Text, "Lights on"), std::vector<std::string>{Clock(C.Lights->second)});
    }
    EXPECT_EQ(WordsAfter(Text, "Report period", 5),
              (std::vector<std::string>{"01-Mar", Clock(C.From), "to", "01-Mar", Clock(C.To)}))
        << Text;
    if (!C.Naps.empty()) {
      const size_t Heading = Text.find("Reported sleep");
      ASSERT_NE(Heading, std::string::npos) << Text;
      std::istringstream Lines(Text.substr(Heading));
      std::string Line;
      std::getline(Lines, Line);
      for (const auto& [Start, End] : C.Naps) {
        ASSERT_TRUE(std::getline(Lines, Line));
        std::istringstream Words(Line);
        std::string From, To;
        Words >> From >> To;
        EXPECT_EQ((std::vector<std::string>{From, To}), (std::vector<std::string>{Clock(Start), Clock(End)})) << Line;
      }
    }
    if (C.Splits.empty()) continue;
    std::vector<double> Bounds{C.From};
    Bounds.insert(Bounds.end(), C.Splits.begin(), C.Splits.end());
    Bounds.push_back(C.To);
    std::istringstream Lines(Text.substr(Text.find("Split periods")));
    std::string Line;
    std::getline(Lines, Line);
    std::getline(Lines, Line);
    for (size_t P = 0; P + 1 < Bounds.size(); ++P) {
      SCOPED_TRACE(P);
      ASSERT_TRUE(std::getline(Lines, Line));
      std::istringstream Words(Line);
      std::string From, To, Until;
      Words >> From >> To >> Until;
      const bool SameMinute = Clock(Bounds[P]) == Clock(Bounds[P + 1]);
      EXPECT_EQ((std::vector<std::string>{From, To, Until}),
                (std::vector<std::string>{Clock(Bounds[P], SameMinute), "to", Clock(Bounds[P + 1], SameMinute)}))
          << Line;
    }
  }
}

// A night whose only respiratory events are RERAs: the table of respiratory events is printed, and the mean and the
// longest apnea/hypopnea, of which there are none, print "-" alike.
TEST_F(SleepReportPdf, WithoutApneasOrHypopneasTheirLongestIsADash) {
  const std::string Recording = *Folder / "rera-night.edf";
  const std::string Scoring = *Folder / "rera-night-scoring.edf";
  {
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 30, 0);
    B.RecordDuration(1).Records(1200);
    B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
        [](double T) { return 50 * std::sin(T); }));
    B.WriteTo(Recording);
    testsupport::EdfBuilder S;
    S.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 30, 0);
    S.RecordDuration(0).Records(1).AddAnnotationSignal(4096);
    const std::string Stages = "WW2222222222222222222222222222222222WW";
    for (size_t E = 0; E < Stages.size(); ++E)
      S.Annotate(30.0 * static_cast<double>(E), std::string("Sleep stage ") + Stages[E], 30);
    S.Annotate(300, "RERA", 14);
    S.Annotate(600, "RERA", 11);
    S.WriteTo(Scoring);
  }
  const std::string Pdf = std::string(Out).append("/rera-night.pdf");
  std::string Errors;
  ASSERT_EQ(
      RunCommand(QStringList{"--report", QString::fromStdString(ShippedTemplate), "--pdf", QString::fromStdString(Pdf),
                             QString::fromStdString(Recording), QString::fromStdString(Scoring)},
                 Errors),
      0)
      << Errors;
  const std::string Text = Look(Pdf);
  EXPECT_EQ(WordsAfter(Text, "RERAs"), std::vector<std::string>{"2"}) << Text;
  EXPECT_EQ(WordsAfter(Text, "Mean apnea/hypopnea duration (s)"), std::vector<std::string>{"-"});
  EXPECT_EQ(WordsAfter(Text, "Longest apnea/hypopnea (s)"), std::vector<std::string>{"-"});
}

// The form the guide prints over the demo night, which carries stages of its own, with a scorer's file beside it:
// scored again in 20-s epochs by AASM, lights off and on 13.4 s into epochs. The command reports the scoring file
// (its method, not the recording's R&K); the pages with its two hypnograms stay in sleep-report/ for a look.
TEST_F(SleepReportPdf, TheCommandReportsTheScoringFileBesideARecordingWithStagesOfItsOwn) {
  const auto Night = std::make_shared<const demodata::DemoNight>(3600);
  const std::string Recording = *Folder / "own-stages.edf";
  demodata::MakeDemoRecording(Night).WriteTo(Recording);
  const std::string Scoring = *Folder / "own-stages_jd.edf";
  {
    testsupport::EdfBuilder S;
    S.Format(testsupport::EdfFormat::EdfPlusC).Patient("DEMO-0001 F 12-MAY-1968 Demo_Patient");
    S.Start(2024, 3, 14, 22, 30, 0).Recording("Startdate 14-MAR-2024 X X X SleepScoring=AASM2007");
    S.RecordDuration(0).Records(1).AddAnnotationSignal(8192);
    for (int E = 0; E < 180; ++E) S.Annotate(20.0 * E, demodata::StageText(Night->StageAt(20.0 * E + 10)), 20);
    S.Annotate(613.4, "Lights off");
    S.Annotate(3013.4, "Lights on");
    S.WriteTo(Scoring);
  }
  const std::string Pdf = Out + "/own-stages-20s.pdf";
  std::string Errors;
  ASSERT_EQ(RunCommand({"--report", QString::fromStdString(ShippedTemplate), "--pdf", QString::fromStdString(Pdf),
                        QString::fromStdString(Recording), QString::fromStdString(Scoring)},
                       Errors),
            0)
      << Errors;
  const std::string Text = Look(Pdf);
  EXPECT_NE(Text.find("scored with AASM rules"), std::string::npos) << Text;
}

// A night the viewer scored in AASM mode: the command takes the method from the scoring file's header and the
// scorer from its name, as the window does, though its stage texts are those of R&K, and writes the window's
// report: AASM, the scorer's full name and the rows N1 to N3.
TEST_F(SleepReportPdf, TheCommandReportsTheMethodAndScorerTheScoringFileRecords) {
  const TScoredNight Night(Folder->Path(), "aasm-night", "AASM2007", {});
  // The program settings file with the scorer's account, as the options dialog writes it.
  const std::string Settings = Folder->MakeFolder("aasm-settings");
  TManualAnalysisUserList Users;
  TManualAnalysisUser& Jd = Users.GetUser(Users.Add("jd"));
  Jd.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
  Jd.SetFileExt("jd");
  Jd.SetFullName("J. Doe");
  std::ofstream(Settings + "/quorvel.ini") << "[ManualAnalysisUsers]\nUser0=" << Jd.ToCSV() << "\n";

  const std::string Command = Out + "/aasm-night-command.pdf";
  std::string Errors;
  ASSERT_EQ(RunCommand({"--report", QString::fromStdString(ShippedTemplate), "--pdf", QString::fromStdString(Command),
                        QString::fromStdString(Night.Recording), QString::fromStdString(Night.Scoring)},
                       Errors, Settings),
            0)
      << Errors;
  const std::string Text = Look(Command);

  // The window: the scorer logged in, the method of the file (its own default would be R&K).
  TEDFFilesList Files;
  ASSERT_EQ(Files.Add(Night.Recording, false, true, false), 0);
  ASSERT_EQ(Files.Add(Night.Scoring, false, true, false), 1);
  const std::string Dialog = Out + "/aasm-night-dialog.pdf";
  double Start = 0;
  double End = 0;
  SaveThroughTheDialog(Files, 1, ReportScoringOfFile(*Files.Files(1), Users, "jd", 0), *Folder / "aasm-night", Dialog,
                       Start, End);
  ASSERT_TRUE(std::filesystem::exists(Dialog));
  EXPECT_EQ(Look(Dialog), Text) << "the same report";

  EXPECT_NE(Text.find("scored with AASM rules"), std::string::npos) << Text;
  EXPECT_EQ(WordsAfter(Text, "Scorer", 2), (std::vector<std::string>{"J.", "Doe"}));
  const TRecomputed R = Recompute(dynamic_cast<TCustomEDFPlusFile&>(*Files.Files(1)).Annotations(), Start, End);
  for (const auto& [Row, Classes] :
       std::vector<std::pair<std::string, std::string>>{{"N1", "1"}, {"N2", "2"}, {"N3", "34"}, {"R", "R"}}) {
    SCOPED_TRACE(Row);
    double Minutes = 0;
    for (const char C : Classes) Minutes += R.Minutes(C);
    EXPECT_GT(Minutes, 0);
    EXPECT_NEAR(NumberOf(WordsAfter(Text, Row)), Minutes, 0.051);
  }
  EXPECT_EQ(Text.find("Stage 1  "), std::string::npos) << "no R&K rows";
}

// The command reads the program's settings as the window does: a 20-s scoring written in 40-s runs is reported where
// the settings name 20-s epochs, and refused in true words where they name 30 s; a setting of 1 s names no epoch, so
// 45-s stages every 30 s are refused, not read as 1-s epochs.
TEST_F(SleepReportPdf, TheCommandReadsTheEpochTheProgramSettingsName) {
  const std::string Night = Folder->MakeFolder("named-epoch");
  const std::string Recording = Night + "/night.edf";
  testsupport::EdfBuilder B;
  B.Format(testsupport::EdfFormat::Edf).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
  B.RecordDuration(1).Records(1200);
  B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
      [](double T) { return 50 * std::sin(T); }));
  B.WriteTo(Recording);
  const auto WriteScoring = [&Night](const std::string& Name, double Duration, double Step) {
    testsupport::EdfBuilder S;
    S.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
    S.Recording("Startdate 01-MAR-2024 X X X SleepScoring=R&K").RecordDuration(0).Records(1).AddAnnotationSignal(8192);
    const std::string Stages = "WW1222RR22W2";
    for (size_t E = 0; E < Stages.size(); ++E)
      S.Annotate(Step * static_cast<double>(E), std::string("Sleep stage ") + Stages[E], Duration);
    S.WriteTo(Night + "/" + Name);
    return Night + "/" + Name;
  };
  const std::string Runs = WriteScoring("night_runs.edf", 40, 40);
  const std::string Long = WriteScoring("night_long.edf", 45, 30);
  struct TCase {
    const char* Setting;
    std::string Scoring;
    std::string Refusal;  // empty: reported; "%s": the scoring file
  };
  const std::vector<TCase> Cases{
      {"20", Runs, ""},
      {"30", Runs,
       "Sleep score durations fit 20-s epochs, and the settings name no 20-s epochs: the sleep stage at 00:00:00 into "
       "the recording in %s lasts 40 s."},
      {"1", Long,
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:00 into the recording in %s "
       "lasts 45 s."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::string(C.Setting) + " " + C.Scoring);
    const std::string Settings = Folder->MakeFolder(std::string("named-epoch-") + C.Setting);
    std::ofstream(Settings + "/quorvel.ini")
        << "[Main]\nUserINIFileName=" << Settings << "/user.ini\n[SleepAnalysis]\nEpochDuration=" << C.Setting << "\n";
    const std::string Pdf = Settings + "/report.pdf";
    std::string Errors;
    const int Code =
        RunCommand({"--report", QString::fromStdString(ShippedTemplate), "--pdf", QString::fromStdString(Pdf),
                    QString::fromStdString(Recording), QString::fromStdString(C.Scoring)},
                   Errors, Settings);
    if (C.Refusal.empty()) {
      EXPECT_EQ(Code, 0) << Errors;
      EXPECT_TRUE(std::filesystem::exists(Pdf));
      continue;
    }
    EXPECT_EQ(Code, 1);
    std::string Refusal = C.Refusal;
    Refusal.replace(Refusal.find("%s"), 2, C.Scoring);
    EXPECT_NE(Errors.find(Refusal), std::string::npos) << Errors;
    EXPECT_FALSE(std::filesystem::exists(Pdf));
  }
}

// The LM interval histogram the settings name is never the report's own PDF, the user settings or the viewer's log,
// also while they are not there yet: the report fails with the histogram's reason and neither file is made.
TEST_F(SleepReportPdf, TheIntervalHistogramIsNeverThePdfOrTheProgramsOwnFiles) {
  const std::string Night = Folder->MakeFolder("lm-target");
  const std::string Recording = Night + "/night.edf";
  testsupport::EdfBuilder B;
  B.Format(testsupport::EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
  B.Recording("Startdate 01-MAR-2024 X X X SleepScoring=R&K").RecordDuration(30).Records(12);
  B.AddSignal(testsupport::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(3).Values(
      [](double) { return 0.0; }));
  B.AddAnnotationSignal();
  for (int E = 0; E < 12; ++E) B.Annotate(30.0 * E, E % 4 == 0 ? "Sleep stage W" : "Sleep stage 2", 30);
  B.WriteTo(Recording);
  const std::string Pdf = Night + "/report.pdf";
  const std::string User = Night + "/user.ini";
  const std::string State = Night + "/state";
  const std::string Log = State + "/quorvel/ApplicationLog.txt";
  struct TCase {
    const char* Name;
    std::string Histogram;
    const char* Reason;
  };
  const std::vector<TCase> Cases{{"the report's PDF", Pdf, "the report being saved"},
                                 {"the user settings, not there yet", User, "a settings file of Quorvel"},
                                 {"the viewer's log, not there yet", Log, "the log file of Quorvel"}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (const std::string& Made : {Pdf, User, Log}) std::filesystem::remove(Made);
    std::ofstream(Night + "/quorvel.ini")
        << "[Main]\nUserINIFileName=" << User
        << "\n[AutomaticLMAnalysis]\nLMIntervalHistogramExportFilename=" << C.Histogram << "\n";
    testsupport::TScopedEnvironment Env;
    Env.Set("XDG_STATE_HOME", State);
    std::string Errors;
    const int Code = RunCommand({"--report", QString::fromStdString(ShippedTemplate), "--pdf",
                                 QString::fromStdString(Pdf), QString::fromStdString(Recording)},
                                Errors, Night);
    EXPECT_EQ(Code, 1) << Errors;
    EXPECT_NE(Errors.find("The LM interval histogram cannot be saved as " + C.Histogram + ": that file is " + C.Reason),
              std::string::npos)
        << Errors;
    EXPECT_FALSE(std::filesystem::exists(Pdf));
    EXPECT_FALSE(std::filesystem::exists(User));
    EXPECT_FALSE(std::filesystem::exists(Log));
  }
}

}  // namespace
}  // namespace quorvel
// A scored night becomes a PDF without any window: the report variant of the demo night with its overview
// recording, the shipped sleep-report template, the report period from lights off to lights on, exported to PDF
// and read back with poppler. The values printed are checked against the plan of the night the demo data were
// made from, counted here without any of the report code. The PDF and PNGs of its pages stay in the build
// folder (sleep-report/) for a look.
#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/gui/graphics/Canvas.h"
#include "platform/report/ReportOutput.h"
#include "recording/files/EDFFilesList.h"
#include "report/template/ReportTemplate.h"
#include "testkit/TempFolder.h"
#include "tools/demo-data/DemoReport.h"
#include "viewer/reports/gui/generator/QuorvelReportGenerator.h"
#include "viewer/reports/info/InformationModules.h"

namespace quorvel {
namespace {

using demodata::DemoNight;
using demodata::RespiratoryKind;
using demodata::Stage;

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

// The number after Label in Text ("TST: 1234 s"); NaN when it is missing.
double NumberAfter(const std::string& Text, const std::string& Label, size_t From = 0) {
  const size_t At = Text.find(Label, From);
  if (At == std::string::npos) return std::nan("");
  return std::strtod(Text.c_str() + At + Label.size(), nullptr);
}

// What the night's plan says about the period [Start, End) (epoch boundaries).
struct TOracle {
  double TST = 0;
  double SOLAT = -1;
  int Apneas = 0;
  int Hypopneas = 0;
  int LimbMovements = 0;
  TOracle(const DemoNight& Night, double Start, double End) {
    const auto& Epochs = Night.Epochs();
    for (size_t E = 0; E < Epochs.size(); ++E) {
      const double T = static_cast<double>(E) * DemoNight::EpochSeconds;
      if (T < Start || T + DemoNight::EpochSeconds > End) continue;
      if (Epochs[E] == Stage::W) continue;
      TST += DemoNight::EpochSeconds;
      if (SOLAT < 0) SOLAT = T - Start;
    }
    for (const auto& R : Night.Respiratory()) {
      if (R.Start < Start || R.Start >= End) continue;
      ++(R.Kind == RespiratoryKind::Hypopnea ? Hypopneas : Apneas);
    }
    for (const auto& M : Night.LegMovements())
      if (M.Start >= Start && M.End <= End) ++LimbMovements;
  }
};

TEST(SleepReportPdf, TheScoredDemoNightWithTheShippedTemplate) {
  if (!HavePoppler()) GTEST_SKIP() << "poppler-utils are not installed";
  // A night of 12000 s: lights off at 600 s and on at 11520 s, both on epoch boundaries.
  auto Night = std::make_shared<const DemoNight>(12000);
  ASSERT_DOUBLE_EQ(Night->LightsOff(), 600);
  ASSERT_DOUBLE_EQ(Night->LightsOn(), 11520);
  testsupport::TTempFolder Folder;
  const std::string Recording = Folder / "night.edf";
  const std::string Overview = Folder.MakeFolder("overview");
  demodata::MakeDemoReportRecording(Night).WriteTo(Recording);
  demodata::MakeDemoOverviewRecording(Night).WriteTo(Overview + "/night_overview.edf");
  const std::string Out = std::string(QT_TESTCASE_BUILDDIR) + "/sleep-report";
  std::filesystem::remove_all(Out);
  std::filesystem::create_directories(Out);
  const std::string Pdf = Out + "/sleep-report.pdf";

  TEDFFilesList Files;
  ASSERT_EQ(Files.Add(Recording, false, true, false), 0);
  SetTextMeasurer(nullptr);
  double ViewWidth = 0;
  int32_t Pages = 0;
  {
    TQuorvelReportGenerator Generator;
    Generator.UserInformationModule().AddValue("Report", "Report_UserName", std::string("Test Scorer"));
    Generator.SetScoringMode(0);
    Generator.SetFilesList(&Files);
    Generator.SetEDFFile(Files.Files(0));
    Generator.SetOverviewFolder(Overview);
    ASSERT_EQ(Files.Count(), 2) << "the overview recording is open";
    TQuorvelAnalysisReport& Report = Generator.Report();
    std::string Error;
    ASSERT_TRUE(LoadReportTemplateFromFile(
        Report.Report(), std::string(QUORVEL_SOURCE_DIR) + "/viewer/resources/ReportTemplates/QuorvelSleepReport.fr3",
        Error))
        << Error;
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

  const std::string Text = RunPoppler("pdftotext", {"-raw", QString::fromStdString(Pdf), "-"});
  const TOracle Whole(*Night, Night->LightsOff(), Night->LightsOn());
  EXPECT_EQ(NumberAfter(Text, "TST: "), Whole.TST) << Text;
  EXPECT_EQ(NumberAfter(Text, "SOLAT: "), Whole.SOLAT);
  EXPECT_EQ(NumberAfter(Text, "Apneas: "), Whole.Apneas);
  EXPECT_EQ(NumberAfter(Text, "Hypopneas: "), Whole.Hypopneas);
  EXPECT_NEAR(NumberAfter(Text, "AHI per hour of TST: "), (Whole.Apneas + Whole.Hypopneas) / (Whole.TST / 3600), 0.05);
  EXPECT_EQ(NumberAfter(Text, "Limb movements: "), Whole.LimbMovements);
  EXPECT_EQ(Text.find("Quorvel sleep report"), std::string::npos) << "page footers do not print";

  // The split periods: lights off to the first split point, between them, and to lights on.
  const std::vector<double> Splits = demodata::ReportSplitPoints(*Night);
  const std::vector<double> Bounds = {Night->LightsOff(), Splits[0], Splits[1], Night->LightsOn()};
  size_t From = 0;
  for (size_t P = 0; P + 1 < Bounds.size(); ++P) {
    SCOPED_TRACE(P);
    const TOracle Part(*Night, Bounds[P], Bounds[P + 1]);
    From = Text.find("Split period: TST ", From);
    ASSERT_NE(From, std::string::npos);
    EXPECT_EQ(NumberAfter(Text, "Split period: TST ", From), Part.TST);
    EXPECT_EQ(NumberAfter(Text, "apneas ", From), Part.Apneas);
    EXPECT_EQ(NumberAfter(Text, "hypopneas ", From), Part.Hypopneas);
    ++From;
  }

  // The three named pictures at four times their views' width (the TagStr picture and the logo besides).
  const std::string Images = RunPoppler("pdfimages", {"-list", QString::fromStdString(Pdf)});
  int32_t FourFold = 0;
  std::istringstream Lines(Images);
  for (std::string Line; std::getline(Lines, Line);) {
    std::istringstream Fields(Line);
    std::string Page, Number, Type;
    int32_t Width = 0;
    if (Fields >> Page >> Number >> Type >> Width && Width == 4 * static_cast<int32_t>(ViewWidth)) ++FourFold;
  }
  EXPECT_EQ(FourFold, 4) << Images;

  RunPoppler("pdftoppm", {"-png", "-r", "60", QString::fromStdString(Pdf), QString::fromStdString(Out + "/page")});
}

}  // namespace
}  // namespace quorvel

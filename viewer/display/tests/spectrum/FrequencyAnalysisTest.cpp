// The frequency analysis window over a loaded screen: rows put in and taken out through the
// container, spectra fed by the loader, settings that make the rows read again, the chart menu's
// CSV export and its failure box, and rows that leave the screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineSeries>
#include <QValueAxis>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "container/EDFLoadTestSupport.h"
#include "foundation/Prompter.h"
#include "viewer/display/spectrum/FrmShowFrequencyAnalysis.h"

namespace quorvel::test {
namespace {

// 60 s at 256 Hz: a 10-Hz sine of amplitude 100 uV over an offset of 20 uV.
double TenHertz(double T) { return 20.0 + 100.0 * std::sin(2.0 * std::numbers::pi * 10.0 * T); }

struct TAnalysisScreen {
  TManualLoadHooks Hooks;
  TLoadFolder Folder;
  TLoadScreen S;
  TEDFCalibrationToSignalsLink* Row = nullptr;

  TAnalysisScreen() {
    S.Open(Folder.Write("night.edf", LoadRecording(60, 256, TenHertz)));
    S->NewTimeWindow(true);
    S->SetWindowPeriodNoSync(0, LoadTime(0), LoadTime(60));
    S->AddSignal(0, "0:(+0)", -1, 0);
    S.Reload();
    Row = S.Rows().GetItem(0);
  }
  TFrmShowFrequencyAnalysis& Window() const { return *S->FrequencyAnalysis(); }
  TPSDLink& Link() const { return *Window().GetLink(0); }
};

TEST(FrequencyAnalysisTest, ARowPutInShowsTheSpectrumOfWhatTheLoaderRead) {
  TAnalysisScreen A;
  A.S->ToggleFrequencyAnalysis(A.Row);
  ASSERT_NE(A.S->FrequencyAnalysis(), nullptr);
  EXPECT_TRUE(A.Window().isVisible());
  EXPECT_TRUE(A.S->InFrequencyAnalysis(A.Row));
  A.S.Reload();
  // 60 s in segments of 256 at 256 Hz: bin 10 holds the sine's power A^2/2, the offset is removed.
  const std::vector<double>& Spectrum = A.Link().Spectrum();
  ASSERT_EQ(Spectrum.size(), 129U);
  EXPECT_NEAR(Spectrum[10], 5000.0, 5000.0 * 1e-3);
  EXPECT_LT(Spectrum[0], 1e-3);
  EXPECT_DOUBLE_EQ(A.Link().SampleFrequency(), 256.0);
  EXPECT_EQ(A.Link().BuildTitle(), "EEG (10^5 (uV)^2/Hz)/f");  // 5000 at 10 Hz, times f
  ASSERT_EQ(A.Link().Series()->count(), 129);
  const double Peak = A.Link().Series()->at(10).y();
  // A zoom away from the peak: the value axis fits what is left.
  QChart& Chart = *A.Link().Chart();
  auto* Frequencies = qobject_cast<QValueAxis*>(Chart.axes(Qt::Horizontal).front());
  auto* Values = qobject_cast<QValueAxis*>(Chart.axes(Qt::Vertical).front());
  const double Full = Values->max();
  EXPECT_GE(Full, Peak);
  Frequencies->setRange(20, 60);
  FitValueAxisToShownFrequencies(Chart);
  EXPECT_LT(Values->max(), Full * 0.01);
  Frequencies->setRange(0, 128);
  FitValueAxisToShownFrequencies(Chart);
  EXPECT_DOUBLE_EQ(Values->max(), Full);
  // A second load gives the same chart.
  A.S.Reload();
  EXPECT_EQ(A.Link().Series()->at(10).y(), Peak);
  EXPECT_EQ(A.Window().windowTitle().toStdString(), "Frequency Analysis (PSD)");

  // The screen's keys work in the window: F3 halves the page.
  A.S->SetActiveTimeWindow(0);
  QKeyEvent Press(QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier);
  QApplication::sendEvent(&A.Window(), &Press);
  EXPECT_NEAR(static_cast<double>(A.S.Page().GetDuration()), 30, 1e-6);

  // A second toggle takes the row out; the last row closes the window.
  A.S->ToggleFrequencyAnalysis(A.Row);
  EXPECT_FALSE(A.S->InFrequencyAnalysis(A.Row));
  EXPECT_FALSE(A.Window().isVisible());
}

TEST(FrequencyAnalysisTest, SettingsMakeTheRowsReadAgain) {
  TAnalysisScreen A;
  A.S->ToggleFrequencyAnalysis(A.Row);
  A.S.Reload();
  A.Window().MenuItemWindowSizes[2]->trigger();  // 1024
  EXPECT_EQ(A.Window().WindowSize(), 1024);
  A.S.Reload();
  ASSERT_EQ(A.Link().Spectrum().size(), 513U);
  EXPECT_NEAR(A.Link().Spectrum()[40], 5000.0, 5.0);
  A.Window().MenuItemASD->trigger();
  A.S.Reload();
  EXPECT_EQ(A.Window().windowTitle().toStdString(), "Frequency Analysis (ASD)");
  EXPECT_TRUE(A.Window().MenuItemASD->isChecked());
  EXPECT_EQ(A.Link().BuildTitle(), "EEG (10^3 uV/Sqrt(Hz))/f");  // 70.7 at 10 Hz, times f
  A.Window().MenuItemRemoveDC->trigger();
  EXPECT_FALSE(A.Link().RemoveDC());
  A.S.Reload();
  EXPECT_GT(A.Link().Spectrum()[0], 100.0);  // the 20-uV offset: 400 / 2
}

TEST(FrequencyAnalysisTest, TheChartMenuExportsTheRawSpectrumOrSaysWhyNot) {
  TAnalysisScreen A;
  A.S->ToggleFrequencyAnalysis(A.Row);
  A.S.Reload();
  A.Window().SetClickedLink(&A.Link());
  const std::string Name = A.Folder.Folder / "spectrum.csv";
  ASSERT_TRUE(A.Window().ExportClickedToCSV(Name));
  std::ifstream In(Name, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  const std::string CSV = Text.str();
  EXPECT_EQ(CSV.rfind("EEG\r\nFrequency(Hz),Value((uV)^2/Hz)\r\n0,", 0), 0U) << CSV.substr(0, 80);
  size_t Lines = 0;
  for (size_t P = CSV.find("\r\n"); P != std::string::npos; P = CSV.find("\r\n", P + 2)) ++Lines;
  EXPECT_EQ(Lines, 131U);

  TScriptedPrompter Prompter;
  Prompter.Answers = {mrOk};
  const TScopedPrompter Scope(Prompter);
  EXPECT_FALSE(A.Window().ExportClickedToCSV((A.Folder.Folder / "missing" / "x.csv").string()));
  ASSERT_EQ(Prompter.Prompts.size(), 1U);
  EXPECT_EQ(Prompter.Prompts[0].Caption, "Error writing to file");
  EXPECT_EQ(Prompter.Prompts[0].Type, TMsgDlgType::mtError);
  // The open recording, also through a link, is never the export's file: refused with the reason, left as it was.
  const std::string Night = A.Folder.Folder / "night.edf";
  const std::string Link = A.Folder.Folder / "link.csv";
  std::filesystem::create_symlink(Night, Link);
  std::ifstream Before(Night, std::ios::binary);
  const std::string Bytes((std::istreambuf_iterator<char>(Before)), std::istreambuf_iterator<char>());
  for (const std::string& Target : {Night, Link}) {
    SCOPED_TRACE(Target);
    Prompter.Prompts.clear();
    Prompter.Answers = {mrOk};
    EXPECT_FALSE(A.Window().ExportClickedToCSV(Target));
    ASSERT_EQ(Prompter.Prompts.size(), 1U);
    EXPECT_EQ(Prompter.Prompts[0].Text,
              "The spectrum cannot be saved as " + Target + ": that file is open in Quorvel.");
  }
  std::ifstream After(Night, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(After)), std::istreambuf_iterator<char>()), Bytes);
}

TEST(FrequencyAnalysisTest, RowsThatLeaveTheScreenLeaveTheWindow) {
  TAnalysisScreen A;
  A.S->AddSignal(0, "0:(+0)", -1, 0);
  A.S.Reload();
  A.S->ToggleFrequencyAnalysis(A.Row);
  A.S->ToggleFrequencyAnalysis(A.S.Rows().GetItem(1));
  ASSERT_EQ(A.Window().LinkCount(), 2);
  // Rows without a drawn sampled source are refused, a row already in is not added twice.
  EXPECT_EQ(A.Window().AddRow(A.Row), -1);
  A.S->RemoveSignal(0, 1);
  EXPECT_EQ(A.Window().LinkCount(), 1);
  A.S->RemoveAllTimeWindows();
  EXPECT_EQ(A.Window().LinkCount(), 0);
  EXPECT_FALSE(A.Window().isVisible());
}

}  // namespace
}  // namespace quorvel::test

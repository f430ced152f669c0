// The neuro loop gain command of the main window offscreen: the rows the dialog is offered, a scripted run from
// the menu and where its gain signal is shown and under which label, a cancelled dialog, and read-only mode.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTreeWidget>

#include <filesystem>

#include "MainWindowTestSupport.h"
#include "ShellTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/files/EDFFilesList.h"
#include "foundation/TextHelpers.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/recording/CheckerFindings.h"
#include "testkit/scenarios/EegScenario.h"
#include "viewer/analyses/dialogs/nlg/FrmNeuroLoopGainAnalysis.h"
#include "viewer/analyses/dialogs/nlg/NeuroLoopGainController.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {
namespace {

class FrmQuorvelMainNeuroLoopGain : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateTreeSettings(Env, Tree);
    // The window's dialogs answered by the test (each an analysis dialog), the screen's own ones
    // cancelled.
    Window = std::make_unique<test::TQuietMain>();
    Window->ExecDialog = [this](QDialog& D) {
      Shown.push_back(D.objectName().toStdString());
      return OnDialog ? OnDialog(dynamic_cast<TFrmNeuroLoopGainAnalysis&>(D)) : int(QDialog::Rejected);
    };
    Window->FormCreate();
    Window->resize(1200, 800);
    // An hour of EEG with its EDF+ annotation signal: window 0 shows the EEG and the annotations over 30 s,
    // window 1 (not active) the EEG again under another label.
    testsupport::TEegScenario Eeg = testsupport::SleepEegScenario(1);
    Eeg.Seconds = 3600;
    testsupport::MakeEegRecording(Eeg).WriteTo(Night);
    std::vector<std::string> Names{Night};
    ASSERT_TRUE(Window->AddFiles(Names, false));
    ASSERT_NE(Screen().AddSignal(0, "0:(0)", -1, 0), nullptr);
    ASSERT_NE(Screen().AddSignal(0, "0:(1)", -1, 0), nullptr);
    const IHPDateTime Start = Window->FilesList()->GetStartTime();
    Screen().SetWindowPeriodNoSync(0, Start, THPDateTime::CreateOffset(Start, 30));
    ASSERT_EQ(Screen().AddWholeRecordingTimeWindow(), 1);
    TEDFSourceDataToScreenSignalLink* Other = Screen().AddSignal(1, "0:(0)", -1, 0);
    ASSERT_NE(Other, nullptr);
    Other->GetCalibration()->SetLabel("Elsewhere");
    Screen().SetActiveTimeWindow(0);
    Screen().SetActiveSignalRow(0, 0);
  }
  void TearDown() override {
    Window.reset();
    FreeNeuroLoopGainController();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }
  TQVEDFPanelXMLLayoutContainerGUI& Screen() const { return *Window->Container(); }
  const TEDFCalibrationToSignalsLink* Row(int32_t W, int32_t R) const {
    return Screen().GetCalibrationLinks(W)->GetItem(R);
  }
  int32_t Rows(int32_t W) const { return Screen().GetCalibrationLinks(W)->GetCount(); }
  // Runs the dialog's OK with the recording's band, into Output when given (an edit of the proposed name).
  int RunDialog(TFrmNeuroLoopGainAnalysis& D, const std::string& Output) {
    D.SelectSignal(0);
    D.EdtLowestLPFilter->setText("70");
    D.EdtHighestHPFilter->setText("0.3");
    if (!Output.empty()) D.EdtOutputFileName->setText(QString::fromStdString(Output));
    D.BtnOkClick();
    Outputs.push_back(D.EdtOutputFileName->text().toStdString());
    return D.result();
  }

  test::TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<test::TQuietMain> Window;
  const std::string Night = Tree / "night.edf";
  std::vector<std::string> Shown;
  std::vector<std::string> Outputs;
  std::function<int(TFrmNeuroLoopGainAnalysis&)> OnDialog;
};

TEST_F(FrmQuorvelMainNeuroLoopGain, OffersTheSampledRowsOfTheActiveWindowAndACancelChangesNothing) {
  Window->UpdateMenus();
  ASSERT_TRUE(Window->Action("MenuItem_NeuroLoopGainAnalysis")->isEnabled());
  OnDialog = [&](TFrmNeuroLoopGainAnalysis& D) {
    // The annotation row and the other window's row are not offered.
    EXPECT_EQ(D.FrameSignals->topLevelItemCount(), 1);
    D.SelectSignal(0);
    const TNlgScreenSignal* Signal = D.SelectedSignal();
    EXPECT_NE(Signal, nullptr);
    if (Signal == nullptr) return int(QDialog::Rejected);
    EXPECT_EQ(Signal->Label, "EEG C3-A2");
    EXPECT_EQ(Signal->Definition, "0:(0)");
    EXPECT_EQ(Signal->Dimension, "uV");
    EXPECT_DOUBLE_EQ(Signal->SampleFrequency, 256);
    EXPECT_EQ(Signal->RecordingFileName, Night);
    EXPECT_EQ(Signal->Prefilterings, std::vector<std::string>{"HP:0.3Hz LP:70Hz"});
    EXPECT_NE(D.LblPrefilters->text().toStdString().find("prefiltered by \"HP:0.3Hz LP:70Hz\""), std::string::npos);
    return int(QDialog::Rejected);
  };
  Window->Action("MenuItem_NeuroLoopGainAnalysis")->trigger();
  EXPECT_EQ(Shown, std::vector<std::string>{"FrmNeuroLoopGainAnalysis"});
  EXPECT_EQ(Window->FilesList()->Count(), 1);
  EXPECT_EQ(Screen().GetTimeWindowCount(), 2);
  EXPECT_TRUE(Prompts.Prompts.empty());
}

TEST_F(FrmQuorvelMainNeuroLoopGain, MenuRunsShowTheGainWhereTheRulesSayAndAreRefusedReadOnly) {
  // The proposed name: the output goes to the analysis folder, which no window shows, so a new window gets
  // signal 11 under the row's label.
  OnDialog = [&](TFrmNeuroLoopGainAnalysis& D) { return RunDialog(D, ""); };
  Window->Action("MenuItem_NeuroLoopGainAnalysis")->trigger();
  for (const auto& P : Prompts.Prompts) ADD_FAILURE() << P.Caption << ": " << P.Text;
  ASSERT_EQ(Outputs.size(), 1u);
  EXPECT_EQ(std::filesystem::path(Outputs[0]).parent_path(),
            std::filesystem::path(GetNeuroLoopGainAnalysisDirectory()));
  ASSERT_EQ(Window->FilesList()->Count(), 2);
  EXPECT_EQ(Window->FilesList()->Files(1)->FileName(), Outputs[0]);
  EXPECT_TRUE(Window->FilesList()->Files(1)->ReadOnly());
  EXPECT_EQ(NeuroLoopGainController().Analysis().PatientId(), Screen().GetDisplayedPatientID());
  ASSERT_EQ(Screen().GetTimeWindowCount(), 3);
  ASSERT_EQ(Rows(2), 1);
  EXPECT_EQ(Row(2, 0)->GetCalibration()->Label(), "NeuroLoopGain(EEG C3-A2)");
  EXPECT_EQ(Row(2, 0)->GetFirstSamplesSource()->GetSamplesCombiSignal()->Definition(), "1:(11)");

  // A name the user typed, beside the recording: the window showing the recording's folder gets the gain
  // under the output signal's own label. The screen shows no patient now, as after a layout that names
  // none: the output's header takes the one the recording carries.
  Screen().SetDisplayedPatientID("");
  const std::string Mine = Tree / "mine.edf";
  OnDialog = [&](TFrmNeuroLoopGainAnalysis& D) { return RunDialog(D, Mine); };
  Window->Action("MenuItem_NeuroLoopGainAnalysis")->trigger();
  for (const auto& P : Prompts.Prompts) ADD_FAILURE() << P.Caption << ": " << P.Text;
  ASSERT_EQ(Window->FilesList()->Count(), 3);
  EXPECT_EQ(Window->FilesList()->Files(2)->FileName(), Mine);
  for (int32_t F = 1; F <= 2; ++F) {
    SCOPED_TRACE(F);
    EXPECT_EQ(TrimRight(Window->FilesList()->Files(F)->FileInfo().GetPatient()),
              TrimRight(Window->FilesList()->Files(0)->FileInfo().GetPatient()));
    EXPECT_EQ(testsupport::CheckerFindings(Window->FilesList()->Files(F)->FileName()), std::vector<std::string>{});
  }
  EXPECT_EQ(Screen().GetTimeWindowCount(), 3);
  ASSERT_EQ(Rows(0), 3);
  EXPECT_EQ(Row(0, 2)->GetCalibration()->Label(), "Gain");
  EXPECT_EQ(Row(0, 2)->GetFirstSamplesSource()->GetSamplesCombiSignal()->Definition(), "2:(11)");

  std::vector<std::string> Parameters{"-readonly"};
  Window->ProcessCommandLine(Parameters);
  Window->UpdateMenus();
  EXPECT_FALSE(Window->Action("MenuItem_NeuroLoopGainAnalysis")->isEnabled());
}

}  // namespace
}  // namespace quorvel

// The tonic EMG command of the main window offscreen: where the output signal is shown (the window choice),
// an output already open, the row's label, a scripted run through the menu, and read-only mode.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTreeWidget>

#include <cmath>
#include <numbers>

#include "MainWindowTestSupport.h"
#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/recording/CheckerFindings.h"
#include "viewer/analyses/dialogs/FrmSelectSignalToAnalyse.h"
#include "viewer/analyses/dialogs/emg/FrmAutomaticTonicEMGAnalysis.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {
namespace {

using testsupport::EdfBuilder;
using testsupport::EdfSignal;

// Seconds of one channel Label at Rate Hz (a 40-Hz sine where the rate allows), with an annotation signal.
void WriteChannel(const std::string& Path, const std::string& Label, int Rate, int Seconds) {
  // With one-second records, Rate samples per record is Rate Hz and Records(Seconds) is the length
  // in seconds.
  EdfBuilder B;
  B.Patient("X X X X").Start(2024, 3, 1, 22, 0, 0).RecordDuration(1).Records(Seconds);
  // At 256 Hz the sine comes out as a real 20 uV wave. At 4 Hz or 1 Hz each sample falls on a
  // whole number of periods (40 / 4 = 10), so the channel is flat at about zero, which is enough
  // where only the placing of rows matters.
  B.AddSignal(EdfSignal(Label)
                  .Dimension("uV")
                  .Physical(-500, 500)
                  .Digital(-32767, 32767)
                  .SamplesPerRecord(Rate)
                  .Values([](double T) { return 20 * std::sin(2 * std::numbers::pi * 40 * T); }));
  B.AddAnnotationSignal();
  B.WriteTo(Path);
}

// Each test gets its own settings tree, scripted prompter and main window. Tests set OnDialog
// after SetUp has run and it still takes effect, so the handler can be chosen per test; Shown then
// lists the dialogs the window ran.
class FrmQuorvelMainTonicEMG : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateTreeSettings(Env, Tree);
    // The window's dialogs answered by the test, the screen's own ones cancelled.
    Window = std::make_unique<test::TQuietMain>();
    Window->ExecDialog = test::ListDialogs(Shown, OnDialog);
    Window->FormCreate();
    Window->resize(1200, 800);
  }
  void TearDown() override {
    // Undoes SetUp in reverse: the window goes while the settings and the environment it was
    // created under still exist.
    Window.reset();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }
  TQVEDFPanelXMLLayoutContainerGUI& Screen() const { return *Window->Container(); }
  // Opens the recording and shows its first signal in window 0, over Seconds from its start.
  void OpenShown(const std::string& Path, long double Seconds) {
    std::vector<std::string> Names{Path};
    // ASSERT macros need a function returning void, and a failure leaves this helper, not the
    // calling test.
    ASSERT_TRUE(Window->AddFiles(Names, false));
    ASSERT_NE(Screen().AddSignal(0, "0:(0)", -1, 0), nullptr);
    Period(0, Seconds);
  }
  void Period(int32_t W, long double Seconds) {
    const IHPDateTime Start = Window->FilesList()->GetStartTime();
    Screen().SetWindowPeriodNoSync(W, Start, THPDateTime::CreateOffset(Start, Seconds));
  }
  // R counts from 0, so Rows(W) - 1 asks for the bottom row, where a newly added signal is
  // expected.
  std::string Label(int32_t W, int32_t R) const {
    return Screen().GetCalibrationLinks(W)->GetItem(R)->GetCalibration()->Label();
  }
  int32_t Rows(int32_t W) const { return Screen().GetCalibrationLinks(W)->GetCount(); }

  test::TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  // Declared after Prompts because it refers to it; members are destroyed in reverse order, so the
  // scope ends first.
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<test::TQuietMain> Window;
  std::vector<std::string> Shown;
  std::function<int(QDialog&)> OnDialog;
};

// The cases follow the order of the rules, and each is built so that an earlier rule has to win
// over a later one or fail just short of its limit.
TEST_F(FrmQuorvelMainTonicEMG, TheOutputGoesToTheWindowTheRulesChoose) {
  struct TCase {
    const char* Name;
    bool AnnotationWindow;     // window 1 shows the night's annotations only
    long double SecondWindow;  // window 1 over that many seconds (0: no window 1)
    // Folder of the output file; "night" is also the recording's folder, so it makes window 0 a
    // candidate for the same-folder rule.
    const char* OutputFolder;
    // Index of the window, from 0, whose last row should be the output.
    int32_t Expected;
  };
  // In the first two cases window 0 already shows a file from the output's folder, yet window 1 is
  // expected, so both rules outrank the folder rule. One second less, 7199, tips the choice to
  // window 0. In the last case no rule matches and window 1 is created.
  const TCase Cases[] = {
      {"an annotation-only window first", true, 30, "night", 1},
      {"else a window of at least 7200 s", false, 7200, "night", 1},
      {"not one of 7199 s: then a window with another file of the output's folder", false, 7199, "night", 0},
      {"else a new window over the whole recording", false, 0, "elsewhere", 1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The address comparison works because C is a reference into Cases; the first case uses the
    // window that the framework's SetUp made.
    if (&C != &Cases[0]) {  // a fresh main window for every case
      TearDown();
      SetUp();
    }
    const std::string Night = Tree / "night/night.edf";
    const std::string Output = Tree / (std::string(C.OutputFolder) + "/tonic.edf");
    Tree.Folder("night");
    Tree.Folder("elsewhere");
    // 8000 s leaves room for a window of 7200 s inside the recording, while the 30 s given to
    // window 0 below keep it under that limit.
    WriteChannel(Night, "EMG Chin", 4, 8000);
    WriteChannel(Output, "TonicEMG", 1, 8000);
    OpenShown(Night, 30);
    if (C.SecondWindow > 0) {
      ASSERT_EQ(Screen().AddWholeRecordingTimeWindow(), 1);
      // Needed even for the short cases: a window over the whole 8000 s would itself meet the 7200
      // s rule.
      Period(1, C.SecondWindow);
      if (C.AnnotationWindow) {
        ASSERT_NE(Screen().AddSignal(1, "0:(1)", -1, 0), nullptr);
      }
    }
    // The last argument replaces %s, giving "TonicEMG(EMG Chin)".
    ASSERT_TRUE(Window->ShowAnalysisOutputSignal(Output, 0, "TonicEMG(%s)", "EMG Chin"));
    ASSERT_EQ(Window->FilesList()->Count(), 2);
    EXPECT_TRUE(Window->FilesList()->Files(1)->ReadOnly());
    // Guards the label lookup below, which needs window C.Expected to exist.
    ASSERT_GT(Screen().GetTimeWindowCount(), C.Expected);
    EXPECT_EQ(Label(C.Expected, Rows(C.Expected) - 1), "TonicEMG(EMG Chin)");
    if (C.SecondWindow == 0) {
      EXPECT_NEAR(static_cast<double>(Screen().GetFilePanel(1)->GetDuration()), 8000, 1e-6);
    }
    // Shown again (the window chosen anew): the open file is used, not opened twice; without a text the row
    // keeps the signal's label.
    std::vector<int32_t> Before;
    // Row counts before the second call show which window received the new row. It need not be the
    // same one: in the first case window 1 now holds the output too and is no longer
    // annotation-only.
    for (int32_t W = 0; W < Screen().GetTimeWindowCount(); ++W) Before.push_back(Rows(W));
    ASSERT_TRUE(Window->ShowAnalysisOutputSignal(Output, 0, "TonicEMG(%s)", ""));
    EXPECT_EQ(Window->FilesList()->Count(), 2);
    for (int32_t W = 0; W < static_cast<int32_t>(Before.size()); ++W)
      if (Rows(W) > Before[static_cast<size_t>(W)]) {
        EXPECT_EQ(Label(W, Rows(W) - 1), "TonicEMG");
      }
  }
}

TEST_F(FrmQuorvelMainTonicEMG, MenuRunShowsTheOutputAndIsRefusedReadOnly) {
  Tree.Folder("night");
  // 256 Hz is well above twice the 40 Hz of the sine, so this channel carries a real signal for
  // the analysis to work on.
  WriteChannel(Tree / "night/chin.edf", "EMG Chin", 256, 60);
  OpenShown(Tree / "night/chin.edf", 30);
  Window->UpdateMenus();
  ASSERT_TRUE(Window->Action("MenuItem_AutomaticTonicEMGAnalysis")->isEnabled());
  std::string Offered;
  // Runs inside trigger() below, while the dialog is open; Offered carries the definition out so
  // that it can be checked afterwards.
  OnDialog = [&](QDialog& D) {
    auto& Tonic = dynamic_cast<TFrmAutomaticTonicEMGAnalysis&>(D);
    EXPECT_EQ(Tonic.ResultFileIndex(), -1);
    // Stands in for the nested signal chooser, which therefore does not appear in Shown: it
    // selects the channel in the tree, presses OK and returns the chooser's own result.
    Tonic.OnShowChooser = [&](TFrmSelectSignalToAnalyse& C) {
      const auto Found = C.TVAvailableSignals->findItems("EMG Chin", Qt::MatchExactly | Qt::MatchRecursive);
      // EXPECT with a separate test, because ASSERT's bare return does not fit a lambda that
      // returns a value.
      EXPECT_FALSE(Found.isEmpty());
      if (!Found.isEmpty()) Found.front()->setSelected(true);
      C.BtnOkClick();
      return C.result();
    };
    Tonic.BtnSelectTonicEMGClick();
    Offered = Tonic.Definition();
    // Set before the start, since the run ends in a message box that takes its answer from here.
    Prompts.Answers = {mrOk};
    Tonic.BtnStartAnalysisClick();
    return int(QDialog::Accepted);
  };
  Window->Action("MenuItem_AutomaticTonicEMGAnalysis")->trigger();
  EXPECT_EQ(Shown, std::vector<std::string>{"FrmAutomaticTonicEMGAnalysis"});
  EXPECT_EQ(Offered, "0:(0)");
  ASSERT_EQ(Prompts.Prompts.size(), 1u);
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Analysis ready") << Prompts.Prompts[0].Text;
  ASSERT_EQ(Window->FilesList()->Count(), 2);
  // The output is named after the label of the analysed signal, not after the recording chin.edf.
  EXPECT_EQ(Window->FilesList()->Files(1)->FileName(), Tree / "config/Quorvel/TonicEMGAnalysis/EMG Chin.edf");
  EXPECT_EQ(testsupport::CheckerFindings(Window->FilesList()->Files(1)->FileName()), std::vector<std::string>{});
  // No annotation-only, long or same-folder window: a new one.
  ASSERT_EQ(Screen().GetTimeWindowCount(), 2);
  EXPECT_EQ(Label(1, 0), "TonicEMG(EMG Chin)");

  std::vector<std::string> Parameters{"-readonly"};
  Window->ProcessCommandLine(Parameters);
  // The menu states are worked out again here, so the new read-only mode shows in the action.
  Window->UpdateMenus();
  EXPECT_FALSE(Window->Action("MenuItem_AutomaticTonicEMGAnalysis")->isEnabled());
}

}  // namespace
}  // namespace quorvel

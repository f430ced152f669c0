// The threshold command of the main window offscreen: the dialog gets the active window, the second run
// gets the rows and the period chosen at the first OK (a cancel keeps them), and read-only mode refuses it.
#include <gtest/gtest.h>

#include <QAction>

#include <string>
#include <vector>

#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
#include "viewer/analyses/dialogs/threshold/FrmThresholdAnalysis.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {
namespace {

// Drives the main window's threshold command against a small recording generated for each test.
// SetUp writes the file, then creates the window with its dialog hook routed to OnDialog, so a
// test plays the user by swapping that callback.
class FrmQuorvelMainThreshold : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateTreeSettings(Env, Tree);
    testsupport::EdfBuilder B;
    // Thirty records of one second with 64 samples each give 30 s at 64 Hz, or 1920 samples per
    // signal.
    B.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(1).Records(30);
    for (const char* Label : {"EEG", "EMG"})
      B.AddSignal(testsupport::EdfSignal(Label).Dimension("uV").Physical(-100, 100).SamplesPerRecord(64));
    B.AddAnnotationSignal();
    B.WriteTo(Tree / "night.edf");
    Window = std::make_unique<TFrmQuorvelMain>();
    // OnDialog is looked up at call time, so a test can replace it after SetUp; while it is empty,
    // a dialog counts as cancelled.
    Window->ExecDialog = [this](QDialog& D) { return OnDialog ? OnDialog(D) : int(QDialog::Rejected); };
    Window->FormCreate();
  }
  void TearDown() override {
    // The window goes first, while the settings and environment it was created under still exist.
    Window.reset();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }

  test::TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  // Holds a reference to Prompts, so it must be declared after it and is destroyed before it.
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<TFrmQuorvelMain> Window;
  std::function<int(QDialog&)> OnDialog;
};

TEST_F(FrmQuorvelMainThreshold, TheNextDialogGetsTheRowsAndPeriodOfTheLastOk) {
  std::vector<std::string> Names{Tree / "night.edf"};
  ASSERT_TRUE(Window->OpenFiles(Names));
  TQVEDFPanelXMLLayoutContainerGUI* Screen = Window->Container();
  ASSERT_TRUE(Screen->IsValidWindow(Screen->ActiveTimeWindow()));
  for (const char* Definition : {"0:(0)", "0:(1)"})
    ASSERT_NE(Screen->AddSignal(Screen->ActiveTimeWindow(), Definition, -1, 0), nullptr);
  Window->UpdateMenus();
  QAction* Command = Window->Action("MenuItem_AutomaticThresholdExcessesAnalysis");
  ASSERT_TRUE(Command->isEnabled());

  struct TSeen {
    std::string Names;
    bool UseWindow;
  };
  std::vector<TSeen> Seen;
  auto Run = [&](const std::string& Choose, bool UseWindow, int Result) {
    // The callback stays in OnDialog after Run returns, so Run's arguments are captured by copy.
    OnDialog = [&, Choose, UseWindow, Result](QDialog& D) {
      auto& T = dynamic_cast<TFrmThresholdAnalysis&>(D);
      // Recorded before the setters run, so each entry shows what the dialog opened with, not what
      // this run chooses.
      Seen.push_back({T.GetSelectedSignalNames(), T.GetUseTimeWindow()});
      T.SetSelectedSignalNames(Choose);
      T.SetUseTimeWindow(UseWindow);
      return Result;
    };
    Command->trigger();
  };
  Run("EMG", true, QDialog::Accepted);
  Run("EEG", false, QDialog::Rejected);
  Run("EEG\r\nEMG", false, QDialog::Accepted);
  Run("", false, QDialog::Rejected);
  // Four entries show that every trigger reached the dialog, and make the indexing below valid.
  ASSERT_EQ(Seen.size(), 4U);
  EXPECT_EQ(Seen[0].Names, "");
  EXPECT_FALSE(Seen[0].UseWindow);
  EXPECT_EQ(Seen[1].Names, "EMG");
  EXPECT_TRUE(Seen[1].UseWindow);
  // The cancelled second run chose EEG without the window, yet the third still opens with EMG and
  // the window from the first OK.
  EXPECT_EQ(Seen[2].Names, "EMG");
  EXPECT_TRUE(Seen[2].UseWindow);
  EXPECT_EQ(Seen[3].Names, "EEG\r\nEMG");
  EXPECT_FALSE(Seen[3].UseWindow);
}

TEST_F(FrmQuorvelMainThreshold, ReadOnlyModeRefusesTheCommand) {
  std::vector<std::string> P{"-readonly"};
  Window->ProcessCommandLine(P);
  std::vector<std::string> Names{Tree / "night.edf"};
  ASSERT_TRUE(Window->OpenFiles(Names));
  TQVEDFPanelXMLLayoutContainerGUI* Screen = Window->Container();
  // With a signal on screen, an empty window can't be why the command is disabled.
  ASSERT_NE(Screen->AddSignal(Screen->ActiveTimeWindow(), "0:(0)", -1, 0), nullptr);
  Window->UpdateMenus();
  // Shows that read-only mode doesn't simply disable the whole menu.
  EXPECT_TRUE(Window->Action("MenuItem_OpenFiles")->isEnabled());
  EXPECT_FALSE(Window->Action("MenuItem_AutomaticThresholdExcessesAnalysis")->isEnabled());
}

}  // namespace
}  // namespace quorvel

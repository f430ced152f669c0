// The options command of the main window offscreen: enabled without recordings and read-only,
// OK on a changed Display page reaching the screen, a cleared recently-used list emptying the
// window's menu, and a changed sleep scoring setting passed over.
#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>

#include <string>
#include <vector>

#include "MainWindowTestSupport.h"
#include "ShellTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "testkit/ScopedEnvironment.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/shell/main/FrmQuorvelMain.h"
#include "viewer/shell/options/AvailableOptionPages.h"
#include "viewer/shell/options/FrmOptions.h"
#include "viewer/shell/options/analysis/FrmOptionsManualAnalysisSleep.h"
#include "viewer/shell/options/display/FrmOptionsDisplayGeneral.h"
#include "viewer/shell/options/system/FrmOptionsFileHistory.h"

namespace quorvel {
namespace {

// Drives the options command through the menu action and answers the modal dialog from code, so no
// event loop waits for a user. A test puts its answer in OnDialog and triggers the action; the
// answer edits a page found by its class name and ends with OK or a rejection. The checks then
// read the window, the stored settings or the recorded prompts. Settings and option pages outlive
// a window, so each test builds them before it and drops them after it.
class FrmQuorvelMainOptions : public ::testing::Test {
 protected:
  void SetUp() override {
    test::CreateTreeSettings(Env, Tree);
    RegisterOptionPages();
    Window = std::make_unique<TFrmQuorvelMain>();
    // Set once here, yet the tests assign OnDialog later and read Shown afterwards, so the hook
    // has to work on these two members themselves and not on copies.
    Window->ExecDialog = test::ListDialogs(Shown, OnDialog);
    Window->FormCreate();
  }
  void TearDown() override {
    // The window goes first, while the settings, the pages and the members its dialog hook uses
    // still exist.
    Window.reset();
    UninstallUnicodeHintWindow();
    FreeSettings();
    // SetUp registers the pages again for the next test, so the shared list is emptied here.
    AvailableOptionPages().Clear();
    Env.Restore();
  }

  test::TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  std::unique_ptr<TFrmQuorvelMain> Window;
  std::vector<std::string> Shown;
  std::function<int(QDialog&)> OnDialog;
};

TEST_F(FrmQuorvelMainOptions, OptionsIsEnabledWithoutFilesAndReadOnly) {
  EXPECT_TRUE(Window->Action("MenuItem_Options")->isEnabled());
  std::vector<std::string> P{"-readonly"};
  Window->ProcessCommandLine(P);
  // Recomputes the menu states after the switch to read-only, so the next check doesn't read a
  // stale one.
  Window->UpdateMenus();
  EXPECT_TRUE(Window->Action("MenuItem_Options")->isEnabled());
  Window->Action("MenuItem_Options")->trigger();
  EXPECT_EQ(Shown, std::vector<std::string>{"FrmOptions"});
}

TEST_F(FrmQuorvelMainOptions, OkOnAChangedDisplayPageReachesTheScreen) {
  // Both low bits must start set, otherwise finding them cleared after OK would prove nothing.
  ASSERT_EQ(Window->Container()->MouseMoveDrawOptions() & 3, 3);
  OnDialog = [](QDialog& D) {
    auto& Options = dynamic_cast<TFrmOptions&>(D);
    auto& General = dynamic_cast<TFrmOptionsDisplayGeneral&>(*Options.FindPage("TFrmOptionsDisplayGeneral"));
    General.CBShowMouseTimeBar->setChecked(false);
    General.CBShowMouseTimeBarTime->setChecked(false);
    Options.BtnOkClick();
    return Options.result();
  };
  Window->Action("MenuItem_Options")->trigger();
  EXPECT_EQ(Window->Container()->MouseMoveDrawOptions() & 3, 0);
  EXPECT_EQ(GetSettings().GetValue(kvTimeWindowMouseMoveDrawOptions, slUser, ""), "0");
  // Cancel changes nothing on the screen.
  OnDialog = [](QDialog& D) {
    auto& Options = dynamic_cast<TFrmOptions&>(D);
    // Ticks a box but never presses OK. The bits stay 0 from the run before, so an edit that
    // leaked through would show.
    dynamic_cast<TFrmOptionsDisplayGeneral&>(*Options.FindPage("TFrmOptionsDisplayGeneral"))
        .CBShowMouseTimeBar->setChecked(true);
    return int(QDialog::Rejected);
  };
  Window->Action("MenuItem_Options")->trigger();
  EXPECT_EQ(Window->Container()->MouseMoveDrawOptions() & 3, 0);
}

TEST_F(FrmQuorvelMainOptions, AClearedOpenFileListEmptiesTheMenuOnlyAfterOk) {
  Window->MRUOpen().Add("/data/a.edf");
  Window->MRUOpen().Add("/data/b.edf");
  // Builds an answer that always clears the list but presses OK only for Accepted. Result is
  // captured by value because the returned lambda outlives this call. The two entries thus stay at
  // 2 after the rejection and drop to 0 after OK.
  const auto Clear = [](int Result) {
    return [Result](QDialog& D) {
      auto& Options = dynamic_cast<TFrmOptions&>(D);
      dynamic_cast<TFrmOptionsFileHistory&>(*Options.FindPage("TFrmOptionsFileHistory")).BtnOpenFileClear->click();
      if (Result == QDialog::Accepted) Options.BtnOkClick();
      return Result == QDialog::Accepted ? Options.result() : Result;
    };
  };
  OnDialog = Clear(QDialog::Rejected);
  Window->Action("MenuItem_Options")->trigger();
  EXPECT_EQ(Window->MRUOpen().Count(), 2);
  OnDialog = Clear(QDialog::Accepted);
  Window->Action("MenuItem_Options")->trigger();
  EXPECT_EQ(Window->MRUOpen().Count(), 0);
  EXPECT_TRUE(Prompts.Prompts.empty());
}

TEST_F(FrmQuorvelMainOptions, AChangedSleepEpochIsWrittenAndPassedOver) {
  OnDialog = [](QDialog& D) {
    auto& Options = dynamic_cast<TFrmOptions&>(D);
    auto& Sleep = dynamic_cast<TFrmOptionsManualAnalysisSleep&>(*Options.FindPage("TFrmOptionsManualAnalysisSleep"));
    // click() acts like a user's press and emits clicked, which setChecked() would not.
    Sleep.RBScoringModeRK->click();
    Sleep.RBTimeGrid20->click();
    Options.BtnOkClick();
    return Options.result();
  };
  Window->Action("MenuItem_Options")->trigger();
  EXPECT_TRUE(Prompts.Prompts.empty());
  EXPECT_EQ(GetSettings().GetValue(kvSleepAnalysisEpochDuration, slUser, ""), "20");
  EXPECT_EQ(GetSettings().GetValue(kvSleepAnalysisMode, slUser, ""), "R&K");
}

}  // namespace
}  // namespace quorvel

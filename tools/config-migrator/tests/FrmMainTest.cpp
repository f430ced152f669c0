// ConfigMigrator's windows off screen, through their handlers: which window the command
// line opens, the preview and the Save button, saving with the ".old" name free or taken,
// a failing upgrade, and the batch window's step.
#include "tools/config-migrator/FrmMain.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

#include "MigratorTestSupport.h"
#include "testkit/TestApplication.h"
#include "foundation/Prompter.h"
#include "tools/config-migrator/BatchUpgrade.h"
#include "tools/config-migrator/ConfigMigratorStart.h"

namespace quorvel::configmigrator::test {
namespace {

// Drives the main window and the batch window inside the test process, reaching widgets by object
// name and checking both what they show and what ends up on disk. A path set in the input edit
// starts the preview, the radio buttons pick the kind of upgrade, and Save stays disabled unless
// that upgrade changes something. Message boxes go to a scripted prompter that records them, and
// the file dialog is replaced by a callback.
QUORVEL_TEST_APPLICATION(QApplication, "quorvel_config_migrator_tests")

class FrmMainTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The callback reads ChooserAnswer when it is called, so a test can set the answer after SetUp
    // has run.
    Form.SetFileChooser([this](const std::string& Current) {
      ChooserStart = Current;
      return ChooserAnswer;
    });
  }
  template <typename T>
  T* Control(const char* Name) {
    auto* Found = Form.findChild<T*>(Name);
    // ASSERT_NE needs a function returning void, so a wrong name is reported here without ending
    // the test.
    EXPECT_NE(Found, nullptr) << Name;
    return Found;
  }
  void Open(const std::string& FileName) {
    // Qt signals a text change only when the new text differs, so opening the same path twice in a
    // row would not start a second preview.
    Control<QLineEdit>("EdtInputFilename")->setText(QString::fromStdString(FileName));
  }
  std::string InputText() { return Control<QPlainTextEdit>("MemoInputFile")->toPlainText().toStdString(); }
  std::string OutputText() { return Control<QPlainTextEdit>("MemoOutputFile")->toPlainText().toStdString(); }
  bool SaveEnabled() { return Control<QPushButton>("BtnSave")->isEnabled(); }

  TTempFolder Dir;
  TScriptedPrompter Prompter;
  // Built from Prompter and declared before Form: members are destroyed in reverse order, so the
  // form goes first and the prompter last.
  TScopedPrompter ScopedPrompter{Prompter};
  TFrmMain Form;
  std::string ChooserStart, ChooserAnswer;
};

TEST_F(FrmMainTest, WindowOfTheCommandLine) {
  WriteWholeFile(Dir / "x.ini", CurrentIni);
  struct TCase {
    std::vector<std::string> Parameters;
    bool Batch;
  };
  // A file with a kind alone gives the batch window; without a kind, or with a fourth parameter,
  // the main window opens.
  const std::vector<TCase> Cases{
      {{}, false},
      {{Dir / "x.ini"}, false},
      {{Dir / "x.ini", "-user", Dir / "out.ini", "more"}, false},
      {{Dir / "x.ini", "-user"}, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.Parameters));
    const TMigratorWindows Windows = StartConfigMigrator(C.Parameters);
    // Both windows are created in either case; only their visibility tells which one was chosen.
    EXPECT_EQ(Windows.FrmMain->isVisible(), !C.Batch);
    EXPECT_EQ(Windows.FrmMainBatch->isVisible(), C.Batch);
    EXPECT_EQ(Windows.FrmMain->windowTitle().toStdString(), FrmMainCaption);
    Windows.FrmMain->close();
    Windows.FrmMainBatch->close();
  }
}

TEST_F(FrmMainTest, PreviewAndSaveButton) {
  WriteWholeFile(Dir / "old.ini", OldProgramIni());
  WriteWholeFile(Dir / "current.ini", CurrentIni);
  WriteWholeFile(Dir / "user.ini", "[SleepScoring]\r\nAutoPage=1\r\n");
  Form.show();
  EXPECT_TRUE(Control<QRadioButton>("RBProgramIni")->isChecked());
  EXPECT_FALSE(SaveEnabled());

  Open(Dir / "old.ini");
  // The box holds LF where the file has CR LF, and the file's last line end adds no empty line.
  EXPECT_EQ(InputText(), "[Main]\nLocalINIFileName=user.ini\n[Scoring_RK]\nAutoPage=1\nTimeGrid=30");
  // 28 characters: 7 for "[Main]" and its line break, 14 for "FileVersion=2" and its break, 7 for
  // "UserINI".
  EXPECT_EQ(OutputText().substr(0, 28), "[Main]\nFileVersion=2\nUserINI");
  EXPECT_TRUE(SaveEnabled());

  Open(Dir / "current.ini");
  EXPECT_EQ(OutputText(), InputText());
  // Keeps the equality above from being met by two empty boxes.
  EXPECT_FALSE(OutputText().empty());
  EXPECT_FALSE(SaveEnabled());

  Open(Dir / "missing.ini");
  // A missing file clears the texts of the file shown before it.
  EXPECT_EQ(InputText(), "");
  EXPECT_EQ(OutputText(), "");
  EXPECT_FALSE(SaveEnabled());

  // The kind decides the upgrade: the user file's section means nothing to the program upgrade.
  Open(Dir / "user.ini");
  // The small p and the value True mark a converted key; the old line, AutoPage=1, would not
  // match.
  EXPECT_EQ(OutputText().find("Autopage=True"), std::string::npos);
  // Switching the kind runs the upgrade again on the same file, with no change to the edit.
  Control<QRadioButton>("RBUserIni")->click();
  EXPECT_NE(OutputText().find("[SleepAnalysis]\nAutopage=True"), std::string::npos);
  Control<QRadioButton>("RBProgramIni")->click();
  EXPECT_EQ(OutputText().find("Autopage=True"), std::string::npos);
  EXPECT_TRUE(Prompter.Prompts.empty());
}

TEST_F(FrmMainTest, BrowseStartsAtTheEditText) {
  WriteWholeFile(Dir / "old.ini", OldProgramIni());
  Open(Dir / "start.ini");
  ChooserAnswer = Dir / "old.ini";
  Control<QPushButton>("BtnBrowsInputeFilename")->click();
  // The dialog is offered the edit's text even though no start.ini exists.
  EXPECT_EQ(ChooserStart, Dir / "start.ini");
  EXPECT_EQ(Control<QLineEdit>("EdtInputFilename")->text().toStdString(), Dir / "old.ini");
  EXPECT_TRUE(SaveEnabled());
  // Cancelled: the edit keeps its text.
  ChooserAnswer.clear();
  Control<QPushButton>("BtnBrowsInputeFilename")->click();
  EXPECT_EQ(Control<QLineEdit>("EdtInputFilename")->text().toStdString(), Dir / "old.ini");
}

TEST_F(FrmMainTest, SaveKeepsTheOldFile) {
  const std::string X = Dir / "x.ini";
  WriteWholeFile(X, OldProgramIni());
  Open(X);
  Control<QPushButton>("BtnSave")->click();
  EXPECT_EQ(ReadFileIfPresent(X), NewProgramIni());
  // The suffix follows the whole name, giving x.ini.old.
  EXPECT_EQ(ReadFileIfPresent(X + ".old"), OldProgramIni());
  EXPECT_TRUE(Prompter.Prompts.empty());
  // The window now shows the saved file, which needs nothing more.
  EXPECT_FALSE(SaveEnabled());
}

// A settings file reached through a symbolic link: the file it names gets the upgrade, the
// link stays, and the ".old" file keeps the old content.
TEST_F(FrmMainTest, SaveThroughSymbolicLink) {
  const std::string Real = Dir / "real.ini", X = Dir / "x.ini";
  WriteWholeFile(Real, OldProgramIni());
  std::filesystem::create_symlink(Real, X);
  Open(X);
  Control<QPushButton>("BtnSave")->click();
  // Putting a new file in place of the name X would turn the link into a plain file and leave
  // real.ini old.
  EXPECT_TRUE(std::filesystem::is_symlink(X));
  EXPECT_EQ(ReadFileIfPresent(Real), NewProgramIni());
  // The old content is kept beside the link, under the name that was opened, not beside real.ini.
  EXPECT_EQ(ReadFileIfPresent(X + ".old"), OldProgramIni());
  EXPECT_TRUE(Prompter.Prompts.empty());
}

TEST_F(FrmMainTest, SaveWithOldNameTakenWritesNothing) {
  const std::string X = Dir / "x.ini";
  WriteWholeFile(X, OldProgramIni());
  WriteWholeFile(X + ".old", "an earlier file");
  Open(X);
  // The answer must be ready beforehand, because the box opens during the click.
  Prompter.Answers = {mrOk};
  Control<QPushButton>("BtnSave")->click();
  EXPECT_EQ(ReadFileIfPresent(X), OldProgramIni());
  EXPECT_EQ(ReadFileIfPresent(X + ".old"), "an earlier file");
  ASSERT_EQ(Prompter.Prompts.size(), 1u);
  EXPECT_EQ(Prompter.Prompts[0].Type, TMsgDlgType::mtWarning);
  EXPECT_NE(Prompter.Prompts[0].Text.find(X + ".old"), std::string::npos) << Prompter.Prompts[0].Text;
  EXPECT_NE(Prompter.Prompts[0].Text.find("has not been saved"), std::string::npos) << Prompter.Prompts[0].Text;
}

// An upgrade that fails, or that the user upgrade refuses (a program settings file), says why
// in an error box; nothing can be saved.
TEST_F(FrmMainTest, FailingUpgradeShowsTheError) {
  struct TCase {
    const char* Name;
    std::string Text;
    const char* Kind;
    std::string Cause;
  };
  const std::vector<TCase> Cases{
      {"bad.ini", OldProgramIni(""), "RBProgramIni", "'' is not a valid boolean value"},
      {"program.ini", OldProgramIni(), "RBUserIni",
       "it is a program settings file (it holds Main/LocalINIFileName), not a user settings file"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const std::string File = Dir / C.Name;
    WriteWholeFile(File, C.Text);
    Control<QRadioButton>(C.Kind)->setChecked(true);
    // Changing the kind while the previous case's file is still in the edit can raise a box of its
    // own, so prompts are cleared after it and before Open.
    Prompter.Prompts.clear();
    Prompter.Answers = {mrOk};
    Open(File);
    ASSERT_EQ(Prompter.Prompts.size(), 1u);
    EXPECT_EQ(Prompter.Prompts[0].Type, TMsgDlgType::mtError);
    EXPECT_EQ(Prompter.Prompts[0].Text, "Cannot upgrade file \"" + File + "\": " + C.Cause);
    // The input stays visible after a failure; only the output is empty.
    EXPECT_NE(InputText().find("AutoPage="), std::string::npos);
    EXPECT_EQ(OutputText(), "");
    EXPECT_FALSE(SaveEnabled());
    EXPECT_EQ(ReadFileIfPresent(File), C.Text);
  }
}

// Old files from other systems may hold Windows-1252 bytes: shown readably, saved unchanged.
TEST_F(FrmMainTest, AnsiBytesSurviveTheSave) {
  const std::string X = Dir / "x.ini";
  // The literal is split after \xDC because b and e are hexadecimal digits and would be read as
  // part of the escape.
  WriteWholeFile(X,
                 "[DefaultDirectories]\r\nOverviewDirectory=D:\\\xDC"
                 "bersicht\r\n");
  Open(X);
  // Byte DC is U+00DC in Windows-1252, which UTF-8 writes as the two bytes C3 9C.
  EXPECT_NE(InputText().find("D:\\\xC3\x9C"
                             "bersicht"),
            std::string::npos);
  Control<QPushButton>("BtnSave")->click();
  // The key is renamed, yet its value goes back as the single byte DC. The old line kept as a
  // comment cannot match, since its key is OverviewDirectory.
  EXPECT_NE(ReadFileIfPresent(X)->find("Overview=D:\\\xDC"
                                       "bersicht\r\n"),
            std::string::npos);
}

TEST_F(FrmMainTest, BatchWindowStep) {
  struct TCase {
    const char* Name;
    std::optional<std::string> Content;
    std::string Label;
    bool ClosesAtOnce;
  };
  // Only a completed upgrade keeps its message up for the close pause; the other outcomes close
  // within the step itself.
  const std::vector<TCase> Cases{
      {"upgraded", OldProgramIni(), MsgFileUpgraded, false},
      {"current", CurrentIni, MsgFileCurrent, true},
      {"missing", {}, MsgFileDoesNotExist, true},
  };
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.Name);
    TTempFolder Folder;
    if (C.Content) WriteWholeFile(Folder / "x.ini", *C.Content);
    TFrmMainBatch Batch({true, Folder / "x.ini", TUpgradeKind::Program, ""});
    Batch.SetClosePause(50);
    Batch.show();
    EXPECT_EQ(Batch.windowTitle().toStdString(), FrmMainBatchCaption);
    // Read before any event is processed, so the step cannot have run yet.
    EXPECT_EQ(Batch.findChild<QLabel*>("LblMessage")->text().toStdString(), MsgCheckingVersion);
    // The step waits for the first idle moment.
    QCoreApplication::processEvents();
    // The label can still be read after the window has closed, because Batch lives until the end
    // of the round.
    EXPECT_EQ(Batch.findChild<QLabel*>("LblMessage")->text().toStdString(), C.Label);
    EXPECT_EQ(Batch.isVisible(), !C.ClosesAtOnce);
    // Events must be processed for the pause to end. The sleeps bound the wait at about 100 x 5
    // ms, half a second, plus event time, and the loop ends as soon as the window closes.
    for (int I = 0; I < 100 && Batch.isVisible(); ++I) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
      ::usleep(5000);
    }
    EXPECT_FALSE(Batch.isVisible());
  }
}

}  // namespace
}  // namespace quorvel::configmigrator::test

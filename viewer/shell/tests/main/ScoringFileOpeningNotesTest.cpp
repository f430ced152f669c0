// The scoring file is opened for writing when scoring starts; what that opening met (a save
// that a crash interrupted, rolled back; a file at its journal's name that is no journal, kept)
// reaches the scorer in the result window of opening and the log, whether the file was opened
// by the login or was already open read-only.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "InterruptedSave.h"
#include "MainWindowTestSupport.h"
#include "ShellTestSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/FileStream.h"
#include "foundation/HPDateTime.h"
#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/RollbackJournal.h"
#include "testkit/FileBytes.h"
#include "testkit/ScopedEnvironment.h"
#include "testkit/TempFolder.h"
#include "testkit/log/LogCapture.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"
#include "viewer/shell/scoring/FrmEnterScorerUsername.h"
#include "viewer/shell/scoring/UserAnnotationList.h"

namespace quorvel {
namespace {

namespace fs = std::filesystem;
using testsupport::EdfBuilder;
using testsupport::EdfFormat;
using testsupport::EdfSignal;

class ScoringFileOpeningNotes : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(test::CreateScoringSettings(Env, Tree));
    Window = std::make_unique<test::TQuietFullMain>();
    // The result windows of opening are kept with their details; every dialog is cancelled.
    Window->ExecDialog = [this](QDialog& D) {
      if (auto* Memo = D.findChild<QPlainTextEdit*>("MemoDetails"))
        Shown.push_back(D.objectName().toStdString() + "\n" + Memo->toPlainText().toStdString());
      return int(QDialog::Rejected);
    };
    Window->ShowLogin = test::LoginAs("jd");
    Window->LayoutRestoreClock = [] { return 0.0; };
    test::CreateShown(*Window);
  }
  void TearDown() override {
    SetDiskHook(nullptr);
    Window.reset();
    UninstallUnicodeHintWindow();
    FreeSettings();
    Env.Restore();
  }

  // A 20-minute night with an EEG signal and its scoring file of jd with stage 2 in the first
  // epoch, the scoring file carrying the journal of an interrupted save (with Interrupted).
  void WriteNightAndScoring(bool Interrupted = true) {
    EdfBuilder Night;
    Night.Format(EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0).RecordDuration(1);
    Night.Records(1200);
    Night.AddSignal(EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(8).Values(
        [](double T) { return 50 * std::sin(T); }));
    Night.AddAnnotationSignal();
    Night.WriteTo(NightPath());
    EdfBuilder Scoring;
    Scoring.Format(EdfFormat::EdfPlusC).Patient("P1 M 01-JAN-1970 Test").Start(2024, 3, 1, 22, 0, 0);
    Scoring.RecordDuration(30).Records(40).AddAnnotationSignal(256);
    Scoring.Annotate(0, "Sleep stage 2", 30);
    Scoring.WriteTo(ScoringPath());
    Before = testsupport::ReadWholeFile(ScoringPath());
    if (!Interrupted) return;
    ASSERT_TRUE(test::LeaveInterruptedSave(ScoringPath(), "Sleep stage 3", 30, 90));
    ASSERT_TRUE(fs::exists(RollbackJournalPath(ScoringPath())));
    ASSERT_NE(testsupport::ReadWholeFile(ScoringPath()), Before);
  }
  // Scoring starts over the night; OpenedBefore: the scoring file was opened read-only with
  // the night first. The scorer's file is open for writing then.
  void StartScoring(bool OpenedBefore) {
    std::vector<std::string> Names{NightPath()};
    if (OpenedBefore) Names.push_back(ScoringPath());
    ASSERT_TRUE(Window->AddFiles(Names, false));
    ASSERT_EQ(Window->FilesList()->Count(), OpenedBefore ? 2 : 1);
    Window->Container()->AddSignal(0, "0:(+0)", -1, 0);
    Window->UpdateMenus();
    Shown.clear();
    Window->StartManualScoring();
    ASSERT_EQ(Window->ManualAnalysisMode(), 1);
    ASSERT_NE(Window->ScoringFile(), nullptr);
    EXPECT_EQ(Window->ScoringFile()->FileName(), ScoringPath());
    EXPECT_FALSE(Window->ScoringFile()->ReadOnly());
  }
  // Scoring starts with a file that is no journal at the scoring file's journal name (made by
  // Make): the login opens the scoring file, leaves that file as it is and names it once in the
  // result window of opening and in the log. A stage is then not saved while that file stands
  // there (the autosave says why, in the same words), and is once it has gone.
  void ExpectForeignJournalNamed(bool OpenedBefore, const std::function<void(const std::string& Journal)>& Make) {
    WriteNightAndScoring(false);
    const std::string Journal = RollbackJournalPath(ScoringPath());
    Make(Journal);
    const auto Listing = testsupport::FolderListing(Tree / "scores");
    StartScoring(OpenedBefore);
    EXPECT_EQ(testsupport::FolderListing(Tree / "scores"), Listing);
    const std::string Named = ScoringPath() + ": \"" + Journal +
                              "\" is not a rollback journal of Quorvel: it was left as it is, and \"" + ScoringPath() +
                              "\" cannot be saved while that file takes the name of its rollback journal: move that "
                              "file away or rename it before saving";
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].rfind("FrmAddFilesResult\n", 0), 0u) << Shown[0];
    EXPECT_NE(Shown[0].find("Notes on opening\n- " + Named), std::string::npos) << Shown[0];
    EXPECT_TRUE(Log.Contains("Opening " + Named));

    const IHPDateTime Start = Window->FilesList()->GetStartTime();
    Window->Container()->SetTimeWindowPeriod(0, CopyHPDateTimePlusSeconds(Start, 30),
                                             CopyHPDateTimePlusSeconds(Start, 60));
    TUserAnnotationListItem Stage;
    Stage.ActionId = 3;
    Stage.ListKind = ualtTemporary;
    Window->ApplyUserAnnotation(&Stage);
    ASSERT_TRUE(Window->ScoringFile()->Annotations().IsModified());
    Prompts.Answers = {mrOk, mrCancel};
    Window->AutoSaveTimerTick();
    ASSERT_EQ(Prompts.Prompts.size(), 2u);
    EXPECT_EQ(Prompts.Prompts[0].Text,
              "There was an error while saving the manual analysis file\r\n\r\nSaving the "
              "annotations failed: " +
                  JournalNameTakenBy(ScoringPath()));
    EXPECT_EQ(testsupport::FolderListing(Tree / "scores"), Listing);
    fs::remove(Journal);
    Prompts.Prompts.clear();
    Window->StopManualAnalysis();
    EXPECT_TRUE(Prompts.Prompts.empty());
    EXPECT_NE(testsupport::ReadWholeFile(ScoringPath()), Before);
  }
  // Scoring starts over the night; OpenedBefore: the scoring file was opened read-only with
  // the night first. The save is rolled back, said once in the result window of opening
  // (the note in its details) and logged.
  void ExpectRolledBackSaveShown(bool OpenedBefore) {
    WriteNightAndScoring();
    StartScoring(OpenedBefore);
    EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Before);
    EXPECT_FALSE(fs::exists(RollbackJournalPath(ScoringPath())));
    const std::string RolledBack =
        ScoringPath() + ": An interrupted save of \"" + ScoringPath() + "\" was rolled back: the file is as it was";
    ASSERT_EQ(Shown.size(), 1u);
    EXPECT_EQ(Shown[0].rfind("FrmAddFilesResult\n", 0), 0u) << Shown[0];
    EXPECT_NE(Shown[0].find("Notes on opening\n- " + RolledBack), std::string::npos) << Shown[0];
    EXPECT_TRUE(Log.Contains("Opening " + RolledBack));
  }

  std::string NightPath() const { return Tree / "PSG01.edf"; }
  std::string ScoringPath() const { return Tree / "scores/PSG01_jd.edf"; }

  test::TTree Tree;
  testsupport::TScopedEnvironment Env;
  TScriptedPrompter Prompts;
  TScopedPrompter PrompterScope{Prompts};
  testsupport::TLogCapture Log;
  std::unique_ptr<test::TQuietFullMain> Window;
  std::vector<std::string> Shown;  // the result windows of opening: name, then details
  std::string Before;              // the scoring file before the interrupted save
};

TEST_F(ScoringFileOpeningNotes, ARolledBackSaveIsShownWhenTheLoginOpensTheFile) { ExpectRolledBackSaveShown(false); }

TEST_F(ScoringFileOpeningNotes, ARolledBackSaveIsShownWhenTheLoginReopensTheFileForWriting) {
  ExpectRolledBackSaveShown(true);
}

TEST_F(ScoringFileOpeningNotes, AUsersFileAtTheJournalsNameIsKeptAndNamedWhenTheLoginOpensTheFile) {
  ExpectForeignJournalNamed(false,
                            [](const std::string& Journal) { testsupport::WriteWholeFile(Journal, "my notes"); });
}

TEST_F(ScoringFileOpeningNotes, ALinkAtTheJournalsNameIsKeptAndNamedWhenTheLoginReopensTheFileForWriting) {
  ExpectForeignJournalNamed(
      true, [this](const std::string& Journal) { fs::create_symlink(Tree.File("scores/notes.txt"), Journal); });
}

}  // namespace
}  // namespace quorvel

// A scoring file that another program deletes or replaces while it is scored: saving it fails
// and says why, the failed-save question comes at the autosave and when the window is closed,
// and each answer keeps the work, written from memory (Save As..., which makes the copy the
// scoring file, also after a restart, or Retry writing the file again); after Cancel the
// autosave goes on trying without a box.
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "FullVersionTestSupport.h"
#include "foundation/Prompter.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/edf/RollbackJournal.h"
#include "testkit/FileBytes.h"
#include "viewer/display/export/FrmExportConsensusHypnogram.h"

namespace quorvel::fullversiontest {
namespace {

class ScoringFileGone : public FullVersionWindowTest {
 protected:
  // Scores three epochs, saves them, then two more that stay unsaved.
  void ScoreFiveEpochs() {
    OpenNight();
    Score();
    for (int32_t Stage = 1; Stage <= 3; ++Stage) this->Stage(Stage);
    ASSERT_TRUE(Window->AutoSaveScoringFile());
    this->Stage(2);
    this->Stage(0);
    ASSERT_TRUE(Window->ScoringFile()->Annotations().IsModified());
  }
  static std::vector<std::string> Epochs() {
    return {"Sleep stage 1 0+30", "Sleep stage 2 30+30", "Sleep stage 3 60+30", "Sleep stage 2 90+30",
            "Sleep stage W 120+30"};
  }
  std::vector<std::string> RecoveryCopies() const {
    std::vector<std::string> Copies;
    std::error_code Ec;
    for (const auto& Entry : fs::directory_iterator(Tree / "state/Quorvel/Recovery", Ec))
      Copies.push_back(Entry.path().string());
    return Copies;
  }
  // File > Exit; whether the window closed.
  bool Exit() {
    Window->Container()->UndoRedoList().Modified = false;
    Window->show();
    Window->Action("MenuItem_Exit")->trigger();
    return !Window->isVisible();
  }
  std::string FailedSaveText(const std::string& Cause) const {
    return "There was an error while saving the manual analysis file\r\n\r\nSaving the annotations failed: \"" +
           ScoringPath() + "\" " + Cause;
  }
  // Another program changes the scoring file in place (a byte of its header) while a stage waits unsaved; with
  // SavedFirst the session saved the file before (its record is in memory), else not (it is read from the file).
  // The autosave, which finds the change, and Stop after it say that alone; Save As... at Stop keeps the work, and
  // the file stays as that program left it.
  void ExpectAChangedFileSaidOnce(bool SavedFirst) {
    OpenNight();
    Score();
    Stage(1);
    if (SavedFirst) {
      ASSERT_TRUE(Window->AutoSaveScoringFile());
      Stage(2);
    }
    const std::vector<std::string> Work = ListAnnotations(Window->ScoringFile()->Annotations());
    std::string Other = testsupport::ReadWholeFile(ScoringPath());
    Other[8] = Other[8] == 'Y' ? 'Z' : 'Y';
    testsupport::RewriteInPlace(ScoringPath(), Other, true);
    const std::string Copy = Tree / "rescued.edf";
    Window->ChooseFiles = [&Copy](const TFileDialogRequest&, std::vector<std::string>& Chosen) {
      Chosen = {Copy};
      return true;
    };
    Prompts.Answers = {mrOk, mrCancel};
    Window->AutoSaveTimerTick();
    Prompts.Answers = {mrOk, mrYes};
    Window->StopManualAnalysis();
    ASSERT_EQ(Prompts.Prompts.size(), 4u) << PromptTexts();
    for (size_t I : {size_t{0}, size_t{2}}) {
      EXPECT_EQ(Prompts.Prompts[I].Text, FailedSaveText("was changed by another program while it was open"));
      EXPECT_EQ(Prompts.Prompts[I + 1].Caption, "Manual analysis not saved");
    }
    EXPECT_EQ(Window->ManualAnalysisMode(), 0);
    EXPECT_EQ(FileAnnotations(Copy), Work);
    EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Other);
  }
};

// Deleted from a shell while scoring: Exit no longer quits at once. The error names the cause,
// the question follows, and Save As... writes a complete copy from memory that becomes the
// scoring file: the window then goes without another box, no recovery copy is needed, and
// nothing is written where the file was.
TEST_F(ScoringFileGone, ExitAfterTheFileWasDeletedAsksAndSaveAsEndsIt) {
  ScoreFiveEpochs();
  fs::remove(ScoringPath());
  const std::string Copy = Tree / "rescued/PSG01_jd.edf";
  fs::create_directories(Tree / "rescued");
  std::vector<TFileDialogRequest> Requests;
  Window->ChooseFiles = [&](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
    Requests.push_back(R);
    Chosen = {Copy};
    return true;
  };
  Prompts.Answers = {mrOk, mrYes};
  EXPECT_TRUE(Exit());
  ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[0].Caption, "Error saving manual analysis");
  EXPECT_EQ(Prompts.Prompts[0].Text,
            FailedSaveText("was deleted or moved by another program while it was open (No such file or directory)"));
  EXPECT_EQ(Prompts.Prompts[1].Caption, "Manual analysis not saved");
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(FileAnnotations(Copy), Epochs());

  Prompts.Prompts.clear();
  Window.reset();
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  EXPECT_TRUE(RecoveryCopies().empty());
  EXPECT_EQ(FileAnnotations(Copy), Epochs());
  EXPECT_FALSE(fs::exists(ScoringPath()));
  EXPECT_FALSE(fs::exists(RollbackJournalPath(ScoringPath())));
}

// Save As... at the question of File > Exit goes on with the exit, with the screen's layout changed since it was
// opened (the scoring rows) and whatever name the copy takes: the window closes after the copy is written.
TEST_F(ScoringFileGone, SaveAsAtTheExitQuestionGoesOnWithTheExit) {
  for (const std::string Name : {"rescued/PSG01_jd.edf", "rescued.edf"}) {
    SCOPED_TRACE(Name);
    NewWindow();
    fs::remove_all(Tree / "scores");
    fs::remove_all(Tree / "rescued");
    fs::remove(Tree / "rescued.edf");
    ScoreFiveEpochs();
    fs::remove(ScoringPath());
    const std::string Copy = Tree / Name;
    fs::create_directories(Tree / "rescued");
    Window->ChooseFiles = [&](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
      if (R.ObjectName != "DlgSaveScoringCopy") return false;
      Chosen = {Copy};
      return true;
    };
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk, mrYes};
    Window->show();
    Window->Action("MenuItem_Exit")->trigger();
    EXPECT_FALSE(Window->isVisible()) << PromptTexts();
    EXPECT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
    EXPECT_EQ(FileAnnotations(Copy), Epochs());
  }
}

// After Save As... the copy is the scorer's file from then on: a new login opens it, stages and
// autosave go into it, and so after the files were closed and the recording opened again. The
// name the file had is never written again.
TEST_F(ScoringFileGone, TheFileSavedAsIsTheScoringFileFromThenOn) {
  ScoreFiveEpochs();
  fs::remove(ScoringPath());
  const std::string Copy = Tree / "rescued.edf";
  Window->ChooseFiles = [&](const TFileDialogRequest&, std::vector<std::string>& Chosen) {
    Chosen = {Copy};
    return true;
  };
  Prompts.Answers = {mrOk, mrYes};
  Window->StopManualAnalysis();
  EXPECT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  EXPECT_EQ(FileAnnotations(Copy), Epochs());

  std::vector<std::string> Expected = Epochs();
  for (const int Round : {1, 2}) {
    SCOPED_TRACE(Round == 1 ? "a new login" : "the recording opened again");
    if (Round == 2) {
      ASSERT_TRUE(Window->CloseAllFiles());
      OpenNight();
    }
    Prompts.Prompts.clear();
    Score();
    EXPECT_EQ(Window->ScoringFileName(), Copy);
    ASSERT_NE(Window->ScoringFile(), nullptr);
    EXPECT_EQ(Window->ScoringFile()->FileName(), Copy);
    const int32_t Epoch = 4 + Round;
    Window->Container()->SetTimeWindowPeriod(0, At(30 * Epoch), At(30 * Epoch + 30));
    Stage(Round);
    Expected.push_back("Sleep stage " + std::to_string(Round) + " " + std::to_string(30 * Epoch) + "+30");
    EXPECT_TRUE(Window->AutoSaveScoringFile());
    EXPECT_EQ(FileAnnotations(Copy), Expected);
    Window->StopManualAnalysis();
    EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
    EXPECT_FALSE(fs::exists(ScoringPath()));
  }
  Window.reset();
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  EXPECT_TRUE(RecoveryCopies().empty());
  EXPECT_FALSE(fs::exists(ScoringPath()));
  EXPECT_FALSE(fs::exists(RollbackJournalPath(ScoringPath())));
}

// The autosave of a deleted file asks what Stop asks: the cause, then Retry, Save As... and
// Cancel. Cancel scores on, and the timer says nothing more until there is new work (Stop still
// asks); Save As... then makes the copy the scoring file, which the next autosave writes.
TEST_F(ScoringFileGone, AFailedAutosaveAsksOncePerWorkAndSaveAsScoresOnInTheCopy) {
  ScoreFiveEpochs();
  fs::remove(ScoringPath());
  const auto ExpectQuestion = [this] {
    ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
    EXPECT_EQ(Prompts.Prompts[0].Caption, "Error saving manual analysis");
    EXPECT_EQ(Prompts.Prompts[0].Text,
              FailedSaveText("was deleted or moved by another program while it was open (No such file or directory)"));
    EXPECT_EQ(Prompts.Prompts[0].Buttons, mbOK);
    EXPECT_EQ(Prompts.Prompts[1].Caption, "Manual analysis not saved");
    EXPECT_EQ(Prompts.Prompts[1].Text,
              "The manual analysis has NOT been saved.\r\n\r\nRetry saves it again, Save As... saves it under a name "
              "you choose and scores on in that file, Cancel keeps the file open with your changes.");
    EXPECT_EQ(Prompts.Prompts[1].Buttons, mbRetry | mbYes | mbCancel);
    EXPECT_EQ(Prompts.Prompts[1].DefaultButton, mbRetry);
    EXPECT_EQ(Prompts.Prompts[1].ButtonCaptions,
              (std::vector<std::pair<TMsgDlgButtons, std::string>>{{mbYes, "Save As..."}}));
  };
  Prompts.Answers = {mrOk, mrCancel};
  Window->AutoSaveTimerTick();
  ExpectQuestion();
  EXPECT_FALSE(Window->AutoSavePending());
  EXPECT_EQ(Window->ManualAnalysisMode(), 1);
  EXPECT_TRUE(Window->AutoSaveTimer()->isActive());
  // The same work: the next ticks keep still.
  Prompts.Prompts.clear();
  Window->AutoSaveTimerTick();
  Window->AutoSaveTimerTick();
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  // Stop asks all the same; Cancel there scores on too.
  Prompts.Answers = {mrOk, mrCancel};
  Window->StopManualAnalysis();
  ExpectQuestion();
  EXPECT_EQ(Window->ManualAnalysisMode(), 1);

  // New work: the autosave asks again, and Save As... goes on in the copy.
  const std::string Copy = Tree / "rescued/PSG01_jd.edf";
  fs::create_directories(Tree / "rescued");
  std::vector<TFileDialogRequest> Requests;
  Window->ChooseFiles = [&](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
    Requests.push_back(R);
    Chosen = {Copy};
    return true;
  };
  std::vector<std::string> Expected = Epochs();
  Window->Container()->SetTimeWindowPeriod(0, At(150), At(180));
  Stage(3);
  Expected.push_back("Sleep stage 3 150+30");
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrYes};
  Window->AutoSaveTimerTick();
  ExpectQuestion();
  ASSERT_EQ(Requests.size(), 1u);
  EXPECT_EQ(Requests[0].ObjectName, "DlgSaveScoringCopy");
  EXPECT_EQ(FileAnnotations(Copy), Expected);
  ASSERT_NE(Window->ScoringFile(), nullptr);
  EXPECT_EQ(Window->ScoringFile()->FileName(), Copy);
  EXPECT_EQ(Window->ManualAnalysisMode(), 1);

  Window->Container()->SetTimeWindowPeriod(0, At(180), At(210));
  Stage(4);
  Expected.push_back("Sleep stage 4 180+30");
  Prompts.Prompts.clear();
  Window->AutoSaveTimerTick();
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  EXPECT_EQ(FileAnnotations(Copy), Expected);
  Window->StopManualAnalysis();
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  EXPECT_TRUE(RecoveryCopies().empty());
  EXPECT_FALSE(fs::exists(ScoringPath()));
}

// After Cancel at a failed autosave the timer still saves at every interval, without a box: a
// disk that fails stays quiet, and one that comes back is written at the next interval.
TEST_F(ScoringFileGone, AfterCancelTheAutosaveTriesQuietlyUntilTheDiskComesBack) {
  ScoreFiveEpochs();
  FailWrites();
  Prompts.Answers = {mrOk, mrCancel};
  Window->AutoSaveTimerTick();
  ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts[1].Caption, "Manual analysis not saved");
  Prompts.Prompts.clear();
  Window->AutoSaveTimerTick();
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());

  SetDiskHook(nullptr);
  Window->AutoSaveTimerTick();
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  EXPECT_FALSE(Window->ScoringFile()->Annotations().IsModified());
  EXPECT_EQ(FileAnnotations(ScoringPath()), Epochs());
  EXPECT_TRUE(Window->AutoSaveTimer()->isActive());
  Window->StopManualAnalysis();
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
}

// Save As... proposes the scorer's own file name, also for a copy saved under another name
// before; kept in another folder, that copy is found by the login of a new start over the
// recording and the copy, and scoring goes on in it: no empty file is made at the old place.
TEST_F(ScoringFileGone, AfterARestartTheLoginScoresOnInTheCopySavedAs) {
  ScoreFiveEpochs();
  std::vector<std::string> Proposed;
  std::string Copy = Tree / "rescued.edf";
  Window->ChooseFiles = [&](const TFileDialogRequest& R, std::vector<std::string>& Chosen) {
    Proposed.push_back(R.ProposedName);
    Chosen = {Copy};
    return true;
  };
  fs::remove(ScoringPath());
  Prompts.Answers = {mrOk, mrYes};
  Window->StopManualAnalysis();
  ASSERT_EQ(FileAnnotations(Copy), Epochs()) << PromptTexts();
  // The copy of its own name goes too; Save As... proposes the scorer's name for it.
  Score();
  ASSERT_EQ(Window->ScoringFileName(), Copy);
  fs::remove(Copy);
  fs::create_directories(Tree / "rescued");
  Copy = Tree / "rescued/PSG01_jd.edf";
  Window->Container()->SetTimeWindowPeriod(0, At(150), At(180));
  Stage(3);
  std::vector<std::string> Expected = Epochs();
  Expected.push_back("Sleep stage 3 150+30");
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrYes};
  Window->StopManualAnalysis();
  EXPECT_EQ(Proposed, (std::vector<std::string>{"PSG01_jd.edf", "PSG01_jd.edf"}));
  ASSERT_EQ(FileAnnotations(Copy), Expected) << PromptTexts();

  NewWindow();
  std::vector<std::string> Names{Tree / "PSG01.edf", Copy};
  ASSERT_TRUE(Window->AddFiles(Names, false));
  Window->Container()->AddSignal(0, "0:(+0)", -1, 0);
  Window->Container()->SetTimeWindowPeriod(0, At(180), At(210));
  Prompts.Prompts.clear();
  Prompts.InputPrompts.clear();
  Score();
  EXPECT_EQ(Window->ScoringFileName(), Copy);
  EXPECT_TRUE(Prompts.InputPrompts.empty());
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  Stage(4);
  Expected.push_back("Sleep stage 4 180+30");
  EXPECT_TRUE(Window->AutoSaveScoringFile());
  EXPECT_EQ(FileAnnotations(Copy), Expected);
  EXPECT_FALSE(fs::exists(ScoringPath()));
}

// After Save As... under a name of its own, the open files share no name: the next scorer is
// asked for the base name with the one in use proposed and told what it is for, and the
// consensus of both scorers is proposed the name it had before.
TEST_F(ScoringFileGone, AfterSaveAsToAnotherNameTheBaseNameInUseIsProposed) {
  ScoreFiveEpochs();
  fs::remove(ScoringPath());
  const std::string Copy = Tree / "rescued.edf";
  Window->ChooseFiles = [&](const TFileDialogRequest&, std::vector<std::string>& Chosen) {
    Chosen = {Copy};
    return true;
  };
  Prompts.Answers = {mrOk, mrYes};
  Window->StopManualAnalysis();
  ASSERT_EQ(Window->ManualAnalysisMode(), 0) << PromptTexts();
  ASSERT_EQ(Window->DefaultLayoutName(), "");

  TManualAnalysisUserList Users;
  Users.SetSettingsStore(&GetSettings());
  Users.Load(slProgram);
  TManualAnalysisUser& Ab = Users.GetUser(Users.Add("ab"));
  Ab.SetPassword(TManualAnalysisUser::PasswordDigest("pw"));
  Ab.SetFileExt("ab");
  ASSERT_TRUE(Users.Save(slProgram));
  Window->ScorerList().Load(slProgram);
  Window->ShowLogin = test::LoginAs("ab");
  TPresetNotingPrompter Noting(Prompts);
  const TScopedPrompter NotingScope(Noting);
  Prompts.Prompts.clear();
  Prompts.InputAnswers = {{true, "PSG01"}};
  Score();
  ASSERT_EQ(Prompts.InputPrompts.size(), 1u);
  EXPECT_EQ(Prompts.InputPrompts[0].Caption, "Enter (unique) Manual Analysis Base Filename");
  EXPECT_EQ(Prompts.InputPrompts[0].Text,
            "Please enter a basefilename\r\nThe manual analysis file of ab is named after it: basefilename_ab.edf");
  EXPECT_EQ(Noting.Presets, std::vector<std::string>{"PSG01"});
  EXPECT_EQ(Window->ScoringFileName(), Tree / "scores/PSG01_ab.edf");
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();

  // The consensus of jd's copy and ab's file: named after the night, ready to calculate.
  Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
  Stage(1);
  Window->Container()->SetTimeWindowPeriod(0, At(0), At(30));
  std::string Proposed;
  bool CanCalculate = false;
  std::string Period;
  OnDialog = [&](QDialog& D) {
    if (auto* C = dynamic_cast<TFrmExportConsensusHypnogram*>(&D)) {
      Proposed = C->GetExportFileName();
      CanCalculate = C->BtnCalculate->isEnabled();
      Period = C->Label9->text().toStdString();
    }
    return int(QDialog::Rejected);
  };
  Window->MenuItem_ActiveTimeWindowConsensusHypnogramClick();
  EXPECT_EQ(fs::path(Proposed).filename(), "PSG01_consensus.edf") << Proposed;
  EXPECT_TRUE(CanCalculate) << Period;
}

// Retry writes the deleted file again, whole, and the window goes without more; Cancel before
// it keeps scoring on with the work.
TEST_F(ScoringFileGone, RetryWritesADeletedFileAgain) {
  ScoreFiveEpochs();
  fs::remove(ScoringPath());
  Prompts.Answers = {mrOk, mrCancel};
  EXPECT_FALSE(Exit());
  EXPECT_EQ(Window->ManualAnalysisMode(), 1);
  EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
  EXPECT_FALSE(fs::exists(ScoringPath()));

  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrRetry};
  EXPECT_TRUE(Exit()) << PromptTexts();
  EXPECT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
  EXPECT_EQ(FileAnnotations(ScoringPath()), Epochs());
  ASSERT_NE(Window->ScoringFile(), nullptr);
  EXPECT_TRUE(Window->ScoringFile()->LeftItsName().empty());
  EXPECT_FALSE(Window->ScoringFile()->Annotations().IsModified());
  Prompts.Prompts.clear();
  Window.reset();
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  EXPECT_TRUE(RecoveryCopies().empty());
  EXPECT_EQ(FileAnnotations(ScoringPath()), Epochs());
}

// A file at the rollback journal's name holds Retry back as it holds every save: nothing is written at the deleted
// file's name, the user's file stays, and once it is moved away Retry writes the file again.
TEST_F(ScoringFileGone, RetryWaitsForTheJournalsNameAsEverySaveDoes) {
  ScoreFiveEpochs();
  fs::remove(ScoringPath());
  const std::string Journal = RollbackJournalPath(ScoringPath());
  testsupport::WriteWholeFile(Journal, "my notes");
  Prompts.Answers = {mrOk, mrRetry, mrOk, mrOk, mrCancel};
  EXPECT_FALSE(Exit());
  const std::string Refusal = "The manual analysis file " + ScoringPath() + " could not be written again:\r\n\r\n" +
                              JournalNameTakenBy(ScoringPath());
  EXPECT_TRUE(std::any_of(Prompts.Prompts.begin(), Prompts.Prompts.end(), [&Refusal](const auto& P) {
    return P.Text == Refusal;
  })) << PromptTexts();
  EXPECT_FALSE(fs::exists(ScoringPath()));
  EXPECT_EQ(testsupport::ReadWholeFile(Journal), "my notes");
  EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());

  fs::remove(Journal);
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrRetry};
  EXPECT_TRUE(Exit()) << PromptTexts();
  EXPECT_EQ(FileAnnotations(ScoringPath()), Epochs());
}

TEST_F(ScoringFileGone, AFileChangedByAnotherProgramBeforeTheFirstSaveIsSaidOnce) { ExpectAChangedFileSaidOnce(false); }

TEST_F(ScoringFileGone, AFileChangedByAnotherProgramAfterASaveIsSaidOnce) { ExpectAChangedFileSaidOnce(true); }

// Another file put in its place is never written over: Retry fails again with the cause, and
// Save As... makes the copy the scoring file, so Stop needs no recovery copy and a new login
// opens the copy, never the other file.
TEST_F(ScoringFileGone, AFileReplacedByAnotherIsNeverWrittenOver) {
  ScoreFiveEpochs();
  fs::remove(ScoringPath());
  WriteNight("scores/PSG01_jd.edf", 1, 0, {{5, "someone else's", 1}});
  const std::string Other = testsupport::ReadWholeFile(ScoringPath());
  const std::string Copy = Tree / "rescued.edf";
  Window->ChooseFiles = [&](const TFileDialogRequest&, std::vector<std::string>& Chosen) {
    Chosen = {Copy};
    return true;
  };
  Prompts.Answers = {mrOk, mrRetry, mrOk, mrYes};
  Window->StopManualAnalysis();
  ASSERT_EQ(Prompts.Prompts.size(), 4u) << PromptTexts();
  for (size_t I : {size_t{0}, size_t{2}})
    EXPECT_EQ(Prompts.Prompts[I].Text, FailedSaveText("was replaced by another file while it was open"));
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Other);
  EXPECT_EQ(FileAnnotations(Copy), Epochs());
  EXPECT_TRUE(RecoveryCopies().empty());
  Prompts.Prompts.clear();
  Score();
  EXPECT_EQ(Window->ScoringFile()->FileName(), Copy);
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  Window.reset();
  EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Other);
  EXPECT_EQ(FileAnnotations(Copy), Epochs());
}

}  // namespace
}  // namespace quorvel::fullversiontest

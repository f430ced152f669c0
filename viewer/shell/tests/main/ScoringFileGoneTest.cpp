// A scoring file that another program deletes or replaces while it is scored: saving it fails
// and says why, the failed-save question comes when the window is closed, and each answer keeps
// the work, written from memory (Save As..., which makes the copy the scoring file, or Retry
// writing the file again).
#include <gtest/gtest.h>

#include <QAction>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FullVersionTestSupport.h"
#include "recording/edf/RollbackJournal.h"
#include "testkit/FileBytes.h"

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

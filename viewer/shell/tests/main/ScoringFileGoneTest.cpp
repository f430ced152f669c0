// A scoring file that another program deletes or replaces while it is scored: saving it fails
// and says why, the failed-save question comes when the window is closed, and each answer keeps
// the work, written from memory (Save As..., the recovery copy, Retry writing the file again).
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
// the question follows; Save As... writes a complete copy from memory, and the recovery copy
// that the window's end leaves holds every epoch too. Nothing is written where the file was.
TEST_F(ScoringFileGone, ExitAfterTheFileWasDeletedAsksAndEveryCopyHoldsEveryEpoch) {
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

  // The window's end cannot save either: the recovery copy, said once.
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrOk};
  Window.reset();
  const std::vector<std::string> Copies = RecoveryCopies();
  ASSERT_EQ(Copies.size(), 1u) << PromptTexts();
  EXPECT_EQ(FileAnnotations(Copies[0]), Epochs());
  ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
  EXPECT_NE(Prompts.Prompts[1].Text.find("A copy is in " + Copies[0]), std::string::npos) << PromptTexts();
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
// Stop after Save As... leaves that file as it is while the work is kept in the copies.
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
  Prompts.Answers = {mrOk, mrRetry, mrOk, mrYes, mrOk, mrOk};
  Window->StopManualAnalysis();
  ASSERT_GE(Prompts.Prompts.size(), 4u) << PromptTexts();
  for (size_t I : {size_t{0}, size_t{2}})
    EXPECT_EQ(Prompts.Prompts[I].Text, FailedSaveText("was replaced by another file while it was open"));
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Other);
  EXPECT_EQ(FileAnnotations(Copy), Epochs());
  const std::vector<std::string> Copies = RecoveryCopies();
  ASSERT_EQ(Copies.size(), 1u) << PromptTexts();
  EXPECT_EQ(FileAnnotations(Copies[0]), Epochs());
  // A new login does not open the work over the other file: it says why.
  Prompts.Prompts.clear();
  Prompts.Answers = {mrOk, mrOk, mrOk};
  Window->StartManualScoring();
  EXPECT_EQ(Window->ManualAnalysisMode(), 0);
  const auto Refused = std::find_if(Prompts.Prompts.begin(), Prompts.Prompts.end(), [](const TPrompt& P) {
    return P.Text.rfind("Unable to set manual analysis mode.", 0) == 0 &&
           P.Text.find("was replaced by another file while it was open") != std::string::npos;
  });
  EXPECT_NE(Refused, Prompts.Prompts.end()) << PromptTexts();
  Prompts.Answers = {mrOk, mrOk, mrOk};
  Window.reset();
  EXPECT_EQ(testsupport::ReadWholeFile(ScoringPath()), Other);
}

}  // namespace
}  // namespace quorvel::fullversiontest

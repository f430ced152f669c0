// What keeps the full window's scoring safe while other things happen: the save check before a
// history step or a template would close the scoring file (Cancel changes nothing, Retry goes
// on saved), autosave ticks that wait through a page load and a drag and then save once, and
// the way a key takes through the palette to the screen.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "FullVersionTestSupport.h"
#include "viewer/display/panels/QVCustomFilePanel.h"

namespace quorvel::fullversiontest {
namespace {

class FullVersionGuardsTest : public FullVersionWindowTest {
 protected:
  // The history entry that stands for the screen before scoring began.
  int32_t BeforeScoringState() const {
    const TCustomUndoRedoList& History = Window->Container()->UndoRedoList();
    for (int32_t I = History.Count() - 1; I >= 0; --I)
      if (History.GetItem(I).Text == "Set sleep analysis layout") return I;
    return -1;
  }
  // Counts the file syncs from now on: each save ends in the same number of them.
  std::shared_ptr<int> CountSyncs() {
    auto Syncs = std::make_shared<int>(0);
    SetDiskHook([Syncs](const TDiskCall& Call) -> int64_t {
      if (Call.Operation == TDiskOperation::Sync) ++*Syncs;
      return PerformDiskCall(Call);
    });
    return Syncs;
  }
  void WaitWhile(const std::function<bool()>& Condition) {
    for (int I = 0; I < 80 && Condition(); ++I) QTest::qWait(25);
  }
  // The syncs of one save of a stage (the window then pages on).
  int SyncsOfOneSave() {
    Stage(7);
    const auto Syncs = CountSyncs();
    EXPECT_TRUE(Window->AutoSaveScoringFile());
    SetDiskHook(nullptr);
    return *Syncs;
  }
};

TEST_F(FullVersionGuardsTest, AFailedSaveRefusesAHistoryStepOrTemplateThatClosesTheScoringFile) {
  OpenNight();
  const std::string Template = Tree / "screen.xml";
  TErrorMessage Errors;
  ASSERT_TRUE(Window->Container()->SaveLayout(Template, Errors)) << Errors.GetText();
  struct TCommand {
    const char* Name;
    std::function<void()> Run;
  };
  const std::vector<TCommand> Commands{
      {"undo to before scoring", [this] { Window->Container()->GoToState(BeforeScoringState()); }},
      {"apply a template", [&] { Window->ApplyLayoutTemplate(Template); }},
      {"open a template", [&] { Window->OpenLayoutTemplate(Template); }},
  };
  int32_t StageAction = 1;
  for (const TCommand& C : Commands) {
    SCOPED_TRACE(C.Name);
    if (Window->ManualAnalysisMode() == 0) Score();
    const int32_t Action = StageAction++;
    Stage(Action);
    const std::string Stored = "Sleep stage " + std::to_string(Action) + " 0+30";
    const TCustomUndoRedoList& History = Window->Container()->UndoRedoList();
    const int32_t Steps = History.Count(), Position = History.Position();
    // Cancel: the command does nothing, the edits stay and the file stays writable.
    FailWrites();
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk, mrCancel};
    C.Run();
    SetDiskHook(nullptr);
    ASSERT_EQ(Prompts.Prompts.size(), 2u) << PromptTexts();
    EXPECT_EQ(Prompts.Prompts[0].Text, "There was an error while saving the manual analysis file");
    EXPECT_EQ(Prompts.Prompts[1].Text.rfind("The manual analysis has NOT been saved.", 0), 0u);
    EXPECT_EQ(Window->ManualAnalysisMode(), 1);
    ASSERT_NE(Window->ScoringFile(), nullptr);
    EXPECT_FALSE(Window->ScoringFile()->ReadOnly());
    EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
    EXPECT_TRUE(Window->AutoSaveTimer()->isActive());
    EXPECT_EQ(History.Count(), Steps);
    EXPECT_EQ(History.Position(), Position);
    EXPECT_NE(FileAnnotations(ScoringPath()), (std::vector<std::string>{Stored}));
    // Retry once the disk takes it: saved before the command goes on.
    Prompts.Prompts.clear();
    Prompts.Answers = {mrOk, mrRetry, mrOk, mrOk, mrOk};
    FailWrites(true);
    C.Run();
    SetDiskHook(nullptr);
    EXPECT_EQ(FileAnnotations(ScoringPath()), (std::vector<std::string>{Stored})) << PromptTexts();
    ASSERT_GE(Prompts.Prompts.size(), 2u);
    EXPECT_EQ(Prompts.Prompts[1].Text.rfind("The manual analysis has NOT been saved.", 0), 0u);
  }
}

TEST_F(FullVersionGuardsTest, AHistoryStepThatKeepsTheScoringFileAsksNothing) {
  OpenNight();
  Score();
  // A step taken while scoring: undoing it keeps the scoring file on the screen.
  Window->Container()->SetTimeWindowPeriod(0, At(30), At(60));
  Stage(2);
  FailWrites();
  Window->Container()->Undo();
  SetDiskHook(nullptr);
  EXPECT_TRUE(Prompts.Prompts.empty()) << PromptTexts();
  EXPECT_EQ(Window->ManualAnalysisMode(), 1);
  EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
}

TEST_F(FullVersionGuardsTest, TicksDuringAPageLoadSaveOnceWhenItEnds) {
  OpenNight();
  Score();
  const int Once = SyncsOfOneSave();
  ASSERT_GT(Once, 0);
  Stage(3);
  TQVCustomFilePanel& Page = *Window->Container()->GetFilePanel(0);
  Page.BeginBusy();
  ASSERT_TRUE(Window->Container()->IsBusy());
  const auto Syncs = CountSyncs();
  Window->AutoSaveTimerTick();
  Window->AutoSaveTimerTick();
  QTest::qWait(300);
  // Never inside the load.
  EXPECT_TRUE(Window->AutoSavePending());
  EXPECT_TRUE(Window->ScoringFile()->Annotations().IsModified());
  EXPECT_EQ(*Syncs, 0);
  Page.EndBusy();
  WaitWhile([this] { return Window->AutoSavePending(); });
  EXPECT_FALSE(Window->AutoSavePending());
  EXPECT_FALSE(Window->ScoringFile()->Annotations().IsModified());
  EXPECT_EQ(*Syncs, Once);
  SetDiskHook(nullptr);
  EXPECT_EQ(FileAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage ? 0+30", "Sleep stage 3 30+30"}));
}

TEST_F(FullVersionGuardsTest, TicksDuringADragSaveOnceWhenItEnds) {
  OpenNight();
  Score();
  const int Once = SyncsOfOneSave();
  Stage(4);
  TQVCustomFilePanel& Page = *Window->Container()->GetFilePanel(0);
  const int32_t X = Page.width() / 2;
  Page.MouseDown(TMouseButton::mbLeft, ssLeft, X, 20);
  Page.MouseMove(ssLeft, X + 40, 20);
  ASSERT_TRUE(Window->Container()->IsDragging());
  const auto Syncs = CountSyncs();
  Window->AutoSaveTimerTick();
  Window->AutoSaveTimerTick();
  QTest::qWait(600);
  EXPECT_TRUE(Window->AutoSavePending());
  EXPECT_EQ(*Syncs, 0);
  Page.MouseUp(TMouseButton::mbLeft, 0, X + 40, 20);
  ASSERT_FALSE(Window->Container()->IsDragging());
  WaitWhile([this] { return Window->AutoSavePending(); });
  EXPECT_FALSE(Window->ScoringFile()->Annotations().IsModified());
  EXPECT_EQ(*Syncs, Once);
  SetDiskHook(nullptr);
  EXPECT_EQ(FileAnnotations(ScoringPath()), (std::vector<std::string>{"Sleep stage ? 0+30", "Sleep stage 4 30+30"}));
}

TEST_F(FullVersionGuardsTest, KeysGoToThePaletteFirstThenToTheScreenAndNowhereDuringADrag) {
  OpenNight();
  GetSettings().SetValue(kvSleepAnalysisAutopage, "False", slUser);
  Score();
  Window->FullContainer()->Autopage = false;
  TQVCustomFilePanel& Page = *Window->Container()->GetFilePanel(0);
  TCustomEDFplusAnnotationList& Scoring = Window->ScoringFile()->Annotations();
  const auto Start = [&] { return std::llround(static_cast<double>(Page.PageStart()->SecondsSince(At(0)))); };
  // The palette's shortcut writes its stage; the screen never sees the key.
  QTest::keyClick(&Page, Qt::Key_2);
  EXPECT_EQ(ListAnnotations(Scoring), (std::vector<std::string>{"Sleep stage 2 0+30"}));
  EXPECT_EQ(Start(), 0);
  // A key the palette does not know goes on to the screen: a page forward.
  QTest::keyClick(&Page, Qt::Key_Right);
  EXPECT_EQ(Start(), 30);
  // During a drag every key is consumed.
  const int32_t X = Page.width() / 2;
  Page.MouseDown(TMouseButton::mbLeft, ssLeft, X, 20);
  Page.MouseMove(ssLeft, X + 40, 20);
  ASSERT_TRUE(Window->Container()->IsDragging());
  QTest::keyClick(&Page, Qt::Key_1);
  QTest::keyClick(&Page, Qt::Key_Right);
  EXPECT_EQ(ListAnnotations(Scoring), (std::vector<std::string>{"Sleep stage 2 0+30"}));
  EXPECT_EQ(Start(), 30);
  Page.MouseUp(TMouseButton::mbLeft, 0, X + 40, 20);
  Page.ClearSelections();
  QTest::keyClick(&Page, Qt::Key_1);
  EXPECT_EQ(ListAnnotations(Scoring), (std::vector<std::string>{"Sleep stage 2 0+30", "Sleep stage 1 30+30"}));
}

}  // namespace
}  // namespace quorvel::fullversiontest

// The lines of the undo drop-down: the marker, the prefixes, the highlight, the choices and
// the size.
#include <gtest/gtest.h>

#include "foundation/UndoRedo.h"
#include "viewer/display/helpers/layout/UndoRedoLines.h"

namespace quorvel {
namespace {

// Five steps S0..S4, added newest first, at history position Position.
TUndoRedoLines FiveSteps(int32_t Position, bool Running = false) {
  TUndoRedoLines Lines;
  for (int32_t I = 4; I >= 0; --I) Lines.AddItem("S" + std::to_string(I), I);
  Lines.SetActionRunning(Running);
  Lines.Position = Position;
  Lines.Prepare();
  return Lines;
}

std::vector<std::string> Texts(const TUndoRedoLines& Lines) {
  std::vector<std::string> Result;
  for (int32_t I = 0; I < Lines.Count(); ++I) Result.push_back(Lines.DisplayText(I));
  return Result;
}

TEST(UndoRedoLinesTest, TheMarkerSplitsRedoFromUndo) {
  using V = std::vector<std::string>;
  struct TCase {
    int32_t Position;
    int32_t Current;
    V Expected;
  };
  const TCase Cases[] = {
      {5, 2,
       V{"Abort current action", "-", "-- Current layout --", "Undo S4", "Undo S3", "Undo S2", "Undo S1", "Undo S0"}},
      {0, 7,
       V{"Abort current action", "-", "Redo S4", "Redo S3", "Redo S2", "Redo S1", "Redo S0", "-- Current layout --"}},
      {3, 4,
       V{"Abort current action", "-", "Redo S4", "Redo S3", "-- Current layout --", "Undo S2", "Undo S1", "Undo S0"}},
  };
  for (const TCase& C : Cases) {
    const TUndoRedoLines Lines = FiveSteps(C.Position);
    EXPECT_EQ(Lines.CurrentLine(), C.Current) << C.Position;
    EXPECT_EQ(Texts(Lines), C.Expected) << C.Position;
  }
}

TEST(UndoRedoLinesTest, ChoicesGiveThePositionToGoTo) {
  const TUndoRedoLines Lines = FiveSteps(3);
  // Redo S4 (step 4) goes to 5, redo S3 to 4; undo S2 to 2, undo S0 to 0.
  EXPECT_EQ(Lines.ChoiceFor(2), 5);
  EXPECT_EQ(Lines.ChoiceFor(3), 4);
  EXPECT_EQ(Lines.ChoiceFor(5), 2);
  EXPECT_EQ(Lines.ChoiceFor(7), 0);
  // Separator, marker, lines outside and the idle abort line are not choosable.
  for (int32_t Line : {0, 1, 4, -1, 8}) EXPECT_FALSE(Lines.ChoiceFor(Line).has_value()) << Line;
  // While an action runs, line 0 asks to abort.
  EXPECT_EQ(FiveSteps(3, true).ChoiceFor(0), TUndoRedoLines::AbortRequest);
}

TEST(UndoRedoLinesTest, TheStepsBetweenTheMouseAndTheMarkerAreHighlighted) {
  const TUndoRedoLines Lines = FiveSteps(3, true);
  const auto Highlighted = [&](int32_t Selected) {
    std::vector<int32_t> Result;
    for (int32_t I = 0; I < Lines.Count(); ++I)
      if (Lines.IsHighlighted(I, Selected)) Result.push_back(I);
    return Result;
  };
  EXPECT_EQ(Highlighted(2), (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(Highlighted(3), (std::vector<int32_t>{3}));
  EXPECT_EQ(Highlighted(6), (std::vector<int32_t>{5, 6}));
  EXPECT_EQ(Highlighted(0), (std::vector<int32_t>{0}));
  EXPECT_EQ(Highlighted(4), (std::vector<int32_t>{}));
  EXPECT_FALSE(FiveSteps(3, false).IsHighlighted(0, 0));
}

TEST(UndoRedoLinesTest, StepsWithoutIndexGoAndTheSizeFollowsTheTexts) {
  TUndoRedoLines Lines;
  Lines.AddItem("Add signal", 1);
  Lines.AddItem("broken", -1);
  Lines.AddItem("Page forward", 0);
  Lines.Position = 1;
  Lines.Prepare();
  EXPECT_EQ(Texts(Lines), (std::vector<std::string>{"Abort current action", "-", "Redo Add signal",
                                                    "-- Current layout --", "Undo Page forward"}));
  const auto [Width, Height] =
      Lines.Size([](const std::string& Text) { return 7 * static_cast<int32_t>(Text.size()); }, 13);
  EXPECT_EQ(Width, 7 * 20 + 40);  // "Abort current action" is the widest
  EXPECT_EQ(Height, 5 * 13 + 10);
}

TEST(UndoRedoLinesTest, AHistoryFillsTheLinesWithoutItsLastKnownState) {
  TCustomUndoRedoList History;
  History.OnCreateItem = [] { return std::make_unique<TCustomUndoRedoListItem>(); };
  History.AddState("Add signal", false, 0);
  History.AddState("New time window", false, 0);
  History.AddState("Page forward", true, 0);
  History.Undo();
  ASSERT_EQ(History.Count(), 4);
  TUndoRedoLines Lines;
  Lines.AddHistory(History);
  Lines.Prepare();
  EXPECT_EQ(Texts(Lines),
            (std::vector<std::string>{"Abort current action", "-", "Redo \"TIMEACTION: Page forward\"",
                                      "-- Current layout --", "Undo \"New time window\"", "Undo \"Add signal\""}));
  // Redoing the newest step goes to the entry of the state before undoing began.
  EXPECT_EQ(Lines.ChoiceFor(2), 3);
}

}  // namespace
}  // namespace quorvel

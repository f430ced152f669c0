// Hypnogram mode: stage levels, epochs drawn as levels with REM bars and jumps, several
// epochs in one column, the closing column, and Redraw of the same strokes.
#include "viewer/display/engine/CustomBresenhamMarvekTypeHypnogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "RecordingEngine.h"

using namespace quorvel;
using test::L;
using test::M;
using test::TCall;

namespace {

using THypnogram = test::TRecordingEngine<TCustomBresenhamMarvekTypeHypnogram>;

void Bound(TCustomBresenhamBuffered& E, int32_t Right) { E.SetBounds({0, 0, Right, 99}); }

}  // namespace

TEST(CustomBresenhamMarvekTypeHypnogram, StageLevels) {
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::pair<double, double>> Cases = {
      {0, 6}, {1, 4},  {2, 3},  {3, 2},   {4, 1},   {5, 5},    {6, 0},   {7, 8},   {8, 8},
      {9, 8}, {10, 8}, {-1, 8}, {4.4, 1}, {4.5, 5}, {-0.2, 8}, {9.4, 8}, {9.6, 8}, {NaN, 8},
  };
  TCustomBresenhamMarvekTypeHypnogram E;
  for (const auto& [Stage, Level] : Cases) EXPECT_EQ(E.StageToLevel(Stage), Level) << "stage " << Stage;
}

TEST(CustomBresenhamMarvekTypeHypnogram, EpochsAsLevels) {
  struct Case {
    std::string Name;
    bool JumpOnMovementTime, JumpOnUnscored;
    TDynDoubleArray Stages;
    std::vector<TCall> Calls;
  };
  const std::vector<Case> Cases = {
      // Two epochs at level 3, then a REM epoch drawn as a bar up to the closing column.
      {"2 2 5", false, false, {2, 2, 5}, {M(0, 3), L(10, 3), L(10, 3), L(20, 3), L(20, 5), L(30, 5, 5), L(30, 5)}},
      // From movement time (level 0) the step is a jump when asked.
      {"6 2 jump", true, false, {6, 2, 2}, {M(0, 0), L(10, 0), M(10, 3), L(20, 3), L(20, 3), L(30, 3), L(30, 3)}},
      {"6 2 no jump", false, true, {6, 2, 2}, {M(0, 0), L(10, 0), L(10, 3), L(20, 3), L(20, 3), L(30, 3), L(30, 3)}},
      {"to unscored", false, true, {2, 9, 2}, {M(0, 3), L(10, 3), M(10, 8), L(20, 8), M(20, 3), L(30, 3), L(30, 3)}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    THypnogram E;
    Bound(E, 39);
    E.SetHypnogramMode(true);
    E.SetJumpOnMovementTime(C.JumpOnMovementTime);
    E.SetJumpOnUnscored(C.JumpOnUnscored);
    E.Prepare(0, 30, true, 3);
    E.DrawSamples(C.Stages, 0, 2);
    EXPECT_EQ(E.Calls, C.Calls);
    EXPECT_EQ(E.RedrawBuffer()[30].Value, E.StageToLevel(C.Stages[2]));
  }
}

// Six epochs in two columns: the first column is a bar, the second (completed only by the
// closing point) a REM level reached from the first column's last level.
TEST(CustomBresenhamMarvekTypeHypnogram, SeveralEpochsPerColumn) {
  THypnogram E;
  Bound(E, 9);
  E.SetHypnogramMode(true);
  E.Prepare(0, 1, true, 6);
  E.DrawSamples({2, 2, 3, 5, 5, 5}, 0, 5);
  const std::vector<TCall> Expected = {M(0, 2), L(0, 3), M(0, 2), L(1, 2), L(1, 5), L(1, 5, 5)};
  EXPECT_EQ(E.Calls, Expected);
  const TSamplesRedrawData& R = E.RedrawBuffer()[1];
  EXPECT_TRUE(R.Used);
  EXPECT_FALSE(R.Single);
  EXPECT_EQ(R.Value, 5);
  EXPECT_EQ(R.Max, 5);
}

TEST(CustomBresenhamMarvekTypeHypnogram, UnscoredAndMovementTimeInABarAreDots) {
  THypnogram E;
  Bound(E, 9);
  E.SetHypnogramMode(true);
  E.SetJumpOnUnscored(true);
  E.SetJumpOnMovementTime(true);
  E.Prepare(0, 1, true, 6);
  // Column 0: levels 3, 8 (unscored), 0 (movement time).
  E.DrawSamples({2, 9, 6, 2, 2, 2}, 0, 5);
  const std::vector<TCall> Column0 = {M(0, 8), L(0, 8), M(0, 0), L(0, 0), M(0, 1), L(0, 7), M(0, 0)};
  ASSERT_GE(E.Calls.size(), Column0.size());
  EXPECT_EQ(std::vector<TCall>(E.Calls.begin(), E.Calls.begin() + Column0.size()), Column0);
}

TEST(CustomBresenhamMarvekTypeHypnogram, WithoutTheModeItDrawsATrace) {
  THypnogram H;
  test::TRecordingEngine<TCustomBresenhamBuffered> T;
  for (TCustomBresenhamBuffered* E :
       {static_cast<TCustomBresenhamBuffered*>(&H), static_cast<TCustomBresenhamBuffered*>(&T)}) {
    Bound(*E, 9);
    E->BeginDraw(0, 9, 5, true, true);
    E->DrawSamples({2, 2, 5, 0, 9}, 0, 4);
  }
  EXPECT_EQ(H.Calls, T.Calls);
}

// Random hypnograms, sparse and dense, entering, leaving and crossing the rectangle, with
// and without jumps: Redraw draws the segments of the first drawing, whatever the chunks.
TEST(CustomBresenhamMarvekTypeHypnogram, RedrawRepeatsTheStrokes) {
  std::mt19937 Random(2022);
  std::uniform_int_distribution<int> Stage(0, 9);
  std::uniform_int_distribution<int> Bit(0, 1);
  struct Span {
    int32_t X1, X2, Count;
  };
  const std::vector<Span> Spans = {{0, 39, 10},  {0, 9, 60},   {-15, 30, 9},  {-8, 20, 90},
                                   {-40, 60, 2}, {-40, 60, 1}, {-95, 105, 3}, {2, 7, 1}};
  for (const Span& S : Spans) {
    for (int Round = 0; Round < 8; ++Round) {
      SCOPED_TRACE(std::to_string(S.X1) + ".." + std::to_string(S.X2) + " over " + std::to_string(S.Count) + " round " +
                   std::to_string(Round));
      TDynDoubleArray Stages;
      for (int32_t I = 0; I < S.Count; ++I) Stages.push_back(Stage(Random));
      THypnogram E;
      Bound(E, 19);
      E.SetHypnogramMode(true);
      E.SetJumpOnMovementTime(Bit(Random) != 0);
      E.SetJumpOnUnscored(Bit(Random) != 0);
      E.Prepare(S.X1, S.X2, true, S.Count);
      for (int32_t I = 0; I < S.Count;) {
        const int32_t N = std::min(S.Count - I, 1 + Stage(Random));
        E.DrawSamples(Stages, I, I + N - 1);
        I += N;
      }
      const std::vector<std::string> First = test::Segments(E.Calls);
      E.Calls.clear();
      E.Redraw();
      EXPECT_EQ(test::Segments(E.Calls), First);
    }
  }
}

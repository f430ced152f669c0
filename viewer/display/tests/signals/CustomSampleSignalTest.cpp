// Sampled panel signals: the pen of a chunk, 16-bit samples, the hypnogram switch, values
// read back, the distance of a point from the drawn trace, and the signal's memory.
#include "viewer/display/signals/CustomSampleSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "viewer/display/graphics/GraphicsHelpers.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// The whole stroke goes in as one chunk. With both flags set, the first sample lands on column X1,
// the last on X2, and the records of an earlier stroke are dropped.
void Stroke(TCustomBufferedSampleSignal& S, int32_t X1, int32_t X2, const TDynDoubleArray& Samples) {
  S.BeginDraw(X1, X2, static_cast<int32_t>(Samples.size()), true, true);
  S.DrawSamples(Samples, 0, static_cast<int32_t>(Samples.size()) - 1);
}

}  // namespace

TEST(CustomSampleSignal, ChunksAreDrawnInTheSignalPen) {
  THostedPanel<> Panel(40, 30);
  // This pen differs from the signal's in colour, style, width and mode, so drawing with it by
  // mistake would show in the pixels, and failing to put it back would show in the comparison with
  // Before.
  SetPenAttributes(Panel->GetPen(), clGreen, TPenStyle::psDash, 3, TPenMode::pmXor);
  const TPen Before = Panel->GetPen();
  TCustomBufferedSampleSignal S(Panel.Panel);
  S.SetOffset(10);
  S.SetColor(clBlue);
  S.SetSelectedColor(clRed);
  // Ten samples over columns 0 to 9 give one sample per column, and the value 0 at offset 10 lies
  // on row 10. The chunk 0 to 4 therefore covers exactly columns 0 to 4.
  S.BeginDraw(0, 9, 10, true, true);
  S.DrawSamples(TDynDoubleArray(10, 0.0), 0, 4);
  // Selection changes in the middle of the stroke: the colour is taken per chunk, so what is
  // already drawn stays blue and columns 5 to 9 turn red.
  S.SetSelected(true);
  S.DrawSamples(TDynDoubleArray(10, 0.0), 5, 9);
  EXPECT_EQ(Panel.At(2, 10), Rgb(clBlue));
  EXPECT_EQ(Panel.At(8, 10), Rgb(clRed));
  EXPECT_EQ(Panel.At(2, 9), 0xFFFFFFu);  // one pixel wide, solid
  EXPECT_TRUE(Panel->GetPen() == Before);
  EXPECT_EQ(S.SampleCount(), 10);
  EXPECT_EQ(S.Drawn(), 10);
  S.DrawSamples(TDynDoubleArray(10, 0.0), 7, 6);  // Last < First: nothing
  EXPECT_EQ(S.Drawn(), 10);
}

TEST(CustomSampleSignal, SmallIntsDrawAsTheirDoubles) {
  const TDynSmallIntArray Ints = {3, -7, 12, 0, 25, -20, 8, 1, -1, 30, 4, 4};
  TDynDoubleArray Doubles(Ints.begin(), Ints.end());
  struct Case {
    int32_t First, Last;
  };
  // The ranges start below 0, run past the last index 11, do both, are reversed, or lie wholly
  // past the end. Both entry points must limit them alike, down to the number of samples the
  // engine still expects.
  for (const Case& C : std::vector<Case>{{0, 11}, {2, 6}, {-3, 5}, {6, 40}, {-5, 50}, {9, 8}, {20, 30}}) {
    SCOPED_TRACE(std::to_string(C.First) + ".." + std::to_string(C.Last));
    THostedPanel<> PA(30, 60), PB(30, 60);
    TCustomBufferedSampleSignal A(PA.Panel), B(PB.Panel);
    for (TCustomBufferedSampleSignal* S : {&A, &B}) {
      S->SetOffset(30);
      S->BeginDraw(0, 9, 12, true, true);
    }
    A.DrawSmallInts(Ints, C.First, C.Last);
    B.DrawSamples(Doubles, C.First, C.Last);
    EXPECT_EQ(PA->Buffer().Image(), PB->Buffer().Image());
    EXPECT_EQ(A.Drawn(), B.Drawn());
    EXPECT_EQ(A.MaxDrawnValue(), B.MaxDrawnValue());
    EXPECT_EQ(A.Engine().Remaining(), B.Engine().Remaining());
  }
}

TEST(CustomSampleSignal, AHypnogramSignalDrawsATraceUntilItsModeIsOn) {
  const TDynDoubleArray Stages = {2, 2, 5, 5, 0, 6, 1};
  THostedPanel<> PA(80, 60), PB(80, 60);
  TQVMarvekHypnogramSampleSignal H(PA.Panel);
  TCustomBufferedSampleSignal T(PB.Panel);
  EXPECT_FALSE(H.HypnogramMode());
  EXPECT_TRUE(H.Engine().JumpOnMovementTime());
  EXPECT_TRUE(H.Engine().JumpOnUnscored());
  // The cast gives both list elements one pointer type, without which the loop's list cannot be
  // deduced.
  for (TCustomBufferedSampleSignal* S : {static_cast<TCustomBufferedSampleSignal*>(&H), &T}) {
    S->SetOffset(50);
    S->SetScale(5);
    S->BeginDraw(0, 69, 7, true, true);
    S->DrawSamples(Stages, 0, 6);
  }
  EXPECT_EQ(PA->Buffer().Image(), PB->Buffer().Image());
  H.SetHypnogramMode(true);
  EXPECT_TRUE(H.Engine().HypnogramMode());
  // The plain trace has to go first, or its pixels would still be there under the hypnogram.
  PA->Clear();
  H.BeginDraw(0, 69, 7, true, true);
  H.DrawSamples(Stages, 0, 6);
  // Epochs 2 and 3 are REM (level 5, row 25): five rows thick over columns 20 .. 40.
  for (int32_t Y = 23; Y <= 27; ++Y) EXPECT_EQ(PA.At(30, Y), 0u) << "row " << Y;
  H.SetJumpOnUnscored(false);
  EXPECT_FALSE(H.Engine().JumpOnUnscored());
}

// Values read back against values worked out by hand.
TEST(CustomSampleSignal, ValuesAtAColumn) {
  THostedPanel<> Panel(40, 100);
  TCustomBufferedSampleSignal S(Panel.Panel);
  S.SetOffset(50);
  Stroke(S, 0, 20, {0, 10, 40});  // columns 0, 10, 20
  struct Case {
    int32_t X;
    bool Found;
    double A, B;
  };
  // Between two samples the value is interpolated: column 5 is halfway from 0 to 10, and column 15
  // gives (10 + 40) / 2 = 25. Column 30 lies after the last sample at column 20 and still answers
  // with that sample's value, 40.
  for (const Case& C : std::vector<Case>{{10, true, 10, 10}, {5, true, 5, 5}, {15, true, 25, 25}, {30, true, 40, 40}}) {
    double A = 0, B = 0;
    EXPECT_EQ(S.GetValuesAt(C.X, A, B), C.Found) << C.X;
    EXPECT_DOUBLE_EQ(A, C.A) << C.X;
    EXPECT_DOUBLE_EQ(B, C.B) << C.X;
  }
  // Six samples over two columns split into 3, 9, -2 and 4, 5, 1. In a dense column the two values
  // read back are its smallest and largest, so column 1 gives 1 and 5.
  Stroke(S, 0, 1, {3, 9, -2, 4, 5, 1});  // two dense columns
  double A = 0, B = 0;
  EXPECT_TRUE(S.GetValuesAt(1, A, B));
  EXPECT_EQ(A, 1);
  EXPECT_EQ(B, 5);
  // The extremes belong to the current stroke only: the 40 of the first stroke no longer counts.
  EXPECT_EQ(S.MaxDrawnValue(), 9);
  EXPECT_EQ(S.MinDrawnValue(), -2);
}

TEST(CustomSampleSignal, DistanceFromTheTrace) {
  struct Case {
    std::string Name;
    int32_t X1, X2;
    TDynDoubleArray Samples;
    int32_t X, Y, Distance, Index;
  };
  // Rows are 50 minus the value. "Near a point" is 3 columns and 4 rows from (10, 30), hence 5,
  // although the joining line passes row 36 at column 13, only 2 rows away. Index names a column
  // and not a sample: the point at column 10 is sample 1.
  const std::vector<Case> Cases = {
      // Points (0, 40), (10, 30), (20, 50).
      {"on a point", 0, 20, {10, 20, 0}, 10, 30, 0, 10},
      {"near a point", 0, 20, {10, 20, 0}, 13, 34, 5, 10},
      // Bars: column 0 rows 41 .. 52, column 1 rows 45 .. 49.
      {"in a bar", 0, 1, {3, 9, -2, 4, 5, 1}, 0, 45, 0, 0},
      {"above a bar", 0, 1, {3, 9, -2, 4, 5, 1}, 0, 30, 11, 0},
      {"beside the bars", 0, 1, {3, 9, -2, 4, 5, 1}, 5, 47, 4, 1},
      // One segment from (-10, 50) to (30, 10) across a 20-column panel: row 30 at column 10.
      {"across", -10, 30, {0, 40}, 10, 33, 3, 0},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    THostedPanel<> Panel(20, 100);
    TCustomBufferedSampleSignal S(Panel.Panel);
    S.SetOffset(50);
    Stroke(S, C.X1, C.X2, C.Samples);
    int32_t Index = 0;
    EXPECT_EQ(S.DistanceTo(C.X, C.Y, Index), C.Distance);
    EXPECT_EQ(Index, C.Index);
    EXPECT_EQ(S.HitTest(C.X, C.Y), C.Distance);
  }
  THostedPanel<> Panel(20, 100);
  TCustomBufferedSampleSignal Empty(Panel.Panel);
  int32_t Index = 0;
  // A signal with nothing drawn answers with the largest int32_t, so a test against a smaller
  // limit finds no hit, and with an index that is no column.
  EXPECT_EQ(Empty.DistanceTo(3, 3, Index), 2147483647);
  EXPECT_EQ(Index, -2147483647);
}

// The search near a column agrees with the whole search up to its limit: sparse points
// joined by long lines, dense bars, and a stroke that starts outside the panel.
TEST(CustomSampleSignal, DistanceWithinALimitAgreesWithTheWholeSearch) {
  struct Case {
    int32_t X1, X2;
    TDynDoubleArray Samples;
  };
  const Case Cases[] = {
      {0, 59, {10, 40, -20, 5, 30}},
      {0, 3, {3, 9, -2, 4, 5, 1, 20, -30, 0, 7, 8, 9}},
      {-30, 50, {40, -40, 10}},
  };
  for (const Case& C : Cases) {
    THostedPanel<> Panel(60, 100);
    TCustomBufferedSampleSignal S(Panel.Panel);
    S.SetOffset(50);
    Stroke(S, C.X1, C.X2, C.Samples);
    for (const int32_t Limit : {0, 4, 10}) {
      // The columns run five past either side of the panel's 0 to 59, where the nearest record is
      // at an edge.
      for (int32_t X = -5; X <= 65; ++X) {
        for (int32_t Y = 0; Y <= 100; Y += 3) {
          SCOPED_TRACE(std::to_string(X) + "," + std::to_string(Y) + " limit " + std::to_string(Limit));
          int32_t Whole = 0, Near = 0;
          const int32_t D = S.DistanceTo(X, Y, Whole);
          const int32_t N = S.DistanceWithin(X, Y, Limit, Near);
          // Beyond the limit the near search only has to answer with something larger than the
          // limit. Its distance and index may then differ from those of the whole search.
          if (D <= Limit) {
            ASSERT_EQ(N, D);
            ASSERT_EQ(Near, Whole);
          } else {
            ASSERT_GT(N, Limit);
          }
        }
      }
    }
  }
}

TEST(CustomSampleSignal, MemoryCloneAndRedraw) {
  THostedPanel<> Panel(40, 40);
  TCustomBufferedSampleSignal S(Panel.Panel);
  EXPECT_TRUE(S.IsEmpty());
  S.SetScale(2);
  S.SetOffset(20);
  Stroke(S, 0, 30, {1, 5, -3, 2});
  EXPECT_FALSE(S.IsEmpty());
  // The deep copy keeps the pixels, since the panel's own image is wiped next.
  const QImage Drawn = Panel->Buffer().Image().copy();
  Panel->Clear();
  // No samples are passed here: the image has to come from the records kept while drawing.
  S.Redraw();
  EXPECT_EQ(Panel->Buffer().Image(), Drawn);
  S.Reset();
  EXPECT_TRUE(S.IsEmpty());
  // Reset empties the records but keeps one for each of the 40 panel columns.
  EXPECT_EQ(S.Engine().RedrawBuffer().Count(), 40);

  // A clone takes over the settings but not the panel, which has to be set before it can draw. Its
  // row for 3 is 20 - 2 * 3 = 14.
  const std::unique_ptr<TCustomPanelSignal> Copy = S.Clone();
  auto& Clone = dynamic_cast<TCustomBufferedSampleSignal&>(*Copy);
  EXPECT_TRUE(Clone.Buffered());
  EXPECT_EQ(Clone.Panel(), nullptr);
  EXPECT_EQ(Clone.ValueToY(3), 14);  // scale and offset reached the engine
  Clone.SetPanel(Panel.Panel);
  EXPECT_EQ(Clone.Engine().Panel(), Panel.Panel);

  TCustomSampleSignal Plain(Panel.Panel);
  EXPECT_FALSE(Plain.Buffered());
  // The unbuffered signal has no records to draw from, so Redraw throws instead of leaving the
  // panel silently blank.
  EXPECT_THROW(Plain.Redraw(), EDrawPanelException);
}

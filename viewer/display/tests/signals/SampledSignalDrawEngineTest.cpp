// The engine on an image panel: pixel rows of values, REM bars, and properties of random
// strokes (dense, sparse, entering, leaving, crossing, several segments; hypnogram on and
// off): any chunking draws the same image and records, Redraw after clearing draws the same
// image, and every column of an end-to-end stroke holds what a plain loop over its samples
// finds.
#include "viewer/display/signals/SampledSignalDrawEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "foundation/NumericHelpers.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Inf = std::numeric_limits<double>::infinity();
constexpr int32_t Width = 120;
constexpr int32_t Height = 80;

// NaN is unequal to itself, so with a plain comparison two identical records that hold NaN would
// count as different.
bool SameValue(double A, double B) { return A == B || (std::isnan(A) && std::isnan(B)); }

bool SameRecord(const TSamplesRedrawData& A, const TSamplesRedrawData& B) {
  return A.Used == B.Used && A.PenUp == B.PenUp && A.X == B.X && A.PrevX == B.PrevX && A.NextX == B.NextX &&
         SameValue(A.PrevValue, B.PrevValue) && SameValue(A.NextValue, B.NextValue) && A.Single == B.Single &&
         SameValue(A.Value, B.Value) && SameValue(A.Max, B.Max) && SameValue(A.First, B.First) &&
         SameValue(A.Last, B.Last);
}

// One stroke of a page.
struct TStroke {
  // Both columns may lie outside the panel, X1 left of it and X2 right of it.
  int32_t X1, X2;
  TDynDoubleArray Samples;
  bool EndToEnd = true;
  // False keeps the records of the strokes before it, as the later segments of a page need.
  bool Clear = true;
};

// A page: strokes drawn one after the other by one engine.
struct TPage {
  std::string Name;
  bool Hypnogram = false;
  std::vector<TStroke> Strokes;
};

class TPageMaker {
 public:
  // The seed is fixed by each test, so a failing round can be run again with the same numbers.
  explicit TPageMaker(uint32_t Seed) : FRandom(Seed) {}

  TPage Make(const std::string& Kind, bool Hypnogram) {
    TPage Page{Kind + (Hypnogram ? " hypnogram" : ""), Hypnogram, {}};
    // Hypnogram samples are whole numbers from 0 to 9, the others lie between -30.0 and 30.0 in
    // steps of a tenth.
    auto Stroke = [&](int32_t X1, int32_t X2, int32_t Count) {
      TStroke S{X1, X2, {}};
      for (int32_t I = 0; I < Count; ++I) S.Samples.push_back(Hypnogram ? Int(0, 9) : Int(-300, 300) / 10.0);
      return S;
    };
    const int32_t Right = Width - 1;
    if (Kind == "dense") {
      // At least two samples per column: columns 5 to 14 are ten columns and get 20 to 120
      // samples.
      const int32_t X1 = Int(0, 20), X2 = Int(X1, Right);
      Page.Strokes.push_back(Stroke(X1, X2, (X2 - X1 + 1) * Int(2, 12)));
    } else if (Kind == "sparse") {
      // X2 is at least 10 columns after X1, which keeps the upper limit of the count at 5 or more.
      // Samples lie more than two columns apart: 5 samples over columns 0 to 10 are 2.5 apart, so
      // lines have to join them.
      const int32_t X1 = Int(0, 20), X2 = Int(X1 + 10, Right);
      Page.Strokes.push_back(Stroke(X1, X2, Int(2, (X2 - X1) / 2)));
    } else if (Kind == "entering") {
      // With up to three samples per column of the span, entering and leaving strokes come out
      // sparse in some rounds and dense in others.
      const int32_t X1 = Int(-80, -1), X2 = Int(10, Right);
      Page.Strokes.push_back(Stroke(X1, X2, Int(2, 3 * (X2 - X1))));
    } else if (Kind == "leaving") {
      const int32_t X1 = Int(0, 60), X2 = Int(Right + 1, 300);
      Page.Strokes.push_back(Stroke(X1, X2, Int(2, 3 * (X2 - X1))));
    } else if (Kind == "crossing") {
      // One sample lies at X1, left of the panel. Two lie on either side of it, so only the line
      // between them is seen. Of three, the middle one may fall inside: from -100 to 200 it is at
      // column 50.
      Page.Strokes.push_back(Stroke(Int(-200, -1), Int(Width, 400), Int(1, 3)));
    } else if (Kind == "centred") {
      const int32_t X1 = Int(-30, 30), X2 = Int(60, 200);
      Page.Strokes.push_back(Stroke(X1, X2, Int(1, 4 * (X2 - X1))));
      Page.Strokes.back().EndToEnd = false;
    } else {  // segments: a discontinuous recording, one stroke per segment without clearing
      int32_t X = Int(-20, 10);
      while (X < Right) {
        // A segment may end at most 20 columns past the right edge: one that starts at 100 with a
        // length of 50 ends at 139, not 150.
        const int32_t X2 = std::min(X + Int(5, 50), Right + 20);
        Page.Strokes.push_back(Stroke(X, X2, Int(1, 6 * (X2 - X + 1))));
        // The stroke is already in the list here, so a size of 1 means the first segment. Only
        // that one clears, and the others add to its records.
        Page.Strokes.back().Clear = Page.Strokes.size() == 1;
        // The next segment starts 1 to 15 columns after this one's end. X grows in each pass, so
        // the loop ends.
        X = X2 + Int(1, 15);
      }
    }
    return Page;
  }

  // Both ends are included. The tests also draw chunk sizes from here, which moves the same random
  // sequence on and so changes the pages made afterwards.
  int32_t Int(int32_t Low, int32_t High) { return std::uniform_int_distribution<int32_t>(Low, High)(FRandom); }

 private:
  std::mt19937 FRandom;
};

// Draws the page on a fresh panel, each stroke in chunks whose sizes Chunk gives (0: the
// whole stroke in one chunk).
template <class TChunk>
void DrawPage(TFGDrawPanel& Panel, TSampledSignalDrawEngine& E, const TPage& Page, TChunk&& Chunk) {
  E.SetHypnogramMode(Page.Hypnogram);
  E.SetJumpOnUnscored(true);
  E.SetJumpOnMovementTime(true);
  // The scales keep the samples within the 80 rows: hypnogram values 0 to 9 fall on rows 74 to 2,
  // the others on rows 10 to 70.
  E.SetScale(Page.Hypnogram ? 8 : 1);
  E.SetOffset(Page.Hypnogram ? 74 : 40);
  for (const TStroke& S : Page.Strokes) {
    const int32_t Count = static_cast<int32_t>(S.Samples.size());
    E.BeginDraw(S.X1, S.X2, Count, S.EndToEnd, S.Clear);
    for (int32_t I = 0; I < Count;) {
      // A size beyond the end is cut to what is left, so 200 with 30 samples to go becomes 30. The
      // lower limit of 1 makes the loop advance.
      const int32_t N = std::clamp(Chunk(Count - I), 1, Count - I);
      E.DrawSamples(S.Samples, I, I + N - 1);
      I += N;
    }
  }
  (void)Panel;
}

// A new name here needs its own branch in TPageMaker::Make, which takes a name it does not know
// for segments.
const std::vector<std::string> Kinds = {"dense", "sparse", "entering", "leaving", "crossing", "centred", "segments"};

}  // namespace

TEST(SampledSignalDrawEngine, ValueToY) {
  struct Case {
    double Offset, Scale, Value;
    bool LogFloat;
    int32_t Y;
  };
  // The row is Offset - Scale * Value, rounded half away from zero and held within -2147483647 to
  // 2147483647: 100 - 2 * 10 = 80, and 100 - 1.5 = 98.5 becomes 99. A result that is not a number
  // gives row 0.
  const std::vector<Case> Cases = {
      {100, 2, 10, false, 80},
      {100, 1, 0.5, false, 100},  // 99.5 half away from zero
      {100, 1, 1.5, false, 99},
      {-0.5, 1, 0, false, -1},
      {0, 1, -0.49999999999999994, false, 0},  // no rounding up through an inexact Y + 0.5
      {0, 1, 0.49999999999999994, false, 0},
      {2147483646.5, 1, 0, false, 2147483647},
      {-2147483646.5, 1, 0, false, -2147483647},
      {0.25, 0.25, -1, false, 1},             // 0.5
      {0, 1e300, 1e300, false, -2147483647},  // the product overflows a double: still the top
      {0, 1e300, -1e300, false, 2147483647},
      {0, 1, Inf, false, -2147483647},
      {0, 1, -Inf, false, 2147483647},
      {0, 1, NaN, false, 0},
      {0, 0, Inf, false, 0},  // 0 * infinity
      {NaN, 1, 3, false, 0},
      {1000, 1, 100, true, 1000 - LogFloatEncode(100, 1, 0.001L)},  // the code, not the value
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.Offset) + " " + std::to_string(C.Scale) + " " + std::to_string(C.Value));
    TSampledSignalDrawEngine E;
    E.SetOffset(C.Offset);
    E.SetScale(C.Scale);
    E.SetDrawLogFloatCode(C.LogFloat);
    // Both log-float settings are made in each case but matter only in the last, the one that
    // draws the code.
    E.SetLogFloatYmin(1);
    E.SetLogFloatA(0.001);
    EXPECT_EQ(E.ValueToY(C.Value), C.Y);
  }
}

TEST(SampledSignalDrawEngine, ARemBarIsFiveParallelLines) {
  THostedPanel<> Panel(40, 30);
  TSampledSignalDrawEngine E(Panel.Panel);
  E.SetOffset(20);
  E.MoveTo(5, 5);  // row 15
  // The bar runs from the pen's column 5 to column 25, two rows above and two below row 15.
  E.DrawRemBar(25, 5);
  TPixelSet Expected;
  for (int32_t Y = 13; Y <= 17; ++Y)
    for (int32_t X = 5; X <= 25; ++X) Expected.insert({X, Y});
  // Comparing the whole set of inked pixels also catches a stray one outside the 21 by 5 block.
  EXPECT_EQ(Ink(*Panel), Expected);
  TPoint Pen;
  Panel->GetPenPos(Pen);
  // The pen ends on the middle row, not on the last of the five lines, so a line drawn next starts
  // at the value's own row.
  EXPECT_EQ(Pen, (TPoint{25, 15}));
  EXPECT_EQ(E.LastX(), 25);
}

TEST(SampledSignalDrawEngine, TheDrawingRectangleIsThePanelBuffer) {
  THostedPanel<> Panel(40, 30);
  TSampledSignalDrawEngine E(Panel.Panel);
  E.BeginDraw(0, 39, 40, true, true);
  // The right and bottom edges are inclusive: 40 by 30 pixels end at 39 and 29, and there is one
  // record per column.
  EXPECT_EQ(E.Bounds(), (TRect{0, 0, 39, 29}));
  EXPECT_EQ(E.RedrawBuffer().Count(), 40);
  // Without a panel the rectangle stays.
  E.SetPanel(nullptr);
  E.SetBounds({0, 0, 9, 9});
  E.BeginDraw(0, 9, 10, true, true);
  // Samples are recorded even with no panel to draw on, one record for each of the columns 0 to 9.
  E.DrawSamples(TDynDoubleArray(10, 1.0), 0, 9);
  EXPECT_EQ(E.RedrawBuffer().Count(), 10);
  EXPECT_FALSE(E.RedrawBuffer().IsEmpty());
}

TEST(SampledSignalDrawEngine, AnyChunkingDrawsTheSameImageAndRecords) {
  TPageMaker Maker(2201);
  for (bool Hypnogram : {false, true}) {
    for (const std::string& Kind : Kinds) {
      for (int Round = 0; Round < 12; ++Round) {
        const TPage Page = Maker.Make(Kind, Hypnogram);
        SCOPED_TRACE(Page.Name + " round " + std::to_string(Round));
        THostedPanel<> Whole(Width, Height), Chunked(Width, Height);
        TSampledSignalDrawEngine A(Whole.Panel), B(Chunked.Panel);
        DrawPage(*Whole, A, Page, [](int32_t Left) { return Left; });
        // Chunks of 1 to 40 samples often end in the middle of a dense column, so the engine has
        // to carry an unfinished column over from one call to the next.
        DrawPage(*Chunked, B, Page, [&](int32_t) { return Maker.Int(1, 40); });
        ASSERT_EQ(Whole->Buffer().Image(), Chunked->Buffer().Image());
        // The counts are compared before the loop, which indexes both buffers by the length of the
        // first.
        ASSERT_EQ(A.RedrawBuffer().Count(), B.RedrawBuffer().Count());
        for (int32_t C = 0; C < A.RedrawBuffer().Count(); ++C)
          ASSERT_TRUE(SameRecord(A.RedrawBuffer()[C], B.RedrawBuffer()[C])) << "column " << C;
      }
    }
  }
}

TEST(SampledSignalDrawEngine, RedrawAfterClearingDrawsTheSameImage) {
  TPageMaker Maker(2202);
  for (bool Hypnogram : {false, true}) {
    for (const std::string& Kind : Kinds) {
      for (int Round = 0; Round < 12; ++Round) {
        const TPage Page = Maker.Make(Kind, Hypnogram);
        SCOPED_TRACE(Page.Name + " round " + std::to_string(Round));
        THostedPanel<> Panel(Width, Height);
        TSampledSignalDrawEngine E(Panel.Panel);
        DrawPage(*Panel, E, Page, [&](int32_t) { return Maker.Int(1, 200); });
        const QImage Drawn = Panel->Buffer().Image().copy();
        Panel->Clear();
        // Redraw follows no new BeginDraw and works from the records and settings the engine
        // holds. For a page of segments, the records of all its strokes must still be there.
        E.Redraw();
        ASSERT_EQ(Panel->Buffer().Image(), Drawn);
      }
    }
  }
}

// The oracle: sample i of an end-to-end stroke lies in column X1 + floor((2 span i + D) / 2D),
// D = Count - 1. Computed here without the engine's stepping.
TEST(SampledSignalDrawEngine, EveryColumnHoldsItsSamples) {
  TPageMaker Maker(2203);
  // Centred and segments are left out: the column formula holds for one end-to-end stroke from X1
  // to X2.
  for (const std::string Kind : {"dense", "sparse", "entering", "leaving", "crossing"}) {
    for (int Round = 0; Round < 20; ++Round) {
      const TPage Page = Maker.Make(Kind, false);
      const TStroke& S = Page.Strokes.front();
      SCOPED_TRACE(Page.Name + " round " + std::to_string(Round));
      THostedPanel<> Panel(Width, Height);
      TSampledSignalDrawEngine E(Panel.Panel);
      DrawPage(*Panel, E, Page, [&](int32_t) { return Maker.Int(1, 64); });
      const int64_t Count = static_cast<int64_t>(S.Samples.size());
      // A single sample has no step. D = 1 avoids dividing by zero and puts the sample at X1.
      const int64_t D = Count > 1 ? Count - 1 : 1;
      const int64_t Span = int64_t(S.X2) - S.X1;
      // Dense means less than one column per step. Ten samples over ten columns have Span 9 and D
      // 9, so they still count as single points.
      const bool Dense = Span < D;
      std::vector<std::vector<double>> Columns(Width);
      for (int64_t I = 0; I < Count; ++I) {
        // Rounds to the nearest column, halves up: with Span 10 and D 4, sample 1 is at 2.5 and
        // goes to (20 + 4) / 8 = 3. The numerator is not negative, so integer division rounds
        // down, and a negative X1 is only added afterwards.
        const int64_t X = S.X1 + (2 * Span * I + D) / (2 * D);
        if (X >= 0 && X < Width) Columns[size_t(X)].push_back(S.Samples[size_t(I)]);
      }
      for (int32_t X = 0; X < Width; ++X) {
        const TSamplesRedrawData& R = E.RedrawBuffer()[X];
        const std::vector<double>& Got = Columns[size_t(X)];
        if (Got.empty()) {
          // A column without samples may still have a record in use, but then its X has to be
          // NoColumn.
          ASSERT_TRUE(!R.Used || R.X == NoColumn) << "column " << X;
          continue;
        }
        ASSERT_TRUE(R.Used) << "column " << X;
        ASSERT_EQ(R.X, X);
        ASSERT_EQ(R.Single, !Dense) << "column " << X;
        if (Dense) {
          // In a dense column Value holds the smallest sample and Max the largest, while First and
          // Last keep the order of the samples.
          EXPECT_EQ(R.Value, *std::min_element(Got.begin(), Got.end())) << "column " << X;
          EXPECT_EQ(R.Max, *std::max_element(Got.begin(), Got.end())) << "column " << X;
          EXPECT_EQ(R.First, Got.front()) << "column " << X;
          EXPECT_EQ(R.Last, Got.back()) << "column " << X;
        } else {
          // With a step of at least one column, no two samples round to the same column.
          ASSERT_EQ(Got.size(), 1u);
          EXPECT_EQ(R.Value, Got.front()) << "column " << X;
        }
      }
    }
  }
}

// The buffered trace: the strokes of dense and sparse columns, the records of strokes that
// enter, leave or cross the drawing rectangle, the last dense column, and Redraw.
#include "viewer/display/engine/CustomBresenhamBuffered.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingEngine.h"

using namespace quorvel;
using test::L;
using test::M;
using test::TCall;

namespace {

using TEngine = test::TRecordingEngine<TCustomBresenhamBuffered>;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

// What a record says, in a form that compares NaN equal to NaN.
std::string Describe(const TSamplesRedrawData& R) {
  auto V = [](double D) { return std::isnan(D) ? std::string("nan") : std::to_string(D); };
  auto C = [](int32_t X) { return X == NoColumn ? std::string("none") : std::to_string(X); };
  if (!R.Used) return "unused";
  std::string S = (R.Single ? "single " + V(R.Value)
                            : "bar " + V(R.Value) + ".." + V(R.Max) + " first " + V(R.First) + " last " + V(R.Last));
  S += " at " + C(R.X);
  if (R.PenUp) S += " penup";
  if (R.PrevX != NoColumn || !std::isnan(R.PrevValue)) S += " from " + C(R.PrevX) + "/" + V(R.PrevValue);
  if (R.NextX != NoColumn || !std::isnan(R.NextValue)) S += " to " + C(R.NextX) + "/" + V(R.NextValue);
  return S;
}

std::vector<std::string> Describe(const TSamplesRedrawBuffer& B) {
  std::vector<std::string> Result;
  for (const TSamplesRedrawData& R : B.Data()) Result.push_back(Describe(R));
  return Result;
}

// An engine over columns 0 .. Right.
void Bound(TCustomBresenhamBuffered& E, int32_t Right) { E.SetBounds({0, 0, Right, 99}); }

}  // namespace

TEST(CustomBresenhamBuffered, ADenseColumnIsABarFromTheFirstValue) {
  TEngine E;
  Bound(E, 9);
  E.BeginDraw(4, 4, 3, true, true);
  E.DrawSamples({3, 9, -2}, 0, 2);
  // The pen goes down at the first sample; the completed column draws a line to its first
  // value, the bar from maximum to minimum, and ends at the last value.
  const std::vector<TCall> Expected = {M(4, 3), L(4, 3), M(4, 9), L(4, -2), M(4, -2)};
  EXPECT_EQ(E.Calls, Expected);
  EXPECT_EQ(Describe(E.RedrawBuffer()[4]), "bar -2.000000..9.000000 first 3.000000 last -2.000000 at 4 penup");
}

// Six samples over two columns: the error term of the last column never reaches 0, so the
// column is completed when the stroke's last sample has arrived.
TEST(CustomBresenhamBuffered, TheLastDenseColumnIsDrawnAndRecorded) {
  for (const std::vector<int32_t>& Chunks : std::vector<std::vector<int32_t>>{{6}, {2, 4}, {1, 1, 1, 1, 1, 1}}) {
    SCOPED_TRACE(std::to_string(Chunks.size()) + " chunks");
    TEngine E;
    Bound(E, 9);
    E.BeginDraw(0, 1, 6, true, true);
    const TDynDoubleArray Samples = {3, 9, -2, 4, 5, 1};
    int32_t First = 0;
    for (int32_t N : Chunks) {
      E.DrawSamples(Samples, First, First + N - 1);
      First += N;
    }
    std::vector<TCall> Lines;
    for (const TCall& C : E.Calls)
      if (C.Kind == 'L') Lines.push_back(C);
    EXPECT_EQ(Lines, (std::vector<TCall>{L(0, 3), L(0, -2), L(1, 4), L(1, 1)}));
    EXPECT_EQ(E.Calls.back(), M(1, 1));
    EXPECT_EQ(Describe(E.RedrawBuffer()[1]), "bar 1.000000..5.000000 first 4.000000 last 1.000000 at 1");
  }
}

TEST(CustomBresenhamBuffered, StrokesEnteringLeavingAndCrossingTheRectangle) {
  struct Case {
    std::string Name;
    int32_t X1, X2;
    TDynDoubleArray Samples;
    std::vector<TCall> Calls;
    std::vector<std::string> Records;  // of columns 0 .. 9
  };
  const std::string U = "unused";
  const std::vector<Case> Cases = {
      // Columns -10, -5, 0, 5, 10, 15: enters from -5, leaves to 10.
      {"sparse",
       -10,
       15,
       {1, 2, 3, 4, 5, 6},
       {M(-5, 2), L(0, 3), L(5, 4), L(10, 5)},
       {"single 3.000000 at 0 penup from -5/2.000000", U, U, U, U, "single 4.000000 at 5 to 10/5.000000", U, U, U, U}},
      // Columns -10, 20: one segment across, kept in record 0.
      {"crossing",
       -10,
       20,
       {1, 2},
       {M(-10, 1), L(20, 2)},
       {"single nan at none penup from -10/1.000000 to 20/2.000000", U, U, U, U, U, U, U, U, U}},
      // Columns -2 -2 -1 -1 0 0 ... 9 9 10 10: dense, entering at 0 from -1, leaving to 10.
      {"dense", -2, 10, {}, {}, {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEngine E;
    Bound(E, 9);
    if (C.Name == "dense") {
      TDynDoubleArray S;
      for (int I = 0; I < 26; ++I) S.push_back(I);
      E.BeginDraw(C.X1, C.X2, 26, true, true);
      E.DrawSamples(S, 0, 25);
      // The first column inside is drawn from the last point left of it, the last one on to
      // the first point right of it, and both keep those points.
      EXPECT_EQ(E.Calls.front(), M(-1, 3));
      EXPECT_EQ(Describe(E.RedrawBuffer()[0]),
                "bar 4.000000..5.000000 first 4.000000 last 5.000000 at 0 penup from -1/3.000000");
      EXPECT_EQ(Describe(E.RedrawBuffer()[9]),
                "bar 22.000000..23.000000 first 22.000000 last 23.000000 at 9 to 10/24.000000");
      EXPECT_EQ(E.Calls.back(), L(10, 24));
      continue;
    }
    E.BeginDraw(C.X1, C.X2, static_cast<int32_t>(C.Samples.size()), true, true);
    E.DrawSamples(C.Samples, 0, static_cast<int32_t>(C.Samples.size()) - 1);
    EXPECT_EQ(E.Calls, C.Calls);
    EXPECT_EQ(Describe(E.RedrawBuffer()), C.Records);
  }
}

// Redraw repeats the segments of the first drawing: every line from where the pen stood.
TEST(CustomBresenhamBuffered, RedrawRepeatsTheStrokes) {
  std::mt19937 Random(22);
  std::uniform_real_distribution<double> Value(-100, 100);
  struct Case {
    int32_t X1, X2, Count;
  };
  for (const Case& C : std::vector<Case>{{0, 9, 40}, {-5, 14, 60}, {-30, 40, 8}, {3, 6, 4}, {-20, 30, 2}, {0, 9, 1}}) {
    SCOPED_TRACE(std::to_string(C.X1) + ".." + std::to_string(C.X2) + " over " + std::to_string(C.Count));
    TEngine E;
    Bound(E, 9);
    TDynDoubleArray S;
    for (int32_t I = 0; I < C.Count; ++I) S.push_back(std::round(Value(Random)));
    E.BeginDraw(C.X1, C.X2, C.Count, true, true);
    E.DrawSamples(S, 0, C.Count - 1);
    const std::vector<std::string> First = test::Segments(E.Calls);
    E.Calls.clear();
    E.Redraw();
    EXPECT_EQ(test::Segments(E.Calls), First);
  }
}

TEST(CustomBresenhamBuffered, BoundsKeepTheRecordsUntilTheyChange) {
  TEngine E;
  Bound(E, 9);
  EXPECT_EQ(E.RedrawBuffer().Count(), 10);
  E.BeginDraw(0, 9, 10, true, true);
  E.DrawSamples(TDynDoubleArray(10, 1.0), 0, 9);
  Bound(E, 9);
  EXPECT_FALSE(E.RedrawBuffer().IsEmpty());
  E.BeginDraw(0, 9, 10, true, false);  // kept without ClearBuffer
  EXPECT_FALSE(E.RedrawBuffer().IsEmpty());
  Bound(E, 19);
  EXPECT_EQ(E.RedrawBuffer().Count(), 20);
  EXPECT_TRUE(E.RedrawBuffer().IsEmpty());
  E.SetBounds({0, 0, -1, -1});
  EXPECT_EQ(E.RedrawBuffer().Count(), 0);
  // Without a rectangle every column lies outside it: nothing is drawn or written.
  E.BeginDraw(0, 9, 10, true, true);
  E.Calls.clear();
  E.DrawSamples(TDynDoubleArray(10, 1.0), 0, 9);
  EXPECT_TRUE(E.Calls.empty());
}

// A second stroke without clearing (the next segment of a discontinuous recording) starts
// with its pen up and leaves the first stroke's records.
TEST(CustomBresenhamBuffered, ASecondStrokeStartsWithItsPenUp) {
  TEngine E;
  Bound(E, 19);
  E.BeginDraw(0, 4, 5, true, true);
  E.DrawSamples({1, 2, 3, 4, 5}, 0, 4);
  E.BeginDraw(10, 14, 5, true, false);
  E.Calls.clear();
  E.DrawSamples({6, 7, 8, 9, 10}, 0, 4);
  EXPECT_EQ(E.Calls.front(), M(10, 6));
  EXPECT_TRUE(E.RedrawBuffer()[0].PenUp);
  EXPECT_FALSE(E.RedrawBuffer()[1].PenUp);
  EXPECT_TRUE(E.RedrawBuffer()[10].PenUp);
  EXPECT_EQ(E.RedrawBuffer()[4].Value, 5);
}

// Two strokes that share a column (segments of a discontinuous recording whose gap is
// narrower than a column): the column keeps the minimum and maximum of both, so that a
// redraw, the largest drawn value and the values under the pointer still show the first
// stroke's last sample.
TEST(CustomBresenhamBuffered, AColumnTwoStrokesShareKeepsBoth) {
  struct Case {
    std::string Name;
    int32_t Count;  // samples per stroke, over columns 0 .. 3 and 3 .. 6
    TDynDoubleArray First, Second;
    std::string Record;
  };
  const std::vector<Case> Cases = {
      {"dense",
       8,
       {1, 1, 2, 2, 3, 3, 5, 40},
       {0, 2, 4, 4, 5, 5, 6, 6},
       "bar 0.000000..40.000000 first 5.000000 last 2.000000 at 3"},
      {"sparse", 4, {1, 2, 3, 40}, {0, 4, 5, 6}, "bar 0.000000..40.000000 first 40.000000 last 0.000000 at 3"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TEngine E;
    Bound(E, 9);
    E.BeginDraw(0, 3, C.Count, true, true);
    E.DrawSamples(C.First, 0, C.Count - 1);
    E.BeginDraw(3, 6, C.Count, true, false);
    E.DrawSamples(C.Second, 0, C.Count - 1);
    EXPECT_EQ(Describe(E.RedrawBuffer()[3]), C.Record);
    EXPECT_EQ(E.RedrawBuffer().MaxValue(), 40);
    double A = NaN, B = NaN;
    ASSERT_TRUE(E.RedrawBuffer().GetValuesAt(3, A, B));
    EXPECT_EQ(A, 0);
    EXPECT_EQ(B, 40);
    // The redraw still reaches the spike at column 3 and joins column 2 to it.
    E.Calls.clear();
    E.Redraw();
    double Top = -1;
    for (const TCall& Call : E.Calls)
      if (Call.X == 3) Top = std::max(Top, Call.Value);
    EXPECT_EQ(Top, 40);
    bool Joined = false;
    for (const std::string& S : test::Segments(E.Calls)) Joined = Joined || S.rfind("2/", 0) == 0;
    EXPECT_TRUE(Joined);
  }
}

// An engine whose drawing fails on the third call: the redraw stops there and says nothing.
TEST(CustomBresenhamBuffered, AFailingRedrawStopsSilently) {
  class TFailing : public TEngine {
   public:
    void LineTo(int32_t X, int32_t Width, double Value) override {
      if (Armed && ++Lines == 3) throw std::runtime_error("device lost");
      TEngine::LineTo(X, Width, Value);
    }
    bool Armed = false;
    int Lines = 0;
  };
  TFailing E;
  Bound(E, 9);
  E.BeginDraw(0, 9, 10, true, true);
  E.DrawSamples(TDynDoubleArray(10, 1.0), 0, 9);
  E.Armed = true;
  E.Calls.clear();
  EXPECT_NO_THROW(E.Redraw());
  EXPECT_EQ(E.LineColumns(), (std::vector<int32_t>{0, 1}));
}

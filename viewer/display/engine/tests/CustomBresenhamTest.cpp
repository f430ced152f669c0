// The DDA: where the samples of a stroke land, and the plain drawing of chunks.
#include "viewer/display/engine/CustomBresenham.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RecordingEngine.h"

using namespace quorvel;
using test::L;
using test::M;

TEST(CustomBresenham, SamplesLandOnTheirColumns) {
  struct Case {
    int32_t X1, X2, Count;
    bool EndToEnd;
    std::vector<int32_t> Columns;
  };
  const std::vector<Case> Cases = {
      {0, 10, 3, false, {2, 5, 8}},       {0, 9, 4, false, {1, 3, 6, 8}},
      {0, 10, 4, false, {1, 4, 6, 9}},    {0, 2, 7, true, {0, 0, 1, 1, 1, 2, 2}},
      {0, 10, 5, true, {0, 3, 5, 8, 10}}, {7, 30, 1, true, {7}},  // D = 1: the single sample lands on X1
      {5, 5, 3, true, {5, 5, 5}},         {100, 103, 2, true, {100, 103}},
      {-4, 4, 3, true, {-4, 0, 4}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.X1) + ".." + std::to_string(C.X2) + " over " + std::to_string(C.Count) +
                 (C.EndToEnd ? " end to end" : " centred"));
    test::TRecordingEngine<TCustomBresenham> E;
    E.BeginStroke(C.X1, C.X2, C.Count, C.EndToEnd);
    E.DrawSamples(TDynDoubleArray(static_cast<size_t>(C.Count), 1.0), 0, C.Count - 1);
    EXPECT_EQ(E.LineColumns(), C.Columns);
    EXPECT_EQ(E.Remaining(), 0);
  }
}

// The end-to-end DDA against a closed form computed without it: sample i lies in column
// X1 + floor((2 span i + D) / 2D) with D = Count - 1.
TEST(CustomBresenham, EndToEndColumnsFollowTheClosedForm) {
  for (int32_t Span : {0, 1, 2, 7, 99, 1919}) {
    for (int32_t Count : {2, 3, 5, 64, 257, 7680}) {
      test::TRecordingEngine<TCustomBresenham> E;
      E.BeginStroke(-3, -3 + Span, Count, true);
      E.DrawSamples(TDynDoubleArray(static_cast<size_t>(Count), 0.0), 0, Count - 1);
      const std::vector<int32_t> Got = E.LineColumns();
      ASSERT_EQ(Got.size(), size_t(Count));
      const int64_t D = Count - 1;
      for (int64_t I = 0; I < Count; ++I)
        ASSERT_EQ(Got[size_t(I)], -3 + (int64_t{2} * Span * I + D) / (2 * D)) << "span " << Span << " count " << Count;
    }
  }
}

TEST(CustomBresenham, PlainChunksContinueFromTheLastPoint) {
  test::TRecordingEngine<TCustomBresenham> E;
  E.BeginStroke(0, 4, 5, true);
  const TDynDoubleArray Samples = {1, 2, 3, 4, 5};
  E.DrawSamples(Samples, 0, 1);
  E.DrawSamples(Samples, 4, 2);  // Last < First: only the pen is put back
  E.DrawSamples(Samples, 2, 9);  // cut to the array
  const std::vector<test::TCall> Expected = {M(0, 1), L(0, 1), L(1, 2), M(1, 2), M(1, 2), L(2, 3), L(3, 4), L(4, 5)};
  EXPECT_EQ(E.Calls, Expected);
  EXPECT_EQ(E.Remaining(), 0);
  EXPECT_EQ(E.LastX(), 4);
  EXPECT_EQ(E.LastValue(), 5);
}

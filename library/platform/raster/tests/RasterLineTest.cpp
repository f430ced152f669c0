// Clipped Bresenham lines against a plain unclipped Bresenham: the same pixels inside the
// clip, none outside it, and a visible stretch exactly as long as the visible pixels.
#include "platform/raster/RasterLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "RasterTestSupport.h"

using namespace quorvel::raster;
using namespace quorvel::raster::test;

namespace {

constexpr int32_t W = 40, H = 30;

struct TLineCase {
  int32_t X0, Y0, X1, Y1;
};

// Draws the line on a fresh buffer with the clip and compares it with the oracle.
void ExpectLikeOracle(const TLineCase& L, const TClipBox& Clip) {
  SCOPED_TRACE("line (" + std::to_string(L.X0) + "," + std::to_string(L.Y0) + ")-(" + std::to_string(L.X1) + "," +
               std::to_string(L.Y1) + ") clip x " + std::to_string(Clip.MinX) + ".." + std::to_string(Clip.MaxX) +
               " y " + std::to_string(Clip.MinY) + ".." + std::to_string(Clip.MaxY));
  TRasterBuffer B;
  ASSERT_TRUE(B.Allocate(W, H));
  B.SetClip(Clip.MinX, Clip.MaxX, Clip.MinY, Clip.MaxY);
  B.SetColor(0xFFFFFF);
  B.MoveTo(L.X0, L.Y0);
  B.LineTo(L.X1, L.Y1);
  const TPixelSet Expected = OracleLine(L.X0, L.Y0, L.X1, L.Y1, B.Clip());
  EXPECT_EQ(PixelsNot(B), Expected);
  EXPECT_EQ(ClipLine(L.X0, L.Y0, L.X1, L.Y1, B.Clip()).Count(), static_cast<int64_t>(Expected.size()));
  EXPECT_EQ(B.Cursor(), (quorvel::TPoint{L.X1, L.Y1}));
}

}  // namespace

TEST(RasterLine, ChosenLinesMatchThePlainLine) {
  const std::vector<TLineCase> Lines = {
      {20, 15, 20, 15},                                                      // one pixel
      {3, 4, 35, 4},                                                         // horizontal, both directions
      {35, 4, 3, 4},     {7, 2, 7, 27},                                      // vertical, both directions
      {7, 27, 7, 2},     {2, 2, 6, 4},                                       // slope 1/2: every other step is a tie
      {6, 4, 2, 2},      {2, 2, 4, 6},     {4, 6, 2, 2},    {0, 0, 29, 29},  // diagonal
      {39, 0, 10, 29},   {20, 15, 39, 22},                                   // the octants around the centre
      {20, 15, 27, 29},  {20, 15, 13, 29}, {20, 15, 0, 22}, {20, 15, 0, 8},
      {20, 15, 13, 0},   {20, 15, 27, 0},  {20, 15, 39, 8}, {-15, -40, 55, 70},  // through the buffer from far outside
      {55, -3, -25, 33}, {-5, 40, 45, 35},                                       // wholly outside
  };
  const std::vector<TClipBox> Clips = {{0, W - 1, 0, H - 1}, {5, 30, 3, 20}, {21, 21, 0, H - 1}, {10, 9, 0, 5}};
  for (const TLineCase& L : Lines)
    for (const TClipBox& C : Clips) ExpectLikeOracle(L, C);
}

TEST(RasterLine, RandomLinesAndClipsMatchThePlainLine) {
  std::mt19937 Random(21);
  std::uniform_int_distribution<int32_t> Coord(-60, 100);
  std::uniform_int_distribution<int32_t> ClipX(-5, W + 5), ClipY(-5, H + 5);
  for (int N = 0; N < 1500; ++N) {
    const TLineCase L{Coord(Random), Coord(Random), Coord(Random), Coord(Random)};
    int32_t X0 = ClipX(Random), X1 = ClipX(Random), Y0 = ClipY(Random), Y1 = ClipY(Random);
    ExpectLikeOracle(L, {std::min(X0, X1), std::max(X0, X1), std::min(Y0, Y1), std::max(Y0, Y1)});
    if (HasFailure()) break;
  }
}

// Rows of ±2147483647 are what a signal value far off the scale maps to: the clipped line
// costs only its visible pixels and sets those of the full line. The oracle walks the plain
// line from its visible end and stops once it is past the buffer for good. A line that
// comes in from far away is walked backwards from its visible end: its major delta is odd,
// so no step is a tie and both directions give the same pixels.
TEST(RasterLine, LinesToExtremeRowsMatchThePlainLine) {
  constexpr int32_t Far = 2147483647;
  const std::vector<TLineCase> Lines = {
      {10, 15, 13, Far},  {30, 15, -7, -Far}, {20, 15, Far, Far - 9}, {20, 15, -Far, 2147483000}, {5, -Far, 35, 20},
      {25, Far, 24, -10}, {-Far, 3, 18, 27},  {Far, -Far + 4, 39, 0}, {-Far, -Far + 6, 38, 28},   {Far, Far - 8, 2, 2},
  };
  const TClipBox Whole{0, W - 1, 0, H - 1};
  for (const TLineCase& L : Lines) {
    SCOPED_TRACE(std::to_string(L.X0) + "," + std::to_string(L.Y0) + " to " + std::to_string(L.X1) + "," +
                 std::to_string(L.Y1));
    const bool StartVisible = Whole.Contains(L.X0, L.Y0);
    const int64_t DX = std::llabs(int64_t(L.X1) - L.X0), DY = std::llabs(int64_t(L.Y1) - L.Y0);
    if (!StartVisible) {
      ASSERT_EQ(std::max(DX, DY) % 2, 1) << "an incoming line needs an odd major delta";
    }
    const int64_t FromX = StartVisible ? L.X0 : L.X1, FromY = StartVisible ? L.Y0 : L.Y1;
    const int64_t ToX = StartVisible ? L.X1 : L.X0, ToY = StartVisible ? L.Y1 : L.Y0;
    TPixelSet Expected;
    PlainBresenham(FromX, FromY, ToX, ToY, [&](int64_t X, int64_t Y, int64_t) {
      if (X >= 0 && X < W && Y >= 0 && Y < H) Expected.insert({static_cast<int32_t>(X), static_cast<int32_t>(Y)});
      // Past the buffer along the major axis: no further pixel can come into view.
      if (DY > DX) return ToY > FromY ? Y < H : Y >= 0;
      return ToX > FromX ? X < W : X >= 0;
    });
    ASSERT_FALSE(Expected.empty());
    TRasterBuffer B;
    ASSERT_TRUE(B.Allocate(W, H));
    B.SetColor(0x00FF00);
    B.MoveTo(L.X0, L.Y0);
    B.LineTo(L.X1, L.Y1);
    EXPECT_EQ(PixelsNot(B), Expected);
    EXPECT_EQ(ClipLine(L.X0, L.Y0, L.X1, L.Y1, Whole).Count(), static_cast<int64_t>(Expected.size()));
  }
}

// The one blend: the channel formula, the kept fourth byte, cutting, and the framed
// rectangle's fast path against blending the block it stands for.
#include "platform/raster/RasterBlend.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/raster/RasterBuffer.h"

using namespace quorvel::raster;

// The table pins hand-picked values, where alpha is the weight of S out of 255; the loops then
// compare the function with a quotient worked out separately.
TEST(RasterBlend, ChannelFormula) {
  struct Case {
    uint32_t A, S, D, Expected;
  };
  // With {64, 200, 100} the sum is 64 * 200 + 191 * 100 = 31900, and 31900 / 255 = 125.1 gives
  // 125. Alpha 255 must return S exactly and alpha 0 must return D.
  const std::vector<Case> Cases = {
      {128, 0, 255, 127}, {64, 200, 100, 125}, {255, 17, 240, 17}, {0, 17, 240, 240},
      {1, 255, 0, 1},     {254, 0, 255, 1},    {127, 255, 0, 127}, {128, 255, 0, 128},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.A) + " " + std::to_string(C.S) + " " + std::to_string(C.D));
    EXPECT_EQ(BlendChannel(C.A, C.S, C.D), C.Expected);
  }
  // Against the exact quotient, rounded to the nearest, over every input: no ties exist.
  for (uint32_t A = 0; A < 256; A += 3)
    for (uint32_t S = 0; S < 256; S += 5)
      for (uint32_t D = 0; D < 256; ++D) {
        // The strides 3 and 5 both divide 255, so the loops still reach A and S at 0 and at 255.
        const uint32_t N = A * S + (255 - A) * D;
        // Twice a remainder is even and 255 is odd, so a half can't occur and the rounding
        // direction never matters.
        ASSERT_NE(N % 255 * 2, 255u);
        // For A 63, S 200, D 100, N is 31800: quotient 124, remainder 180, and 360 > 255 rounds up
        // to 125.
        ASSERT_EQ(BlendChannel(A, S, D), N / 255 + (N % 255 * 2 > 255 ? 1 : 0)) << A << " " << S << " " << D;
      }
}

TEST(RasterBlend, BlockBlendKeepsTheFourthByteAndIsCut) {
  // ARGB32 makes pixel() return the stored fourth byte; for RGB32 Qt reports 0xFF there, which
  // would hide a change.
  QImage Dest(6, 4, QImage::Format_ARGB32);
  Dest.fill(0x12FF0064);  // fourth byte 0x12
  QImage Src(4, 4, QImage::Format_RGB32);
  Src.fill(0xFF00C8C8);
  struct Case {
    const char* Name;
    int32_t DX, DY, SX, SY, W, H;
    uint8_t Alpha;
    bool Result;
    QRect Blended;
  };
  // Blended is the part left after cutting to both images. In "left of the destination", DX -3
  // with width 4 leaves only column 0, and DY -1 leaves rows 0 to 2. Result is false when nothing
  // is blended.
  const std::vector<Case> Cases = {
      {"inside", 1, 1, 0, 0, 2, 2, 64, true, QRect(1, 1, 2, 2)},
      {"past the destination's edge", 4, 2, 0, 0, 4, 4, 64, true, QRect(4, 2, 2, 2)},
      {"past the source's edge", 0, 0, 3, 2, 4, 4, 64, true, QRect(0, 0, 1, 2)},
      {"left of the destination", -3, -1, 0, 0, 4, 4, 64, true, QRect(0, 0, 1, 3)},
      {"no overlap", 6, 0, 0, 0, 4, 4, 64, false, QRect()},
      {"alpha 0", 0, 0, 0, 0, 4, 4, 0, false, QRect()},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    QImage D = Dest.copy();
    EXPECT_EQ(BlendBlock(D, C.DX, C.DY, Src, C.SX, C.SY, C.W, C.H, C.Alpha), C.Result);
    for (int Y = 0; Y < D.height(); ++Y)
      for (int X = 0; X < D.width(); ++X) {
        // A 64 over d: red (64*0 + 191*255 + 127) / 255 = 191; green 0 -> 50; blue 100 -> 125.
        const uint32_t Expected = C.Blended.contains(X, Y) ? 0x12BF327Du : 0x12FF0064u;
        // Pixels outside Blended are compared too, so a write beyond the cut block fails as well.
        EXPECT_EQ(D.pixel(X, Y), Expected) << X << "," << Y;
      }
  }
}

TEST(RasterBlend, FramedRectEqualsBlendingItsBlock) {
  // A fixed seed gives the same 300 rectangles on each run with a given library. Coordinates from
  // -6 to 26 reach past all four sides of the 20 by 16 buffer.
  std::mt19937 Random(7);
  std::uniform_int_distribution<int32_t> Coord(-6, 26), Byte(0, 255);
  std::uniform_int_distribution<uint32_t> Color(0, 0xFFFFFF);
  for (int N = 0; N < 300; ++N) {
    int32_t X0 = Coord(Random), X1 = Coord(Random), Y0 = Coord(Random), Y1 = Coord(Random);
    // The bounds are inclusive, so ordered ends give a block at least one pixel wide and high,
    // which Allocate accepts.
    if (X1 < X0) std::swap(X0, X1);
    if (Y1 < Y0) std::swap(Y0, Y1);
    const uint32_t Fill = Color(Random), Border = Color(Random);
    const bool HasBorder = N % 3 != 0;
    const uint8_t Alpha = static_cast<uint8_t>(Byte(Random));
    SCOPED_TRACE(std::to_string(N));
    TRasterBuffer Background;
    ASSERT_TRUE(Background.Allocate(20, 16));
    for (int32_t Y = 0; Y < 16; ++Y)
      for (int32_t X = 0; X < 20; ++X) {
        Background.SetColor(Color(Random));
        Background.FillRect(X, X, Y, Y);
      }
    // Set only after the noise is drawn, since FillRect obeys the clip. Copy carries the clip
    // along, so both paths start from the same state.
    Background.SetClip(2, 17, 1, 13);
    // The block the fast path stands for: the fill, then its border.
    TRasterBuffer Block;
    ASSERT_TRUE(Block.Allocate(X1 - X0 + 1, Y1 - Y0 + 1));
    Block.SetColor(Fill);
    Block.FillAll();
    if (HasBorder) {
      Block.SetColor(Border);
      // These are the block's own corner pixels; in a block one pixel wide or high they coincide
      // and the border covers everything.
      const quorvel::TPoint Corners[] = {{0, 0}, {0, Block.MaxY()}, {Block.MaxX(), Block.MaxY()}, {Block.MaxX(), 0}};
      Block.PolygonOutline(Corners);
    }
    TRasterBuffer Slow = Background.Copy();
    Slow.BlendBlock(Block.Image(), X0, Y0, Alpha);
    TRasterBuffer Fast = Background.Copy();
    Fast.BlendFramedRect(X0, X1, Y0, Y1, Fill, HasBorder, Border, Alpha);
    ASSERT_EQ(Fast.Image(), Slow.Image());
  }
}

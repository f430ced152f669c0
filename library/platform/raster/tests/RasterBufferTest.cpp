// The buffer's own pixel code, pixel by pixel: rectangles, XOR and dashed lines,
// outlines, flood fill, copies and the state a null buffer keeps.
#include "platform/raster/RasterBuffer.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RasterTestSupport.h"

using namespace quorvel;
using namespace quorvel::raster;
using namespace quorvel::raster::test;

namespace {

// EXPECT rather than ASSERT, because a fatal assertion returns void and can't be used in a
// function that returns a value.
TRasterBuffer Make(int32_t W = 20, int32_t H = 12) {
  TRasterBuffer B;
  EXPECT_TRUE(B.Allocate(W, H));
  return B;
}

// Both ends are inclusive and the argument order is that of FillRect: Box(4, 6, 3, 4) holds six
// pixels. Reversed ends give an empty set.
TPixelSet Box(int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) {
  TPixelSet S;
  for (int32_t Y = Y0; Y <= Y1; ++Y)
    for (int32_t X = X0; X <= X1; ++X) S.insert({X, Y});
  return S;
}

}  // namespace

TEST(RasterBuffer, AllocationAndNullBuffers) {
  struct Case {
    int32_t W, H;
    bool Ok;
  };
  // A refused size must leave the buffer null, with MaxX -1 and the default clip, which is itself
  // empty (0 to -1 on both axes).
  for (const Case& C : std::vector<Case>{{1, 1, true}, {5, 3, true}, {0, 10, false}, {10, 0, false}, {-4, 7, false}}) {
    SCOPED_TRACE(std::to_string(C.W) + "x" + std::to_string(C.H));
    TRasterBuffer B;
    EXPECT_EQ(B.Allocate(C.W, C.H), C.Ok);
    EXPECT_EQ(B.IsNull(), !C.Ok);
    EXPECT_EQ(B.MaxX(), C.Ok ? C.W - 1 : -1);
    EXPECT_EQ(B.Clip(), C.Ok ? (TClipBox{0, C.W - 1, 0, C.H - 1}) : TClipBox{});
    if (C.Ok) {
      EXPECT_EQ(PixelsNot(B), TPixelSet{});  // black
    }
  }
  // A buffer that lost its memory draws nothing, raises nothing and copies to nothing.
  TRasterBuffer B = Make();
  B.Free();
  const TPoint Pts[] = {{1, 1}, {5, 1}, {3, 4}};
  // The lambdas hold B by reference and run in order on the same freed buffer, so no operation may
  // bring it back to life for the next; the IsNull check after the loop confirms that.
  const std::vector<std::function<void()>> Ops = {
      [&] { B.FillAll(); },
      [&] { B.FillRect(0, 5, 0, 5); },
      [&] { B.LineTo(5, 5); },
      [&] { B.XorLineTo(5, 5); },
      [&] { B.DashedLineTo(5, 5, 0xFFC0); },
      [&] { B.PolygonOutline(Pts); },
      [&] { B.FillPolygon(Pts); },
      [&] { EXPECT_FALSE(B.FloodFill(1, 1)); },
      [&] { B.Arc(3, 0, 900); },
      [&] { B.FillCircle(3); },
      [&] { B.FillEllipse(3, 2); },
      [&] { EXPECT_FALSE(B.BlendBlock(QImage(3, 3, QImage::Format_RGB32), 0, 0, 128)); },
      [&] { B.BlendFramedRect(0, 3, 0, 3, 0xFFFFFF, true, 0, 128); },
      [&] { B.DrawTextLine(QFont(), 0xFFFFFF, 1, 1, 0, 10, "x"); },
      [&] { EXPECT_TRUE(B.Copy().IsNull()); },
  };
  for (const auto& Op : Ops) {
    EXPECT_NO_THROW(Op());
  }
  EXPECT_TRUE(B.IsNull());
  EXPECT_EQ(B.Pixel(0, 0), 0u);
}

TEST(RasterBuffer, FillRectIsInclusiveAndCutToTheClip) {
  struct Case {
    const char* Name;
    int32_t X0, X1, Y0, Y1;
    TPixelSet Expected;
  };
  // "cut to the clip" meets columns 3 to 15 and rows 2 to 9: columns -100 to 100 shrink to 3 to
  // 15, rows -3 to 3 to 2 to 3. "wholly outside" starts at column 16, the first one past the clip.
  const std::vector<Case> Cases = {
      {"one pixel", 5, 5, 5, 5, {{5, 5}}},
      {"inclusive", 4, 6, 3, 4, Box(4, 6, 3, 4)},
      {"right before left", 4, 2, 1, 2, {}},
      {"bottom above top", 2, 4, 3, 1, {}},
      {"cut to the clip", -100, 100, -3, 3, Box(3, 15, 2, 3)},
      {"wholly outside", 16, 30, 2, 9, {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRasterBuffer B = Make();
    B.SetClip(3, 15, 2, 9);
    B.SetColor(0x102030);
    B.FillRect(C.X0, C.X1, C.Y0, C.Y1);
    EXPECT_EQ(PixelsNot(B), C.Expected);
    // The set comparison shows only which pixels changed; this loop checks that they got the exact
    // colour.
    for (const auto& [X, Y] : C.Expected) {
      EXPECT_EQ(B.Pixel(X, Y), 0x102030u);
    }
  }
  // A clip beyond the buffer is kept within it; FillAll ignores the clip.
  TRasterBuffer B = Make();
  // Columns -5 to 100 are narrowed to 0 to 19, while the reversed rows 4 to 3 stay reversed. The
  // clip is therefore empty and the FillRect below must draw nothing.
  B.SetClip(-5, 100, 4, 3);
  EXPECT_EQ(B.Clip(), (TClipBox{0, 19, 4, 3}));
  B.SetColor(0xFF);
  B.FillRect(0, 19, 0, 11);
  EXPECT_EQ(PixelsNot(B), TPixelSet{});
  B.FillAll();
  EXPECT_EQ(PixelsNot(B), Box(0, 19, 0, 11));
}

TEST(RasterBuffer, XorLinesUndoThemselvesAndKeepTheFourthByte) {
  TRasterBuffer B = Make();
  B.SetColor(0x4080C0);
  B.FillRect(0, 9, 0, 11);
  // copy() makes a deep copy, so later drawing in B can't alter the reference image.
  const QImage Before = B.Image().copy();
  B.SetColor(0xFFFFFF);
  // The second pass repeats the same two lines, and XOR with the same colour twice restores each
  // pixel. The lines cross at (7, 5), which is flipped twice within one pass, so the checks after
  // the first pass use other pixels.
  for (int Pass = 0; Pass < 2; ++Pass) {
    B.MoveTo(-3, 2);
    B.XorLineTo(25, 9);
    B.MoveTo(7, 0);
    B.XorLineTo(7, 11);
    if (Pass == 0) {
      // 0x4080C0 XOR 0xFFFFFF is 0xBF7F3F.
      EXPECT_EQ(B.Pixel(7, 8), 0xBF7F3Fu);   // over the filled part
      // The sloped line moves 28 columns and 7 rows. Column 15 is step 18, where the minor offset
      // is floor((2 * 18 * 7 + 28) / 56) = 5, so the row is 2 + 5 = 7.
      EXPECT_EQ(B.Pixel(15, 7), 0xFFFFFFu);  // over black
      EXPECT_EQ(B.Image().pixel(7, 8) >> 24, 0xFFu);
    }
  }
  EXPECT_EQ(B.Image(), Before);
}

TEST(RasterBuffer, DashedLinesFollowTheirPatternFromEachStart) {
  struct Case {
    const char* Name;
    uint16_t Pattern;
    int32_t X0, X1;  // along row 3
    int32_t ClipLeft;
  };
  // Patterns are read from the top bit down, one bit a step, repeating after 16. 0xFFC0 is ten
  // pixels on and six off. With the clip at column 13, steps 13 to 15 are off and the first
  // visible pixel is column 16; a phase restarted at the clip edge would light column 13.
  const std::vector<Case> Cases = {
      {"dash", 0xFFC0, 0, 39, 0},
      {"dot", 0x2108, 0, 39, 0},
      {"dash dot", 0xFF18, 0, 39, 0},
      {"backwards", 0xFCCC, 39, 0, 0},
      {"clipped start keeps the phase", 0xFFC0, 0, 39, 13},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRasterBuffer B = Make(40, 6);
    B.SetClip(C.ClipLeft, 39, 0, 5);
    B.SetColor(0xFFFFFF);
    B.MoveTo(C.X0, 3);
    B.DashedLineTo(C.X1, 3, C.Pattern);
    TPixelSet Expected;
    const int32_t Step = C.X1 > C.X0 ? 1 : -1;
    for (int32_t I = 0, X = C.X0; I < 40; ++I, X += Step)
      if ((C.Pattern >> (15 - I % 16)) & 1 && X >= C.ClipLeft) Expected.insert({X, 3});
    EXPECT_EQ(PixelsNot(B), Expected);
  }
  // Each call starts afresh: two halves give the pattern twice from their starts.
  TRasterBuffer B = Make(40, 6);
  B.SetColor(0xFFFFFF);
  B.MoveTo(0, 1);
  // 0xF000 lights four steps. This call lights columns 0 to 3 and leaves the cursor at 9, where
  // the next call lights 9 to 12; a phase carried over would stay dark until column 16.
  B.DashedLineTo(9, 1, 0xF000);
  B.DashedLineTo(19, 1, 0xF000);
  EXPECT_EQ(PixelsNot(B), (TPixelSet{{0, 1}, {1, 1}, {2, 1}, {3, 1}, {9, 1}, {10, 1}, {11, 1}, {12, 1}}));
}

TEST(RasterBuffer, PolygonOutlineIsClosedAndKeepsTheCursor) {
  TRasterBuffer B = Make();
  B.SetColor(0xFFFFFF);
  B.MoveTo(17, 9);
  const TPoint Pts[] = {{2, 2}, {10, 2}, {10, 8}, {2, 8}};
  B.PolygonOutline(Pts);
  TPixelSet Expected = Box(2, 10, 2, 2);
  // The sides share their corner pixels; the set keeps each one once.
  for (const auto& P : Box(2, 10, 8, 8)) Expected.insert(P);
  for (const auto& P : Box(2, 2, 2, 8)) Expected.insert(P);
  for (const auto& P : Box(10, 10, 2, 8)) Expected.insert(P);
  EXPECT_EQ(PixelsNot(B), Expected);
  // The outline is drawn from point to point, yet the cursor must be back where MoveTo put it.
  EXPECT_EQ(B.Cursor(), (TPoint{17, 9}));
  // A single point is one pixel.
  TRasterBuffer One = Make();
  One.SetColor(0xFF);
  const TPoint P[] = {{4, 4}};
  One.PolygonOutline(P);
  EXPECT_EQ(PixelsNot(One), (TPixelSet{{4, 4}}));
}

TEST(RasterBuffer, FloodFillTakesTheFourConnectedRegionOfTheSeed) {
  // A frame from (2, 2) to (10, 8) with a diagonal gap at its top right corner: a
  // 4-connected fill does not leak through a diagonal gap.
  const auto Framed = [] {
    TRasterBuffer B = Make();
    B.SetColor(0x00FF00);
    // The edge from (9, 2) to (10, 3) leaves (10, 2) unset, touching the inner pixel (9, 3) only
    // by a corner. The repeated point adds an edge of zero length, which must do no harm.
    const TPoint Pts[] = {{2, 2}, {9, 2}, {9, 2}, {10, 3}, {10, 8}, {2, 8}};
    B.PolygonOutline(Pts);
    B.SetColor(0x00FF00);
    return B;
  };
  TRasterBuffer B = Framed();
  B.SetColor(0xFF0000);
  EXPECT_TRUE(B.FloodFill(5, 5));
  for (const auto& [X, Y] : Box(3, 9, 3, 7)) {
    EXPECT_EQ(B.Pixel(X, Y), 0xFF0000u) << X << "," << Y;
  }
  EXPECT_EQ(B.Pixel(10, 2), 0u);  // outside, beside the diagonal gap
  EXPECT_EQ(B.Pixel(0, 0), 0u);
  EXPECT_EQ(B.Pixel(2, 2), 0x00FF00u);
  // A seed that already has the colour changes nothing.
  EXPECT_FALSE(B.FloodFill(5, 5));
  // The clip bounds the fill, and a seed outside it fills nothing.
  TRasterBuffer C = Framed();
  C.SetColor(0x0000FF);
  // Only rows 0 to 5 may be filled, so the seed at (0, 9) is refused although its pixel exists and
  // is black.
  C.SetClip(0, 19, 0, 5);
  EXPECT_FALSE(C.FloodFill(0, 9));
  EXPECT_TRUE(C.FloodFill(0, 0));
  EXPECT_EQ(C.Pixel(15, 5), 0xFFu);
  EXPECT_EQ(C.Pixel(15, 6), 0u);
  // This gap pixel belongs to the outer region, which reaches it through (11, 2); the inside at
  // (5, 5) stays black.
  EXPECT_EQ(C.Pixel(10, 2), 0xFFu);
  EXPECT_EQ(C.Pixel(5, 5), 0u);
}

TEST(RasterBuffer, FloodFillOfAWholeScreenBuffer) {
  // The region is all 1,920,000 pixels, so a fill that nested one call per pixel would risk
  // exhausting the stack.
  TRasterBuffer B = Make(1920, 1000);
  B.SetColor(0x123456);
  EXPECT_TRUE(B.FloodFill(960, 500));
  // QImage equality also compares size and format, so the reference must be RGB32 like the
  // buffer's image.
  QImage Expected(1920, 1000, QImage::Format_RGB32);
  Expected.fill(0xFF123456);
  EXPECT_EQ(B.Image(), Expected);
}

TEST(RasterBuffer, CopiesAreIndependentAndCutToBothBuffers) {
  TRasterBuffer A = Make();
  A.SetColor(0xABCDEF);
  A.FillRect(1, 3, 1, 2);
  A.SetClip(1, 5, 1, 5);
  A.MoveTo(4, 4);
  // Taken before FillAll, so the snapshot must still show the small rectangle while A is fully
  // painted.
  const TRasterBuffer Snapshot = A.Copy();
  A.FillAll();
  EXPECT_EQ(PixelsNot(Snapshot), Box(1, 3, 1, 2));
  EXPECT_EQ(Snapshot.Clip(), A.Clip());
  EXPECT_EQ(Snapshot.Cursor(), (TPoint{4, 4}));

  struct Case {
    const char* Name;
    QRect Src;
    int32_t DX, DY;
    TPixelSet Expected;
  };
  // Src is in the source's coordinates, and its top left corner lands on (DX, DY). In "past the
  // source" columns 2 and 3 of the painted block land on 15 and 16, and its row 2 on row 0; the
  // rest of the copied area is black.
  const std::vector<Case> Cases = {
      {"same place", QRect(0, 0, 20, 12), 0, 0, Box(1, 3, 1, 2)},
      {"moved", QRect(1, 1, 3, 2), 10, 5, Box(10, 12, 5, 6)},
      {"left of the destination", QRect(1, 1, 3, 2), -2, 0, Box(0, 0, 0, 1)},
      {"past the source", QRect(2, 2, 40, 40), 15, 0, Box(15, 16, 0, 0)},
      {"outside", QRect(1, 1, 3, 2), 20, 0, {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRasterBuffer D = Make();
    // A clip of one pixel would cut nearly every case if CopyFrom obeyed it.
    D.SetClip(0, 0, 0, 0);  // copies ignore the clip
    D.CopyFrom(Snapshot, C.Src, C.DX, C.DY);
    EXPECT_EQ(PixelsNot(D), C.Expected);
  }
}

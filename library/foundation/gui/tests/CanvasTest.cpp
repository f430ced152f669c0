// The canvas against pictures drawn by hand: which pixels a line, rectangle, frame and
// flood fill cover, every pen mode on one pixel, text placed by its top left corner, and
// a canvas without an image that draws nothing.
#include "foundation/gui/graphics/Canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel {
namespace {

using TPicture = std::vector<std::string>;

// '.' white, '#' black, 'o' red, '?' anything else.
TPicture PictureOf(const QImage& Image) {
  TPicture Rows;
  for (int Y = 0; Y < Image.height(); ++Y) {
    std::string Row;
    for (int X = 0; X < Image.width(); ++X) {
      const TColor C = FromQRgb(Image.pixel(X, Y));
      Row += C == clWhite ? '.' : C == clBlack ? '#' : C == clRed ? 'o' : '?';
    }
    Rows.push_back(Row);
  }
  return Rows;
}

QImage WhiteImage(int W, int H) {
  QImage Image(W, H, QImage::Format_RGB32);
  Image.fill(Qt::white);
  return Image;
}

TEST(CanvasTest, LinesLeaveOutTheirLastPixelAndMoveThePen) {
  QImage Image = WhiteImage(8, 6);
  TCanvas Canvas(&Image);
  Canvas.MoveTo(1, 1);
  Canvas.LineTo(6, 1);
  EXPECT_EQ(Canvas.PenPos(), (TPoint{6, 1}));
  // Upwards too: the start is drawn, the end is not.
  Canvas.MoveTo(6, 5);
  Canvas.LineTo(6, 2);
  Canvas.Polyline({{0, 3}, {3, 3}, {3, 5}});
  EXPECT_EQ(Canvas.PenPos(), (TPoint{6, 2}));
  EXPECT_EQ(PictureOf(Image), (TPicture{
                                  "........",
                                  ".#####..",
                                  "........",
                                  "####..#.",
                                  "...#..#.",
                                  "......#.",
                              }));
}

TEST(CanvasTest, RectanglesCoverLeftToRightMinusOne) {
  QImage Image = WhiteImage(8, 6);
  TCanvas Canvas(&Image);
  Canvas.Brush().Color = clRed;
  Canvas.Rectangle(1, 1, 6, 5);
  EXPECT_EQ(PictureOf(Image), (TPicture{
                                  "........",
                                  ".#####..",
                                  ".#ooo#..",
                                  ".#ooo#..",
                                  ".#####..",
                                  "........",
                              }));
  Image.fill(Qt::white);
  // Corners given the other way round, a clear pen: only the brush.
  Canvas.Pen().Style = TPenStyle::psClear;
  Canvas.Rectangle(6, 5, 1, 1);
  Canvas.Brush().Color = clBlack;
  Canvas.FrameRect({0, 0, 8, 6});
  EXPECT_EQ(PictureOf(Image), (TPicture{
                                  "########",
                                  "#ooooo.#",
                                  "#ooooo.#",
                                  "#ooooo.#",
                                  "#ooooo.#",
                                  "########",
                              }));
}

TEST(CanvasTest, XorOutlinesPaintEveryPixelOnce) {
  // A white pen in XOR mode turns white pixels black only where it paints an odd number of
  // times, so the XOR drawing equals the plain one exactly when no pixel is painted twice.
  const auto Draw = [](TPenMode Mode) {
    QImage Image = WhiteImage(16, 12);
    TCanvas Canvas(&Image);
    Canvas.Pen().Mode = Mode;
    Canvas.Pen().Color = Mode == TPenMode::pmXor ? clWhite : clBlack;
    Canvas.Brush().Style = TBrushStyle::bsClear;
    Canvas.Rectangle(1, 1, 9, 7);
    Canvas.Polyline({{10, 1}, {15, 6}, {10, 11}, {10, 1}});
    return PictureOf(Image);
  };
  const TPicture Plain = Draw(TPenMode::pmCopy);
  EXPECT_EQ(Draw(TPenMode::pmXor), Plain);
  EXPECT_EQ(Plain[1], ".########.#.....");
  EXPECT_EQ(Plain[11], "..........#.....");
}

TEST(CanvasTest, EveryPenModeCombinesPenAndDestination) {
  const TColor D = 0x00CC55AA;
  const TColor P = 0x00F0F00F;
  struct TCase {
    TPenMode Mode;
    TColor Expected;
  };
  const TCase Cases[] = {
      {TPenMode::pmBlack, 0},
      {TPenMode::pmWhite, 0xFFFFFF},
      {TPenMode::pmNop, D},
      {TPenMode::pmNot, ~D & 0xFFFFFF},
      {TPenMode::pmCopy, P},
      {TPenMode::pmNotCopy, ~P & 0xFFFFFF},
      {TPenMode::pmMergePenNot, (P | ~D) & 0xFFFFFF},
      {TPenMode::pmMaskPenNot, P & ~D & 0xFFFFFF},
      {TPenMode::pmMergeNotPen, (~P | D) & 0xFFFFFF},
      {TPenMode::pmMaskNotPen, ~P & D & 0xFFFFFF},
      {TPenMode::pmMerge, P | D},
      {TPenMode::pmNotMerge, ~(P | D) & 0xFFFFFF},
      {TPenMode::pmMask, P & D},
      {TPenMode::pmNotMask, ~(P & D) & 0xFFFFFF},
      {TPenMode::pmXor, P ^ D},
      {TPenMode::pmNotXor, ~(P ^ D) & 0xFFFFFF},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(static_cast<int>(C.Mode));
    QImage Image(4, 1, QImage::Format_RGB32);
    Image.fill(ToQColor(D));
    TCanvas Canvas(&Image);
    Canvas.Pen().Color = P;
    Canvas.Pen().Mode = C.Mode;
    Canvas.MoveTo(0, 0);
    Canvas.LineTo(2, 0);
    EXPECT_EQ(Canvas.GetPixel(0, 0), C.Expected);
    EXPECT_EQ(Canvas.GetPixel(2, 0), D);
    // The fourth byte of an RGB32 image stays opaque.
    EXPECT_EQ(qAlpha(Image.pixel(0, 0)), 255);
  }
}

TEST(CanvasTest, FloodFillUpToABorderOrOverASurface) {
  QImage Image = WhiteImage(7, 5);
  TCanvas Canvas(&Image);
  Canvas.Brush().Color = clWhite;
  Canvas.Rectangle(1, 0, 6, 5);  // black outline, white inside
  Canvas.Brush().Color = clRed;
  Canvas.FloodFill(3, 2, clBlack, TFillStyle::fsBorder);
  EXPECT_EQ(PictureOf(Image), (TPicture{
                                  ".#####.",
                                  ".#ooo#.",
                                  ".#ooo#.",
                                  ".#ooo#.",
                                  ".#####.",
                              }));
  // The white surface outside is connected only down each side column.
  Canvas.Brush().Color = clBlack;
  Canvas.FloodFill(0, 0, clWhite, TFillStyle::fsSurface);
  EXPECT_EQ(PictureOf(Image)[2], "##ooo#.");
  // A start on the border colour fills nothing.
  Canvas.Brush().Color = clRed;
  Canvas.FloodFill(1, 0, clBlack, TFillStyle::fsBorder);
  EXPECT_EQ(Canvas.GetPixel(1, 0), clBlack);
}

// Every glyph is 7 pixels wide and the line 10 high, base line at 8.
class TFixedMeasurer final : public ITextMeasurer {
 public:
  TSize TextExtent(const TFont&, std::string_view Text) override { return {static_cast<int32_t>(7 * Text.size()), 10}; }
  int32_t Ascent(const TFont&) override { return 8; }
};

TEST(CanvasTest, TextIsPlacedByItsTopLeftCornerOnItsBackground) {
  TFixedMeasurer Fixed;
  SetTextMeasurer(&Fixed);
  QImage Image(80, 40, QImage::Format_RGB32);
  Image.fill(Qt::white);
  TCanvas Canvas(&Image);
  Canvas.Font().Name = "Liberation Sans";
  Canvas.Font().SetSize(10);
  Canvas.Font().Color = clBlack;
  Canvas.Brush().Color = clRed;
  EXPECT_EQ(Canvas.TextExtent("abc"), (TSize{21, 10}));
  EXPECT_EQ(Canvas.TextWidth("ab"), 14);
  SetTextMeasurer(nullptr);
  const TSize Real = Canvas.TextExtent("Hg");
  Canvas.TextOut(10, 12, "Hg");
  // Black ink and the red background lie only inside the text's box at (10, 12).
  bool Ink = false;
  for (int Y = 0; Y < Image.height(); ++Y) {
    for (int X = 0; X < Image.width(); ++X) {
      const TColor C = Canvas.GetPixel(X, Y);
      const bool Inside = X >= 10 && X < 10 + Real.cx && Y >= 12 && Y < 12 + Real.cy;
      if (!Inside) {
        ASSERT_EQ(C, clWhite) << X << "," << Y;
      }
      if (Inside && C != clRed) Ink = true;
    }
  }
  EXPECT_TRUE(Ink);
  EXPECT_EQ(Canvas.GetPixel(10, 12), clRed);
  // A transparent background leaves the pixels around the glyphs alone.
  Image.fill(Qt::white);
  Canvas.SetTransparentText(true);
  Canvas.TextOut(10, 12, "Hg");
  EXPECT_EQ(Canvas.GetPixel(10, 12), clWhite);
}

TEST(CanvasTest, WithoutAnImageNothingIsDrawnAndNothingFails) {
  TCanvas Canvas;
  QImage Null;
  for (QImage* Target : {static_cast<QImage*>(nullptr), &Null}) {
    Canvas.SetImage(Target);
    EXPECT_FALSE(Canvas.CanDraw());
    Canvas.MoveTo(0, 0);
    Canvas.LineTo(5, 5);
    Canvas.Rectangle(0, 0, 5, 5);
    Canvas.FillRect({0, 0, 5, 5});
    Canvas.Ellipse(0, 0, 5, 5);
    Canvas.FloodFill(1, 1, clBlack, TFillStyle::fsBorder);
    Canvas.TextOut(0, 0, "x");
    Canvas.SetPixel(0, 0, clRed);
    EXPECT_EQ(Canvas.GetPixel(0, 0), CLR_INVALID);
    EXPECT_EQ(Canvas.PenPos(), (TPoint{5, 5}));
  }
  // Out of the image, and shapes far beyond it.
  QImage Image = WhiteImage(4, 4);
  Canvas.SetImage(&Image);
  EXPECT_EQ(Canvas.GetPixel(4, 0), CLR_INVALID);
  Canvas.Rectangle(-2147483647, -2147483647, 2147483647, 2147483647);
  EXPECT_EQ(Canvas.GetPixel(1, 1), clWhite);
}

TEST(CanvasTest, ColoursConvertBothWays) {
  EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
  EXPECT_EQ(ToQColor(0x00332211), QColor(0x11, 0x22, 0x33));
  EXPECT_EQ(ToQColor(clBtnFace), QColor(240, 240, 240));
  EXPECT_FALSE(ToQColor(clNone).isValid());
  EXPECT_FALSE(ToQColor(clDefault).isValid());
  EXPECT_EQ(FromQColor(QColor(0x11, 0x22, 0x33, 0x80)), 0x00332211u);
  EXPECT_EQ(FromQColor(QColor()), clNone);
  EXPECT_EQ(ToQRgb(clBlue), qRgb(0, 0, 255));
}

// Byte texts of recordings reach the screen as UTF-8 when they are, else in Windows-1252.
TEST(CanvasTest, ByteTextsAreUTF8OrTheCodePage) {
  struct TCase {
    std::string Bytes;
    std::u16string Shown;
  };
  const std::vector<TCase> Cases = {
      {"Temp rectal", u"Temp rectal"},
      {"\xB0"
       "C",
       u"\u00B0C"},  // the degree sign of a header label
      {"\xC2\xB0"
       "C",
       u"\u00B0C"},                         // the same in UTF-8
      {"\x80 \xE9", u"\u20AC \u00E9"},      // code-page bytes that are not UTF-8
      {"\xF0\x9F\x98\x80", u"\U0001F600"},  // UTF-8 beyond the Basic Multilingual Plane
      {"", u""},
  };
  for (const TCase& C : Cases) EXPECT_EQ(ByteTextToQString(C.Bytes).toStdU16String(), C.Shown) << C.Bytes;
}

}  // namespace
}  // namespace quorvel

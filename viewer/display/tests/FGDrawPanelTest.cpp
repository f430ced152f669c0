// The primitives of the concrete draw panel, pixel by pixel on its buffer: pens (widths,
// modes, styles), outlines, rectangles and fills, polygons, translucent rectangles,
// circles, ellipses and arcs, flood fill, the clip stack and text.
#include "viewer/display/panels/FGDrawPanel.h"

#include <QFontInfo>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "viewer/display/graphics/GraphicsHelpers.h"
#include "platform/raster/RasterBlend.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Draws on real panels and compares their buffers with expected pixel sets, single colours or
// bounds. Rect and Union build the expected sets, Ink collects what differs from the white
// background, and BoxOf reduces that to its bounds where the exact shape is not fixed. Coordinates
// include both ends, so Rect(10, 20, 5, 5) holds 11 pixels. The tests that run a table of cases
// make a new THostedPanel for each one, so that pen, brush, clip and cursor state cannot carry
// over.
TPixelSet Rect(int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) {
  TPixelSet S;
  for (int32_t Y = Y0; Y <= Y1; ++Y)
    for (int32_t X = X0; X <= X1; ++X) S.insert({X, Y});
  return S;
}

// Shared pixels count once, so the parts may overlap, as the four sides of a frame do at its
// corners.
TPixelSet Union(std::initializer_list<TPixelSet> Sets) {
  TPixelSet S;
  for (const auto& Part : Sets) S.insert(Part.begin(), Part.end());
  return S;
}

}  // namespace

TEST(FGDrawPanel, WithoutABufferNothingIsDrawnAndNothingRaises) {
  QWidget Host;
  // Owned by Host as its child widget, hence no delete.
  auto* Unsized = new TFGDrawPanel(&Host);  // no size given yet
  TFGDrawPanel Orphan;                      // no parent: never gets a buffer
  // Has a size, so only the lack of a parent keeps it from getting a buffer.
  Orphan.SetBounds(0, 0, 50, 50);
  for (TFGDrawPanel* P : {Unsized, &Orphan}) {
    const TPoint Pts[] = {{1, 1}, {9, 1}, {5, 7}};
    QImage Bitmap(4, 4, QImage::Format_RGB32);
    // Differs from the {-1, -1} expected below, which shows that TextExtent writes its result even
    // without a buffer.
    TSize Size{0, 0};
    // Run in this order on the same panel, so that state left by one call, such as a pushed clip
    // rectangle or an open update, meets the next.
    const std::vector<std::function<void()>> Ops = {
        [&] { P->MoveTo(1, 1); },
        [&] { P->LineTo(9, 9); },
        [&] { P->Rectangle(0, 0, 9, 9); },
        [&] {
          P->FillRect({0, 0, 9, 9});
        },
        [&] {
          P->FrameRect({0, 0, 9, 9});
        },
        [&] { P->AlphaRectangle(0, 0, 9, 9, 100); },
        [&] { P->Polygon(Pts, 2); },
        [&] { P->Polyline(Pts, 2); },
        [&] { P->Circle(5, 5, 3); },
        [&] { P->Ellipse(5, 5, 3, 2); },
        [&] { P->Arc(5, 5, 3, 0, 90); },
        [&] { P->FloodFill(5, 5, clRed); },
        [&] { P->DrawBitmapAlpha(0, 0, 4, 4, Bitmap, 0, 0, 128); },
        [&] { P->TextOut(1, 1, "x"); },
        [&] { P->TextOutAlignFlagsRotated(nullptr, 1, 1, TA_LEFT, "x", 900); },
        [&] { P->PushClipRect(0, 0, 5, 5); },
        [&] { P->PopClipRect(); },
        [&] { P->ClearAndPaint(); },
        [&] { P->Flush(); },
        [&] { P->BeginUpdate(); },
        [&] { P->EndUpdate(); },
        [&] { P->StoreSnapshot(); },
        [&] { P->RestoreStoredSnapshot(nullptr); },
        [&] { P->TextExtent("abc", Size); },
    };
    for (const auto& Op : Ops) EXPECT_NO_THROW(Op());
    EXPECT_FALSE(P->IsBufferReady());
    EXPECT_TRUE(P->Buffer().IsNull());
    EXPECT_EQ(Size, (TSize{-1, -1}));
    TRect R;
    P->GetBufferRect(R);
    EXPECT_EQ(R, (TRect{-1, -1, -1, -1}));
    TPoint Pos;
    P->GetPenPos(Pos);
    // MoveTo and LineTo ran above, yet the cursor still reports no position.
    EXPECT_EQ(Pos, (TPoint{-1, -1}));
    EXPECT_EQ(P->CreateSnapshot(), nullptr);
    EXPECT_FALSE(P->HasSnapshot());
  }
}

TEST(FGDrawPanel, ThickStraightLinesAreBands) {
  struct Case {
    int32_t Width;
    int32_t Before, After;  // pixels left of (above) and right of (below) the line
  };
  // The line covers Width / 2 pixels before it and (Width - 1) / 2 after it, so an even width puts
  // its extra pixel left or above: width 4 at x = 20 covers 18 to 21.
  for (const Case& C : std::vector<Case>{{1, 0, 0}, {2, 1, 0}, {3, 1, 1}, {4, 2, 1}, {5, 2, 2}}) {
    SCOPED_TRACE(C.Width);
    THostedPanel<> P;
    // A dash style is set for every width, to show below that the thick lines come out without
    // gaps.
    SetPenAttributes(P->GetPen(), clBlack, TPenStyle::psDash, C.Width, TPenMode::pmCopy);
    P->MoveTo(20, 5);
    P->LineTo(20, 30);
    P->MoveTo(30, 35);
    P->LineTo(55, 35);
    const TPixelSet Expected =
        Union({Rect(20 - C.Before, 20 + C.After, 5, 30), Rect(30, 55, 35 - C.Before, 35 + C.After)});
    // At width 1 the dashes leave gaps, so the full band cannot be expected; the cursor is checked
    // for that width too.
    if (C.Width > 1) {
      EXPECT_EQ(Ink(*P), Expected);  // thick lines ignore the dash style
    }
    TPoint Pos;
    P->GetPenPos(Pos);
    EXPECT_EQ(Pos, (TPoint{55, 35}));
  }
}

TEST(FGDrawPanel, PenModesAndStylesOfThinLines) {
  struct Case {
    const char* Name;
    TPenMode Mode;
    TPenStyle Style;
    TColor Pen;
    uint32_t Background;  // 0xRRGGBB the panel is filled with first
    uint32_t Line;        // the colour of every pixel of the line; 0xFFFFFFFF: none
  };
  // Each result can be worked out from pen and background: red inverted is 0x00FFFF, and red xor
  // green is 0xFFFF00. The white pen gets a black background because it would not show on the
  // panel's white.
  const std::vector<Case> Cases = {
      {"copy", TPenMode::pmCopy, TPenStyle::psSolid, clRed, 0xFFFFFF, 0xFF0000},
      {"inside frame", TPenMode::pmCopy, TPenStyle::psInsideFrame, clRed, 0xFFFFFF, 0xFF0000},
      {"black", TPenMode::pmBlack, TPenStyle::psSolid, clRed, 0xFFFFFF, 0x000000},
      {"white", TPenMode::pmWhite, TPenStyle::psSolid, clRed, 0x000000, 0xFFFFFF},
      {"not copy", TPenMode::pmNotCopy, TPenStyle::psSolid, clRed, 0xFFFFFF, 0x00FFFF},
      {"xor", TPenMode::pmXor, TPenStyle::psSolid, clRed, 0x00FF00, 0xFFFF00},
      {"no operation", TPenMode::pmNop, TPenStyle::psSolid, clRed, 0xFFFFFF, 0xFFFFFFFF},
      {"clear", TPenMode::pmCopy, TPenStyle::psClear, clRed, 0xFFFFFF, 0xFFFFFFFF},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    THostedPanel<> P;
    P->GetBrush().Color = clWhite;
    // The corners are inclusive, so 59 and 39 reach the last column and row of the 60 x 40 panel.
    P->FillRect({0, 0, 59, 39});
    if (C.Background != 0xFFFFFF) {
      P->GetBrush().Color = FromQRgb(C.Background);
      P->FillRect({0, 0, 59, 39});
    }
    SetPenAttributes(P->GetPen(), C.Pen, C.Style, 1, C.Mode);
    P->MoveTo(3, 20);
    P->LineTo(50, 20);
    for (int32_t X = 3; X <= 50; ++X) {
      // 0xFFFFFFFF lies outside the 24-bit colours that At is compared with, so it can stand for
      // "line not drawn" without hiding a real colour.
      ASSERT_EQ(P.At(X, 20), C.Line == 0xFFFFFFFF ? C.Background : C.Line) << X;
    }
    // The end point at 50 is drawn, but nothing beyond it.
    EXPECT_EQ(P.At(51, 20), C.Background);
    TPoint Pos;
    P->GetPenPos(Pos);
    // The cursor moves even when the mode or style draws nothing.
    EXPECT_EQ(Pos, (TPoint{50, 20}));
  }
}

TEST(FGDrawPanel, XorUndoesThinLinesOnly) {
  for (int32_t Width : {1, 2}) {
    SCOPED_TRACE(Width);
    THostedPanel<> P;
    // A deep copy, so that later drawing into the buffer cannot change the reference image.
    const QImage Before = P->Buffer().Image().copy();
    SetPenAttributes(P->GetPen(), clBlue, TPenStyle::psSolid, Width, TPenMode::pmXor);
    // The same line is drawn twice. On white, blue gives 0xFFFFFF xor 0x0000FF = 0xFFFF00 in the
    // first pass, and white again in the second.
    for (int Pass = 0; Pass < 2; ++Pass) {
      P->MoveTo(5, 5);
      P->LineTo(40, 30);
    }
    if (Width == 1) {
      EXPECT_EQ(P->Buffer().Image(), Before);
    } else {
      EXPECT_EQ(P.At(5, 5), 0x0000FFu);  // thick lines are drawn solid, so the second covers the first
    }
  }
}

TEST(FGDrawPanel, DashStylesFollowTheirPatterns) {
  struct Case {
    TPenStyle Style;
    uint16_t Pattern;
  };
  // A pattern holds 16 pixels, one bit each from the highest down, and a set bit is drawn. 0xFFC0
  // is thus ten pixels of line followed by six of gap.
  for (const Case& C : std::vector<Case>{{TPenStyle::psDash, 0xFFC0},
                                         {TPenStyle::psDot, 0x2108},
                                         {TPenStyle::psDashDot, 0xFF18},
                                         {TPenStyle::psDashDotDot, 0xFCCC}}) {
    SCOPED_TRACE(C.Pattern);
    THostedPanel<> P;
    SetPenAttributes(P->GetPen(), clBlack, C.Style, 1, TPenMode::pmCopy);
    P->MoveTo(2, 10);
    P->LineTo(49, 10);
    // 48 pixels are three whole patterns, so the repetition is checked as well. A drawn pixel is
    // black, which At returns as 0.
    for (int32_t I = 0; I < 48; ++I) {
      ASSERT_EQ(P.At(2 + I, 10) == 0, ((C.Pattern >> (15 - I % 16)) & 1) != 0) << I;
    }
  }
}

TEST(FGDrawPanel, SlantedThickLinesCoverTheirSegment) {
  THostedPanel<> P(80, 60);
  SetPenAttributes(P->GetPen(), clBlack, TPenStyle::psSolid, 5, TPenMode::pmXor);
  P->MoveTo(10, 10);
  P->LineTo(60, 40);
  const TPixelSet S = Ink(*P);
  // Every pixel lies within half the width (and a pixel) of the segment, and the segment
  // itself is covered.
  const double L = std::hypot(50.0, 30.0);
  for (const auto& [X, Y] : S) {
    // T is the pixel's projection onto the segment, from 0 at (10, 10) to 1 at (60, 40). The clamp
    // makes pixels past an end measure their distance to that end point.
    const double T = std::clamp(((X - 10) * 50.0 + (Y - 10) * 30.0) / (L * L), 0.0, 1.0);
    EXPECT_LE(std::hypot(X - (10 + 50 * T), Y - (10 + 30 * T)), 2.5 + 1.5) << X << "," << Y;
  }
  // 0.6 is the slope, 30 / 50: at I = 25 the pixel (35, 25) must be inked.
  for (int I = 0; I <= 50; ++I) EXPECT_TRUE(S.count({10 + I, 10 + static_cast<int32_t>(std::lround(I * 0.6))})) << I;
  // The segment is about 58 long, so this asks for an average thickness above 4 of the pen's 5 and
  // catches a band with holes.
  EXPECT_GT(S.size(), 4u * 58);
}

TEST(FGDrawPanel, PolylinesAreAlwaysClosed) {
  struct Case {
    const char* Name;
    TPenStyle Style;
    int32_t Width;
    TPenMode Mode;
  };
  const std::vector<Case> Cases = {
      {"solid", TPenStyle::psSolid, 1, TPenMode::pmCopy},
      {"dashed", TPenStyle::psDash, 1, TPenMode::pmCopy},
      {"thick", TPenStyle::psSolid, 3, TPenMode::pmCopy},
      {"not copy", TPenStyle::psSolid, 1, TPenMode::pmNotCopy},
  };
  const TPoint Pts[] = {{5, 5}, {50, 5}, {50, 30}, {99, 99}};  // the fourth lies beyond High
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    THostedPanel<> P;
    SetPenAttributes(P->GetPen(), clRed, C.Style, C.Width, C.Mode);
    P->MoveTo(1, 2);
    // The 2 is the last index used, not a count, so three points are drawn.
    P->Polyline(Pts, 2);
    // The closing edge from (50, 30) back to (5, 5): its first two pixels are drawn.
    EXPECT_NE(P.At(50, 30), 0xFFFFFFu);
    // The closing edge rises 25 rows over 45 columns, so one column to the left of (50, 30) it is
    // at 29.4, which is row 29.
    EXPECT_NE(P.At(49, 29), 0xFFFFFFu);
    // Half the pen width lies below the lowest edge: 31 for width 3. Had the fourth point been
    // used, ink would reach further down.
    EXPECT_EQ(BoxOf(Ink(*P)).Y1, 30 + C.Width / 2);
    TPoint Pos;
    P->GetPenPos(Pos);
    // Unlike LineTo, Polyline leaves the cursor where MoveTo put it.
    EXPECT_EQ(Pos, (TPoint{1, 2}));
  }
}

TEST(FGDrawPanel, RectanglesAndFills) {
  struct Case {
    const char* Name;
    std::function<void(TFGDrawPanel&)> Draw;
    TPixelSet Red;   // pixels in the pen colour
    TPixelSet Blue;  // pixels in the brush colour
  };
  const TPixelSet Frame = Union({Rect(10, 20, 5, 5), Rect(10, 20, 15, 15), Rect(10, 10, 5, 15), Rect(20, 20, 5, 15)});
  // One pixel in from the frame on each side; the outline takes its pixels from the fill.
  TPixelSet Inside = Rect(11, 19, 6, 14);
  // Red and Blue list the complete ink of each case, so stray pixels fail as well as absent ones.
  // Rectangles with exchanged sides draw nothing, and one of a single pixel is all outline.
  const std::vector<Case> Cases = {
      {"rectangle", [](TFGDrawPanel& P) { P.Rectangle(10, 5, 20, 15); }, Frame, Inside},
      {"one pixel", [](TFGDrawPanel& P) { P.Rectangle(5, 5, 5, 5); }, {{5, 5}}, {}},
      {"right before left", [](TFGDrawPanel& P) { P.Rectangle(20, 5, 10, 15); }, {}, {}},
      {"bottom above top", [](TFGDrawPanel& P) { P.Rectangle(10, 15, 20, 5); }, {}, {}},
      {"clear pen: no outline",
       [](TFGDrawPanel& P) {
         // Without an outline the fill extends to the outer edge, 10 to 20 instead of 11 to 19.
         P.GetPen().Style = TPenStyle::psClear;
         P.Rectangle(10, 5, 20, 15);
       },
       {},
       Rect(10, 20, 5, 15)},
      {"fill",
       [](TFGDrawPanel& P) {
         P.FillRect({10, 5, 20, 15});
       },
       {},
       Rect(10, 20, 5, 15)},
      {"fill inverted",
       [](TFGDrawPanel& P) {
         P.FillRect({20, 5, 10, 15});
       },
       {},
       {}},
      {"frame in the brush colour",
       [](TFGDrawPanel& P) {
         P.FrameRect({10, 5, 20, 15});
       },
       {},
       Frame},
      {"clipped",
       [](TFGDrawPanel& P) {
         // The clip ends at column 15, so the right side at 20 disappears and the fill runs up to
         // the cut: no new border is drawn there.
         P.PushClipRect(0, 0, 15, 59);
         P.Rectangle(10, 5, 20, 15);
       },
       {{10, 5},  {11, 5}, {12, 5}, {13, 5}, {14, 5}, {15, 5},  {10, 15}, {11, 15}, {12, 15}, {13, 15}, {14, 15},
        {15, 15}, {10, 6}, {10, 7}, {10, 8}, {10, 9}, {10, 10}, {10, 11}, {10, 12}, {10, 13}, {10, 14}},
       Rect(11, 15, 6, 14)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    THostedPanel<> P;
    P->GetPen().Color = clRed;
    P->GetBrush().Color = clBlue;
    C.Draw(*P.Panel);
    TPixelSet Red, Blue;
    // Whatever is neither white nor red lands in Blue, so an unexpected colour makes the second
    // comparison fail.
    for (const auto& Px : Ink(*P)) (P.At(Px.first, Px.second) == 0xFF0000 ? Red : Blue).insert(Px);
    EXPECT_EQ(Red, C.Red);
    EXPECT_EQ(Blue, C.Blue);
  }
}

TEST(FGDrawPanel, PolygonsAreFilledAndOutlinedWhenTheColoursDiffer) {
  const TPoint Tri[] = {{5, 5}, {50, 10}, {15, 35}};
  // With the blue pen the outline has the fill's colour, so the corners show blue; with red they
  // must show the pen.
  for (TColor Pen : {clBlue, clRed}) {
    SCOPED_TRACE(Pen);
    THostedPanel<> P;
    P->GetPen().Color = Pen;
    P->GetBrush().Color = clBlue;
    P->GetBrush().Style = TBrushStyle::bsClear;  // filled whatever the brush style
    // As with Polyline, 2 is the index of the last point.
    P->Polygon(Tri, 2);
    EXPECT_EQ(P.At(20, 15), 0x0000FFu);
    EXPECT_EQ(P.At(5, 5), Pen == clRed ? 0xFF0000u : 0x0000FFu);
    EXPECT_EQ(P.At(50, 10), Pen == clRed ? 0xFF0000u : 0x0000FFu);
    EXPECT_EQ(BoxOf(Ink(*P)).X1, 50);
  }
}

TEST(FGDrawPanel, TranslucentRectangles) {
  // Starts from gray rather than white, so that blending with what lies beneath shows, then runs
  // Draw with a red pen and a blue brush.
  const auto Drawn = [](auto&& Draw) {
    THostedPanel<> P;
    P->GetBrush().Color = clGray;
    P->FillRect({0, 0, 59, 39});
    P->GetPen().Color = clRed;
    P->GetBrush().Color = clBlue;
    Draw(*P.Panel);
    // The panel is destroyed on return, so the image must own its pixels.
    return P->Buffer().Image().copy();
  };
  const QImage Untouched = Drawn([](TFGDrawPanel&) {});
  // The two ends of the range: alpha 0 changes nothing, and 255 gives the same picture as
  // Rectangle.
  EXPECT_EQ(Drawn([](TFGDrawPanel& P) { P.AlphaRectangle(5, 5, 30, 20, 0); }), Untouched);
  EXPECT_EQ(Drawn([](TFGDrawPanel& P) { P.AlphaRectangle(5, 5, 30, 20, 255); }),
            Drawn([](TFGDrawPanel& P) { P.Rectangle(5, 5, 30, 20); }));
  // Wholly outside the 60 x 40 buffer; the next check has its sides exchanged. Neither may touch a
  // pixel.
  EXPECT_EQ(Drawn([](TFGDrawPanel& P) { P.AlphaRectangle(70, 50, 90, 60, 128); }), Untouched);
  EXPECT_EQ(Drawn([](TFGDrawPanel& P) { P.AlphaRectangle(30, 20, 5, 5, 128); }), Untouched);

  // Leaves the buffer at the left and at the bottom, so the part drawn is columns 0 to 30 and rows
  // 5 to 39.
  const QImage Half = Drawn([](TFGDrawPanel& P) { P.AlphaRectangle(-10, 5, 30, 50, 128); });
  // Expected colours come from the blend function itself, so the checks below test where border
  // and fill lie, not the arithmetic. The mask drops the alpha byte.
  const auto Blend = [](uint32_t S, uint32_t D) { return raster::BlendPixel(128, S, D) & 0xFFFFFF; };
  const uint32_t Gray = 0x808080;
  // Cut to the buffer: the border runs along the buffer's edges where the rectangle leaves it.
  EXPECT_EQ(Half.pixel(0, 5) & 0xFFFFFF, Blend(0xFF0000, Gray));
  EXPECT_EQ(Half.pixel(0, 39) & 0xFFFFFF, Blend(0xFF0000, Gray));
  EXPECT_EQ(Half.pixel(30, 20) & 0xFFFFFF, Blend(0xFF0000, Gray));
  EXPECT_EQ(Half.pixel(10, 20) & 0xFFFFFF, Blend(0x0000FF, Gray));
  EXPECT_EQ(Half.pixel(31, 20) & 0xFFFFFF, Gray);
  EXPECT_EQ(Half.pixel(10, 4) & 0xFFFFFF, Gray);
  // A clear pen draws no border, as Rectangle would not.
  const QImage NoBorder = Drawn([](TFGDrawPanel& P) {
    P.GetPen().Style = TPenStyle::psClear;
    P.AlphaRectangle(5, 5, 30, 20, 128);
  });
  // The corner, which would be border, now blends the brush colour.
  EXPECT_EQ(NoBorder.pixel(5, 5) & 0xFFFFFF, Blend(0x0000FF, Gray));
}

TEST(FGDrawPanel, CirclesEllipsesAndArcs) {
  struct Case {
    const char* Name;
    std::function<void(TFGDrawPanel&)> Draw;
    uint32_t Centre, Edge;  // colour at the centre and at the right end
    int32_t X0, X1, Y0, Y1;
  };
  // The bounds are centre plus or minus radius: a circle at 30 with radius 10 spans 20 to 40. The
  // quarter arc from 0 to 90 lies right of and above the centre, so angles start at the right and
  // run counterclockwise.
  const std::vector<Case> Cases = {
      {"circle", [](TFGDrawPanel& P) { P.Circle(30, 20, 10); }, 0x0000FF, 0xFF0000, 20, 40, 10, 30},
      {"circle, clear brush",
       [](TFGDrawPanel& P) {
         // Here the clear brush is respected and the centre stays white, whereas Rectangle and
         // Polygon fill regardless.
         P.GetBrush().Style = TBrushStyle::bsClear;
         P.Circle(30, 20, 10);
       },
       0xFFFFFF, 0xFF0000, 20, 40, 10, 30},
      {"ellipse", [](TFGDrawPanel& P) { P.Ellipse(30, 20, 15, 8); }, 0x0000FF, 0xFF0000, 15, 45, 12, 28},
      {"ellipse, pen as brush: no outline",
       [](TFGDrawPanel& P) {
         P.GetPen().Color = clBlue;
         P.Ellipse(30, 20, 15, 8);
       },
       0x0000FF, 0x0000FF, 15, 45, 12, 28},
      {"arc, a quarter", [](TFGDrawPanel& P) { P.Arc(30, 20, 12, 0, 90); }, 0xFFFFFF, 0xFF0000, 30, 42, 8, 20},
      {"arc, whole turn", [](TFGDrawPanel& P) { P.Arc(30, 20, 12, 45, 405); }, 0xFFFFFF, 0xFF0000, 18, 42, 8, 32},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    THostedPanel<> P;
    P->GetPen().Color = clRed;
    P->GetBrush().Color = clBlue;
    C.Draw(*P.Panel);
    EXPECT_EQ(P.At(30, 20), C.Centre);
    EXPECT_EQ(P.At(C.X1, 20), C.Edge);
    const TBox Box = BoxOf(Ink(*P));
    // One pixel of tolerance, since the rounding of a curve's outermost pixels is not fixed here.
    EXPECT_NEAR(Box.X0, C.X0, 1);
    EXPECT_NEAR(Box.X1, C.X1, 1);
    EXPECT_NEAR(Box.Y0, C.Y0, 1);
    EXPECT_NEAR(Box.Y1, C.Y1, 1);
    TPoint Pos;
    P->GetPenPos(Pos);
    // All three shapes leave the cursor at their centre.
    EXPECT_EQ(Pos, (TPoint{30, 20}));
  }
}

TEST(FGDrawPanel, FloodFillTakesTheSeedsRegion) {
  THostedPanel<> P;
  P->GetPen().Color = clBlack;
  P->GetBrush().Style = TBrushStyle::bsClear;
  P->Rectangle(10, 10, 30, 30);  // the brush still fills: white inside a black frame
  // Fills the connected pixels that have the seed's colour and stops at the black frame.
  P->FloodFill(20, 20, clRed);
  EXPECT_EQ(P.At(20, 20), 0xFF0000u);
  // The inner corner diagonally away from the seed, which shows that the whole inside was reached.
  EXPECT_EQ(P.At(11, 29), 0xFF0000u);
  EXPECT_EQ(P.At(10, 20), 0x000000u);
  EXPECT_EQ(P.At(5, 5), 0xFFFFFFu);
  // Seeded outside the frame: it must flow around to the far corner without entering the red
  // inside.
  P->FloodFill(5, 5, clLime);
  EXPECT_EQ(P.At(59, 39), 0x00FF00u);
  EXPECT_EQ(P.At(20, 20), 0xFF0000u);
}

TEST(FGDrawPanel, ClipStack) {
  struct Case {
    const char* Name;
    std::function<void(TFGDrawPanel&)> Clip;
    int32_t X0, X1;  // the visible part of a line across row 10
    size_t Depth;    // rectangles left on the stack
  };
  // A nested rectangle replaces the one before it rather than being cut with it: 15 to 40 stays
  // visible although the outer one ends at 20. Popping brings the outer one back.
  const std::vector<Case> Cases = {
      {"pushed", [](TFGDrawPanel& P) { P.PushClipRect(10, 0, 20, 39); }, 10, 20, 1},
      {"nested", [](TFGDrawPanel& P) { P.PushClipRect(10, 0, 20, 39), P.PushClipRect(15, 0, 40, 39); }, 15, 40, 2},
      {"popped to the one before",
       [](TFGDrawPanel& P) { P.PushClipRect(10, 0, 20, 39), P.PushClipRect(15, 0, 40, 39), P.PopClipRect(); }, 10, 20,
       1},
      {"popping the only one resets", [](TFGDrawPanel& P) { P.PushClipRect(10, 0, 20, 39), P.PopClipRect(); }, 0, 59,
       0},
      {"popping none resets", [](TFGDrawPanel& P) { P.PopClipRect(); }, 0, 59, 0},
      {"reset", [](TFGDrawPanel& P) { P.PushClipRect(10, 0, 20, 39), P.ResetClipRect(); }, 0, 59, 0},
      {"beyond the buffer",
       [](TFGDrawPanel& P) {
         // The rectangle counts on the stack, but drawing still ends at the buffer's edges.
         PushPanelClipRect(P, {-100, -100, 1000, 1000});
       },
       0, 59, 1},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    THostedPanel<> P;
    C.Clip(*P.Panel);
    // The line runs past both sides of the panel, so only the clipping determines the ends that
    // are seen.
    P->MoveTo(-50, 10);
    P->LineTo(200, 10);
    EXPECT_EQ(Ink(*P), Rect(C.X0, C.X1, 10, 10));
    EXPECT_EQ(P->ClipStack().size(), C.Depth);
  }
}

TEST(FGDrawPanel, TextWithFixedMetrics) {
  // Declared before the panels and so destroyed after them: the fixed metrics apply as long as any
  // panel here exists.
  TFixedMetrics Fixed;
  THostedPanel<> P(60, 60);
  TSize Size;
  P->TextExtent("abc", Size);
  EXPECT_EQ(Size, (TSize{21, 13}));
  P->TextExtent("abc def ghi", Size);  // wider than the buffer (max x 59): broken
  EXPECT_EQ(Size, (TSize{49, 26}));
  struct Case {
    int32_t HAlign, VAlign;
    int32_t Left, Top;  // the text's box for "abc" (21 x 13) at (30, 30)
    TPoint Cursor;
  };
  // Offsets use whole halves of 21 x 13: centred text starts at 30 - 10 = 20, and middle alignment
  // at 30 - 6 = 24. The cursor's x ends at 30 + 21 = 51 for left, 30 + 10 = 40 for centred and
  // stays at 30 for right.
  const std::vector<Case> Cases = {
      {haLeft, vaTop, 30, 30, {51, 30}},    {haRight, vaTop, 9, 30, {30, 30}},
      {haCenter, vaTop, 20, 30, {40, 30}},  {haLeft, vaMiddle, 30, 24, {51, 24}},
      {haLeft, vaBottom, 30, 17, {51, 30}}, {haCenter, vaBottom, 20, 17, {40, 30}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(std::to_string(C.HAlign) + " " + std::to_string(C.VAlign));
    THostedPanel<> Q(60, 60);
    Q->GetFont().Name = "Liberation Sans";
    Q->GetFont().SetSize(8);
    Q->TextOutAligned(30, 30, "abc", C.HAlign, C.VAlign);
    TPoint Pos;
    Q->GetPenPos(Pos);
    EXPECT_EQ(Pos, C.Cursor);
    // Real glyphs placed from the measured box: none left of it or above it.
    const TBox Box = BoxOf(Ink(*Q));
    EXPECT_GE(Box.X0, C.Left);
    EXPECT_GE(Box.Y0, C.Top);
    EXPECT_LE(Box.Y1, C.Top + 13);
  }
  // TextOut anchors the bottom left corner.
  THostedPanel<> Q(60, 60);
  Q->TextOut(5, 40, "x");
  // With the bottom at 40 and a height of 13, the ink must lie within rows 27 to 40.
  EXPECT_LE(BoxOf(Ink(*Q)).Y1, 40);
  EXPECT_GE(BoxOf(Ink(*Q)).Y0, 27);
}

TEST(FGDrawPanel, TextWithLiberationSans) {
  THostedPanel<> P(120, 80);
  TFont& Font = P->GetFont();
  SetFontAttributes(Font, "Arial", 10, clNavy);
  // "Arial" has to resolve to this family, so the test needs that font to be installed.
  EXPECT_EQ(QFontInfo(ToQFont(Font)).family(), "Liberation Sans");
  TSize Size;
  P->TextExtent("Wake 12", Size);
  // The expected boxes are built from Size, so an implausibly small extent must stop the test
  // here.
  ASSERT_GT(Size.cx, 30);
  ASSERT_GT(Size.cy, 10);
  struct Case {
    const char* Name;
    std::function<void(TFGDrawPanel&)> Draw;
    int32_t X0, X1, Y0, Y1;
  };
  const int32_t W = Size.cx, H = Size.cy;
  // Each box follows from the anchor and the measured size. The angle 900 is a quarter turn in
  // tenths of a degree: the text runs upwards from row 70, and its height becomes the width of the
  // box.
  const std::vector<Case> Cases = {
      {"left top", [](TFGDrawPanel& Q) { Q.TextOutAligned(20, 20, "Wake 12", haLeft, vaTop); }, 20, 20 + W, 20, 20 + H},
      {"right bottom", [](TFGDrawPanel& Q) { Q.TextOutAligned(100, 60, "Wake 12", haRight, vaBottom); }, 100 - W, 100,
       60 - H, 60},
      {"flags: right and base line",
       [](TFGDrawPanel& Q) { Q.TextOutAlignFlags(nullptr, 100, 40, TA_RIGHT | TA_BASELINE, "Wake 12"); }, 100 - W, 100,
       40 - H, 40 + H / 2},
      {"flags: turned a quarter",
       [](TFGDrawPanel& Q) { Q.TextOutAlignFlagsRotated(nullptr, 40, 70, TA_LEFT | TA_TOP, "Wake 12", 900); }, 40,
       40 + H, 70 - W, 71},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    THostedPanel<> Q(120, 80);
    SetFontAttributes(Q->GetFont(), "Arial", 10, clNavy);
    C.Draw(*Q.Panel);
    const TPixelSet S = Ink(*Q);
    // Needed before the bounds: an empty set leaves BoxOf's start values, INT32_MAX and INT32_MIN,
    // which would pass all four checks.
    ASSERT_GT(S.size(), 20u);
    const TBox Box = BoxOf(S);
    EXPECT_GE(Box.X0, C.X0);
    EXPECT_LE(Box.X1, C.X1);
    EXPECT_GE(Box.Y0, C.Y0);
    EXPECT_LE(Box.Y1, C.Y1);
    for (const auto& [X, Y] : S) ASSERT_EQ(Q.At(X, Y), 0x000080u);  // aliased, in the font colour
  }
}

TEST(FGDrawPanel, BitmapsBlendOntoTheBufferAndFlush) {
  THostedPanel<> P;
  QImage Bitmap(10, 10, QImage::Format_RGB32);
  Bitmap.fill(0xFF000000);
  EXPECT_TRUE(P->DrawBitmapAlpha(50, 30, 10, 10, Bitmap, 0, 0, 128));
  EXPECT_EQ(P.At(55, 35), 0x7F7F7Fu);  // (128 * 0 + 127 * 255 + 127) div 255
  EXPECT_EQ(P.At(49, 35), 0xFFFFFFu);
  // The front image already has the blended pixel, although the test made no Flush call.
  EXPECT_EQ(P->FrontImage().pixel(55, 35) & 0xFFFFFF, 0x7F7F7Fu);
  EXPECT_TRUE(P->DrawBitmapAlpha(58, 38, 10, 10, Bitmap, 0, 0, 255));  // cut to the buffer
  EXPECT_EQ(P.At(59, 39), 0u);
  // The source starts at column 10, one past the bitmap's last, so there is nothing to draw and
  // the call returns false.
  EXPECT_FALSE(P->DrawBitmapAlpha(0, 0, 10, 10, Bitmap, 10, 0, 255));
}

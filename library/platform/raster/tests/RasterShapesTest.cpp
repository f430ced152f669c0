// The QPainter shapes and text of the buffer, checked by containment and bounding boxes:
// filled polygons, circles, ellipses, arcs and placed text.
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "RasterTestSupport.h"
#include "platform/raster/RasterBuffer.h"

using namespace quorvel;
using namespace quorvel::raster;
using namespace quorvel::raster::test;

namespace {

// Draws each shape or text on a fresh buffer, reads it back as a set of coloured pixels and
// compares that set with expected bounds, another shape's pixels or an exact set. Make leaves the
// cursor at (CX, CY), which circles, ellipses and arcs take as their centre, so expected values
// are written relative to it. Polygons and text are given their own coordinates instead. The set
// helpers rely on the pixel sets being sorted by X, then Y.
constexpr int32_t CX = 40, CY = 30;

// Uses EXPECT_TRUE because the ASSERT macros of GoogleTest return without a value and so cannot
// stand in a function that returns one.
TRasterBuffer Make(int32_t W = 80, int32_t H = 60) {
  TRasterBuffer B;
  EXPECT_TRUE(B.Allocate(W, H));
  B.SetColor(0xFFFFFF);
  B.MoveTo(CX, CY);
  return B;
}

// Starts inverted, so the first pixel replaces all four limits. An empty set keeps X0 at 1 << 30,
// and a comparison with real bounds then fails instead of passing by accident.
struct TBounds {
  int32_t X0 = 1 << 30, X1 = -(1 << 30), Y0 = 1 << 30, Y1 = -(1 << 30);
};

TBounds BoundsOf(const TPixelSet& S) {
  TBounds B;
  for (const auto& [X, Y] : S) {
    B.X0 = std::min(B.X0, X), B.X1 = std::max(B.X1, X);
    B.Y0 = std::min(B.Y0, Y), B.Y1 = std::max(B.Y1, Y);
  }
  return B;
}

void ExpectBounds(const TPixelSet& S, int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) {
  const TBounds B = BoundsOf(S);
  EXPECT_EQ(B.X0, X0);
  EXPECT_EQ(B.X1, X1);
  EXPECT_EQ(B.Y0, Y0);
  EXPECT_EQ(B.Y1, Y1);
}

// Every row of the set is one unbroken run.
void ExpectRowsUnbroken(const TPixelSet& S) {
  std::map<int32_t, std::vector<int32_t>> Rows;
  // The set is ordered by X first, so each row receives its X values in ascending order and front
  // and back are its ends.
  for (const auto& [X, Y] : S) Rows[Y].push_back(X);
  for (auto& [Y, Xs] : Rows) {
    // A run without gaps has as many pixels as its width: 3, 4, 5 gives 3 and 3, while 3, 4, 6
    // gives 4 against 3 and fails.
    EXPECT_EQ(Xs.back() - Xs.front() + 1, static_cast<int32_t>(Xs.size())) << "row " << Y;
  }
}

}  // namespace

TEST(RasterShapes, EllipsesAndCirclesSpanTheirRadii) {
  struct Case {
    int32_t RX, RY;
  };
  for (const Case& C : std::vector<Case>{{1, 1}, {2, 2}, {7, 7}, {25, 25}, {30, 9}, {4, 20}}) {
    SCOPED_TRACE(std::to_string(C.RX) + "x" + std::to_string(C.RY));
    TRasterBuffer Outline = Make();
    Outline.Ellipse(C.RX, C.RY);
    const TPixelSet O = PixelsNot(Outline);
    // Both ends count: a radius of 7 spans columns 33 to 47, which is 15 pixels.
    ExpectBounds(O, CX - C.RX, CX + C.RX, CY - C.RY, CY + C.RY);
    for (const TPixel& End : {TPixel{CX - C.RX, CY}, {CX + C.RX, CY}, {CX, CY - C.RY}, {CX, CY + C.RY}})
      EXPECT_TRUE(O.count(End)) << End.first << "," << End.second;
    // Outlines with a radius of 1 or 2 are left out of the hollow centre check.
    if (C.RX > 2 && C.RY > 2) {
      EXPECT_FALSE(O.count({CX, CY}));
    }
    EXPECT_EQ(Outline.Cursor(), (TPoint{CX, CY}));

    TRasterBuffer Filled = Make();
    Filled.FillEllipse(C.RX, C.RY);
    const TPixelSet F = PixelsNot(Filled);
    ExpectBounds(F, CX - C.RX, CX + C.RX, CY - C.RY, CY + C.RY);
    ExpectRowsUnbroken(F);
    // std::includes needs both ranges sorted alike, which the sets guarantee.
    EXPECT_TRUE(std::includes(F.begin(), F.end(), O.begin(), O.end()));
    // Everything well inside the ellipse is filled.
    for (int32_t Y = CY - C.RY; Y <= CY + C.RY; ++Y)
      for (int32_t X = CX - C.RX; X <= CX + C.RX; ++X) {
        // The half pixel added to the radius and the limit of 0.8 keep the rim out of the check.
        // With a radius of 7, a pixel 5 columns from the centre gives 5 / 7.5 = 0.67 and must be
        // filled, while 7 columns gives 0.93 and is left open.
        const double U = double(X - CX) / (C.RX + 0.5), V = double(Y - CY) / (C.RY + 0.5);
        if (std::hypot(U, V) < 0.8) {
          EXPECT_TRUE(F.count({X, Y})) << X << "," << Y;
        }
      }
  }
  // Circles are ellipses of equal radii.
  TRasterBuffer A = Make(), B = Make();
  A.Circle(11);
  B.Ellipse(11, 11);
  EXPECT_EQ(A.Image(), B.Image());
  // Drawn over the outlines from before, so the second comparison covers both shapes together.
  A.FillCircle(6);
  B.FillEllipse(6, 6);
  EXPECT_EQ(A.Image(), B.Image());
}

TEST(RasterShapes, DegenerateAndClippedShapes) {
  struct Case {
    const char* Name;
    int32_t RX, RY;
    TPixelSet Expected;
  };
  TPixelSet Flat;
  for (int32_t X = CX - 5; X <= CX + 5; ++X) Flat.insert({X, CY});
  // One negative radius is enough for nothing to be drawn, even though the other is positive.
  const std::vector<Case> Cases = {
      {"zero radius", 0, 0, {{CX, CY}}},
      {"flat", 5, 0, Flat},
      {"negative", -3, 4, {}},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    for (bool Fill : {false, true}) {
      TRasterBuffer B = Make();
      Fill ? B.FillEllipse(C.RX, C.RY) : B.Ellipse(C.RX, C.RY);
      EXPECT_EQ(PixelsNot(B), C.Expected);
      EXPECT_EQ(B.Cursor(), (TPoint{CX, CY}));
    }
  }
  // Shapes stay inside the clip.
  TRasterBuffer B = Make();
  // The clip's lower left corner is the shapes' centre, so only their upper right quarter may
  // appear. Its left and bottom limits are the ones checked below.
  B.SetClip(CX, CX + 40, 0, CY);
  B.FillCircle(20);
  B.MoveTo(CX, CY);
  B.Arc(25, 0, 3600);
  const TBounds Box = BoundsOf(PixelsNot(B));
  EXPECT_EQ(Box.X0, CX);
  EXPECT_EQ(Box.Y1, CY);
  // A shape far away from the buffer costs nothing and draws nothing.
  B.MoveTo(2000000000, -2000000000);
  // The centre plus or minus the radius still fits in 32 bits. The left bound is read again
  // afterwards and must not have moved.
  B.FillCircle(1000);
  EXPECT_EQ(BoundsOf(PixelsNot(B)).X0, CX);
}

TEST(RasterShapes, ArcsRunCounterClockwiseFromThreeOClock) {
  constexpr int32_t R = 20;
  struct Case {
    const char* Name;
    int32_t Start, End;
    int32_t X0, X1, Y0, Y1;  // bounds of the arc's pixels
  };
  // Angles are tenths of a degree, and Y grows downwards, so the first quadrant lies above the
  // centre. In the last case -4500 is the same direction as 2700 and 7200 the same as 0, which
  // leaves the lower right quarter.
  const std::vector<Case> Cases = {
      {"first quadrant", 0, 900, CX, CX + R, CY - R, CY},
      {"second quadrant", 900, 1800, CX - R, CX, CY - R, CY},
      {"lower half", 1800, 3600, CX - R, CX + R, CY, CY + R},
      {"wraps past zero", 2700, 900, CX, CX + R, CY - R, CY + R},
      {"angles beyond a turn", -900 - 3600, 7200, CX, CX + R, CY, CY + R},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRasterBuffer B = Make();
    B.Arc(R, C.Start, C.End);
    const TBounds Box = BoundsOf(PixelsNot(B));
    // The painter may put the ends of an arc one pixel across an axis.
    EXPECT_NEAR(Box.X0, C.X0, 1);
    EXPECT_NEAR(Box.X1, C.X1, 1);
    EXPECT_NEAR(Box.Y0, C.Y0, 1);
    EXPECT_NEAR(Box.Y1, C.Y1, 1);
  }
  // Equal angles draw the whole circle.
  TRasterBuffer Full = Make(), Circle = Make();
  // 450 and 4050 are the same direction, one whole turn apart.
  Full.Arc(R, 450, 450 + 3600);
  Circle.Circle(R);
  const TPixelSet F = PixelsNot(Full), C = PixelsNot(Circle);
  ExpectBounds(F, CX - R, CX + R, CY - R, CY + R);
  std::vector<TPixel> Differ;
  std::set_symmetric_difference(F.begin(), F.end(), C.begin(), C.end(), std::back_inserter(Differ));
  // Up to four pixels may belong to just one of the two outlines.
  EXPECT_LE(Differ.size(), 4u);
}

TEST(RasterShapes, FilledPolygonsCoverTheirInsideAndOutline) {
  // A triangle: its outline is exact (the buffer's own lines), its inside is filled.
  TRasterBuffer B = Make();
  const TPoint Tri[] = {{5, 5}, {70, 12}, {20, 55}};
  B.FillPolygon(Tri);
  const TPixelSet F = PixelsNot(B);
  TRasterBuffer Outline = Make();
  Outline.PolygonOutline(Tri);
  const TPixelSet O = PixelsNot(Outline);
  EXPECT_TRUE(std::includes(F.begin(), F.end(), O.begin(), O.end()));
  ExpectBounds(F, 5, 70, 5, 55);
  ExpectRowsUnbroken(F);
  // Cross product of the edge A to C with the vector from A to the pixel; its sign tells the side.
  // For the first edge the opposite corner (20, 55) gives 65 * 50 - 7 * 15 = 3145, so with this
  // vertex order the inside is positive for all three edges. Pixels exactly on an edge give 0 and
  // are left to the outline check.
  const auto Side = [](TPoint A, TPoint C, int32_t X, int32_t Y) {
    return double(C.X - A.X) * (Y - A.Y) - double(C.Y - A.Y) * (X - A.X);
  };
  for (int32_t Y = 0; Y < 60; ++Y)
    for (int32_t X = 0; X < 80; ++X) {
      const double S0 = Side(Tri[0], Tri[1], X, Y), S1 = Side(Tri[1], Tri[2], X, Y), S2 = Side(Tri[2], Tri[0], X, Y);
      if (S0 > 0 && S1 > 0 && S2 > 0) {
        EXPECT_TRUE(F.count({X, Y})) << X << "," << Y;
      }
    }
  // Even-odd: the middle of a five-pointed star stays empty.
  TRasterBuffer Star = Make();
  // The points are joined by skipping corners, so the edges cross. To the right of (40, 32) a row
  // meets two edges, near x = 49.6 and 54.4, an even count, so it is outside. The pixel (40, 10)
  // lies in the top spike and is filled.
  const TPoint StarPts[] = {{40, 2}, {57, 55}, {12, 22}, {68, 22}, {23, 55}};
  Star.FillPolygon(StarPts);
  EXPECT_EQ(Star.Pixel(40, 32), 0u);
  EXPECT_EQ(Star.Pixel(40, 10), 0xFFFFFFu);
  // A polygon far larger than the buffer fills exactly the clip.
  TRasterBuffer Big = Make();
  Big.SetClip(10, 30, 5, 50);
  // The edges are up to 4294967294 long, more than a signed 32-bit difference can hold. Within the
  // clip the triangle covers X >= Y, so rows 31 to 50 stay empty.
  const TPoint Huge[] = {{-2147483647, -2147483647}, {2147483647, -2147483647}, {2147483647, 2147483647}};
  Big.FillPolygon(Huge);
  TPixelSet Expected;
  for (int32_t Y = 5; Y <= 50; ++Y)
    for (int32_t X = 10; X <= 30; ++X)
      if (X >= Y) Expected.insert({X, Y});  // the diagonal edge x = y, its own pixels included
  EXPECT_EQ(PixelsNot(Big), Expected);
}

TEST(RasterShapes, TextLinesArePlacedAsTold) {
  QFont Font("Liberation Sans");
  Font.setPixelSize(13);
  const QFontMetrics Metrics(Font);
  const QString Text = "Fp 12";
  // The expected boxes come from the metrics of the very font drawn, so they follow whatever font
  // the system supplies.
  const int32_t W = Metrics.horizontalAdvance(Text), H = Metrics.height(), Ascent = Metrics.ascent();
  ASSERT_GT(W, 20);
  struct Case {
    const char* Name;
    int32_t DX, Baseline, Angle;
    int32_t X0, X1, Y0, Y1;  // the box the text's pixels lie in
  };
  // DX and Baseline are offsets from the point before turning. At 900 the text runs upwards, so
  // its width W extends above the point and its height H to the right.
  const std::vector<Case> Cases = {
      {"top left at the point", 0, Ascent, 0, CX, CX + W, CY, CY + H},
      {"ending at the point, base line on it", -W, 0, 0, CX - W, CX, CY - Ascent, CY + H - Ascent},
      {"turned a quarter", 0, Ascent, 900, CX, CX + H, CY - W, CY + 1},
      {"turned a full turn", 0, Ascent, 3600, CX, CX + W, CY, CY + H},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TRasterBuffer B = Make();
    // This leaves a single pixel at the corner. If text obeyed the clip, the check for more than
    // 20 pixels would fail.
    B.SetClip(0, 0, 0, 0);  // text is not clipped
    B.DrawTextLine(Font, 0x00FF00, CX, CY, C.DX, C.Baseline, Text, C.Angle);
    const TPixelSet S = PixelsNot(B);
    ASSERT_GT(S.size(), 20u);
    const TBounds Box = BoundsOf(S);
    // Glyphs need not fill their advance box, so the pixels must lie within it rather than match
    // it.
    EXPECT_GE(Box.X0, C.X0);
    EXPECT_LE(Box.X1, C.X1);
    EXPECT_GE(Box.Y0, C.Y0);
    EXPECT_LE(Box.Y1, C.Y1);
    // Aliased, turned or not: only the text colour is drawn.
    for (const auto& [X, Y] : S) ASSERT_EQ(B.Pixel(X, Y), 0x00FF00u);
  }
}

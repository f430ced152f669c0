// Annotation bars pixel by pixel with fixed text metrics: clipping, minimum sizes, the five
// styles, the selection frame, value bars, row bars and bands, and where their texts go.
#include "viewer/display/signals/CustomAnnotationSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "AnnotationSpy.h"
#include "DisplayTestSupport.h"
#include "viewer/display/graphics/GraphicsHelpers.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Both ends are inclusive, so Box(50, 99, 10, 20) is 50 columns by 11 rows. An end below its start
// gives an empty set.
TPixelSet Box(int32_t X0, int32_t X1, int32_t Y0, int32_t Y1) {
  TPixelSet S;
  for (int32_t Y = Y0; Y <= Y1; ++Y)
    for (int32_t X = X0; X <= X1; ++X) S.insert({X, Y});
  return S;
}

// Parts may overlap, as a bracket's lines do at their corners; a shared pixel counts once.
TPixelSet Union(std::initializer_list<TPixelSet> Sets) {
  TPixelSet S;
  for (const TPixelSet& Part : Sets) S.insert(Part.begin(), Part.end());
  return S;
}

// A 100 x 60 panel (columns 0 .. 99) with fixed metrics: "Ab" is 14 x 13 pixels.
struct TBarFixture {
  // The order of the members matters: Signal is built on Panel's panel, so it comes after it and
  // is destroyed before it.
  TFixedMetrics Metrics;
  THostedPanel<> Panel{100, 60};
  TAnnotationSpy Signal{Panel.Panel};
};

}  // namespace

TEST(CustomAnnotationSignal, BarsAreClippedAndTheirTextsPlaced) {
  // TextVAlign 0, 1 and 2 stand for top, middle and bottom of a style 0 bar. Text is empty when
  // the bar must write none.
  struct Case {
    std::string Name;
    int32_t X1, Y1, X2, Y2, TextVAlign;
    uint8_t Style;
    TPixelSet Ink;
    std::optional<TBarText> Text;
  };
  // A bar cut at one side has its text aligned to that edge: -50 .. 100 puts it left at column 0,
  // 50 .. 150 right at column 99. "narrow" offers 25 - 20 + 3 = 8 columns for 14 pixels of text,
  // so the text starts at the bar. Style 2 sets it on the top row, 30, whatever room the bar has
  // inside. At column 99 the minimum of two columns can only grow to the left, hence 98 .. 99.
  const std::vector<Case> Cases = {
      {"starts left", -50, 10, 100, 20, 0, 0, Box(0, 99, 10, 20), TBarText{0, 10, "Ab", haLeft, vaTop}},
      {"ends right", 50, 10, 150, 20, 1, 0, Box(50, 99, 10, 20), TBarText{99, 15, "Ab", haRight, vaMiddle}},
      // Inside: available width 40 - 20 + 3 = 23 holds the text, centred at 20 + 11.
      {"inside", 20, 10, 40, 20, 2, 0, Box(20, 40, 10, 20), TBarText{31, 21, "Ab", haCenter, vaBottom}},
      {"narrow", 20, 10, 25, 20, 0, 0, Box(20, 25, 10, 20), TBarText{20, 10, "Ab", haLeft, vaTop}},
      {"text above", 30, 30, 50, 40, 0, 2, Box(30, 50, 30, 40), TBarText{41, 30, "Ab", haCenter, vaBottom}},
      {"no text", 30, 30, 50, 40, 0, 1, Box(30, 50, 30, 40), std::nullopt},
      {"one point", 30, 30, 30, 30, 0, 1, Box(30, 31, 30, 31), std::nullopt},  // two columns, two rows
      {"upside down", 10, 40, 20, 30, 0, 1, Box(10, 20, 40, 41), std::nullopt},
      {"at the right edge", 99, 5, 99, 8, 0, 1, Box(98, 99, 5, 8), std::nullopt},
      {"no style", 10, 10, 20, 20, 0, 5, {}, std::nullopt},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBarFixture F;
    // clSignalColor stands for the signal's own colour, which is red unless set; the pixel check
    // below relies on that.
    F.Signal.DrawBar(C.X1, C.Y1, C.X2, C.Y2, "Ab", clSignalColor, C.TextVAlign, C.Style, false);
    EXPECT_EQ(Ink(*F.Panel), C.Ink);
    // The exact colour is compared as well as the shape. ASSERT ends the test at the first wrong
    // pixel instead of reporting hundreds.
    for (const TPixel& P : C.Ink) ASSERT_EQ(F.Panel.At(P.first, P.second), Rgb(clRed));
    if (C.Text) {
      ASSERT_EQ(F.Signal.Texts.size(), 1u);
      EXPECT_EQ(F.Signal.Texts[0], *C.Text);
    } else {
      EXPECT_TRUE(F.Signal.Texts.empty());
    }
  }
}

// Styles 3 and 4 share the top line, the bottom line and a start mark three columns wide; only
// style 3 closes the right side, with a single column.
TEST(CustomAnnotationSignal, Brackets) {
  const TPixelSet Top = Box(10, 30, 10, 10), Bottom = Box(10, 30, 20, 20);
  struct Case {
    std::string Name;
    int32_t X1, X2;
    uint8_t Style;
    TPixelSet Ink;
  };
  const std::vector<Case> Cases = {
      {"style 3", 10, 30, 3, Union({Top, Bottom, Box(10, 12, 10, 20), Box(30, 30, 10, 20)})},
      {"style 4", 10, 30, 4, Union({Top, Bottom, Box(10, 12, 10, 20)})},
      // A bracket that starts left of the area has no start mark; one that ends right of it
      // no end line.
      {"style 3 from the left", -5, 30, 3, Union({Box(0, 30, 10, 10), Box(0, 30, 20, 20), Box(30, 30, 10, 20)})},
      {"style 3 to the right", 80, 200, 3, Union({Box(80, 99, 10, 10), Box(80, 99, 20, 20), Box(80, 82, 10, 20)})},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBarFixture F;
    F.Signal.DrawBar(C.X1, 10, C.X2, 20, "Ab", clBlue, 0, C.Style, false);
    EXPECT_EQ(Ink(*F.Panel), C.Ink);
    EXPECT_TRUE(F.Signal.Texts.empty());  // brackets carry no text
  }
}

TEST(CustomAnnotationSignal, TheSelectionFrameAndTheRestoredPanel) {
  TBarFixture F;
  // A pen unlike the one a bar needs: if the drawing used it, the frame would not come out solid
  // blue, and if it were not put back, the comparison at the end would fail.
  SetPenAttributes(F.Panel->GetPen(), clGreen, TPenStyle::psDot, 2, TPenMode::pmXor);
  const TPen Pen = F.Panel->GetPen();
  const TFont PanelFont = F.Panel->GetFont();
  // The signal's font must differ from the panel's, or a font left behind on the panel would go
  // unnoticed.
  F.Signal.Font().SetSize(PanelFont.Size() + 5);
  F.Signal.SetFrameColor(clBlue);
  F.Signal.DrawBar(20, 20, 30, 25, "Ab", clSignalColor, 0, 1, true);
  TPixelSet Frame;
  // The frame is two one-pixel rings outside the bar, at distances 1 and 2. For the bar 20 .. 30
  // by 20 .. 25 the outer ring runs over columns 18 .. 32 and rows 18 .. 27, and the bar's own
  // pixels stay uncovered.
  for (int32_t D : {1, 2}) {
    for (int32_t X = 20 - D; X <= 30 + D; ++X) Frame.insert({X, 20 - D}), Frame.insert({X, 25 + D});
    for (int32_t Y = 20 - D; Y <= 25 + D; ++Y) Frame.insert({20 - D, Y}), Frame.insert({30 + D, Y});
  }
  EXPECT_EQ(Ink(*F.Panel), Union({Box(20, 30, 20, 25), Frame}));
  for (const TPixel& P : Frame) ASSERT_EQ(F.Panel.At(P.first, P.second), Rgb(clBlue));
  EXPECT_TRUE(F.Panel->GetPen() == Pen);
  EXPECT_TRUE(F.Panel->GetFont() == PanelFont);
}

// Value bars grow from the offset row by value times scale: 5 * 2 = 10 pixels, rows 30 .. 40
// upwards. DrawValueBarFrom starts at the given row instead, 20 - 3 * 2 = 14. The row bar's 20 and
// 10 are unscaled pixels above the offset row, 40 - 20 = 20 and 40 - 10 = 30. A band is one unit
// high, here two pixels.
TEST(CustomAnnotationSignal, ValueBarsRowBarsAndBands) {
  struct Case {
    std::string Name;
    std::function<void(TAnnotationSpy&)> Draw;
    TPixelSet Ink;
  };
  const double NaN = std::numeric_limits<double>::quiet_NaN();
  // Offset row 40, 2 pixels per unit.
  const std::vector<Case> Cases = {
      {"up", [](TAnnotationSpy& S) { S.DrawValueBar(10, true, 5, "", 0, false); }, Box(10, 11, 30, 40)},
      {"down", [](TAnnotationSpy& S) { S.DrawValueBar(10, false, 5, "", 0, false); }, Box(10, 11, 40, 50)},
      // A value of 0 (or none) is still the minimum height high.
      {"zero", [](TAnnotationSpy& S) { S.DrawValueBar(10, true, 0, "", 0, false); }, Box(10, 11, 38, 40)},
      {"nan", [NaN](TAnnotationSpy& S) { S.DrawValueBar(10, false, NaN, "", 0, false); }, Box(10, 11, 40, 42)},
      // The far end stays within the area's rows.
      {"tall", [](TAnnotationSpy& S) { S.DrawValueBar(10, true, 1e9, "", 0, false); }, Box(10, 11, 0, 40)},
      {"from a row", [](TAnnotationSpy& S) { S.DrawValueBarFrom(5, 20, 3, true, "", clSignalColor, false); },
       Box(5, 6, 14, 20)},
      {"row bar", [](TAnnotationSpy& S) { S.DrawRowBar(5, 20, 50, 10, "", 1, false); }, Box(5, 50, 20, 30)},
      {"band", [](TAnnotationSpy& S) { S.DrawBand(5, 50, "", 1, false); }, Box(5, 50, 38, 40)},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBarFixture F;
    // Offset and scale come before the drawing, since the rows are worked out from them as each
    // bar is drawn.
    F.Signal.SetOffset(40);
    F.Signal.SetScale(2);
    C.Draw(F.Signal);
    EXPECT_EQ(Ink(*F.Panel), C.Ink);
  }
}

// The spy collects the texts of all calls in order, so one comparison checks places, order and
// count.
TEST(CustomAnnotationSignal, TextsOfValueBarsAndBands) {
  TBarFixture F;
  F.Signal.SetOffset(40);
  F.Signal.SetScale(10);
  // Two columns are too narrow for the text: it starts at the bar.
  F.Signal.DrawValueBar(10, true, 2, "Ab", 0, false);   // rows 20 .. 40: bottom on the bar's bottom
  // The cut at the panel's last row does not move this text, which hangs from the offset row.
  F.Signal.DrawValueBar(10, false, 2, "Ab", 0, false);  // rows 40 .. 60 cut to 59: top on row 40
  // The available width is 60 - 20 + 3 = 43, and half of it, rounded down, puts the centre at 20 +
  // 21 = 41.
  F.Signal.DrawBand(20, 60, "Ab", 0, false);            // rows 30 .. 40, centred
  // With texts switched off the second band must add nothing, so three entries are expected from
  // four calls.
  F.Signal.SetShowText(false);
  F.Signal.DrawBand(20, 60, "Ab", 0, false);
  const std::vector<TBarText> Expected = {
      {10, 41, "Ab", haLeft, vaBottom}, {10, 40, "Ab", haLeft, vaTop}, {41, 35, "Ab", haCenter, vaMiddle}};
  EXPECT_EQ(F.Signal.Texts, Expected);
}

TEST(CustomAnnotationSignal, ColoursCloneAndMeasures) {
  TBarFixture F;
  EXPECT_EQ(F.Signal.Color(), clRed);
  // A colour given for one bar must not become the signal's colour. The argument order differs
  // between the two calls: the value bar takes the colour before the text, the band after it.
  F.Signal.DrawValueBarInColor(10, true, 1, clBlue, "", 1, false);
  EXPECT_EQ(F.Panel.At(10, 0), Rgb(clBlue));
  EXPECT_EQ(F.Signal.Color(), clRed);
  F.Signal.DrawBandInColor(20, 30, "", clGreen, 1, false);
  EXPECT_EQ(F.Panel.At(25, 0), Rgb(clGreen));
  EXPECT_EQ(F.Signal.Color(), clRed);

  // These values are set so that the clone has to carry them over; a copy made with defaults would
  // fail the checks.
  F.Signal.SetOpacity(100);
  F.Signal.SetMinBarHeight(7);
  F.Signal.SetShowText(false);
  F.Signal.Font().SetSize(17);
  const std::unique_ptr<TCustomPanelSignal> Copy = F.Signal.Clone();
  const auto& Clone = dynamic_cast<const TCustomAnnotationSignal&>(*Copy);
  EXPECT_EQ(Clone.Color(), clRed);
  EXPECT_EQ(Clone.Opacity(), 100);
  EXPECT_EQ(Clone.MinBarHeight(), 7);
  EXPECT_FALSE(Clone.ShowText());
  EXPECT_EQ(Clone.Font().Size(), 17);

  TSize Size;
  F.Signal.TextExtentInFont("Abc", Size);
  EXPECT_EQ(Size, (TSize{21, 13}));
  // Without a panel there is nothing to measure with, and the size comes back as -1 by -1.
  TCustomAnnotationSignal Alone(nullptr);
  Alone.TextExtentInFont("Abc", Size);
  EXPECT_EQ(Size, (TSize{-1, -1}));

  // Halves round away from zero: 1 * 2.5 gives 3, -1 gives -3, and 3 * 2.5 = 7.5 gives 8. A
  // product beyond 32 bits is held at the largest int32_t, and NaN gives 0; the minimum bar height
  // is not applied here.
  F.Signal.SetScale(2.5);
  for (const auto& [Value, Height] : std::vector<std::pair<double, int32_t>>{
           {1, 3}, {-1, -3}, {3, 8}, {1e300, 2147483647}, {std::numeric_limits<double>::quiet_NaN(), 0}})
    EXPECT_EQ(F.Signal.ValueToHeight(Value), Height) << Value;
}

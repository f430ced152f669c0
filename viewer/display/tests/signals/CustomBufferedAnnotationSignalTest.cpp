// Remembered annotation bars: the items kept, Redraw equal to the first drawing, item
// rectangles, distances from a point, selection and the signal's memory.
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnnotationSpy.h"
#include "DisplayTestSupport.h"

using namespace quorvel;
using namespace quorvel::test;

namespace {

// Bars of every kind and style, two of them selected, three colours, with texts: what a
// row of annotations draws.
void DrawAnnotations(TCustomBufferedAnnotationSignal& S, const void* Obj) {
  for (uint8_t Style = 0; Style <= 4; ++Style) {
    const int32_t X = 5 + 30 * Style;
    S.DrawValueBarFor(X, true, 3, "Up" + std::to_string(Style), Obj, Style, Style == 1);
    S.DrawValueBarInColorFor(X + 4, false, 2, clBlue, "Down", Obj, Style, false);
    S.DrawRowBarFor(X, 35, X + 20, 28, "Row", Obj, Style, false);
    S.DrawBandFor(X + 2, X + 25, "Band", Obj, Style, Style == 3);
  }
  S.DrawBand(-20, 300, "Whole night", 0, false);
  S.DrawValueBar(150, true, 100, "Tall", 2, false);
  S.DrawRowBar(140, 10, 140, 5, "", 1, true);
}

}  // namespace

TEST(CustomBufferedAnnotationSignal, RedrawDrawsTheSameBars) {
  TFixedMetrics Metrics;
  THostedPanel<> Panel(160, 80);
  TCustomBufferedAnnotationSignal S(Panel.Panel);
  S.SetOffset(50);
  S.SetScale(6);
  S.SetOpacity(160);
  S.SetFrameColor(clFuchsia);
  const int Annotation = 0;
  DrawAnnotations(S, &Annotation);
  const QImage Drawn = Panel->Buffer().Image().copy();
  EXPECT_GT(Ink(*Panel).size(), 1000u);
  Panel->Clear();
  S.Redraw();
  EXPECT_EQ(Panel->Buffer().Image(), Drawn);
}

TEST(CustomBufferedAnnotationSignal, ItemsKeepWhatWasDrawn) {
  THostedPanel<> Panel(160, 80);
  TAnnotationSpy S(Panel.Panel);
  EXPECT_TRUE(S.IsEmpty());
  const int Annotation = 0;
  DrawAnnotations(S, &Annotation);
  ASSERT_EQ(S.Count(), 23);
  EXPECT_EQ(S.Capacity(), 30);  // grown ten at a time
  const TAnnotationsRedrawBuffer& Value = S.Items(0);
  EXPECT_EQ(Value.X1, 5);
  EXPECT_EQ(Value.Value, 3);
  EXPECT_TRUE(Value.Up);
  EXPECT_EQ(Value.Colour, clRed);
  EXPECT_EQ(Value.Obj, &Annotation);
  EXPECT_EQ(S.Items(1).Colour, clBlue);
  EXPECT_EQ(S.Items(2).Value, RowBarItemValue);
  EXPECT_EQ(S.Items(2).Top, 35);
  EXPECT_EQ(S.Items(3).Value, BandItemValue);
  EXPECT_EQ(S.Items(3).Top, -2147483647);
  EXPECT_EQ(S.Items(8).Text, "Up2");  // kept for every style, so that a redraw shows it
  EXPECT_EQ(S.Items(20).Obj, nullptr);
  EXPECT_FALSE(S.IsEmpty());
  EXPECT_TRUE(S.ClearSelection());
  EXPECT_FALSE(S.ClearSelection());
  S.Reset();
  EXPECT_TRUE(S.IsEmpty());
  EXPECT_EQ(S.Capacity(), 0);
}

TEST(CustomBufferedAnnotationSignal, ItemRectanglesAndDistances) {
  THostedPanel<> Panel(200, 100);
  TAnnotationSpy S(Panel.Panel);
  S.SetOffset(50);
  S.SetScale(4);
  S.AddValueBarItem(10, true, 2.5, "", 0, nullptr, false);                 // 0: (10, 40) .. (11, 50)
  S.AddValueBarItem(30, false, 1, "", 0, nullptr, false);                  // 1: (30, 50) .. (31, 54)
  S.AddItem(60, 20, 90, 5, RowBarItemValue, true, "", 1, nullptr, false);  // 2: (60, 30) .. (90, 45)
  S.AddBandItem(100, 150, "", 1, nullptr, false);                          // 3: (100, 46) .. (150, 50)
  S.SetCapacity(6);
  struct TRectCase {
    int32_t Index;
    TRect Rect;
  };
  for (const TRectCase& C : std::vector<TRectCase>{{0, {10, 40, 11, 50}},
                                                   {1, {30, 50, 31, 54}},
                                                   {2, {60, 30, 90, 45}},
                                                   {3, {100, 46, 150, 50}},
                                                   {4, {0, 0, -1, -1}},   // not used
                                                   {6, {7, 7, 7, 7}}}) {  // outside: unchanged
    TRect R{7, 7, 7, 7};
    S.GetItemRect(C.Index, R);
    EXPECT_EQ(R, C.Rect) << "item " << C.Index;
  }
  struct TDistanceCase {
    int32_t X, Y, Index, Distance;
  };
  for (const TDistanceCase& C : std::vector<TDistanceCase>{
           {10, 45, 0, 0},            // inside
           {14, 45, 0, 3},            // right of a value bar, which counts two columns wide
           {14, 36, 0, 5},            // off a corner: 3 and 4
           {70, 10, 2, 20},           // above a row bar
           {-2147483647, 47, 3, 0},   // any column: the band's rows
           {120, -2147483647, 3, 0},  // any row
       }) {
    EXPECT_EQ(S.ItemDistance(C.X, C.Y, C.Index), C.Distance) << C.X << ", " << C.Y;
  }
  int32_t Index = 0;
  EXPECT_EQ(S.DistanceTo(34, 58, Index), 5);
  EXPECT_EQ(Index, 1);
  EXPECT_EQ(S.DistanceTo(80, 40, Index), 0);
  EXPECT_EQ(Index, 2);
  TAnnotationSpy Empty(Panel.Panel);
  EXPECT_EQ(Empty.DistanceTo(1, 1, Index), 2147483647);
  EXPECT_EQ(Index, -2147483647);
  // The search near a column agrees with the whole search up to its limit, and the column
  // gap never exceeds the distance.
  for (const int32_t Limit : {0, 3, 10}) {
    for (int32_t X = -5; X <= 160; X += 2) {
      for (int32_t Y = 20; Y <= 70; Y += 3) {
        int32_t Whole = 0, Near = 0;
        const int32_t D = S.DistanceTo(X, Y, Whole), N = S.DistanceWithin(X, Y, Limit, Near);
        if (D <= Limit) {
          ASSERT_EQ(N, D) << X << ", " << Y;
          ASSERT_EQ(Near, Whole) << X << ", " << Y;
        } else {
          ASSERT_GT(N, Limit) << X << ", " << Y;
        }
        for (int32_t I = 0; I < 4; ++I) ASSERT_LE(S.ItemColumnGap(X, I), S.ItemDistance(X, Y, I));
      }
    }
  }
}

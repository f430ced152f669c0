// The annotation layout's items on a buffered annotation signal: band items become row bars
// in their lane, bar items bands, vertical items value bars of their duration in their own
// colour; texts are measured in the signal's font.
#include "viewer/display/rows/AnnotationItemSink.h"

#include <gtest/gtest.h>

#include "DisplayTestSupport.h"

namespace quorvel {
namespace {

TEST(AnnotationItemSink, ItemsBecomeBufferedBars) {
  test::TFixedMetrics Metrics;
  test::THostedPanel<> Panel(200, 100);
  TCustomBufferedAnnotationSignal Signal(Panel.Panel);
  Signal.SetOffset(50);
  Signal.SetScale(10);
  Signal.SetColor(0x0000FF);
  TAnnotationItemSink Sink(Signal);
  EXPECT_EQ(Sink.TextWidth("Apnea"), 35);
  EXPECT_EQ(Sink.TextWidth(""), 0);
  EXPECT_EQ(Sink.Offset(), 50);
  EXPECT_EQ(Sink.Scale(), 10);

  const int A = 1, B = 2, C = 3;
  Sink.AddBandItem(10, 5, -6, 40, &A, "Apnea", true);
  Sink.AddBarItem(50, 70, false, BarStyleBracket, &B, "B");
  Sink.AddVerticalItem(100, true, true, &C, "W", StackedVerticalColor, 2, false);
  ASSERT_EQ(Signal.Count(), 3);

  const TAnnotationsRedrawBuffer& Band = Signal.Items(0);
  EXPECT_EQ(Band.Value, RowBarItemValue);
  EXPECT_EQ(Band.X1, 10);
  EXPECT_EQ(Band.X2, 40);
  EXPECT_EQ(Band.Top, 5);
  EXPECT_EQ(Band.Bottom, -6);
  EXPECT_EQ(Band.Obj, &A);
  EXPECT_TRUE(Band.Selected);
  // The lane's rows 45 to 56 are inked in the signal's colour.
  EXPECT_EQ(Panel.At(20, 45), 0xFF0000u);
  EXPECT_EQ(Panel.At(20, 56), 0xFF0000u);
  EXPECT_EQ(Panel.At(20, 60), 0xFFFFFFu);

  const TAnnotationsRedrawBuffer& Bar = Signal.Items(1);
  EXPECT_EQ(Bar.Value, BandItemValue);
  EXPECT_EQ(Bar.Style, BarStyleBracket);
  EXPECT_EQ(Bar.Obj, &B);

  const TAnnotationsRedrawBuffer& Vertical = Signal.Items(2);
  EXPECT_EQ(Vertical.Value, 2);
  EXPECT_TRUE(Vertical.Up);
  EXPECT_EQ(Vertical.Colour, StackedVerticalColor);
  EXPECT_EQ(Vertical.Text, "W");
  EXPECT_EQ(Signal.Color(), 0x0000FFu);
  // 2 s at 10 pixels a second rise from the offset row.
  EXPECT_EQ(Panel.At(100, 31), 0x808080u);
  EXPECT_EQ(Panel.At(100, 50), 0x808080u);
}

}  // namespace
}  // namespace quorvel

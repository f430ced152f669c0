// The signal pages of the display demo over a short demo night: both windows read their
// pages, the active one shows its side panels and selection, the other its period,
// both the time marker, and a later repaint reads nothing.
#include "tools/display-demo/PageDemo.h"

#include <QApplication>

#include <gtest/gtest.h>

#include "testkit/TempFolder.h"

namespace quorvel::demo {
namespace {

TEST(PageDemo, TwoWindowsShowTheirPagesPeriodSelectionAndMarkerAndRepaintWithoutReading) {
  const testsupport::TTempFolder Dir;
  const std::string Path = Dir / "night.edf";
  WriteDemoNight(Path, 1800);
  TPageDemoWindow Window(Path);
  Window.resize(1200, 700);
  Window.show();
  QApplication::processEvents();
  TQVCustomFilePanel& Active = *Window.Page(0);
  TQVCustomFilePanel& Other = *Window.Page(1);
  EXPECT_TRUE(Active.IsActive());
  EXPECT_FALSE(Other.IsActive());
  EXPECT_GT(Active.LeftPanelPixels(), 0);
  EXPECT_EQ(Active.Selections().Count(), 1);
  EXPECT_GE(Other.CentreRect().Right, Other.CentreRect().Left);
  EXPECT_TRUE(Window.Navigator()->PeriodStart()->Compare(Active.PageStart(), opCmpEQ));
  int32_t Ink = 0;
  for (TQVCustomFilePanel* Page : {&Active, &Other}) {
    EXPECT_FALSE(Page->PlaceholderShown());
    EXPECT_TRUE(Page->IsTimeMarkerVisible());
    const auto& B = Page->Buffer();
    for (int32_t Y = 0; Y < B.Height(); Y += 2)
      for (int32_t X = 0; X < B.Width(); X += 2) Ink += B.Pixel(X, Y) == 0x000080;  // the navy traces
  }
  EXPECT_GT(Ink, 200);
  const int32_t Reads[] = {Window.Reads(0), Window.Reads(1)};
  EXPECT_GE(Reads[0], 1);
  EXPECT_GE(Reads[1], 1);
  Active.Repaint();
  Other.Repaint();
  EXPECT_EQ(Window.Reads(0), Reads[0]);
  EXPECT_EQ(Window.Reads(1), Reads[1]);
}

}  // namespace
}  // namespace quorvel::demo

// The application's hint window with fixed metrics, the tool-tip filter, menus by tag and the
// drag cursors.
#include "viewer/display/controls/DragCursors.h"
#include "viewer/display/controls/MenuItemTags.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"

#include <QApplication>
#include <QHelpEvent>
#include <QMenu>

#include <gtest/gtest.h>

#include "DisplayTestSupport.h"
#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel {
namespace {

TEST(QVUnicodeHintWindow, HintRectanglesWithFixedMetrics) {
  // Installed before the window exists, so the window already measures with it. The expected sizes
  // come out at 7 pixels a character and 13 a line.
  test::TFixedMetrics Metrics;
  TQVUnicodeHintWindow Window;
  // The stop is the width of the twelve-character sample, 12 * 7 = 84.
  ASSERT_EQ(Window.TabStops(), std::vector<uint32_t>{84});  // "123456789012"
  struct TCase {
    const char* Hint;
    int32_t MaxWidth;
    QRect Rect;
  };
  // At width 60, "one two" takes 49 pixels but the whole text 91, so it wraps into two lines, 2 *
  // 13 = 26. The tagged cases exceed their width of 10 without wrapping. "A", a tab to 84 and "B"
  // end at 91; thirteen letters end at 91, past the first stop, so "x" starts at 168 and ends at
  // 175.
  const TCase Cases[] = {
      // Untagged: wrapped within the width, plus 6 by 2.
      {"one two three", 1000, QRect(0, 0, 91 + 6, 13 + 2)},
      {"one two three", 60, QRect(0, 0, 49 + 6, 26 + 2)},
      // Tagged: lines at CR LF, empty ones skipped, tabs to multiples of 84.
      {"<FG=255;BG=65535>A\tB\r\n\r\n<FG=0;BG=16777215>Apnea 12", 10, QRect(0, 0, 91 + 6, 26 + 2)},
      {"<FG=1;BG=2>abcdefghijklm\tx", 10, QRect(0, 0, 175 + 6, 13 + 2)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Hint);
    EXPECT_EQ(Window.CalcHintRect(C.MaxWidth, C.Hint), C.Rect);
  }
  // Texts with UTF-8 characters take the Unicode font.
  EXPECT_EQ(&Window.FontFor("caf\xc3\xa9"), &Window.UnicodeFont());
  // Comparing addresses checks which font object is chosen, not merely that an equal one is
  // returned.
  EXPECT_EQ(&Window.FontFor("cafe"), &Window.HintFont());
  EXPECT_EQ(Window.UnicodeFont().Name, "Tahoma");
  EXPECT_EQ(Window.UnicodeFont().Color, clBlack);
}

TEST(QVUnicodeHintWindow, TaggedLinesArePaintedInTheirColours) {
  TQVUnicodeHintWindow Window;
  // The colour numbers hold red in the lowest byte: 255 is pure red, 65535 is red plus green,
  // which is yellow.
  const std::string Hint = "<FG=255;BG=65535>WWWW\r\nplain";
  Window.setGeometry(Window.CalcHintRect(1000, Hint).translated(10, 10));
  Window.SetText(Hint);
  const QImage Image = Window.grab().toImage();
  const QColor Yellow = ToQColor(65535), Red = ToQColor(255);
  bool RedSeen = false, YellowSeen = false;
  // No fixed metrics are installed in this test, so the line height is measured to find the pixel
  // rows of each line.
  const int Line = TextMeasurer().TextExtent(Window.HintFont(), "WWWW").cy;
  for (int Y = 2; Y < 2 + Line; ++Y) {
    for (int X = 1; X < Image.width() - 1; ++X) {
      const QColor C = Image.pixelColor(X, Y);
      // One exact match is enough, because the edges of glyphs can be blended with the background.
      RedSeen = RedSeen || C == Red;
      YellowSeen = YellowSeen || C == Yellow;
    }
  }
  EXPECT_TRUE(RedSeen);
  EXPECT_TRUE(YellowSeen);
  // The band spans the whole width; the second line has the window's colour.
  EXPECT_EQ(Image.pixelColor(Image.width() - 2, 2 + Line / 2), Yellow);
  EXPECT_EQ(Image.pixelColor(Image.width() - 2, 2 + Line + Line / 2), ToQColor(Window.Color()));
}

TEST(QVUnicodeHintWindow, ToolTipsOfWidgetsShowInTheHintWindow) {
  InstallUnicodeHintWindow();
  QWidget Widget;
  Widget.setToolTip("First Start Time in the file(s)");
  Widget.resize(50, 50);
  Widget.show();
  QHelpEvent Help(QEvent::ToolTip, QPoint(5, 5), Widget.mapToGlobal(QPoint(5, 5)));
  // sendEvent delivers at once and passes the application's event filters, so the window can be
  // checked without waiting for a hover delay.
  QApplication::sendEvent(&Widget, &Help);
  // An assertion, because the checks below dereference the pointer.
  ASSERT_NE(ApplicationHintWindow(), nullptr);
  EXPECT_TRUE(ApplicationHintWindow()->isVisible());
  EXPECT_EQ(ApplicationHintWindow()->Text(), "First Start Time in the file(s)");
  CancelApplicationHint();
  EXPECT_FALSE(ApplicationHintWindow()->isVisible());
  // An empty tool tip shows nothing.
  Widget.setToolTip("");
  QApplication::sendEvent(&Widget, &Help);
  // The hint was cancelled above, so a visible window here could only come from the empty tip.
  EXPECT_FALSE(ApplicationHintWindow()->isVisible());
  UninstallUnicodeHintWindow();
  EXPECT_EQ(ApplicationHintWindow(), nullptr);
}

TEST(MenuItemTags, DepthFirstSearchAnItemBeforeItsChildren) {
  QMenu Menu;
  QAction* Zoom = Menu.addAction("Zoom");
  SetMenuItemTag(Zoom, -3);
  QMenu* Windows = Menu.addMenu("Windows");
  SetMenuItemTag(Windows->menuAction(), 30);
  QAction* Inner = Windows->addAction("30 s");
  SetMenuItemTag(Inner, 30);
  // Shares tag 3600 with the later top-level item: depth-first order reaches this one first, a
  // search level by level would find the other.
  QAction* Deep = Windows->addMenu("More")->addAction("Hour");
  SetMenuItemTag(Deep, 3600);
  QAction* After = Menu.addAction("After");
  SetMenuItemTag(After, 3600);
  EXPECT_EQ(FindMenuItemByTag(&Menu, -3), Zoom);
  EXPECT_EQ(FindMenuItemByTag(&Menu, 30), Windows->menuAction());
  EXPECT_EQ(FindMenuItemByTag(&Menu, 3600), Deep);
  EXPECT_EQ(FindMenuItemByTag(&Menu, 7), nullptr);
  EXPECT_EQ(FindMenuItemByTag(nullptr, 7), nullptr);
  // Only the first match of each tag is changed, so the second item with 3600 stays enabled; 7
  // matches nothing and is ignored.
  SetMenuItemsEnabled(&Menu, {-3, 3600, 7}, false);
  EXPECT_FALSE(Zoom->isEnabled());
  EXPECT_FALSE(Deep->isEnabled());
  EXPECT_TRUE(After->isEnabled());
  SetMenuItemChecked(&Menu, -3, true);
  EXPECT_TRUE(Zoom->isChecked());
  SetMenuItemVisible(&Menu, -3, false);
  EXPECT_FALSE(Zoom->isVisible());
}

TEST(DragCursors, ThePicturesAndHotSpotsAreRegistered) {
  InstallDragCursors();
  struct TCase {
    TCursor Id;
    QPoint HotSpot;
  };
  // Both time cursors point from near the middle of their 32 by 32 picture, the add cursor from
  // its top left corner.
  for (const TCase& C : {TCase{crDragAdd, {1, 1}}, TCase{crDragTime, {15, 15}}, TCase{crDragTimeLeft, {15, 15}}}) {
    SCOPED_TRACE(C.Id);
    const QCursor Cursor = ToQCursor(C.Id);
    EXPECT_EQ(Cursor.shape(), Qt::BitmapCursor);
    EXPECT_EQ(Cursor.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(Cursor.hotSpot(), C.HotSpot);
  }
}

}  // namespace
}  // namespace quorvel

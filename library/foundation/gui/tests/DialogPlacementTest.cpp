// Where dialogs open: the geometry rule (centred over the owner, whole inside the screen) on
// a table of screens and windows, and a dialog opened while another modal dialog runs, which
// opens above that dialog and goes back to its own parent afterwards.
#include "foundation/gui/forms/DialogPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <string>

namespace quorvel {
namespace {

std::string Text(const QRect& R) {
  return std::to_string(R.left()) + "," + std::to_string(R.top()) + " " + std::to_string(R.width()) + "x" +
         std::to_string(R.height());
}

TEST(DialogPlacement, WindowsAreCentredOverTheirOwnerAndKeptInsideTheScreen) {
  // 1600 x 1000 with a 40-pixel panel at the top; a second screen to its right.
  const QRect Screen(0, 40, 1600, 960);
  const QRect Right(1600, 0, 1280, 1024);
  struct TCase {
    QRect Owner;
    QSize Size;
    QRect Screen;
    const char* Expected;
  };
  const TCase Cases[] = {
      {{100, 100, 800, 600}, {400, 300}, Screen, "300,250 400x300"},   // centred, fits
      {{0, 40, 1600, 960}, {640, 900}, Screen, "480,70 640x900"},      // a tall window over the whole screen
      {{1300, 700, 300, 300}, {640, 700}, Screen, "960,300 640x700"},  // pushed up and left
      {{-200, 0, 300, 200}, {400, 300}, Screen, "0,40 400x300"},       // pushed right and below the panel
      {{100, 100, 800, 600}, {1700, 1200}, Screen, "0,40 1600x960"},   // larger than the screen: cut to it
      {{1700, 900, 400, 300}, {500, 400}, Right, "1650,624 500x400"},  // on the second screen
      {{2800, 900, 400, 300}, {500, 400}, Right, "2380,624 500x400"},  // its right edge
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Text(C.Owner) + " / " + std::to_string(C.Size.width()) + "x" + std::to_string(C.Size.height()));
    const QRect Placed = CentredInside(C.Owner, C.Size, C.Screen);
    EXPECT_EQ(Text(Placed), C.Expected);
    EXPECT_TRUE(C.Screen.contains(Placed));
  }
  // A window that fits keeps its place.
  EXPECT_EQ(ClampInside(QRect(10, 60, 200, 100), Screen), QRect(10, 60, 200, 100));
  EXPECT_EQ(Text(ClampInside(QRect(1500, 900, 200, 300), Screen)), "1400,700 200x300");
}

TEST(DialogPlacement, ADialogOpenedFromAModalDialogOpensAboveIt) {
  QWidget Main;
  Main.setGeometry(0, 0, 700, 500);
  QDialog Outer(&Main);
  Outer.setObjectName("Outer");
  Outer.setModal(true);
  Outer.resize(300, 200);
  Outer.show();
  ASSERT_EQ(QApplication::activeModalWidget(), &Outer);
  const QRect Screen = AvailableScreenOf(Outer);
  // The screen's own dialog, made with the main window as its parent.
  QDialog Inner(&Main);
  Inner.resize(Screen.width() + 100, 120);
  QWidget* ParentWhileShown = nullptr;
  QRect Shown;
  QTimer::singleShot(0, &Inner, [&] {
    ParentWhileShown = Inner.parentWidget();
    Shown = Inner.frameGeometry();
    Inner.reject();
  });
  EXPECT_EQ(ExecPlacedDialog(Inner), QDialog::Rejected);
  EXPECT_EQ(ParentWhileShown, &Outer);
  EXPECT_TRUE(Screen.contains(Shown)) << Text(Shown) << " on " << Text(Screen);
  EXPECT_EQ(Shown.width(), Screen.width());
  EXPECT_EQ(Inner.parentWidget(), &Main);
  EXPECT_TRUE(Inner.isWindow());
  // Without a modal dialog running, a dialog keeps its parent and is centred over it.
  Outer.hide();
  QDialog Alone(&Main);
  Alone.resize(200, 100);
  {
    const TModalDialogPlacement Placement(Alone);
    EXPECT_EQ(Alone.parentWidget(), &Main);
    // Centred over the 700 x 500 main window at 0,0: (700 - 200) / 2 and (500 - 100) / 2.
    EXPECT_EQ(Text(QRect(Alone.pos(), Alone.size())), "250,200 200x100");
  }
}

}  // namespace
}  // namespace quorvel

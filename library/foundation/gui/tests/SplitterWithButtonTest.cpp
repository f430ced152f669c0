// The splitter with button between a 150-pixel panel and a client area: the button's place
// and size, click against drag (5 pixels across still click), clamped drags, collapse and
// restore both ways, the hot button and the cursor, and how the button is drawn.
#include "foundation/gui/controls/SplitterWithButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/gui/graphics/ColorConversion.h"

namespace quorvel {
namespace {

// Exercises a splitter that sits between a fixed-width panel and a stretching client area, mostly
// by sending it mouse events and reading the panel's width. The fixture lays out a 600-pixel host
// and records each splitter event by name, so tests can check the order of events as well as the
// sizes. Send delivers one mouse event and Drag builds press, move and release from it, with
// coordinates relative to the splitter. Two groups of tests need no fixture: they check the
// button's rectangle and its painted pixels through free functions.
class SplitterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Host.resize(600, 300);
    auto* Layout = new QHBoxLayout(&Host);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Left = new QWidget(&Host);
    Left->setFixedWidth(150);
    Splitter = new TSplitterWithButton(&Host);
    Splitter->SetThickness(8);
    Client = new QWidget(&Host);
    Layout->addWidget(Left);
    Layout->addWidget(Splitter);
    // The stretch factor gives the client what is left: 600 - 150 - 8 = 442 pixels at the start.
    Layout->addWidget(Client, 1);
    Splitter->OnMaximize = [this](TSplitterWithButton&) { Events.push_back("Maximize"); };
    Splitter->OnMinimize = [this](TSplitterWithButton&) { Events.push_back("Minimize"); };
    Splitter->OnRestore = [this](TSplitterWithButton&) { Events.push_back("Restore"); };
    Splitter->OnStartResize = [this](TSplitterWithButton&) { Events.push_back("Start"); };
    Splitter->OnEndResize = [this](TSplitterWithButton&) { Events.push_back("End"); };
    Host.show();
    // The layout must have placed the three widgets before a test reads widths or the button's
    // rectangle.
    QCoreApplication::processEvents();
  }

  // Buttons holds the buttons still down after the event: the left one during a drag, none for a
  // release or a mere hover. The global position is derived from where the splitter is now, so
  // both positions agree.
  void Send(QEvent::Type Type, QPoint Local, Qt::MouseButtons Buttons) {
    QMouseEvent Event(Type, QPointF(Local), QPointF(Splitter->mapToGlobal(Local)), Qt::LeftButton, Buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(Splitter, &Event);
  }
  // Press at From, move to To, release there.
  void Drag(QPoint From, QPoint To) {
    Send(QEvent::MouseButtonPress, From, Qt::LeftButton);
    // To can be given in the same local coordinates for the move and the release because the
    // splitter stays in place until the button is let go.
    Send(QEvent::MouseMove, To, Qt::LeftButton);
    Send(QEvent::MouseButtonRelease, To, Qt::NoButton);
  }
  QPoint ButtonCentre() const { return Splitter->ButtonRect().center(); }

  QWidget Host;
  QWidget* Left;
  TSplitterWithButton* Splitter;
  QWidget* Client;
  std::vector<std::string> Events;
};

TEST(SplitterButtonRectTest, LengthCentringAndInsets) {
  using enum TSplitterButtonWidthType;
  struct TCase {
    TSplitterAlign Align;
    TSplitterButtonWidthType Type;
    // Pixels or per cent of the splitter's length, depending on Type.
    int32_t Width;
    bool Beveled;
    QRect Expected;
  };
  const QSize Vertical(8, 300);
  // The button is centred along the splitter: 100 of 300 pixels start at (300 - 100) / 2 = 100,
  // and 30 per cent is 90 pixels starting at 105. Across, one pixel is left free on each side, or
  // four when bevelled, which leaves 8 - 2 * 4 = 0 of the thickness.
  const TCase Cases[] = {
      {TSplitterAlign::alLeft, btwPixels, 100, false, QRect(1, 100, 6, 100)},
      {TSplitterAlign::alRight, btwPercentage, 30, false, QRect(1, 105, 6, 90)},
      {TSplitterAlign::alLeft, btwPercentage, 100, false, QRect(1, 1, 6, 298)},  // kept inside less one pixel
      {TSplitterAlign::alLeft, btwPixels, 1000, false, QRect(1, 1, 6, 298)},
      {TSplitterAlign::alLeft, btwPixels, 100, true, QRect(4, 100, 0, 100)},  // too thin when bevelled
      {TSplitterAlign::alLeft, btwPixels, 0, false, QRect()},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Width);
    const QRect Rect = SplitterButtonRect(C.Align, Vertical, C.Type, C.Width, C.Beveled);
    // Empty results are compared by emptiness only, since the position of a rectangle without area
    // does not matter.
    if (C.Expected.isEmpty()) {
      EXPECT_TRUE(Rect.isEmpty());
    } else {
      EXPECT_EQ(Rect, C.Expected);
    }
  }
  // Aligned top, the axes swap: the length of 100 is centred along x, and the bevel leaves 12 - 2
  // * 4 = 4 pixels of height.
  EXPECT_EQ(SplitterButtonRect(TSplitterAlign::alTop, QSize(300, 12), btwPixels, 100, true), QRect(100, 4, 100, 4));
}

TEST_F(SplitterTest, ButtonWidthIsKeptInRange) {
  Splitter->SetButtonWidth(150);
  EXPECT_EQ(Splitter->ButtonWidth(), 150);
  Splitter->SetButtonWidthType(TSplitterButtonWidthType::btwPercentage);
  // Switching to percentage cuts the stored 150 down to 100 at once, without another
  // SetButtonWidth.
  EXPECT_EQ(Splitter->ButtonWidth(), 100);
  Splitter->SetButtonWidth(150);
  EXPECT_EQ(Splitter->ButtonWidth(), 100);
  Splitter->SetButtonWidth(-5);
  EXPECT_EQ(Splitter->ButtonWidth(), 0);
  EXPECT_TRUE(Splitter->ButtonRect().isEmpty());
  Splitter->SetButtonWidth(30);
  // 30 per cent of the 300-pixel height.
  EXPECT_EQ(Splitter->ButtonRect().height(), 90);
  // Hiding the button empties its rectangle although the width of 30 is still set.
  Splitter->SetShowButton(false);
  EXPECT_TRUE(Splitter->ButtonRect().isEmpty());
}

TEST_F(SplitterTest, AClickWithinFivePixelsAcrossTogglesAndSixDrags) {
  ASSERT_EQ(Splitter->FindNeighbour(), Left);
  EXPECT_EQ(Splitter->RestoreSize(), 150);
  const QPoint At = ButtonCentre();
  // Five pixels across is the largest movement that still counts as a click.
  Drag(At, At + QPoint(5, 0));
  EXPECT_TRUE(Splitter->Maximized());
  EXPECT_EQ(Left->width(), 30);
  // Start comes with the press and End with the release, so the toggle's own event falls between
  // them.
  EXPECT_EQ(Events, (std::vector<std::string>{"Start", "Maximize", "End"}));
  // Moving along the splitter is no drag at all.
  Events.clear();
  // The distance of 20 along the splitter is ignored; only the 5 pixels across are measured
  // against the limit.
  Drag(ButtonCentre(), ButtonCentre() + QPoint(-5, 20));
  EXPECT_FALSE(Splitter->Maximized());
  EXPECT_EQ(Left->width(), 150);
  EXPECT_EQ(Events, (std::vector<std::string>{"Start", "Restore", "End"}));

  Events.clear();
  Drag(ButtonCentre(), ButtonCentre() + QPoint(6, 0));
  EXPECT_FALSE(Splitter->Maximized());
  // At six pixels the press on the button becomes a drag: 150 + 6 = 156, which is also the new
  // size to restore, and no toggle takes place.
  EXPECT_EQ(Left->width(), 156);
  EXPECT_EQ(Splitter->RestoreSize(), 156);
  EXPECT_EQ(Events, (std::vector<std::string>{"Start", "End"}));
}

TEST_F(SplitterTest, DragsAreClampedAndChangeTheNeighbourOnRelease) {
  const QPoint Body(4, 10);  // above the button
  Send(QEvent::MouseButtonPress, Body, Qt::LeftButton);
  Send(QEvent::MouseMove, Body + QPoint(100, 0), Qt::LeftButton);
  EXPECT_EQ(Left->width(), 150);  // only the line moves while dragging
  Send(QEvent::MouseMove, Body + QPoint(2000, 0), Qt::LeftButton);
  Send(QEvent::MouseButtonRelease, Body + QPoint(2000, 0), Qt::NoButton);
  // The other side keeps the minimum size.
  EXPECT_EQ(Left->width(), 600 - 8 - 30);
  // The drag stops where the client still has its 30 pixels: 562 + 8 + 30 = 600.
  EXPECT_EQ(Client->width(), 30);

  // The rectangle's top left is (0, 0) in the splitter's own coordinates, so this presses the same
  // spot as Body although the splitter has moved.
  Drag(Splitter->rect().topLeft() + QPoint(4, 10), QPoint(-2000, 10));
  EXPECT_EQ(Left->width(), 30);
  // A drag that ends at the minimum size counts as a collapse, just like a click on the button.
  EXPECT_TRUE(Splitter->Maximized());
  EXPECT_EQ(Events.back(), "End");
  EXPECT_EQ(Events[Events.size() - 2], "Maximize");
  // A restore goes back to the size before the drag collapsed it.
  Splitter->SetMaximized(false);
  // This is the width left by the first drag, not the panel's original 150.
  EXPECT_EQ(Left->width(), 562);
}

TEST_F(SplitterTest, WithoutDraggingOnlyTheButtonWorks) {
  Splitter->SetButtonCursor(crHandPoint);
  Splitter->SetAllowDrag(false);
  // With dragging off the whole splitter shows the button's cursor, even before the mouse has
  // moved over it.
  EXPECT_EQ(Splitter->cursor().shape(), Qt::PointingHandCursor);
  Drag(QPoint(4, 10), QPoint(100, 10));
  EXPECT_EQ(Left->width(), 150);
  // Press and release on one spot still toggle, because a click on the button does not depend on
  // AllowDrag.
  Drag(ButtonCentre(), ButtonCentre());
  EXPECT_TRUE(Splitter->Maximized());
  Splitter->SetAllowDrag(true);
  // A move with no button down is a hover: it starts no drag but picks the cursor by place, the
  // split cursor on the body and the hand on the button.
  Send(QEvent::MouseMove, QPoint(4, 10), Qt::NoButton);
  EXPECT_EQ(Splitter->cursor().shape(), Qt::SplitHCursor);
  Send(QEvent::MouseMove, ButtonCentre(), Qt::NoButton);
  EXPECT_EQ(Splitter->cursor().shape(), Qt::PointingHandCursor);
  EXPECT_TRUE(Splitter->Hot());
  QEvent Leave(QEvent::Leave);
  QApplication::sendEvent(Splitter, &Leave);
  EXPECT_FALSE(Splitter->Hot());
}

TEST_F(SplitterTest, CollapsesBothWaysAndRestores) {
  Splitter->SetMaximized(true);
  // Maximized means the neighbour is shrunk to the minimum of 30; minimized is the opposite, with
  // the neighbour at 562 and the client at 30.
  EXPECT_EQ(Left->width(), 30);
  Splitter->SetMaximized(false);
  EXPECT_EQ(Left->width(), 150);
  Splitter->SetMinimized(true);
  EXPECT_TRUE(Splitter->Minimized());
  EXPECT_EQ(Left->width(), 562);
  // Maximizing a minimized splitter keeps the size from before the first collapse.
  Splitter->SetMaximized(true);
  EXPECT_FALSE(Splitter->Minimized());
  EXPECT_EQ(Left->width(), 30);
  Splitter->SetMaximized(false);
  EXPECT_EQ(Left->width(), 150);
  // Going straight from minimized to maximized raises no Restore in between, and changes made by
  // code raise neither Start nor End.
  EXPECT_EQ(Events, (std::vector<std::string>{"Maximize", "Restore", "Minimize", "Maximize", "Restore"}));
}

TEST_F(SplitterTest, ASplitterWithoutNeighbourIgnoresCollapsing) {
  // Aligned right, the splitter looks for its neighbour on the right: the client area.
  Splitter->SetAlign(TSplitterAlign::alRight);
  EXPECT_EQ(Splitter->FindNeighbour(), Client);
  QWidget Lonely;
  Lonely.resize(200, 100);
  auto* Alone = new TSplitterWithButton(&Lonely);
  Lonely.show();
  // With no sibling to resize, both calls must leave the state as it was.
  Alone->SetMaximized(true);
  Alone->SetMinimized(true);
  EXPECT_FALSE(Alone->Maximized());
  EXPECT_FALSE(Alone->Minimized());
}

// Pixels are checked on a 6 by 60 image, so columns run from 0 to 5 and rows from 0 to 59.
TEST(SplitterButtonLookTest, FrameFillArrowsAndTexture) {
  TSplitterButtonLook Look;
  Look.ButtonColor = clSilver;
  const auto At = [](const QImage& Image, int X, int Y) { return FromQRgb(Image.pixel(X, Y)); };
  QImage Image = PaintSplitterButton(QSize(6, 60), Look);
  EXPECT_EQ(At(Image, 0, 0), clGray);
  EXPECT_EQ(At(Image, 5, 59), clGray);
  EXPECT_EQ(At(Image, 1, 30), clWhite);  // the inner edge on the left
  EXPECT_EQ(At(Image, 3, 2), clSilver);
  // Aligned left the arrows point left: tip at column 1, base of 5 at column 3.
  EXPECT_EQ(At(Image, 1, 6), Look.ArrowColor);
  // Only row 6 of column 1 belongs to the arrow; one row above its tip the inner edge shows.
  EXPECT_EQ(At(Image, 1, 5), clWhite);
  // The base covers five rows centred on the tip's row 6.
  for (int Y = 4; Y <= 8; ++Y) EXPECT_EQ(At(Image, 3, Y), Look.ArrowColor) << Y;
  // The second arrow mirrors the first from the bottom: 59 - 6 = 53.
  EXPECT_EQ(At(Image, 3, 53), Look.ArrowColor);
  EXPECT_EQ(At(Image, 3, 15), Look.TextureColor1);
  EXPECT_EQ(At(Image, 4, 16), Look.TextureColor2);
  // Maximized, they point the other way; hot, the fill is the highlight.
  Look.Maximized = true;
  Look.Hot = true;
  Image = PaintSplitterButton(QSize(6, 60), Look);
  EXPECT_EQ(At(Image, 3, 6), Look.ArrowColor);
  // Column 3 now holds the tip, so row 4, which was part of the base before, shows the fill; the
  // base has moved to column 1.
  EXPECT_EQ(At(Image, 3, 4), Look.HighlightColor);
  EXPECT_EQ(At(Image, 1, 4), Look.ArrowColor);
  EXPECT_EQ(AutoHighlightColor(), RGB(214, 222, 231));
}

}  // namespace
}  // namespace quorvel

// The menu bar: one button per top-level item in menu order, bound to the item's caption,
// enabled state and submenu; another menu or none rebuilds the buttons.
#include "foundation/gui/controls/MenuBar.h"

#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(MenuBarTest, ButtonsFollowTheMenusItems) {
  QMenuBar Menu;
  for (const char* Caption : {"&File", "&View", "&Options", "&Help"}) Menu.addMenu(Caption);
  TMenuBar Bar;
  Bar.SetMenu(&Menu);
  ASSERT_EQ(Bar.Buttons().size(), 4u);
  const QList<QAction*> Items = Menu.actions();
  for (int I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    const QToolButton* Button = Bar.Buttons()[static_cast<size_t>(I)];
    EXPECT_EQ(Button->defaultAction(), Items[I]);
    EXPECT_EQ(Button->text(), Items[I]->iconText());  // the caption without its mnemonic mark
    EXPECT_NE(Button->defaultAction()->menu(), nullptr);
    EXPECT_EQ(Button->popupMode(), QToolButton::InstantPopup);
  }
  // Changes of an item show on its button.
  Items[1]->setText("&Display");
  Items[2]->setEnabled(false);
  EXPECT_EQ(Bar.Buttons()[1]->text(), "Display");
  EXPECT_FALSE(Bar.Buttons()[2]->isEnabled());
  // The same menu again keeps the buttons.
  QPointer<QToolButton> First = Bar.Buttons()[0];
  Bar.SetMenu(&Menu);
  EXPECT_EQ(Bar.Buttons()[0], First);

  QMenuBar Other;
  Other.addMenu("&Video");
  Bar.SetMenu(&Other);
  ASSERT_EQ(Bar.Buttons().size(), 1u);
  EXPECT_TRUE(First.isNull());  // the old buttons are gone
  EXPECT_EQ(Bar.Buttons()[0]->text(), "Video");
  Bar.SetMenu(nullptr);
  EXPECT_TRUE(Bar.Buttons().empty());
}

}  // namespace
}  // namespace quorvel

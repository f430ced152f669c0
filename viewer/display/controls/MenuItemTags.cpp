// The depth-first search of menu items by tag.
#include "viewer/display/controls/MenuItemTags.h"

#include <QAction>
#include <QMenu>

namespace quorvel {

// Keeps an integer tag in a menu action's data and uses it to reach items anywhere in a popup
// menu. The setters go through FindMenuItemByTag, whose first match is the only item changed.
void SetMenuItemTag(QAction* Item, int32_t Tag) { Item->setData(Tag); }

int32_t MenuItemTag(const QAction* Item) {
  bool Ok = false;
  const int Tag = Item->data().toInt(&Ok);
  // Data that is missing or does not convert to a number gives 0, so a search for 0 stops at the
  // first untagged item.
  return Ok ? Tag : 0;
}

QAction* FindMenuItemByTag(const QMenu* PopupMenu, int32_t Tag) {
  // Also ends the recursion: an item without a submenu passes a null menu here.
  if (PopupMenu == nullptr) return nullptr;
  for (QAction* Item : PopupMenu->actions()) {
    if (MenuItemTag(Item) == Tag) return Item;
    if (QAction* Found = FindMenuItemByTag(Item->menu(), Tag)) return Found;
  }
  return nullptr;
}

void SetMenuItemEnabled(const QMenu* PopupMenu, int32_t Tag, bool Enabled) {
  if (QAction* Item = FindMenuItemByTag(PopupMenu, Tag)) Item->setEnabled(Enabled);
}

void SetMenuItemsEnabled(const QMenu* PopupMenu, std::initializer_list<int32_t> Tags, bool Enabled) {
  for (const int32_t Tag : Tags) SetMenuItemEnabled(PopupMenu, Tag, Enabled);
}

void SetMenuItemChecked(const QMenu* PopupMenu, int32_t Tag, bool Checked) {
  if (QAction* Item = FindMenuItemByTag(PopupMenu, Tag)) {
    // Only a checkable action shows a check mark, so this comes before the state is set.
    Item->setCheckable(true);
    Item->setChecked(Checked);
  }
}

void SetMenuItemVisible(const QMenu* PopupMenu, int32_t Tag, bool Visible) {
  if (QAction* Item = FindMenuItemByTag(PopupMenu, Tag)) Item->setVisible(Visible);
}

}  // namespace quorvel

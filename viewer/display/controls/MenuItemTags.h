// Popup-menu items found by their tag, the command id of the screen that a menu item
// carries (negative ids name commands, a positive one a window duration in seconds). The
// tag of a Qt menu item is its action's data; searches go depth-first through submenus,
// an item before its children.
#pragma once

#include <cstdint>
#include <initializer_list>

class QAction;
class QMenu;

namespace quorvel {

void SetMenuItemTag(QAction* Item, int32_t Tag);
// 0 for an item without a tag.
int32_t MenuItemTag(const QAction* Item);

// The first item with Tag, or null (also for a null menu).
QAction* FindMenuItemByTag(const QMenu* PopupMenu, int32_t Tag);
// Each sets the property of the item with Tag when there is one, else does nothing.
void SetMenuItemEnabled(const QMenu* PopupMenu, int32_t Tag, bool Enabled);
void SetMenuItemsEnabled(const QMenu* PopupMenu, std::initializer_list<int32_t> Tags, bool Enabled);
void SetMenuItemChecked(const QMenu* PopupMenu, int32_t Tag, bool Checked);
void SetMenuItemVisible(const QMenu* PopupMenu, int32_t Tag, bool Visible);

}  // namespace quorvel

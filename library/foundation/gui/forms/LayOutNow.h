// Lays a window's children out at its current size at once, also while it is hidden (a
// hidden window's layouts wait for the first showing), so that sizes that depend on a
// label's width can be measured before the window shows.
#pragma once

#include <QLayout>
#include <QWidget>

namespace quorvel {

inline void LayOutNow(QWidget* Window) {
  if (QLayout* Layout = Window->layout()) {
    Layout->activate();
    Layout->setGeometry(Window->rect());
  }
  // Each child's own layout, with the size its parent's layout has just given it.
  for (QWidget* Child : Window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!Child->isWindow()) LayOutNow(Child);
  }
}

}  // namespace quorvel

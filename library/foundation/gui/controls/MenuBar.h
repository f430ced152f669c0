// A tool bar that shows the top-level items of a main menu as flat buttons with captions,
// so that a window can carry its menu in a bar that docks and themes like a tool bar. Each
// button is bound to its item: it shows the item's caption and enabled state and opens its
// submenu when clicked.
#pragma once

#include <QMenuBar>
#include <QPointer>
#include <QToolBar>
#include <vector>

class QToolButton;

namespace quorvel {

// GUI thread only. The menu is not owned; the buttons belong to the bar.
class TMenuBar : public QToolBar {
  Q_OBJECT

 public:
  explicit TMenuBar(QWidget* Parent = nullptr);

  QMenuBar* Menu() const { return FMenu; }
  // Another menu replaces every button by one per top-level item, in menu order (none for
  // null); the same menu again only binds the buttons to its items anew.
  void SetMenu(QMenuBar* Menu);
  const std::vector<QToolButton*>& Buttons() const { return FButtons; }

 private:
  void Rebind();

  QPointer<QMenuBar> FMenu;
  std::vector<QToolButton*> FButtons;
};

}  // namespace quorvel

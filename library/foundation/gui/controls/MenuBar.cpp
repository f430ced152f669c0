// The menu bar's buttons and their binding to the menu's items.
#include "foundation/gui/controls/MenuBar.h"

#include <QMenuBar>
#include <QToolButton>

namespace quorvel {

TMenuBar::TMenuBar(QWidget* Parent) : QToolBar(Parent) {
  setObjectName("MenuBar");
  setToolButtonStyle(Qt::ToolButtonTextOnly);
  setContentsMargins(0, 0, 0, 0);
}

void TMenuBar::SetMenu(QMenuBar* Menu) {
  if (Menu == FMenu && Menu != nullptr) {
    Rebind();
    return;
  }
  for (QToolButton* Button : FButtons) delete Button;
  FButtons.clear();
  clear();
  FMenu = Menu;
  if (Menu == nullptr) return;
  for (int I = 0; I < Menu->actions().size(); ++I) {
    try {
      auto* Button = new QToolButton(this);
      Button->setAutoRaise(true);
      Button->setToolButtonStyle(Qt::ToolButtonTextOnly);
      // As a menu bar's items, the buttons never hold the focus: a menu closed again leaves
      // it where it was.
      Button->setFocusPolicy(Qt::NoFocus);
      addWidget(Button);
      FButtons.push_back(Button);
    } catch (...) {
      Rebind();
      throw;
    }
  }
  Rebind();
}

void TMenuBar::Rebind() {
  if (!FMenu) return;
  const QList<QAction*> Items = FMenu->actions();
  for (size_t I = 0; I < FButtons.size() && I < static_cast<size_t>(Items.size()); ++I) {
    FButtons[I]->setDefaultAction(Items[static_cast<int>(I)]);
    // A click opens the item's submenu at once.
    FButtons[I]->setPopupMode(QToolButton::InstantPopup);
    FButtons[I]->setObjectName("Btn" + Items[static_cast<int>(I)]->objectName());
  }
}

}  // namespace quorvel

// The menu mirror of a most-recently-used list.
#include "foundation/gui/controls/MenuMRUList.h"

#include "foundation/ExceptionGuard.h"

namespace quorvel {

namespace {

QString MenuCaption(const std::string& Text) {
  // A single "&" would mark the next letter as the accelerator.
  return QString::fromStdString(Text).replace(QLatin1Char('&'), QLatin1String("&&"));
}

}  // namespace

TMenuMRUList::~TMenuMRUList() {
  QObject::disconnect(FDestroyedConnection);
  if (FParentMenuItem) {
    for (QAction* Action : FParentMenuItem->actions()) {
      if (Action->parent() == this) FParentMenuItem->removeAction(Action);
    }
  }
}

void TMenuMRUList::SetParentMenuItem(QMenu* Value) {
  if (Value == FParentMenuItem) return;
  ClearMenu();
  QObject::disconnect(FDestroyedConnection);
  FParentMenuItem = Value;
  if (Value != nullptr)
    FDestroyedConnection = connect(Value, &QObject::destroyed, this,
                                   Guarded("TMenuMRUList", "Notification", [this] { ParentMenuDestroyed(); }));
  RebuildMenu();
}

void TMenuMRUList::ParentMenuDestroyed() {
  // The menu is gone already: only our actions are left to drop.
  for (TMRUMenuItem* Action : findChildren<TMRUMenuItem*>(QString(), Qt::FindDirectChildrenOnly)) Action->deleteLater();
  FParentMenuItem = nullptr;
  if (OnParentMenuCleared) OnParentMenuCleared(this);
}

void TMenuMRUList::ClearMenu() {
  if (!FParentMenuItem) return;
  const QList<QAction*> Actions = FParentMenuItem->actions();
  for (auto It = Actions.rbegin(); It != Actions.rend(); ++It) {
    auto* Item = qobject_cast<TMRUMenuItem*>(*It);
    if (Item == nullptr) continue;
    FParentMenuItem->removeAction(Item);
    // Later, not now: the action may be the one whose click is being handled.
    if (Item->parent() == this) Item->deleteLater();
  }
  if (OnParentMenuCleared) OnParentMenuCleared(this);
}

void TMenuMRUList::RebuildMenu() {
  if (!FParentMenuItem) return;
  ClearMenu();
  for (int32_t I = 0; I < Count(); ++I) {
    std::string Caption = MenuCaption(Items()[static_cast<size_t>(I)]).toStdString();
    if (OnGetMenuCaption) OnGetMenuCaption(this, Caption);
    if (Caption.empty()) continue;
    auto* Item = new TMRUMenuItem(QString::fromStdString(Caption), I, this);
    connect(Item, &QAction::triggered, this,
            Guarded("TMenuMRUList", "MenuItemClick", [this, Item] { MenuItemClick(Item); }));
    FParentMenuItem->addAction(Item);
  }
}

void TMenuMRUList::MenuItemClick(QAction* Sender) {
  auto* Item = qobject_cast<TMRUMenuItem*>(Sender);
  if (!OnMRUClick || Item == nullptr || Item->Tag < 0 || Item->Tag >= Count()) return;
  // A copy: the handler may change the list.
  const std::string Text = Items()[static_cast<size_t>(Item->Tag)];
  OnMRUClick(this, Text);
}

void TMenuMRUList::EndUpdate() {
  if (UpdateCount() == 1) RebuildMenu();
  TMRUList::EndUpdate();
}

void TMenuMRUList::Changed() {
  RebuildMenu();
  TMRUList::Changed();
}

}  // namespace quorvel

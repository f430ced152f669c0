// A most-recently-used list mirrored as entries of a menu: one action per entry under
// the parent menu, rebuilt on every change; choosing one reports its entry's text.
// Other actions of the same menu stay where they are.
#pragma once

#include <QAction>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <functional>
#include <string>

#include "foundation/mru/MRUList.h"

namespace quorvel {

// The actions a TMenuMRUList puts into its menu; Tag is the entry's index.
class TMRUMenuItem : public QAction {
  Q_OBJECT
 public:
  TMRUMenuItem(const QString& Caption, int32_t ATag, QObject* Parent) : QAction(Caption, Parent), Tag(ATag) {}
  const int32_t Tag;
};

// GUI thread only. The list owns its actions; the menu is not owned, and a menu that is
// destroyed first is let go of.
class TMenuMRUList : public QObject, public TMRUList {
  Q_OBJECT
 public:
  TMenuMRUList() = default;
  ~TMenuMRUList() override;

  // May change the caption of an entry (given with every "&" doubled) or empty it to
  // leave the entry out of the menu.
  std::function<void(TObject* Sender, std::string& Caption)> OnGetMenuCaption;
  // An entry was chosen; Text is the entry itself.
  std::function<void(TObject* Sender, const std::string& Text)> OnMRUClick;
  std::function<void(TObject* Sender)> OnParentMenuCleared;

  QMenu* ParentMenuItem() const { return FParentMenuItem; }
  // Takes the entries out of the old menu and puts them into the new one.
  void SetParentMenuItem(QMenu* Value);

  // The entries' actions anew under the parent menu (nothing without one).
  void RebuildMenu();
  // Takes every MRU action out of the parent menu, then OnParentMenuCleared.
  void ClearMenu();
  void MenuItemClick(QAction* Sender);

  void EndUpdate() override;
  void Changed() override;

 private:
  void ParentMenuDestroyed();

  QPointer<QMenu> FParentMenuItem;
  QMetaObject::Connection FDestroyedConnection;
};

}  // namespace quorvel

// The recently used signals of an option page.
#include "viewer/shell/options/analysis/RecentSignalsList.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "viewer/shell/options/FrmOptionsFramework.h"

namespace quorvel {

// Edits a stored list of recent signals through a list box that serves as a working copy. Bind
// attaches the MRU list to the settings, Load copies its entries into the box, and the remove
// button changes the box alone. Apply carries the box back to the MRU list and saves it, so Bind
// has to come before Load, and Load before Changed or Apply.
TRecentSignalsList::TRecentSignalsList(TFrmOptionsFramework& Page, TQuorvelKeyValueId Id, QLabel* Label,
                                       QListWidget* List, QPushButton* Remove)
    : FPage(Page), FId(Id), FLabel(Label), FList(List), FRemove(Remove) {
  // Every stored entry is kept: the analysis dialogs may remember more than the default.
  FMRU.SetAutoSaveList(false);
  FMRU.SetMaxHistory(TCustomMRUList::MaxHistoryLimit);
  FStorage.SetStorageId(slUser);
  FMRU.SetMRUStorage(&FStorage);
  QObject::connect(FList, &QListWidget::itemSelectionChanged, &FPage,
                   Guarded("TRecentSignalsList", "ListClick", [this] { UpdateButton(FPage.IsAdminMode()); }));
  QObject::connect(FRemove, &QPushButton::clicked, &FPage, Guarded("TRecentSignalsList", "RemoveClick", [this] {
                     RemoveSelected();
                     FPage.NotifyChanged();
                     UpdateButton(FPage.IsAdminMode());
                   }));
}

void TRecentSignalsList::Bind(TQuorvelSettingsINIStorage* Settings) {
  FPage.BindMRUStorage(FStorage, Settings, FId);
  // Without settings, the entries of an earlier binding would otherwise stay and be shown by the
  // next Load.
  if (Settings == nullptr) FMRU.Clear();
}

std::vector<std::string> TRecentSignalsList::Entries() const {
  std::vector<std::string> Items;
  for (int I = 0; I < FList->count(); ++I) Items.push_back(FList->item(I)->text().toStdString());
  return Items;
}

void TRecentSignalsList::Load(bool AdminMode) {
  FList->clear();
  if (!AdminMode) {
    for (const std::string& Item : FMRU.Items()) FList->addItem(QString::fromStdString(Item));
  }
  UpdateButton(AdminMode);
}

void TRecentSignalsList::Clear() { FList->clear(); }

// Order counts, and the mode is not looked at: after Load(true) the box is empty, so a stored
// entry would count as a change. Callers ask in user mode only.
bool TRecentSignalsList::Changed() const { return Entries() != FMRU.Items(); }

void TRecentSignalsList::Apply() {
  // An unchanged list is not written again, so that no empty list appears in the settings.
  if (!Changed()) return;
  const std::vector<std::string> Items = Entries();
  FMRU.BeginUpdate();
  FMRU.Clear();
  // The walk from the bottom relies on Add putting each entry in front: A, B, C goes in as C, B,
  // A, and A ends up first again.
  for (auto It = Items.rbegin(); It != Items.rend(); ++It) FMRU.Add(*It);
  FMRU.EndUpdate();
  FMRU.Save();
}

void TRecentSignalsList::RemoveSelected() {
  // Goes from the last row up, because taking a row renumbers the rows after it. takeItem gives up
  // ownership, hence the delete.
  for (int I = FList->count() - 1; I >= 0; --I) {
    if (FList->item(I)->isSelected()) delete FList->takeItem(I);
  }
}

void TRecentSignalsList::UpdateButton(bool AdminMode) {
  FRemove->setEnabled(!AdminMode && !FList->selectedItems().isEmpty());
  FLabel->setEnabled(!AdminMode);
}

TRecentSignalsWidgets MakeRecentSignalsWidgets(const char* LabelName, const char* Caption, const char* ListName,
                                               const char* RemoveName) {
  TRecentSignalsWidgets W{};
  // The column has no parent yet, so the caller must place it; the other three widgets are its
  // children and are deleted with it.
  W.Column = new QWidget;
  W.Label = new QLabel(Caption, W.Column);
  W.Label->setObjectName(LabelName);
  W.List = new QListWidget(W.Column);
  W.List->setObjectName(ListName);
  W.List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  W.Label->setBuddy(W.List);
  W.Remove = new QPushButton("Remove", W.Column);
  W.Remove->setObjectName(RemoveName);
  auto* Layout = new QVBoxLayout(W.Column);
  Layout->setContentsMargins(0, 0, 0, 0);
  Layout->addWidget(W.Label);
  Layout->addWidget(W.List, 1);
  Layout->addWidget(W.Remove);
  return W;
}

}  // namespace quorvel

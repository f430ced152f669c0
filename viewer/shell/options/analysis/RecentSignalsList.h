// The recently used signals of an automatic analysis on an option page: a multi-select list
// box with its label and remove button over an MRU list kept in the user layer. The lists
// belong to the user: in administrator mode the box is empty and nothing is compared or
// written.
#pragma once

#include <memory>
#include <vector>

#include "foundation/mru/MRUList.h"
#include "foundation/mru/MRUListSettingsStorage.h"
#include "foundation/settings/QuorvelKeyValueId.h"

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace quorvel {

class TFrmOptionsFramework;
class TQuorvelSettingsINIStorage;

// Owned by its page; the widgets are the sheet's. GUI thread only.
class TRecentSignalsList {
 public:
  TRecentSignalsList(TFrmOptionsFramework& Page, TQuorvelKeyValueId Id, QLabel* Label, QListWidget* List,
                     QPushButton* Remove);
  TRecentSignalsList(const TRecentSignalsList&) = delete;
  TRecentSignalsList& operator=(const TRecentSignalsList&) = delete;

  // Binds the MRU list to the section and name of the id in Settings, which loads it.
  void Bind(TQuorvelSettingsINIStorage* Settings);
  // The list box shows the MRU list's entries in user mode and nothing in administrator mode.
  void Load(bool AdminMode);
  void Clear();
  // Whether the list box differs from the MRU list (user mode only).
  bool Changed() const;
  // When they differ, the list box's entries become the MRU list, which is saved.
  void Apply();
  // Deletes the selected entries.
  void RemoveSelected();
  // The remove button: enabled exactly in user mode with a selection.
  void UpdateButton(bool AdminMode);
  std::vector<std::string> Entries() const;

  TQuorvelKeyValueId Id() const { return FId; }
  const TMRUList& MRU() const { return FMRU; }
  QListWidget* ListBox() const { return FList; }
  QPushButton* RemoveButton() const { return FRemove; }

 private:
  TFrmOptionsFramework& FPage;
  TQuorvelKeyValueId FId;
  QLabel* FLabel;
  QListWidget* FList;
  QPushButton* FRemove;
  TMRUListSettingsStorage FStorage;
  TMRUList FMRU;
};

// Makes the label, list box and remove button of a recent-signals column in a new widget.
struct TRecentSignalsWidgets {
  QWidget* Column;
  QLabel* Label;
  QListWidget* List;
  QPushButton* Remove;
};
TRecentSignalsWidgets MakeRecentSignalsWidgets(const char* LabelName, const char* Caption, const char* ListName,
                                               const char* RemoveName);

}  // namespace quorvel

// Most-recently-used lists: the last opened files, templates and the signals last
// chosen in analysis dialogs. A list holds texts, newest first, up to MaxHistory
// entries, and loads and saves itself through a storage object; with AutoSaveList every
// change is saved at once. A list and its storage know each other without owning each
// other: whichever goes first unhooks itself from the other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/Root.h"

namespace quorvel {

class TCustomMRUListStorage;

class TCustomMRUList : public TObject {
 public:
  TCustomMRUList() = default;
  ~TCustomMRUList() override;
  TCustomMRUList(const TCustomMRUList&) = delete;
  TCustomMRUList& operator=(const TCustomMRUList&) = delete;

  // Puts Text first: an entry equal to it ignoring case moves to the front and takes
  // Text's letter case (one already first stays as it is); then the oldest entries
  // beyond MaxHistory go; then Changed, once.
  void Add(const std::string& Text);
  // Each followed by Changed. Delete raises ERangeError for an index out of range.
  void Clear();
  void Delete(int32_t Index);
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Index 0 is the newest entry.
  const std::vector<std::string>& Items() const { return FItems; }

  // Nesting update brackets: Changed does nothing while one is open.
  virtual void BeginUpdate();
  virtual void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }
  int32_t UpdateCount() const { return FUpdateCount; }
  // Saves (with AutoSaveList) and fires OnChanged, unless updating.
  virtual void Changed();

  // Through the storage: false without one. Load is followed by Changed.
  bool Load();
  bool Save();
  // What reading the list's form did once its storage was set: loads without Changed.
  virtual void Loaded();

  // No menu shows more entries; a larger count from the settings would only make loading
  // the list read that many keys.
  static constexpr int32_t MaxHistoryLimit = 1000;
  int32_t MaxHistory() const { return FMaxHistory; }
  // A negative value counts as 0, one beyond MaxHistoryLimit as that. Entries beyond it go
  // from the end, each with Changed.
  virtual void SetMaxHistory(int32_t Value);
  bool AutoSaveList() const { return FAutoSaveList; }
  // Switching it on saves at once.
  void SetAutoSaveList(bool Value);
  TCustomMRUListStorage* MRUStorage() const { return FMRUStorage; }
  // The storage serves this list from now on (and no longer the list it served).
  void SetMRUStorage(TCustomMRUListStorage* Value);

  std::function<void(TObject* Sender)> OnChanged;

 private:
  friend class TCustomMRUListStorage;

  std::vector<std::string> FItems;
  bool FAutoSaveList = true;
  TCustomMRUListStorage* FMRUStorage = nullptr;
  int32_t FUpdateCount = 0;
  int32_t FMaxHistory = 5;
};

// The list a program places: the base with nothing added.
class TMRUList : public TCustomMRUList {};

// Where a list is kept. Load and Save run DoLoad and DoSave.
class TCustomMRUListStorage : public TObject {
 public:
  TCustomMRUListStorage() = default;
  ~TCustomMRUListStorage() override;
  TCustomMRUListStorage(const TCustomMRUListStorage&) = delete;
  TCustomMRUListStorage& operator=(const TCustomMRUListStorage&) = delete;

  // The list this storage serves, or none.
  TCustomMRUList* List() const { return FList; }
  bool Load() { return DoLoad(); }
  bool Save() { return DoSave(); }

 protected:
  virtual void DoClearStorage() = 0;
  virtual bool DoLoad() = 0;
  virtual bool DoSave() = 0;
  // The entries of a list, for loading them in directly (not through Add).
  static std::vector<std::string>& ItemsOf(TCustomMRUList& List) { return List.FItems; }

 private:
  friend class TCustomMRUList;
  TCustomMRUList* FList = nullptr;
};

}  // namespace quorvel

// The scorer accounts: one line per account under the numbered settings keys
// "ManualAnalysisUsers/User0", "ManualAnalysisUsers/User1", ... (normally in the program
// layer). Lines that are no valid account (a wrong check value among them) are skipped
// when the list is loaded, without a message. Nothing here logs a password or a digest.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Root.h"
#include "foundation/accounts/ManualAnalysisUser.h"
#include "foundation/settings/SettingsStorage.h"

namespace quorvel {

// Owns its accounts; the settings store is the caller's and must outlive the list's use
// of it.
class TManualAnalysisUserList : public TObject {
 public:
  TManualAnalysisUserList() = default;
  TManualAnalysisUserList(const TManualAnalysisUserList&) = delete;
  TManualAnalysisUserList& operator=(const TManualAnalysisUserList&) = delete;

  TCustomSettingsINIStorage* SettingsStore() const { return FSettingsStore; }
  void SetSettingsStore(TCustomSettingsINIStorage* Store) { FSettingsStore = Store; }
  // The layer mask of the last Load; 0 before any.
  TSettingsLayerMask Layer() const { return FLayer; }

  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // Raises ERangeError for an index out of range.
  TManualAnalysisUser& GetUser(int32_t Index) const;
  // The first account whose name equals Name ignoring case; -1 when none.
  int32_t IndexOfName(const std::string& Name) const;
  // The index of the account of that name, appended (and modified) when new.
  int32_t Add(const std::string& Name);
  void Delete(int32_t Index);

  // Reads the lines User0, User1, ... through Layer until one is missing, keeping the
  // valid accounts. False without a store or when reading fails (the accounts read so
  // far stay).
  bool Load(TSettingsLayerMask Layer);
  // Writes every account into Layer, then empties the lines after the last account that
  // the layer still holds. False without a store and as soon as any write fails (a
  // read-only program INI among others).
  bool Save(TSettingsLayer Layer);
  // Whether the stored lines (through the layer of the last Load) differ from the
  // accounts.
  bool IsChanged() const;

 private:
  std::string KeyOf(int32_t Index) const;

  TCustomSettingsINIStorage* FSettingsStore = nullptr;
  std::vector<std::unique_ptr<TManualAnalysisUser>> FItems;
  TSettingsLayerMask FLayer = 0;
};

}  // namespace quorvel

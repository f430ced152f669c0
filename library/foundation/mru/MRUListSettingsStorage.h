// Keeps an MRU list in the layered settings: Section + Identifier + "_Count" holds the
// number of entries, Section + Identifier + "_Item" + n entry n ("MRUOpenFile/Filename_Count",
// "MRUOpenFile/Filename_Item0", ...), read through and written into the layer StorageId.
#pragma once

#include <string>
#include <vector>

#include "foundation/mru/MRUList.h"
#include "foundation/settings/SettingsStorage.h"

namespace quorvel {

// The settings store is the caller's and must outlive this object's use of it. Loading
// and saving do nothing (false) until list, store, section and identifier are all set;
// their errors are not raised, the list keeps what it had.
class TCustomMRUListSettingsStorage : public TCustomMRUListStorage {
 public:
  // Each setter reloads the list when the value changes.
  const std::string& Identifier() const { return FIdentifier; }
  void SetIdentifier(const std::string& Value);
  // A section without its final "/" gets one.
  const std::string& Section() const { return FSection; }
  void SetSection(const std::string& Value);
  TCustomSettingsStorage* Storage() const { return FStorage; }
  void SetStorage(TCustomSettingsStorage* Value);
  TSettingsLayer StorageId() const { return FStorageId; }
  void SetStorageId(TSettingsLayer Value);

 protected:
  // Deletes every key of the section in the layer whose name begins with Identifier
  // (ignoring case), so that no entry beyond the new count stays behind.
  void DoClearStorage() override;
  // At most MaxHistory entries; empty ones and repeats (ignoring case) are skipped.
  bool DoLoad() override;
  // False when any write fails. Nothing is written when the layer holds the list already,
  // entry for entry, and no other key of it (HoldsList).
  bool DoSave() override;

 private:
  bool Configured() const;
  // The layer's keys of the section whose names begin with Identifier (ignoring case).
  std::vector<std::string> StoredKeys() const;
  // The layer holds the list's count and entries as they are, and no other key of it.
  bool HoldsList() const;
  std::string KeyPrefix() const { return FSection + FIdentifier; }

  std::string FIdentifier;
  std::string FSection;
  TCustomSettingsStorage* FStorage = nullptr;
  TSettingsLayer FStorageId = 0;
};

class TMRUListSettingsStorage : public TCustomMRUListSettingsStorage {};

}  // namespace quorvel

// An MRU list's count and item keys in the layered settings.
#include "foundation/mru/MRUListSettingsStorage.h"

#include <algorithm>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/NumberFormat.h"
#include "foundation/TextHelpers.h"

namespace quorvel {

// Maps an MRU list to a count key and numbered item keys in one settings layer, and back. Each
// setter stores a changed value and runs DoLoad, which does nothing until Configured holds, so the
// setters may come in any order and the last one needed brings the list in. DoSave asks HoldsList
// whether the layer matches already and otherwise clears the old keys before writing. HoldsList
// and DoClearStorage both take the list's keys from StoredKeys, so they agree on what belongs to
// it.
void TCustomMRUListSettingsStorage::SetIdentifier(const std::string& Value) {
  if (Value == FIdentifier) return;
  FIdentifier = Value;
  DoLoad();
}

void TCustomMRUListSettingsStorage::SetSection(const std::string& Value) {
  // Completed before the comparison, so "Files" after "Files/" is no change and causes no reload.
  // An empty value stays empty, which keeps Configured false.
  const std::string NewSection = Value.empty() || Value.back() == '/' ? Value : Value + "/";
  if (NewSection == FSection) return;
  FSection = NewSection;
  DoLoad();
}

void TCustomMRUListSettingsStorage::SetStorage(TCustomSettingsStorage* Value) {
  if (Value == FStorage) return;
  FStorage = Value;
  DoLoad();
}

void TCustomMRUListSettingsStorage::SetStorageId(TSettingsLayer Value) {
  if (Value == FStorageId) return;
  FStorageId = Value;
  DoLoad();
}

bool TCustomMRUListSettingsStorage::Configured() const {
  return List() != nullptr && FStorage != nullptr && !FSection.empty() && !FIdentifier.empty();
}

std::vector<std::string> TCustomMRUListSettingsStorage::StoredKeys() const {
  std::vector<std::string> Keys, Ours;
  // Both callers have checked that FSection is not empty, so this drops just its final "/".
  FStorage->ReadSectionKeys(FSection.substr(0, FSection.size() - 1), Keys, FStorageId);
  for (const std::string& Key : Keys) {
    const size_t Slash = Key.find('/');
    const std::string Name = Slash == std::string::npos ? Key : Key.substr(Slash + 1);
    if (Name.size() >= FIdentifier.size() && SameText(Name.substr(0, FIdentifier.size()), FIdentifier))
      Ours.push_back(Key);
  }
  return Ours;
}

void TCustomMRUListSettingsStorage::DoClearStorage() {
  if (FStorage == nullptr || FSection.empty() || FIdentifier.empty()) return;
  for (const std::string& Key : StoredKeys()) FStorage->DeleteKey(Key, FStorageId);
}

bool TCustomMRUListSettingsStorage::DoLoad() {
  if (!Configured()) return false;
  TCustomMRUList& Target = *List();
  Target.BeginUpdate();
  bool Loaded = true;
  try {
    Target.Clear();
    std::string Text;
    int32_t Count = 0;
    if (!FStorage->ReadString(KeyPrefix() + "_Count", Text, FStorageId) || !TryStrToInt(Trim(Text), Count)) Count = 0;
    // Limits the indices read, not the entries kept: with 8 stored and a MaxHistory of 5, items 0
    // to 4 are read and a skipped one is not made up for.
    Count = std::min(Count, Target.MaxHistory());
    // Filled directly, because Add puts each text first and would reverse the stored order.
    std::vector<std::string>& Items = ItemsOf(Target);
    for (int32_t I = 0; I < Count; ++I) {
      if (!FStorage->ReadString(KeyPrefix() + "_Item" + std::to_string(I), Text, FStorageId) || Text.empty()) continue;
      const bool Known =
          std::any_of(Items.begin(), Items.end(), [&Text](const std::string& Item) { return SameText(Item, Text); });
      if (!Known) Items.push_back(Text);
    }
  } catch (const Exception&) {
    Loaded = false;
  }
  // Outside the try, so the update bracket is closed after a caught Exception too.
  Target.EndUpdate();
  return Loaded;
}

bool TCustomMRUListSettingsStorage::HoldsList() const {
  const std::vector<std::string>& Items = List()->Items();
  std::string Text;
  if (!FStorage->ReadString(KeyPrefix() + "_Count", Text, FStorageId) || Text != std::to_string(Items.size())) {
    return false;
  }
  for (size_t I = 0; I < Items.size(); ++I) {
    if (!FStorage->ReadString(KeyPrefix() + "_Item" + std::to_string(I), Text, FStorageId) || Text != Items[I]) {
      return false;
    }
  }
  // No other key of the list's (one that DoClearStorage would delete) may stand beside them.
  return StoredKeys().size() == Items.size() + 1;
}

bool TCustomMRUListSettingsStorage::DoSave() {
  if (!Configured()) return false;
  try {
    // A list that the layer holds already is not written again: the save that follows every
    // load would otherwise rewrite the settings file at each start.
    if (HoldsList()) return true;
    DoClearStorage();
    const std::vector<std::string>& Items = List()->Items();
    bool Saved = FStorage->WriteString(KeyPrefix() + "_Count", std::to_string(Items.size()), FStorageId);
    // The write stands before "&& Saved", so the remaining entries are still written after one has
    // failed.
    for (size_t I = 0; I < Items.size(); ++I)
      Saved = FStorage->WriteString(KeyPrefix() + "_Item" + std::to_string(I), Items[I], FStorageId) && Saved;
    return Saved;
  } catch (const Exception&) {
    return false;
  }
}

}  // namespace quorvel

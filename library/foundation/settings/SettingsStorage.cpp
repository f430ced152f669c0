// Layered reads and writes, layer loading, and the layer-wise comparison of two stores.
#include "foundation/settings/SettingsStorage.h"

#include "foundation/FileOperations.h"

namespace quorvel {

namespace {

// Answers reads and writes of settings from a stack of layers, where a value in a higher layer
// hides the same key in a lower one. The base class does this through GetLayer alone and treats an
// absent layer as a failed or empty result; the INI class owns the three layer stores and fills
// them from files or from lines of text. Loading a file replaces the store of one layer, with an
// event before and after it. Whole-store operations (assign, compare, sync, auto-save) walk the
// layers in the order of this array, lowest first, while a read goes the other way.
constexpr TSettingsLayer LayerOrder[] = {slDefaults, slProgram, slUser};

}  // namespace

// TCustomSettingsStorage

bool TCustomSettingsStorage::ReadString(const std::string& Key, std::string& Value, TSettingsLayerMask Mask) const {
  return ReadValue(Key, Value, Mask);
}

// Writes to exactly the layer named, so a value in a higher layer still hides the new one from a
// read through both. False also when that layer is absent.
bool TCustomSettingsStorage::WriteString(const std::string& Key, const std::string& Value, TSettingsLayer Layer) {
  TCustomKeyValueStorage* L = GetLayer(Layer);
  return L != nullptr && L->WriteValue(Key, Value);
}

bool TCustomSettingsStorage::DeleteKey(const std::string& Key, TSettingsLayer Layer) {
  TCustomKeyValueStorage* L = GetLayer(Layer);
  return L != nullptr && L->DeleteValue(Key);
}

// An absent layer empties List, so the caller never takes its earlier content for keys of this
// section.
void TCustomSettingsStorage::ReadSectionKeys(const std::string& Section, std::vector<std::string>& List,
                                             TSettingsLayer Layer) const {
  TCustomKeyValueStorage* L = GetLayer(Layer);
  if (L == nullptr) {
    List.clear();
    return;
  }
  L->ReadSectionKeys(Section, List);
}

std::string TCustomSettingsStorage::GetLayerFileName(TSettingsLayer) const { return {}; }

bool TCustomSettingsStorage::IsLayerReadOnly(TSettingsLayer) const { return true; }

// The INI class comes here when the other store is of another kind, so comparing unlike stores
// raises instead of answering false.
bool TCustomSettingsStorage::SameAs(const TCustomSettingsStorage&, std::vector<std::string>*) const {
  throw ENotImplemented("Not implemented for this type");
}

void TCustomSettingsStorage::SyncWith(const TCustomSettingsStorage&, std::vector<std::string>*) {
  throw ENotImplemented("Not implemented for this type");
}

// The layer numbers are single bits, tried from 128 downwards, and the first layer that has the
// key wins. A Mask of 6 asks the user layer (4), then the program layer (2), and never the
// defaults (1). Bits without a layer are passed over.
bool TCustomSettingsStorage::ReadValue(const std::string& Key, std::string& Value, TSettingsLayerMask Mask) const {
  Value.clear();
  for (unsigned Bit = 128; Bit != 0; Bit >>= 1) {
    if ((Mask & Bit) == 0) continue;
    const TCustomKeyValueStorage* L = GetLayer(static_cast<TSettingsLayer>(Bit));
    if (L != nullptr && L->ReadValue(Key, Value)) return true;
  }
  return false;
}

bool TCustomSettingsStorage::SaveLayer(TSettingsLayer Layer) {
  TCustomKeyValueStorage* L = GetLayer(Layer);
  return L != nullptr && L->SaveNow();
}

// Reaches only the layers that exist at the time of the call, so it belongs after loading: a store
// loaded later is not given the flag here.
void TCustomSettingsStorage::SetAutoSave(bool Value) {
  FAutoSave = Value;
  for (TSettingsLayer Layer : LayerOrder) {
    if (TCustomKeyValueStorage* L = GetLayer(Layer)) L->SetAutoSaveFlush(Value);
  }
}

// Reports one error only, the first in layer order: a program layer's error hides one of the user
// layer.
std::string TCustomSettingsStorage::SaveError() const {
  for (TSettingsLayer Layer : LayerOrder) {
    if (const TCustomKeyValueStorage* L = GetLayer(Layer); L != nullptr && !L->SaveError().empty())
      return L->SaveError();
  }
  return {};
}

void TCustomSettingsStorage::DoBeforeLoadLayer(TSettingsLayer Layer, const std::string& FileName) {
  if (OnBeforeLoadLayer) OnBeforeLoadLayer(*this, Layer, FileName);
}

void TCustomSettingsStorage::DoAfterLoadLayer(TSettingsLayer Layer, const std::string& FileName) {
  if (OnAfterLoadLayer) OnAfterLoadLayer(*this, Layer, FileName);
}

// TCustomSettingsINIStorage

TCustomSettingsINIStorage::~TCustomSettingsINIStorage() {
  FUserLayer.reset();
  FProgramLayer.reset();
  FDefaultsLayer.reset();
  FKeyConverter.reset();
}

// Gives the owning pointer itself, so that the loaders can empty or replace the store. A value
// that is not exactly one of the three layers, such as a combination of bits, gives null.
std::unique_ptr<TCustomKeyValueStorageINI>* TCustomSettingsINIStorage::Slot(TSettingsLayer Layer) {
  switch (Layer) {
    case slDefaults: return &FDefaultsLayer;
    case slProgram: return &FProgramLayer;
    case slUser: return &FUserLayer;
    default: return nullptr;
  }
}

const TCustomKeyValueStorageINI* TCustomSettingsINIStorage::LayerINI(TSettingsLayer Layer) const {
  switch (Layer) {
    case slDefaults: return FDefaultsLayer.get();
    case slProgram: return FProgramLayer.get();
    case slUser: return FUserLayer.get();
    default: return nullptr;
  }
}

// The cast lets the const reads and the writes of the base class share one lookup; the stores
// themselves are not const objects.
TCustomKeyValueStorage* TCustomSettingsINIStorage::GetLayer(TSettingsLayer Layer) const {
  return const_cast<TCustomKeyValueStorageINI*>(LayerINI(Layer));
}

// Both sides need all three layers. If the user layer is absent on either side, EProgram names it
// as layer 4.
void TCustomSettingsINIStorage::Assign(const TPersistent& Source) {
  const auto* Other = dynamic_cast<const TCustomSettingsINIStorage*>(&Source);
  if (Other == nullptr) {
    TCustomSettingsStorage::Assign(Source);
    return;
  }
  for (TSettingsLayer Layer : LayerOrder) {
    TCustomKeyValueStorageINI* Mine = const_cast<TCustomKeyValueStorageINI*>(LayerINI(Layer));
    const TCustomKeyValueStorageINI* Theirs = Other->LayerINI(Layer);
    if (Mine == nullptr || Theirs == nullptr) {
      throw EProgram("Cannot assign settings: layer " + std::to_string(Layer) + " is missing");
    }
    Mine->Assign(*Theirs);
  }
}

std::string TCustomSettingsINIStorage::GetLayerFileName(TSettingsLayer Layer) const {
  const TCustomKeyValueStorageINI* L = LayerINI(Layer);
  return L != nullptr ? L->FileName() : std::string();
}

bool TCustomSettingsINIStorage::IsLayerReadOnly(TSettingsLayer Layer) const {
  const TCustomKeyValueStorageINI* L = LayerINI(Layer);
  if (L == nullptr) return true;
  // A file that does not exist yet counts as writable, since the first save may create it; only an
  // existing one is tested for a lock.
  return PathExists(L->FileName()) && IsFileLocked(L->FileName());
}

bool TCustomSettingsINIStorage::SameAs(const TCustomSettingsStorage& Other,
                                       std::vector<std::string>* Differences) const {
  const auto* OtherINI = dynamic_cast<const TCustomSettingsINIStorage*>(&Other);
  if (OtherINI == nullptr) return TCustomSettingsStorage::SameAs(Other, Differences);
  bool Same = true;
  // The loop goes on after a difference, so that Differences covers every layer and not just the
  // first that differs.
  for (TSettingsLayer Layer : LayerOrder) {
    if (!CompareLayer(Layer, *OtherINI, Differences)) Same = false;
  }
  return Same;
}

bool TCustomSettingsINIStorage::LoadLayerFromFile(const std::string& FileName, TSettingsLayer Layer, bool ReadOnly) {
  // The old store goes before the event runs, so none is attached to the layer while a handler
  // rewrites the file. If the handler or the opening of the file raises, the layer stays empty.
  if (auto* S = Slot(Layer)) S->reset();
  DoBeforeLoadLayer(Layer, FileName);
  // Must follow the before-load event: the upgrade of the user file changes the text on disk, and
  // this store has to read the new text.
  auto Store = std::make_unique<TKeyValueStorageIniFile>(FileName, ReadOnly);
  auto* S = Slot(Layer);
  if (S == nullptr) return false;
  *S = std::move(Store);
  // Runs with the new store already in its slot, so a handler can read and write the layer through
  // the sender.
  DoAfterLoadLayer(Layer, FileName);
  return true;
}

// Fills a layer from memory, without a file and without the load events.
bool TCustomSettingsINIStorage::LoadLayerFromStrings(const std::vector<std::string>& Lines, TSettingsLayer Layer) {
  auto* S = Slot(Layer);
  if (S == nullptr) return false;
  S->reset();
  auto Store = std::make_unique<TKeyValueStorageMemIni>();
  Store->SetIniDocument(TIniDocument::FromLines(Lines));
  *S = std::move(Store);
  return true;
}

void TCustomSettingsINIStorage::SyncWith(const TCustomSettingsStorage& Other, std::vector<std::string>* Changes) {
  const auto* OtherINI = dynamic_cast<const TCustomSettingsINIStorage*>(&Other);
  if (OtherINI == nullptr) {
    TCustomSettingsStorage::SyncWith(Other, Changes);
    return;
  }
  for (TSettingsLayer Layer : LayerOrder) SyncLayer(Layer, *OtherINI, Changes);
}

// A layer absent on either side, or on both, counts as different, yet adds nothing to Differences.
// The result can therefore be false with an empty list.
bool TCustomSettingsINIStorage::CompareLayer(TSettingsLayer Layer, const TCustomSettingsINIStorage& Other,
                                             std::vector<std::string>* Differences) const {
  const TCustomKeyValueStorageINI* Mine = LayerINI(Layer);
  const TCustomKeyValueStorageINI* Theirs = Other.LayerINI(Layer);
  return Mine != nullptr && Theirs != nullptr && Mine->SameAs(*Theirs, Differences);
}

// Unlike the comparison, a layer absent on either side is passed over silently and leaves Changes
// as it was.
void TCustomSettingsINIStorage::SyncLayer(TSettingsLayer Layer, const TCustomSettingsINIStorage& Other,
                                          std::vector<std::string>* Changes) {
  TCustomKeyValueStorage* Mine = GetLayer(Layer);
  const TCustomKeyValueStorageINI* Theirs = Other.LayerINI(Layer);
  if (Mine != nullptr && Theirs != nullptr) Mine->SyncWith(*Theirs, Changes);
}

}  // namespace quorvel

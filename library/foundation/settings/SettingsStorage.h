// Layered settings: three key/value stores (1 built-in defaults, 2 program INI, 4 user
// INI) read through a layer mask, where the highest layer in the mask that holds the
// key gives the value, and written into exactly one layer. A layered store can compare
// itself layer by layer with another one and make itself equal to it, which is how
// changes made on a copy (the options dialog) are applied.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Persistent.h"
#include "foundation/settings/KeyValueStorage.h"
#include "foundation/settings/QuorvelKeyValueId.h"

namespace quorvel {

// A layer id has one bit set; a mask is any combination of them.
using TSettingsLayer = uint8_t;
using TSettingsLayerMask = uint8_t;
inline constexpr TSettingsLayer slDefaults = 1;
inline constexpr TSettingsLayer slProgram = 2;
inline constexpr TSettingsLayer slUser = 4;
inline constexpr TSettingsLayerMask slAll = 7;

class TCustomSettingsStorage;

// Fired around the loading of a layer from a file (Sender, Layer, FileName).
using TLayerEvent = std::function<void(TCustomSettingsStorage& Sender, TSettingsLayer Layer, const std::string&)>;

class TCustomSettingsStorage : public TPersistent {
 public:
  TCustomSettingsStorage() = default;
  TCustomSettingsStorage(const TCustomSettingsStorage&) = delete;
  TCustomSettingsStorage& operator=(const TCustomSettingsStorage&) = delete;

  // ReadValue.
  bool ReadString(const std::string& Key, std::string& Value, TSettingsLayerMask Mask) const;
  // The layer's WriteValue: false when the layer is absent or read-only (and when its
  // file could not be written).
  bool WriteString(const std::string& Key, const std::string& Value, TSettingsLayer Layer);
  // The layer's DeleteValue; false when the layer is absent.
  bool DeleteKey(const std::string& Key, TSettingsLayer Layer);
  // The layer's "Section/Name" keys of Section; List is emptied when the layer is absent.
  void ReadSectionKeys(const std::string& Section, std::vector<std::string>& List, TSettingsLayer Layer) const;

  // Empty here.
  virtual std::string GetLayerFileName(TSettingsLayer Layer) const;
  // True here.
  virtual bool IsLayerReadOnly(TSettingsLayer Layer) const;
  // Both raise ENotImplemented "Not implemented for this type" here.
  virtual bool SameAs(const TCustomSettingsStorage& Other, std::vector<std::string>* Differences) const;
  virtual void SyncWith(const TCustomSettingsStorage& Other, std::vector<std::string>* Changes);
  virtual bool LoadLayerFromFile(const std::string& FileName, TSettingsLayer Layer, bool ReadOnly) = 0;
  virtual bool LoadLayerFromStrings(const std::vector<std::string>& Lines, TSettingsLayer Layer) = 0;
  // Value := ""; then for the bits 128 down to 1 that Mask holds and whose layer
  // exists, until one finds the key, that layer's ReadValue.
  virtual bool ReadValue(const std::string& Key, std::string& Value, TSettingsLayerMask Mask) const;
  // The layer's SaveNow; false when absent.
  virtual bool SaveLayer(TSettingsLayer Layer);
  // The store of a layer, or null.
  virtual TCustomKeyValueStorage* GetLayer(TSettingsLayer Layer) const = 0;
  // AutoSave := Value, then SetAutoSaveFlush(Value) on layers 1, 2 and 4 that exist.
  virtual void SetAutoSave(bool Value);
  // Why the last save of a layer failed (SaveError of the first layer whose last save failed);
  // empty when every layer's last save succeeded.
  std::string SaveError() const;

  bool AutoSave() const { return FAutoSave; }
  void DoBeforeLoadLayer(TSettingsLayer Layer, const std::string& FileName);
  void DoAfterLoadLayer(TSettingsLayer Layer, const std::string& FileName);

  TLayerEvent OnBeforeLoadLayer;
  TLayerEvent OnAfterLoadLayer;

 private:
  bool FAutoSave = false;
};

// The layered store over INI layers, with the key converter of its subclass.
class TCustomSettingsINIStorage : public TCustomSettingsStorage {
 public:
  TCustomSettingsINIStorage() = default;
  ~TCustomSettingsINIStorage() override;

  // Copies the documents of layers 1, 2 and 4 from a TCustomSettingsINIStorage; both
  // stores must have all three layers (EProgram otherwise).
  void Assign(const TPersistent& Source) override;
  std::string GetLayerFileName(TSettingsLayer Layer) const override;
  // True when the layer is absent; when its file exists, whether it cannot be opened
  // for writing; else false.
  bool IsLayerReadOnly(TSettingsLayer Layer) const override;
  // CompareLayer for layers 1, 2 and 4, all three always, so Differences collects the
  // differences of every layer.
  bool SameAs(const TCustomSettingsStorage& Other, std::vector<std::string>* Differences) const override;
  // Frees the layer, fires OnBeforeLoadLayer, creates a file store (which reads the
  // file when it exists; a file that cannot be read raises EFOpenError and the layer
  // stays absent). For layers 1, 2 and 4 it becomes the layer, fires OnAfterLoadLayer
  // and gives true; for any other id it is freed and the result is false. The new
  // layer saves every change at once, whatever the store's AutoSave.
  bool LoadLayerFromFile(const std::string& FileName, TSettingsLayer Layer, bool ReadOnly) override;
  // A store without a file, read from Lines; no event.
  bool LoadLayerFromStrings(const std::vector<std::string>& Lines, TSettingsLayer Layer) override;
  // SyncLayer for layers 1, 2 and 4 in this order; each performs one step of the
  // layer's SyncWith.
  void SyncWith(const TCustomSettingsStorage& Other, std::vector<std::string>* Changes) override;
  TCustomKeyValueStorage* GetLayer(TSettingsLayer Layer) const override;

  // This layer's SameAs against Other's; false when either lacks the layer.
  virtual bool CompareLayer(TSettingsLayer Layer, const TCustomSettingsINIStorage& Other,
                            std::vector<std::string>* Differences) const;
  // This layer's SyncWith from Other's, when both have it.
  virtual void SyncLayer(TSettingsLayer Layer, const TCustomSettingsINIStorage& Other,
                         std::vector<std::string>* Changes);

  TCustomKeyIdConverter* KeyConverter() const { return FKeyConverter.get(); }
  TCustomKeyValueStorageINI* DefaultsLayer() const { return FDefaultsLayer.get(); }
  TCustomKeyValueStorageINI* ProgramLayer() const { return FProgramLayer.get(); }
  TCustomKeyValueStorageINI* UserLayer() const { return FUserLayer.get(); }

 protected:
  void SetKeyConverter(std::unique_ptr<TCustomKeyIdConverter> Converter) { FKeyConverter = std::move(Converter); }

 private:
  std::unique_ptr<TCustomKeyValueStorageINI>* Slot(TSettingsLayer Layer);
  const TCustomKeyValueStorageINI* LayerINI(TSettingsLayer Layer) const;

  std::unique_ptr<TCustomKeyIdConverter> FKeyConverter;
  std::unique_ptr<TCustomKeyValueStorageINI> FDefaultsLayer;
  std::unique_ptr<TCustomKeyValueStorageINI> FProgramLayer;
  std::unique_ptr<TCustomKeyValueStorageINI> FUserLayer;
};

}  // namespace quorvel

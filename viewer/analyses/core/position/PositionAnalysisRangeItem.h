// The table of body-position sensors kept in the program settings: per device (sensor make) an ordered list
// of bands of digital values, each naming the position it encodes. The body-position dialog offers the devices
// and feeds the chosen one's bands to the analysis; the options page edits and saves the table. Free of Qt.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/settings/SettingsStorage.h"

namespace quorvel {

class TQuorvelSettingsINIStorage;

// The settings section of the table; key 8 (its "Devices" key) holds the device names.
inline constexpr const char* PositionAnalysisSection = "AutomaticPositionAnalysis";

// One band: the digital values DigiMin..DigiMax (inclusive) mean the position Annotation.
class TPositionAnalysisRangeItem {
 public:
  int32_t DigiMin = 0;
  int32_t DigiMax = 0;
  std::string Annotation;

  // "(min,max,text)" with whole numbers and a text of ASCII word characters and blanks; EConvertError
  // "Invalid format \"(DigiMin,DigiMax,Annotation)\"" for anything else, DigiMax < DigiMin included.
  void SetAsText(const std::string& Text);
  std::string GetAsText() const;
};

// One device: its name (not blank) and its bands in order (owned).
class TPositionAnalysisRangeItemList {
 public:
  // Raises as SetName does.
  explicit TPositionAnalysisRangeItemList(const std::string& Name);

  const std::string& Name() const { return FName; }
  // EProgram "Name cannot be empty" for a blank name; EProgram "Invalid device name" for a name that would
  // break the settings file: "Devices" (any case, it would overwrite the names line), a double quote (the
  // names line quotes without escaping), "=", "[", "]" or a control character.
  void SetName(const std::string& Name);

  // A new empty band; its index.
  int32_t AddItem();
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TPositionAnalysisRangeItem& GetItem(int32_t Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  void Clear() { FItems.clear(); }

  // Replaces the bands with those of Text (bands written one after another, "(1,5,Left)(6,10,Supine)"); a
  // blank text leaves none. EConvertError "Invalid format \"(..,..,..)..(..,..,..)\"" when Text holds no band,
  // or the band's own error; the bands read before a bad one stay.
  void SetAsText(const std::string& Text);
  std::string GetAsText() const;

 private:
  std::string FName;
  std::vector<std::unique_ptr<TPositionAnalysisRangeItem>> FItems;
};

// The devices in order (owned).
class TPositionAnalysisRangeItemListList {
 public:
  virtual ~TPositionAnalysisRangeItemListList() = default;

  // A new device without bands; its index. Raises as SetName does.
  int32_t Add(const std::string& Name);
  void Clear() { FItems.clear(); }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  TPositionAnalysisRangeItemList& GetItem(int32_t Index) const { return *FItems.at(static_cast<size_t>(Index)); }
  // The first device whose name equals Name without regard to (ASCII) case; -1 for none.
  int32_t IndexOf(const std::string& Name) const;

 private:
  std::vector<std::unique_ptr<TPositionAnalysisRangeItemList>> FItems;
};

// The device table bound to a settings store (not owned). The settings are outside input: Load keeps what it
// read before a fault and says false.
class TPositionAnalysisRangeItemStorage : public TPositionAnalysisRangeItemListList {
 public:
  void SetStorage(TQuorvelSettingsINIStorage* Storage) { FStorage = Storage; }
  TQuorvelSettingsINIStorage* Storage() const { return FStorage; }

  // Replaces the devices with those the layers of Mask hold; names without a (non-empty) bands key are
  // skipped. False without a store, or on a blank name or a bad bands text (the devices before it stay).
  bool Load(TSettingsLayerMask Mask);
  // Whether the layers of Mask hold another table than this one (bands texts compared exactly).
  bool IsModified(TSettingsLayerMask Mask) const;
  // Writes the table into Layer and deletes the keys of the section that belong to no device any more.
  bool Save(TSettingsLayer Layer);

 private:
  // The names of key 8 read through Mask.
  std::vector<std::string> StoredNames(TSettingsLayerMask Mask) const;

  TQuorvelSettingsINIStorage* FStorage = nullptr;
};

}  // namespace quorvel

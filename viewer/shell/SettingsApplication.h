// Keeps the screen and the main window's lists in step with the settings, and shares the
// memory of the data-record caches out among the open recordings.
//
// At creation the main window applies every setting; after the options dialog it applies
// the ids the settings object recorded as changed. The dispatch runs the handler of each id
// once, in ascending id order, inside one update of the screen, so the screen repaints once
// at the end. The full-feature window derives from this class and handles its own ids in
// ApplySettingChange and ApplyDisplaySettings before it calls these.
//
// Whenever files are opened, closed or cleared, the open recordings share the memory for
// their caches: 90 % of the available physical memory plus what the caches already hold,
// given largest file first, a whole file where it fits and ten data records otherwise.
//
// GUI thread only. The settings object, the screen and the files list belong to the main
// window and must outlive their use here (SetFilesList(nullptr) unsubscribes).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/gui/graphics/Graphics.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "recording/files/EDFFilesList.h"

class QWidget;

namespace quorvel {

class TCustomMRUList;
class TCustomMRUListStorage;
class TQVEDFPanelContainer;
class TQuorvelSettingsINIStorage;

// What the settings change in the main window itself; the main window answers it.
class ISettingsApplicationHost {
 public:
  virtual ~ISettingsApplicationHost() = default;
  // The three MRU lists of the window and their storages; null when there is none.
  virtual TCustomMRUList* MRUApplyTemplate() = 0;
  virtual TCustomMRUList* MRUOpen() = 0;
  virtual TCustomMRUList* MRUOpenTemplate() = 0;
  virtual TCustomMRUListStorage* MRUStorageApplyTemplate() = 0;
  virtual TCustomMRUListStorage* MRUStorageOpen() = 0;
  virtual TCustomMRUListStorage* MRUStorageOpenTemplate() = 0;
  // Trims the layout folder to the number of files SystemInfo/MaxNrUserLayoutFilesToKeep keeps.
  virtual void RemoveOldLayouts() = 0;
  // The annotations window while it is open; null otherwise.
  virtual QWidget* AnnotationsWindow() = 0;
};

// One open file as the share-out sees it.
struct TCacheShareFile {
  // A buffered EDF or EDF+ file object (one with a record cache).
  bool Buffered = false;
  bool InMemory = false;
  int64_t FileSize = 0;
  int64_t HeaderBytes = 0;
  // The number of data records; 0 or less when the file has none or does not know.
  int64_t Records = 0;
  // Bytes its cache holds now.
  int64_t CacheSize = 0;
};

// The bytes of ten data records: ceil((FileSize - HeaderBytes) x 10 / Records), in
// integers. A file without data records, or whose records hold no bytes, has no such
// limit: its size is returned instead.
int64_t TenRecordBytes(int64_t FileSize, int64_t HeaderBytes, int64_t Records);

// The budget when none is given: 90 % of Available (truncated; nothing known counts as 0)
// plus the bytes every file's cache holds now.
int64_t ComputedCacheBudget(const std::vector<TCacheShareFile>& Files, std::optional<uint64_t> Available);

// The cache limit of each file (-1: none set). Buffered files not held in memory take part,
// largest first (the first of equal sizes): a file gets its size while the rest of the
// budget holds it, else ten data records; what it gets is taken off the budget, which may
// go negative so that every later file gets ten records.
std::vector<int64_t> ShareOutCacheLimits(const std::vector<TCacheShareFile>& Files, int64_t Budget);

// The opacity of annotation bars for a transparency text in percent: (100 - value) / 100 x
// 255 rounded half away from zero, held within 0 .. 255; a text that is no integer counts as 0.
uint8_t AnnotationOpacity(const std::string& TransparencyText);

// The settings of manual scoring (ids 1, 51, 74 to 79): the scoring window reads and applies
// them, so a program without that window passes them over.
bool IsManualScoringSetting(TQuorvelKeyValueId Id);

class TSettingsApplication {
 public:
  TSettingsApplication(TQuorvelSettingsINIStorage& Settings, ISettingsApplicationHost& Host);
  virtual ~TSettingsApplication();
  TSettingsApplication(const TSettingsApplication&) = delete;
  TSettingsApplication& operator=(const TSettingsApplication&) = delete;

  // The screen the display settings go to; null: they are read but go nowhere.
  void SetContainer(TQVEDFPanelContainer* Container) { FContainer = Container; }
  TQVEDFPanelContainer* Container() const { return FContainer; }
  // Follows the list's changes (FilesListChanged) and shares out its files' caches; null
  // lets go of the list.
  void SetFilesList(TCustomEDFFilesList* List);
  TCustomEDFFilesList* FilesList() const { return FFilesList; }

  // Runs the options dialog over the settings object; when it ends with OK (true), applies
  // the settings recorded as changed since the program started. Its result.
  bool ShowOptions(const std::function<bool(TQuorvelSettingsINIStorage& Settings)>& RunOptionsDialog);

  // Applies the ids of Changed, or every id when All is true or Changed holds
  // Main/UserINIFileName: in ascending order, each handler once, inside one update of the
  // screen (ended also when a handler raises).
  void ApplyChangedSettings(TQuorvelKeyValueIds Changed, bool All);
  // The handler of one id; handlers take the further ids they dealt with out of Changed.
  // Raises Exception "Unhandled setting change <id name>" for the ids of manual scoring
  // (1, 51, 74 to 79), which the full-feature window handles before it calls this.
  virtual void ApplySettingChange(TQuorvelKeyValueId Id, TQuorvelKeyValueIds& Changed);
  // The annotation font (ids 2 and 3) and the bars' opacity (id 4).
  virtual void ApplyFontSettings(TQuorvelKeyValueIds& Changed);
  // Default calibrations and marker sizes, time ticks, mouse-move drawing, range lines,
  // side panel widths, hypnogram jumps and hints (ids 17, 18, 42, 43, 70, 71, 73, 80 to 83).
  virtual void ApplyDisplaySettings(TQuorvelKeyValueIds& Changed);

  // The subscriber of the files list's changes: cleared, added and removed share the
  // memory out again; moved and time range changed do nothing.
  void FilesListChanged(TObject* Sender, TEDFFilesListChange Kind);
  // Sets the cache limit of every buffered file of the list that is not held in memory; a
  // Budget of 0 or less is computed from the available physical memory. Nothing without
  // open files.
  void ShareOutCacheMemory(int64_t Budget);

  // The font ApplyFontSettings made last.
  const TFont& AnnotationFont() const { return FAnnotationFont; }

 protected:
  TQuorvelSettingsINIStorage& Settings() const { return FSettings; }
  ISettingsApplicationHost& Host() const { return FHost; }
  // The text of Id through all layers ("" when no layer has it).
  std::string Text(TQuorvelKeyValueId Id) const;
  // The integer or Boolean of Id; a text that is not one, or an integer outside the range
  // of its option page (SettingRange), is logged as a warning naming the key and the
  // built-in default is used instead.
  int64_t IntegerOrDefault(TQuorvelKeyValueId Id) const;
  bool BooleanOrDefault(TQuorvelKeyValueId Id) const;

 private:
  void SetMRUSize(TCustomMRUList* List, TQuorvelKeyValueId Id);
  static void ReloadMRU(TCustomMRUListStorage* Storage);

  TQuorvelSettingsINIStorage& FSettings;
  ISettingsApplicationHost& FHost;
  TQVEDFPanelContainer* FContainer = nullptr;
  TCustomEDFFilesList* FFilesList = nullptr;
  TFont FAnnotationFont;
};

}  // namespace quorvel

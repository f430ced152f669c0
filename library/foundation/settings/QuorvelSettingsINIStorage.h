// The viewer's settings: one layered store for the whole process (built-in defaults,
// the program INI found at start, the user INI named by "Main/UserINIFileName" and
// upgraded before it is read), addressed by key id, with typed accessors and the
// folder settings that are created when missing. main() creates it with
// InitializeSettings and frees it with FreeSettings; tests create and free their own
// against temporary folders. It has no lock: the GUI thread creates, reads and writes it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/settings/QuorvelKeyValueId.h"
#include "foundation/settings/SettingsStorage.h"

namespace quorvel {

QUORVEL_DECLARE_EXCEPTION(ESettingsStorage, Exception);

// The user settings file could not be made or read (its folder cannot be made, a folder or a FIFO stands at its
// name, ...): the message says why, FileName names the file, so that the start's box names it rather than the
// program settings file.
class ESettingsUserFile : public ESettingsStorage {
 public:
  ESettingsUserFile(std::string FileName, const std::string& Message)
      : ESettingsStorage(Message), FFileName(std::move(FileName)) {}
  const char* ClassName() const noexcept override { return "ESettingsUserFile"; }
  const std::string& FileName() const { return FFileName; }

 private:
  std::string FFileName;
};

// The name of the program INI file and of the file that may say where it is.
inline constexpr const char* ProgramIniName = "quorvel.ini";
inline constexpr const char* ConfigurationFileLocationName = "ConfigurationFileLocation.ini";
inline constexpr const char* DefaultProgramIniFileName = "%COMMON_APPDATA%\\Quorvel\\quorvel.ini";

class TQuorvelSettingsINIStorage : public TCustomSettingsINIStorage {
 public:
  // Layer 1 from the built-in defaults, layer 2 from ProgramIniFileName, layer 4 from
  // the user file that layers 1 and 2 name (its folder is created). An empty
  // ProgramIniFileName gives empty program and user layers without files. Raises
  // ESettingsStorage with the step that failed, or the file errors of the layers; what fails
  // with the user file raises ESettingsUserFile, naming it.
  explicit TQuorvelSettingsINIStorage(const std::string& ProgramIniFileName);

  virtual TCustomKeyIdConverter* GetKeyConverter() const { return KeyConverter(); }
  // The layers' SyncWith; every changed key that has an id adds it to ChangedKeys
  // (keys outside the table, such as per-device keys, have none and are skipped).
  void SyncWith(const TCustomSettingsStorage& Other, std::vector<std::string>* Changes) override;

  // Value := "", then the key of Id read through Mask.
  bool TryGetValue(TQuorvelKeyValueId Id, std::string& Value, TSettingsLayerMask Mask) const;
  // The value found through Mask, else Default.
  std::string GetValue(TQuorvelKeyValueId Id, TSettingsLayerMask Mask, const std::string& Default) const;
  // Writes into one layer and records Id in ChangedKeys whether or not the write
  // succeeded; the result says whether the value reached the layer (and its file).
  bool SetValue(TQuorvelKeyValueId Id, const std::string& Value, TSettingsLayer Layer);
  bool DeleteValue(TQuorvelKeyValueId Id, TSettingsLayer Layer);
  // "Section/Name"; the section, followed by "/" unless AsSection; the name. Empty
  // without a converter.
  std::string GetKeyPath(TQuorvelKeyValueId Id) const;
  std::string GetKeySection(TQuorvelKeyValueId Id, bool AsSection) const;
  std::string GetKeyName(TQuorvelKeyValueId Id) const;

  // The ids of settings changed by SetValue and SyncWith; whoever handles a change
  // removes its id.
  TQuorvelKeyValueIds& ChangedKeys() { return FChangedKeys; }
  const TQuorvelKeyValueIds& ChangedKeys() const { return FChangedKeys; }

 protected:
  // For subclasses that set events before the layers are loaded with Load.
  struct TDeferLoad {};
  explicit TQuorvelSettingsINIStorage(TDeferLoad);
  void Load(const std::string& ProgramIniFileName);

 private:
  TQuorvelKeyValueIds FChangedKeys;
};

// The settings object of the program: the user file is upgraded before it is loaded
// and stamped with "Main/FileVersion" = "2" afterwards (when it does not say so already).
class TUpgradingQuorvelSettingsINIStorage : public TQuorvelSettingsINIStorage {
 public:
  // ProgramIniFileName is made absolute and its folder created; when that folder
  // cannot be made or written, a warning is logged and the program layer stays empty.
  explicit TUpgradingQuorvelSettingsINIStorage(const std::string& ProgramIniFileName);

  // For layer 4 only: upgrades FileName with TQVUserINIUpgradeV0toV2; when that changed it, the file is copied
  // to FileName + ".bak" (with its date, renamed into place: a symbolic link of that name is replaced, never
  // written through) and the new text is written over it. Errors go to the caller.
  static void UpgradeUserIniBeforeLoad(TCustomSettingsStorage& Sender, TSettingsLayer Layer,
                                       const std::string& FileName);
};

// The global settings object; EProgram when none exists.
TQuorvelSettingsINIStorage& GetSettings();
bool HasSettings();
// Frees the global object, creates a TUpgradingQuorvelSettingsINIStorage for FileName
// as the new one and switches AutoSave on. Errors go to the caller (no object then).
void CreateSettings(const std::string& FileName);
void FreeSettings();
// Frees the global object and creates one that reads, as the program does, the built-in defaults, the program INI
// ProgramIniFileName and the user INI it names (a user file of the old format as the program would upgrade it),
// and writes nothing: no folder is made, no file written, no value stored. For tools that read the program's
// settings beside it. Returns the user INI's name (empty when none is named). Errors go to the caller.
std::string CreateReadOnlySettings(const std::string& ProgramIniFileName);
// The settings read as CreateReadOnlySettings reads them, but not made the global object, and with every layer that
// cannot be read (a folder or a FIFO at its name, a file that cannot be opened) left empty instead of raised: what
// the layers that can be read say is known also while another cannot be read, as when a start fails on it.
// UserIniFileName: the user INI the defaults and the program INI name, expanded (read or not; empty when none).
std::unique_ptr<TQuorvelSettingsINIStorage> ReadSettingsLayersThatCanBeRead(const std::string& ProgramIniFileName,
                                                                            std::string& UserIniFileName);
// Looks for the program INI: "quorvel.ini" in the current folder, the configured file
// (GetConfiguredProgramIniFileName, expanded), "quorvel.ini" beside the program, else
// the configured file (created by its first save).
std::string FindProgramIniFileName();
// CreateSettings(FindProgramIniFileName()); when that fails, the message box "Error
// loading settings" names the file and the error, and the process ends with exit code 1.
void InitializeSettings();
// The "Files/ConfigurationFilename" of "ConfigurationFileLocation.ini" beside the
// program, else in "%COMMON_APPDATA%\Quorvel"; DefaultProgramIniFileName when neither
// file names one. Not expanded.
std::string GetConfiguredProgramIniFileName();
// The program file's folder, with a trailing "/".
std::string GetExeFolder();
// The folder of the user INI file, with a trailing "/".
std::string GetUserSettingsFolder();

// The expanded folder of a folder setting (Default when the setting has no value); it
// is created when missing. An empty value is returned as it is. Raises EProgram "Error:
// Directory specified by key <enumerator name> does not exist: cannot create "<folder>":
// <reason>" (the system's words: "Permission denied", "Read-only file system", "Not a
// directory") when it cannot be made.
std::string GetSettingsDirectory(TQuorvelKeyValueId Id, const std::string& Default);
// The same without raising, for a folder that only some commands need (the program starts without it and says it
// when a command needs it): true with Folder made (or the empty value); false with Folder the expanded name that
// cannot be made and Reason the system's words.
bool TryGetSettingsDirectory(TQuorvelKeyValueId Id, const std::string& Default, std::string& Folder,
                             std::string& Reason);
// The expanded folder a folder setting names, as the two above take it, without making it.
std::string SettingsDirectoryName(TQuorvelKeyValueId Id, const std::string& Default);
// How a command that needs such a folder says that it cannot be made: "The <What> "<Folder>" cannot be made:
// <Reason>" (the folder without a trailing "/").
std::string SettingsDirectoryProblem(const std::string& What, const std::string& Folder, const std::string& Reason);

// Typed accessors of the global settings, read through all layers. The integer ones take
// a value that is no integer or lies outside its option page's range as the built-in
// default, and log it (ReadRangedSetting).
std::string GetAnnotationFontName();
int32_t GetAnnotationFontSize();
std::string GetDefaultReportTemplate();
int32_t GetEpochDuration();
// True unless the mode is "R&K" (any case).
bool IsAASMSleepAnalysisMode();
std::string GetConsensusHypnogramDirectory();
std::string GetKrelDirectory();
std::string GetExportDirectory();
std::string GetLabTemplateDirectory();
std::string GetNeuroLoopGainAnalysisDirectory();
std::string GetReportTemplateDirectory();
std::string GetThresholdResultsDirectory();
std::string GetUserTemplateDirectory();
std::string GetLayoutDirectory();
std::string GetManualAnalysisDirectory();
std::string GetOverviewDirectory();

}  // namespace quorvel

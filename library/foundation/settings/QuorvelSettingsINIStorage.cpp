// The settings object, its upgrade on loading, the program INI search and the accessors.
#include "foundation/settings/QuorvelSettingsINIStorage.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "foundation/FileOperations.h"
#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/Prompter.h"
#include "foundation/FileWriter.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QVProgramINIUpgrade.h"
#include "foundation/settings/SettingRanges.h"
#include "foundation/settings/SettingsFiles.h"
#include "platform/os/PlatformOS.h"

namespace quorvel {

namespace {

// The one settings object of the process, owned here. CreateSettings and CreateReadOnlySettings
// replace it and FreeSettings destroys it, so a reference taken from GetSettings dangles after a
// call to these three.
std::unique_ptr<TQuorvelSettingsINIStorage> Settings;

// Creates Folder with its missing parents; false when it is no folder afterwards, with Reason in
// the system's words (a read-only parent: "Permission denied"; a file in the way: "Not a directory").
bool ForceFolder(const std::string& Folder, std::string& Reason) {
  // Two error codes are kept apart: the one from creating explains a failure, while the look
  // afterwards decides the result. A folder that already stands therefore counts as success even
  // if creating it reported an error.
  std::error_code Made;
  std::filesystem::create_directories(Folder, Made);
  std::error_code Looked;
  if (std::filesystem::is_directory(Folder, Looked)) return true;
  if (Made)
    Reason = Made.message();
  else if (Looked && Looked != std::errc::no_such_file_or_directory)
    Reason = Looked.message();
  else
    Reason = SystemErrorText(ENOTDIR);
  // The reason is picked in order: what creating said, then what looking said unless that was
  // merely "not found", and last ENOTDIR, so a caller's message has a cause to show after its
  // colon.
  return false;
}

// For callers that need only the yes or no; the system's words are dropped.
bool ForceFolder(const std::string& Folder) {
  std::string Ignored;
  return ForceFolder(Folder, Ignored);
}

// "<folder>" as a message names it: without the trailing "/" of a folder path (the root aside).
std::string QuotedFolder(std::string Folder) {
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  return "\"" + Folder + "\"";
}

}  // namespace

// TQuorvelSettingsINIStorage

TQuorvelSettingsINIStorage::TQuorvelSettingsINIStorage(const std::string& ProgramIniFileName) {
  Load(ProgramIniFileName);
}

// Loads nothing. A base constructor runs before the derived one's body, so a derived class that
// must set a hook first, or read the layers in its own way, starts here and loads afterwards.
TQuorvelSettingsINIStorage::TQuorvelSettingsINIStorage(TDeferLoad) {}

// Fills the layers in the order defaults, program, user. The order matters because the user file's
// name is itself a setting, read from the two layers before it. The converter has to be set first:
// without one GetKeyPath gives an empty key and that name could not be looked up.
void TQuorvelSettingsINIStorage::Load(const std::string& ProgramIniFileName) {
  SetKeyConverter(std::make_unique<TQuorvelSettingsKeyIdConverter>());
  if (!LoadLayerFromStrings(QuorvelDefaultSettingsLines(), slDefaults)) {
    throw ESettingsStorage("Unable to load default settings");
  }
  if (!LoadLayerFromFile(ProgramIniFileName, slProgram, false)) {
    throw ESettingsStorage("Unable to load program settings file");
  }
  // An empty program name means settings without files: the user layer is given an empty name too,
  // and the user file that the defaults name is neither looked up nor has its folder made.
  if (ProgramIniFileName.empty()) {
    LoadLayerFromFile("", slUser, false);
    return;
  }
  std::string UserFile;
  // This raise stands outside the try block below, so InitializeSettings reports it as trouble
  // with the program settings, not with the user file.
  if (!TryGetValue(kvUserIniFilename, UserFile, slAll)) {
    throw ESettingsStorage("Unable to get user settings filename");
  }
  UserFile = ExpandPath(UserFile);
  // Whatever goes wrong from here on concerns the user file, so it leaves as ESettingsUserFile
  // carrying that file's name, which InitializeSettings shows. One that already has this type
  // passes unchanged and is not wrapped twice.
  try {
    std::string Reason;
    if (!UserFile.empty() && !ForceFolder(ExtractFilePath(UserFile), Reason)) {
      throw ESettingsStorage("Unable to create user settings directory " + QuotedFolder(ExtractFilePath(UserFile)) +
                             ": " + Reason);
    }
    if (!LoadLayerFromFile(UserFile, slUser, false)) throw ESettingsStorage("Unable to load user settings file");
  } catch (const ESettingsUserFile&) {
    throw;
  } catch (const std::exception& E) {
    throw ESettingsUserFile(UserFile, E.what());
  }
}

// Collects the changed key texts in a list of its own, so the ids are recorded also when the
// caller passes no list. A caller's list is appended to, not replaced.
void TQuorvelSettingsINIStorage::SyncWith(const TCustomSettingsStorage& Other, std::vector<std::string>* Changes) {
  std::vector<std::string> Changed;
  TCustomSettingsINIStorage::SyncWith(Other, &Changed);
  if (TCustomKeyIdConverter* Converter = GetKeyConverter()) {
    for (const std::string& Key : Changed) {
      try {
        // KeyToId matches by prefix, so a numbered key such as "MRUOpenFile/Filename_Item2" marks
        // its whole family, here kvMRUOpenFile, as changed.
        FChangedKeys.Include(static_cast<TQuorvelKeyValueId>(Converter->KeyToId(Key)));
      } catch (const ESettingsKeyConverter&) {
        // A key of a family outside the table (a per-device key) names no id.
      }
    }
  }
  if (Changes != nullptr) Changes->insert(Changes->end(), Changed.begin(), Changed.end());
}

// Value is emptied before the read, so text the caller left in it cannot be taken for the setting
// when the result is false.
bool TQuorvelSettingsINIStorage::TryGetValue(TQuorvelKeyValueId Id, std::string& Value, TSettingsLayerMask Mask) const {
  Value.clear();
  return ReadString(GetKeyPath(Id), Value, Mask);
}

// Default stands in only when TryGetValue reports false; a value found but empty is returned
// empty.
std::string TQuorvelSettingsINIStorage::GetValue(TQuorvelKeyValueId Id, TSettingsLayerMask Mask,
                                                 const std::string& Default) const {
  std::string Value;
  return TryGetValue(Id, Value, Mask) ? Value : Default;
}

// The id is recorded whatever the write returns; the result speaks of the write alone.
bool TQuorvelSettingsINIStorage::SetValue(TQuorvelKeyValueId Id, const std::string& Value, TSettingsLayer Layer) {
  const bool Ok = WriteString(GetKeyPath(Id), Value, Layer);
  FChangedKeys.Include(Id);
  return Ok;
}

// Leaves the record of changed keys as it is, unlike SetValue.
bool TQuorvelSettingsINIStorage::DeleteValue(TQuorvelKeyValueId Id, TSettingsLayer Layer) {
  return DeleteKey(GetKeyPath(Id), Layer);
}

// Gives an empty path both without a converter and for an id the converter does not know.
std::string TQuorvelSettingsINIStorage::GetKeyPath(TQuorvelKeyValueId Id) const {
  const TCustomKeyIdConverter* Converter = GetKeyConverter();
  return Converter != nullptr ? Converter->IdToKey(Id) : std::string();
}

// For a key text "Section/Name", AsSection true gives "Section" and false gives "Section/", ready
// for a sub-key to be appended.
std::string TQuorvelSettingsINIStorage::GetKeySection(TQuorvelKeyValueId Id, bool AsSection) const {
  if (GetKeyConverter() == nullptr) return {};
  std::string Section, Name;
  TCustomKeyIdConverter::SplitKey(GetKeyPath(Id), Section, AsSection, Name);
  return Section;
}

std::string TQuorvelSettingsINIStorage::GetKeyName(TQuorvelKeyValueId Id) const {
  if (GetKeyConverter() == nullptr) return {};
  std::string Section, Name;
  TCustomKeyIdConverter::SplitKey(GetKeyPath(Id), Section, true, Name);
  return Name;
}

// TUpgradingQuorvelSettingsINIStorage

TUpgradingQuorvelSettingsINIStorage::TUpgradingQuorvelSettingsINIStorage(const std::string& ProgramIniFileName)
    : TQuorvelSettingsINIStorage(TDeferLoad{}) {
  // Must be set before Load below, or the user file would be read without its upgrade. This is why
  // the base is constructed deferred.
  OnBeforeLoadLayer = &UpgradeUserIniBeforeLoad;
  std::string Program = ProgramIniFileName;
  // An empty name stays empty, since Load takes it as the sign to use no files; a name that is
  // given is made absolute, so it no longer depends on the current folder.
  if (!Program.empty()) {
    std::error_code Ec;
    const std::filesystem::path Absolute = std::filesystem::absolute(Program, Ec);
    if (!Ec) Program = Absolute.lexically_normal().string();
    // A program INI that cannot be created is no reason to stop: the program layer
    // stays empty and every write into it reports failure.
    const std::string Folder = ExtractFilePath(Program);
    // An existing file skips the check. Otherwise the folder is made first and then tested for
    // writing, and a failure of either is only logged.
    if (!PathExists(Program) && (!ForceFolder(Folder) || !IsDirectoryWritable(Folder))) {
      ApplicationLog().LogMessage(
          "The program settings file \"" + Program + "\" cannot be created; the program settings stay empty",
          lcException);
    }
  }
  Load(Program);
  // A file that says so already is not written again: an upgraded file keeps the old text
  // as comment lines until the next change of a setting writes it.
  std::string Version;
  // Only the user layer is asked, so a version given by the defaults or the program layer does not
  // count as the user file's own.
  if (!TryGetValue(kvFileVersion, Version, slUser) || Version != "2") SetValue(kvFileVersion, "2", slUser);
}

// Rewrites an old user INI on disk before its layer is read; other layers pass untouched. The
// backup comes first and a failure there raises, so the original is replaced only once its copy
// exists.
void TUpgradingQuorvelSettingsINIStorage::UpgradeUserIniBeforeLoad(TCustomSettingsStorage&, TSettingsLayer Layer,
                                                                   const std::string& FileName) {
  if (Layer != slUser) return;
  TQVUserINIUpgradeV0toV2 Upgrade;
  Upgrade.Upgrade(FileName);
  if (!Upgrade.IsChanged()) return;
  // The backup is renamed into place: whatever stood at its name (an earlier backup, a
  // symbolic link to a document of the user's) is replaced, never written through.
  std::string Error;
  if (!CopyToBackup(FileName, FileName + ".bak", Error)) throw EFCreateError(Error);
  if (!SaveTextReplacing(FileName, Upgrade.NewText(), Error)) throw EFCreateError(Error);
}

// The global object

TQuorvelSettingsINIStorage& GetSettings() {
  if (!Settings) throw EProgram("The settings are not loaded");
  return *Settings;
}

bool HasSettings() { return Settings != nullptr; }

// The old object goes before the new one is built. If loading raises, no settings remain and
// HasSettings gives false; the former ones do not come back.
void CreateSettings(const std::string& FileName) {
  FreeSettings();
  auto New = std::make_unique<TUpgradingQuorvelSettingsINIStorage>(FileName);
  New->SetAutoSave(true);
  Settings = std::move(New);
}

void FreeSettings() { Settings.reset(); }

namespace {

// The layers read as a start reads them, writing nothing. Strict: a layer that cannot be read raises. Lenient: it
// stays empty, and the layers that can be read are read all the same.
class TReadOnlyQuorvelSettingsINIStorage final : public TQuorvelSettingsINIStorage {
 public:
  // Does not go through Load, which would make the user file's folder. Here a missing user file
  // simply leaves its layer unread, and the upgrade is done in memory.
  TReadOnlyQuorvelSettingsINIStorage(const std::string& ProgramIniFileName, bool Lenient)
      : TQuorvelSettingsINIStorage(TDeferLoad{}) {
    SetKeyConverter(std::make_unique<TQuorvelSettingsKeyIdConverter>());
    if (!LoadLayerFromStrings(QuorvelDefaultSettingsLines(), slDefaults))
      throw ESettingsStorage("Unable to load default settings");
    // When lenient, a program INI that cannot be read, say a folder at its name, leaves this layer
    // empty; the user file's name then comes from the defaults and that file is still tried.
    if (!ReadLayer(Lenient, slProgram, [&] { return LoadLayerFromFile(ProgramIniFileName, slProgram, true); }))
      throw ESettingsStorage("Unable to load program settings file");
    std::string User;
    if (ProgramIniFileName.empty() || !TryGetValue(kvUserIniFilename, User, slAll)) return;
    UserFile = ExpandPath(User);
    // UserFile is already set at this point, so the caller learns the name of a user file that
    // does not exist yet. QuorvelOwnFiles relies on that to protect the name.
    if (UserFile.empty() || !PathExists(UserFile)) return;
    // An old file is upgraded in memory and its new lines are loaded directly; an up-to-date one
    // is read from disk.
    const bool Loaded = ReadLayer(Lenient, slUser, [&] {
      TQVUserINIUpgradeV0toV2 Upgrade;
      Upgrade.Upgrade(UserFile);
      return Upgrade.IsChanged() ? LoadLayerFromStrings(Upgrade.NewLines(), slUser)
                                 : LoadLayerFromFile(UserFile, slUser, true);
    });
    if (!Loaded) throw ESettingsStorage("Unable to load user settings file");
  }

  // The expanded name of the user INI, set also when the file is missing or a lenient read of it
  // failed. Empty when the program name is empty or no layer names a user file.
  std::string UserFile;

 private:
  // Read: what it gives, or what it raises. Lenient: a layer that cannot be read is an empty one.
  bool ReadLayer(bool Lenient, TSettingsLayer Layer, const std::function<bool()>& Read) {
    // Strict reading lets exceptions through to the caller; lenient reading treats a raise and a
    // false result alike and loads an empty list of lines instead.
    if (!Lenient) return Read();
    try {
      if (Read()) return true;
    } catch (const std::exception&) {
      // Left empty below.
    }
    return LoadLayerFromStrings({}, Layer);
  }
};

}  // namespace

// Replaces the global object with a strictly read one and returns the user INI's name. The name is
// copied before the move, because the global pointer has the base type, which does not have
// UserFile.
std::string CreateReadOnlySettings(const std::string& ProgramIniFileName) {
  FreeSettings();
  auto New = std::make_unique<TReadOnlyQuorvelSettingsINIStorage>(ProgramIniFileName, false);
  std::string User = New->UserFile;
  Settings = std::move(New);
  return User;
}

// Leaves the global settings alone: the caller owns the object returned. QuorvelOwnFiles calls it
// once for each place a program INI may stand.
std::unique_ptr<TQuorvelSettingsINIStorage> ReadSettingsLayersThatCanBeRead(const std::string& ProgramIniFileName,
                                                                            std::string& UserIniFileName) {
  auto Read = std::make_unique<TReadOnlyQuorvelSettingsINIStorage>(ProgramIniFileName, true);
  UserIniFileName = Read->UserFile;
  return Read;
}

std::string GetExeFolder() { return ExtractFilePath(os::ExecutablePath()); }

// The location file beside the program wins over the one in the common data folder. The name comes
// back unexpanded, so callers pass it through ExpandPath.
std::string GetConfiguredProgramIniFileName() {
  std::string F = PathJoin(GetExeFolder(), ConfigurationFileLocationName);
  if (!PathExists(F)) F = ExpandPath(std::string("%COMMON_APPDATA%\\Quorvel\\") + ConfigurationFileLocationName);
  return ReadIniString(F, "Files", "ConfigurationFilename", DefaultProgramIniFileName);
}

// Tries the current folder, then the configured name, then the program's folder; the first that
// exists wins. ProgramIniPlaces in QuorvelOwnFiles.cpp lists the same places and must be kept in
// step, or an output could replace a file that a start reads.
std::string FindProgramIniFileName() {
  std::error_code Ec;
  std::string Candidate = PathJoin(std::filesystem::current_path(Ec).string(), ProgramIniName);
  const std::string Configured = ExpandPath(GetConfiguredProgramIniFileName());
  if (!PathExists(Candidate)) Candidate = ExpandPath(Configured);
  if (!PathExists(Candidate)) Candidate = PathJoin(GetExeFolder(), ProgramIniName);
  // With none of the three found, the configured name is returned although nothing stands there,
  // so new settings belong at that place and not in whatever folder is current.
  if (!PathExists(Candidate)) Candidate = ExpandPath(Configured);
  return Candidate;
}

// Returns only with the settings loaded; a failure is shown to the user and ends the process with
// status 1. The handler for the user file has to stand before the general one, which would
// otherwise take its exception and blame the program file.
void InitializeSettings() {
  const std::string Candidate = FindProgramIniFileName();
  try {
    CreateSettings(Candidate);
  } catch (const ESettingsUserFile& E) {
    MessageDlg("Quorvel is unable to load the user settings file\r\n\"" + E.FileName() + "\"\r\n\r\nError: " + E.what(),
               TMsgDlgType::mtError, mbOK, "Error loading settings");
    std::exit(1);
  } catch (const std::exception& E) {
    MessageDlg("Quorvel is unable to load the program settings file\r\n\"" + Candidate + "\"\r\n\r\nError: " + E.what(),
               TMsgDlgType::mtError, mbOK, "Error loading settings");
    std::exit(1);
  }
}

std::string GetUserSettingsFolder() {
  return ExtractFilePath(ExpandPath(GetSettings().GetValue(kvUserIniFilename, slAll, "")));
}

// Only forms the name; nothing is created, unlike in the two functions below that use it.
std::string SettingsDirectoryName(TQuorvelKeyValueId Id, const std::string& Default) {
  return ExpandPath(GetSettings().GetValue(Id, slAll, Default));
}

// Folder is filled in even on failure, so the caller can name it in a message. An empty name
// counts as success with nothing made, so true does not prove that a folder exists.
bool TryGetSettingsDirectory(TQuorvelKeyValueId Id, const std::string& Default, std::string& Folder,
                             std::string& Reason) {
  Folder = SettingsDirectoryName(Id, Default);
  Reason.clear();
  return Folder.empty() || ForceFolder(Folder, Reason);
}

std::string SettingsDirectoryProblem(const std::string& What, const std::string& Folder, const std::string& Reason) {
  return "The " + What + " " + QuotedFolder(Folder) + " cannot be made: " + Reason;
}

// The raising form of TryGetSettingsDirectory, for callers that cannot go on without the folder.
// The message names the key by its enumerator, such as kvDirUserLayout.
std::string GetSettingsDirectory(TQuorvelKeyValueId Id, const std::string& Default) {
  std::string Value;
  std::string Reason;
  if (!TryGetSettingsDirectory(Id, Default, Value, Reason)) {
    throw EProgram("Error: Directory specified by key " + QuorvelKeyValueIdName(Id) +
                   " does not exist: cannot create " + QuotedFolder(Value) + ": " + Reason);
  }
  return Value;
}

std::string GetAnnotationFontName() { return GetSettings().GetValue(kvAnnotationFontName, slAll, ""); }
int32_t GetAnnotationFontSize() { return static_cast<int32_t>(ReadRangedSetting(GetSettings(), kvAnnotationFontSize)); }
std::string GetDefaultReportTemplate() {
  return GetSettings().GetValue(kvSleepAnalysisDefaultReportTemplate, slAll, "");
}
int32_t GetEpochDuration() {
  return static_cast<int32_t>(ReadRangedSetting(GetSettings(), kvSleepAnalysisEpochDuration));
}
// Everything but "R&K" counts as AASM, a missing or empty value included.
bool IsAASMSleepAnalysisMode() { return !SameTextAscii(GetSettings().GetValue(kvSleepAnalysisMode, slAll, ""), "R&K"); }
// This and the directory getters below are more than plain reads: each call makes the folder if it
// is missing and raises EProgram when that fails.
std::string GetConsensusHypnogramDirectory() { return GetSettingsDirectory(kvDirConsensusHypnogram, ""); }
std::string GetKrelDirectory() { return GetSettingsDirectory(kvDirKrel, ""); }
std::string GetExportDirectory() { return GetSettingsDirectory(kvDirEDFExport, ""); }
std::string GetLabTemplateDirectory() { return GetSettingsDirectory(kvDirLabTemplate, ""); }
std::string GetNeuroLoopGainAnalysisDirectory() { return GetSettingsDirectory(kvDirNeuroLoopGainAnalysisResult, ""); }
std::string GetReportTemplateDirectory() { return GetSettingsDirectory(kvDirReportTemplate, ""); }
std::string GetThresholdResultsDirectory() { return GetSettingsDirectory(kvDirThresholdAnalysisResult, ""); }
std::string GetUserTemplateDirectory() { return GetSettingsDirectory(kvDirUserTemplate, ""); }
std::string GetLayoutDirectory() { return GetSettingsDirectory(kvDirUserLayout, ""); }
std::string GetManualAnalysisDirectory() { return GetSettingsDirectory(kvDirManualAnalysis, ""); }
std::string GetOverviewDirectory() { return GetSettingsDirectory(kvDirOverview, ""); }

}  // namespace quorvel

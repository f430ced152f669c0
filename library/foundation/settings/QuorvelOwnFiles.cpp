// The program's own files: the settings files (every place a layer is looked for or named), the report templates
// (every template folder's templates and the default template, as the defaults, the loaded settings and the settings
// files that can be read name them, and the shipped ones), the screen layouts of every layout folder so named and the
// shipped demo layouts, and every part of the application log; and the check of a writer's target against them.
#include "foundation/settings/QuorvelOwnFiles.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/FileMask.h"
#include "foundation/Paths.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"

namespace quorvel {

namespace {

// The names the settings and templates are found under, collected from every source before they are listed.
struct TOwnNames {
  std::vector<std::string> Settings;
  std::vector<std::string> DefaultTemplates;
  std::vector<std::string> TemplateFolders;
  std::vector<std::string> LayoutFolders;

  // What Source names through the layers of Mask: the user INI, the default report template, the template folder
  // and the layout folder (an empty value names nothing: ExpandPath would make it the current folder).
  void NamedBy(const TQuorvelSettingsINIStorage& Source, TSettingsLayerMask Mask) {
    const auto Named = [&](TQuorvelKeyValueId Id, std::vector<std::string>& Names) {
      if (const std::string Value = Source.GetValue(Id, Mask, ""); !Value.empty()) Names.push_back(ExpandPath(Value));
    };
    Named(kvUserIniFilename, Settings);
    Named(kvSleepAnalysisDefaultReportTemplate, DefaultTemplates);
    Named(kvDirReportTemplate, TemplateFolders);
    Named(kvDirUserLayout, LayoutFolders);
  }
};

// Every name a start looks for the program INI under (FindProgramIniFileName), and its default place: a file
// written there, also where none stands now, would be the settings a start reads.
std::vector<std::string> ProgramIniPlaces() {
  std::error_code Ec;
  std::vector<std::string> Places{PathJoin(std::filesystem::current_path(Ec).string(), ProgramIniName),
                                  ExpandPath(GetConfiguredProgramIniFileName()),
                                  PathJoin(GetExeFolder(), ProgramIniName), ExpandPath(DefaultProgramIniFileName)};
  // The configured file is mostly the default one: each is read once.
  std::sort(Places.begin(), Places.end());
  Places.erase(std::unique(Places.begin(), Places.end()), Places.end());
  return Places;
}

// The regular files of Folder itself (links to them included) whose names match Mask in any letter case.
std::vector<std::string> FolderFilesMatching(const std::string& Folder, const char* Mask) {
  std::vector<std::string> Files;
  if (Folder.empty()) return Files;
  std::error_code Ec;
  for (std::filesystem::directory_iterator It(Folder, Ec), End; !Ec && It != End; It.increment(Ec)) {
    std::error_code Looked;
    if (MatchesMask(It->path().filename().string(), Mask) && It->is_regular_file(Looked))
      Files.push_back(It->path().string());
  }
  return Files;
}

}  // namespace

std::vector<std::string> ReportTemplateFiles(const std::string& Folder) {
  return FolderFilesMatching(Folder, ReportTemplateMask);
}

std::vector<std::string> LayoutFolderFiles(const std::string& Folder) {
  return FolderFilesMatching(Folder, LayoutFileMask);
}

TProtectedFiles QuorvelOwnFiles() {
  TOwnNames Names;
  // The loaded settings, when there are any: the files they are kept in and what they name.
  if (HasSettings()) {
    const TQuorvelSettingsINIStorage& Loaded = GetSettings();
    Names.Settings.push_back(Loaded.GetLayerFileName(slProgram));
    Names.Settings.push_back(Loaded.GetLayerFileName(slUser));
    Names.NamedBy(Loaded, slAll);
  }
  // Never only those: each program INI a start could read, and the user INI that one names, read on its own as far
  // as it can be read, so that what a layer names is known also while another layer cannot be read (a folder or a
  // FIFO at its name) or the settings have not loaded at all. The defaults give each layer's default place.
  for (const std::string& Program : ProgramIniPlaces()) {
    Names.Settings.push_back(Program);
    std::string User;
    const std::unique_ptr<TQuorvelSettingsINIStorage> Read = ReadSettingsLayersThatCanBeRead(Program, User);
    Names.Settings.push_back(User);
    Names.NamedBy(*Read, slAll);
    Names.NamedBy(*Read, slDefaults);
  }
  // The site INI wherever a start looks for it, the program file's INI, and the files that say where the program
  // INI is.
  Names.Settings.push_back(ApplicINIFileName());
  for (const char* Site : {SiteININame, SiteINIDebugName}) {
    Names.Settings.push_back(std::string(SiteINIFolder) + Site);
    Names.Settings.push_back(std::string("/") + Site);
  }
  Names.Settings.push_back(ExeINIFileName());
  Names.Settings.push_back(PathJoin(GetExeFolder(), ConfigurationFileLocationName));
  Names.Settings.push_back(ExpandPath(std::string("%COMMON_APPDATA%\\Quorvel\\") + ConfigurationFileLocationName));

  TProtectedFiles Files;
  // The default report template first (its reason is the more telling one), then every template of every template
  // folder and the templates shipped beside the program, which the start copies into the folder.
  AddProtectedFiles(Files, Names.DefaultTemplates, ReportTemplateReason);
  Names.TemplateFolders.push_back(PathJoin(GetExeFolder(), ShippedReportTemplateFolder));
  for (const std::string& Folder : Names.TemplateFolders)
    AddProtectedFiles(Files, ReportTemplateFiles(Folder), ListedReportTemplateReason);
  AddProtectedFiles(Files, Names.Settings, SettingsFileReason);
  // The layouts of every layout folder and the demo layouts shipped beside the program, which the start copies into
  // the folder: only a writer of layouts replaces them (ForbiddenOutputFiles).
  Names.LayoutFolders.push_back(PathJoin(GetExeFolder(), ShippedDemoLayoutFolder));
  for (const std::string& Folder : Names.LayoutFolders)
    AddProtectedFiles(Files, LayoutFolderFiles(Folder), LayoutFileReason);
  // The log this process writes, where it goes by default also before it is made (looking makes nothing), and the
  // logs of the other programs of Quorvel: a tool that writes none of its own never takes the viewer's.
  AddProtectedFiles(Files, ApplicationLogFileNamesInUse(), LogFileReason);
  AddProtectedFiles(Files, ApplicationLogPartNames(ExeBaseName()), LogFileReason);
  for (const char* Program : QuorvelLogPrograms)
    AddProtectedFiles(Files, ApplicationLogPartNames(Program), LogFileReason);
  return Files;
}

TProtectedFiles ForbiddenOutputFiles(const TProtectedFiles& Inputs, const std::vector<std::string>& OpenFiles,
                                     const std::string& OwnFileKind) {
  TProtectedFiles Files = Inputs;
  AddProtectedFiles(Files, OpenFiles, OpenFileReason);
  // The own files of the writer's own kind are left out; one listed under another reason too stays by that one.
  for (TProtectedFile& Own : QuorvelOwnFiles())
    if (OwnFileKind.empty() || Own.Reason != OwnFileKind) Files.push_back(std::move(Own));
  return Files;
}

std::string ForbiddenOutputReason(const std::string& Target, const TProtectedFiles& Inputs,
                                  const std::vector<std::string>& OpenFiles, const std::string& OwnFileKind) {
  return ProtectedTargetReason(Target, ForbiddenOutputFiles(Inputs, OpenFiles, OwnFileKind));
}

std::string ForbiddenOutputRefusal(const std::string& What, const std::string& Target, const TProtectedFiles& Inputs,
                                   const std::vector<std::string>& OpenFiles) {
  return ProtectedTargetRefusal(What, Target, ForbiddenOutputFiles(Inputs, OpenFiles));
}

}  // namespace quorvel

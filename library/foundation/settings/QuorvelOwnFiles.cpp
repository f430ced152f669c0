// The program's own files: the settings layers in use, the names the program INI is looked for under, the site and
// program-file INI files, both places of the file that names the program INI, and every part of the application
// log; and the check of a writer's target against them.
#include "foundation/settings/QuorvelOwnFiles.h"

#include <exception>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/Paths.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"

namespace quorvel {

namespace {

// The user INI that the program INI ProgramIni names (the built-in default when it names none), read without
// creating or writing anything; empty when it cannot be read.
std::string UserIniNamedBy(const std::string& ProgramIni) {
  try {
    TQuorvelSettingsINIStorage Settings("");
    Settings.LoadLayerFromFile(ProgramIni, slProgram, true);
    return ExpandPath(Settings.GetValue(kvUserIniFilename, slAll, ""));
  } catch (const std::exception&) {
    return std::string();
  }
}

}  // namespace

TProtectedFiles QuorvelOwnFiles() {
  std::vector<std::string> Settings;
  if (HasSettings()) {
    Settings.push_back(GetSettings().GetLayerFileName(slProgram));
    Settings.push_back(GetSettings().GetLayerFileName(slUser));
    // The user INI the settings name, also where settings read only (a tool's) have no user layer because it is not
    // there yet.
    Settings.push_back(ExpandPath(GetSettings().GetValue(kvUserIniFilename, slAll, "")));
  } else {
    Settings.push_back(UserIniNamedBy(FindProgramIniFileName()));
  }
  // Every name the next start looks for the program INI under (FindProgramIniFileName): a file written there, also
  // where none stands now, would be the settings that start reads.
  std::error_code Ec;
  Settings.push_back(PathJoin(std::filesystem::current_path(Ec).string(), ProgramIniName));
  Settings.push_back(ExpandPath(GetConfiguredProgramIniFileName()));
  Settings.push_back(PathJoin(GetExeFolder(), ProgramIniName));
  Settings.push_back(ApplicINIFileName());
  Settings.push_back(ExeINIFileName());
  Settings.push_back(PathJoin(GetExeFolder(), ConfigurationFileLocationName));
  Settings.push_back(ExpandPath(std::string("%COMMON_APPDATA%\\Quorvel\\") + ConfigurationFileLocationName));
  TProtectedFiles Files;
  // The default report template the settings name: an output whose name a user set never takes it either.
  if (HasSettings()) AddProtectedFiles(Files, {ExpandPath(GetDefaultReportTemplate())}, ReportTemplateReason);
  AddProtectedFiles(Files, Settings, SettingsFileReason);
  // The log this process writes, where it goes by default also before it is made (looking makes nothing), and the
  // logs of the other programs of Quorvel: a tool that writes none of its own never takes the viewer's.
  AddProtectedFiles(Files, ApplicationLogFileNamesInUse(), LogFileReason);
  AddProtectedFiles(Files, ApplicationLogPartNames(ExeBaseName()), LogFileReason);
  for (const char* Program : QuorvelLogPrograms)
    AddProtectedFiles(Files, ApplicationLogPartNames(Program), LogFileReason);
  return Files;
}

TProtectedFiles ForbiddenOutputFiles(const TProtectedFiles& Inputs, const std::vector<std::string>& OpenFiles) {
  TProtectedFiles Files = Inputs;
  AddProtectedFiles(Files, OpenFiles, OpenFileReason);
  const TProtectedFiles Own = QuorvelOwnFiles();
  Files.insert(Files.end(), Own.begin(), Own.end());
  return Files;
}

std::string ForbiddenOutputReason(const std::string& Target, const TProtectedFiles& Inputs,
                                  const std::vector<std::string>& OpenFiles) {
  return ProtectedTargetReason(Target, ForbiddenOutputFiles(Inputs, OpenFiles));
}

std::string ForbiddenOutputRefusal(const std::string& What, const std::string& Target, const TProtectedFiles& Inputs,
                                   const std::vector<std::string>& OpenFiles) {
  return ProtectedTargetRefusal(What, Target, ForbiddenOutputFiles(Inputs, OpenFiles));
}

}  // namespace quorvel

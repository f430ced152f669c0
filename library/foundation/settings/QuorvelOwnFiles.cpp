// The program's own files: the settings layers in use, the site and program-file INI files, both places of the
// file that names the program INI, and every part of the application log.
#include "foundation/settings/QuorvelOwnFiles.h"

#include <string>
#include <vector>

#include "foundation/Paths.h"
#include "foundation/log/ApplicINI.h"
#include "foundation/log/ApplicationLog.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"

namespace quorvel {

TProtectedFiles QuorvelOwnFiles() {
  std::vector<std::string> Settings;
  if (HasSettings()) {
    Settings.push_back(GetSettings().GetLayerFileName(slProgram));
    Settings.push_back(GetSettings().GetLayerFileName(slUser));
  }
  Settings.push_back(ApplicINIFileName());
  Settings.push_back(ExeINIFileName());
  Settings.push_back(PathJoin(GetExeFolder(), ConfigurationFileLocationName));
  Settings.push_back(ExpandPath(std::string("%COMMON_APPDATA%\\Quorvel\\") + ConfigurationFileLocationName));
  TProtectedFiles Files;
  // The default report template the settings name: an output whose name a user set never takes it either.
  if (HasSettings()) AddProtectedFiles(Files, {ExpandPath(GetDefaultReportTemplate())}, ReportTemplateReason);
  AddProtectedFiles(Files, Settings, SettingsFileReason);
  AddProtectedFiles(Files, ApplicationLog().Client().FileNames(), LogFileReason);
  return Files;
}

}  // namespace quorvel

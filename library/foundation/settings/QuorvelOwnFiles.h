// The program's own files, which no output whose name a user can set may replace: the default report template,
// the settings files (the program and user INI in use, the site INI, the program file's INI, the files that say
// where the program INI is) and the application log with its parts. The one list of them; writers add their own
// inputs beside it.
#pragma once

#include "foundation/FileOperations.h"

namespace quorvel {

// The reasons, worded to end "that file is ...".
inline constexpr const char* SettingsFileReason = "a settings file of Quorvel";
inline constexpr const char* LogFileReason = "the log file of Quorvel";
inline constexpr const char* ReportTemplateReason = "the report template";

// The files as they stand now (the settings layers only while the global settings exist). Names that do not
// exist yet are listed too (the program settings before their first save, the log's later parts):
// ProtectedTargetRefusal refuses every name that would make them (FileIdentityKey).
TProtectedFiles QuorvelOwnFiles();

}  // namespace quorvel

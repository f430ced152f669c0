// What an output whose name a user can set may never replace. The program's own files: the default report
// template, the settings files (the program and user INI in use, every name the next start looks for the program
// INI under, the site INI, the program file's INI, the files that say where the program INI is) and the
// application log with its parts. And the one check every writer given a name makes: those files, the files open
// in the program and the writer's own inputs.
#pragma once

#include <string>
#include <vector>

#include "foundation/FileOperations.h"

namespace quorvel {

// The reasons, worded to end "that file is ...".
inline constexpr const char* SettingsFileReason = "a settings file of Quorvel";
inline constexpr const char* LogFileReason = "the log file of Quorvel";
inline constexpr const char* ReportTemplateReason = "the report template";
inline constexpr const char* OpenFileReason = "open in Quorvel";

// The files as they stand now. Names that do not exist yet are listed too (the program settings before their first
// save, the log's later parts): ProtectedTargetRefusal refuses every name that would make them (FileIdentityKey).
// Without the global settings (a tool), the user INI is the one the program INI names.
TProtectedFiles QuorvelOwnFiles();

// Everything a writer given a name may not write over, each with why: its own Inputs (with their reasons), the files
// open in the program (OpenFiles, OpenFileReason) and QuorvelOwnFiles.
TProtectedFiles ForbiddenOutputFiles(const TProtectedFiles& Inputs, const std::vector<std::string>& OpenFiles);

// Why Target may not be written, worded to end "that file is ..." (ProtectedTargetReason over ForbiddenOutputFiles:
// links and hard links count, and a protected name that does not exist yet too); empty when it may.
std::string ForbiddenOutputReason(const std::string& Target, const TProtectedFiles& Inputs,
                                  const std::vector<std::string>& OpenFiles);

// "<What> cannot be saved as <Target>: that file is <reason>" (ForbiddenOutputReason); empty when Target may be
// written.
std::string ForbiddenOutputRefusal(const std::string& What, const std::string& Target, const TProtectedFiles& Inputs,
                                   const std::vector<std::string>& OpenFiles);

}  // namespace quorvel

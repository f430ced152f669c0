// What an output whose name a user can set may never replace. The program's own files: the settings files (of every
// layer, where a start looks for them and where the settings that can be read name them, the site INI, the program
// file's INI, the files that say where the program INI is), the report templates the program lists or uses, the
// screen layouts of the layout folder, and the application log with its parts. And the one check every writer given a
// name makes: those files, the files open in the program and the writer's own inputs.
#pragma once

#include <string>
#include <vector>

#include "foundation/FileOperations.h"

namespace quorvel {

// The reasons, worded to end "that file is ...".
inline constexpr const char* SettingsFileReason = "a settings file of Quorvel";
inline constexpr const char* LogFileReason = "the log file of Quorvel";
inline constexpr const char* ReportTemplateReason = "the report template";
inline constexpr const char* ListedReportTemplateReason = "a report template";
inline constexpr const char* LayoutFileReason = "a screen layout of Quorvel";
inline constexpr const char* OpenFileReason = "open in Quorvel";

// Screen layouts are the files of a layout folder that match this mask (any letter case), as the program lists and
// opens them. The demo layouts are shipped in this folder beside the program and copied into the layout folder.
inline constexpr const char* LayoutFileMask = "*.xml";
inline constexpr const char* ShippedDemoLayoutFolder = "DemoData/Layout";

// Report templates are the files of a template folder that match this mask (any letter case). The program ships its
// templates in this folder beside it; the sleep report there is the default template while no default is set.
inline constexpr const char* ReportTemplateMask = "*.fr3";
inline constexpr const char* ShippedReportTemplateFolder = "ReportTemplates";
inline constexpr const char* ShippedReportTemplateName = "QuorvelSleepReport.fr3";

// The report templates of Folder: its own files (not those of sub-folders) that match ReportTemplateMask and are
// regular files, links to them included, by full name in no order. None for an empty name or a folder that cannot
// be read.
std::vector<std::string> ReportTemplateFiles(const std::string& Folder);
// The layouts of Folder as ReportTemplateFiles finds templates, by LayoutFileMask.
std::vector<std::string> LayoutFolderFiles(const std::string& Folder);

// The files as they stand now, known whether or not the settings have loaded: the default place of every settings
// layer and of the template folder, and what the loaded settings and every settings file a start could read name
// (each layer read on its own, so that one that cannot be read hides nothing the others name). The report templates
// are every template of those template folders, the default template they name and the shipped ones; the layouts
// (LayoutFileReason) every layout of those layout folders and the shipped demo layouts. Names that do not exist yet
// are listed too (the program settings before their first save, the log's later parts): ProtectedTargetRefusal
// refuses every name that would make them (FileIdentityKey). A new layout at a fresh name is no own file yet.
TProtectedFiles QuorvelOwnFiles();

// Everything a writer given a name may not write over, each with why: its own Inputs (with their reasons), the files
// open in the program (OpenFiles, OpenFileReason) and QuorvelOwnFiles. A writer of one kind of own file names it by
// its reason as OwnFileKind (LayoutFileReason for the layout writer): the own files listed with that reason are left
// out, so it replaces those and nothing else of the list.
TProtectedFiles ForbiddenOutputFiles(const TProtectedFiles& Inputs, const std::vector<std::string>& OpenFiles,
                                     const std::string& OwnFileKind = {});

// Why Target may not be written, worded to end "that file is ..." (ProtectedTargetReason over ForbiddenOutputFiles:
// links and hard links count, and a protected name that does not exist yet too); empty when it may.
std::string ForbiddenOutputReason(const std::string& Target, const TProtectedFiles& Inputs,
                                  const std::vector<std::string>& OpenFiles, const std::string& OwnFileKind = {});

// "<What> cannot be saved as <Target>: that file is <reason>" (ForbiddenOutputReason); empty when Target may be
// written.
std::string ForbiddenOutputRefusal(const std::string& What, const std::string& Target, const TProtectedFiles& Inputs,
                                   const std::vector<std::string>& OpenFiles);

}  // namespace quorvel

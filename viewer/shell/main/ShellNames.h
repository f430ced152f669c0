// The names the main window derives from the open files and its folders: the proposed
// layout name, the application title, the abbreviated captions of the MRU menus, and the
// start-up steps on the layout folder (the demo layouts copied in, old layouts trimmed).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "foundation/settings/QuorvelOwnFiles.h"

namespace quorvel {

// "no files" without files; else the common file-name pattern of the names as a base name
// (no folder, no extension) without one trailing "*"; empty when the names share no first
// character.
std::string DefaultLayoutName(const std::vector<std::string>& FileNames);
// "Quorvel" without files; else "Quorvel - " and the names' common pattern (a prefix of at
// least 2 characters), or "Quorvel - Multiple Files" when they have none.
std::string ApplicationTitleFor(const std::vector<std::string>& FileNames);

// Replaces, in order and ignoring case, each folder of Folders (without its trailing "/")
// (a folder inside another one of the list before the one that holds it)
// that Caption contains by its abbreviation ("[Layout]"). Empty folders are skipped.
void AbbreviateFolders(std::string& Caption, const std::vector<std::pair<std::string, std::string>>& Folders);

// One demo layout: where it lies below the program folder and the name it is copied to.
struct TDemoLayoutFile {
  const char* SourceFolder;
  const char* SourceName;
  const char* TargetName;
};
// The three demo layouts.
const std::vector<TDemoLayoutFile>& DemoLayoutFiles();
// Copies each demo layout that exists below ProgramFolder into LayoutFolder and
// UserTemplateFolder (both created when missing), keeping the source's date. Each copy is
// renamed into place: it replaces a read-only copy or a symbolic link of its name, never
// writing through the link, and leaves a folder of that name alone. Nothing when
// LayoutFolder is empty. Never raises; the number of copies made.
int32_t CopyDemoLayoutFiles(const std::string& ProgramFolder, const std::string& LayoutFolder,
                            const std::string& UserTemplateFolder);
// FileName is the file LayoutFolder joined with a demo layout's target name stands for (IsSameFileOrName).
bool IsDemoLayoutFile(const std::string& FileName, const std::string& LayoutFolder);

// Copies each report template (ReportTemplateFiles) of ShippedReportTemplateFolder below ProgramFolder into
// TemplateFolder when that folder has no file of its name, so that a user's edited copy is never overwritten. Nothing
// when TemplateFolder is empty. Never raises; the number of copies made.
int32_t CopyShippedReportTemplates(const std::string& ProgramFolder, const std::string& TemplateFolder);
// The default report template: Stored (the setting) when it is set, else the shipped sleep report in
// TemplateFolder when it is there, else empty.
std::string DefaultReportTemplate(const std::string& Stored, const std::string& TemplateFolder);
// Deletes the oldest layout files of Folder beyond Keep, by their modification times: the
// regular "*.xml" files of the folder itself whose first element is "Quorvel_Layout"
// (IsLayoutFile), except the demo copies (IsDemoLayoutFile), which neither count nor go.
// Nothing else is touched: no sub-folder, link or other file. Nothing for a negative Keep or
// an empty folder name. False when a file could not be deleted.
bool RemoveOldLayoutFiles(const std::string& Folder, int32_t Keep);

// An MRU size from its setting's text: a text that is not a number counts as 10.
int32_t MRUSizeFromSetting(const std::string& SettingText);

}  // namespace quorvel

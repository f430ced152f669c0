// The main window's derived names and its start-up steps on the layout folder.
#include "viewer/shell/main/ShellNames.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/FileOperations.h"
#include "foundation/FileNamePatterns.h"
#include "foundation/NumberFormat.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "foundation/settings/SettingsFiles.h"
#include "viewer/display/helpers/layout/LayoutFileHead.h"
#include "viewer/shell/FindFiles.h"

namespace quorvel {

namespace fs = std::filesystem;

namespace {

// The names' common pattern; empty when it has no prefix of at least MinPrefix characters.
std::string PatternWithPrefix(const std::vector<std::string>& FileNames, int32_t MinPrefix) {
  std::string Pattern = CommonFileNamePatternOfList(FileNames, MinPrefix, false);
  if (Pattern.empty() || Pattern[0] == '*') return std::string();
  return Pattern;
}

std::string WithoutTrailingSlash(std::string Folder) {
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  return Folder;
}

// Replaces every occurrence of What in Text, ignoring case.
void ReplaceText(std::string& Text, const std::string& What, const std::string& By) {
  if (What.empty()) return;
  const std::string Upper = UpperCase(Text);
  const std::string UpperWhat = UpperCase(What);
  std::string Result;
  size_t From = 0;
  for (size_t At = Upper.find(UpperWhat); At != std::string::npos; At = Upper.find(UpperWhat, From)) {
    Result += Text.substr(From, At - From) + By;
    From = At + What.size();
  }
  Result += Text.substr(From);
  Text = Result;
}

// Copies Source to Target with Source's date, renamed into place (CopyToBackup): whatever
// stood at Target's name, a read-only copy or a symbolic link to a document of the user's, is
// replaced and never written through, and a folder or device there stays as it is. The copy
// may be changed by its owner, whatever the source's permissions.
bool CopyKeepingDate(const fs::path& Source, const fs::path& Target) {
  std::string Error;
  if (!CopyToBackup(Source.string(), Target.string(), Error)) return false;
  struct stat Copy {};
  if (::lstat(Target.c_str(), &Copy) == 0 && S_ISREG(Copy.st_mode) && (Copy.st_mode & S_IWUSR) == 0) {
    ::chmod(Target.c_str(), (Copy.st_mode & 07777) | S_IWUSR);
  }
  return true;
}

}  // namespace

std::string DefaultLayoutName(const std::vector<std::string>& FileNames) {
  if (FileNames.empty()) return "no files";
  std::string Name = ExtractFileBaseName(PatternWithPrefix(FileNames, 1));
  if (!Name.empty() && Name.back() == '*') Name.pop_back();
  return Name;
}

std::string ApplicationTitleFor(const std::vector<std::string>& FileNames) {
  if (FileNames.empty()) return "Quorvel";
  const std::string Pattern = PatternWithPrefix(FileNames, 2);
  return "Quorvel - " + (Pattern.empty() ? std::string("Multiple Files") : Pattern);
}

void AbbreviateFolders(std::string& Caption, const std::vector<std::pair<std::string, std::string>>& Folders) {
  // On Linux the layout and template folders live inside the user settings folder. Replacing the
  // user folder first would leave "[User]/Layout/..."; a folder inside another one is therefore
  // replaced before the folder that holds it. Unrelated folders keep the given order.
  std::vector<std::pair<std::string, std::string>> Ordered;
  for (const auto& [Folder, Abbreviation] : Folders) {
    std::string F = WithoutTrailingSlash(Folder);
    if (F.empty() || F == "/") continue;
    Ordered.emplace_back(std::move(F), Abbreviation);
  }
  const auto Inside = [](const std::string& Inner, const std::string& Outer) {
    return Inner.size() > Outer.size() && Inner.compare(0, Outer.size(), Outer) == 0 && Inner[Outer.size()] == '/';
  };
  // Each folder moves in front of the first earlier folder that holds it.
  for (size_t I = 1; I < Ordered.size(); ++I)
    for (size_t K = 0; K < I; ++K)
      if (Inside(Ordered[I].first, Ordered[K].first)) {
        std::rotate(Ordered.begin() + static_cast<std::ptrdiff_t>(K), Ordered.begin() + static_cast<std::ptrdiff_t>(I),
                    Ordered.begin() + static_cast<std::ptrdiff_t>(I) + 1);
        break;
      }
  for (const auto& [F, Abbreviation] : Ordered) ReplaceText(Caption, F, Abbreviation);
}

const std::vector<TDemoLayoutFile>& DemoLayoutFiles() {
  static const std::vector<TDemoLayoutFile> Table{
      {ShippedDemoLayoutFolder, "##01Female57yrs 07-MAR-2009 00h00m00s APSG.xml",
       "##01Female57yrs 07-MAR-2009 00h00m00s APSG.xml"},
      {ShippedDemoLayoutFolder, "##02APSGscoring.xml", "##02APSGscoring.xml"},
      {ShippedDemoLayoutFolder, "Calib5demo.xml", "Calib5demo.xml"},
  };
  return Table;
}

int32_t CopyDemoLayoutFiles(const std::string& ProgramFolder, const std::string& LayoutFolder,
                            const std::string& UserTemplateFolder) {
  if (LayoutFolder.empty()) return 0;
  int32_t Copies = 0;
  try {
    std::error_code Ec;
    fs::create_directories(LayoutFolder, Ec);
    if (!UserTemplateFolder.empty()) fs::create_directories(UserTemplateFolder, Ec);
    for (const TDemoLayoutFile& Row : DemoLayoutFiles()) {
      const fs::path Source = fs::path(ProgramFolder) / Row.SourceFolder / Row.SourceName;
      if (!fs::is_regular_file(Source, Ec)) continue;
      for (const std::string& Folder : {LayoutFolder, UserTemplateFolder}) {
        if (!Folder.empty() && CopyKeepingDate(Source, fs::path(Folder) / Row.TargetName)) ++Copies;
      }
    }
  } catch (...) {
    // A failed copy of the demo layouts never stops the start.
  }
  return Copies;
}

int32_t CopyShippedReportTemplates(const std::string& ProgramFolder, const std::string& TemplateFolder) {
  if (TemplateFolder.empty()) return 0;
  int32_t Copies = 0;
  try {
    std::error_code Ec;
    for (const std::string& Source : ReportTemplateFiles(PathJoin(ProgramFolder, ShippedReportTemplateFolder))) {
      const fs::path Target = fs::path(TemplateFolder) / fs::path(Source).filename();
      // A template of that name in the folder, the user's own or an edited copy, stays as it is.
      std::error_code Unused;
      if (fs::symlink_status(Target, Unused).type() != fs::file_type::not_found) continue;
      fs::create_directories(TemplateFolder, Ec);
      if (CopyKeepingDate(Source, Target)) ++Copies;
    }
  } catch (...) {
    // A failed copy of the shipped templates never stops the start.
  }
  return Copies;
}

std::string DefaultReportTemplate(const std::string& Stored, const std::string& TemplateFolder) {
  if (!Stored.empty() || TemplateFolder.empty()) return Stored;
  const std::string Shipped = PathJoin(TemplateFolder, ShippedReportTemplateName);
  std::error_code Ec;
  return fs::is_regular_file(Shipped, Ec) ? Shipped : std::string();
}

bool IsDemoLayoutFile(const std::string& FileName, const std::string& LayoutFolder) {
  for (const TDemoLayoutFile& Row : DemoLayoutFiles())
    if (IsSameFileOrName(NormalizePathDelimiters(FileName), PathJoin(LayoutFolder, Row.TargetName))) return true;
  return false;
}

bool RemoveOldLayoutFiles(const std::string& Folder, int32_t Keep) {
  if (Keep < 0 || Folder.empty()) return true;
  TOldFileRemover Remover(Folder);
  Remover.SetIncludeMasks("*.xml");
  Remover.SetRecursive(false);
  Remover.FilesToKeep = Keep;
  // Only the user's layouts count and go. The demo copies, written anew at every start, are
  // none of them; a file that is not a layout (a note, another program's XML, a link) is no
  // file of ours and stays whatever its name.
  Remover.OnAcceptFile = [&Folder](TFindFilesBase*, const TFindFileInfo& Info, bool& Accept) {
    Accept = !IsDemoLayoutFile(Info.FullName(), Folder) && IsLayoutFile(Info.FullName());
  };
  return Remover.Execute();
}

int32_t MRUSizeFromSetting(const std::string& SettingText) {
  int32_t Value = 0;
  return TryStrToInt(Trim(SettingText), Value) ? Value : 10;
}

}  // namespace quorvel

// The folder walk of the file search.
#include "foundation/FileSearch.h"

#include <filesystem>

#include "foundation/MessagePump.h"
#include "foundation/Paths.h"

namespace quorvel {

void TFileSearch::Execute() {
  if (SearchMask.empty()) return;
  Stop = false;
  FSearching = true;
  struct TDone {
    bool& Flag;
    ~TDone() { Flag = false; }
  } Done{FSearching};
  if (FilesFound != nullptr) FilesFound->clear();
  const std::string Mask = NormalizePathDelimiters(SearchMask);
  std::string Folder;
  std::string Masks;
  const size_t Semicolon = Mask.find(';');
  if (Semicolon != std::string::npos) {
    Folder = ExtractFilePath(Mask.substr(0, Semicolon));
    Masks = Mask.substr(Folder.size());
  } else {
    Folder = ExtractFilePath(Mask);
    Masks = ExtractFileName(Mask);
  }
  SearchFolder(Folder, Masks);
  if (OnFinish) OnFinish(this);
}

void TFileSearch::SearchFolder(const std::string& Folder, const std::string& Masks) {
  if (Stop) return;
  std::error_code Ec;
  std::string Path = std::filesystem::absolute(Folder.empty() ? std::string(".") : Folder, Ec).lexically_normal();
  if (Ec) Path = Folder;
  while (Path.size() > 1 && Path.back() == '/') Path.pop_back();
  const std::string Prefix = Path == "/" ? Path : Path + "/";

  TSearchRec FolderInfo;
  if (OnChangeFolder && GetFileAttributesOf(Path, FolderInfo) && (FolderInfo.Attr & faDirectory) != 0) {
    OnChangeFolder(Path, FolderInfo);
  }
  size_t Start = 0;
  while (Start <= Masks.size() && !Stop) {
    size_t End = Masks.find(';', Start);
    const std::string Mask = Masks.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
    Start = End == std::string::npos ? Masks.size() + 1 : End + 1;
    for (const TSearchRec& Entry : FindFiles(Path, Mask, SearchAttr)) {
      ProcessMessages();
      if (Stop) return;
      const std::string Full = Prefix + Entry.Name;
      if (FilesFound != nullptr) FilesFound->push_back(Full);
      if (OnFileFind) OnFileFind(Full, Entry);
      ProcessMessages();
      if (Stop) return;
    }
  }
  if (!RecurseSubDirs) return;
  for (const TSearchRec& Entry : FindFiles(Path, "*", faDirectory | (SearchAttr & (faHidden | faSysFile)))) {
    if (Stop) return;
    if ((Entry.Attr & faDirectory) == 0) continue;
    ProcessMessages();
    SearchFolder(Prefix + Entry.Name, Masks);
    ProcessMessages();
  }
}

}  // namespace quorvel

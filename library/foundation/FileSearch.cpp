// The folder walk of the file search.
#include "foundation/FileSearch.h"

#include <filesystem>

#include "foundation/MessagePump.h"
#include "foundation/Paths.h"

namespace quorvel {

// Splits SearchMask into a folder and a mask list, then walks depth-first: SearchFolder reads one
// folder, reports its matches and calls itself for the sub-folders with the same masks. Stop is
// shared by all levels, so setting it in a handler unwinds the whole recursion. OnFinish runs
// after a stopped walk too, while Searching() still returns true.
void TFileSearch::Execute() {
  if (SearchMask.empty()) return;
  Stop = false;
  FSearching = true;
  FPump = TMessagePumpThrottle();
  // Clears FSearching on every way out, also when a handler throws.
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
  // The root already ends in its slash; adding another would give "//name".
  const std::string Prefix = Path == "/" ? Path : Path + "/";

  TSearchRec FolderInfo;
  if (OnChangeFolder && GetFileAttributesOf(Path, FolderInfo) && (FolderInfo.Attr & faDirectory) != 0) {
    OnChangeFolder(Path, FolderInfo);
  }
  // One reading of the folder serves every mask and the sub-folders. The entries are looked
  // up for their details only when somebody receives them.
  const TFolderListing Listing(Path);
  const auto Report = [this, &Prefix](const std::string& Name, const TSearchRec* Entry) {
    FPump.ProcessMessages();
    if (Stop) return false;
    const std::string Full = Prefix + Name;
    if (FilesFound != nullptr) FilesFound->push_back(Full);
    if (OnFileFind && Entry != nullptr) OnFileFind(Full, *Entry);
    FPump.ProcessMessages();
    return !Stop;
  };
  size_t Start = 0;
  while (Start <= Masks.size() && !Stop) {
    size_t End = Masks.find(';', Start);
    const std::string Mask = Masks.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
    // After the last mask Start passes Masks.size() and ends the loop. Masks are looked up one by
    // one, so an entry that matches two of them is reported twice.
    Start = End == std::string::npos ? Masks.size() + 1 : End + 1;
    if (OnFileFind) {
      for (const TSearchRec& Entry : Listing.Find(Mask, SearchAttr)) {
        if (!Report(Entry.Name, &Entry)) return;
      }
    } else {
      for (const std::string& Name : Listing.FindNames(Mask, SearchAttr)) {
        if (!Report(Name, nullptr)) return;
      }
    }
  }
  if (!RecurseSubDirs) return;
  for (const std::string& Name : Listing.SubFolders((SearchAttr & faHidden) != 0)) {
    if (Stop) return;
    FPump.ProcessMessages();
    SearchFolder(Prefix + Name, Masks);
    FPump.ProcessMessages();
  }
}

}  // namespace quorvel

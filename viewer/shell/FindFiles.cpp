// The scan, the filter and the trimming of old files.
#include "viewer/shell/FindFiles.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileWriter.h"
#include "foundation/MessagePump.h"
#include "foundation/Paths.h"
#include "foundation/TextHelpers.h"
#include "foundation/log/ApplicationLog.h"

namespace quorvel {

namespace {

// The ";"-separated masks, trimmed, without empty ones.
std::vector<std::string> SplitMasks(const std::string& Masks) {
  std::vector<std::string> Result;
  size_t Start = 0;
  // Start may equal the length, which handles an empty text or a final ";" as one more empty piece
  // that is dropped. "*.edf; *.txt;" gives two masks.
  while (Start <= Masks.size()) {
    size_t End = Masks.find(';', Start);
    if (End == std::string::npos) End = Masks.size();
    std::string Mask = Trim(std::string_view(Masks).substr(Start, End - Start));
    if (!Mask.empty()) Result.push_back(std::move(Mask));
    Start = End + 1;
  }
  return Result;
}

bool AnyMaskMatches(const std::vector<std::string>& Masks, const std::string& Name) {
  // An empty list matches nothing, so no exclude masks exclude no file. Passes treats an empty
  // include list separately.
  return std::any_of(Masks.begin(), Masks.end(),
                     [&Name](const std::string& Mask) { return MatchesMaskWithSets(Name, Mask); });
}

// The folder without a trailing "/" (the root "/" stays).
std::string WithoutTrailingDelimiter(std::string Folder) {
  Folder = NormalizePathDelimiters(std::move(Folder));
  while (Folder.size() > 1 && Folder.back() == '/') Folder.pop_back();
  return Folder;
}

TDateTime LocalDateTime(int64_t UnixTime) {
  const auto Seconds = static_cast<std::time_t>(UnixTime);
  std::tm Local{};
  // 0 stands for a time that cannot be converted. The result is local time in whole seconds, with
  // a leap second counted as 59.
  if (localtime_r(&Seconds, &Local) == nullptr) return 0;
  TDateTime Date = 0, Time = 0;
  if (!TryEncodeDate(static_cast<uint16_t>(Local.tm_year + 1900), static_cast<uint16_t>(Local.tm_mon + 1),
                     static_cast<uint16_t>(Local.tm_mday), Date)) {
    return 0;
  }
  TryEncodeTime(static_cast<uint16_t>(Local.tm_hour), static_cast<uint16_t>(Local.tm_min),
                static_cast<uint16_t>(Local.tm_sec > 59 ? 59 : Local.tm_sec), 0, Time);
  return Date + Time;
}

}  // namespace

std::string TFindFileInfo::FullName() const { return PathJoin(Folder, Name); }

TFindFilesBase::TFindFilesBase(const std::string& RootFolder) { Init(RootFolder, "*.*", false, ""); }

TFindFilesBase::~TFindFilesBase() = default;

void TFindFilesBase::Init(const std::string& RootFolder, const std::string& IncludeMasks, bool Recursive,
                          const std::string& ExcludeMasks) {
  FRootFolder = WithoutTrailingDelimiter(RootFolder);
  FIncludeMasks = IncludeMasks;
  FIncludeList = SplitMasks(IncludeMasks);
  FRecursive = Recursive;
  FExcludeMasks = ExcludeMasks;
  FExcludeList = SplitMasks(ExcludeMasks);
  // The setters refilter, but here the old files are only dropped; nothing is found until Execute
  // runs.
  Reset();
}

bool TFindFilesBase::Execute() {
  // ScanFolder pumps messages, so a handler may get here during a search. The throw comes before
  // Busy exists, so the flag of the running search stays set.
  if (FBusy) throw EFindFiles("Already searching");
  FStopped = false;
  FBusy = true;
  // The destructor clears the flag on every way out, exceptions included; otherwise one failed run
  // would block all later ones.
  struct TBusy {
    bool& Flag;
    ~TBusy() { Flag = false; }
  } Busy{FBusy};
  return DoExecute();
}

void TFindFilesBase::SetIncludeMasks(const std::string& Masks) {
  FIncludeMasks = Masks;
  FIncludeList = SplitMasks(Masks);
  // Masks apply to the files already found, so no new scan is needed, and OnFile is raised again
  // for those that now pass.
  Refilter();
}

void TFindFilesBase::SetExcludeMasks(const std::string& Masks) {
  FExcludeMasks = Masks;
  FExcludeList = SplitMasks(Masks);
  Refilter();
}

void TFindFilesBase::SetRecursive(bool Value) {
  FRecursive = Value;
  // A different depth makes the found files useless. The lists stay empty until the next Execute,
  // and pointers taken from them are no longer valid.
  Reset();
  Refilter();
}

void TFindFilesBase::SetIncludeHidden(bool Value) {
  // Hidden folders are entered only with this set, so the found files change too.
  FIncludeHidden = Value;
  Reset();
  Refilter();
}

void TFindFilesBase::SetIncludeSystem(bool Value) {
  FIncludeSystem = Value;
  Refilter();
}

void TFindFilesBase::Reset() {
  // FMatched holds plain pointers to objects that FFound owns, so it is emptied first.
  FMatched.clear();
  FFound.clear();
  FScanNeeded = true;
}

void TFindFilesBase::Refilter() { Filter(true); }

bool TFindFilesBase::DoExecute() {
  FErrors.Clear();
  bool Success = true;
  // After a complete scan, a further Execute only filters the known files; Reset is what makes it
  // read the folders again.
  if (FScanNeeded) Success = Scan();
  // No events here: a scan has already raised OnFile for the accepted files in FileFound.
  if (Success) Success = Filter(false);
  return Success;
}

bool TFindFilesBase::Scan() {
  try {
    // A scan that was stopped before leaves its files; they are found again.
    FMatched.clear();
    FFound.clear();
    const bool Success = ScanFolder(FRootFolder);
    // A stopped scan counts as a success and its files are still filtered, but the flag stays set
    // so that the next Execute starts over.
    if (Success && !FStopped) FScanNeeded = false;
    return Success;
  } catch (...) {
    AddCaughtException();
    return false;
  }
}

bool TFindFilesBase::ScanFolder(const std::string& Folder) {
  try {
    // One listing serves both passes: the files first, then the sub-folders.
    const std::vector<TSearchRec> Entries = FindFiles(Folder, "*", faAnyFile);
    for (const TSearchRec& Entry : Entries) {
      if (FStopped) return true;
      if ((Entry.Attr & faDirectory) != 0) continue;
      if (!FileFound(Folder, Entry)) return false;
    }
    if (!FRecursive) return true;
    for (const TSearchRec& Entry : Entries) {
      ProcessMessages();
      // The messages just handled may have asked for a stop. True is returned because false means
      // an error and ends the scan at all levels.
      if (FStopped) return true;
      if ((Entry.Attr & faDirectory) == 0) continue;
      if ((Entry.Attr & faHidden) != 0 && !FIncludeHidden) continue;
      const std::string SubFolder = PathJoin(Folder, Entry.Name);
      // A refusal skips this folder and all below it; its siblings are still scanned.
      if (!FolderFound(SubFolder)) continue;
      if (!ScanFolder(SubFolder)) return false;
    }
    return true;
  } catch (...) {
    AddCaughtException();
    return false;
  }
}

bool TFindFilesBase::FolderFound(const std::string& Folder) {
  bool Include = true;
  DoFolder(Folder, Include);
  return Include;
}

bool TFindFilesBase::FileFound(const std::string& Folder, const TSearchRec& Entry) {
  try {
    auto Info = std::make_unique<TFindFileInfo>();
    Info->Folder = Folder;
    Info->Name = Entry.Name;
    Info->Size = Entry.Size;
    Info->DateTime = LocalDateTime(Entry.ModifiedUnixTime);
    Info->Attr = Entry.Attr;
    bool Accept = true;
    // A refused file is not stored, so no later change of masks can bring it back. Masks play no
    // part at this point.
    DoAcceptFile(*Info, Accept);
    if (Accept) {
      FFound.push_back(std::move(Info));
      DoFile(*FFound.back());
    }
    return true;
  } catch (...) {
    AddCaughtException();
    return false;
  }
}

bool TFindFilesBase::Passes(const TFindFileInfo& Info) const {
  if ((Info.Attr & faHidden) != 0 && !FIncludeHidden) return false;
  if ((Info.Attr & faSysFile) != 0 && !FIncludeSystem) return false;
  // Exclusion wins over inclusion: with "*.edf" included and "tmp*" excluded, "tmp1.edf" is left
  // out.
  if (AnyMaskMatches(FExcludeList, Info.Name)) return false;
  return FIncludeList.empty() || AnyMaskMatches(FIncludeList, Info.Name);
}

bool TFindFilesBase::Filter(bool WithEvents) {
  try {
    FMatched.clear();
    for (const std::unique_ptr<TFindFileInfo>& Info : FFound) {
      if (!Passes(*Info)) continue;
      FMatched.push_back(Info.get());
      if (WithEvents) DoFile(*Info);
    }
    return true;
  } catch (...) {
    AddCaughtException();
    return false;
  }
}

void TFindFilesBase::DoAcceptFile(const TFindFileInfo& Info, bool& Accept) {
  if (OnAcceptFile) OnAcceptFile(this, Info, Accept);
}

void TFindFilesBase::DoFolder(const std::string& Folder, bool& Include) {
  if (OnFolder) OnFolder(this, Folder, Include);
}

void TFindFilesBase::DoFile(const TFindFileInfo& Info) {
  if (OnFile) OnFile(this, Info);
}

void TFindFilesBase::ForgetFile(const TFindFileInfo* Info) {
  // The plain pointer goes before its owner. Info is destroyed by the second step and must not be
  // used after this call.
  FMatched.erase(std::remove(FMatched.begin(), FMatched.end(), Info), FMatched.end());
  FFound.erase(std::remove_if(FFound.begin(), FFound.end(),
                              [Info](const std::unique_ptr<TFindFileInfo>& Item) { return Item.get() == Info; }),
               FFound.end());
}

void TFindFilesBase::AddCaughtException() {
  // Call this only inside a catch block, as it describes the exception being handled.
  FErrors.Add("Exception: " + DescribeException(std::current_exception()).Message);
}

bool TOldFileRemover::DoExecute() {
  try {
    if (!TFindFilesBase::DoExecute()) return false;
    // A stopped scan has not seen every file, so the oldest cannot be known.
    if (Stopped() || FilesToKeep < 0) return true;
    // A list of its own is needed because ForgetFile changes Matched() during the deletions.
    std::vector<const TFindFileInfo*> Candidates;
    for (const TFindFileInfo* Info : Matched()) {
      // A link is never deleted: it is nothing the program wrote.
      const bool Link = (Info->Attr & faSymLink) != 0;
      const bool Regular = (Info->Attr & (faDirectory | faSysFile)) == 0;
      // Only files directly in the root folder qualify, even when the search is recursive.
      if (Info->Folder == RootFolder() && !Link && Regular) Candidates.push_back(Info);
    }
    if (Candidates.size() <= static_cast<size_t>(FilesToKeep)) return true;
    // Oldest first; files with equal times keep the order in which they were found.
    std::stable_sort(Candidates.begin(), Candidates.end(),
                     [](const TFindFileInfo* A, const TFindFileInfo* B) { return A->DateTime < B->DateTime; });
    bool Success = true;
    // The check above keeps this unsigned subtraction from wrapping. With 10 candidates and 7 to
    // keep, the 3 oldest go.
    const size_t ToDelete = Candidates.size() - static_cast<size_t>(FilesToKeep);
    for (size_t I = 0; I < ToDelete; ++I) {
      const std::string Path = Candidates[I]->FullName();
      // Only the plain file looked at goes, whatever took the name meanwhile.
      std::string Message;
      const int Error = RemoveFile(Path, Message) ? 0 : errno;
      // A file that is already gone counts as deleted and is forgotten too. Any other error is
      // recorded and logged, the file stays listed, and the remaining ones are still tried.
      if (Error != 0 && Error != ENOENT) {
        Errors().Add(Message);
        ApplicationLog().LogMessage(Message, lcAlways);
        Success = false;
        continue;
      }
      ForgetFile(Candidates[I]);
    }
    return Success;
  } catch (...) {
    AddCaughtException();
    return false;
  }
}

}  // namespace quorvel

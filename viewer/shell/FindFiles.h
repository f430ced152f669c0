// The filtering file search of the shell: one scan of a folder (and, when asked, its
// sub-folders) keeps every file with its size and date; include and exclude masks then
// pick the matched files without scanning again. The video lookup, the file-name matching
// and the trimming of the layout folder (TOldFileRemover) build on it.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/ErrorMessage.h"
#include "foundation/Exceptions.h"
#include "foundation/FileMask.h"
#include "foundation/Root.h"

namespace quorvel {

QUORVEL_DECLARE_EXCEPTION(EFindFiles, Exception);

// One found file. Attr holds the attribute bits of foundation/FileMask.h.
struct TFindFileInfo {
  std::string Folder;
  std::string Name;
  int64_t Size = 0;
  TDateTime DateTime = 0;  // the modification time, local
  int32_t Attr = 0;
  // Folder and name joined with one "/".
  std::string FullName() const;
};

// GUI thread only: the scan dispatches pending messages before each sub-folder.
// Symbolic links are listed as files and never entered, so a link loop cannot keep a scan
// running. Hidden means a name that starts with "."; special files (devices, pipes,
// sockets) are system files.
class TFindFilesBase : public TObject {
 public:
  using TFolderEvent = std::function<void(TFindFilesBase* Sender, const std::string& Folder, bool& Include)>;
  using TAcceptFileEvent = std::function<void(TFindFilesBase* Sender, const TFindFileInfo& Info, bool& Accept)>;
  using TFileEvent = std::function<void(TFindFilesBase* Sender, const TFindFileInfo& Info)>;

  // Include mask "*.*", no sub-folders, no exclude mask.
  explicit TFindFilesBase(const std::string& RootFolder);
  ~TFindFilesBase() override;
  TFindFilesBase(const TFindFilesBase&) = delete;
  TFindFilesBase& operator=(const TFindFilesBase&) = delete;

  // Scans when a scan is needed, then filters; false (with the messages in Errors) when
  // an exception stopped it. Raises EFindFiles "Already searching" when called while it
  // runs (from one of its own events).
  bool Execute();
  // Ends a running scan after the current entry; the files found so far stay.
  void Stop() { FStopped = true; }
  bool Stopped() const { return FStopped; }
  bool Busy() const { return FBusy; }

  // ";"-separated masks, compared with the file name alone (letter case ignored, "*",
  // "?" and "[...]" sets). Setting them filters the found files again, with events.
  void SetIncludeMasks(const std::string& Masks);
  void SetExcludeMasks(const std::string& Masks);
  // Setting these forgets the found files; the next Execute scans again.
  void SetRecursive(bool Value);
  void SetIncludeHidden(bool Value);
  void SetIncludeSystem(bool Value);

  const std::string& RootFolder() const { return FRootFolder; }
  const std::string& IncludeMasks() const { return FIncludeMasks; }
  const std::string& ExcludeMasks() const { return FExcludeMasks; }
  bool Recursive() const { return FRecursive; }
  bool IncludeHidden() const { return FIncludeHidden; }
  bool IncludeSystem() const { return FIncludeSystem; }
  TErrorMessage& Errors() { return FErrors; }

  // The matched files, in the order they were found.
  int32_t Count() const { return static_cast<int32_t>(FMatched.size()); }
  const TFindFileInfo& Items(int32_t Index) const { return *FMatched.at(static_cast<size_t>(Index)); }
  // Every file the scan kept, in search order.
  int32_t FoundCount() const { return static_cast<int32_t>(FFound.size()); }
  const TFindFileInfo& Found(int32_t Index) const { return *FFound.at(static_cast<size_t>(Index)); }

  TFolderEvent OnFolder;
  TAcceptFileEvent OnAcceptFile;
  TFileEvent OnFile;

 protected:
  // Empties both lists and marks a scan as needed.
  virtual void Reset();
  // Filters with events.
  virtual void Refilter();
  virtual bool DoExecute();
  virtual void Init(const std::string& RootFolder, const std::string& IncludeMasks, bool Recursive,
                    const std::string& ExcludeMasks);
  virtual bool FolderFound(const std::string& Folder);
  // False when an exception stopped it.
  virtual bool FileFound(const std::string& Folder, const TSearchRec& Entry);
  virtual bool Scan();
  virtual bool ScanFolder(const std::string& Folder);
  virtual bool Filter(bool WithEvents);
  virtual void DoAcceptFile(const TFindFileInfo& Info, bool& Accept);
  virtual void DoFolder(const std::string& Folder, bool& Include);
  virtual void DoFile(const TFindFileInfo& Info);

  // Removes the file from both lists (found and matched) and frees it.
  void ForgetFile(const TFindFileInfo* Info);
  const std::vector<TFindFileInfo*>& Matched() const { return FMatched; }
  // Adds "Exception: <message>" for the exception in flight.
  void AddCaughtException();

 private:
  bool Passes(const TFindFileInfo& Info) const;

  std::string FRootFolder;
  std::string FIncludeMasks;
  std::string FExcludeMasks;
  std::vector<std::string> FIncludeList;
  std::vector<std::string> FExcludeList;
  bool FRecursive = false;
  bool FIncludeHidden = false;
  bool FIncludeSystem = false;
  TErrorMessage FErrors;
  std::vector<std::unique_ptr<TFindFileInfo>> FFound;
  std::vector<TFindFileInfo*> FMatched;
  bool FScanNeeded = true;
  bool FBusy = false;
  bool FStopped = false;
};

// The filtering search as the shell uses it; it adds nothing to the base.
class TFindFiles : public TFindFilesBase {
 public:
  using TFindFilesBase::TFindFilesBase;
};

// Keeps the newest FilesToKeep matched files of one folder and deletes the older ones.
// Only regular files and symbolic links of the root folder itself are deleted (a link is
// removed, never its target). A file that cannot be deleted is logged and reported in
// Errors, and the others still go. A stopped scan deletes nothing.
class TOldFileRemover : public TFindFilesBase {
 public:
  explicit TOldFileRemover(const std::string& RootFolder) : TFindFilesBase(RootFolder) {}

  // Everything is kept until a number is set; a negative number keeps everything too.
  int32_t FilesToKeep = INT32_MAX;

 protected:
  bool DoExecute() override;
};

}  // namespace quorvel

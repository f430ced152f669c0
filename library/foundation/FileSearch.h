// Finds every file that matches one or more ";"-separated masks in a folder and,
// optionally, in all its sub-folders; reports each to an event and into a list, and can
// be stopped by its caller while it runs. It dispatches the GUI thread's messages between
// entries (at most every 10 ms) so a Cancel button can set Stop. Symbolic links to folders
// are reported like files but never entered, so a link loop cannot keep it running.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "foundation/FileMask.h"
#include "foundation/MessagePump.h"
#include "foundation/Root.h"

namespace quorvel {

class TFileSearch : public TObject {
 public:
  // Receives the full path and the entry's search record.
  using TChangeFolderEvent = std::function<void(const std::string& FullPath, const TSearchRec& Info)>;

  // A folder path followed by one or more masks separated by ";" (only the first mask
  // carries the folder): "/data/rec/*.edf;*.rec". A "\" is read as "/".
  std::string SearchMask;
  // The attributes admitted by the search; every kind of entry, folders included.
  int32_t SearchAttr = faAnyFile;
  // Supplied by the caller (not owned); cleared at the start, then receives the full
  // path of every match.
  std::vector<std::string>* FilesFound = nullptr;
  bool RecurseSubDirs = true;
  // Set by the caller (a handler or a Cancel button) to end the search early.
  bool Stop = false;

  TChangeFolderEvent OnFileFind;
  TChangeFolderEvent OnChangeFolder;
  std::function<void(TObject* Sender)> OnFinish;

  bool Searching() const { return FSearching; }
  // Runs the search; nothing happens for an empty SearchMask.
  void Execute();

 private:
  void SearchFolder(const std::string& Folder, const std::string& Masks);
  bool FSearching = false;
  TMessagePumpThrottle FPump;
};

}  // namespace quorvel

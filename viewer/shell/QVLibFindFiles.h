// The simple recursive file search of the command line and of opening a group of files:
// every file under a start folder that matches a mask, with a wait window whose Cancel
// ends the search. The filtering search with sizes and dates is FindFiles.h.
#pragma once

#include <QPointer>
#include <string>
#include <vector>

#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmWait.h"

namespace quorvel::qvlib {

// GUI thread only. The search dispatches the GUI thread's messages between entries, so
// the wait window's Cancel is seen while it runs. Names that start with "." (files and
// folders) are not searched, and symbolic links to folders are never entered.
class TFindFiles {
 public:
  // Mask: one or more masks separated by ";" ("*.edf;*.rec"), Windows rules.
  TFindFiles(std::string StartFolder, std::string Mask);
  // Closes the wait window and enables the other windows again.
  ~TFindFiles();
  TFindFiles(const TFindFiles&) = delete;
  TFindFiles& operator=(const TFindFiles&) = delete;

  // On by default. Switching it off closes a wait window that is open.
  void SetShowWaitWindow(bool Value);
  bool ShowWaitWindow() const { return FShowWaitWindow; }

  // Searches the start folder and every sub-folder, appending the full names found. The
  // wait window ("Searching for files...") opens on the first search that wants it and
  // stays open, the other windows disabled, until it is switched off or this object goes.
  void Execute();

  // Appended in search order; a cancelled search keeps what it found.
  const std::vector<std::string>& FoundNames() const { return FFoundNames; }
  bool Cancelled() const { return FCancelled; }
  const std::string& StartFolder() const { return FStartFolder; }
  const std::string& Mask() const { return FMask; }
  // The wait window while one is open.
  TFrmWait* WaitWindow() const { return FWaitWindow.data(); }

 private:
  void CloseWaitWindow();

  std::string FStartFolder;
  std::string FMask;
  std::vector<std::string> FFoundNames;
  bool FCancelled = false;
  bool FShowWaitWindow = true;
  QPointer<TFrmWait> FWaitWindow;
  TWindowList FDisabledWindows;
};

}  // namespace quorvel::qvlib

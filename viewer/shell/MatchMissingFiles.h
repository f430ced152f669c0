// The shell's answer when a layout template names files that are not where the layout says:
// the files are proposed at their new places (from the open recordings, from one file the
// user picks, automatically from there) and the user confirms or completes the grid.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/DynamicArray.h"
#include "viewer/shell/FrmMatchFileName.h"

class QWidget;

namespace quorvel {

// What the matching needs of the main window. Every member may stay empty.
struct TMatchFilesContext {
  // The window that owns the wait window.
  QWidget* Owner = nullptr;
  // Locks the display's panels against interaction (true) and frees them again (false).
  std::function<void(bool Locked)> LockPanels;
  // Shows the grid modally and returns its modal result (mrOk, mrCancel); exec() by default.
  std::function<int32_t(TFrmMatchFileName& Dialog)> ShowModal;
  // Asks for the first file; TFrmMatchFirstFile by default.
  TFrmMatchFileName::TFirstFileChooser ChooseFirstFile;
};

// LayoutFiles are the files the layout names; OpenFiles (may be null) the recordings open
// now; ChosenFiles comes in as the proposal to start from when nothing is open, and gets
// one matched name per layout file (empty: none) when the matching succeeds. True when
// every file was matched at once or the user confirmed the grid with OK. GUI thread only.
bool MatchMissingFiles(const std::string& LayoutFileName, const TDynStringArray& LayoutFiles,
                       const TDynStringArray* OpenFiles, TDynStringArray& ChosenFiles,
                       const TMatchFilesContext& Context = {});

}  // namespace quorvel

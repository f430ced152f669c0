// The matching run: proposals, the wait window, the first file and the grid.
#include "viewer/shell/MatchMissingFiles.h"

#include <QPushButton>

#include "foundation/Prompter.h"
#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmWait.h"
#include "viewer/shell/DefaultAutoMatchFileNames.h"
#include "viewer/shell/FrmMatchFirstFile.h"

namespace quorvel {

namespace {

// Shows the wait window with the panels locked, and puts both back however the run ends.
class TMatchingWait {
 public:
  // Shows the window first and locks the panels second; the destructor undoes the two in reverse
  // order. An empty LockPanels skips the locking on both sides.
  TMatchingWait(QWidget* Owner, std::function<void(bool)> LockPanels) : FLockPanels(std::move(LockPanels)) {
    FWindow = new TFrmWait(Owner);
    FWindow->SetMessage(
        "Trying to automatically match files.\r\nThis can take a long time if the directories contain a lot of "
        "files.");
    FWindow->BtnCancel->hide();
    ShowFormDisablingOthers(FWindow, FDisabled);
    if (FLockPanels) FLockPanels(true);
  }
  ~TMatchingWait() {
    if (FLockPanels) FLockPanels(false);
    CloseFormEnablingOthers(FWindow, FDisabled);
  }
  TMatchingWait(const TMatchingWait&) = delete;
  TMatchingWait& operator=(const TMatchingWait&) = delete;

 private:
  std::function<void(bool)> FLockPanels;
  TFrmWait* FWindow;
  // Passed to the call that shows the window and again to the one that closes it, so it has to
  // live as long as the window is up.
  TWindowList FDisabled;
};

}  // namespace

bool MatchMissingFiles(const std::string& LayoutFileName, const TDynStringArray& LayoutFiles,
                       const TDynStringArray* OpenFiles, TDynStringArray& ChosenFiles,
                       const TMatchFilesContext& Context) {
  // Declared before Dialog because the callback below keeps a reference to it: locals are
  // destroyed in reverse order, so the matcher outlives the dialog.
  TDefaultAutoMatchFileNames AutoMatcher;
  AutoMatcher.MinPrefixLength = 2;
  TFrmMatchFileName Dialog(Context.Owner);
  Dialog.SetAutoMatch(true);
  Dialog.SetOnAutoMatch([&AutoMatcher](TFrmMatchFileName*, const TDynStringArray& Expected, TDynStringArray& Matched) {
    AutoMatcher.AutoMatch(Expected, Matched);
  });
  if (Context.ChooseFirstFile) Dialog.ChooseFirstFile = Context.ChooseFirstFile;
  Dialog.SetLayoutFileName(LayoutFileName);
  Dialog.SetExpectedFileNames(LayoutFiles);
  // Null and empty differ here: an empty list still goes to the matcher, and the names that came
  // in through ChosenFiles are then ignored as a proposal.
  if (OpenFiles != nullptr) {
    TDynStringArray Proposals;
    AutoMatcher.MatchWithOpenFiles(LayoutFiles, *OpenFiles, Proposals);
    Dialog.SetMatchedFileNames(Proposals);
  } else {
    Dialog.SetMatchedFileNames(ChosenFiles);
  }

  bool Success = false;
  {
    // The inner scope ends the wait before the result is copied out, while Dialog, declared
    // outside it, still holds the matched names.
    TMatchingWait Wait(Context.Owner, Context.LockPanels);
    const int32_t Answer = Dialog.FirstMatch();
    if (Answer == MatchFileNoMatch) {
      // The owner is disabled while the wait window shows, and with it this child window.
      Dialog.setEnabled(true);
      const int32_t Result = Context.ShowModal ? Context.ShowModal(Dialog) : Dialog.exec();
      Success = Result == mrOk;
    } else {
      // Without the grid only MatchFileChosen counts as success; a cancelled choice ends the run
      // here.
      Success = Answer == MatchFileChosen;
    }
  }
  // On failure ChosenFiles keeps what the caller passed in.
  if (Success) ChosenFiles = Dialog.MatchedFileNames();
  return Success;
}

}  // namespace quorvel

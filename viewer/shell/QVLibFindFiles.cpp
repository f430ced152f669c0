// The recursive search over the foundation's file search, with its wait window.
#include "viewer/shell/QVLibFindFiles.h"

#include <QPushButton>

#include "foundation/ExceptionGuard.h"
#include "foundation/FileSearch.h"
#include "foundation/Paths.h"

namespace quorvel::qvlib {

TFindFiles::TFindFiles(std::string StartFolder, std::string Mask)
    : FStartFolder(std::move(StartFolder)), FMask(std::move(Mask)) {}

TFindFiles::~TFindFiles() { CloseWaitWindow(); }

void TFindFiles::SetShowWaitWindow(bool Value) {
  FShowWaitWindow = Value;
  if (!Value) CloseWaitWindow();
}

void TFindFiles::CloseWaitWindow() {
  // Also when the window went by other hands, the other windows are enabled again.
  CloseFormEnablingOthers(FWaitWindow.data(), FDisabledWindows);
  FWaitWindow = nullptr;
  FDisabledWindows.clear();
}

void TFindFiles::Execute() {
  FCancelled = false;
  if (FShowWaitWindow && FWaitWindow.isNull()) {
    FWaitWindow = new TFrmWait();
    FWaitWindow->SetMessage("Searching for files...");
    FWaitWindow->SetAnimation(TCommonAVI::aviFindFile);
    ShowFormDisablingOthers(FWaitWindow, FDisabledWindows);
  }
  TFileSearch Search;
  std::vector<std::string> Found;
  Search.FilesFound = &Found;
  // Cancel stops the search as soon as the search lets the click through; a window that
  // was cancelled before is seen at the first folder.
  struct TConnection {
    QMetaObject::Connection Connection;
    ~TConnection() { QObject::disconnect(Connection); }
  } CancelClicked;
  if (!FWaitWindow.isNull()) {
    CancelClicked.Connection = QObject::connect(FWaitWindow->BtnCancel, &QPushButton::clicked, FWaitWindow.data(),
                                                Guarded("TFindFiles", "BtnCancelClick", [this, &Search] {
                                                  Search.Stop = true;
                                                  FCancelled = true;
                                                }));
  }
  Search.OnChangeFolder = [this, &Search](const std::string&, const TSearchRec&) {
    if (!FWaitWindow.isNull() && FWaitWindow->Cancelled()) {
      Search.Stop = true;
      FCancelled = true;
    }
  };
  Search.SearchMask = PathJoin(FStartFolder, FMask);
  Search.SearchAttr = faReadOnly | faArchive;
  Search.Execute();
  FFoundNames.insert(FFoundNames.end(), Found.begin(), Found.end());
}

}  // namespace quorvel::qvlib

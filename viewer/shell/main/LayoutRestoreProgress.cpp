// The progress window of a layout file's restore: shown after a second, cancellable.
#include "viewer/shell/main/LayoutRestoreProgress.h"

#include <chrono>

#include "foundation/MessagePump.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"

namespace quorvel {

double TLayoutRestoreProgress::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TLayoutRestoreProgress::TLayoutRestoreProgress(TQVEDFPanelXMLLayoutContainer& Container, const std::string& FileName,
                                               QWidget* Parent, TClock Clock)
    : FContainer(Container), FFileName(FileName), FParent(Parent), FClock(std::move(Clock)) {
  FStart = FClock();
  FContainer.OnRestoreProgress = [this](int64_t Done, int64_t Total) { return Step(Done, Total); };
}

TLayoutRestoreProgress::~TLayoutRestoreProgress() {
  FContainer.OnRestoreProgress = nullptr;
  if (FWindow != nullptr) CloseFormEnablingOthers(FWindow, FDisabled);
}

bool TLayoutRestoreProgress::Step(int64_t Done, int64_t Total) {
  const double Now = FClock();
  bool Due = Now - FLastPump >= PumpEverySeconds;
  if (FWindow == nullptr) {
    if (Now - FStart < ShowAfterSeconds) return true;
    FWindow = new TFrmProgress(FParent);
    FWindow->setWindowTitle("Opening layout");
    FWindow->SetCurrentStage("Restoring the time windows and their rows");
    FWindow->SetDescription(FFileName);
    ShowFormDisablingOthers(FWindow, FDisabled);
    Due = true;
  }
  if (Due) {
    FWindow->SetPosition(Total > 0 ? static_cast<int32_t>(Done * 100 / Total) : 100);
    FLastPump = Now;
    ProcessMessages();
  }
  return FWindow != nullptr && !FWindow->Cancelled();
}

}  // namespace quorvel

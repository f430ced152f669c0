// The progress window of long work: shown after a second, cancellable.
#include "viewer/shell/main/DelayedProgress.h"

#include <chrono>

#include "foundation/MessagePump.h"

namespace quorvel {

// Lets long work report its progress through Step, which creates the window only when a call comes
// at least a second after construction. Shorter work shows nothing. From then on Step updates the
// window and pumps messages at intervals, and the destructor closes it and enables the other
// windows again.
double TDelayedProgress::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TDelayedProgress::TDelayedProgress(std::string Caption, std::string Stage, std::string Description, QWidget* Parent,
                                   TClock Clock)
    : FCaption(std::move(Caption)),
      FStage(std::move(Stage)),
      FDescription(std::move(Description)),
      FParent(Parent),
      FClock(std::move(Clock)) {
  // Reads the member, because the parameter Clock has been moved from.
  FStart = FClock();
}

TDelayedProgress::~TDelayedProgress() {
  if (FWindow != nullptr) CloseFormEnablingOthers(FWindow, FDisabled);
}

bool TDelayedProgress::Step(int64_t Done, int64_t Total) {
  const double Now = FClock();
  bool Due = Now - FLastPump >= PumpEverySeconds;
  if (FWindow == nullptr) {
    if (Now - FStart < ShowAfterSeconds) return true;
    FWindow = new TFrmProgress(FParent);
    FWindow->setWindowTitle(QString::fromStdString(FCaption));
    FWindow->SetCurrentStage(FStage);
    FWindow->SetDescription(FDescription);
    ShowFormDisablingOthers(FWindow, FDisabled);
    // Forces an update and a pump at once, so the new window does not wait for the interval.
    Due = true;
  }
  if (Due) {
    FWindow->SetPosition(Total > 0 ? static_cast<int32_t>(Done * 100 / Total) : 100);
    FLastPump = Now;
    ProcessMessages();
  }
  // The pump may run code that destroys the window; the QPointer is then null, which counts as
  // cancelled.
  return FWindow != nullptr && !FWindow->Cancelled();
}

}  // namespace quorvel

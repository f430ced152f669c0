// The progress window of a report's preparation: shown after a second, cancellable.
#include "platform/report/ReportPrepareProgress.h"

#include <QApplication>

#include <chrono>

#include "foundation/MessagePump.h"
#include "platform/report/ReportQtMeasurer.h"
#include "report/engine/ReportEngine.h"

namespace quorvel {

// Shows how far a report preparation has come and lets the user stop it. PrepareReportWithProgress
// hands Step to the report engine as its callback; Step opens the window late, refreshes it at
// intervals and answers whether to go on. The clock read in the constructor starts the delay
// before the window appears, and the destructor closes a window that was opened.
double TReportPrepareProgress::SteadySeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

TReportPrepareProgress::TReportPrepareProgress(const std::string& Description, QWidget* Parent, TClock Clock)
    : FDescription(Description), FParent(Parent), FClock(std::move(Clock)) {
  FStart = FClock();
}

TReportPrepareProgress::~TReportPrepareProgress() {
  if (FWindow != nullptr) CloseFormEnablingOthers(FWindow, FDisabled);
}

bool TReportPrepareProgress::Step(int64_t Done, int64_t Total) {
  if (FCancelled) return false;
  const double Now = FClock();
  bool Due = Now - FLastPump >= PumpEverySeconds;
  if (FWindow == nullptr) {
    if (Now - FStart < ShowAfterSeconds) return true;
    // A program without widgets (edf-inspect --report) prepares without a window: it is stopped as a whole.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return true;
    FWindow = new TFrmProgress(FParent);
    FWindow->setWindowTitle("Preparing report");
    FWindow->SetCurrentStage("Preparing the pages of the report");
    FWindow->SetDescription(FDescription);
    ShowFormDisablingOthers(FWindow, FDisabled);
    Due = true;
  }
  if (Due) {
    // The product is taken in 64 bits before the division, so 30 of 120 gives 25. A Total of zero
    // shows 0 instead of dividing by it.
    FWindow->SetPosition(Total > 0 ? static_cast<int32_t>(Done * 100 / Total) : 0);
    FLastPump = Now;
    ProcessMessages();
  }
  // A window destroyed while the messages ran leaves the QPointer null, which counts as a cancel.
  // The flag stays set, so later calls return false at once.
  FCancelled = FWindow == nullptr || FWindow->Cancelled();
  return !FCancelled;
}

bool PrepareReportWithProgress(TReport& Report, TPreparedReport& Prepared, std::string& Error, QWidget* Parent,
                               const TReportPrepareProgress::TClock& Clock) {
  TQtReportMeasurer Measurer;
  TReportPrepareProgress Progress(Report.FileName(), Parent, Clock);
  return PrepareReport(Report, Measurer, Prepared, Error, MaxPreparedItems,
                       [&Progress](int64_t Done, int64_t Total) { return Progress.Step(Done, Total); });
}

}  // namespace quorvel

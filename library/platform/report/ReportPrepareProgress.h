// The progress window of a report being prepared: it appears once the preparation has run for a second, shows
// how much of the rows and pages is done, and its Cancel button stops the preparation.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmProgress.h"
#include "report/engine/PreparedReport.h"
#include "report/model/Report.h"

class QWidget;

namespace quorvel {

// While the window is shown the other windows take no input, and the messages are let through (the injected
// pump) at most every 50 ms, so that Cancel can be pressed. GUI thread only. Without a QApplication (a program
// with no widgets) no window is shown and the preparation runs to its end.
class TReportPrepareProgress {
 public:
  // Seconds on a steady clock; tests give their own.
  using TClock = std::function<double()>;
  static double SteadySeconds();

  // Description: what is prepared (the template's file name).
  TReportPrepareProgress(const std::string& Description, QWidget* Parent, TClock Clock = SteadySeconds);
  ~TReportPrepareProgress();
  TReportPrepareProgress(const TReportPrepareProgress&) = delete;
  TReportPrepareProgress& operator=(const TReportPrepareProgress&) = delete;

  // Done of Total steps: false when the user cancelled.
  bool Step(int64_t Done, int64_t Total);
  bool Cancelled() const { return FCancelled; }
  // The window, once shown; null before.
  TFrmProgress* Window() const { return FWindow; }

  static constexpr double ShowAfterSeconds = 1.0;
  static constexpr double PumpEverySeconds = 0.05;

 private:
  std::string FDescription;
  QWidget* FParent;
  TClock FClock;
  double FStart = 0;
  double FLastPump = 0;
  bool FCancelled = false;
  QPointer<TFrmProgress> FWindow;
  TWindowList FDisabled;
};

// Prepares Report with the program's text measurer under a progress window (Parent: its owner, Clock: as above).
// False with Error as PrepareReport gives it, ReportPreparationCancelled when the user cancelled.
bool PrepareReportWithProgress(TReport& Report, TPreparedReport& Prepared, std::string& Error, QWidget* Parent,
                               const TReportPrepareProgress::TClock& Clock = TReportPrepareProgress::SteadySeconds);

}  // namespace quorvel

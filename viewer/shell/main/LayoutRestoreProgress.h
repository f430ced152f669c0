// The progress window of a layout file being restored: it appears once the restore has run
// for a second, shows how many windows and rows are done, and its Cancel button stops the
// restore (the screen is then put back as it was).
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmProgress.h"

class QWidget;

namespace quorvel {

class TQVEDFPanelXMLLayoutContainer;

// Hooks itself into the container's OnRestoreProgress for its lifetime. While the window is
// shown the other windows take no input, and the messages are let through (the injected
// pump) at most every 50 ms, so that Cancel can be pressed. GUI thread only.
class TLayoutRestoreProgress {
 public:
  // Seconds on a steady clock; tests give their own.
  using TClock = std::function<double()>;
  static double SteadySeconds();

  TLayoutRestoreProgress(TQVEDFPanelXMLLayoutContainer& Container, const std::string& FileName, QWidget* Parent,
                         TClock Clock = SteadySeconds);
  ~TLayoutRestoreProgress();
  TLayoutRestoreProgress(const TLayoutRestoreProgress&) = delete;
  TLayoutRestoreProgress& operator=(const TLayoutRestoreProgress&) = delete;

  // Done of Total items restored: false when the user cancelled.
  bool Step(int64_t Done, int64_t Total);
  // The window, once shown; null before.
  TFrmProgress* Window() const { return FWindow; }

  static constexpr double ShowAfterSeconds = 1.0;
  static constexpr double PumpEverySeconds = 0.05;

 private:
  TQVEDFPanelXMLLayoutContainer& FContainer;
  std::string FFileName;
  QWidget* FParent;
  TClock FClock;
  double FStart = 0;
  double FLastPump = 0;
  QPointer<TFrmProgress> FWindow;
  TWindowList FDisabled;
};

}  // namespace quorvel

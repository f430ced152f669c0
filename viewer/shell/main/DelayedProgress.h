// The progress window of long work on the GUI thread: it appears once the work has run for a
// second, shows the part done, and its Cancel button stops the work.
#pragma once

#include <QPointer>

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/gui/forms/FormDisabling.h"
#include "foundation/gui/forms/FrmProgress.h"

class QWidget;

namespace quorvel {

// While the window is shown the other windows take no input, and the messages are let
// through (the injected pump) at most every 50 ms, so that Cancel can be pressed. GUI
// thread only.
class TDelayedProgress {
 public:
  // Seconds on a steady clock; tests give their own.
  using TClock = std::function<double()>;
  static double SteadySeconds();

  // The window's caption, the stage it names and the description below (UTF-8).
  TDelayedProgress(std::string Caption, std::string Stage, std::string Description, QWidget* Parent,
                   TClock Clock = SteadySeconds);
  ~TDelayedProgress();
  TDelayedProgress(const TDelayedProgress&) = delete;
  TDelayedProgress& operator=(const TDelayedProgress&) = delete;

  // Done of Total items: false when the user cancelled.
  bool Step(int64_t Done, int64_t Total);
  // The window, once shown; null before.
  TFrmProgress* Window() const { return FWindow; }

  static constexpr double ShowAfterSeconds = 1.0;
  static constexpr double PumpEverySeconds = 0.05;

 private:
  std::string FCaption;
  std::string FStage;
  std::string FDescription;
  QWidget* FParent;
  TClock FClock;
  double FStart = 0;
  double FLastPump = 0;
  QPointer<TFrmProgress> FWindow;
  TWindowList FDisabled;
};

}  // namespace quorvel

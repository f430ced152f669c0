// The progress window of a layout file being restored: it appears once the restore has run
// for a second, shows how many windows and rows are done, and its Cancel button stops the
// restore (the screen is then put back as it was).
#pragma once

#include <cstdint>
#include <string>

#include "viewer/shell/main/DelayedProgress.h"

class QWidget;

namespace quorvel {

class TQVEDFPanelXMLLayoutContainer;

// Hooks itself into the container's OnRestoreProgress for its lifetime (a TDelayedProgress
// window). GUI thread only.
class TLayoutRestoreProgress {
 public:
  using TClock = TDelayedProgress::TClock;
  static double SteadySeconds() { return TDelayedProgress::SteadySeconds(); }

  TLayoutRestoreProgress(TQVEDFPanelXMLLayoutContainer& Container, const std::string& FileName, QWidget* Parent,
                         TClock Clock = SteadySeconds);
  ~TLayoutRestoreProgress();
  TLayoutRestoreProgress(const TLayoutRestoreProgress&) = delete;
  TLayoutRestoreProgress& operator=(const TLayoutRestoreProgress&) = delete;

  // Done of Total items restored: false when the user cancelled.
  bool Step(int64_t Done, int64_t Total) { return FProgress.Step(Done, Total); }
  // The window, once shown; null before.
  TFrmProgress* Window() const { return FProgress.Window(); }

  static constexpr double ShowAfterSeconds = TDelayedProgress::ShowAfterSeconds;
  static constexpr double PumpEverySeconds = TDelayedProgress::PumpEverySeconds;

 private:
  TQVEDFPanelXMLLayoutContainer& FContainer;
  TDelayedProgress FProgress;
};

}  // namespace quorvel

// The display demo's panels over the demo night: the time navigator with a marked period
// and the coverage of a video, and the screen-time dialog filled for that night.
#pragma once

#include <QLabel>
#include <QWidget>

#include <memory>

#include "foundation/HPDateTime.h"
#include "viewer/display/controls/QVUnicodeHintWindow.h"
#include "viewer/display/dialogs/FormEditScreenTime.h"
#include "viewer/display/panels/QVTimeNavigatorPanel.h"

namespace quorvel::demo {

// The demo night's span: it starts on 14 March 2024 at 22:30 and runs as long as the demo-data
// tool's night.
IHPDateTime DemoNightStart();
IHPDateTime DemoNightEnd();

// The navigator over the demo night, the period 01:00 to 01:30 marked and a video from lights
// off to lights on; below it a line that follows the period as it is dragged.
class TNavigatorDemoWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit TNavigatorDemoWindow(QWidget* Parent = nullptr);
  TQVTimeNavigatorPanel* Navigator() const { return FNavigator; }
  QLabel* PeriodLabel() const { return FPeriod; }

 private:
  TQVTimeNavigatorPanel* FNavigator;
  QLabel* FPeriod;
};

// Shows the application hint of the navigator's period below its middle, and a hint window of
// coloured, tab-aligned lines below it (returned; the caller owns it). Hints stay until
// closed.
std::unique_ptr<TQVUnicodeHintWindow> ShowHintSamples(TNavigatorDemoWindow& Window);

// The screen-time dialog for the demo night's range and the marked period (not shown).
std::unique_ptr<TFormEditScreenTime> MakeScreenTimeDemo();

}  // namespace quorvel::demo

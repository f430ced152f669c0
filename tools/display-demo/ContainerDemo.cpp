// The display demo's panel container.
#include "tools/display-demo/ContainerDemo.h"

#include <QTimer>
#include <QVBoxLayout>

#include <vector>

#include "foundation/ExceptionGuard.h"

namespace quorvel::demo {

namespace {

constexpr TDateTime Night = 45000;

// Seconds may run past 24 hours to reach the next morning: 30 * 3600 stands for 06:00 on the day
// after Night.
IHPDateTime At(long double Seconds) { return THPDateTime::CreateDateSeconds(Night, Seconds); }

}  // namespace

void TDemoPanelContainer::GetTimeWindowCaption(int32_t W, std::string& Text) {
  Text = "Time window " + std::to_string(W + 1);
}

void TDemoPanelContainer::RemovePane(int32_t W, int32_t R) { RemoveSignal(W, R); }

// Feeds the drag handler a point Offset below the panel's bottom edge: with a height of 500 and an
// offset of 40, y is 540. No release follows, so the drag stays in progress for a look.
void TDemoPanelContainer::ShowEdgeDrag(int32_t W, int32_t Offset) {
  TQVCustomFilePanel* Panel = GetFilePanel(W);
  PanelEdgeDragMove(Panel, acBottomEdge, 10, Panel->height() + Offset);
}

std::unique_ptr<QWidget> MakeContainerDemo(const std::string& Variant) {
  auto Window = std::make_unique<QWidget>();
  auto* Layout = new QVBoxLayout(Window.get());
  Layout->setContentsMargins(0, 0, 0, 0);
  auto* Container = new TDemoPanelContainer;
  Container->setObjectName("PanelContainer");
  Container->SetParent(Window.get());
  Layout->addWidget(Container);
  Window->resize(1400, 860);
  // Lays the container out at once, since the window is not yet shown and the steps below would
  // otherwise meet sizes not yet computed.
  Layout->activate();

  Container->NewTimeWindow(true);
  Container->NewTimeWindow(true);
  // One list for each of the windows 0 to 2; the loop indexes both alike, so they must change
  // together.
  const std::vector<std::vector<const char*>> Labels = {
      {"EEG C3-A2", "EEG C4-A1", "EOG left"}, {"Flow", "Thorax", "Abdomen", "SpO2"}, {"Hypnogram"}};
  for (int32_t W = 0; W < 3; ++W) {
    TQVCustomSignalCalibrationPanel* Column = Container->GetCalibrationPanel(W);
    for (const char* Label : Labels[static_cast<size_t>(W)]) {
      TQVCustomCalibration* Row = Column->GetCalibration(Column->AddCalibration());
      Row->SetLabel(Label);
      Row->SetUnit("uV");
      Row->SetRange(100, -100);
      Row->SetHeight(50);
    }
    TQVCustomFilePanel* Page = Container->GetFilePanel(W);
    // No recording is behind the pages, so the night's limits, 22:00 to 06:00, are given by hand,
    // here and to the navigator below.
    Page->SetFirstStartTime(At(22 * 3600));
    Page->SetLastEndTime(At(30 * 3600));
    static_cast<TCustomDrawPanel*>(Page)->SetCaption("");
  }
  Container->Navigator()->SetFirstStartTime(At(22 * 3600));
  Container->Navigator()->SetLastEndTime(At(30 * 3600));
  Container->SetDisplayedPatientID("Demo patient");
  Container->SetShowRangeInSignalPane(true);
  Container->SetTimeSynchronisationMode(0);
  Container->SetTimeWindowPeriod(0, At(23 * 3600), At(23 * 3600 + 30));
  Container->SetTimeWindowPeriod(2, At(22 * 3600), At(30 * 3600));
  Container->SetActiveTimeWindow(1);
  Container->SetTimeWindowPeriod(1, At(25 * 3600), At(25 * 3600 + 20 * 60));
  // With 22 percent here and 18 for the last window, 60 remain for the middle one.
  Container->SetTimeWindowHeightPercent(0, 22);
  Container->SetTimeWindowHeightPercent(2, 18);
  Container->RebuildAllCalibrationLines();

  if (Variant == "drag") {
    // The delay gives the caller time to show the window. Container is the timer's context object,
    // so nothing runs if it is destroyed first.
    QTimer::singleShot(300, Container,
                       Guarded("ContainerDemo", "EdgeDrag", [Container] { Container->ShowEdgeDrag(0, 40); }));
  } else if (Variant == "menu") {
    // Delayed too, as the menu's place is computed from the column's position on the screen.
    QTimer::singleShot(300, Container, Guarded("ContainerDemo", "Menu", [Container] {
                         TQVCustomSignalCalibrationPanel* Column = Container->GetCalibrationPanel(2);
                         Container->ShowPopupMenu(Column, acBelowRows, Column->mapToGlobal(QPoint(40, 70)));
                       }));
  }
  return Window;
}

}  // namespace quorvel::demo

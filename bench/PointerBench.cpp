// A mouse move over the EDF screen against one redraw of the page it moves over: a window of
// the whole night (8 hours) with 20 rows of signals, one of which also shows 10,000
// annotations. A move finds the drawn source under the pointer, highlights its row's label
// and builds the hint text (the annotation table over the annotations, the row's value over
// a trace); the redraw draws the page again from the panel signals' buffers. Target: a move
// costs at most a tenth of the redraw.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchScreens.h"
#include "BenchSupport.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"

namespace quorvel {
namespace {

constexpr int Signals = 20;
constexpr int Rate = 10;
constexpr int Hours = 8;
constexpr int Annotations = 10000;

// A shown, active screen of 1600 x 1000 with the whole night read and drawn.
class TScreen : public bench::TBenchContainer {
 public:
  TScreen() : TBenchContainer(bench::WriteSineNight("night.edf", Signals, Rate, Hours, 3.1, Annotations), 1600, 1000) {
    Host->activateWindow();
    QApplication::processEvents();
    AddSignalRows(Signals);
    Notes = C->AddSignal(0, "0:(+" + std::to_string(Signals) + ")", Signals / 2, 0);
    C->SetActiveTimeWindow(0);
    Show(Files.GetStartTime(), Files.GetEndTime());
    C->UndoRedoList().Clear();
  }

  TEDFSourceDataToScreenSignalLink* Notes = nullptr;
};

// Made at the first benchmark, gone before the application object.
std::unique_ptr<TScreen>& ScreenHolder() {
  static std::unique_ptr<TScreen> S;
  return S;
}

TScreen& Screen() {
  if (!ScreenHolder()) ScreenHolder() = std::make_unique<TScreen>();
  return *ScreenHolder();
}

// Moves over a row, alternating between two columns so that every move finds a new place.
void Move(benchmark::State& State, bool OverAnnotations) {
  TScreen& S = Screen();
  int32_t Y = 0;
  if (OverAnnotations) {
    auto* Bars = dynamic_cast<TCustomBufferedAnnotationSignal*>(S.Notes->GetPanelSignal());
    TRect R{0, 0, -1, -1};
    if (Bars != nullptr && Bars->Count() > 0) Bars->GetItemRect(Bars->Count() / 2, R);
    Y = (R.Top + R.Bottom) / 2;
  } else {
    Y = S.C->GetCalibrationLinks(0)->GetItem(3)->GetSource(0)->GetPanelSignal()->ValueToY(0);
  }
  int32_t X = 700;
  size_t Length = 0;
  for (auto _ : State) {
    bool Redraw = true;
    X = X == 700 ? 901 : 700;
    S.C->PanelMouseMove(&S.Page(), 0, Redraw, acSignalArea, X, Y);
    Length += S.C->PendingHint().size();
  }
  benchmark::DoNotOptimize(Length);
  State.counters["hint"] = static_cast<double>(S.C->PendingHint().size());
}

void BM_MouseMoveOverAnnotations(benchmark::State& State) { Move(State, true); }
BENCHMARK(BM_MouseMoveOverAnnotations)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_MouseMoveOverTrace(benchmark::State& State) { Move(State, false); }
BENCHMARK(BM_MouseMoveOverTrace)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

void BM_RedrawFromBuffers(benchmark::State& State) {
  TScreen& S = Screen();
  for (auto _ : State) {
    S.Page().FreeSnapshot();
    S.Page().Repaint();
  }
}
BENCHMARK(BM_RedrawFromBuffers)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv,
                                                                    [] { quorvel::ScreenHolder().reset(); });
}

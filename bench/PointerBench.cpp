// A mouse move over the EDF screen against one redraw of the page it moves over: a window of
// the whole night (8 hours) with 20 rows of signals, one of which also shows 10,000
// annotations. A move finds the drawn source under the pointer, highlights its row's label
// and builds the hint text (the annotation table over the annotations, the row's value over
// a trace); the redraw draws the page again from the panel signals' buffers. Target: a move
// costs at most a tenth of the redraw.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <unistd.h>

#include "edf-builder/EdfBuilder.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"

namespace quorvel {
namespace {

namespace tb = quorvel::testsupport;

constexpr int Signals = 20;
constexpr int Rate = 10;
constexpr int Hours = 8;
constexpr int Annotations = 10000;

// The night, written once per run.
class TNight {
 public:
  TNight() {
    Folder = std::filesystem::temp_directory_path() / ("quorvel-pointer-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Folder);
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22).RecordDuration(1).Records(int64_t{Hours} * 3600);
    for (int S = 0; S < Signals; ++S)
      B.AddSignal(tb::EdfSignal("S" + std::to_string(S))
                      .Dimension("uV")
                      .Physical(-200, 200)
                      .SamplesPerRecord(Rate)
                      .Values([S](double T) { return 150 * std::sin(0.9 * T + S) + 30 * std::sin(3.1 * T); }));
    B.AddAnnotationSignal();
    const double Step = Hours * 3600.0 / Annotations;
    for (int I = 0; I < Annotations; ++I)
      B.Annotate(I * Step, I % 3 == 0 ? "Arousal" : (I % 3 == 1 ? "Obstructive apnea" : "Limb movement"), 1.5);
    Path = (Folder / "night.edf").string();
    B.WriteTo(Path);
  }
  ~TNight() {
    std::error_code Error;
    std::filesystem::remove_all(Folder, Error);
  }
  TNight(const TNight&) = delete;
  TNight& operator=(const TNight&) = delete;

  std::filesystem::path Folder;
  std::string Path;
};

// A shown, active screen of 1600 x 1000 with the whole night read and drawn.
class TScreen {
 public:
  TScreen() {
    Files.Add(Night.Path, false, true, false);
    Host->resize(1600, 1000);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 1600, 1000);
    C->SetFilesList(&Files);
    Host->show();
    Host->activateWindow();
    QApplication::processEvents();
    for (int S = 0; S < Signals; ++S) C->AddSignal(0, "0:(+" + std::to_string(S) + ")", -1, 0);
    Notes = C->AddSignal(0, "0:(+" + std::to_string(Signals) + ")", Signals / 2, 0);
    C->SetActiveTimeWindow(0);
    C->SetWindowPeriodNoSync(0, Files.GetStartTime(), Files.GetEndTime());
    Page().SetReloadRequired(true);
    Page().Repaint();
    C->UndoRedoList().Clear();
  }
  ~TScreen() {
    Host.reset();
    Files.Clear();
  }
  TScreen(const TScreen&) = delete;
  TScreen& operator=(const TScreen&) = delete;

  TQVCustomFilePanel& Page() const { return *C->GetFilePanel(0); }

  TNight Night;
  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TQVEDFPanelContainer* C = new TQVEDFPanelContainer;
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
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int QtArgc = 1;
  QApplication App(QtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  quorvel::ScreenHolder().reset();
  benchmark::Shutdown();
  return 0;
}

// Undo steps hold the whole screen as layout text: taking one (CreateUndoItem through the
// history's AddState) and restoring one on a screen of 3 windows and 60 rows over a
// generated recording. The step is taken before every user action, paging included, so it
// should stay under a tenth of the 20-ms page repeat (2 ms).
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "edf-builder/EdfBuilder.h"
#include "foundation/ErrorMessage.h"
#include "recording/files/EDFFilesList.h"
#include "testkit/TempFolder.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"

namespace quorvel {
namespace {

namespace tb = quorvel::testsupport;

// A shown container of 1200 x 900 with 3 windows of 20 rows each (16 signal rows and 4
// annotation rows) over one recording of 20 signals.
class TBenchScreen {
 public:
  TBenchScreen() {
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22).RecordDuration(1).Records(600);
    for (int S = 0; S < 20; ++S)
      B.AddSignal(tb::EdfSignal("S" + std::to_string(S))
                      .Dimension("uV")
                      .Physical(-100, 100)
                      .SamplesPerRecord(4)
                      .Values([S](double T) { return 50 * std::sin(T + S); }));
    B.AddAnnotationSignal();
    B.Annotate(30, "Sleep stage 2", 30);
    const std::string Name = FFolder / "night.edf";
    B.WriteTo(Name);
    Files.Add(Name, false, true, false);
    Host->resize(1200, 900);
    C->SetParent(Host.get());
    C->setGeometry(0, 0, 1200, 900);
    C->SetFilesList(&Files);
    Host->show();
    QApplication::processEvents();
    while (C->GetTimeWindowCount() < 3) C->NewTimeWindow(true);
    for (int32_t W = 0; W < 3; ++W)
      for (int32_t R = 0; R < 20; ++R) C->AddSignal(W, R < 16 ? "0:(+" + std::to_string(R) + ")" : "0:(+20)", -1, 0);
    C->UndoRedoList().Clear();
  }
  ~TBenchScreen() {
    Host.reset();
    Files.Clear();
  }
  TBenchScreen(const TBenchScreen&) = delete;
  TBenchScreen& operator=(const TBenchScreen&) = delete;

  TEDFFilesList Files;
  std::unique_ptr<QWidget> Host = std::make_unique<QWidget>();
  TQVEDFPanelXMLLayoutContainer* C = new TQVEDFPanelXMLLayoutContainer;

 private:
  testsupport::TTempFolder FFolder;
};

void BM_TakeUndoStep(benchmark::State& State) {
  TBenchScreen Screen;
  for (auto _ : State) {
    Screen.C->UndoRedoList().AddState("Page forward", true, 0);
    benchmark::DoNotOptimize(Screen.C->UndoRedoList().Count());
  }
}
BENCHMARK(BM_TakeUndoStep)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_RestoreUndoStep(benchmark::State& State) {
  TBenchScreen Screen;
  const std::string Text = Screen.C->GetLayoutText(true);
  for (auto _ : State) {
    TErrorMessage Errors;
    if (!Screen.C->RestoreLayoutText(Text, Errors)) State.SkipWithError(Errors.GetText().c_str());
  }
}
BENCHMARK(BM_RestoreUndoStep)->Repetitions(5)->Iterations(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  int QtArgc = 1;
  QApplication App(QtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

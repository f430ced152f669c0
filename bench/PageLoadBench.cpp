// Loading a page of the EDF screen against reading the same samples bare: a 30-s page of 20
// signals at 256 Hz and an 8-hour page of the same 20 signals, each read once through the
// screen's loader (every block handed to the panel signals' engines, the flushes and the
// pump at most every 10 ms) and once through a combination array of the same 20 signals
// that only reads. Target: a load at most 1.5 times its bare read. Also 100 page-forwards
// of the active window, each with its undo step and its load, and the 30-s page drawn
// again without reading (what drawing alone costs).
#include <QApplication>

#include <benchmark/benchmark.h>

#include <string>

#include "BenchScreens.h"
#include "BenchSupport.h"
#include "foundation/DateTime.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignal.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "viewer/display/panels/QVEDFFilePanel.h"

namespace quorvel {
namespace {

constexpr int Signals = 20;
constexpr int Rate = 256;
constexpr int Hours = 8;

IHPDateTime At(long double Seconds) {
  return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), 22 * 3600 + Seconds);
}

// One recording of 8 hours, 20 signals at 256 Hz in records of 1 s (about 295 MB), written
// once per run.
const std::string& Night() {
  static const std::string Path = bench::WriteSineNight("night.edf", Signals, Rate, Hours, 31);
  return Path;
}

// A shown screen of 1600 x 1000, one window of the 20 signals.
class TScreen : public bench::TBenchContainer {
 public:
  TScreen() : TBenchContainer(Night(), 1600, 1000) { AddSignalRows(Signals); }

  void Load(long double Seconds) { Show(At(0), At(Seconds)); }
};

// The same samples read through a combination array, nothing drawn.
void BareRead(TEDFFilesList& Files, long double Seconds) {
  TEDFCombiSignalArray Array;
  Array.SetFilesList(&Files);
  for (int S = 0; S < Signals; ++S) Array.AddDefinition("0:(+" + std::to_string(S) + ")");
  Array.SetTimeWindow(At(0), At(Seconds));
  double Sum = 0;
  Array.ApplyTimeWindow();
  while (Array.ReadNext())
    for (int S = 0; S < Signals; ++S) {
      const auto& Signal = Array.SamplesSignal(S);
      for (int64_t I = 0; I < Signal.SampleCount(); ++I) Sum += Signal.Samples()[static_cast<size_t>(I)];
    }
  benchmark::DoNotOptimize(Sum);
}

void BM_Load30s(benchmark::State& State) {
  TScreen Screen;
  for (auto _ : State) Screen.Load(30);
}
BENCHMARK(BM_Load30s)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

// The floor of a load's drawing: the same page drawn again from what the panel signals
// hold, nothing read (background, time bar, every trace, value labels).
void BM_Redraw30s(benchmark::State& State) {
  TScreen Screen;
  Screen.Load(30);
  for (auto _ : State) Screen.Page().Repaint();
}
BENCHMARK(BM_Redraw30s)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_BareRead30s(benchmark::State& State) {
  TEDFFilesList Files;
  Files.Add(Night(), false, true, false);
  for (auto _ : State) BareRead(Files, 30);
  Files.Clear();
}
BENCHMARK(BM_BareRead30s)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_Load8h(benchmark::State& State) {
  TScreen Screen;
  for (auto _ : State) Screen.Load(Hours * 3600);
}
BENCHMARK(BM_Load8h)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_BareRead8h(benchmark::State& State) {
  TEDFFilesList Files;
  Files.Add(Night(), false, true, false);
  for (auto _ : State) BareRead(Files, Hours * 3600);
  Files.Clear();
}
BENCHMARK(BM_BareRead8h)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

void BM_100PageForwards(benchmark::State& State) {
  TScreen Screen;
  Screen.Load(30);
  Screen.C->SetActiveTimeWindow(0);
  for (auto _ : State) {
    Screen.C->SetWindowPeriodNoSync(0, At(0), At(30));
    for (int I = 0; I < 100; ++I) Screen.C->PageForward(1);
    benchmark::DoNotOptimize(Screen.C->UndoRedoList().Count());
  }
}
BENCHMARK(BM_100PageForwards)->Repetitions(3)->Iterations(1)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }

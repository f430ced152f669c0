// Undo steps hold the whole screen as layout text: taking one (CreateUndoItem through the
// history's AddState) and restoring one on a screen of 3 windows and 60 rows over a
// generated recording. The step is taken before every user action, paging included, so it
// should stay under a tenth of the 20-ms page repeat (2 ms). Reading layout files of many
// windows, or of many rows in one window, should cost the same per window or row at any size;
// the window reads also report the process's peak resident memory while they run. A row whose
// combination adds one signal many times (outside input of any length) should cost the same
// per term from 1,000 to 100,000 terms, reading the layout and drawing its page.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchScreens.h"
#include "BenchSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/ErrorMessage.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"

namespace quorvel {
namespace {

namespace tb = quorvel::testsupport;

// One recording of 20 signals with an annotation signal, written once into the program's
// temporary folder.
const std::string& Recording() {
  static const std::string Name = [] {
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
    std::string Path = bench::BenchFolder() / "night.edf";
    B.WriteTo(Path);
    return Path;
  }();
  return Name;
}

// A shown container of 1200 x 900 with 3 windows of 20 rows each (16 signal rows and 4
// annotation rows) over the recording.
class TBenchScreen : public bench::TBenchContainer {
 public:
  TBenchScreen() : TBenchContainer(Recording(), 1200, 900) {
    while (C->GetTimeWindowCount() < 3) C->NewTimeWindow(true);
    for (int32_t W = 0; W < 3; ++W)
      for (int32_t R = 0; R < 20; ++R) C->AddSignal(W, R < 16 ? "0:(+" + std::to_string(R) + ")" : "0:(+20)", -1, 0);
    C->UndoRedoList().Clear();
  }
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

// A layout file of Windows time windows of two rows each (a signal and the annotations) over
// the recording, written once per size.
std::string WindowsLayout(int64_t Windows) {
  std::string Text = "<Quorvel_Layout><OpenFileList><File><FileName>" + Recording() +
                     "</FileName></File></OpenFileList><TimeWindowList>";
  for (int64_t W = 0; W < Windows; ++W)
    Text += "<TimeWindow><Duration>30</Duration><SignalList><Signal><Combination>0:(+" + std::to_string(W % 20) +
            ")</Combination></Signal><Signal><Combination>0:(+20)</Combination></Signal></SignalList></TimeWindow>";
  Text += "</TimeWindowList></Quorvel_Layout>";
  std::string Path = bench::BenchFolder() / ("windows-" + std::to_string(Windows) + ".xml");
  std::ofstream(Path, std::ios::binary) << Text;
  return Path;
}

// A layout file of one time window of Rows signal rows over the recording.
std::string RowsLayout(int64_t Rows) {
  std::string Text = "<Quorvel_Layout><OpenFileList><File><FileName>" + Recording() +
                     "</FileName></File></OpenFileList><TimeWindowList><TimeWindow><Duration>30</Duration><SignalList>";
  for (int64_t R = 0; R < Rows; ++R)
    Text += "<Signal><Combination>0:(+" + std::to_string(R % 20) + ")</Combination></Signal>";
  Text += "</SignalList></TimeWindow></TimeWindowList></Quorvel_Layout>";
  std::string Path = bench::BenchFolder() / ("rows-" + std::to_string(Rows) + ".xml");
  std::ofstream(Path, std::ios::binary) << Text;
  return Path;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM"); 0 when it cannot be read.
double StatusKiB(const std::string& Field) {
  std::ifstream Status("/proc/self/status");
  std::string Line;
  while (std::getline(Status, Line))
    if (Line.rfind(Field + ":", 0) == 0) {
      std::istringstream Value(Line.substr(Field.size() + 1));
      double KiB = 0;
      Value >> KiB;
      return KiB;
    }
  return 0;
}

// Starts a new peak of resident memory at the present size (VmHWM); false where the kernel
// does not let the process reset it, and the peak then counts from the program's start.
bool ResetPeakResident() {
  std::ofstream ClearRefs("/proc/self/clear_refs");
  ClearRefs << "5";
  ClearRefs.flush();
  return ClearRefs.good();
}

// Reading a layout file of 10, 100 and 1000 windows: the time per window (the counter) should
// stay flat, within a factor of 2 from the smallest layout to the largest. peak_MB is the
// process's peak resident memory over both reads (the screen of 3 windows replaced, then the
// layout read over itself), extra_MB that peak above the resident memory before them.
void BM_ReadLayoutOfWindows(benchmark::State& State) {
  const std::string Path = WindowsLayout(State.range(0));
  TBenchScreen Screen;
  const bool PeakReset = ResetPeakResident();
  const double BeforeKiB = StatusKiB("VmRSS");
  // Once untimed: the first restore also measures the fonts and fills the record caches.
  TErrorMessage First;
  Screen.C->ReadLayoutFromFile(Path, First);
  for (auto _ : State) {
    TErrorMessage Errors;
    if (!Screen.C->ReadLayoutFromFile(Path, Errors)) State.SkipWithError(Errors.GetText().c_str());
  }
  State.counters["per_window"] = benchmark::Counter(
      static_cast<double>(State.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  const double PeakKiB = StatusKiB("VmHWM");
  State.counters["peak_MB"] = PeakKiB / 1024;
  if (PeakReset) State.counters["extra_MB"] = (PeakKiB - BeforeKiB) / 1024;
}
BENCHMARK(BM_ReadLayoutOfWindows)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same for the rows of one window, up to the most a window takes (500).
void BM_ReadLayoutOfRows(benchmark::State& State) {
  const std::string Path = RowsLayout(State.range(0));
  TBenchScreen Screen;
  // Once untimed: the first restore also measures the fonts and fills the record caches.
  TErrorMessage First;
  Screen.C->ReadLayoutFromFile(Path, First);
  for (auto _ : State) {
    TErrorMessage Errors;
    if (!Screen.C->ReadLayoutFromFile(Path, Errors)) State.SkipWithError(Errors.GetText().c_str());
  }
  State.counters["per_row"] = benchmark::Counter(
      static_cast<double>(State.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadLayoutOfRows)->Arg(50)->Arg(200)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond);

// A layout file of one time window of one row whose combination adds signal 0 Terms times
// ("0:(+0+0+...)"), as outside input may hold it.
std::string TermsLayout(int64_t Terms) {
  std::string Combination = "0:(";
  for (int64_t T = 0; T < Terms; ++T) Combination += "+0";
  Combination += ")";
  const std::string Text = "<Quorvel_Layout><OpenFileList><File><FileName>" + Recording() +
                           "</FileName></File></OpenFileList><TimeWindowList><TimeWindow><Duration>30</Duration>"
                           "<SignalList><Signal><Combination>" +
                           Combination +
                           "</Combination></Signal></SignalList></TimeWindow></TimeWindowList>"
                           "</Quorvel_Layout>";
  std::string Path = bench::BenchFolder() / ("terms-" + std::to_string(Terms) + ".xml");
  std::ofstream(Path, std::ios::binary) << Text;
  return Path;
}

// Reading a layout file whose one row adds a signal 1,000, 10,000 and 100,000 times, and
// drawing its first page: the time per term (the counter) should stay flat from the smallest
// layout to the largest, since the user waits for all of it without a progress window.
void BM_ReadLayoutOfTerms(benchmark::State& State) {
  const std::string Path = TermsLayout(State.range(0));
  TBenchScreen Screen;
  // Once untimed: the first restore also measures the fonts and fills the record caches.
  TErrorMessage First;
  Screen.C->ReadLayoutFromFile(Path, First);
  for (auto _ : State) {
    TErrorMessage Errors;
    if (!Screen.C->ReadLayoutFromFile(Path, Errors)) State.SkipWithError(Errors.GetText().c_str());
    Screen.Page().SetReloadRequired(true);
    Screen.Page().Repaint();
  }
  State.counters["per_term"] = benchmark::Counter(
      static_cast<double>(State.range(0)), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadLayoutOfTerms)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }

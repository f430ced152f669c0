// The threshold analysis of 20 rows over the whole demo night (its 16 signals, the first four twice, each with
// levels at a third of its range), against reading the same 20 combinations over the same period through a
// combination array alone (target: at most 1.2 times its time; cpu_ratio compares the processor time of the two,
// which a busy machine disturbs less). Each run appends its 20 lines to a results file in the program's temporary
// folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "tools/demo-data/DemoNight.h"
#include "tools/demo-data/DemoRecording.h"
#include "viewer/analyses/core/threshold/ThresholdAnalysis.h"

namespace {

using namespace quorvel;

constexpr int32_t kRows = 20;

const std::string& ThresholdNightFile() {
  static const std::string Path = [] {
    std::string P = bench::BenchFolder().File("demo-night.edf");
    demodata::MakeDemoRecording(std::make_shared<const demodata::DemoNight>()).WriteTo(P);
    return P;
  }();
  return Path;
}

// A row: its combination and its levels.
struct TThresholdRow {
  std::string Definition;
  double Max = 0;
  double Min = 0;
};

// The night's signals other than annotations, in header order and again from the start up to 20 rows.
std::vector<TThresholdRow> ThresholdRows(TCustomEDFFilesList& List) {
  std::vector<TThresholdRow> Signals;
  const TCustomBaseEDFFile& File = *List.Files(0);
  for (int32_t S = 0; S < File.SignalCount(); ++S) {
    const auto& Info = File.SignalInfo(S);
    if (Info.Label() == "EDF Annotations") continue;
    const double Third = (Info.PhysicalMaximum() - Info.PhysicalMinimum()) / 3;
    Signals.push_back(
        {"0:(" + std::to_string(S) + ")", Info.PhysicalMaximum() - Third, Info.PhysicalMinimum() + Third});
  }
  std::vector<TThresholdRow> Rows;
  for (size_t R = 0; Signals.size() > 0 && Rows.size() < kRows; ++R) Rows.push_back(Signals[R % Signals.size()]);
  return Rows;
}

int64_t RunThresholdAnalysis(TEDFFilesList& List) {
  TThresholdAnalysis Analysis;
  Analysis.SetFilesList(&List);
  Analysis.OutputFileName = bench::BenchFolder().File("threshold.csv");
  for (const TThresholdRow& Row : ThresholdRows(List)) {
    auto& In = static_cast<TThresholdAnalysisSignal&>(Analysis.Input(Analysis.AddSignal(Row.Definition, "", "")));
    In.ThresholdMax = Row.Max;
    In.ThresholdMin = Row.Min;
  }
  if (!Analysis.Run()) std::fprintf(stderr, "threshold analysis failed: %s\n", Analysis.Errors.GetText().c_str());
  int64_t Excess = 0;
  for (int32_t I = 0; I < Analysis.InputCount(); ++I) {
    const auto& In = static_cast<const TThresholdAnalysisSignal&>(Analysis.Input(I));
    Excess += In.UpperCount + In.LowerCount;
  }
  return Excess;
}

double ReadThresholdRows(TEDFFilesList& List) {
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  for (const TThresholdRow& Row : ThresholdRows(List)) Array.AddDefinition(Row.Definition);
  Array.SetSampleRangeMode(false);
  Array.SetTimeWindow(List.GetStartTime(), List.GetEndTime());
  double Sum = 0;
  do {
    for (int32_t I = 0; I < Array.Count(); ++I) {
      const TEDFSamplesCombiSignal& S = Array.SamplesSignal(I);
      for (int64_t K = 0; K < S.SampleCount(); ++K) Sum += S.Samples()[static_cast<size_t>(K)];
    }
  } while (Array.ReadNext());
  return Sum;
}

void BM_ThresholdAnalysisAgainstBareRead(benchmark::State& State) {
  TEDFFilesList List;
  List.Add(ThresholdNightFile(), false, true, false);
  int64_t Excess = 0;
  const bench::TSideMedians M = bench::MedianSeconds(
      State, [&] { Excess = RunThresholdAnalysis(List); }, [&] { benchmark::DoNotOptimize(ReadThresholdRows(List)); });
  State.counters["rows"] = kRows;
  State.counters["excess_samples"] = static_cast<double>(Excess);
  State.counters["analysis_s"] = M.Ours;
  State.counters["read_s"] = M.Yardstick;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  State.counters["cpu_ratio"] = M.OursCpu / M.YardstickCpu;
}
BENCHMARK(BM_ThresholdAnalysisAgainstBareRead)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

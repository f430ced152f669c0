// The pulse-rate, body-position and tonic EMG analyses over the demo night, each against reading its one
// signal through a combination array alone (targets: pulse and position at most 1.2 times that read, tonic
// EMG, with its 30-s running percentile at 256 Hz, at most 20 times it). Medians of the iterations.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "tools/demo-data/DemoNight.h"
#include "tools/demo-data/DemoRecording.h"
#include "viewer/analyses/core/emg/TonicEMGAnalysis.h"
#include "viewer/analyses/core/position/BodyPositionAnalysis.h"
#include "viewer/analyses/core/pulse/PulseRateAnalysis.h"

namespace {

using namespace quorvel;

const std::string& NightFile() {
  static const std::string Path = [] {
    std::string P = bench::BenchFolder().File("demo-night-single.edf");
    demodata::MakeDemoRecording(std::make_shared<const demodata::DemoNight>()).WriteTo(P);
    return P;
  }();
  return Path;
}

std::string Definition(TCustomEDFFilesList& List, const std::string& Label) {
  for (int32_t S = 0; S < List.Files(0)->SignalCount(); ++S)
    if (List.Files(0)->SignalInfo(S).Label() == Label) return "0:(" + std::to_string(S) + ")";
  return "";
}

double BareRead(const std::string& Label) {
  TEDFFilesList List;
  List.Add(NightFile(), false, true, false);
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  Array.AddDefinition(Definition(List, Label));
  Array.SetSampleRangeMode(false);
  Array.SetTimeWindow(List.GetStartTime(), List.GetEndTime());
  double Sum = 0;
  do {
    const TEDFSamplesCombiSignal& S = Array.SamplesSignal(0);
    for (int64_t K = 0; K < S.SampleCount(); ++K) Sum += S.Samples()[static_cast<size_t>(K)];
  } while (Array.ReadNext());
  return Sum;
}

// One run of Analysis over the signal Label; Prepare sets it up after the signal is added.
int32_t RunOver(TCustomEDFSignalAnalysis& Analysis, const std::string& Label,
                const std::function<void(TCustomEDFSignalAnalysis&)>& Prepare = nullptr) {
  TEDFFilesList List;
  List.Add(NightFile(), false, true, false);
  Analysis.SetFilesList(&List);
  Analysis.AddSignal(Definition(List, Label), "", "");
  if (Prepare) Prepare(Analysis);
  if (!Analysis.Run()) std::fprintf(stderr, "%s failed: %s\n", Label.c_str(), Analysis.Errors.GetText().c_str());
  return Analysis.EventCount();
}

void Report(benchmark::State& State, const bench::TSideMedians& M) {
  State.counters["analysis_s"] = M.Ours;
  State.counters["read_s"] = M.Yardstick;
  State.counters["ratio"] = M.Ours / M.Yardstick;
}

void BM_PulseRateAgainstBareRead(benchmark::State& State) {
  NightFile();
  Report(State, bench::MedianSeconds(
                    State,
                    [] {
                      TPulseRateAnalysis A;
                      benchmark::DoNotOptimize(RunOver(A, "Pulse"));
                    },
                    [] { benchmark::DoNotOptimize(BareRead("Pulse")); }));
}
BENCHMARK(BM_PulseRateAgainstBareRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_BodyPositionAgainstBareRead(benchmark::State& State) {
  NightFile();
  Report(State, bench::MedianSeconds(
                    State,
                    [] {
                      TBodyPositionAnalysis A;
                      const char* Names[] = {"Upright", "Supine", "Left", "Right", "Prone"};
                      for (int32_t I = 0; I < 5; ++I) A.AddRange(I, I, Names[I]);
                      benchmark::DoNotOptimize(RunOver(A, "Position"));
                    },
                    [] { benchmark::DoNotOptimize(BareRead("Position")); }));
}
BENCHMARK(BM_BodyPositionAgainstBareRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_TonicEMGAgainstBareRead(benchmark::State& State) {
  NightFile();
  const std::string Output = bench::BenchFolder().File("tonic-emg.edf");
  Report(State, bench::MedianSeconds(
                    State,
                    [&] {
                      TTonicEMGAnalysis A;
                      benchmark::DoNotOptimize(RunOver(A, "EMG Chin", [&](TCustomEDFSignalAnalysis& Self) {
                        Self.SetOutputFileInfo(
                            std::make_unique<TEDFSignalAnalysisOutputFileInfo>(Output, "X X X X", "Startdate X X X X"));
                      }));
                    },
                    [] { benchmark::DoNotOptimize(BareRead("EMG Chin")); }));
}
BENCHMARK(BM_TonicEMGAgainstBareRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

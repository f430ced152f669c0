// The respiratory analysis (flow, thorax and abdomen belts, SpO2) and the SaO2 analysis (SpO2 alone) over the
// demo night, each against reading the same signals with the same filter texts through a combination array
// alone (targets: at most 1.5 and 1.2 times its time; peak memory at most 32 MB above it, each measured in a
// child process forked from the same state).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "tools/demo-data/DemoNight.h"
#include "tools/demo-data/DemoRecording.h"
#include "viewer/analyses/core/respiration/RespiratoryAnalysis.h"
#include "viewer/analyses/core/spo2/SaO2Analysis.h"

namespace {

using namespace quorvel;

const std::string& DemoNightFile() {
  static const std::string Path = [] {
    std::string P = bench::BenchFolder().File("demo-night.edf");
    demodata::MakeDemoRecording(std::make_shared<const demodata::DemoNight>()).WriteTo(P);
    return P;
  }();
  return Path;
}

// The definitions and kinds of flow, thorax, abdomen and SpO2 (or SpO2 alone).
std::vector<std::pair<std::string, int32_t>> Inputs(TCustomEDFFilesList& List, bool SpO2Only) {
  std::vector<std::pair<std::string, int32_t>> Result;
  const std::vector<std::pair<const char*, int32_t>> Wanted =
      SpO2Only ? std::vector<std::pair<const char*, int32_t>>{{"SpO2", rskSaO2}}
               : std::vector<std::pair<const char*, int32_t>>{{"Resp nasal flow", rskFlow},
                                                              {"Resp thorax", rskEffort},
                                                              {"Resp abdomen", rskEffort},
                                                              {"SpO2", rskSaO2}};
  for (const auto& [Label, Kind] : Wanted)
    for (int32_t S = 0; S < List.Files(0)->SignalCount(); ++S)
      if (List.Files(0)->SignalInfo(S).Label() == Label) Result.emplace_back("0:(" + std::to_string(S) + ")", Kind);
  return Result;
}

int32_t RunRespiratory() {
  TEDFFilesList List;
  List.Add(DemoNightFile(), false, true, false);
  TRespiratoryAnalysis A;
  A.SetFilesList(&List);
  for (const auto& [Definition, Kind] : Inputs(List, false)) A.AddSignalOfKind(Definition, Kind);
  if (!A.Run()) std::fprintf(stderr, "respiratory analysis failed: %s\n", A.Errors.GetText().c_str());
  return A.EventCount();
}

int32_t RunSaO2() {
  TEDFFilesList List;
  List.Add(DemoNightFile(), false, true, false);
  TSaO2Analysis A;
  A.SetFilesList(&List);
  for (const auto& Input : Inputs(List, true)) A.AddSignal(Input.first, "", "");
  if (!A.Run()) std::fprintf(stderr, "SaO2 analysis failed: %s\n", A.Errors.GetText().c_str());
  return A.EventCount();
}

// Reads the inputs with the analysis' filter texts (the demo night's breathing is below 100 Hz: no notch).
double BareRead(bool SpO2Only) {
  TEDFFilesList List;
  List.Add(DemoNightFile(), false, true, false);
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  for (const auto& [Definition, Kind] : Inputs(List, SpO2Only))
    Array.Signals(Array.AddDefinition(Definition)).SetFilterText(Kind == rskSaO2 ? "" : RespiratoryFilterText);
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

// Peak resident memory (KiB) of a child that runs Work.
template <class F>
long ChildPeakKiB(F&& Work) {
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    benchmark::DoNotOptimize(Work());
    ::_exit(0);
  }
  int Status = 0;
  rusage Usage{};
  ::wait4(Pid, &Status, 0, &Usage);
  return Usage.ru_maxrss;
}

template <class F>
void AgainstBareRead(benchmark::State& State, F&& Run, bool SpO2Only) {
  DemoNightFile();
  int32_t Events = 0;
  const bench::TSideMedians M = bench::MedianSeconds(
      State, [&] { Events = Run(); }, [&] { benchmark::DoNotOptimize(BareRead(SpO2Only)); });
  const long OursKiB = ChildPeakKiB(Run);
  const long ReadKiB = ChildPeakKiB([&] { return BareRead(SpO2Only); });
  State.counters["events"] = Events;
  State.counters["analysis_s"] = M.Ours;
  State.counters["read_s"] = M.Yardstick;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  State.counters["extra_MB"] = static_cast<double>(OursKiB - ReadKiB) / 1024.0;
}

void BM_RespiratoryAnalysisAgainstBareRead(benchmark::State& State) { AgainstBareRead(State, RunRespiratory, false); }
BENCHMARK(BM_RespiratoryAnalysisAgainstBareRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_SaO2AnalysisAgainstBareRead(benchmark::State& State) { AgainstBareRead(State, RunSaO2, true); }
BENCHMARK(BM_SaO2AnalysisAgainstBareRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// The limb-movement analysis over the demo night's two leg EMG signals, against reading the same signals with
// the same filter texts through a combination array alone (target: at most 1.2 times its time; peak memory at
// most 32 MB above it, each measured in a child process forked from the same state), and beside it scipy's
// filters, run lengths and post-processing on arrays already in memory (bench/lm_oracle.py --time; target: ours,
// reading included, at most its time).
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "tools/demo-data/DemoNight.h"
#include "tools/demo-data/DemoRecording.h"
#include "viewer/analyses/core/lm/LMAnalysis.h"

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

// The definitions of the right and the left leg.
std::vector<std::string> Legs(TCustomEDFFilesList& List) {
  std::vector<std::string> Result;
  for (const char* Label : {"EMG Leg R", "EMG Leg L"})
    for (int32_t S = 0; S < List.Files(0)->SignalCount(); ++S)
      if (List.Files(0)->SignalInfo(S).Label() == Label) Result.push_back("0:(" + std::to_string(S) + ")");
  return Result;
}

int32_t RunLM() {
  TEDFFilesList List;
  List.Add(DemoNightFile(), false, true, false);
  TLMAnalysis LM;
  LM.SetFilesList(&List);
  for (const std::string& Leg : Legs(List)) LM.AddSignal(Leg, "", "");
  if (!LM.Run()) std::fprintf(stderr, "LM failed: %s\n", LM.Errors.GetText().c_str());
  return LM.EventCount();
}

double BareRead() {
  TEDFFilesList List;
  List.Add(DemoNightFile(), false, true, false);
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  for (const std::string& Leg : Legs(List)) Array.Signals(Array.AddDefinition(Leg)).SetFilterText(LMFilterText);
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

// scipy's median seconds over the same night in memory; 0 when python3-scipy is missing.
double ScipySeconds() {
  const std::string Command =
      std::string("/usr/bin/python3 " QUORVEL_BENCH_DIR "/lm_oracle.py --time 3 ") + DemoNightFile() + " 2>/dev/null";
  FILE* Pipe = ::popen(Command.c_str(), "r");
  if (Pipe == nullptr) return 0;
  double Seconds = 0;
  if (std::fscanf(Pipe, "%lf", &Seconds) != 1) Seconds = 0;
  ::pclose(Pipe);
  return Seconds;
}

void BM_LMAnalysisAgainstBareRead(benchmark::State& State) {
  DemoNightFile();
  int32_t Events = 0;
  const bench::TSideMedians M = bench::MedianSeconds(
      State, [&] { Events = RunLM(); }, [] { benchmark::DoNotOptimize(BareRead()); });
  const long LMKiB = ChildPeakKiB(RunLM);
  const long ReadKiB = ChildPeakKiB(BareRead);
  const double Scipy = ScipySeconds();
  State.counters["events"] = Events;
  State.counters["lm_s"] = M.Ours;
  State.counters["read_s"] = M.Yardstick;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  State.counters["extra_MB"] = static_cast<double>(LMKiB - ReadKiB) / 1024.0;
  State.counters["scipy_s"] = Scipy;
  State.counters["vs_scipy"] = Scipy > 0 ? M.Ours / Scipy : 0;
}
BENCHMARK(BM_LMAnalysisAgainstBareRead)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

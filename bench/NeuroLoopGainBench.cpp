// The neuro loop gain analysis over one EEG channel of the demo night, against reading that channel through a
// combination array alone (target: at most 5 times its time; peak memory at most 32 MB above it, each measured
// in a child process forked from the same state).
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
#include "viewer/analyses/core/nlg/NeuroLoopGainAnalysis.h"

namespace {

using namespace quorvel;

// The first call generates the night and writes it to the bench folder; later calls return the
// stored path without writing again.
const std::string& NlgDemoNightFile() {
  static const std::string Path = [] {
    std::string P = bench::BenchFolder().File("nlg-demo-night.edf");
    demodata::MakeDemoRecording(std::make_shared<const demodata::DemoNight>()).WriteTo(P);
    return P;
  }();
  return Path;
}

// The definition of the first EEG signal of the night.
std::string FirstEeg(TCustomEDFFilesList& List) {
  // rfind with position 0 matches only at the start of the label, so this is a prefix test; a
  // first match at index 2 gives "0:(2)".
  for (int32_t S = 0; S < List.Files(0)->SignalCount(); ++S)
    if (List.Files(0)->SignalInfo(S).Label().rfind("EEG", 0) == 0) return "0:(" + std::to_string(S) + ")";
  // With no label starting with "EEG", signal 0 is used.
  return "0:(0)";
}

int32_t RunNlg() {
  TEDFFilesList List;
  List.Add(NlgDemoNightFile(), false, true, false);
  TNeuroLoopGainAnalysis A;
  A.SetFilesList(&List);
  A.SetSignalDefinition(FirstEeg(List));
  A.ApplyPreset(1);
  A.SetLP(70);
  A.SetHP(0.3);
  // Each run writes to the same output name, so from the second run on the file is already there.
  A.SetOverwrite(true);
  A.SetOutputFileName(bench::BenchFolder().File("nlg-out.edf"));
  if (!A.Run()) std::fprintf(stderr, "NLG failed: %s\n", A.Errors.GetText().c_str());
  return A.PiBCode();
}

double NlgBareRead() {
  TEDFFilesList List;
  List.Add(NlgDemoNightFile(), false, true, false);
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  Array.AddDefinition(FirstEeg(List));
  Array.SetSampleRangeMode(false);
  Array.SetTimeWindow(List.GetStartTime(), List.GetEndTime());
  double Sum = 0;
  // The body runs before the first ReadNext, so the block present after SetTimeWindow is summed
  // too.
  do {
    const TEDFSamplesCombiSignal& S = Array.SamplesSignal(0);
    for (int64_t K = 0; K < S.SampleCount(); ++K) Sum += S.Samples()[static_cast<size_t>(K)];
  } while (Array.ReadNext());
  return Sum;
}

// Runs Work in a forked child and takes the peak from wait4's usage of that child. The child
// starts with the parent's pages, so a single result includes them and only the difference between
// two such results is meaningful.
template <class F>
long NlgChildPeakKiB(F&& Work) {
  const pid_t Pid = ::fork();
  if (Pid == 0) {
    // DoNotOptimize keeps the result, and so the work, alive; _exit then ends the child without
    // running the exit handlers or flushing the stdio buffers copied from the parent.
    benchmark::DoNotOptimize(Work());
    ::_exit(0);
  }
  int Status = 0;
  rusage Usage{};
  ::wait4(Pid, &Status, 0, &Usage);
  return Usage.ru_maxrss;
}

void BM_NeuroLoopGainAgainstBareRead(benchmark::State& State) {
  // Creates the file up front, so that its generation falls into neither side's timing and the
  // forked children inherit the finished path.
  NlgDemoNightFile();
  int32_t PiB = 0;
  const bench::TSideMedians M = bench::MedianSeconds(
      State, [&] { PiB = RunNlg(); }, [] { benchmark::DoNotOptimize(NlgBareRead()); });
  const long NlgKiB = NlgChildPeakKiB(RunNlg);
  const long ReadKiB = NlgChildPeakKiB(NlgBareRead);
  State.counters["piB_code"] = PiB;
  State.counters["nlg_s"] = M.Ours;
  State.counters["read_s"] = M.Yardstick;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  State.counters["cpu_ratio"] = M.OursCpu / M.YardstickCpu;
  // ru_maxrss is in KiB on Linux: a difference of 20480 gives 20.
  State.counters["extra_MB"] = static_cast<double>(NlgKiB - ReadKiB) / 1024.0;
}
BENCHMARK(BM_NeuroLoopGainAgainstBareRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

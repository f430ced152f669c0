// Converting a 24-hour stage signal into sleep-stage events, against reading the same signal over the same
// period through a combination array alone (target: at most 1.2 times its time; cpu_ratio compares processor
// times). Arg 30: one stage per 30-s epoch (2,880 samples); Arg 1: one per second (86,400 samples). The stages
// follow a 90-minute cycle of runs of every stage, with unscored (9) and unstaged (-1) stretches.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "BenchSupport.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "testkit/scenarios/StageScenarios.h"
#include "viewer/analyses/core/imports/MarvekHypnogram.h"

namespace {

using namespace quorvel;

// The stage signal of 24 hours with epochs of EpochSeconds, written once per epoch length.
const std::string& StageDayFile(int64_t EpochSeconds) {
  static std::map<int64_t, std::string> Files;
  auto It = Files.find(EpochSeconds);
  if (It != Files.end()) return It->second;
  // One cycle in minutes per stage: W, 1, 2, 3, 4, 2, R, unscored, none.
  const std::pair<double, int> Cycle[] = {{0, 5}, {1, 5}, {2, 25}, {3, 10}, {4, 15}, {2, 10}, {5, 15}, {9, 2}, {-1, 3}};
  testsupport::TStageScenario S;
  S.RecordDuration = 30;
  S.SamplesPerRecord = static_cast<int>(30 / EpochSeconds);
  const int64_t Epochs = int64_t{24} * 3600 / EpochSeconds;
  while (static_cast<int64_t>(S.Stages.size()) < Epochs)
    for (const auto& [Stage, Minutes] : Cycle)
      for (int64_t E = 0; E < int64_t{Minutes} * 60 / EpochSeconds; ++E) S.Stages.push_back(Stage);
  S.Stages.resize(static_cast<size_t>(Epochs));
  const std::string Path = bench::BenchFolder().File("stages-" + std::to_string(EpochSeconds) + ".edf");
  testsupport::WriteStageScenario(S, Path);
  return Files.emplace(EpochSeconds, Path).first->second;
}

int32_t ConvertStages(TEDFFilesList& List) {
  TMarvekHypToEDFplusConvertor Convertor;
  Convertor.SetFilesList(&List);
  Convertor.AddFileSignal(0, 0);
  Convertor.SetStartDateTime(List.Files(0)->FileInfo().GetStartTime());
  Convertor.SetEndDateTime(List.Files(0)->FileInfo().GetEndTime());
  if (!Convertor.Run()) std::fprintf(stderr, "conversion failed: %s\n", Convertor.Errors.GetText().c_str());
  return Convertor.EventCount();
}

double ReadStages(TEDFFilesList& List) {
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  Array.AddDefinition("0:(0)");
  Array.SetSampleRangeMode(false);
  Array.SetTimeWindow(List.Files(0)->FileInfo().GetStartTime(), List.Files(0)->FileInfo().GetEndTime());
  double Sum = 0;
  do {
    const TEDFSamplesCombiSignal& S = Array.SamplesSignal(0);
    for (int64_t K = 0; K < S.SampleCount(); ++K) Sum += S.Samples()[static_cast<size_t>(K)];
  } while (Array.ReadNext());
  return Sum;
}

void BM_HypnogramConversionAgainstBareRead(benchmark::State& State) {
  TEDFFilesList List;
  List.Add(StageDayFile(State.range(0)), false, true, false);
  int32_t Events = 0;
  const bench::TSideMedians M = bench::MedianSeconds(
      State, [&] { Events = ConvertStages(List); }, [&] { benchmark::DoNotOptimize(ReadStages(List)); });
  State.counters["events"] = Events;
  State.counters["convert_ms"] = M.Ours * 1000;
  State.counters["read_ms"] = M.Yardstick * 1000;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  State.counters["cpu_ratio"] = M.OursCpu / M.YardstickCpu;
}
BENCHMARK(BM_HypnogramConversionAgainstBareRead)
    ->Arg(30)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(31)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

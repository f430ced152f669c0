// Manual scoring speed: one sleep stage written over an epoch of a 24-hour scoring (2,880
// epochs of 30 s scored with alternating stages, and 10,000 events between them), with the
// joining of touching annotations that follows every stage, against one plain walk of that
// list with an iterator and the stage expression. Both run in the same iteration; the line
// gives both medians and their ratio (target: at most 2).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

#include "BenchSupport.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "viewer/shell/scoring/ScoringAnnotations.h"

using namespace quorvel;

namespace {

constexpr int32_t Epoch = 30;
constexpr int32_t Epochs = 2880;
constexpr int32_t Events = 10000;
const char* const Stages[] = {"Sleep stage W", "Sleep stage 1", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"};
const char* const EventTexts[] = {"Obstructive apnea", "Hypopnea", "Limb movement", "EEG arousal@@C3-A2"};

void BM_StageWrittenIntoANight(benchmark::State& State) {
  TCustomEDFplusAnnotationList List(Epoch);
  List.AddContinuousBlocks(0, Epochs, 0);
  for (int32_t E = 0; E < Epochs; ++E) List.Add(Stages[E % 2], 0, Epoch, static_cast<long double>(E) * Epoch);
  // Events never touch one another: every 8.64 s, 4 s long.
  for (int32_t I = 0; I < Events; ++I) List.Add(EventTexts[I % 4], 0, 4, 8.64L * I + 1);
  std::mt19937 Random(7);
  const std::string Pattern = TEDFplusAllSleepAnnotations::Class().RegExpr();
  int64_t Walked = 0;
  const bench::TSideMedians M = bench::MedianSeconds(
      State,
      [&] {
        const int32_t E = static_cast<int32_t>(Random() % Epochs);
        SetStageOverPeriod(List, Stages[Random() % 5], 0, Epoch, static_cast<long double>(E) * Epoch, Epoch);
        MergeAdjacentAnnotations(List);
      },
      [&] {
        TEDFplusAnnotationListIterator It;
        It.SetList(&List);
        It.SetFilter(Pattern);
        It.SetStartTime(0);
        It.SetEndTime(static_cast<long double>(Epochs) * Epoch);
        for (bool Ok = It.First(); Ok; Ok = It.Next()) ++Walked;
      });
  benchmark::DoNotOptimize(Walked);
  State.counters["stage_us"] = M.Ours * 1e6;
  State.counters["walk_us"] = M.Yardstick * 1e6;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  State.counters["annotations"] = List.Count();
}

}  // namespace

BENCHMARK(BM_StageWrittenIntoANight)->Iterations(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Speed of the filters on a night of EEG: a typical display chain (high-pass,
// low-pass, notch) and the median filter over 8 hours at 256 Hz, filtered in
// one-second blocks as the combination signals do. Reports samples per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "recording/filters/Filter.h"
#include "recording/filters/FilterFactory.h"

namespace {

constexpr double kFs = 256;
constexpr size_t kBlock = 256;                                    // one data record of one second
constexpr size_t kSamples = 8 * 3600 * static_cast<size_t>(kFs);  // 8 hours

// A synthetic EEG-like second: alpha, a slow wave, mains hum and an offset.
std::vector<double> MakeBlock() {
  std::vector<double> Block(kBlock);
  for (size_t I = 0; I < kBlock; ++I) {
    const double T = static_cast<double>(I) / kFs;
    Block[I] = 30 * std::sin(2 * std::numbers::pi * 10 * T) + 50 * std::sin(2 * std::numbers::pi * 0.8 * T) +
               10 * std::sin(2 * std::numbers::pi * 50 * T) + 20;
  }
  return Block;
}

std::vector<std::unique_ptr<quorvel::TCustomFilter>> MakeChain(const std::string& Texts) {
  std::vector<std::unique_ptr<quorvel::TCustomFilter>> Chain;
  size_t Start = 0;
  while (Start < Texts.size()) {
    size_t End = Texts.find(' ', Start);
    if (End == std::string::npos) End = Texts.size();
    auto F = quorvel::CreateFilterFromString(Texts.substr(Start, End - Start));
    F->InputSampleType = quorvel::fstDouble;
    F->SetOutputSampleType(quorvel::fstDouble);
    F->SetSampleFrequency(kFs);
    F->SetSteadyStateStart(true);
    Chain.push_back(std::move(F));
    Start = End + 1;
  }
  return Chain;
}

void RunNight(benchmark::State& State, const std::string& Texts) {
  const std::vector<double> Source = MakeBlock();
  std::vector<double> Block(kBlock);
  for (auto _ : State) {
    auto Chain = MakeChain(Texts);
    for (size_t Done = 0; Done < kSamples; Done += kBlock) {
      Block = Source;
      for (auto& F : Chain) F->Process(Block, Block, 0, static_cast<int32_t>(kBlock) - 1);
    }
    benchmark::DoNotOptimize(Block.data());
  }
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations() * kSamples));
  State.counters["samples_per_second"] =
      benchmark::Counter(static_cast<double>(State.iterations() * kSamples), benchmark::Counter::kIsRate);
}

void BM_EEGChainNight(benchmark::State& State) { RunNight(State, "HP(1/0.3) LP(1/35) NOTCH(1/50/1)"); }
void BM_MedianNight(benchmark::State& State) { RunNight(State, "MEDIAN(1/1)"); }

}  // namespace

BENCHMARK(BM_EEGChainNight)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MedianNight)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

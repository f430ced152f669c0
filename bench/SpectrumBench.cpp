// Speed of the frequency analysis on a night of EEG: the averaged periodogram of 8 hours at 256 Hz
// fed in one-second blocks, as the screen loader delivers them, for N = 256 and 4096. In the same
// run scipy's welch (bench/welch_bench.py, python3-scipy) computes the same periodogram over the
// whole array; the comparison lines give both medians and their ratio (target: at most scipy's
// time), and the largest relative difference of the two periodograms (equal below N/2, ours twice
// scipy's at N/2).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "viewer/display/helpers/spectrum/AveragedPSD.h"

namespace {

constexpr double kFs = 256;
constexpr size_t kBlock = 256;                                            // one data record of one second
constexpr size_t kSamples = size_t{8} * 3600 * static_cast<size_t>(kFs);  // 8 hours
constexpr int kRounds = 7;

// A synthetic EEG-like second: alpha, a slow wave, mains hum and an offset.
std::vector<double> MakeNight() {
  std::vector<double> X(kSamples);
  for (size_t I = 0; I < kSamples; ++I) {
    const double T = static_cast<double>(I) / kFs;
    X[I] = 30 * std::sin(2 * std::numbers::pi * 10 * T) + 50 * std::sin(2 * std::numbers::pi * 0.8 * T) +
           10 * std::sin(2 * std::numbers::pi * 50 * T) + 20;
  }
  return X;
}

const std::vector<double>& Night() {
  static const std::vector<double> X = MakeNight();
  return X;
}

std::vector<double> Periodogram(int32_t N) {
  quorvel::TAveragedPSD PSD(N);
  std::vector<double> Block(kBlock);
  for (size_t Start = 0; Start < kSamples; Start += kBlock) {
    std::copy_n(Night().begin() + static_cast<std::ptrdiff_t>(Start), kBlock, Block.begin());
    PSD.AddSamples(Block);
  }
  return PSD.GetPSD(true);
}

void BM_NightSpectrum(benchmark::State& State) {
  const auto N = static_cast<int32_t>(State.range(0));
  Night();
  for (auto _ : State) benchmark::DoNotOptimize(Periodogram(N));
  State.SetItemsProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(kSamples));
}
BENCHMARK(BM_NightSpectrum)
    ->Arg(256)
    ->Arg(4096)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(kRounds)
    ->ReportAggregatesOnly(true);

// Keeps the median time per transform size.
class TMedianReporter : public benchmark::ConsoleReporter {
 public:
  std::map<int64_t, double> Seconds;
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs)
      if (R.aggregate_name == "median") {
        const std::string Name = R.benchmark_name();
        Seconds[std::stoll(Name.substr(Name.find('/') + 1))] = R.GetAdjustedRealTime() / 1e3;
      }
    ConsoleReporter::ReportRuns(Runs);
  }
};

FILE* Scipy(const std::string& Arguments) {
  return ::popen(("/usr/bin/python3 " QUORVEL_BENCH_DIR "/welch_bench.py " + Arguments + " 2>/dev/null").c_str(), "r");
}

double ScipySeconds(int64_t N) {
  FILE* Pipe = Scipy("time " + std::to_string(kRounds) + " " + std::to_string(kSamples) + " 256 " + std::to_string(N));
  if (Pipe == nullptr) return 0;
  double Seconds = 0;
  if (std::fscanf(Pipe, "%lf", &Seconds) != 1) Seconds = 0;
  ::pclose(Pipe);
  return Seconds;
}

// The largest relative difference to welch below N/2, and our value at N/2 over welch's; -1 when
// scipy is missing.
void CompareWithWelch(int32_t N, double& Below, double& AtHalf) {
  Below = AtHalf = -1;
  FILE* Pipe = Scipy("values " + std::to_string(kSamples) + " 256 " + std::to_string(N));
  if (Pipe == nullptr) return;
  std::vector<double> Welch;
  double V = 0;
  while (std::fscanf(Pipe, "%lf", &V) == 1) Welch.push_back(V);
  ::pclose(Pipe);
  const std::vector<double> Ours = Periodogram(N);
  if (Welch.size() != Ours.size()) return;
  double Largest = 0;
  for (double W : Welch) Largest = std::max(Largest, std::fabs(W));
  Below = 0;
  for (size_t K = 0; K + 1 < Ours.size(); ++K) Below = std::max(Below, std::fabs(Ours[K] - Welch[K]) / Largest);
  AtHalf = Welch.back() != 0 ? Ours.back() / Welch.back() : 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TMedianReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  for (const auto& [N, Ours] : Reporter.Seconds) {
    const double Theirs = ScipySeconds(N);
    double Below = 0;
    double AtHalf = 0;
    CompareWithWelch(static_cast<int32_t>(N), Below, AtHalf);
    if (Theirs <= 0 || Below < 0) {
      std::printf("N = %lld: %.1f ms; scipy's welch not available (python3-scipy)\n", static_cast<long long>(N),
                  Ours * 1e3);
      continue;
    }
    std::printf(
        "8 h at 256 Hz, N = %lld, medians of %d rounds: ours in 1-s blocks %.1f ms, scipy welch %.1f ms, "
        "ratio %.2f (target <= 1); largest relative difference below N/2 %.2g, at N/2 ours / welch %.6g\n",
        static_cast<long long>(N), kRounds, Ours * 1e3, Theirs * 1e3, Ours / Theirs, Below, AtHalf);
  }
  return 0;
}

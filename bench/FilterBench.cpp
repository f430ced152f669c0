// Speed of the filters on a night of EEG: a typical display chain (high-pass,
// low-pass, notch), the same chain with a high-pass corner so low that it runs
// in extended precision, and the median filter, over 8 hours at 256 Hz filtered
// in one-second blocks as the combination signals do. In the same run scipy's
// sosfilt filters the same night with the same coefficients as one array
// (bench/sosfilt_bench.py, python3-scipy: bench/install-deps); the comparison
// line gives both medians and their ratio (target: at least scipy's rate). Both
// rates are taken by processor time, so that other programs on the machine do
// not slow one side more than the other; scipy's wall-clock rate is shown too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "recording/filters/Filter.h"
#include "recording/filters/FilterFactory.h"
#include "recording/filters/IIRFilters.h"

namespace {

constexpr double kFs = 256;
constexpr size_t kBlock = 256;                                            // one data record of one second
constexpr size_t kSamples = size_t{8} * 3600 * static_cast<size_t>(kFs);  // 8 hours
constexpr int kRounds = 7;
const char* const kDisplayChain = "HP(1/0.3) LP(1/35) NOTCH(1/50/1)";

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
  std::string Precision;
  for (auto& F : MakeChain(Texts)) {
    auto* IIR = dynamic_cast<quorvel::TCustomIIRFilter*>(F.get());
    Precision += IIR == nullptr ? "x" : IIR->RunsInDouble() ? "d" : "e";
  }
  State.SetLabel(Precision);  // per filter: d double, e extended, x not recursive
  for (auto _ : State) {
    auto Chain = MakeChain(Texts);
    for (size_t Done = 0; Done < kSamples; Done += kBlock) {
      Block = Source;
      for (auto& F : Chain) F->Process(Block, Block, 0, static_cast<int32_t>(kBlock) - 1);
    }
    benchmark::DoNotOptimize(Block.data());
  }
  State.counters["samples_per_second"] =
      benchmark::Counter(static_cast<double>(State.iterations() * kSamples), benchmark::Counter::kIsRate);
}

void BM_EEGChainNight(benchmark::State& State) { RunNight(State, kDisplayChain); }
void BM_EEGChainLowCornerNight(benchmark::State& State) { RunNight(State, "HP(1/0.01) LP(1/35) NOTCH(1/50/1)"); }
void BM_MedianNight(benchmark::State& State) { RunNight(State, "MEDIAN(1/1)"); }

BENCHMARK(BM_EEGChainNight)->Unit(benchmark::kMillisecond)->Repetitions(kRounds)->ReportAggregatesOnly(true);
BENCHMARK(BM_EEGChainLowCornerNight)->Unit(benchmark::kMillisecond)->Repetitions(kRounds)->ReportAggregatesOnly(true);
BENCHMARK(BM_MedianNight)->Unit(benchmark::kMillisecond)->Iterations(1);

// Keeps the median rate of the display chain while printing as usual.
class TChainRateReporter : public benchmark::ConsoleReporter {
 public:
  double ChainRate = 0;
  void ReportRuns(const std::vector<Run>& Runs) override {
    for (const Run& R : Runs) {
      if (R.aggregate_name == "median" && R.run_name.function_name == "BM_EEGChainNight") {
        ChainRate = R.counters.at("samples_per_second").value;
      }
    }
    ConsoleReporter::ReportRuns(Runs);
  }
};

// The display chain as second-order sections "b0,b1,b2,a1,a2" (scipy's signs: y = sum b x - sum a y).
std::string Sections() {
  std::string Args;
  for (auto& F : MakeChain(kDisplayChain)) {
    auto& IIR = dynamic_cast<quorvel::TCustomIIRFilter&>(*F);
    IIR.CalcCoefficients();
    double B[3] = {0, 0, 0}, A[2] = {0, 0};
    for (size_t I = 0; I < IIR.B().size() && I < 3; ++I) B[I] = static_cast<double>(IIR.B()[I] * IIR.OutputScale());
    for (size_t I = 1; I < IIR.A().size() && I < 3; ++I) A[I - 1] = -static_cast<double>(IIR.A()[I]);
    char Text[200];
    std::snprintf(Text, sizeof Text, " %.17g,%.17g,%.17g,%.17g,%.17g", B[0], B[1], B[2], A[0], A[1]);
    Args += Text;
  }
  return Args;
}

// scipy's median rates over the same night by processor time and by the wall clock; 0 when
// python3-scipy is missing.
double ScipyRate(double& WallRate) {
  const std::string Command = std::string("/usr/bin/python3 " QUORVEL_BENCH_DIR "/sosfilt_bench.py ") +
                              std::to_string(kRounds) + " " + std::to_string(kSamples) + " 256" + Sections() +
                              " 2>/dev/null";
  FILE* Pipe = ::popen(Command.c_str(), "r");
  if (Pipe == nullptr) return 0;
  double Rate = 0;
  if (std::fscanf(Pipe, "%lf %lf", &Rate, &WallRate) != 2) Rate = 0;
  ::pclose(Pipe);
  return Rate;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  TChainRateReporter Reporter;
  benchmark::RunSpecifiedBenchmarks(&Reporter);
  benchmark::Shutdown();
  if (Reporter.ChainRate <= 0) return 0;
  double ScipyWall = 0;
  const double Scipy = ScipyRate(ScipyWall);
  if (Scipy <= 0) {
    std::printf("EEG chain %s: %.1f M samples/s; scipy's sosfilt not available (bench/install-deps)\n", kDisplayChain,
                Reporter.ChainRate / 1e6);
    return 0;
  }
  std::printf(
      "EEG chain %s, 8 h at 256 Hz, medians of %d rounds by processor time: ours in 1-s blocks %.1f M samples/s, "
      "scipy sosfilt over the whole array %.1f M samples/s (%.1f by the wall clock), ratio %.2f (target >= 1, "
      "moonshot 2)\n",
      kDisplayChain, kRounds, Reporter.ChainRate / 1e6, Scipy / 1e6, ScipyWall / 1e6, Reporter.ChainRate / Scipy);
  return 0;
}

// The pulse-rate, body-position and tonic EMG analyses over the demo night, each against reading its one
// signal through a combination array alone (targets: pulse and position at most 1.2 times that read, tonic
// EMG, with its 30-s running percentile at 256 Hz, at most 20 times it). Medians of the iterations. Beside
// them the tonic EMG filter chain over ten minutes of a 256-Hz EMG against scipy's form of the same chain
// (bench/tonic_emg_bench.py; target: at least 10 times scipy's throughput).
#include <benchmark/benchmark.h>

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "tools/demo-data/DemoNight.h"
#include "recording/filters/FilterFactory.h"
#include "recording/filters/IIRFilters.h"
#include "recording/filters/MedianList.h"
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

// FNV-1a over a file's bytes: the same digest before and after a change of an analysis' code shows that its
// output stayed the same.
uint64_t FileDigest(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  uint64_t Hash = 1469598103934665603ULL;
  char Block[65536];
  while (In.read(Block, sizeof Block) || In.gcount() > 0) {
    for (std::streamsize I = 0; I < In.gcount(); ++I) {
      Hash ^= static_cast<unsigned char>(Block[I]);
      Hash *= 1099511628211ULL;
    }
  }
  return Hash;
}

void Report(benchmark::State& State, const bench::TSideMedians& M) {
  State.counters["analysis_s"] = M.Ours;
  State.counters["read_s"] = M.Yardstick;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  State.counters["cpu_ratio"] = M.OursCpu / M.YardstickCpu;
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
  std::printf("tonic EMG output digest %016llx\n", static_cast<unsigned long long>(FileDigest(Output)));
}
BENCHMARK(BM_TonicEMGAgainstBareRead)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

constexpr double kEmgRate = 256;
constexpr size_t kEmgSamples = size_t{10} * 60 * static_cast<size_t>(kEmgRate);  // ten minutes

// Ten minutes of an EMG-like signal: two muscle components whose level swells and fades once a minute, and mains
// hum. Written as native doubles for the scipy side, so that both filter the same values.
const std::vector<double>& TenMinutesOfEmg() {
  static const std::vector<double> Samples = [] {
    std::vector<double> V(kEmgSamples);
    for (size_t I = 0; I < kEmgSamples; ++I) {
      const double T = static_cast<double>(I) / kEmgRate;
      const double Level = 1 + 0.5 * std::sin(2 * std::numbers::pi * T / 60);
      V[I] = Level * (20 * std::sin(2 * std::numbers::pi * 37 * T) + 15 * std::sin(2 * std::numbers::pi * 83.7 * T)) +
             5 * std::sin(2 * std::numbers::pi * 50 * T);
    }
    return V;
  }();
  return Samples;
}

std::vector<std::unique_ptr<TCustomFilter>> TonicEMGChain(const TTonicEMGParameters& Parameters) {
  std::vector<std::unique_ptr<TCustomFilter>> Chain;
  for (const std::string& Text : TonicEMGFilterTexts(Parameters)) {
    auto F = CreateFilterFromString(Text);
    F->InputSampleType = fstDouble;
    F->SetOutputSampleType(fstDouble);
    F->SetSampleFrequency(kEmgRate);
    F->SetSteadyStateStart(true);
    Chain.push_back(std::move(F));
  }
  return Chain;
}

// The chain over the ten minutes in one-second blocks, as the analysis feeds it.
double RunTonicEMGChain(const TTonicEMGParameters& Parameters) {
  const std::vector<double>& Source = TenMinutesOfEmg();
  auto Chain = TonicEMGChain(Parameters);
  const auto Block = static_cast<size_t>(kEmgRate);
  std::vector<double> Values(Block);
  double Sum = 0;
  for (size_t Done = 0; Done + Block <= Source.size(); Done += Block) {
    Values.assign(Source.begin() + static_cast<std::ptrdiff_t>(Done),
                  Source.begin() + static_cast<std::ptrdiff_t>(Done + Block));
    for (auto& F : Chain) F->Process(Values, Values, 0, static_cast<int32_t>(Block) - 1);
    Sum += Values.back();
  }
  return Sum;
}

// The chain's high-pass as the section "b0,b1,b2,a1,a2" in scipy's signs (y = sum b x - sum a y).
std::string HighPassSection(const TTonicEMGParameters& Parameters) {
  auto Chain = TonicEMGChain(Parameters);
  auto& IIR = dynamic_cast<TCustomIIRFilter&>(*Chain.front());
  IIR.CalcCoefficients();
  double B[3] = {0, 0, 0}, A[2] = {0, 0};
  for (size_t I = 0; I < IIR.B().size() && I < 3; ++I) B[I] = static_cast<double>(IIR.B()[I] * IIR.OutputScale());
  for (size_t I = 1; I < IIR.A().size() && I < 3; ++I) A[I - 1] = -static_cast<double>(IIR.A()[I]);
  char Text[200];
  std::snprintf(Text, sizeof Text, "%.17g,%.17g,%.17g,%.17g,%.17g", B[0], B[1], B[2], A[0], A[1]);
  return Text;
}

// scipy's median wall-clock and processor seconds for the chain over the same samples; false when python3-scipy
// is missing.
bool ScipyTonicEMGSeconds(const TTonicEMGParameters& Parameters, int Rounds, double& Wall, double& Cpu) {
  const std::string Path = bench::BenchFolder().File("tonic-emg-10min.f64");
  {
    const std::vector<double>& Samples = TenMinutesOfEmg();
    std::ofstream Out(Path, std::ios::binary);
    Out.write(reinterpret_cast<const char*>(Samples.data()),
              static_cast<std::streamsize>(Samples.size() * sizeof(double)));
  }
  char Settings[200];
  std::snprintf(Settings, sizeof Settings, " %g %g %g %g %g", Parameters.NotchCenter, Parameters.NotchBandwidth,
                Parameters.MedianWindow, Parameters.Percentile, Parameters.PercentileWindow);
  const std::string Command = std::string("/usr/bin/python3 " QUORVEL_BENCH_DIR "/tonic_emg_bench.py ") +
                              std::to_string(Rounds) + " " + Path + " 256 " + HighPassSection(Parameters) + Settings +
                              " 2>/dev/null";
  FILE* Pipe = ::popen(Command.c_str(), "r");
  if (Pipe == nullptr) return false;
  const bool Read = std::fscanf(Pipe, "%lf %lf", &Wall, &Cpu) == 2;
  ::pclose(Pipe);
  return Read && Wall > 0 && Cpu > 0;
}

void BM_TonicEMGChainAgainstScipy(benchmark::State& State) {
  const TTonicEMGParameters Parameters;
  TenMinutesOfEmg();
  std::vector<double> Wall, Cpu;
  for (auto _ : State) {
    const double StartCpu = bench::ProcessCpuSeconds();
    Wall.push_back(bench::Seconds([&] { benchmark::DoNotOptimize(RunTonicEMGChain(Parameters)); }));
    Cpu.push_back(bench::ProcessCpuSeconds() - StartCpu);
  }
  const double Ours = bench::Median(Wall);
  const double OursCpu = bench::Median(Cpu);
  const auto Samples = static_cast<double>(kEmgSamples);
  State.counters["ours_Msamples_per_s"] = Samples / Ours / 1e6;
  double ScipyWall = 0, ScipyCpu = 0;
  if (!ScipyTonicEMGSeconds(Parameters, 3, ScipyWall, ScipyCpu)) {
    std::printf("tonic EMG chain, 10 min at 256 Hz: %.2f M samples/s; scipy not available (bench/install-deps)\n",
                Samples / Ours / 1e6);
    return;
  }
  State.counters["scipy_Msamples_per_s"] = Samples / ScipyWall / 1e6;
  State.counters["vs_scipy"] = ScipyWall / Ours;
  State.counters["cpu_vs_scipy"] = ScipyCpu / OursCpu;
  std::printf(
      "tonic EMG chain, 10 min at 256 Hz in 1-s blocks, medians: ours %.2f M samples/s (%.3f s, processor %.3f s), "
      "scipy %.3f M samples/s (%.3f s, processor %.3f s): %.1f x scipy's throughput, %.1f x by processor time "
      "(target >= 10)\n",
      Samples / Ours / 1e6, Ours, OursCpu, Samples / ScipyWall / 1e6, ScipyWall, ScipyCpu, ScipyWall / Ours,
      ScipyCpu / OursCpu);
}
BENCHMARK(BM_TonicEMGChainAgainstScipy)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The two sliding windows of the tonic EMG chain (2-s median, then 5 % over 30 s) at 256 Hz over an hour of a
// rectified EMG, through our filters and through a textbook logarithmic window that shares no code with them:
// two order-statistics trees (GCC's policy-based red-black tree) of (value, arrival) pairs, read at the same
// positions. The ratio shows how far the block lists are from what a balanced tree does per sample.
const std::vector<double>& AnHourOfRectifiedEmg() {
  static const std::vector<double> Samples = [] {
    const std::vector<double>& Ten = TenMinutesOfEmg();
    std::vector<double> V;
    V.reserve(Ten.size() * 6);
    for (int Round = 0; Round < 6; ++Round)
      for (size_t I = 0; I < Ten.size(); ++I) V.push_back(std::fabs(Ten[I] * (1 + 0.1 * Round)));
    return V;
  }();
  return Samples;
}

double RunOurWindows() {
  const std::vector<double>& Source = AnHourOfRectifiedEmg();
  std::vector<std::unique_ptr<TCustomFilter>> Chain;
  for (const char* Text : {"MEDIAN(1/2)", "PERCENTILLIAN(1/5/30)"}) {
    auto F = CreateFilterFromString(Text);
    F->InputSampleType = fstDouble;
    F->SetOutputSampleType(fstDouble);
    F->SetSampleFrequency(kEmgRate);
    Chain.push_back(std::move(F));
  }
  const auto Block = static_cast<size_t>(kEmgRate);
  std::vector<double> Values(Block);
  double Sum = 0;
  for (size_t Done = 0; Done + Block <= Source.size(); Done += Block) {
    Values.assign(Source.begin() + static_cast<std::ptrdiff_t>(Done),
                  Source.begin() + static_cast<std::ptrdiff_t>(Done + Block));
    for (auto& F : Chain) F->Process(Values, Values, 0, static_cast<int32_t>(Block) - 1);
    Sum += Values.back();
  }
  return Sum;
}

using TOrderTree = __gnu_pbds::tree<std::pair<double, size_t>, __gnu_pbds::null_type, std::less<>,
                                    __gnu_pbds::rb_tree_tag, __gnu_pbds::tree_order_statistics_node_update>;

// One window of Length values over In; Position gives the two neighbours read for a count.
template <class FPosition>
std::vector<double> SlideTree(const std::vector<double>& In, size_t Length, const FPosition& Position) {
  TOrderTree Tree;
  std::vector<double> Out(In.size());
  for (size_t I = 0; I < In.size(); ++I) {
    if (I >= Length) Tree.erase({In[I - Length], I - Length});
    Tree.insert({In[I], I});
    const auto [Low, High] = Position(static_cast<int32_t>(Tree.size()));
    const double A = Tree.find_by_order(static_cast<size_t>(Low))->first;
    Out[I] = Low == High ? A : (A + Tree.find_by_order(static_cast<size_t>(High))->first) / 2;
  }
  return Out;
}

double RunTreeWindows() {
  const std::vector<double> Median = SlideTree(AnHourOfRectifiedEmg(), 512, [](int32_t N) {
    return N % 2 != 0 ? std::pair{N / 2, N / 2} : std::pair{N / 2 - 1, N / 2};
  });
  const std::vector<double> Percentile = SlideTree(Median, 7680, [](int32_t N) {
    const TCustomMedianList::TPosition P = TCustomMedianList::PercentilePosition(N, 5);
    return std::pair{P.Low, P.High};
  });
  double Sum = 0;
  for (size_t I = static_cast<size_t>(kEmgRate) - 1; I < Percentile.size(); I += static_cast<size_t>(kEmgRate))
    Sum += Percentile[I];
  return Sum;
}

void BM_SlidingWindowsAgainstOrderStatisticsTree(benchmark::State& State) {
  AnHourOfRectifiedEmg();
  const bench::TSideMedians M = bench::MedianSeconds(
      State, [] { benchmark::DoNotOptimize(RunOurWindows()); }, [] { benchmark::DoNotOptimize(RunTreeWindows()); });
  State.counters["ours_s"] = M.Ours;
  State.counters["tree_s"] = M.Yardstick;
  State.counters["cpu_ratio"] = M.OursCpu / M.YardstickCpu;
  std::printf(
      "2-s median and 30-s 5 %% percentile, an hour at 256 Hz: ours %.3f s (processor %.3f s), "
      "order-statistics trees %.3f s (processor %.3f s)\n",
      M.Ours, M.OursCpu, M.Yardstick, M.YardstickCpu);
}
BENCHMARK(BM_SlidingWindowsAgainstOrderStatisticsTree)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

// What the benchmark programs share: their temporary folder, the timing of a comparison
// (both sides once an iteration, reported by their medians), the whole-file read through
// EDFlib that the yardsticks make, and the body of main() for a program that needs a Qt
// application object. Header only: every .cpp of this folder is a program of its own.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <vector>

#include "testkit/TempFolder.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

namespace quorvel::bench {

// This program's temporary folder, removed with its files at exit.
inline const testsupport::TTempFolder& BenchFolder() {
  static const testsupport::TTempFolder Folder;
  return Folder;
}

// The middle value (the upper one of an even count); 0 for none.
inline double Median(std::vector<double> V) {
  std::sort(V.begin(), V.end());
  return V.empty() ? 0 : V[V.size() / 2];
}

// The wall-clock seconds Run takes.
template <class F>
double Seconds(F&& Run) {
  const auto Start = std::chrono::steady_clock::now();
  Run();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The processor seconds this process has used so far (every thread, user and system).
inline double ProcessCpuSeconds() {
  timespec Now{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &Now);
  return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) * 1e-9;
}

// Wall-clock medians, and the medians of the processor time each side used: on a loaded machine the wall clock
// also counts the time other programs held the cores, the processor time does not.
struct TSideMedians {
  double Ours = 0;
  double Yardstick = 0;
  double OursCpu = 0;
  double YardstickCpu = 0;
};

// Runs our side and the yardstick once an iteration of State; the median seconds of each, by the wall clock
// and by the processor time the process used.
template <class FOurs, class FYardstick>
TSideMedians MedianSeconds(benchmark::State& State, FOurs&& Ours, FYardstick&& Yardstick) {
  std::vector<double> A, B, CpuA, CpuB;
  for (auto _ : State) {
    double Cpu = ProcessCpuSeconds();
    A.push_back(Seconds(Ours));
    CpuA.push_back(ProcessCpuSeconds() - Cpu);
    Cpu = ProcessCpuSeconds();
    B.push_back(Seconds(Yardstick));
    CpuB.push_back(ProcessCpuSeconds() - Cpu);
  }
  return {Median(A), Median(B), Median(CpuA), Median(CpuB)};
}

#ifdef QUORVEL_HAVE_EDFLIB
// Reads every sample of an open EDFlib file as physical values, a minute of records at a
// time per signal; the number of samples read, their sum into Sum.
inline int64_t ReadAllSamplesWithEdflib(const edf_hdr_struct& Header, double& Sum) {
  int64_t Samples = 0;
  for (int Signal = 0; Signal < Header.edfsignals; ++Signal) {
    const int Piece = Header.signalparam[Signal].smp_in_datarecord * 60;
    std::vector<double> Buffer(static_cast<size_t>(Piece));
    int Read = 0;
    while ((Read = edfread_physical_samples(Header.handle, Signal, Piece, Buffer.data())) > 0) {
      for (int K = 0; K < Read; ++K) Sum += Buffer[static_cast<size_t>(K)];
      Samples += Read;
    }
  }
  return Samples;
}
#endif

// Qt draws offscreen unless QT_QPA_PLATFORM chooses a platform.
inline void UseOffscreenPlatformUnlessSet() {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// Runs the benchmarks the command line selects.
inline int RunBenchmarks(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

// The body of main() for a program that needs an application object of class TApplication
// (QApplication, QGuiApplication) while its benchmarks run. BeforeQuit runs after the
// benchmarks, while the application object still exists (for fixtures kept between them).
template <class TApplication>
int RunBenchmarksWithApplication(int argc, char** argv, const std::function<void()>& BeforeQuit = {}) {
  UseOffscreenPlatformUnlessSet();
  int QtArgc = 1;
  TApplication Application(QtArgc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (BeforeQuit) BeforeQuit();
  benchmark::Shutdown();
  return 0;
}

}  // namespace quorvel::bench

// A full check of the demo night (header checks, the annotation walk, the range and the
// clipping scan) against a plain sequential read() of the same file on a warm page cache.
// Each run prints both times and their ratio, and what each stage costs (a check with
// only that stage switched on). The check reads the file three times (annotations, range
// scan, clipping scan), so three plain reads are its floor.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/MinimalReadBufferSizeFileStream.h"
#include "recording/checker/EDFplusFileChecker.h"
#include "BenchSupport.h"
#include "testkit/TempFolder.h"
#include "tools/demo-data/DemoRecording.h"

namespace {

using namespace quorvel;

// The demo night as tools/demo-data writes it, made once per run in the program's temporary folder.
std::string DemoNightFile() {
  std::string Path = bench::BenchFolder().File("demo-night.edf");
  if (!std::filesystem::exists(Path)) {
    auto Night = std::make_shared<const demodata::DemoNight>();
    demodata::MakeDemoRecording(Night).WriteTo(Path);
  }
  return Path;
}

double Since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Seconds to read the whole file with read() in 1-MiB blocks.
double PlainRead(const std::string& Path) {
  const auto Start = std::chrono::steady_clock::now();
  const int Fd = ::open(Path.c_str(), O_RDONLY);
  std::vector<char> Block(1 << 20);
  int64_t Bytes = 0;
  for (ssize_t N; (N = ::read(Fd, Block.data(), Block.size())) > 0;) Bytes += N;
  ::close(Fd);
  benchmark::DoNotOptimize(Bytes);
  return Since(Start);
}

// Seconds for one check with Flags, on the stream the checker window opens; Findings is
// the number of its messages.
double TimedCheck(const std::string& Path, uint8_t Flags, size_t& Findings) {
  const auto Start = std::chrono::steady_clock::now();
  TMinimalReadBufferSizeFileStream Stream(Path, fmOpenRead | fmShareDenyWrite);
  TEDFplusFileChecker Checker;
  Checker.Check(&Stream, Path, Flags);
  Findings = Checker.Errors().Count();
  benchmark::DoNotOptimize(Checker.GetAnnotationLines().size());
  return Since(Start);
}

void BM_FullCheckOfTheDemoNight(benchmark::State& State) {
  const std::string Path = DemoNightFile();
  PlainRead(Path);  // warm the page cache
  double Plain = 0, Full = 0, Headers = 0, Ranges = 0, Clipping = 0;
  size_t Findings = 0;
  for (auto _ : State) {
    Plain += PlainRead(Path);
    size_t StageFindings = 0;
    Full += TimedCheck(Path, CheckHeaderFlag | CheckSignalRangesFlag | CheckClippingFlag, Findings);
    Headers += TimedCheck(Path, CheckHeaderFlag, StageFindings);
    Ranges += TimedCheck(Path, CheckSignalRangesFlag, StageFindings);
    Clipping += TimedCheck(Path, CheckClippingFlag, StageFindings);
  }
  const double N = static_cast<double>(State.iterations());
  State.counters["plain_read_ms"] = Plain / N * 1e3;
  State.counters["full_check_ms"] = Full / N * 1e3;
  State.counters["check_to_read"] = Full / Plain;
  State.counters["headers_annotations_ms"] = Headers / N * 1e3;
  State.counters["range_scan_ms"] = Ranges / N * 1e3;
  State.counters["clipping_scan_ms"] = Clipping / N * 1e3;
  State.counters["file_MB"] = static_cast<double>(std::filesystem::file_size(Path)) / 1e6;
  // The demo night's position signal and one leg channel touch their digital limits.
  State.counters["findings"] = static_cast<double>(Findings);
}

BENCHMARK(BM_FullCheckOfTheDemoNight)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

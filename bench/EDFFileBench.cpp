// Reading every data record of long recordings through the buffered file object, against
// a plain sequential read() of the same file on a warm page cache: a demo night (EDF+,
// sleep-lab signals and stage annotations), a 20-signal, 24-hour EDF+ file and the
// 24-hour night of 19 signals. Each run prints the throughputs and their ratios to the
// plain read (targets: a first pass with the default cache limit at 0.6 of plain read or
// better, a warm pass at 0.8).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchRecordings.h"
#include "BenchSupport.h"
#include "recording/edf/BufferedEDFFile.h"
#include "edf-builder/EdfBuilder.h"
#include "testkit/TempFolder.h"

namespace {

using quorvel::bench::BenchFolder;

using namespace quorvel;
namespace tb = quorvel::testsupport;

// A night of polysomnography: 8 hours of 1-s records.
tb::EdfBuilder DemoNight() {
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 3, 1, 22, 0, 0).RecordDuration(1).Records(int64_t{8} * 3600);
  struct Row {
    const char* Label;
    const char* Dimension;
    int Rate;
  };
  const Row Rows[] = {{"EEG F4-M1", "uV", 256}, {"EEG C4-M1", "uV", 256}, {"EEG O2-M1", "uV", 256},
                      {"EEG C3-M2", "uV", 256}, {"EOG E1-M2", "uV", 256}, {"EOG E2-M2", "uV", 256},
                      {"EMG Chin", "uV", 256},  {"ECG", "mV", 256},       {"Leg L", "uV", 256},
                      {"Leg R", "uV", 256},     {"SpO2", "%", 1},         {"Flow", "a.u.", 32},
                      {"Thorax", "a.u.", 32},   {"Abdomen", "a.u.", 32},  {"Position", "", 1}};
  int Index = 0;
  for (const Row& R : Rows) {
    ++Index;
    B.AddSignal(tb::EdfSignal(R.Label)
                    .Dimension(R.Dimension)
                    .Physical(-500, 500)
                    .Digital(-32768, 32767)
                    .SamplesPerRecord(R.Rate)
                    .DigitalValues([Index](int64_t I) {
                      return static_cast<int>((I * 7919 + int64_t{Index} * 31) % 60000) - 30000;
                    }));
  }
  B.AddAnnotationSignal(60);
  const char* Stages[] = {"Sleep stage W", "Sleep stage N1", "Sleep stage N2", "Sleep stage N3", "Sleep stage R"};
  for (int Epoch = 0; Epoch < 8 * 120; ++Epoch) B.Annotate(Epoch * 30.0, Stages[(Epoch / 7) % 5], 30.0);
  return B;
}

// 20 signals at 100 Hz for 24 hours.
tb::EdfBuilder DayOf20Signals() {
  tb::EdfBuilder B;
  B.RecordDuration(1).Records(int64_t{24} * 3600);
  for (int I = 0; I < 20; ++I) {
    B.AddSignal(tb::EdfSignal("S" + std::to_string(I))
                    .Dimension("uV")
                    .Physical(-500, 500)
                    .Digital(-32768, 32767)
                    .SamplesPerRecord(100)
                    .DigitalValues([I](int64_t K) { return static_cast<int>((K * 104729 + I) % 65536) - 32768; }));
  }
  B.AddAnnotationSignal(30);
  return B;
}

std::string Fixture(const char* Name, tb::EdfBuilder (*Make)()) {
  std::string Path = BenchFolder().File(Name);
  if (!std::filesystem::exists(Path)) Make().WriteTo(Path);
  return Path;
}

// Seconds to read the whole file with read() in 1-MiB blocks into a page-aligned buffer.
// The system's copy slows to between a sixth and two fifths of its speed when the buffer
// starts 1 to 31 bytes past the file position within a page (on this kind of processor a
// store then seems to alias the loads that follow it), so a buffer wherever the heap put
// it made the yardstick move between about 3 and 20 GB/s from one program to the next;
// page-aligned, it is the fast case.
double PlainRead(const std::string& Path, int64_t& Bytes) {
  constexpr size_t BlockBytes = size_t{1} << 20;
  const auto Start = std::chrono::steady_clock::now();
  const int Fd = ::open(Path.c_str(), O_RDONLY);
  const std::unique_ptr<char, decltype(&std::free)> Block(static_cast<char*>(std::aligned_alloc(4096, BlockBytes)),
                                                          &std::free);
  Bytes = 0;
  for (ssize_t N; (N = ::read(Fd, Block.get(), BlockBytes)) > 0;) Bytes += N;
  ::close(Fd);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// Reads every record of File into Record; the bytes read, the header included.
int64_t ReadAllRecords(TBufferedEDFplusFile& File, TDynSmallIntArray& Record) {
  int64_t Bytes = File.FileInfo().HeaderBytes();
  for (int32_t R = 0; R < File.FileInfo().NumberOfRecords(); ++R) {
    if (!File.ReadRecord(R, Record)) break;
    Bytes += static_cast<int64_t>(Record.size()) * 2;
  }
  return Bytes;
}

double Since(std::chrono::steady_clock::time_point Start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

// The ways through the buffered file object, each against a plain read of the file:
//  - cold: a new file object (the open included) reads every record once, so each record
//    goes from the file into a cache cell and on to the caller;
//  - warm: the same object reads them all again, served by its cache as far as it holds
//    them (everything without a limit).
// The cache has the default limit (State.range(0) == 0), none (1), or room for ten
// records (2, the share a big file gets of a tight budget).
void Compare(benchmark::State& State, const std::string& Path) {
  const int64_t Mode = State.range(0);
  int64_t Bytes = 0;
  PlainRead(Path, Bytes);  // warm the page cache
  double Plain = 0, Cold = 0, Warm = 0;
  int64_t PlainBytes = 0, CachedBytes = 0;
  for (auto _ : State) {
    Plain += PlainRead(Path, PlainBytes);
    auto Start = std::chrono::steady_clock::now();
    TBufferedEDFplusFile File;
    File.SetFileName(Path);
    File.SetReadOnly(true);
    File.SetActive(true);
    if (Mode == 1) File.SetCacheLimit(0);
    if (Mode == 2) File.SetCacheLimit(static_cast<int64_t>(File.RecordSize()) * 2 * 10);
    TDynSmallIntArray Record = File.NewRecordBuffer();
    CachedBytes = ReadAllRecords(File, Record);
    Cold += Since(Start);
    Start = std::chrono::steady_clock::now();
    ReadAllRecords(File, Record);
    Warm += Since(Start);
  }
  const double N = static_cast<double>(State.iterations());
  const double PlainRate = static_cast<double>(PlainBytes) * N / Plain / 1e6;
  const double ColdRate = static_cast<double>(CachedBytes) * N / Cold / 1e6;
  const double WarmRate = static_cast<double>(CachedBytes) * N / Warm / 1e6;
  State.counters["plain_MBps"] = PlainRate;
  State.counters["cold_MBps"] = ColdRate;
  State.counters["cold_ratio"] = ColdRate / PlainRate;
  State.counters["warm_MBps"] = WarmRate;
  State.counters["warm_ratio"] = WarmRate / PlainRate;
  State.SetLabel(Mode == 0 ? "default limit" : Mode == 1 ? "no limit" : "ten records");
  State.SetBytesProcessed(static_cast<int64_t>(static_cast<double>(CachedBytes) * N));
}

void BM_DemoNight(benchmark::State& State) { Compare(State, Fixture("demo-night.edf", DemoNight)); }
void BM_DayOf20Signals(benchmark::State& State) { Compare(State, Fixture("day20.edf", DayOf20Signals)); }
void BM_Night24h(benchmark::State& State) { Compare(State, quorvel::bench::Night24h()); }

BENCHMARK(BM_DemoNight)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DayOf20Signals)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Night24h)->DenseRange(0, 2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();

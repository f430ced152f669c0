// Reading a whole night through derived signals: a generated 24-hour EDF+ recording of 19
// signals (1-s records; 256 Hz and slower) read through one-signal combinations in one
// array, without and with a typical filter chain per signal; in the same run the plain
// read of the file's bytes and, when EDFlib is present, the same reading with EDFlib
// (signal by signal). Every variant opens the file and reads every sample; the counters
// give samples per second.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "recording/signals/EDFCombiSignalArray.h"
#include "recording/files/EDFFilesList.h"
#include "BenchRecordings.h"
#include "BenchSupport.h"
#include "edf-builder/EdfBuilder.h"

namespace {

using quorvel::bench::BenchFolder;

namespace tb = quorvel::testsupport;

// The signals of the night: samples per 1-s record and the filter chain a display uses.
struct TNightSignal {
  const char* Label;
  int Rate;
  const char* Filters;
};
const TNightSignal NightSignals[] = {
    {"EEG F3-M2", 256, "HP(1/0.3) LP(1/35) NOTCH(1/50/10)"},
    {"EEG F4-M1", 256, "HP(1/0.3) LP(1/35) NOTCH(1/50/10)"},
    {"EEG C3-M2", 256, "HP(1/0.3) LP(1/35) NOTCH(1/50/10)"},
    {"EEG C4-M1", 256, "HP(1/0.3) LP(1/35) NOTCH(1/50/10)"},
    {"EEG O1-M2", 256, "HP(1/0.3) LP(1/35) NOTCH(1/50/10)"},
    {"EEG O2-M1", 256, "HP(1/0.3) LP(1/35) NOTCH(1/50/10)"},
    {"EOG E1-M2", 256, "HP(1/0.3) LP(1/35) NOTCH(1/50/10)"},
    {"EOG E2-M2", 256, "HP(1/0.3) LP(1/35) NOTCH(1/50/10)"},
    {"EMG Chin", 256, "HP(1/10) NOTCH(1/50/10)"},
    {"ECG", 256, "HP(1/0.3) LP(1/70)"},
    {"EMG Leg L", 256, "HP(1/10) NOTCH(1/50/10)"},
    {"Flow", 128, "HP(1/0.03) LP(1/15)"},
    {"Snore", 128, "HP(1/10)"},
    {"Effort Thorax", 32, "LP(1/5)"},
    {"Effort Abdomen", 32, "LP(1/5)"},
    {"Pressure", 16, "LP(1/5)"},
    {"Pleth", 16, "LP(1/5)"},
    {"SpO2", 1, ""},
    {"Position", 1, ""},
};
constexpr int SignalCount = 19;
constexpr int64_t Records = int64_t{24} * 3600;

int64_t SamplesPerRecord() {
  int64_t Sum = 0;
  for (const auto& S : NightSignals) Sum += S.Rate;
  return Sum;
}

const std::string& NightFile() {
  static const std::string Name = [] {
    std::string N = BenchFolder().File("night.edf");
    tb::EdfBuilder B;
    B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(1).Records(Records);
    for (int I = 0; I < SignalCount; ++I) {
      B.AddSignal(quorvel::bench::WaveSignal(NightSignals[I].Label, "uV", NightSignals[I].Rate, I));
    }
    B.AddAnnotationSignal(30);
    B.WriteTo(N);
    return N;
  }();
  return Name;
}

void ReadThroughCombinations(benchmark::State& State, bool Filtered) {
  const std::string& Name = NightFile();
  int64_t Samples = 0;
  for (auto _ : State) {
    quorvel::TEDFFilesList List;
    if (List.Add(Name, false, true, false) != 0) {
      State.SkipWithError("cannot open the night");
      return;
    }
    quorvel::TEDFCombiSamplesSignalArray Array;
    Array.SetFilesList(&List);
    for (int I = 0; I < SignalCount; ++I) {
      const int32_t Index = Array.AddDefinition("0:(+" + std::to_string(I) + ")");
      if (Filtered) Array.Signals(Index).SetFilterText(NightSignals[I].Filters);
    }
    const quorvel::IHPDateTime Start = List.Files(0)->FileInfo().GetStartTime();
    Array.SetTimeWindow(Start, quorvel::THPDateTime::CreateOffset(Start, static_cast<long double>(Records)));
    double Sum = 0;
    do {
      for (int32_t I = 0; I < Array.Count(); ++I) {
        const auto& Signal = Array.SamplesSignal(I);
        const auto& Values = Signal.Samples();
        for (int64_t K = 0; K < Signal.SampleCount(); ++K) Sum += Values[static_cast<size_t>(K)];
        Samples += Signal.SampleCount();
      }
    } while (Array.ReadNext());
    benchmark::DoNotOptimize(Sum);
  }
  State.counters["samples/s"] = benchmark::Counter(static_cast<double>(Samples), benchmark::Counter::kIsRate);
  State.counters["samples"] = static_cast<double>(Samples) / static_cast<double>(State.iterations());
}

void BM_CombinationsUnfiltered(benchmark::State& State) { ReadThroughCombinations(State, false); }
BENCHMARK(BM_CombinationsUnfiltered)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CombinationsFiltered(benchmark::State& State) { ReadThroughCombinations(State, true); }
BENCHMARK(BM_CombinationsFiltered)->Unit(benchmark::kMillisecond)->Iterations(3);

// The bytes of the file read in 1-MiB blocks (the floor any reader stands on).
void BM_PlainFileRead(benchmark::State& State) {
  const std::string& Name = NightFile();
  std::vector<char> Block(1 << 20);
  int64_t Bytes = 0;
  for (auto _ : State) {
    std::ifstream In(Name, std::ios::binary);
    while (In.read(Block.data(), static_cast<std::streamsize>(Block.size())) || In.gcount() > 0) {
      Bytes += In.gcount();
      benchmark::DoNotOptimize(Block.data());
      if (!In) break;
    }
  }
  State.counters["samples/s"] =
      benchmark::Counter(static_cast<double>(Records * SamplesPerRecord()) * static_cast<double>(State.iterations()),
                         benchmark::Counter::kIsRate);
  State.SetBytesProcessed(Bytes);
}
BENCHMARK(BM_PlainFileRead)->Unit(benchmark::kMillisecond)->Iterations(3);

#ifdef QUORVEL_HAVE_EDFLIB
// EDFlib: every signal read in one-minute pieces, signal by signal.
void BM_EDFlib(benchmark::State& State) {
  const std::string& Name = NightFile();
  int64_t Samples = 0;
  for (auto _ : State) {
    edf_hdr_struct Header{};
    if (edfopen_file_readonly(Name.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) {
      State.SkipWithError("EDFlib cannot open the night");
      return;
    }
    double Sum = 0;
    Samples += quorvel::bench::ReadAllSamplesWithEdflib(Header, Sum);
    edfclose_file(Header.handle);
    benchmark::DoNotOptimize(Sum);
  }
  State.counters["samples/s"] = benchmark::Counter(static_cast<double>(Samples), benchmark::Counter::kIsRate);
  State.counters["samples"] = static_cast<double>(Samples) / static_cast<double>(State.iterations());
}
BENCHMARK(BM_EDFlib)->Unit(benchmark::kMillisecond)->Iterations(3);
#endif

}  // namespace

BENCHMARK_MAIN();

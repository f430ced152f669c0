// The text export of one hour of eight signals at 256 Hz (plain EDF, no filters) against the
// same lines written with snprintf("%.15g") through a buffered stdio stream, the values already
// in memory. Target: at most 2 times the yardstick.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/Locale.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/export/EDFASCIIExport.h"
#include "viewer/display/export/ExportPump.h"

namespace {

using namespace quorvel;
namespace tb = quorvel::testsupport;

// One hour gives 256 * 3600 = 921,600 lines of 8 values, so each side formats 7,372,800 signal
// values per round.
constexpr int AsciiBenchSignals = 8;
constexpr int AsciiBenchRate = 256;
constexpr int AsciiBenchSeconds = 3600;

std::string AsciiBenchRecording() {
  std::string Path = bench::BenchFolder().File("ascii-hour.edf");
  tb::EdfBuilder B;
  // Records last 1 s, so the record count equals the seconds and the samples per record equal the
  // rate in Hz; another duration would need both converted.
  B.Format(tb::EdfFormat::Edf).Patient("X").Start(2024, 1, 1, 22).RecordDuration(1).Records(AsciiBenchSeconds);
  for (int S = 0; S < AsciiBenchSignals; ++S)
    B.AddSignal(tb::EdfSignal("EEG" + std::to_string(S))
                    .Dimension("uV")
                    .Physical(-500, 500)
                    .SamplesPerRecord(AsciiBenchRate)
                    .Values([S](double T) { return 300 * std::sin(T * (S + 1)); }));
  B.WriteTo(Path);
  return Path;
}

void BM_ASCIIExportAgainstSnprintf(benchmark::State& State) {
  const TScopedUserFormatSettings Settings(EnglishFormatSettings());
  const TScopedExportPump Pump([] {});
  TEDFFilesList Files;
  Files.Add(AsciiBenchRecording(), false, true, false);
  const std::string Out = bench::BenchFolder().File("ascii.txt");
  const std::string Yardstick = bench::BenchFolder().File("yardstick.txt");
  // The yardstick's values: the physical values of the first signal, repeated per column.
  std::vector<double> Values(static_cast<size_t>(AsciiBenchRate) * AsciiBenchSeconds);
  // Computed straight from the sine, so the yardstick's timed part reads no recording.
  for (size_t I = 0; I < Values.size(); ++I) Values[I] = 300 * std::sin(static_cast<double>(I) / AsciiBenchRate);
  bool Ok = true;
  // A new exporter each round starts without signals, so the eight added below do not pile up over
  // the rounds.
  const auto Export = [&] {
    TEDFtoASCIIExporter E;
    E.SetFilesList(&Files);
    // Each round writes over the last round's file.
    E.OverwriteAllowed = true;
    for (int S = 0; S < AsciiBenchSignals; ++S) E.AddSignal("0:(+" + std::to_string(S) + ")", "", "");
    // Export stands before Ok so that it still runs after an earlier failure, while one failed
    // round keeps Ok false to the end.
    Ok = E.Export(TEDFASCIIExportInfo(Out, '\t', '.', nullptr, nullptr)) && Ok;
  };
  const auto Plain = [&] {
    std::FILE* F = std::fopen(Yardstick.c_str(), "wb");
    if (F == nullptr) return;
    std::vector<char> Buffer(1 << 16);
    // Must come before the first write, and Buffer must outlive the stream, which uses it until
    // fclose.
    std::setvbuf(F, Buffer.data(), _IOFBF, Buffer.size());
    // The longest "%.15g" text of a finite double has 22 characters; with the tab and the
    // terminating zero that makes 24.
    char Text[32];
    for (size_t I = 0; I < Values.size(); ++I) {
      const double Seconds = static_cast<double>(I) / AsciiBenchRate;
      const int Whole = static_cast<int>(Seconds);
      // Sample 15,680 lies at 61.25 s: hour 22, minute 1, then 1.25 as the seconds below. Whole
      // stays under 3600, so the hour never passes 22 and the fixed date holds.
      std::fprintf(F, "2024/01/01\t%d\t%d\t", 22 + Whole / 3600, (Whole / 60) % 60);
      std::snprintf(Text, sizeof(Text), "%.15g", std::fmod(Seconds, 60.0));
      std::fputs(Text, F);
      for (int S = 0; S < AsciiBenchSignals; ++S) {
        std::snprintf(Text, sizeof(Text), "\t%.15g", Values[I]);
        std::fputs(Text, F);
      }
      std::fputs("\r\n", F);
    }
    std::fclose(F);
  };
  const bench::TSideMedians Medians = bench::MedianSeconds(State, Export, Plain);
  State.counters["export_s"] = Medians.Ours;
  State.counters["snprintf_s"] = Medians.Yardstick;
  State.counters["ratio"] = Medians.Ours / Medians.Yardstick;
  // Checked once after the timing, as Ok gathers the result of every round. The ratio is only
  // reported: exceeding the target does not fail the run.
  if (!Ok) State.SkipWithError("the export failed");
  std::printf("export %.3f s, snprintf %.3f s: %.2f x (target 2)\n", Medians.Ours, Medians.Yardstick,
              Medians.Ours / Medians.Yardstick);
  Files.Clear();
}
// A fixed count keeps the library from choosing the number of iterations by elapsed time.
BENCHMARK(BM_ASCIIExportAgainstSnprintf)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarks(argc, argv); }

// Speed of the test-side EDF builder: a 24-hour recording of 20 signals streamed to disk, the size of the
// long files that reader tests and benchmarks write as fixtures.
#include "edf-builder/EdfBuilder.h"
#include "testkit/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cmath>

using namespace quorvel::testsupport;

namespace {

EdfBuilder DayOf20Signals(int SamplesPerSecond) {
  EdfBuilder B;
  B.RecordDuration(1).Records(int64_t{24} * 3600);
  for (int I = 0; I < 20; ++I)
    B.AddSignal(EdfSignal(std::to_string(I))
                    .Dimension("uV")
                    .Physical(-500, 500)
                    .Digital(-32768, 32767)
                    .SamplesPerRecord(SamplesPerSecond)
                    .Values([I](double T) { return T * (I + 1) * 1e-3; }));
  B.AddAnnotationSignal();
  for (int Epoch = 0; Epoch < 24 * 120; ++Epoch) B.Annotate(Epoch * 30.0, "Sleep stage W", 30.0);
  return B;
}

void BM_WriteDayOf20Signals(benchmark::State& State) {
  EdfBuilder B = DayOf20Signals(static_cast<int>(State.range(0)));
  const quorvel::testsupport::TTempFolder Folder;
  const std::string Path = Folder.File("day.edf");
  for (auto _ : State) B.WriteTo(Path);
  State.SetBytesProcessed(State.iterations() * B.FileSize());
}
BENCHMARK(BM_WriteDayOf20Signals)->Arg(100)->Arg(256)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

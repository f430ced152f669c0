// Field-by-field reading of a recording-sized file through the read-ahead stream, with
// and without read-ahead: the block read serves every small read inside it.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchSupport.h"
#include "foundation/MinimalReadBufferSizeFileStream.h"
#include "testkit/TempFolder.h"

namespace {

using quorvel::bench::BenchFolder;

const std::string& BenchFile() {
  static const std::string Name = [] { return BenchFolder().MakeFile("stream.bin", std::string(4 << 20, 'x')); }();
  return Name;
}

// Reads 8-byte fields from the start of the file; the argument is the read-ahead size.
void BM_FieldReads(benchmark::State& State) {
  quorvel::TMinimalReadBufferSizeFileStream Stream(BenchFile(), quorvel::fmOpenRead);
  Stream.SetMinimalReadBufferSize(static_cast<int32_t>(State.range(0)));
  char Field[8];
  int64_t Bytes = 0;
  for (auto _ : State) {
    Stream.SetPosition(0);
    for (int I = 0; I < 16384; ++I) benchmark::DoNotOptimize(Stream.Read(Field, sizeof(Field)));
    Bytes += int64_t{16384} * 8;
  }
  State.SetBytesProcessed(Bytes);
}
BENCHMARK(BM_FieldReads)->Arg(0)->Arg(4000);

}  // namespace

BENCHMARK_MAIN();

// The raster kit against its yardsticks, each pair timed in one run and reported as medians
// with their ratio (ours / yardstick):
//  - a translucent rectangle over a 1920 x 1000 buffer against QPainter's translucent
//    fillRect on the same image (target: within 8x; an exact per-channel blend cannot use
//    the painter's approximate one);
//  - a snapshot of the buffer and its restore against copying the same bytes out and back
//    with memcpy (target: within 2x);
//  - lines from row -2147483647 to row 2147483647 across the buffer against lines across
//    its visible height (target: within 2x: the far ends cost nothing).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>

#include <cstring>
#include <vector>

#include "BenchSupport.h"
#include "platform/raster/RasterBuffer.h"

using namespace quorvel::raster;

namespace {

constexpr int32_t Width = 1920, Height = 1000;

// Runs both sides once an iteration and reports their medians in microseconds and the ratio.
template <class FOurs, class FYardstick>
void Compare(benchmark::State& State, FOurs&& Ours, FYardstick&& Yardstick) {
  const quorvel::bench::TSideMedians M = quorvel::bench::MedianSeconds(State, Ours, Yardstick);
  State.counters["ours_us"] = M.Ours * 1e6;
  State.counters["yardstick_us"] = M.Yardstick * 1e6;
  State.counters["ratio"] = M.Ours / M.Yardstick;
}

TRasterBuffer ScreenBuffer() {
  TRasterBuffer B;
  B.Allocate(Width, Height);
  B.SetColor(0x336699);
  B.FillAll();
  return B;
}

void BM_AlphaRectangle(benchmark::State& State) {
  TRasterBuffer Ours = ScreenBuffer();
  QImage Theirs = Ours.Image().copy();
  Compare(
      State,
      [&] {
        Ours.BlendFramedRect(0, Width - 1, 0, Height - 1, 0xC08040, true, 0x000000, 128);
        benchmark::DoNotOptimize(Ours.Image().constBits());
      },
      [&] {
        QPainter P(&Theirs);
        P.fillRect(QRect(0, 0, Width, Height), QColor(0xC0, 0x80, 0x40, 128));
        P.end();
        benchmark::DoNotOptimize(Theirs.constBits());
      });
}
BENCHMARK(BM_AlphaRectangle)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_SnapshotAndRestore(benchmark::State& State) {
  TRasterBuffer Ours = ScreenBuffer();
  const QImage& Image = Ours.Image();
  const size_t Bytes = static_cast<size_t>(Image.sizeInBytes());
  std::vector<unsigned char> Copy(Bytes);
  std::vector<unsigned char> Live(Image.constBits(), Image.constBits() + Bytes);
  Compare(
      State,
      [&] {
        const TRasterBuffer Snapshot = Ours.Copy();
        Ours.CopyFrom(Snapshot, QRect(0, 0, Width, Height), 0, 0);
        benchmark::DoNotOptimize(Ours.Image().constBits());
      },
      [&] {
        std::memcpy(Copy.data(), Live.data(), Bytes);
        benchmark::DoNotOptimize(Copy.data());
        std::memcpy(Live.data(), Copy.data(), Bytes);
        benchmark::DoNotOptimize(Live.data());
      });
}
BENCHMARK(BM_SnapshotAndRestore)->Iterations(60)->Unit(benchmark::kMillisecond);

void BM_LinesToExtremeRows(benchmark::State& State) {
  TRasterBuffer Ours = ScreenBuffer();
  Ours.SetColor(0xFFFFFF);
  constexpr int32_t Far = 2147483647;
  Compare(
      State,
      [&] {
        for (int32_t X = 0; X + 8 < Width; X += 2) {
          Ours.MoveTo(X, (X & 2) ? -Far : Far);
          Ours.LineTo(X + 7, (X & 2) ? Far : -Far);
        }
        benchmark::DoNotOptimize(Ours.Image().constBits());
      },
      [&] {
        for (int32_t X = 0; X + 8 < Width; X += 2) {
          Ours.MoveTo(X, (X & 2) ? 0 : Height - 1);
          Ours.LineTo(X + 7, (X & 2) ? Height - 1 : 0);
        }
        benchmark::DoNotOptimize(Ours.Image().constBits());
      });
}
BENCHMARK(BM_LinesToExtremeRows)->Iterations(60)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QGuiApplication>(argc, argv); }

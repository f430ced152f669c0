// The sample-to-pixel engine against its yardsticks, each pair timed in one run and reported
// as medians with their ratio (ours / yardstick) and the samples per second of ours:
//  - a 30-s page of 20 signals at 256 Hz into 1920 columns of a 1920 x 1000 panel, records
//    kept, against QPainter::drawPolyline of the same points (the engine's columns and
//    rows, antialiasing off) on an image of the same size (target: at most 1/3);
//  - one 8-hour signal at 256 Hz into 1920 columns, the same way (target: at most 1/30);
//  - the same night through the engine without a panel against a plain per-column minimum
//    and maximum loop over the same samples (target: within 2x);
//  - Redraw of the night from its records against its first drawing (target: at most 1/20).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "BenchScreens.h"
#include "BenchSupport.h"
#include "viewer/display/panels/FGDrawPanel.h"
#include "viewer/display/signals/CustomSampleSignal.h"

using namespace quorvel;

namespace {

constexpr int32_t Width = 1920, Height = 1000;
constexpr int32_t Rate = 256;
constexpr int32_t PageSignals = 20;
constexpr int32_t PageSamples = 30 * Rate;
constexpr int32_t NightSamples = 8 * 3600 * Rate;

// Runs both sides once an iteration and reports their medians in microseconds, the ratio
// and the samples a second that ours draws.
template <class FOurs, class FYardstick>
void Compare(benchmark::State& State, double Samples, FOurs&& Ours, FYardstick&& Yardstick) {
  const bench::TSideMedians M = bench::MedianSeconds(State, Ours, Yardstick);
  const double MA = M.Ours, MB = M.Yardstick;
  State.counters["ours_us"] = MA * 1e6;
  State.counters["yardstick_us"] = MB * 1e6;
  State.counters["ratio"] = MA / MB;
  State.counters["ours_Msamples_per_s"] = Samples / MA / 1e6;
}

// An EEG-like signal in microvolts: a few rhythms and noise.
TDynDoubleArray Signal(int32_t Count, uint32_t Seed) {
  std::mt19937 Random(Seed);
  std::normal_distribution<double> Noise(0, 8);
  TDynDoubleArray S(static_cast<size_t>(Count));
  for (int32_t I = 0; I < Count; ++I) {
    const double T = double(I) / Rate;
    S[size_t(I)] = std::round(40 * std::sin(2 * M_PI * 1.3 * T) + 20 * std::sin(2 * M_PI * 10.1 * T) + Noise(Random));
  }
  return S;
}

// The points the engine draws at, for the painter: sample i on column floor((2 span i + D) /
// 2D) with D = Count - 1, on the engine's row of its value.
QPolygon Points(const TDynDoubleArray& S, const TSampledSignalDrawEngine& Rows) {
  const int64_t D = int64_t(S.size()) - 1, Span = Width - 1;
  QPolygon P(static_cast<int>(S.size()));
  for (int64_t I = 0; I <= D; ++I) P[int(I)] = QPoint(int((2 * Span * I + D) / (2 * D)), Rows.ValueToY(S[size_t(I)]));
  return P;
}

// A 1920 x 1000 panel on a host window, and a white image of that size for the painter.
struct TScreen : bench::TBenchPanel {
  QImage Image{Width, Height, QImage::Format_RGB32};
  TScreen() : TBenchPanel(Width, Height) { Image.fill(Qt::white); }
};

void Polylines(QImage& Image, const std::vector<QPolygon>& Lines) {
  QPainter P(&Image);
  P.setRenderHint(QPainter::Antialiasing, false);
  P.setPen(QPen(Qt::black, 1));
  for (const QPolygon& L : Lines) P.drawPolyline(L);
  P.end();
  benchmark::DoNotOptimize(Image.constBits());
}

void BM_PageOf20Signals(benchmark::State& State) {
  TScreen Screen;
  std::vector<TDynDoubleArray> Samples;
  std::vector<std::unique_ptr<TCustomBufferedSampleSignal>> Signals;
  std::vector<QPolygon> Lines;
  for (int32_t K = 0; K < PageSignals; ++K) {
    Samples.push_back(Signal(PageSamples, 100 + K));
    Signals.push_back(std::make_unique<TCustomBufferedSampleSignal>(Screen.Panel));
    Signals.back()->SetOffset(25 + 50 * K);
    Signals.back()->SetScale(0.25);
    Lines.push_back(Points(Samples.back(), Signals.back()->Engine()));
  }
  Compare(
      State, double(PageSignals) * PageSamples,
      [&] {
        for (int32_t K = 0; K < PageSignals; ++K) {
          Signals[size_t(K)]->BeginDraw(0, Width - 1, PageSamples, true, true);
          Signals[size_t(K)]->DrawSamples(Samples[size_t(K)], 0, PageSamples - 1);
        }
        benchmark::DoNotOptimize(Screen.Panel->Buffer().Image().constBits());
      },
      [&] { Polylines(Screen.Image, Lines); });
}
BENCHMARK(BM_PageOf20Signals)->Iterations(40)->Unit(benchmark::kMillisecond);

struct TNight {
  TScreen Screen;
  TDynDoubleArray Samples = Signal(NightSamples, 7);
  TCustomBufferedSampleSignal Trace{Screen.Panel};
  TNight() {
    // The same 50-pixel row as each signal of the page: the redraw costs its pixels, so its
    // ratio to the first drawing grows with the height of the row.
    Trace.SetOffset(500);
    Trace.SetScale(0.25);
  }
  void Draw() {
    Trace.BeginDraw(0, Width - 1, NightSamples, true, true);
    Trace.DrawSamples(Samples, 0, NightSamples - 1);
    benchmark::DoNotOptimize(Screen.Panel->Buffer().Image().constBits());
  }
};

void BM_NightSignal(benchmark::State& State) {
  TNight Night;
  const std::vector<QPolygon> Lines = {Points(Night.Samples, Night.Trace.Engine())};
  Compare(
      State, NightSamples, [&] { Night.Draw(); }, [&] { Polylines(Night.Screen.Image, Lines); });
}
BENCHMARK(BM_NightSignal)->Iterations(7)->Unit(benchmark::kMillisecond);

// The engine without a panel (its stepping, its minimum and maximum and its records) against
// the least loop that finds every column's minimum and maximum.
void BM_NightWithoutPanel(benchmark::State& State) {
  const TDynDoubleArray Samples = Signal(NightSamples, 7);
  TSampledSignalDrawEngine Engine(nullptr);
  Engine.SetBounds({0, 0, Width - 1, Height - 1});
  std::vector<double> Min(Width), Max(Width);
  Compare(
      State, NightSamples,
      [&] {
        Engine.BeginDraw(0, Width - 1, NightSamples, true, true);
        Engine.DrawSamples(Samples, 0, NightSamples - 1);
        benchmark::DoNotOptimize(Engine.RedrawBuffer().Data().data());
      },
      [&] {
        const int64_t D = NightSamples - 1, Span = Width - 1;
        int64_t Begin = 0;
        for (int64_t C = 0; C < Width; ++C) {
          // The first sample of the next column: the least i with 2 Span i + D >= (C + 1) 2D.
          const int64_t End = std::min<int64_t>(((C + 1) * 2 * D - D + 2 * Span - 1) / (2 * Span), NightSamples);
          double Lo = Samples[size_t(Begin)], Hi = Lo;
          for (int64_t I = Begin + 1; I < End; ++I) {
            Lo = Samples[size_t(I)] < Lo ? Samples[size_t(I)] : Lo;
            Hi = Samples[size_t(I)] > Hi ? Samples[size_t(I)] : Hi;
          }
          Min[size_t(C)] = Lo;
          Max[size_t(C)] = Hi;
          Begin = End;
        }
        benchmark::DoNotOptimize(Min.data());
        benchmark::DoNotOptimize(Max.data());
      });
}
BENCHMARK(BM_NightWithoutPanel)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_NightRedraw(benchmark::State& State) {
  TNight Night;
  Night.Draw();
  Compare(
      State, NightSamples,
      [&] {
        Night.Trace.Redraw();
        benchmark::DoNotOptimize(Night.Screen.Panel->Buffer().Image().constBits());
      },
      [&] { Night.Draw(); });
}
BENCHMARK(BM_NightRedraw)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }

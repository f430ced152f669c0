// The annotation layout of a row over a whole night against its yardstick, both timed in one
// run and reported as medians with their ratio (ours / yardstick):
//  - ours: the row's items (onsets spread over 8 hours, durations of 3 to 60 s, texts of
//    the common scoring kinds) sorted, each placed in the first lane that fits the row or
//    the signal area, measured and drawn as a band on a 1920 x 1000 panel;
//  - yardstick: the same items drawn in the order given, all in lane 0, without a search.
// With 1,000 and 20,000 annotations; target at 20,000: at most 3 times the yardstick. At
// 20,000 most items find no lane and are not drawn, so the layout alone (sort, lane search
// and measuring, with fixed text widths and nothing drawn) is timed as well.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchScreens.h"
#include "BenchSupport.h"
#include "viewer/display/helpers/rows/RowAnnotationLayout.h"
#include "viewer/display/panels/FGDrawPanel.h"
#include "viewer/display/rows/AnnotationItemSink.h"
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"

using namespace quorvel;

namespace {

constexpr int32_t Width = 1920, Height = 1000;
// The annotation row: rows 400 to 599, its band signal centred with 14-pixel lanes.
constexpr int32_t RowTop = 400, RowBottom = 599;

struct TNightRow {
  bench::TBenchPanel Screen{Width, Height};
  TFGDrawPanel* Panel = Screen.Panel;
  std::unique_ptr<TCustomBufferedAnnotationSignal> Signal;
  std::unique_ptr<TAnnotationItemSink> Sink;
  std::vector<std::string> Texts;
  TBufAnnotationArray Items;

  explicit TNightRow(int32_t Count) {
    Signal = std::make_unique<TCustomBufferedAnnotationSignal>(Panel);
    Signal->SetOffset((RowTop + RowBottom) / 2.0);
    Signal->SetScale(14);
    Sink = std::make_unique<TAnnotationItemSink>(*Signal);
    const char* Kinds[] = {"Arousal",       "Obstructive apnea", "Hypopnea", "Desaturation",
                           "Limb movement", "Central apnea",     "Snore",    "Sp\xC3\xA4t"};
    std::mt19937 Random(20000 + Count);
    std::uniform_real_distribution<double> Onset(0, 8 * 3600), Duration(3, 60);
    Texts.resize(static_cast<size_t>(Count));
    const double PixelsPerSecond = (Width - 1) / (8.0 * 3600);
    for (int32_t I = 0; I < Count; ++I) {
      Texts[size_t(I)] = Kinds[Random() % 8];
      const double T = Onset(Random), D = Duration(Random);
      TBufAnnotation Item;
      Item.Signal = Sink.get();
      Item.Orientation = 0;
      Item.X = int32_t(T * PixelsPerSecond);
      Item.LastX = std::max(Item.X, int32_t((T + D) * PixelsPerSecond) - 1);
      Item.Text = &Texts[size_t(I)];
      Item.Annotation = &Texts[size_t(I)];
      Item.AnnotationIndex = I;
      Items.push_back(Item);
    }
  }

  void Ours() {
    Signal->Reset();
    TBufAnnotationArray Work = Items;
    SortBufferedAnnotations(Work);
    DrawBandAnnotations(Work, RowTop, RowBottom, 0, Height - 22);
    benchmark::DoNotOptimize(Panel->Buffer().Image().constBits());
  }

  void Yardstick() {
    Signal->Reset();
    TBufAnnotationArray Work = Items;
    TBandLanes Lanes(14);
    for (const TBufAnnotation& Item : Work)
      Signal->DrawRowBarFor(Item.X, int32_t(Lanes.LaneTop(0)), Item.LastX, int32_t(Lanes.LaneBottom(0)),
                            AnnotationDisplayText(*Item.Text), Item.Annotation, BarStyleAlone, false);
    benchmark::DoNotOptimize(Panel->Buffer().Image().constBits());
  }
};

void BM_NightAnnotationRow(benchmark::State& State) {
  TNightRow Row(int32_t(State.range(0)));
  std::vector<double> A, B;
  for (auto _ : State) {
    A.push_back(bench::Seconds([&] { Row.Ours(); }));
    const int32_t Drawn = Row.Signal->Count();
    B.push_back(bench::Seconds([&] { Row.Yardstick(); }));
    State.counters["ours_items_drawn"] = Drawn;
  }
  const double MA = bench::Median(A), MB = bench::Median(B);
  State.counters["ours_ms"] = MA * 1e3;
  State.counters["yardstick_ms"] = MB * 1e3;
  State.counters["ratio"] = MA / MB;
}
BENCHMARK(BM_NightAnnotationRow)->Arg(1000)->Arg(20000)->Iterations(9)->Unit(benchmark::kMillisecond);

// The layout's own work: what is left when measuring and drawing cost nothing.
class TNullSink final : public IAnnotationItemSink {
 public:
  double Offset() const override { return (RowTop + RowBottom) / 2.0; }
  double Scale() const override { return 14; }
  TColor Color() const override { return clRed; }
  bool ShowText() const override { return true; }
  int32_t TextWidth(const std::string& Text) override { return 7 * int32_t(Text.size()); }
  void AddBandItem(int32_t, int32_t, int32_t, int32_t, const void*, const std::string&, bool) override { ++Items; }
  void AddBarItem(int32_t, int32_t, bool, uint8_t, const void*, const std::string&) override { ++Items; }
  void AddVerticalItem(int32_t, bool, bool, const void*, const std::string&, TColor, long double, bool) override {
    ++Items;
  }
  int64_t Items = 0;
};

void BM_NightAnnotationLayoutOnly(benchmark::State& State) {
  TNightRow Row(int32_t(State.range(0)));
  TNullSink Sink;
  for (TBufAnnotation& Item : Row.Items) Item.Signal = &Sink;
  for (auto _ : State) {
    TBufAnnotationArray Work = Row.Items;
    SortBufferedAnnotations(Work);
    DrawBandAnnotations(Work, RowTop, RowBottom, 0, Height - 22);
    benchmark::DoNotOptimize(Sink.Items);
  }
}
BENCHMARK(BM_NightAnnotationLayoutOnly)->Arg(1000)->Arg(20000)->Iterations(9)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }

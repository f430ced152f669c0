// Paging the EDF screen with its video window linked against the same pages without video:
// 50 page-forwards of a 30-s window of 8 signals, once with no video window and once with a
// shown window over a video of the whole night (every page chooses the video, seeks it and
// marks its position on the page). Target: the linked pages at most 1.2 times the plain ones.
#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "BenchScreens.h"
#include "BenchSupport.h"
#include "foundation/DateTime.h"
#include "viewer/display/video/FrmQuorvelVideoPlayer.h"

namespace quorvel {
namespace {

constexpr int Signals = 8;
constexpr int Rate = 256;
constexpr int Hours = 2;

IHPDateTime At(long double Seconds) {
  return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), 22 * 3600 + Seconds);
}

const std::string& Night() {
  static const std::string Path = bench::WriteSineNight("video-night.edf", Signals, Rate, Hours, 31);
  return Path;
}

// A device that plays nothing: the cost measured is the screen's and the window's own.
class TSilentDevice final : public IMediaDevice {
 public:
  QWidget* CreateDisplay(QWidget* Parent) override { return new QWidget(Parent); }
  void Open(const std::string&) override { FOpen = true; }
  void Close() override { FOpen = false; }
  bool IsOpen() const override { return FOpen; }
  void AskNotification() override {}
  void Play() override {}
  void Stop() override {}
  void Pause() override {}
  int32_t Position() const override { return FPosition; }
  void SetPosition(int32_t Ms) override { FPosition = Ms; }
  int32_t Length() const override { return Hours * 3600 * 1000; }
  TMediaMode Mode() const override { return FOpen ? TMediaMode::Stopped : TMediaMode::NotReady; }
  QSize VideoSize() const override { return {640, 480}; }
  bool SetSpeed(int32_t) override { return FOpen; }
  int32_t Volume() const override { return 1000; }
  int32_t SetVolume(int32_t) override { return 0; }
  std::string LastError() const override { return ""; }

 private:
  bool FOpen = false;
  int32_t FPosition = 0;
};

void PageForwards(benchmark::State& State, bool WithVideo) {
  SetMediaInfoLoader([]() -> std::unique_ptr<IMediaInfoLibrary> { return nullptr; });
  SetMediaDeviceFactory([] { return std::make_unique<TSilentDevice>(); });
  {
    bench::TBenchContainer Screen(Night(), 1600, 1000);
    Screen.AddSignalRows(Signals);
    Screen.Show(At(0), At(30));
    Screen.C->SetActiveTimeWindow(0);
    if (WithVideo) {
      Screen.C->VideoList().AddVideoInfo(
          std::make_unique<TVideoFileInfo>("night.avi", At(0)->AsDateTime(), Hours * 3600 * 1000, 640, 480), true);
      Screen.C->ShowVideo(true);
    }
    for (auto _ : State) {
      Screen.C->SetWindowPeriodNoSync(0, At(0), At(30));
      for (int I = 0; I < 50; ++I) Screen.C->PageForward(1);
      benchmark::DoNotOptimize(Screen.C->UndoRedoList().Count());
    }
  }
  SetMediaDeviceFactory({});
  SetMediaInfoLoader({});
}

void BM_50PageForwardsPlain(benchmark::State& State) { PageForwards(State, false); }
BENCHMARK(BM_50PageForwardsPlain)
    ->Repetitions(3)
    ->Iterations(1)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

void BM_50PageForwardsWithVideo(benchmark::State& State) { PageForwards(State, true); }
BENCHMARK(BM_50PageForwardsWithVideo)
    ->Repetitions(3)
    ->Iterations(1)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }

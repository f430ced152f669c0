// Paging the EDF screen with its video window linked against the same pages without video:
// 50 page-forwards of a 30-s window of 8 signals, once with no video window and once with a
// shown window over a video of the whole night (every page chooses the video, seeks it and
// marks its position on the page). Target: the linked pages at most 1.2 times the plain ones.
//
// BM_ReadVideoInformationFile/N: a video-information INI file of N = 1,000, 10,000 and 100,000
// VideoN sections added to a video list, as the viewer does for a file found beside a
// recording: every section names the one video of the folder, but for a tenth that name none.
// Target: linear, the cost per section at 100,000 at most 2 times that at 1,000 (cpu_us_per_section
// by processor time, the steadier figure on a loaded machine).
#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchScreens.h"
#include "BenchSupport.h"
#include "foundation/DateTime.h"
#include "viewer/display/helpers/video/VideoInfoFiles.h"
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

void BM_ReadVideoInformationFile(benchmark::State& State) {
  SetMediaInfoLoader([]() -> std::unique_ptr<IMediaInfoLibrary> { return nullptr; });
  const int64_t Count = State.range(0);
  const std::filesystem::path Folder = bench::BenchFolder().File("video-info-" + std::to_string(Count));
  std::filesystem::create_directories(Folder);
  std::ofstream(Folder / "night.avi") << "video";
  const std::string Info = (Folder / "night.ini").string();
  {
    std::ofstream Out(Info, std::ios::binary);
    Out << "[General]\r\nDateTimeFormat=yyyy-mm-dd hh:nn:ss\r\n";
    for (int64_t N = 1; N <= Count; ++N) {
      Out << "[Video" << N << "]\r\n";
      if (N % 10 != 0) Out << "FileName=night.avi\r\nStart=2024-01-01 22:00:00\r\n";
    }
  }
  std::vector<double> Times, CpuTimes;
  int32_t Videos = 0;
  for (auto _ : State) {
    const double Cpu = bench::ProcessCpuSeconds();
    Times.push_back(bench::Seconds([&] {
      TVideoInfoList List;
      Videos = List.AddFile(Info);
    }));
    CpuTimes.push_back(bench::ProcessCpuSeconds() - Cpu);
  }
  if (Videos != 1) State.SkipWithError("the video is missing");
  SetMediaInfoLoader({});
  State.counters["sections"] = static_cast<double>(Count);
  State.counters["us_per_section"] = bench::Median(Times) * 1e6 / static_cast<double>(Count);
  State.counters["cpu_us_per_section"] = bench::Median(CpuTimes) * 1e6 / static_cast<double>(Count);
}
BENCHMARK(BM_ReadVideoInformationFile)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }

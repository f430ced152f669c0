// The time-window export of every signal of the demo night (EDF+C, no filters, the whole
// recording) against a plain copy of the same file's bytes on a warm page cache, and the
// growth of the peak memory over the first export. Targets: at most 5 times the copy
// (moonshot 3), less than 64 MB of growth.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "BenchScreens.h"
#include "BenchSupport.h"
#include "viewer/display/export/ExportPump.h"
#include "viewer/display/export/TimeWindowExport.h"
#include "tools/demo-data/DemoRecording.h"

namespace {

using namespace quorvel;

std::string DemoNight() {
  std::string Path = bench::BenchFolder().File("demo-night.edf");
  if (!std::filesystem::exists(Path)) {
    auto Night = std::make_shared<const demodata::DemoNight>();
    demodata::MakeDemoRecording(Night).WriteTo(Path);
  }
  return Path;
}

long PeakKilobytes() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_maxrss;
}

void BM_ExportWholeDemoNightAgainstACopy(benchmark::State& State) {
  const std::string Source = DemoNight();
  bench::TBenchContainer Screen(Source, 1200, 800);
  const TCustomBaseEDFFile& File = *Screen.Files.Files(0);
  int Sampled = 0;
  for (int32_t I = 0; I < File.SignalCount(); ++I)
    if (!File.SignalInfo(I).IsAnnotationSignal()) ++Sampled;
  Screen.AddSignalRows(Sampled);
  const TScopedExportPump Pump([] {});
  TTimeWindowSignalsToEDFExport Template;
  TDynLinkArray Sources;
  const TCustomEDFCalibrationLinksList& Rows = *Screen.C->GetCalibrationLinks(0);
  for (int32_t R = 0; R < Rows.GetCount(); ++R) Sources.push_back(Rows.GetItem(R)->GetSource(0));
  const std::string Out = bench::BenchFolder().File("export.edf");
  const std::string Copy = bench::BenchFolder().File("copy.edf");
  long Growth = -1;
  bool Ok = true;
  const auto Export = [&] {
    const long Before = PeakKilobytes();
    TTimeWindowSignalsToEDFExport E;
    E.FileName = Out;
    E.OverwriteAllowed = true;
    E.AsEDFplus = true;
    E.PatientText = "X X X X";
    E.RecordingText = "Startdate X X X X";
    E.Sources = Sources;
    for (const TEDFSourceDataToScreenSignalLink* S : Sources) {
      E.Labels.push_back(S->GetCalibration()->Label());
      E.PhysicalDimensions.push_back(S->GetCalibration()->Unit());
      E.Prefilters.emplace_back();
      E.Transducers.emplace_back();
    }
    Ok = E.Execute() && Ok;
    if (Growth < 0) Growth = PeakKilobytes() - Before;
  };
  const auto PlainCopy = [&] {
    std::filesystem::copy_file(Source, Copy, std::filesystem::copy_options::overwrite_existing);
  };
  PlainCopy();
  const bench::TSideMedians Medians = bench::MedianSeconds(State, Export, PlainCopy);
  State.counters["export_s"] = Medians.Ours;
  State.counters["copy_s"] = Medians.Yardstick;
  State.counters["ratio"] = Medians.Ours / Medians.Yardstick;
  State.counters["peak_growth_MB"] = static_cast<double>(Growth) / 1024.0;
  if (!Ok) State.SkipWithError("the export failed");
  std::printf("export %.3f s, copy %.3f s: %.2f x the copy (target 5, moonshot 3); peak memory +%.1f MB (target 64)\n",
              Medians.Ours, Medians.Yardstick, Medians.Ours / Medians.Yardstick, static_cast<double>(Growth) / 1024.0);
}
BENCHMARK(BM_ExportWholeDemoNightAgainstACopy)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }

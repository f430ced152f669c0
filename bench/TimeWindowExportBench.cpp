// The time-window export of every signal of the demo night (EDF+C, no filters, the whole
// recording) against a plain copy of the same file's bytes on a warm page cache, and the
// growth of the peak memory over the first export. Targets: at most 5 times the copy
// (moonshot 3), less than 64 MB of growth. Beside them, the floor the export stands on:
// reading the same signals through a combination array of the recording library alone.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>

#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchScreens.h"
#include "BenchSupport.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignalArray.h"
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

// FNV-1a over a file's bytes: the same digest before and after a change of the export's
// code shows that its output stayed the same.
uint64_t FileDigest(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  uint64_t Hash = 1469598103934665603ULL;
  char Block[65536];
  while (In.read(Block, sizeof Block) || In.gcount() > 0) {
    for (std::streamsize I = 0; I < In.gcount(); ++I) {
      Hash ^= static_cast<unsigned char>(Block[I]);
      Hash *= 1099511628211ULL;
    }
  }
  return Hash;
}

long PeakKilobytes() {
  rusage Usage{};
  getrusage(RUSAGE_SELF, &Usage);
  return Usage.ru_maxrss;
}

// Every sampled signal of the open file read through one combination array, record by
// record: what the export cannot do without. The sum of the samples.
double ReadAllThroughAnArray(TEDFFilesList& List) {
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  for (int32_t S = 0; S < List.Files(0)->SignalCount(); ++S)
    if (!List.Files(0)->SignalInfo(S).IsAnnotationSignal()) Array.AddDefinition("0:(" + std::to_string(S) + ")");
  Array.SetSampleRangeMode(false);
  Array.SetTimeWindow(List.GetStartTime(), List.GetEndTime());
  double Sum = 0;
  do {
    for (int32_t I = 0; I < Array.Count(); ++I) {
      const TEDFSamplesCombiSignal& S = Array.SamplesSignal(I);
      for (int64_t K = 0; K < S.SampleCount(); ++K) Sum += S.Samples()[static_cast<size_t>(K)];
    }
  } while (Array.ReadNext());
  return Sum;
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
  State.counters["cpu_ratio"] = Medians.OursCpu / Medians.YardstickCpu;
  State.counters["peak_growth_MB"] = static_cast<double>(Growth) / 1024.0;
  if (!Ok) State.SkipWithError("the export failed");
  std::printf("export digest %016llx, %lld bytes\n", static_cast<unsigned long long>(FileDigest(Out)),
              static_cast<long long>(std::filesystem::file_size(Out)));
  // The file is opened once, as the screen's is before the export.
  TEDFFilesList Opened;
  Opened.Add(Source, false, true, false);
  std::vector<double> ReadWall, ReadCpu;
  for (int Round = 0; Round < 3; ++Round) {
    const double Cpu = bench::ProcessCpuSeconds();
    ReadWall.push_back(bench::Seconds([&] { benchmark::DoNotOptimize(ReadAllThroughAnArray(Opened)); }));
    ReadCpu.push_back(bench::ProcessCpuSeconds() - Cpu);
  }
  const double Read = bench::Median(ReadWall);
  const double ReadProcessor = bench::Median(ReadCpu);
  State.counters["array_read_s"] = Read;
  State.counters["array_read_cpu_ratio"] = ReadProcessor / Medians.YardstickCpu;
  std::printf(
      "reading the same signals through a combination array alone: %.3f s, %.2f x the copy (processor time "
      "%.3f s, %.2f x)\n",
      Read, Read / Medians.Yardstick, ReadProcessor, ReadProcessor / Medians.YardstickCpu);
  std::printf(
      "export %.3f s, copy %.3f s: %.2f x the copy (target 5, moonshot 3; processor time %.3f s against %.3f s, "
      "%.2f x); peak memory +%.1f MB (target 64)\n",
      Medians.Ours, Medians.Yardstick, Medians.Ours / Medians.Yardstick, Medians.OursCpu, Medians.YardstickCpu,
      Medians.OursCpu / Medians.YardstickCpu, static_cast<double>(Growth) / 1024.0);
}
BENCHMARK(BM_ExportWholeDemoNightAgainstACopy)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }

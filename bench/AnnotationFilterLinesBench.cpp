// The lines of the annotations window for a generated 24-hour night of 100,000 annotations
// (sleep stages every 30 s, respiratory events, limb movements, arousals with a signal tag,
// desaturations and a few video clips) with the filter of the block-standard-scorings
// command, against the plain walk of the same list with an iterator and the same filter in
// the same run. The lines also sort and keep each annotation once; the target is at most
// twice the walk.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "BenchSupport.h"
#include "testkit/TempFolder.h"
#include "viewer/display/helpers/annotations/AnnotationFilterLines.h"

using namespace quorvel;

namespace {

constexpr int64_t Count = 100000;
constexpr int64_t Records = 2880;  // 24 h of 30-s records

const std::string& NightFile() {
  static const std::string Path = [] {
    std::string P = bench::BenchFolder() / "night-100k-annotations.edf";
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(30).Records(Records);
    B.AddAnnotationSignal();
    const char* Stages[] = {"Sleep stage W", "Sleep stage N1", "Sleep stage N2", "Sleep stage N3", "Sleep stage R"};
    const char* Events[] = {"Obstructive apnea", "Hypopnea",      "Limb movement", "EEG arousal@@C3-A2",
                            "Desaturation",      "Central apnea", "Videoclip 12"};
    for (int64_t Epoch = 0; Epoch < Records; ++Epoch)
      B.Annotate(static_cast<double>(Epoch) * 30, Stages[(Epoch / 7) % 5], 30.0);
    for (int64_t I = 0; I < Count - Records; ++I) {
      const double Onset = static_cast<double>(I) * 30.0 * Records / static_cast<double>(Count - Records);
      B.Annotate(Onset, Events[I % 7], 10.0);
    }
    B.WriteTo(P);
    return P;
  }();
  return Path;
}

std::string BlockStandardFilter() {
  return "!(" + TEDFplusAllSleepAnnotations::Class().RegExpr() + "|" + TEDFplusApneaAnnotations::Class().RegExpr() +
         "|" + TEDFplusLMAnnotations::Class().RegExpr() + ")";
}

struct TNight {
  TEDFFilesList Files;
  TAnnotationFilterList Filters;
  TNight() {
    Files.SetAnnotationLoadMode(AnnotationsAtOpening);
    Files.Add(NightFile(), false, true, false);
    auto F = std::make_unique<TAnnotationsSignalProperties>();
    F->Definition = "0:(0)";
    F->Filter = BlockStandardFilter();
    Filters.push_back(std::move(F));
  }
  TEDFplusAnnotationList& List() { return dynamic_cast<TCustomEDFPlusFile&>(*Files.Files(0)).Annotations(); }
};

TNight& Night() {
  static TNight N;
  return N;
}

void BM_AnnotationWindowLines(benchmark::State& State) {
  TNight& N = Night();
  std::vector<TAnnotationAndFilterCombi> Lines;
  for (auto _ : State) {
    BuildAnnotationLines(&N.Files, N.Filters, true, Lines);
    benchmark::DoNotOptimize(Lines.data());
  }
  State.counters["lines"] = static_cast<double>(Lines.size());
  State.counters["annotations"] = static_cast<double>(N.List().Count());
}
BENCHMARK(BM_AnnotationWindowLines)->Unit(benchmark::kMillisecond);

void BM_IteratorWalkSameFilter(benchmark::State& State) {
  TNight& N = Night();
  int64_t Found = 0;
  for (auto _ : State) {
    TEDFplusAnnotationListIterator It;
    It.SetList(&N.List()).SetAnnotationSignal(0);
    It.SetFilter(BlockStandardFilter());
    It.SetStartTime(std::numeric_limits<long double>::quiet_NaN());
    It.SetEndTime(1e9L);
    Found = 0;
    for (bool Ok = It.First(); Ok; Ok = It.Next()) ++Found;
    benchmark::DoNotOptimize(Found);
  }
  State.counters["found"] = static_cast<double>(Found);
}
BENCHMARK(BM_IteratorWalkSameFilter)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

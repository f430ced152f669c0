// Listing the 100,000 annotations of a 24-hour EDF+ recording in the annotation import dialog (the file chosen
// in the shown dialog until its check list is laid out), against the plain iterator walk over the same
// annotations that makes the same line texts (target: at most 2 times its time; cpu_ratio compares processor
// times). walk_ms is the walk alone, without the texts.
//
// BM_ImportAnnotations/N: the whole import of N = 1,000, 10,000 and 100,000 annotations, each step per
// annotation: listing them in the shown dialog, unchecking and checking them all with the dialog's buttons,
// and copying the checked ones into a scored night (2,880 stages) as the full window does, each copy checked
// against what is there. Target: linear, the per-annotation cost at 100,000 at most 2 times that at 1,000
// (cpu_total_us_each by processor time, the steadier figure on a loaded machine).
#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "foundation/HPDateTime.h"
#include "recording/annotations/AnnotationCopies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/analyses/dialogs/imports/FrmSelectAnnotationsToImport.h"

namespace quorvel {
namespace {

namespace tb = quorvel::testsupport;

constexpr int64_t kAnnotations = 100000;
constexpr int32_t kRecords = 2880;  // 24 h of 30-s records

// A recording of Count annotations spread evenly over 24 hours (some tagged, a third with a duration).
std::string ImportNight(const std::string& Name, int64_t Count) {
  const char* const Texts[] = {"Sleep stage W", "Sleep stage 2", "Obstructive apnea",
                               "Limb movement", "Desaturation",  "EEG arousal@@C3-A2"};
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(30).Records(kRecords);
  B.AddSignal(tb::EdfSignal("EEG C3").Physical(-200, 200).Digital(-2048, 2047).SamplesPerRecord(30));
  B.AddAnnotationSignal();
  for (int64_t I = 0; I < Count; ++I) {
    const auto Onset =
        static_cast<double>(static_cast<long double>(I) * kRecords * 30 / static_cast<long double>(Count));
    if (I % 3 == 0) {
      B.Annotate(Onset, Texts[I % 6], 10.0);
    } else {
      B.Annotate(Onset, Texts[I % 6]);
    }
  }
  std::string Path = bench::BenchFolder().File(Name);
  B.WriteTo(Path);
  return Path;
}

// The night and a small second recording open with their annotations read, so that the dialog offers two
// files and chooses none by itself.
struct TImportFiles {
  TEDFFilesList Files;
  TImportFiles() {
    Files.SetAnnotationLoadMode(AnnotationsAtOpening);
    Files.Add(ImportNight("night.edf", kAnnotations), false, true, false);
    Files.Add(ImportNight("small.edf", 10), false, true, false);
  }
  ~TImportFiles() { Files.Clear(); }
  TImportFiles(const TImportFiles&) = delete;
  TImportFiles& operator=(const TImportFiles&) = delete;
  TEDFplusAnnotationList& Night() { return dynamic_cast<TCustomEDFPlusFile&>(*Files.Files(0)).Annotations(); }
};

// The dialog's line of every annotation, walked with an iterator.
size_t IteratorLines(TEDFplusAnnotationList& List, bool WithTexts) {
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetStartTime(std::numeric_limits<long double>::quiet_NaN());
  It.SetEndTime(std::numeric_limits<long double>::max());
  std::vector<std::string> Lines;
  size_t Count = 0;
  for (bool Ok = It.First(); Ok; Ok = It.Next()) {
    ++Count;
    if (!WithTexts) continue;
    const std::string& Text = It.Current()->Text();
    Lines.push_back(HPDateTimeToStr("dd-mmm-yyyy hh:nn:ss", It.Current()->GetOnsetDateTime(), -1) + "\t" +
                    Text.substr(0, Text.find("@@")));
  }
  return WithTexts ? Lines.size() : Count;
}

void BM_ListAnnotationsToImport(benchmark::State& State) {
  TImportFiles R;
  const int NightIndex = 0;
  std::vector<double> Listing, Walk, Bare, ListingCpu, WalkCpu;
  for (auto _ : State) {
    auto Dialog = std::make_unique<TFrmSelectAnnotationsToImport>();
    Dialog->SetFilesList(&R.Files);
    Dialog->show();
    QApplication::processEvents();
    double Cpu = bench::ProcessCpuSeconds();
    Listing.push_back(bench::Seconds([&] {
      Dialog->CBFileName->setCurrentIndex(NightIndex);
      QApplication::processEvents();
    }));
    ListingCpu.push_back(bench::ProcessCpuSeconds() - Cpu);
    if (Dialog->CLSelectedAnnotations->count() != kAnnotations) State.SkipWithError("annotations missing");
    Cpu = bench::ProcessCpuSeconds();
    Walk.push_back(bench::Seconds([&] { benchmark::DoNotOptimize(IteratorLines(R.Night(), true)); }));
    WalkCpu.push_back(bench::ProcessCpuSeconds() - Cpu);
    Bare.push_back(bench::Seconds([&] { benchmark::DoNotOptimize(IteratorLines(R.Night(), false)); }));
    Dialog.reset();
    QApplication::processEvents();
  }
  const double Ours = bench::Median(Listing);
  const double Yardstick = bench::Median(Walk);
  State.counters["annotations"] = static_cast<double>(kAnnotations);
  State.counters["list_ms"] = Ours * 1000;
  State.counters["lines_ms"] = Yardstick * 1000;
  State.counters["walk_ms"] = bench::Median(Bare) * 1000;
  State.counters["ratio"] = Ours / Yardstick;
  State.counters["cpu_ratio"] = bench::Median(ListingCpu) / bench::Median(WalkCpu);
}
BENCHMARK(BM_ListAnnotationsToImport)->Unit(benchmark::kMillisecond)->Iterations(7)->UseRealTime();

// A scored night of the recording's length: a stage over every 30-s epoch.
std::unique_ptr<TCustomEDFplusAnnotationList> ScoredNight(const IHPDateTime& Start) {
  const char* const Stages[] = {"Sleep stage W", "Sleep stage 1", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"};
  auto List = std::make_unique<TCustomEDFplusAnnotationList>(30);
  List->SetStartDateTime(Start);
  List->AddContinuousBlocks(0, kRecords, 0);
  List->BeginUpdate();
  for (int32_t E = 0; E < kRecords; ++E) List->Add(Stages[E % 5], 0, 30, static_cast<long double>(E) * 30);
  List->EndUpdate();
  return List;
}

void BM_ImportAnnotations(benchmark::State& State) {
  const auto Count = static_cast<int64_t>(State.range(0));
  TEDFFilesList Files;
  Files.SetAnnotationLoadMode(AnnotationsAtOpening);
  Files.Add(ImportNight("import-" + std::to_string(Count) + ".edf", Count), false, true, false);
  Files.Add(ImportNight("import-small.edf", 10), false, true, false);
  auto& Source = dynamic_cast<TCustomEDFPlusFile&>(*Files.Files(0));
  std::vector<double> Listing, Toggling, Copying, Cpu;
  int32_t Added = 0;
  for (auto _ : State) {
    auto Target = ScoredNight(Source.Annotations().StartDateTime());
    auto Dialog = std::make_unique<TFrmSelectAnnotationsToImport>();
    Dialog->SetFilesList(&Files);
    Dialog->show();
    QApplication::processEvents();
    const double CpuBefore = bench::ProcessCpuSeconds();
    Listing.push_back(bench::Seconds([&] {
      Dialog->CBFileName->setCurrentIndex(0);
      QApplication::processEvents();
    }));
    Toggling.push_back(bench::Seconds([&] {
      Dialog->BtnDeselectAll->click();
      QApplication::processEvents();
      Dialog->BtnSelectAll->click();
      QApplication::processEvents();
    }));
    Copying.push_back(bench::Seconds([&] {
      Added = AddAnnotationCopies(*Target, Dialog->CheckedAnnotations(), 0, [](int64_t, int64_t) { return true; });
    }));
    Cpu.push_back(bench::ProcessCpuSeconds() - CpuBefore);
    if (Added != Count) State.SkipWithError("annotations missing");
    Dialog.reset();
    QApplication::processEvents();
  }
  Files.Clear();
  const double PerItem = 1e6 / static_cast<double>(Count);
  State.counters["annotations"] = static_cast<double>(Count);
  State.counters["list_us_each"] = bench::Median(Listing) * PerItem;
  State.counters["toggle_us_each"] = bench::Median(Toggling) * PerItem;
  State.counters["copy_us_each"] = bench::Median(Copying) * PerItem;
  State.counters["total_us_each"] =
      (bench::Median(Listing) + bench::Median(Toggling) + bench::Median(Copying)) * PerItem;
  State.counters["cpu_total_us_each"] = bench::Median(Cpu) * PerItem;
}
BENCHMARK(BM_ImportAnnotations)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) { return quorvel::bench::RunBenchmarksWithApplication<QApplication>(argc, argv); }

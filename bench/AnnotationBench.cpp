// Annotation speed over a full night: 100,000 annotations spread over a 24-hour EDF+
// recording of 30-s data records. Measures reading every record's TALs into a list
// (record by record, as the loader does), walking all annotations with an iterator,
// collecting a 30-s window in the middle, adding annotations by time and sizing the
// TALs of every record for a save; then the same night as a file on disk, opened with
// every annotation read at opening or by the background loader, and saved whole (also
// one edit and every annotation, with the rollback journal and without it). Each
// case also runs at a quarter and half of the size, so that a step that grows faster
// than linearly shows in the reported complexity. Last, files whose records hold their
// annotations in ascending, descending or shuffled onset order (50 to a 30-s record,
// 100,000 and 1,000,000 of them), read at opening: sorting must cost n log n whatever
// the order. And a save that outgrows the file's records: the whole rewrite of a scoring file of 10^3 to 10^5
// annotations, and the sizes the layouts give a long night of 1-s records.
#include "foundation/MessagePump.h"
#include "recording/annotations/AnnotationRecordLayout.h"
#include "recording/edf/AnnotationFileSave.h"
#include "recording/edf/BufferedEDFFile.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/annotations/TALCodec.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "BenchSupport.h"
#include "edf-builder/EdfBuilder.h"
#include "testkit/TempFolder.h"

using namespace quorvel;

namespace {

using quorvel::bench::BenchFolder;

constexpr int32_t Records = 2880;  // 24 h of 30-s records
constexpr long double RecordSeconds = 30;
const char* const Texts[] = {"Sleep stage W", "Sleep stage N2", "Obstructive apnea",
                             "Limb movement", "Desaturation",   "EEG arousal@@C3-A2"};

// The TAL bytes of every record for Count annotations spread evenly over the night.
const std::vector<std::string>& RecordBytes(int64_t Count) {
  static std::map<int64_t, std::vector<std::string>> Cache;
  auto It = Cache.find(Count);
  if (It != Cache.end()) return It->second;
  std::vector<std::string> Bytes(Records);
  for (int32_t R = 0; R < Records; ++R) {
    Bytes[R] = FormatTALOnset(R * RecordSeconds, 15) + "\x14\x14";
    Bytes[R].push_back('\0');
  }
  for (int64_t I = 0; I < Count; ++I) {
    long double Onset = static_cast<long double>(I) * Records * RecordSeconds / static_cast<long double>(Count);
    int32_t R = static_cast<int32_t>(Onset / RecordSeconds);
    Bytes[R] += FormatTAL(Onset, (I % 3) * 10, Texts[I % 6]);
    Bytes[R].push_back('\0');
  }
  return Cache.emplace(Count, std::move(Bytes)).first->second;
}

// A file list that reads its records from the prepared bytes on first need.
std::unique_ptr<TEDFplusAnnotationList> MakeList(int64_t Count) {
  const std::vector<std::string>& Bytes = RecordBytes(Count);
  auto List = std::make_unique<TEDFplusAnnotationList>(RecordSeconds);
  List->OnNeedBlock = [&Bytes](TEDFplusAnnotationList* Sender, int32_t R, bool& Ok) {
    if (R < 0 || R >= Records) {
      Ok = false;
      return Records;
    }
    const std::string& B = Bytes[static_cast<size_t>(R)];
    Ok = Sender->ParseBlockTALs(R, reinterpret_cast<const uint8_t*>(B.data()), 0, static_cast<int32_t>(B.size()));
    return R;
  };
  return List;
}

void LoadAll(TEDFplusAnnotationList& List) {
  for (int32_t R = 0; R < Records; ++R) List.GetBlock(R);
}

void BM_LoadRecordByRecord(benchmark::State& State) {
  for (auto _ : State) {
    auto List = MakeList(State.range(0));
    LoadAll(*List);
    benchmark::DoNotOptimize(List->Count());
  }
  State.SetComplexityN(State.range(0));
}

void BM_IterateAll(benchmark::State& State) {
  auto List = MakeList(State.range(0));
  LoadAll(*List);
  for (auto _ : State) {
    TEDFplusAnnotationListIterator It;
    It.SetList(List.get());
    It.SetStartTime(0);
    It.SetEndTime(Records * RecordSeconds);
    int64_t N = 0;
    for (bool Ok = It.First(); Ok; Ok = It.Next()) ++N;
    if (N != State.range(0)) State.SkipWithError("iteration missed annotations");
  }
  State.SetComplexityN(State.range(0));
}

void BM_Window30sInTheMiddle(benchmark::State& State) {
  auto List = MakeList(State.range(0));
  LoadAll(*List);
  for (auto _ : State) {
    TEDFplusAnnotationListIterator It;
    It.SetList(List.get());
    It.SetStartTime(12 * 3600);
    It.SetEndTime(12 * 3600 + 30);
    std::vector<TEDFPlusAnnotation*> Window;
    for (bool Ok = It.First(); Ok; Ok = It.Next()) Window.push_back(It.Current());
    benchmark::DoNotOptimize(Window.data());
  }
  State.SetComplexityN(State.range(0));
}

// Adding by time, one annotation at a time as an analysis finds them (in time order),
// or in a scattered order inside one update bracket.
void BM_AddByTime(benchmark::State& State) {
  const bool Scattered = State.range(1) != 0;
  for (auto _ : State) {
    TCustomEDFplusAnnotationList List(RecordSeconds);
    List.AddContinuousBlocks(0, Records, 0);
    if (Scattered) List.BeginUpdate();
    for (int64_t I = 0; I < State.range(0); ++I) {
      int64_t K = Scattered ? (I * 7919) % State.range(0) : I;
      long double Onset =
          static_cast<long double>(K) * Records * RecordSeconds / static_cast<long double>(State.range(0));
      List.Add("Limb movement", 0, 0.5, Onset);
    }
    if (Scattered) List.EndUpdate();
    benchmark::DoNotOptimize(List.Count());
  }
  State.SetComplexityN(State.range(0));
}

void BM_SizeEveryRecordForSaving(benchmark::State& State) {
  auto List = MakeList(State.range(0));
  LoadAll(*List);
  for (auto _ : State) benchmark::DoNotOptimize(List->MaxTALBytes(0));
  State.SetComplexityN(State.range(0));
}

// The night as an EDF+ file (one EEG channel at 1 Hz beside the annotations), written
// once per size into the temporary folder.
const std::string& NightFile(int64_t Count) {
  static std::map<int64_t, std::string> Paths;
  auto It = Paths.find(Count);
  if (It != Paths.end()) return It->second;
  namespace tb = quorvel::testsupport;
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(RecordSeconds).Records(Records);
  B.AddSignal(tb::EdfSignal("EEG C3").Physical(-200, 200).Digital(-2048, 2047).SamplesPerRecord(30));
  B.AddAnnotationSignal();
  for (int64_t I = 0; I < Count; ++I) {
    const auto Onset = static_cast<double>(static_cast<long double>(I) * Records * RecordSeconds / Count);
    if (I % 3 == 0) {
      B.Annotate(Onset, Texts[I % 6], 10.0 * static_cast<double>(I % 3));
    } else {
      B.Annotate(Onset, Texts[I % 6]);
    }
  }
  std::string Path = BenchFolder().File("annotations-" + std::to_string(Count) + ".edf");
  B.WriteTo(Path);
  return Paths.emplace(Count, Path).first->second;
}

void BM_OpenFileReadAllAtOpening(benchmark::State& State) {
  const std::string& Path = NightFile(State.range(0));
  for (auto _ : State) {
    TBufferedEDFplusFile File;
    File.SetFileName(Path);
    File.SetReadOnly(true);
    File.SetAnnotationLoadMode(AnnotationsAtOpening);
    File.SetActive(true);
    if (File.Annotations().Count() != State.range(0)) State.SkipWithError("annotations missing");
  }
  State.SetComplexityN(State.range(0));
}

void BM_OpenFileReadInTheBackground(benchmark::State& State) {
  const std::string& Path = NightFile(State.range(0));
  for (auto _ : State) {
    TBufferedEDFplusFile File;
    File.SetFileName(Path);
    File.SetReadOnly(true);
    File.SetAnnotationLoadMode(AnnotationsInBackground);
    File.SetActive(true);
    while (File.AnnotationsLoading()) {
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      ProcessMessages();
    }
    if (File.Annotations().Count() != State.range(0)) State.SkipWithError("annotations missing");
  }
  State.SetComplexityN(State.range(0));
}

void BM_SaveEveryRecord(benchmark::State& State) {
  const std::string& Source = NightFile(State.range(0));
  const std::string Path = Source + ".save.edf";
  std::filesystem::copy_file(Source, Path, std::filesystem::copy_options::overwrite_existing);
  TBufferedEDFplusFile File;
  File.SetFileName(Path);
  File.SetAnnotationLoadMode(AnnotationsAtOpening);
  File.SetActive(true);
  for (auto _ : State) {
    for (int32_t R = 0; R < Records; ++R) File.Annotations().GetBlock(R)->SetModified(true);
    if (!File.SaveAnnotations()) State.SkipWithError("saving failed");
  }
  State.SetComplexityN(State.range(0));
}

// Saving in place with the rollback journal (Arg 1) against the same save without it
// (Arg 0), on a memory file system where there is one, so that the flushes to disk cost
// next to nothing and the figures show the journal's own work. Every iteration changes
// what it saves (a letter of each text saved), so that each save writes.
std::string MemoryCopy(const std::string& Source, const std::string& Name) {
  static const quorvel::testsupport::TTempFolder Folder(quorvel::testsupport::TTempPlace::MemoryWherePossible);
  std::string Path = Folder.File(Name);
  std::filesystem::copy_file(Source, Path, std::filesystem::copy_options::overwrite_existing);
  return Path;
}

void Toggle(TEDFPlusAnnotation& A) {
  std::string Text = A.Text();
  Text[0] = Text[0] == 'x' ? 'y' : 'x';
  A.SetText(Text);
}

void BM_SaveOneEditedAnnotation(benchmark::State& State) {
  const std::string Path = MemoryCopy(NightFile(100000), "quorvel-annotation-bench-one.edf");
  {
    TBufferedEDFplusFile File;
    File.SetFileName(Path);
    File.SetAnnotationLoadMode(AnnotationsAtOpening);
    File.SetActive(true);
    File.UseRollbackJournal = State.range(0) != 0;
    TEDFPlusAnnotation* A = File.Annotations().Items(File.Annotations().Count() / 2);
    for (auto _ : State) {
      Toggle(*A);
      if (!File.SaveAnnotations()) State.SkipWithError("saving failed");
    }
  }
  std::filesystem::remove(Path);
}

void BM_SaveEveryAnnotation(benchmark::State& State) {
  const std::string Path = MemoryCopy(NightFile(100000), "quorvel-annotation-bench-all.edf");
  {
    TBufferedEDFplusFile File;
    File.SetFileName(Path);
    File.SetAnnotationLoadMode(AnnotationsAtOpening);
    File.SetActive(true);
    File.UseRollbackJournal = State.range(0) != 0;
    TEDFplusAnnotationList& List = File.Annotations();
    for (auto _ : State) {
      State.PauseTiming();
      for (int32_t I = 0; I < List.Count(); ++I) Toggle(*List.Items(I));
      State.ResumeTiming();
      if (!File.SaveAnnotations()) State.SkipWithError("saving failed");
    }
  }
  std::filesystem::remove(Path);
}

// A file of Count annotations, 50 to each 30-s record, their onsets 0.6 s apart; the
// records hold them in ascending (0), descending (1) or shuffled (2) onset order.
const std::string& OrderFile(int64_t Order, int64_t Count) {
  static std::map<std::pair<int64_t, int64_t>, std::string> Paths;
  auto It = Paths.find({Order, Count});
  if (It != Paths.end()) return It->second;
  namespace tb = quorvel::testsupport;
  constexpr int64_t PerRecord = 50;
  std::vector<int64_t> Place(static_cast<size_t>(Count));
  std::iota(Place.begin(), Place.end(), 0);
  if (Order == 1) std::reverse(Place.begin(), Place.end());
  if (Order == 2) std::shuffle(Place.begin(), Place.end(), std::mt19937_64(42));
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(RecordSeconds);
  B.Records((Count + PerRecord - 1) / PerRecord).AddAnnotationSignal();
  for (int64_t I = 0; I < Count; ++I) {
    B.AnnotateInRecord(I / PerRecord, static_cast<double>(Place[static_cast<size_t>(I)]) * 0.6, Texts[I % 6]);
  }
  std::string Path = BenchFolder().File("order-" + std::to_string(Order) + "-" + std::to_string(Count) + ".edf");
  B.WriteTo(Path);
  return Paths.emplace(std::make_pair(Order, Count), Path).first->second;
}

void BM_OpenFileInOrder(benchmark::State& State) {
  const std::string& Path = OrderFile(State.range(0), State.range(1));
  static const char* const Orders[] = {"ascending", "descending", "shuffled"};
  State.SetLabel(Orders[State.range(0)]);
  uint64_t Work = 0;
  for (auto _ : State) {
    TBufferedEDFplusFile File;
    File.SetFileName(Path);
    File.SetReadOnly(true);
    File.SetAnnotationLoadMode(AnnotationsAtOpening);
    File.SetActive(true);
    if (File.Annotations().Count() != State.range(1)) State.SkipWithError("annotations missing");
    Work = File.Annotations().SortWork();
  }
  // Annotations placed by sorting, per annotation.
  State.counters["sort_work"] = static_cast<double>(Work) / static_cast<double>(State.range(1));
}

// A scoring file as the program makes them (annotations only, records of duration 0 with 16 KB of annotations each)
// holding Count annotations, 400 to a record.
const std::string& ScoringFile(int64_t Count) {
  static std::map<int64_t, std::string> Paths;
  auto It = Paths.find(Count);
  if (It != Paths.end()) return It->second;
  namespace tb = quorvel::testsupport;
  constexpr int64_t PerRecord = 400;
  tb::EdfBuilder B;
  B.Format(tb::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(0);
  B.Records((Count + PerRecord - 1) / PerRecord).AddAnnotationSignal(8192);
  for (int64_t I = 0; I < Count; ++I) {
    const double Onset = static_cast<double>(I) * 28800.0 / static_cast<double>(Count);
    B.AnnotateInRecord(I / PerRecord, Onset, Texts[I % 6], static_cast<double>(I % 3) * 10.0);
  }
  std::string Path = BenchFolder().File("scoring-" + std::to_string(Count) + ".edf");
  B.WriteTo(Path);
  return Paths.emplace(Count, Path).first->second;
}

// A save whose annotations outgrow the file's records writes the file anew, whole (laid out, written beside it,
// read back, renamed over it, read again by the file object): 10^3 to 10^5 annotations, on a memory file system
// where there is one. The cost must grow linearly.
void BM_RewriteScoringFile(benchmark::State& State) {
  const std::string& Source = ScoringFile(State.range(0));
  for (auto _ : State) {
    State.PauseTiming();
    const std::string Path = MemoryCopy(Source, "quorvel-annotation-bench-rewrite.edf");
    {
      TBufferedEDFplusFile File;
      File.SetFileName(Path);
      File.SetAnnotationLoadMode(AnnotationsAtOpening);
      File.SetActive(true);
      // One text longer than a record: no save in place can hold it.
      if (File.Annotations().Add(std::string(20000, 'x'), 0, 0, 100) < 0) State.SkipWithError("not added");
      State.ResumeTiming();
      if (!SaveAnnotationFile(File)) State.SkipWithError("saving failed");
      State.PauseTiming();
      if (File.Annotations().Count() != State.range(0) + 1) State.SkipWithError("annotations missing");
    }
    std::filesystem::remove(Path);
    State.ResumeTiming();
  }
  State.SetComplexityN(State.range(0));
}

// The annotation bytes that a long night of 1-s records (8 h) takes in each layout, with 2,000 events spread over
// it and one analysis result of 4 KB (Arg 0), and with 2,000 more events all within one second besides (Arg 1, an
// import at one instant): every annotation in its own record, spread back over earlier records, and the layout
// chosen. Counters in KiB over the whole file; the time is the chosen layout's.
void BM_LayOutALongNight(benchmark::State& State) {
  constexpr int32_t Seconds = 28800;
  TAnnotationRecordShape Shape;
  Shape.RecordDuration = 1;
  for (int32_t R = 0; R < Seconds; ++R) Shape.RecordOnsets.push_back(R);
  Shape.SignalBytes = {120};
  std::vector<TAnnotationPlace> Places;
  for (int32_t I = 0; I < 2000; ++I) {
    const long double Onset = 14.4L * I;
    if (State.range(0) == 1 && I == 1000)
      for (int32_t K = 0; K < 2000; ++K) Places.push_back({0, Onset, 28});
    Places.push_back({0, Onset, 28});
    if (I == 0) Places.push_back({0, 0, 4096});
  }
  std::sort(Places.begin(), Places.end(),
            [](const TAnnotationPlace& A, const TAnnotationPlace& B) { return A.Onset < B.Onset; });
  const auto KiB = [&](int32_t Within) {
    TAnnotationRecordShape S = Shape;
    S.OwnRecordsWithin = Within;
    TAnnotationRecordLayout Layout;
    std::string Error;
    if (!LayOutAnnotationRecords(S, Places, Layout, Error)) return -1.0;
    return static_cast<double>(Layout.SignalBytes[0]) * Seconds / 1024;
  };
  for (auto _ : State) benchmark::DoNotOptimize(KiB(2));
  State.counters["own_records_kib"] = KiB(1 << 30);
  State.counters["spread_kib"] = KiB(0);
  State.counters["chosen_kib"] = KiB(2);
  State.counters["before_kib"] = 120.0 * Seconds / 1024;
}

}  // namespace

BENCHMARK(BM_RewriteScoringFile)->RangeMultiplier(10)->Range(1000, 100000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayOutALongNight)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFileInOrder)
    ->ArgsProduct({{0, 1, 2}, {100000, 1000000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);
BENCHMARK(BM_SaveOneEditedAnnotation)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SaveEveryAnnotation)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFileReadAllAtOpening)
    ->RangeMultiplier(2)
    ->Range(25000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenFileReadInTheBackground)
    ->RangeMultiplier(2)
    ->Range(25000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveEveryRecord)->RangeMultiplier(2)->Range(25000, 100000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRecordByRecord)->RangeMultiplier(2)->Range(25000, 100000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IterateAll)->RangeMultiplier(2)->Range(25000, 100000)->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Window30sInTheMiddle)
    ->RangeMultiplier(2)
    ->Range(25000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AddByTime)->ArgsProduct({{25000, 50000, 100000}, {0}})->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddByTime)->ArgsProduct({{25000, 50000, 100000}, {1}})->Complexity()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SizeEveryRecordForSaving)
    ->RangeMultiplier(2)
    ->Range(25000, 100000)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

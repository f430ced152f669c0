// The shell's file searches over a generated tree of 20,000 entries (220 folders, 19,780
// files, half of them "*.edf") against a plain std::filesystem walk that collects the same
// names, each pair timed in one run and reported as medians with their ratio (ours /
// yardstick):
//  - the recursive search of the command line with its wait window open and the Qt message
//    pump running between entries, as in the program (target: within 2x);
//  - the filtering search, which keeps every file with its size and date, against the same
//    walk looking up each file's size and time (the look-ups are most of either side).
#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "platform/qt/QtMessagePump.h"
#include "viewer/shell/FindFiles.h"
#include "testkit/TempFolder.h"
#include "viewer/shell/QVLibFindFiles.h"

namespace fs = std::filesystem;
using namespace quorvel;

namespace {

constexpr int32_t TopFolders = 20, SubFolders = 10, FilesPerFolder = 90;

// Both sides once an iteration; their medians in milliseconds and the ratio.
template <class FOurs, class FYardstick>
void Compare(benchmark::State& State, FOurs&& Ours, FYardstick&& Yardstick) {
  const bench::TSideMedians M = bench::MedianSeconds(State, Ours, Yardstick);
  State.counters["ours_ms"] = M.Ours * 1e3;
  State.counters["yardstick_ms"] = M.Yardstick * 1e3;
  State.counters["ratio"] = M.Ours / M.Yardstick;
}

// 20 folders with 10 sub-folders each; 90 files in each of the 220 folders: 20,000 entries.
class TTree {
 public:
  TTree() : FRoot(FFolder.Path()) {
    for (int32_t T = 0; T < TopFolders; ++T) {
      const fs::path Top = FRoot / ("study" + std::to_string(T));
      Fill(Top);
      for (int32_t S = 0; S < SubFolders; ++S) Fill(Top / ("night" + std::to_string(S)));
    }
  }
  std::string Root() const { return FRoot.string(); }

 private:
  static void Fill(const fs::path& Folder) {
    fs::create_directories(Folder);
    for (int32_t F = 0; F < FilesPerFolder; ++F) {
      std::ofstream(Folder / ("rec" + std::to_string(F) + (F % 2 == 0 ? ".edf" : ".txt")));
    }
  }
  quorvel::testsupport::TTempFolder FFolder;
  fs::path FRoot;
};

const TTree& Tree() {
  static const TTree Instance;
  return Instance;
}

bool IsEdf(const fs::path& Path) {
  std::string Ext = Path.extension().string();
  for (char& C : Ext) C = static_cast<char>(std::tolower(static_cast<unsigned char>(C)));
  return Ext == ".edf";
}

// The plain walk: every regular "*.edf" file, links not followed. With Details, each
// file's size and time are looked up as well.
size_t PlainWalk(bool Details = false) {
  std::vector<std::string> Names;
  int64_t Sum = 0;
  for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Tree().Root())) {
    if (Details && !Entry.is_directory()) {
      struct stat Info {};
      if (::lstat(Entry.path().c_str(), &Info) == 0) Sum += Info.st_size + Info.st_mtim.tv_sec;
    }
    if (Entry.is_regular_file() && IsEdf(Entry.path())) Names.push_back(Entry.path().string());
  }
  benchmark::DoNotOptimize(Names.data());
  benchmark::DoNotOptimize(Sum);
  return Names.size();
}

void BM_RecursiveSearchWithWaitWindow(benchmark::State& State) {
  Tree();
  size_t Ours = 0, Plain = 0;
  Compare(
      State,
      [&] {
        qvlib::TFindFiles Search(Tree().Root(), "*.edf");
        Search.Execute();
        Ours = Search.FoundNames().size();
      },
      [&] { Plain = PlainWalk(); });
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  if (Ours != Plain || Ours != 9900) State.SkipWithError("the searches found different files");
}
BENCHMARK(BM_RecursiveSearchWithWaitWindow)->Iterations(15)->Unit(benchmark::kMillisecond);

void BM_FilteringSearch(benchmark::State& State) {
  Tree();
  size_t Ours = 0, Plain = 0;
  Compare(
      State,
      [&] {
        TFindFiles Search(Tree().Root());
        Search.SetRecursive(true);
        Search.SetIncludeMasks("*.edf");
        Search.Execute();
        Ours = static_cast<size_t>(Search.Count());
      },
      [&] { Plain = PlainWalk(true); });
  if (Ours != Plain) State.SkipWithError("the searches found different files");
}
BENCHMARK(BM_FilteringSearch)->Iterations(15)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  bench::UseOffscreenPlatformUnlessSet();
  int QtArgc = 1;
  QApplication App(QtArgc, argv);
  TQtMessagePump Pump;
  SetMessagePump(&Pump);
  const int Result = bench::RunBenchmarks(argc, argv);
  SetMessagePump(nullptr);
  return Result;
}

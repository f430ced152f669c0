// Opening and reading long recordings as whole processes, against EDFlib doing the same:
//  - open with every annotation read: the 24-hour file with 100,000 annotations, the
//    24-hour night of 19 signals and the demo night (targets: at most half of EDFlib's
//    time, peak memory within 32 MB of EDFlib's);
//  - read every sample of the 24-hour night through one unfiltered combination per
//    signal, the open included (targets: at most a quarter of EDFlib's time, peak memory
//    under 64 MB); EDFlib reads the same physical values signal by signal.
// Beside them, the floor of any opening that reads every record's annotations here: a
// process that only copies the annotation bytes of every record out of the file through
// the same mapping as our loader, with no parsing and no list.
// Every measurement runs in a fresh process (this program started again with --child),
// so that its time covers the whole process and its peak resident memory is its own (the
// child reports it). The sides of a comparison take turns within each round; the comparison
// lines at the end give the medians of the rounds and the ratios.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "BenchRecordings.h"
#include "BenchSupport.h"
#include "foundation/FileSlices.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "tools/demo-data/DemoRecording.h"

#ifdef QUORVEL_HAVE_EDFLIB
#include <edflib.h>
#endif

extern char** environ;

namespace {

using namespace quorvel;

constexpr int kRounds = 7;

const std::string& DemoNight() {
  static const std::string Path = [] {
    std::string P = bench::TempPath("quorvel-bench-checker-demo-night.edf");
    if (!std::filesystem::exists(P)) {
      auto Night = std::make_shared<const demodata::DemoNight>();
      demodata::MakeDemoRecording(Night).WriteTo(P + ".part");
      std::filesystem::rename(P + ".part", P);
    }
    return P;
  }();
  return Path;
}

// ---- The children: each prints one line of results and ends ----

// Opens File as the program does with every annotation read at opening; prints the
// number of annotations.
int OpenOurs(const std::string& File, bool ReadAll) {
  TEDFFilesList List;
  List.SetPreloadSizeLimit(std::numeric_limits<int64_t>::max());
  if (List.Add(File, false, true, false) != 0) return 1;
  auto* Plus = dynamic_cast<TCustomEDFPlusFile*>(List.Files(0));
  const int32_t Annotations = Plus != nullptr ? Plus->Annotations().Count() : 0;
  if (!ReadAll) {
    std::printf("%d\n", Annotations);
    return 0;
  }
  TCustomBaseEDFFile& F = *List.Files(0);
  TEDFCombiSamplesSignalArray Array;
  Array.SetFilesList(&List);
  for (int32_t S = 0; S < F.SignalCount(); ++S) {
    if (!F.SignalInfo(S).IsAnnotationSignal()) Array.AddDefinition("0:(+" + std::to_string(S) + ")");
  }
  Array.SetSampleRangeMode(false);
  Array.SetTimeWindow(F.FileInfo().GetStartTime(), F.FileInfo().GetRecordsEndTime());
  int64_t Samples = 0;
  double Sum = 0;
  do {
    for (int32_t I = 0; I < Array.Count(); ++I) {
      const TEDFSamplesCombiSignal& Signal = Array.SamplesSignal(I);
      const double* Values = Signal.Samples().data();
      const int64_t N = Signal.SampleCount();
      for (int64_t K = 0; K < N; ++K) Sum += Values[K];
      Samples += N;
    }
  } while (Array.ReadNext());
  std::printf("%lld %.6e\n", static_cast<long long>(Samples), Sum);
  return 0;
}

// The annotation bytes of every record copied out of the file, from the header's numbers
// alone; prints the sum of the bytes.
int CopyAnnotationBytes(const std::string& File) {
  const int Handle = ::open(File.c_str(), O_RDONLY);
  if (Handle < 0) return 1;
  std::string Header(256, '\0');
  auto Field = [&](size_t At, size_t Length) { return std::atoll(Header.substr(At, Length).c_str()); };
  if (::pread(Handle, Header.data(), 256, 0) != 256) return 1;
  const int64_t HeaderBytes = Field(184, 8), Records = Field(236, 8), Signals = Field(252, 4);
  Header.resize(static_cast<size_t>(HeaderBytes));
  if (Signals <= 0 || ::pread(Handle, Header.data(), Header.size(), 0) != HeaderBytes) return 1;
  // Labels at 256, samples per record after 200 bytes of other fields per signal.
  const auto Samples = static_cast<size_t>(256 + Signals * 216);
  int64_t RecordBytes = 0, First = -1, Length = 0;
  for (int64_t S = 0; S < Signals; ++S) {
    const int64_t Bytes = 2 * Field(Samples + static_cast<size_t>(S) * 8, 8);
    if (Header.compare(256 + static_cast<size_t>(S) * 16, 15, "EDF Annotations") == 0) {
      if (First < 0) First = RecordBytes;
      Length = RecordBytes + Bytes - First;
    }
    RecordBytes += Bytes;
  }
  if (First < 0) return 1;
  const int64_t PerWindow = std::max<int64_t>(1, (int64_t{8} << 20) / RecordBytes);
  std::vector<uint8_t> Chunk(static_cast<size_t>(PerWindow * Length));
  uint64_t Sum = 0;
  for (int64_t R = 0; R < Records; R += PerWindow) {
    const int64_t N = std::min(PerWindow, Records - R);
    if (!CopyFileSlices(Handle, HeaderBytes + R * RecordBytes + First, RecordBytes, Length, N, Chunk.data())) return 1;
    for (int64_t I = 0; I < N * Length; ++I) Sum += Chunk[static_cast<size_t>(I)];
  }
  ::close(Handle);
  std::printf("%llu\n", static_cast<unsigned long long>(Sum));
  return 0;
}

int OpenEDFlib(const std::string& File, bool ReadAll) {
#ifdef QUORVEL_HAVE_EDFLIB
  edf_hdr_struct Header{};
  if (edfopen_file_readonly(File.c_str(), &Header, EDFLIB_READ_ALL_ANNOTATIONS) != 0) return 1;
  if (!ReadAll) {
    std::printf("%lld\n", static_cast<long long>(Header.annotations_in_file));
    edfclose_file(Header.handle);
    return 0;
  }
  double Sum = 0;
  const int64_t Samples = quorvel::bench::ReadAllSamplesWithEdflib(Header, Sum);
  edfclose_file(Header.handle);
  std::printf("%lld %.6e\n", static_cast<long long>(Samples), Sum);
  return 0;
#else
  (void)File;
  (void)ReadAll;
  return 1;
#endif
}

// The child's own peak resident memory in kilobytes (VmHWM of /proc/self/status): the high-water
// mark of the memory this program's image uses after its exec. wait4's ru_maxrss cannot give it:
// Linux keeps in it the largest resident size any image of the process had, and a child started by
// vfork (posix_spawn) or fork holds the parent's pages until its exec.
long long OwnPeakKilobytes() {
  std::FILE* Status = std::fopen("/proc/self/status", "r");
  if (Status == nullptr) return -1;
  char Line[256];
  long long Peak = -1;
  while (std::fgets(Line, sizeof Line, Status) != nullptr) {
    if (std::strncmp(Line, "VmHWM:", 6) == 0) Peak = std::atoll(Line + 6);
  }
  std::fclose(Status);
  return Peak;
}

int RunChild(const std::string& What, const std::string& File) {
  int Code = 2;
  if (What == "open-ours") Code = OpenOurs(File, false);
  if (What == "read-ours") Code = OpenOurs(File, true);
  if (What == "open-edflib") Code = OpenEDFlib(File, false);
  if (What == "copy-floor") Code = CopyAnnotationBytes(File);
  if (What == "read-edflib") Code = OpenEDFlib(File, true);
  // The last line of every child: its peak, which the parent takes off the output it compares.
  std::printf("peak_kB %lld\n", OwnPeakKilobytes());
  return Code;
}

// ---- The parent ----

std::string& SelfPath() {
  static std::string Path;
  return Path;
}

struct TChildResult {
  double Seconds = 0;
  double PeakMB = 0;
  std::string Output;
  bool Ok = false;
};

// Runs one child to its end: wall time from the start to the end of the process, the peak
// resident memory it reports of itself, its output without that last line.
TChildResult RunChildProcess(const std::string& What, const std::string& File) {
  TChildResult Result;
  int Pipe[2];
  if (::pipe(Pipe) != 0) return Result;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  std::string Self = SelfPath(), Child = "--child";
  std::string WhatArg = What, FileArg = File;
  char* Argv[] = {Self.data(), Child.data(), WhatArg.data(), FileArg.data(), nullptr};
  const auto Start = std::chrono::steady_clock::now();
  pid_t Pid = 0;
  const int Spawned = posix_spawn(&Pid, Self.c_str(), &Actions, nullptr, Argv, environ);
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Pipe[1]);
  if (Spawned != 0) {
    ::close(Pipe[0]);
    return Result;
  }
  char Chunk[256];
  for (ssize_t N; (N = ::read(Pipe[0], Chunk, sizeof Chunk)) > 0;) Result.Output.append(Chunk, static_cast<size_t>(N));
  ::close(Pipe[0]);
  int Status = 0;
  ::waitpid(Pid, &Status, 0);
  Result.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
  const size_t PeakAt = Result.Output.rfind("peak_kB ");
  if (PeakAt == std::string::npos) return Result;
  Result.PeakMB = std::atof(Result.Output.c_str() + PeakAt + 8) / 1024.0;
  Result.Output.erase(PeakAt);
  Result.Ok = WIFEXITED(Status) && WEXITSTATUS(Status) == 0 && Result.PeakMB > 0;
  return Result;
}

// One side of a comparison: its name in the results and the child that measures it.
struct TSide {
  std::string Name;
  std::string What;
};

// The medians of every side, by name, and the output of its last round.
struct TMedians {
  double Seconds = 0, PeakMB = 0;
  std::string Output;
};
std::map<std::string, TMedians>& Results() {
  static std::map<std::string, TMedians> Map;
  return Map;
}

// Every iteration is one round in which each side runs once, the first side of each round
// the next one along, so that no side always runs first or always after the same one and a
// machine that gets busier or quieter meanwhile weighs on all sides alike. The iteration's
// time is our side's (the first).
void MeasureInterleaved(benchmark::State& State, const std::vector<TSide>& Sides, const std::string& File) {
  std::vector<std::vector<double>> Seconds(Sides.size()), Peaks(Sides.size());
  std::vector<std::string> Outputs(Sides.size());
  for (const TSide& Side : Sides) RunChildProcess(Side.What, File);  // warms the page cache and the program
  size_t Round = 0;
  for (auto _ : State) {
    double OursSeconds = 0;
    for (size_t K = 0; K < Sides.size(); ++K) {
      const size_t I = (Round + K) % Sides.size();
      const TChildResult R = RunChildProcess(Sides[I].What, File);
      if (!R.Ok) {
        State.SkipWithError(("the child " + Sides[I].What + " failed").c_str());
        return;
      }
      Seconds[I].push_back(R.Seconds);
      Peaks[I].push_back(R.PeakMB);
      Outputs[I] = R.Output;
      if (I == 0) OursSeconds = R.Seconds;
    }
    State.SetIterationTime(OursSeconds);
    ++Round;
  }
  for (size_t I = 0; I < Sides.size(); ++I) {
    const TMedians M{bench::Median(Seconds[I]), bench::Median(Peaks[I]), Outputs[I]};
    State.counters[Sides[I].What + "_s"] = M.Seconds;
    State.counters[Sides[I].What + "_MB"] = M.PeakMB;
    Results()[Sides[I].Name] = M;
  }
  State.SetLabel(Outputs[0].substr(0, Outputs[0].find('\n')));
}

void Register(const std::string& Name, const std::vector<TSide>& Sides, const std::string& (*File)()) {
  benchmark::RegisterBenchmark(Name.c_str(),
                               [Sides, File](benchmark::State& State) { MeasureInterleaved(State, Sides, File()); })
      ->UseManualTime()
      ->Iterations(kRounds)
      ->Unit(benchmark::kMillisecond);
}

void Compare(const char* Title, const std::string& Ours, const std::string& Theirs, double TimeTarget,
             const char* MemoryTarget) {
  const auto O = Results().find(Ours), T = Results().find(Theirs);
  if (O == Results().end() || T == Results().end()) return;
  const bool Same = O->second.Output == T->second.Output;
  std::printf(
      "%s: ours %.3f s, peak %.1f MB; EDFlib %.3f s, peak %.1f MB; time ratio %.2f (target <= %.2f), peak "
      "difference %+.1f MB (target: %s)%s\n",
      Title, O->second.Seconds, O->second.PeakMB, T->second.Seconds, T->second.PeakMB,
      O->second.Seconds / T->second.Seconds, TimeTarget, O->second.PeakMB - T->second.PeakMB, MemoryTarget,
      Same ? "" : "; the results differ!");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--child") == 0) return RunChild(argv[2], argv[3]);
  SelfPath() = std::filesystem::canonical("/proc/self/exe").string();
  const std::pair<const char*, const std::string& (*)()> Files[] = {
      {"Day100kAnnotations", bench::Day100kAnnotations}, {"Night24h", bench::Night24h}, {"DemoNight", DemoNight}};
  for (const auto& [Name, File] : Files) {
    const std::string Base = std::string("BM_OpenWithAllAnnotations/") + Name;
    std::vector<TSide> Sides{{Base + "/ours", "open-ours"}};
#ifdef QUORVEL_HAVE_EDFLIB
    Sides.push_back({Base + "/EDFlib", "open-edflib"});
#endif
    Sides.push_back({Base + "/copy-floor", "copy-floor"});
    Register(Base, Sides, File);
  }
  std::vector<TSide> ReadSides{{"BM_ReadEverySample/Night24h/ours", "read-ours"}};
#ifdef QUORVEL_HAVE_EDFLIB
  ReadSides.push_back({"BM_ReadEverySample/Night24h/EDFlib", "read-edflib"});
#endif
  Register("BM_ReadEverySample/Night24h", ReadSides, bench::Night24h);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("\nMedians of %d interleaved rounds, each side a fresh process; peaks as each child reports its own:\n",
              kRounds);
  for (const auto& [Name, File] : Files) {
    (void)File;
    const std::string Base = std::string("BM_OpenWithAllAnnotations/") + Name;
    Compare((std::string("Open with all annotations, ") + Name).c_str(), Base + "/ours", Base + "/EDFlib", 0.5,
            "within 32 MB of EDFlib's");
    const auto Floor = Results().find(Base + "/copy-floor"), Theirs = Results().find(Base + "/EDFlib");
    if (Floor != Results().end() && Theirs != Results().end()) {
      std::printf("  floor: copying the annotation bytes alone %.3f s, %.2f of EDFlib's time\n", Floor->second.Seconds,
                  Floor->second.Seconds / Theirs->second.Seconds);
    }
  }
  Compare("Read every sample of Night24h, the open included", "BM_ReadEverySample/Night24h/ours",
          "BM_ReadEverySample/Night24h/EDFlib", 0.25, "ours under 64 MB");
  return 0;
}

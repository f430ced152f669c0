// ConfigMigrator's memory: the peak of its batch upgrade of an old program file of N scorer
// sections (N = 100,000 and 1,000,000; 12 and 124 MB) into an output file, each run in a
// fresh process (this program started again with --upgrade-child), reported as the
// resident memory the run adds beyond the process's start and as a multiple of the file's
// size. Target: a small multiple of the file (at most 6).
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "BenchSupport.h"
#include "tools/config-migrator/BatchUpgrade.h"

extern char** environ;

using namespace quorvel;

namespace {

// An old program file of Count scorer sections.
void WriteOldProgramFile(const std::string& File, int64_t Count) {
  std::ofstream Out(File, std::ios::binary);
  Out << "[Main]\r\nLocalINIFileName=user.ini\r\n";
  for (int64_t I = 0; I < Count; ++I) {
    Out << "[Scorers" << I << "]\r\nName=scorer" << I << "\r\nPassword=0123456789abcdef0123456789abcdef\r\nFileExt=s"
        << I << "\r\nFullName=Scorer " << I << "\r\nChkSum=1\r\n";
  }
}

// A line of /proc/self/status in kilobytes ("VmRSS:", "VmHWM:"); -1 when missing.
long long StatusKilobytes(const char* Key) {
  std::FILE* Status = std::fopen("/proc/self/status", "r");
  if (Status == nullptr) return -1;
  char Line[256];
  long long Value = -1;
  while (std::fgets(Line, sizeof Line, Status) != nullptr) {
    if (std::strncmp(Line, Key, std::strlen(Key)) == 0) Value = std::atoll(Line + std::strlen(Key));
  }
  std::fclose(Status);
  return Value;
}

// The child: the batch upgrade of File into Output. Prints its resident memory at its start
// and its peak (VmHWM, its own since its exec), in kilobytes.
int UpgradeChild(const char* File, const char* Output) {
  const long long Start = StatusKilobytes("VmRSS:");
  configmigrator::TMigratorCommandLine Line;
  Line.Batch = true;
  Line.FileName = File;
  Line.Kind = configmigrator::TUpgradeKind::Program;
  Line.OutputFileName = Output;
  const configmigrator::TBatchOutcome Outcome = configmigrator::RunBatchUpgrade(Line);
  std::printf("%lld %lld\n", Start, StatusKilobytes("VmHWM:"));
  if (!Outcome.Error.empty()) std::fprintf(stderr, "%s\n", Outcome.Error.c_str());
  return Outcome.Upgraded ? 0 : 1;
}

// Runs the child on File; its two figures, or false when it failed.
bool RunChild(const std::string& File, long long& Start, long long& Peak) {
  std::string Self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string Switch = "--upgrade-child", FileArg = File, OutputArg = File + ".out";
  char* Argv[] = {Self.data(), Switch.data(), FileArg.data(), OutputArg.data(), nullptr};
  int Pipe[2];
  if (::pipe(Pipe) != 0) return false;
  posix_spawn_file_actions_t Actions;
  posix_spawn_file_actions_init(&Actions);
  posix_spawn_file_actions_adddup2(&Actions, Pipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&Actions, Pipe[0]);
  pid_t Pid = 0;
  const int Spawned = posix_spawn(&Pid, Self.c_str(), &Actions, nullptr, Argv, environ);
  posix_spawn_file_actions_destroy(&Actions);
  ::close(Pipe[1]);
  std::string Said;
  char Chunk[256];
  for (ssize_t N; Spawned == 0 && (N = ::read(Pipe[0], Chunk, sizeof Chunk)) > 0;) {
    Said.append(Chunk, static_cast<size_t>(N));
  }
  ::close(Pipe[0]);
  int Status = 1;
  if (Spawned == 0) ::waitpid(Pid, &Status, 0);
  std::filesystem::remove(OutputArg);
  return Spawned == 0 && Status == 0 && std::sscanf(Said.c_str(), "%lld %lld", &Start, &Peak) == 2;
}

void BM_UpgradeScorerSectionsPeak(benchmark::State& State) {
  const std::string File = bench::BenchFolder().File("scorer-sections-" + std::to_string(State.range(0)) + ".ini");
  WriteOldProgramFile(File, State.range(0));
  const auto Size = static_cast<double>(std::filesystem::file_size(File));
  double PeakMB = 0;
  for (auto _ : State) {
    long long Start = 0, Peak = 0;
    const auto Begin = std::chrono::steady_clock::now();
    const bool Ok = RunChild(File, Start, Peak);
    State.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - Begin).count());
    if (!Ok) {
      State.SkipWithError("the upgrade failed");
      return;
    }
    PeakMB = static_cast<double>(Peak - Start) / 1024.0;
  }
  State.counters["input_MB"] = Size / 1048576.0;
  State.counters["peak_MB"] = PeakMB;
  State.counters["peak_per_input"] = PeakMB * 1048576.0 / Size;
}

}  // namespace

BENCHMARK(BM_UpgradeScorerSectionsPeak)
    ->Arg(100000)
    ->Arg(1000000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  if (argc == 4 && std::strcmp(argv[1], "--upgrade-child") == 0) return UpgradeChild(argv[2], argv[3]);
  return bench::RunBenchmarks(argc, argv);
}

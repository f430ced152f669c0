// Manual scoring speed: one sleep stage written over an epoch of a 24-hour scoring (2,880
// epochs of 30 s scored with alternating stages, and 10,000 events between them), with the
// joining of touching annotations that follows every stage, against one plain walk of that
// list with an iterator and the stage expression. Both run in the same iteration; the line
// gives both medians and their ratio (target: at most 2).
//
// BM_LoadScorerLines/N: a program settings file of N scorer accounts (N = 1,000, 10,000,
// 100,000) read as the window does at its start (the settings object over the program and
// user files, then the scorer list), and BM_UpgradeScorerSections/N: ConfigMigrator's upgrade
// of an old program file of N scorer sections. Target: linear, the cost per line or section at
// 100,000 at most 2 times that at 1,000 (cpu_us_* by processor time, the steadier figure on a
// loaded machine).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "foundation/accounts/ManualAnalysisUser.h"
#include "foundation/accounts/ManualAnalysisUserList.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "tools/config-migrator/ProgramINIUpgradeV0toV2.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "viewer/shell/scoring/ScoringAnnotations.h"

using namespace quorvel;

namespace {

constexpr int32_t Epoch = 30;
constexpr int32_t Epochs = 2880;
constexpr int32_t Events = 10000;
const char* const Stages[] = {"Sleep stage W", "Sleep stage 1", "Sleep stage 2", "Sleep stage 3", "Sleep stage R"};
const char* const EventTexts[] = {"Obstructive apnea", "Hypopnea", "Limb movement", "EEG arousal@@C3-A2"};

void BM_StageWrittenIntoANight(benchmark::State& State) {
  TCustomEDFplusAnnotationList List(Epoch);
  List.AddContinuousBlocks(0, Epochs, 0);
  for (int32_t E = 0; E < Epochs; ++E) List.Add(Stages[E % 2], 0, Epoch, static_cast<long double>(E) * Epoch);
  // Events never touch one another: every 8.64 s, 4 s long.
  for (int32_t I = 0; I < Events; ++I) List.Add(EventTexts[I % 4], 0, 4, 8.64L * I + 1);
  std::mt19937 Random(7);
  const std::string Pattern = TEDFplusAllSleepAnnotations::Class().RegExpr();
  int64_t Walked = 0;
  const bench::TSideMedians M = bench::MedianSeconds(
      State,
      [&] {
        const int32_t E = static_cast<int32_t>(Random() % Epochs);
        SetStageOverPeriod(List, Stages[Random() % 5], 0, Epoch, static_cast<long double>(E) * Epoch, Epoch);
        MergeAdjacentAnnotations(List);
      },
      [&] {
        TEDFplusAnnotationListIterator It;
        It.SetList(&List);
        It.SetFilter(Pattern);
        It.SetStartTime(0);
        It.SetEndTime(static_cast<long double>(Epochs) * Epoch);
        for (bool Ok = It.First(); Ok; Ok = It.Next()) ++Walked;
      });
  benchmark::DoNotOptimize(Walked);
  State.counters["stage_us"] = M.Ours * 1e6;
  State.counters["walk_us"] = M.Yardstick * 1e6;
  State.counters["ratio"] = M.Ours / M.Yardstick;
  State.counters["annotations"] = List.Count();
}

// The account line of scorer I.
std::string ScorerLine(int64_t I) {
  TManualAnalysisUser User;
  User.SetName("scorer" + std::to_string(I));
  User.SetPassword(TManualAnalysisUser::PasswordDigest("secret"));
  User.SetFileExt("s" + std::to_string(I));
  User.SetFullName("Scorer " + std::to_string(I));
  return User.ToCSV();
}

void BM_LoadScorerLines(benchmark::State& State) {
  const int64_t Count = State.range(0);
  const std::string Folder = bench::BenchFolder().File("scorers-" + std::to_string(Count));
  std::filesystem::create_directories(Folder);
  const std::string ProgramIni = Folder + "/quorvel.ini";
  {
    std::ofstream Out(ProgramIni, std::ios::binary);
    Out << "[Main]\r\nFileVersion=2\r\nUserINIFileName=" << Folder << "/user.ini\r\n[ManualAnalysisUsers]\r\n";
    for (int64_t I = 0; I < Count; ++I) Out << "User" << I << "=" << ScorerLine(I) << "\r\n";
  }
  std::vector<double> Times, CpuTimes;
  int32_t Loaded = 0;
  for (auto _ : State) {
    const double Cpu = bench::ProcessCpuSeconds();
    Times.push_back(bench::Seconds([&] {
      TQuorvelSettingsINIStorage Settings(ProgramIni);
      TManualAnalysisUserList Users;
      Users.SetSettingsStore(&Settings);
      Users.Load(slProgram);
      Loaded = Users.Count();
    }));
    CpuTimes.push_back(bench::ProcessCpuSeconds() - Cpu);
  }
  if (Loaded != Count) State.SkipWithError("scorers missing");
  State.counters["lines"] = static_cast<double>(Count);
  State.counters["us_per_line"] = bench::Median(Times) * 1e6 / static_cast<double>(Count);
  State.counters["cpu_us_per_line"] = bench::Median(CpuTimes) * 1e6 / static_cast<double>(Count);
}

void BM_UpgradeScorerSections(benchmark::State& State) {
  const int64_t Count = State.range(0);
  std::string Text = "[Main]\r\nLocalINIFileName=user.ini\r\n";
  for (int64_t I = 0; I < Count; ++I) {
    Text += "[Scorers" + std::to_string(I) + "]\r\nName=scorer" + std::to_string(I) +
            "\r\nPassword=0123456789abcdef0123456789abcdef\r\nFileExt=s" + std::to_string(I) +
            "\r\nFullName=Scorer\r\nChkSum=1\r\n";
  }
  std::vector<double> Times, CpuTimes;
  size_t Lines = 0;
  for (auto _ : State) {
    const double Cpu = bench::ProcessCpuSeconds();
    Times.push_back(bench::Seconds([&] {
      TQVProgramINIUpgradeV0toV2 Upgrade;
      Upgrade.UpgradeText(Text);
      Lines = static_cast<size_t>(std::count(Upgrade.NewText().begin(), Upgrade.NewText().end(), '\n'));
    }));
    CpuTimes.push_back(bench::ProcessCpuSeconds() - Cpu);
  }
  if (Lines < static_cast<size_t>(Count)) State.SkipWithError("sections missing");
  State.counters["sections"] = static_cast<double>(Count);
  State.counters["us_per_section"] = bench::Median(Times) * 1e6 / static_cast<double>(Count);
  State.counters["cpu_us_per_section"] = bench::Median(CpuTimes) * 1e6 / static_cast<double>(Count);
}

}  // namespace

BENCHMARK(BM_LoadScorerLines)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpgradeScorerSections)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(7)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StageWrittenIntoANight)->Iterations(200)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

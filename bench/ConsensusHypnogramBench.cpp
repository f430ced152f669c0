// The consensus of a 24-hour night scored by several technicians: the hypnograms read from
// their stage annotations (one per 30-s or 20-s epoch, runs of equal stages merged the way
// scorers' files hold them) through the one reading of a hypnogram, and their consensus on
// the common grid. Scorers with 30-s and
// 20-s epochs give a 10-s grid (8,640 epochs); a scorer starting one second later gives a
// 1-s grid (86,400 epochs), the finest the grid can get. The target: ten scorers of a night
// within 20 ms, so that the export's wait is the reading, not the computing.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "foundation/HPDateTime.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "viewer/display/helpers/export/Hypnogram.h"

using namespace quorvel;

namespace {

constexpr int64_t NightSeconds = int64_t{24} * 3600;

// A scorer's stage annotations over the night: epochs of Epoch seconds from Offset, the
// stage changing every few epochs in a pattern that differs a little per scorer.
std::vector<TSleepStageMark> ScorerMarks(int64_t Epoch, int64_t Offset, int32_t Scorer) {
  static const TSleepStage Stages[] = {TSleepStage::Wake,   TSleepStage::Stage1, TSleepStage::Stage2,
                                       TSleepStage::Stage3, TSleepStage::Stage4, TSleepStage::REM};
  std::vector<TSleepStageMark> Marks;
  const int64_t Epochs = (NightSeconds - Offset) / Epoch;
  for (int64_t E = 0; E < Epochs;) {
    const int64_t Run = 1 + (E * 7 + Scorer) % 5;
    const int64_t N = E + Run <= Epochs ? Run : Epochs - E;
    const TSleepStage Stage = Stages[static_cast<size_t>((E / 3 + (E % 97 == 0 ? Scorer : 0)) % 6)];
    Marks.push_back({static_cast<long double>(Offset + E * Epoch), static_cast<long double>(N * Epoch), Stage});
    E += N;
  }
  return Marks;
}

IHPDateTime NightStart() { return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), 22 * 3600); }

// Range(0) scorers alternating 30-s and 20-s epochs; with Range(1) the last starts 1 s late.
void BM_ConsensusOfScorers(benchmark::State& State) {
  const auto Scorers = static_cast<int32_t>(State.range(0));
  const bool Shifted = State.range(1) != 0;
  std::vector<std::vector<TSleepStageMark>> All;
  for (int32_t S = 0; S < Scorers; ++S)
    All.push_back(ScorerMarks(S % 2 == 0 ? 30 : 20, Shifted && S == Scorers - 1 ? 1 : 0, S));
  const IHPDateTime Start = NightStart();
  const IHPDateTime End = THPDateTime::CreateOffset(Start, static_cast<long double>(NightSeconds));
  int64_t Epochs = 0;
  for (auto _ : State) {
    std::vector<THypnogram> Hypnograms;
    Hypnograms.reserve(All.size());
    for (size_t S = 0; S < All.size(); ++S) {
      Hypnograms.emplace_back(static_cast<int32_t>(S));
      TSleepStageEpochs Read;
      if (!ReadSleepStageEpochs(All[S], S % 2 == 0 ? 30 : 20, Read) ||
          !HypnogramFromEpochs(Read, {}, Start, Start, End, Hypnograms.back()))
        State.SkipWithError("hypnogram refused");
    }
    std::vector<const THypnogram*> Pointers;
    for (const THypnogram& H : Hypnograms) Pointers.push_back(&H);
    THypnogram Consensus(-1);
    std::string Message;
    if (!ComputeConsensus(Pointers, Consensus, Message)) State.SkipWithError(Message.c_str());
    Epochs = Consensus.Length;
    benchmark::DoNotOptimize(Consensus.Stages.data());
  }
  State.counters["epochs"] = static_cast<double>(Epochs);
}
BENCHMARK(BM_ConsensusOfScorers)
    ->Args({2, 0})
    ->Args({10, 0})
    ->Args({2, 1})
    ->Args({10, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// Speed of annotation text patterns: one pattern, compiled and JIT-compiled once,
// matched against 100,000 annotation texts of the kinds a scored night holds.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/RegExprAnd.h"

using namespace quorvel;

namespace {

// 100,000 synthetic annotation texts; about one in five carries a hidden "@@" tag.
const std::vector<std::string>& AnnotationTexts() {
  // Built on the first call and kept for the process, so the benchmarks share one list and
  // MatchAll fetches it before its timed loop starts.
  static const std::vector<std::string> Texts = [] {
    const std::vector<std::string> Kinds = {"Sleep stage W",
                                            "Sleep stage N1",
                                            "Sleep stage N2",
                                            "Sleep stage N3",
                                            "Sleep stage R",
                                            "Obstructive Apnea",
                                            "Central Apnea",
                                            "Mixed Apnea",
                                            "Hypopnea",
                                            "Arousal (ARO SPONT)",
                                            "Arousal (ARO RES)",
                                            "Limb Movement (Left)",
                                            "Limb Movement (Right)",
                                            "SpO2 desaturation",
                                            "Lights off",
                                            "Body position: Supine",
                                            "Snore",
                                            "Heart rate drop",
                                            "Periodic breathing",
                                            "Recording starts"};
    // The fixed seed repeats the same texts on every run with the same standard library, which
    // keeps timings comparable.
    std::mt19937 Random(20240601);
    // Both bounds are inclusive, hence the minus 1; without it Kinds could be indexed one past its
    // end.
    std::uniform_int_distribution<size_t> Kind(0, Kinds.size() - 1);
    std::uniform_int_distribution<int> Tag(0, 4);
    std::vector<std::string> Result;
    Result.reserve(100000);
    for (int I = 0; I < 100000; ++I) {
      std::string Text = Kinds[Kind(Random)];
      if (Tag(Random) == 0) {
        // The tag digit runs from 0 to 6 by position: text 10, if tagged, ends in "@@scorer3".
        Text += "@@scorer" + std::to_string(I % 7);
      }
      Result.push_back(std::move(Text));
    }
    return Result;
  }();
  return Texts;
}

void MatchAll(benchmark::State& State, const std::string& Pattern) {
  const auto& Texts = AnnotationTexts();
  TRegExprAnd R;
  R.SetPattern(Pattern);  // compiled and JIT-compiled once
  // The label reflects only the first expression of the pattern, even where the pattern holds two.
  State.SetLabel(R.Items(0).Studied() ? "JIT" : "interpreter (no JIT on this platform)");
  for (auto _ : State) {
    int64_t Matches = 0;
    for (const std::string& Text : Texts) {
      Matches += R.Match(Text) ? 1 : 0;
    }
    // Keeps the count observable, so the compiler cannot drop the matching as unused work.
    benchmark::DoNotOptimize(Matches);
  }
  // One iteration is a pass over the whole list, so the reported rate is texts per second.
  State.SetItemsProcessed(State.iterations() * static_cast<int64_t>(Texts.size()));
}

// Three of the twenty kinds contain "Apnea"; "Hypopnea" does not, so about 15,000 texts hold it.
void BM_SingleExpression(benchmark::State& State) { MatchAll(State, "Apnea"); }
void BM_TwoExpressions(benchmark::State& State) { MatchAll(State, "(Apnea)&(^(Obstructive|Mixed))"); }
void BM_Negated(benchmark::State& State) { MatchAll(State, "!((Sleep stage)&([NR]\\d?$))"); }
// The kinds are capitalised, so without (?i) neither lowercase word would be found.
void BM_CaseInsensitive(benchmark::State& State) { MatchAll(State, "(?i)arousal|hypopnea"); }
// Two of the seven tag digits fit, in about a fifth of the texts: roughly 5,700 of 100,000.
void BM_HiddenTag(benchmark::State& State) { MatchAll(State, "@@(scorer[35])"); }

}  // namespace

BENCHMARK(BM_SingleExpression)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwoExpressions)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Negated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaseInsensitive)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HiddenTag)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

// Synthesises the EEG scenario sample by sample from its bursts.
#include "testkit/scenarios/EegScenario.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quorvel::testsupport {

namespace {

// Uniform noise in [-1, 1) from a hash of the sample index (SplitMix64).
double EegHashNoise(uint64_t Seed, int64_t Sample) {
  uint64_t Z = Seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(Sample) * 0x94D049BB133111EBull;
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  Z ^= Z >> 31;
  // The shift keeps the top 53 bits, which a double holds exactly. Dividing by 2^53 gives [0, 1),
  // which is then stretched to [-1, 1): a shifted value of 2^52 gives 0.
  return 2.0 * static_cast<double>(Z >> 11) / 9007199254740992.0 - 1.0;
}

}  // namespace

EdfBuilder MakeEegRecording(const TEegScenario& Scenario) {
  if (Scenario.Rate <= 0 || Scenario.RecordDuration <= 0) throw std::invalid_argument("scenario: bad rate");
  const double PerRecord = Scenario.Rate * Scenario.RecordDuration;
  // Each record must hold a whole number of samples: 256 Hz with 0.5-s records gives 128 and
  // passes, with 0.3-s records 76.8 and throws.
  if (PerRecord != std::floor(PerRecord)) throw std::invalid_argument("scenario: samples per record not whole");
  EdfBuilder B;
  B.Format(EdfFormat::EdfPlusC)
      .Start(2024, 1, 1, 22, 0, 0)
      .RecordDuration(Scenario.RecordDuration)
      .Records(static_cast<int64_t>(std::llround(Scenario.Seconds / Scenario.RecordDuration)));
  const auto Rate = static_cast<double>(Scenario.Rate);
  // Scenario is captured by value because the returned builder outlives this call and perhaps the
  // caller's scenario.
  auto Blocks = [Scenario, Rate](int64_t Record, double, double, std::span<double> Out) {
    // Out.size() is the samples per record, so at 256 Hz with 1-s records record 2 starts at
    // sample 512, which is 2 s.
    const int64_t First = Record * static_cast<int64_t>(Out.size());
    for (size_t K = 0; K < Out.size(); ++K) {
      const int64_t N = First + static_cast<int64_t>(K);
      const double T = static_cast<double>(N) / Rate;
      double Value = Scenario.NoiseUv * EegHashNoise(Scenario.Seed, N);
      // Overlapping bursts add up. Each sine starts at phase zero at its own onset, and the end of
      // a burst is excluded.
      for (const TEegBurst& Burst : Scenario.Bursts)
        if (T >= Burst.Onset && T < Burst.Onset + Burst.Duration)
          Value += Burst.Amplitude * std::sin(2 * std::numbers::pi * Burst.Hz * (T - Burst.Onset));
      Out[K] = Value;
    }
  };
  B.AddSignal(EdfSignal(Scenario.Label)
                  .Transducer("AgAgCl electrode")
                  .Dimension(Scenario.Dimension)
                  .Prefiltering(Scenario.Prefiltering)
                  .Physical(-500, 500)
                  .Digital(-32767, 32767)
                  .SamplesPerRecord(static_cast<int>(PerRecord))
                  .Blocks(Blocks));
  B.AddAnnotationSignal(16);
  return B;
}

TEegScenario SleepEegScenario(double RecordDuration) {
  TEegScenario S;
  S.RecordDuration = RecordDuration;
  // Slow-wave stretches of ten minutes each hour, spindle bursts of 1.5 s every 20 s in the stretch before.
  for (double Hour = 0; Hour < 2; ++Hour) {
    S.Bursts.push_back({Hour * 3600 + 1800, 600, 1.0, 75});
    // In the first hour spindles start at 900, 920 and so on up to 1480 s, 30 in all; the slow
    // waves follow from 1800 to 2400 s, so the two never overlap.
    for (double T = Hour * 3600 + 900; T < Hour * 3600 + 1500; T += 20) S.Bursts.push_back({T, 1.5, 13.0, 40});
  }
  return S;
}

}  // namespace quorvel::testsupport

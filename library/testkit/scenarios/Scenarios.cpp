// Synthesises the scenario recordings sample by sample from their events.
#include "testkit/scenarios/Scenarios.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quorvel::testsupport {

namespace {

// Uniform noise in [-1, 1) from a hash of the channel and the sample index (SplitMix64), so that the value of a
// sample does not depend on how the recording is cut into records.
double HashNoise(uint64_t Seed, int Channel, int64_t Sample) {
  // The channel has its own multiplier, so channels sharing a seed and a sample index still get
  // different noise.
  uint64_t Z = Seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(Channel) * 0xBF58476D1CE4E5B9ull +
               static_cast<uint64_t>(Sample) * 0x94D049BB133111EBull;
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  Z ^= Z >> 31;
  // The largest shifted value, 2^53 - 1, comes out just below 1, so 1 itself is never reached.
  return 2.0 * static_cast<double>(Z >> 11) / 9007199254740992.0 - 1.0;
}

}  // namespace

EdfBuilder MakeEmgRecording(const TEmgScenario& Scenario) {
  if (Scenario.Rate <= 0 || Scenario.RecordDuration <= 0) throw std::invalid_argument("scenario: bad rate");
  const double PerRecord = Scenario.Rate * Scenario.RecordDuration;
  if (PerRecord != std::floor(PerRecord)) throw std::invalid_argument("scenario: samples per record not whole");
  // Any dimension other than "mV" is written with uV numbers. For mV the physical range shrinks
  // along with the values, to +-0.5, so a 40-uV burst is stored as 0.04 at the same relative
  // resolution.
  const double Scale = Scenario.Dimension == "mV" ? 0.001 : 1.0;
  const double Range = 500 * Scale;
  EdfBuilder B;
  B.Format(Scenario.RecordOnsets.empty() ? EdfFormat::EdfPlusC : EdfFormat::EdfPlusD)
      .Start(2024, 1, 1, 22, 0, 0)
      .RecordDuration(Scenario.RecordDuration);
  // Without onsets, Seconds is rounded to whole records: 10.4 s in 1-s records gives 10. With
  // onsets, their list fixes the records and Seconds is not used.
  if (Scenario.RecordOnsets.empty())
    B.Records(static_cast<int64_t>(std::llround(Scenario.Seconds / Scenario.RecordDuration)));
  else
    B.RecordOnsets(Scenario.RecordOnsets);
  for (int Channel = 0; Channel < static_cast<int>(Scenario.Labels.size()); ++Channel) {
    // Sorting out the channel's bursts once keeps the loop over samples short. A burst whose
    // Channel has no label reaches no signal.
    std::vector<TEmgBurst> Mine;
    for (const TEmgBurst& Burst : Scenario.Bursts)
      if (Burst.Channel == Channel) Mine.push_back(Burst);
    const auto Rate = static_cast<double>(Scenario.Rate);
    // Everything is captured by value, since the builder calls this after the locals here are
    // gone.
    auto Blocks = [Scenario, Mine, Channel, Rate, Scale](int64_t Record, double, double, std::span<double> Out) {
      // Times come from the sample index of a continuous recording, never from the record's onset.
      const int64_t First = Record * static_cast<int64_t>(Out.size());
      for (size_t K = 0; K < Out.size(); ++K) {
        const int64_t N = First + static_cast<int64_t>(K);
        const double T = static_cast<double>(N) / Rate;
        double Value = Scenario.NoiseUv * HashNoise(Scenario.Seed, Channel, N);
        // Overlapping bursts on a channel add up, each with its carrier starting at phase zero at
        // its own onset.
        for (const TEmgBurst& Burst : Mine)
          if (T >= Burst.Onset && T < Burst.Onset + Burst.Duration)
            Value += Burst.Amplitude * std::sin(2 * std::numbers::pi * Scenario.CarrierHz * (T - Burst.Onset));
        // Scaling comes last so that it covers the noise as well as the bursts, both of which are
        // in uV until here.
        Out[K] = Value * Scale;
      }
    };
    B.AddSignal(EdfSignal(Scenario.Labels[static_cast<size_t>(Channel)])
                    .Transducer("AgAgCl electrode")
                    .Dimension(Scenario.Dimension)
                    .Physical(-Range, Range)
                    .Digital(-32767, 32767)
                    .SamplesPerRecord(static_cast<int>(PerRecord))
                    .Blocks(Blocks));
  }
  // Room for the annotations an analysis adds (about two a record).
  B.AddAnnotationSignal(64);
  return B;
}

std::vector<TEmgBurst> WriteEmgScenario(const TEmgScenario& Scenario, const std::string& Path) {
  MakeEmgRecording(Scenario).WriteTo(Path);
  // Sorts a copy, so a scenario may list its bursts in any order; bursts of all channels are mixed
  // in the result.
  std::vector<TEmgBurst> Truth = Scenario.Bursts;
  std::stable_sort(Truth.begin(), Truth.end(),
                   [](const TEmgBurst& A, const TEmgBurst& B) { return A.Onset < B.Onset; });
  return Truth;
}

double StepValueAt(const TStepScenario& Scenario, double Seconds) {
  // The empty check protects front(), which needs at least one step.
  double Value = Scenario.Steps.empty() ? 0 : Scenario.Steps.front().Value;
  // The loop runs through the whole list and the last step with Onset <= Seconds wins, which is
  // why Steps must be sorted. With steps of value 1 at 0 s and 3 at 60 s, 59.9 s gives 1 and 60 s
  // gives 3.
  for (const TValueStep& Step : Scenario.Steps)
    if (Step.Onset <= Seconds) Value = Step.Value;
  return Value;
}

EdfBuilder MakeStepRecording(const TStepScenario& Scenario) {
  // The samples per record are given directly as an integer, so no check for a whole number is
  // needed here.
  if (Scenario.SamplesPerRecord <= 0 || Scenario.RecordDuration <= 0) throw std::invalid_argument("scenario: bad rate");
  EdfBuilder B;
  B.Format(EdfFormat::EdfPlusC)
      .Start(2024, 1, 1, 22, 0, 0)
      .RecordDuration(Scenario.RecordDuration)
      .Records(static_cast<int64_t>(std::llround(Scenario.Seconds / Scenario.RecordDuration)));
  // The values are computed from the time alone through StepValueAt, with no noise, so a test can
  // call the same function to get the expected value before digital rounding.
  B.AddSignal(EdfSignal(Scenario.Label)
                  .Dimension(Scenario.Dimension)
                  .Physical(Scenario.PhysicalMinimum, Scenario.PhysicalMaximum)
                  .Digital(Scenario.DigitalMinimum, Scenario.DigitalMaximum)
                  .SamplesPerRecord(Scenario.SamplesPerRecord)
                  .Values([Scenario](double T) { return StepValueAt(Scenario, T); }));
  B.AddAnnotationSignal(Scenario.AnnotationSamplesPerRecord);
  return B;
}

void WriteStepScenario(const TStepScenario& Scenario, const std::string& Path) {
  MakeStepRecording(Scenario).WriteTo(Path);
}

}  // namespace quorvel::testsupport

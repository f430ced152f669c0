// Synthesises the breathing and SpO2 scenario recordings sample by sample from their spans and drops.
#include "testkit/scenarios/RespiratoryScenarios.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace quorvel::testsupport {

namespace {

// Uniform noise in [-1, 1) from a hash of the channel and an index (SplitMix64).
double BreathNoise(uint64_t Seed, int Channel, int64_t Index) {
  // Index may be negative, as it is for the breath amplitudes; the cast to unsigned wraps in a
  // defined way.
  uint64_t Z = Seed * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(Channel + 17) * 0xBF58476D1CE4E5B9ull +
               static_cast<uint64_t>(Index) * 0x94D049BB133111EBull;
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  Z ^= Z >> 31;
  return 2.0 * static_cast<double>(Z >> 11) / 9007199254740992.0 - 1.0;
}

}  // namespace

// The numbers after Length fill Flow, Belts and BeltsFlatFraction by position, so reordering the
// fields of TBreathingSpan would silently change every kind of event.
TBreathingSpan ObstructiveSpan(double Onset, double Length) { return {Onset, Length, 0.05, 1, 0}; }
TBreathingSpan CentralSpan(double Onset, double Length) { return {Onset, Length, 0, 0, 0}; }
// A 20-s span from 100 s has flat belts until 108 s, then full effort until 120 s, with the flow
// at 5 % throughout.
TBreathingSpan MixedSpan(double Onset, double Length) { return {Onset, Length, 0.05, 1, 0.4}; }
TBreathingSpan HypopneaSpan(double Onset, double Length) { return {Onset, Length, 0.5, 1, 0}; }

double RespiratoryScenarioValue(const TRespiratoryScenario& S, int Channel, int64_t N) {
  // SpO2 has its own rate, so the same N means another time here than on the breathing channels.
  // This branch adds no noise.
  if (Channel == 3) {
    const double T = static_cast<double>(N) / S.SpO2Rate;
    double Value = S.SpO2Level;
    for (const TSpO2Drop& Drop : S.Drops) {
      if (T < Drop.Onset || T >= Drop.Onset + Drop.Length) continue;
      const double Into = T - Drop.Onset;
      // With Depth 5 and Fall 10, a sample 4 s into the drop is lowered by 2, so 96 becomes 94.
      // The test for Fall > 0 also avoids a division by zero. Overlapping drops add up.
      Value -= Drop.Fall > 0 && Into < Drop.Fall ? Drop.Depth * Into / Drop.Fall : Drop.Depth;
    }
    return Value;
  }
  const double T = static_cast<double>(N) / S.BreathingRate;
  double Factor = 1;
  // Unlike drops, overlapping spans do not combine: the last one in the list that covers T sets
  // the factor.
  for (const TBreathingSpan& Span : S.Spans) {
    if (T < Span.Onset || T >= Span.Onset + Span.Length) continue;
    if (Channel == 0)
      Factor = Span.Flow;
    else
      Factor = T < Span.Onset + Span.BeltsFlatFraction * Span.Length ? 0 : Span.Belts;
  }
  // Breaths are counted in whole cycles, so the amplitude changes only where the sine crosses zero
  // and the signal does not jump. At 0.25 Hz, 9 s lies in breath 2, whose noise index is -3; being
  // negative, it cannot coincide with a sample's index.
  const auto Breath = static_cast<int64_t>(std::floor(T * S.BreathHz));
  const double Amplitude = S.Amplitude * (1 + S.AmplitudeNoise * BreathNoise(S.Seed, Channel, -1 - Breath));
  // The noise is not multiplied by Factor, so a flat span still carries it: up to 1 uV at an
  // amplitude of 100.
  return Factor * Amplitude * std::sin(2 * std::numbers::pi * S.BreathHz * T) +
         0.01 * S.Amplitude * BreathNoise(S.Seed, Channel, N);
}

EdfBuilder MakeRespiratoryRecording(const TRespiratoryScenario& S) {
  if (S.BreathingRate <= 0 || S.SpO2Rate <= 0 || S.RecordDuration <= 0)
    throw std::invalid_argument("scenario: bad rate");
  const double BreathingPerRecord = S.BreathingRate * S.RecordDuration;
  const double SpO2PerRecord = S.SpO2Rate * S.RecordDuration;
  // Both rates must fit the record: 0.5-s records suit 32 Hz with 16 samples, but an SpO2 rate of
  // 1 Hz would give half a sample and throws.
  if (BreathingPerRecord != std::floor(BreathingPerRecord) || SpO2PerRecord != std::floor(SpO2PerRecord))
    throw std::invalid_argument("scenario: samples per record not whole");
  EdfBuilder B;
  B.Format(EdfFormat::EdfPlusC)
      .Start(2024, 1, 1, 22, 0, 0)
      .RecordDuration(S.RecordDuration)
      .Records(static_cast<int64_t>(std::llround(S.Seconds / S.RecordDuration)));
  for (int Channel = 0; Channel < 4; ++Channel) {
    auto Blocks = [S, Channel](int64_t Record, double, double, std::span<double> Out) {
      const int64_t First = Record * static_cast<int64_t>(Out.size());
      for (size_t K = 0; K < Out.size(); ++K)
        Out[K] = RespiratoryScenarioValue(S, Channel, First + static_cast<int64_t>(K));
    };
    const bool SpO2 = Channel == 3;
    // Fewer than four labels make at() throw; labels after the fourth are not used.
    EdfSignal Signal(S.Labels.at(static_cast<size_t>(Channel)));
    if (SpO2)
      Signal.Transducer("Pulse oximeter").Dimension(S.SpO2Dimension).Physical(0, 200).Digital(0, 2000);
    else
      Signal.Transducer(Channel == 0 ? "Thermistor" : "Effort belt")
          .Dimension("uV")
          .Physical(-500, 500)
          .Digital(-32767, 32767);
    B.AddSignal(Signal.SamplesPerRecord(static_cast<int>(SpO2 ? SpO2PerRecord : BreathingPerRecord)).Blocks(Blocks));
  }
  // Room for the annotations an analysis adds, its histogram document (about 2 KB) among them.
  B.AddAnnotationSignal(2048);
  return B;
}

void WriteRespiratoryScenario(const TRespiratoryScenario& Scenario, const std::string& Path) {
  MakeRespiratoryRecording(Scenario).WriteTo(Path);
}

}  // namespace quorvel::testsupport

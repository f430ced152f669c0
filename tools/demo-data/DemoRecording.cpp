// Synthesises the signals of the demo night from its plan: EEG as filtered noise whose bands follow the sleep
// stage (alpha awake, spindles and K-complexes in stage 2, delta in deep sleep), EOG from saccades and slow
// eye movements, EMG as bursts of noise, ECG from the planned beats, and breathing shaped by the events.
#include "tools/demo-data/DemoRecording.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace quorvel::demodata {

namespace {

using testsupport::EdfBuilder;
using testsupport::EdfSignal;

constexpr double Pi = std::numbers::pi;
constexpr int EegRate = 256;
constexpr int RespirationRate = 32;

// Uniform noise in [-1, 1) from a hash of the time, for signals that must be pure functions of time.
double HashNoise(double Seconds, uint64_t Salt) {
  // Time is rounded to 1/4096 s before hashing, so a given moment yields the same value in
  // whatever order samples are asked for. At 32 Hz neighbouring samples lie 128 steps apart. Each
  // signal needs its own Salt, or the noise would be identical.
  Random R(static_cast<uint64_t>(std::llround(Seconds * 4096)) * 0x9E3779B97F4A7C15ull ^ Salt);
  return 2 * R.Uniform() - 1;
}

// Band-limited noise of unit RMS: a two-pole resonator driven by uniform white noise.
class Resonator {
 public:
  Resonator(double Frequency, double Bandwidth, double Rate, uint64_t Seed) : FRandom(Seed) {
    // The pole radius stays below 1 for any positive bandwidth, which keeps the filter stable; 1.6
    // Hz at 256 samples/s gives about 0.981.
    double Radius = std::exp(-Pi * Bandwidth / Rate);
    FA1 = 2 * Radius * std::cos(2 * Pi * Frequency / Rate);
    FA2 = Radius * Radius;
    // Stationary variance of y = a1 y1 - a2 y2 + x for unit-variance x.
    double Variance = (1 + FA2) / ((1 - FA2) * ((1 + FA2) * (1 + FA2) - FA1 * FA1));
    // With this gain a caller's multiplier is directly the RMS amplitude of the band, whatever its
    // frequency and bandwidth.
    FGain = std::sqrt(3.0 / Variance);  // uniform noise in [-1, 1) has variance 1/3
  }
  double Next() {
    double Y = FA1 * FY1 - FA2 * FY2 + FGain * (2 * FRandom.Uniform() - 1);
    FY2 = FY1;
    FY1 = Y;
    return Y;
  }

 private:
  Random FRandom;
  double FA1, FA2, FGain;
  double FY1 = 0, FY2 = 0;
};

// A slowly changing quantity over one data record: evaluated at 17 points and interpolated linearly.
class Envelope {
 public:
  template <typename Function>
  Envelope(double Onset, double Duration, Function F) {
    // The points include both ends, so the last point of one record falls on the first of the next
    // and the two agree there. With 256 samples per record each segment covers 16 of them.
    for (size_t I = 0; I < FPoints.size(); ++I)
      FPoints[I] = F(Onset + Duration * static_cast<double>(I) / static_cast<double>(FPoints.size() - 1));
  }
  double At(size_t K, size_t Count) const {
    double X = static_cast<double>(K) / static_cast<double>(Count) * static_cast<double>(FPoints.size() - 1);
    auto I = std::min(static_cast<size_t>(X), FPoints.size() - 2);
    return FPoints[I] + (FPoints[I + 1] - FPoints[I]) * (X - static_cast<double>(I));
  }

 private:
  std::array<double, 17> FPoints{};
};

// Binary search for the first item at or after Seconds, or end() if there is none; Items must be
// sorted by the member Time points to. Only that time is compared, so callers start a little
// before the record to catch events still running.
template <typename Item>
auto FirstFrom(const std::vector<Item>& Items, double Seconds, double Item::*Time) {
  return std::lower_bound(Items.begin(), Items.end(), Seconds, [Time](const Item& I, double S) { return I.*Time < S; });
}

using Night = std::shared_ptr<const DemoNight>;

// EEG of one derivation; the weights say how strongly it shows alpha (occipital), spindles and K-complexes
// (central) and delta.
struct EegWeights {
  double Alpha, Central, Delta;
  uint64_t Seed;
};

EdfSignal::BlockGenerator EegGenerator(const Night& N, EegWeights W) {
  struct State {
    Resonator Delta, Theta, Alpha, Beta;
    Random Noise;
  };
  // The state must outlive each call: filters restarted with every record would leave a seam at
  // each boundary. Seed 11 gives the seeds 111 to 115 and 12 gives 121 to 125, so derivations
  // share none.
  auto S = std::make_shared<State>(State{Resonator(1.2, 1.6, EegRate, W.Seed * 10 + 1),
                                         Resonator(5.5, 2, EegRate, W.Seed * 10 + 2),
                                         Resonator(10, 1.5, EegRate, W.Seed * 10 + 3),
                                         Resonator(20, 6, EegRate, W.Seed * 10 + 4), Random(W.Seed * 10 + 5)});
  return [N, W, S](int64_t, double Onset, double Interval, std::span<double> Out) {
    static constexpr double Delta[] = {8, 12, 20, 38, 55, 10};
    static constexpr double Theta[] = {4, 12, 8, 8, 8, 11};
    static constexpr double Alpha[] = {22, 5, 2, 2, 2, 4};
    static constexpr double Beta[] = {5, 3, 2, 2, 2, 3};
    double Duration = Interval * static_cast<double>(Out.size());
    auto EyesOpen = [&](double T) { return T < N->LightsOff() || T >= N->LightsOn() ? 0.3 : 1.0; };
    Envelope D(Onset, Duration, [&](double T) { return N->StageLevel(T, Delta) * W.Delta; });
    Envelope Th(Onset, Duration, [&](double T) { return N->StageLevel(T, Theta); });
    // The eyes-open factor lowers only the stage's alpha, not that of an arousal. Level 22 with
    // open eyes, no arousal and weight 1.6 gives 22 * 0.3 * 1.6 = 10.6 uV RMS.
    Envelope Al(Onset, Duration,
                [&](double T) { return (N->StageLevel(T, Alpha) * EyesOpen(T) + 15 * N->ArousalLevel(T)) * W.Alpha; });
    Envelope Be(Onset, Duration, [&](double T) { return N->StageLevel(T, Beta) + 8 * N->ArousalLevel(T); });
    for (size_t K = 0; K < Out.size(); ++K)
      Out[K] = D.At(K, Out.size()) * S->Delta.Next() + Th.At(K, Out.size()) * S->Theta.Next() +
               Al.At(K, Out.size()) * S->Alpha.Next() + Be.At(K, Out.size()) * S->Beta.Next() +
               1.5 * (2 * S->Noise.Uniform() - 1);
    const auto& Spindles = N->Spindles();
    // Starting 2 s early picks up a spindle begun in the previous record; this relies on no
    // spindle lasting longer.
    for (auto It = FirstFrom(Spindles, Onset - 2, &Spindle::Start);
         It != Spindles.end() && It->Start < Onset + Duration; ++It)
      for (size_t K = 0; K < Out.size(); ++K) {
        // Counted from the spindle's own start, so its phase and shape continue unbroken across a
        // record boundary.
        double Since = Onset + static_cast<double>(K) * Interval - It->Start;
        if (Since <= 0 || Since >= It->Duration) continue;
        double Shape = std::sin(Pi * Since / It->Duration);
        Out[K] += W.Central * It->Amplitude * Shape * Shape * std::sin(2 * Pi * It->Frequency * Since);
      }
    const auto& KComplexes = N->KComplexes();
    // A K-complex reaches from 0.5 s before its time to 1.5 s after it, so the search also takes
    // in those timed just outside this record.
    for (auto It = FirstFrom(KComplexes, Onset - 1.5, &KComplex::Time);
         It != KComplexes.end() && It->Time < Onset + Duration + 0.5; ++It)
      for (size_t K = 0; K < Out.size(); ++K) {
        double Since = Onset + static_cast<double>(K) * Interval - It->Time;
        if (Since < -0.5 || Since > 1.5) continue;
        // A narrow negative wave at the event time, then a broader positive one. For amplitude 100
        // and weight 1 the sum is about -99 at 0 s and +60 at 0.45 s.
        double Sharp = Since / 0.12, Slow = (Since - 0.45) / 0.22;
        Out[K] += W.Central * It->Amplitude * (0.6 * std::exp(-Slow * Slow) - std::exp(-Sharp * Sharp));
      }
  };
}

// The horizontal eye position and the blinks, shared by both EOG channels (which see them with opposite and
// equal sign).
class EyeModel {
 public:
  explicit EyeModel(Night N) : FNight(std::move(N)) {}

  // Both EOG channels call this for each record, and the second call finds the work done; without
  // the early return the eye position, the baseline and FNext would advance twice. Records must
  // come in ascending order, since FNext never goes back.
  void Prepare(int64_t Record, double Onset, double Interval, size_t Count) {
    if (Record == FRecord && Count == FHorizontal.size()) return;
    FRecord = Record;
    FHorizontal.assign(Count, 0);
    FBlink.assign(Count, 0);
    static constexpr double SlowEyes[] = {0, 1, 0.15, 0, 0, 0};
    double Duration = Interval * static_cast<double>(Count);
    Envelope Slow(Onset, Duration, [&](double T) {
      return FNight->StageLevel(T, SlowEyes) * 45 * std::sin(2 * Pi * 0.2 * T + 1.3 * std::sin(2 * Pi * 0.021 * T));
    });
    const auto& Moves = FNight->EyeMovements();
    // Share of the remaining distance the eye covers in one sample, for a time constant of 30 ms:
    // about 0.12 at 256 Hz, so a new target is approached quickly but without a step.
    double Follow = 1 - std::exp(-Interval / 0.03);
    for (size_t K = 0; K < Count; ++K) {
      double T = Onset + static_cast<double>(K) * Interval;
      // Takes over the moves due by this sample; of several due together the last one that is not
      // a blink sets the target, which then holds into later records.
      for (; FNext < Moves.size() && Moves[FNext].Time <= T; ++FNext)
        if (!Moves[FNext].Blink) FTarget = Moves[FNext].Position;
      FPosition += (FTarget - FPosition) * Follow;
      double Raw = FPosition + Slow.At(K, Count);
      // A time constant of 0.5 s puts the corner at 1 / (2 pi * 0.5) = 0.32 Hz, so a held gaze
      // fades back towards zero.
      FBaseline += (Raw - FBaseline) * (Interval / 0.5);  // the amplifier's 0.3-Hz high-pass
      FHorizontal[K] = Raw - FBaseline;
    }
    for (auto It = FirstFrom(Moves, Onset - 0.5, &EyeMovement::Time); It != Moves.end() && It->Time < Onset + Duration;
         ++It)
      if (It->Blink)
        for (size_t K = 0; K < Count; ++K) {
          // A blink peaks at 200 uV, 0.15 s after its time. The search above goes back 0.5 s,
          // where X reaches 5 and the remainder is negligible.
          double X = (Onset + static_cast<double>(K) * Interval - It->Time - 0.15) / 0.07;
          if (std::fabs(X) < 6) FBlink[K] += 200 * std::exp(-X * X);
        }
  }
  double Horizontal(size_t K) const { return FHorizontal[K]; }
  double Blink(size_t K) const { return FBlink[K]; }

 private:
  Night FNight;
  int64_t FRecord = -1;
  size_t FNext = 0;
  double FTarget = 0, FPosition = 0, FBaseline = 0;
  std::vector<double> FHorizontal, FBlink;
};

EdfSignal::BlockGenerator EogGenerator(const Night& N, const std::shared_ptr<EyeModel>& Eyes, double Sign,
                                       uint64_t Seed) {
  auto Frontal = std::make_shared<Resonator>(1.2, 1.6, EegRate, Seed);
  auto Noise = std::make_shared<Random>(Seed + 1);
  return [N, Eyes, Sign, Frontal, Noise](int64_t Record, double Onset, double Interval, std::span<double> Out) {
    static constexpr double Delta[] = {3, 6, 10, 20, 28, 5};
    // Must precede the reads below, as it fills the arrays for this record. The eye movement is
    // common to both channels, while Frontal and Noise belong to one channel each.
    Eyes->Prepare(Record, Onset, Interval, Out.size());
    Envelope D(Onset, Interval * static_cast<double>(Out.size()), [&](double T) { return N->StageLevel(T, Delta); });
    for (size_t K = 0; K < Out.size(); ++K)
      Out[K] = Sign * Eyes->Horizontal(K) + 0.8 * Eyes->Blink(K) + D.At(K, Out.size()) * Frontal->Next() +
               2 * (2 * Noise->Uniform() - 1);
  };
}

// High-frequency noise of unit RMS (differenced uniform noise).
struct MuscleNoise {
  Random R;
  double Previous = 0;
  double Next() {
    double X = (2 * R.Uniform() - 1) * std::sqrt(3.0);
    // The difference of two independent unit-variance values has variance 2, hence the square
    // root. Differencing suppresses slow components: a constant input would give 0.
    double Y = (X - Previous) / std::sqrt(2.0);
    Previous = X;
    return Y;
  }
};

EdfSignal::BlockGenerator ChinGenerator(const Night& N, uint64_t Seed) {
  struct Twitch {
    double Start, Duration, Amplitude;
  };
  struct State {
    MuscleNoise Noise;
    // Separate from the noise generator, so the number of twitches does not shift the noise
    // sequence.
    Random Events;
    std::vector<Twitch> Twitches;
  };
  auto S = std::make_shared<State>(State{MuscleNoise{Random(Seed), 0}, Random(Seed + 1), {}});
  return [N, S](int64_t, double Onset, double Interval, std::span<double> Out) {
    static constexpr double Tone[] = {14, 9, 7, 6, 6, 1.8};
    double Duration = Interval * static_cast<double>(Out.size());
    Envelope Level(Onset, Duration, [&](double T) { return N->StageLevel(T, Tone) + 20 * N->ArousalLevel(T); });
    // Short twitches break through the atonia of REM sleep.
    std::erase_if(S->Twitches, [&](const Twitch& T) { return T.Start + T.Duration < Onset; });
    // The stage is looked up once per record, at its start. A twitch running past the record's end
    // stays in the list and goes on in the next record.
    if (N->StageAt(Onset) == Stage::R)
      for (double T = Onset + S->Events.Exponential(5); T < Onset + Duration; T += S->Events.Exponential(5))
        S->Twitches.push_back({T, S->Events.Uniform(0.05, 0.25), S->Events.Uniform(15, 40)});
    for (size_t K = 0; K < Out.size(); ++K) {
      double T = Onset + static_cast<double>(K) * Interval, Amplitude = Level.At(K, Out.size());
      for (const auto& W : S->Twitches)
        if (T > W.Start && T < W.Start + W.Duration) {
          double Shape = std::sin(Pi * (T - W.Start) / W.Duration);
          Amplitude += W.Amplitude * Shape * Shape;
        }
      Out[K] = Amplitude * S->Noise.Next();
    }
  };
}

EdfSignal::BlockGenerator LegGenerator(const Night& N, bool Left, uint64_t Seed) {
  auto Noise = std::make_shared<MuscleNoise>(MuscleNoise{Random(Seed), 0});
  return [N, Left, Noise](int64_t, double Onset, double Interval, std::span<double> Out) {
    const auto& Moves = N->LegMovements();
    double Duration = Interval * static_cast<double>(Out.size());
    // The search goes by start time, so it relies on no movement lasting longer than 5 s.
    auto First = FirstFrom(Moves, Onset - 5, &LegMovement::Start);
    for (size_t K = 0; K < Out.size(); ++K) {
      double T = Onset + static_cast<double>(K) * Interval, Amplitude = 1.5;
      for (auto It = First; It != Moves.end() && It->Start < Onset + Duration; ++It)
        if ((Left ? It->Left : It->Right) && T > It->Start && T < It->End)
          Amplitude += It->Amplitude * Plateau(T, It->Start, It->End, 0.15);
      Out[K] = Amplitude * Noise->Next();
    }
  };
}

// One heart beat around its R peak, in mV, Since seconds after the peak.
double Beat(double Since) {
  struct Wave {
    double Amplitude, Centre, Width;
  };
  // The P, Q, R, S and T waves as Gaussians, centre and width in seconds. Cut off at five widths,
  // they reach from 0.305 s before the R peak to 0.535 s after it; the search window in
  // EcgGenerator has to match.
  static constexpr Wave Waves[] = {
      {0.12, -0.18, 0.025}, {-0.12, -0.035, 0.01}, {1.1, 0, 0.011}, {-0.28, 0.035, 0.012}, {0.3, 0.26, 0.055}};
  double Value = 0;
  for (const auto& W : Waves) {
    double X = (Since - W.Centre) / W.Width;
    if (std::fabs(X) < 5) Value += W.Amplitude * std::exp(-X * X);
  }
  return Value;
}

EdfSignal::BlockGenerator EcgGenerator(const Night& N, uint64_t Seed) {
  auto Noise = std::make_shared<Random>(Seed);
  return [N, Noise](int64_t, double Onset, double Interval, std::span<double> Out) {
    const auto& Beats = N->Beats();
    Envelope Wander(Onset, Interval * static_cast<double>(Out.size()),
                    [&](double T) { return 0.06 * std::sin(2 * Pi * N->BreathPhase(T)); });
    auto First = std::lower_bound(Beats.begin(), Beats.end(), Onset - 0.6);
    for (size_t K = 0; K < Out.size(); ++K) {
      double T = Onset + static_cast<double>(K) * Interval, Value = Wander.At(K, Out.size());
      while (First != Beats.end() && *First < T - 0.6) ++First;
      // Looking 0.3 s ahead lets the P wave appear before its R peak. Neighbouring beats that
      // overlap add up.
      for (auto It = First; It != Beats.end() && *It < T + 0.3; ++It) Value += Beat(T - *It);
      Out[K] = Value + 0.01 * (2 * Noise->Uniform() - 1);
    }
  };
}

// Flow through the nose over one breath: inspiration (positive) over the first 40 %, expiration after it.
double FlowShape(double Phase) {
  // Phase must lie between 0 and 1. The factor 0.667 = 0.4 / 0.6 gives expiration the same area as
  // inspiration, so a breath has practically no net flow: 1 at phase 0.2, -0.667 at 0.7.
  return Phase < 0.4 ? std::sin(Pi * Phase / 0.4) : -0.667 * std::sin(Pi * (Phase - 0.4) / 0.6);
}

// Lung volume over one breath, from 0 (end of expiration) to 1 (end of inspiration) and back.
double VolumeShape(double Phase) {
  // Proportional to the integral of FlowShape, so the volume peaks where the flow crosses zero, at
  // phase 0.4; phases 0.2 and 0.7 both give 0.5.
  return Phase < 0.4 ? (1 - std::cos(Pi * Phase / 0.4)) / 2 : (1 + std::cos(Pi * (Phase - 0.4) / 0.6)) / 2;
}

// Symmetric limits on both scales map digital 0 to physical 0; a range of 500 gives steps of about
// 0.015. Rate is passed as samples per record, which is right only for records of 1 s.
EdfSignal Signal(const char* Label, const char* Transducer, const char* Dimension, double Range, int Rate,
                 const char* Prefiltering) {
  return EdfSignal(Label)
      .Transducer(Transducer)
      .Dimension(Dimension)
      .Physical(-Range, Range)
      .Digital(-32767, 32767)
      .SamplesPerRecord(Rate)
      .Prefiltering(Prefiltering);
}

}  // namespace

EdfBuilder MakeDemoRecording(const std::shared_ptr<const DemoNight>& N) {
  EdfBuilder B;
  // The start date and time recur in the recording text, in ResultTime and in
  // MakeDemoOverviewRecording, so they must change together. A last partial second is dropped.
  B.Format(testsupport::EdfFormat::EdfPlusC)
      .Start(2024, 3, 14, 22, 30, 0)
      .Patient("DEMO-0001 F 12-MAY-1968 Demo_Patient")
      .Recording("Startdate 14-MAR-2024 PSG-0001 Demo_Tech Quorvel_demo-data SleepScoring=R&K")
      .RecordDuration(1)
      .Records(static_cast<int64_t>(std::floor(N->Seconds())));

  const char* Electrode = "AgAgCl electrode";
  const char* EegFilter = "HP:0.3Hz LP:35Hz";
  const char* EmgFilter = "HP:10Hz LP:100Hz";
  // The order of the AddSignal calls fixes the signal indices by which the tests read the file; a
  // signal inserted in between shifts all later ones.
  B.AddSignal(
      Signal("EEG C3-A2", Electrode, "uV", 500, EegRate, EegFilter).Blocks(EegGenerator(N, {0.6, 1.0, 1.0, 11})));
  B.AddSignal(
      Signal("EEG C4-A1", Electrode, "uV", 500, EegRate, EegFilter).Blocks(EegGenerator(N, {0.6, 0.95, 1.0, 12})));
  B.AddSignal(
      Signal("EEG O2-A1", Electrode, "uV", 500, EegRate, EegFilter).Blocks(EegGenerator(N, {1.6, 0.45, 0.75, 13})));
  auto Eyes = std::make_shared<EyeModel>(N);
  B.AddSignal(Signal("EOG E1", Electrode, "uV", 500, EegRate, EegFilter).Blocks(EogGenerator(N, Eyes, 1, 21)));
  B.AddSignal(Signal("EOG E2", Electrode, "uV", 500, EegRate, EegFilter).Blocks(EogGenerator(N, Eyes, -1, 22)));
  B.AddSignal(Signal("EMG Chin", Electrode, "uV", 250, EegRate, EmgFilter).Blocks(ChinGenerator(N, 31)));
  B.AddSignal(Signal("ECG II", Electrode, "mV", 3, EegRate, "HP:0.3Hz LP:70Hz").Blocks(EcgGenerator(N, 41)));
  B.AddSignal(Signal("EMG Leg L", Electrode, "uV", 250, EegRate, EmgFilter).Blocks(LegGenerator(N, true, 51)));
  B.AddSignal(Signal("EMG Leg R", Electrode, "uV", 250, EegRate, EmgFilter).Blocks(LegGenerator(N, false, 52)));

  const char* RespFilter = "HP:0.05Hz LP:15Hz";
  B.AddSignal(Signal("Resp nasal flow", "Nasal pressure cannula", "a.u.", 200, RespirationRate, RespFilter)
                  .Values([N](double T) {
                    return 55 * N->FlowFactor(T) * FlowShape(N->BreathPhase(T)) + 1.5 * HashNoise(T, 61);
                  }));
  // The belts swing 100 and 80 a.u. in a normal breath: band-passed for the respiratory analysis they keep a
  // spread whose normal-breath level (70 %) stays well above the analysis' fixed minimum amplitude of 20, so
  // the effort detectors follow them and a central apnea shows on both belts.
  B.AddSignal(Signal("Resp thorax", "Inductance belt", "a.u.", 100, RespirationRate, RespFilter).Values([N](double T) {
    return 100 * N->EffortFactor(T) * (VolumeShape(N->BreathPhase(T)) - 0.5) + 0.8 * HashNoise(T, 62);
  }));
  B.AddSignal(Signal("Resp abdomen", "Inductance belt", "a.u.", 100, RespirationRate, RespFilter).Values([N](double T) {
    // Paradox 0 gives 1, 0.5 gives 0 (a flat belt) and 1 gives -1.
    double Sign = 1 - 2 * N->Paradox(T);  // opposite to the thorax while breathing against a closed airway
    return 80 * N->EffortFactor(T) * Sign * (VolumeShape(N->BreathPhase(T - 0.12)) - 0.5) + 0.8 * HashNoise(T, 63);
  }));
  // Rounded to whole percentages in the same way as SaturationHistogram, whose counts rely on it.
  B.AddSignal(EdfSignal("SpO2")
                  .Transducer("Finger pulse oximeter")
                  .Dimension("%")
                  .Physical(0, 100)
                  .Digital(0, 1000)
                  .Values([N](double T) { return std::round(N->SpO2(T)); }));
  B.AddSignal(EdfSignal("Pulse")
                  .Transducer("Finger pulse oximeter")
                  .Dimension("bpm")
                  .Physical(0, 250)
                  .Digital(0, 2500)
                  .Values([N](double T) { return std::round(N->Pulse(T)); }));
  // Equal physical and digital ranges store the position code unchanged.
  B.AddSignal(EdfSignal("Position").Transducer("Position sensor").Physical(0, 4).Digital(0, 4).Values([N](double T) {
    return static_cast<double>(N->PositionAt(T));
  }));
  B.AddAnnotationSignal();
  for (const auto& A : N->Annotations()) B.Annotate(A.Onset, A.Text, A.Duration);
  return B;
}

}  // namespace quorvel::demodata

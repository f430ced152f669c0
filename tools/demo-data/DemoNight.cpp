// Plans the demo night: the hypnogram follows NREM/REM cycles with deep sleep early and long REM periods late,
// and the events are placed where they belong physiologically (apneas in light sleep and REM, more when supine,
// each followed by a desaturation and often an arousal; leg movements in series during NREM sleep).
#include "tools/demo-data/DemoNight.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvel::demodata {

namespace {

constexpr double Pi = std::numbers::pi;

// Rounds event times to 0.1 s so that the annotation texts stay short.
double Tenth(double Seconds) { return std::round(Seconds * 10) / 10; }

// Clamping first makes the curve flat outside 0..1, and its slope is zero at both ends, so ramps
// join without a kink. For example, 0.25 gives 0.0625 * 2.5 = 0.156.
double SmoothStep(double X) {
  X = std::clamp(X, 0.0, 1.0);
  return X * X * (3 - 2 * X);
}

// Binary search, so Items must be sorted by Start. The item before the returned index is the last
// one starting at or before Seconds; 0 means that none has started yet.
template <typename Item>
size_t FirstStartingAfter(const std::vector<Item>& Items, double Seconds) {
  return static_cast<size_t>(
      std::upper_bound(Items.begin(), Items.end(), Seconds, [](double S, const Item& I) { return S < I.Start; }) -
      Items.begin());
}

}  // namespace

// The lower of the two ramps wins, so a span shorter than two ramps never reaches 1: a 3 s span
// with a 2 s ramp peaks at SmoothStep(0.75) = 0.84.
double Plateau(double T, double Start, double End, double Ramp) {
  return std::min(SmoothStep((T - Start) / Ramp), SmoothStep((End - T) / Ramp));
}

const char* StageText(Stage S) {
  switch (S) {
    case Stage::W: return "Sleep stage W";
    case Stage::N1: return "Sleep stage 1";
    case Stage::N2: return "Sleep stage 2";
    case Stage::N3: return "Sleep stage 3";
    case Stage::N4: return "Sleep stage 4";
    case Stage::R: return "Sleep stage R";
  }
  // Reached only by a value outside the enumerators.
  return "Sleep stage ?";
}

const char* PositionText(Position P) {
  switch (P) {
    case Position::Upright: return "Upright";
    case Position::Supine: return "Supine";
    case Position::Left: return "Left";
    case Position::Right: return "Right";
    case Position::Prone: return "Prone";
  }
  return "Unknown";
}

// The state only steps by an odd constant, so it runs through all 2^64 values before repeating and
// any seed will do, 0 included. Unsigned overflow wraps by definition.
uint64_t Random::Next() {
  uint64_t Z = (FState += 0x9E3779B97F4A7C15ull);
  Z = (Z ^ (Z >> 30)) * 0xBF58476D1CE4E5B9ull;
  Z = (Z ^ (Z >> 27)) * 0x94D049BB133111EBull;
  return Z ^ (Z >> 31);
}

// Keeps the top 53 bits, as many as a double holds exactly, so the largest result is 1 - 2^-53 and
// 1 is not reached.
double Random::Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
double Random::Uniform(double Low, double High) { return Low + (High - Low) * Uniform(); }
// Needs Low <= High. Between(2, 5) scales to [0, 4), truncates to 0..3 and adds 2.
int Random::Between(int Low, int High) { return Low + static_cast<int>(Uniform() * (High - Low + 1)); }
// Inverts the exponential distribution. Taking 1 - Uniform() keeps the argument in (0, 1], so log
// never sees 0.
double Random::Exponential(double Mean) { return -Mean * std::log(1 - Uniform()); }

DemoNight::DemoNight(double Seconds, uint64_t Seed) : FSeconds(Seconds) {
  // The fractions take over in short recordings: 8 h gives lights off at 600 s and on at 28320 s,
  // while 1 h gives 180 s and 3456 s.
  FLightsOff = Tenth(std::min(600.0, 0.05 * Seconds));
  FLightsOn = Tenth(Seconds - std::min(480.0, 0.04 * Seconds));
  // One generator per aspect, so that changing one plan leaves the others as they were.
  auto Stream = [Seed](uint64_t K) { return Random(Seed * 0x100000001B3ull + K); };
  // Separate streams keep the random draws apart, but a plan still follows the results it reads:
  // another hypnogram also moves the apneas.
  Random Hypnogram = Stream(1), Positions = Stream(2), Breaths = Stream(3), Respiratory = Stream(4), Legs = Stream(5),
         Eeg = Stream(6), Eyes = Stream(7), Beats = Stream(8);
  // The order matters. The hypnogram sets the epochs and sleep limits that the other plans read,
  // respiratory events look up positions, leg movements and arousals look up respiratory events,
  // and beats look up breaths, respiratory events and arousals.
  PlanHypnogram(Hypnogram);
  PlanPositions(Positions);
  PlanBreaths(Breaths);
  PlanRespiratoryEvents(Respiratory);
  PlanLegMovementsAndArousals(Legs);
  PlanEegEvents(Eeg);
  PlanEyeMovements(Eyes);
  PlanBeats(Beats);
}

void DemoNight::PlanHypnogram(Random& R) {
  // Rounds up so that a partial last epoch also has a stage. Epochs that the cycles below don't
  // reach stay W.
  auto Count = static_cast<int>(std::ceil(FSeconds / EpochSeconds));
  FEpochs.assign(static_cast<size_t>(Count), Stage::W);
  // In an 8 h night, lights off falls at epoch 20, so sleep starts at epoch 40 to 56, and the
  // final awakening is at epoch 928 to 940.
  int Onset = static_cast<int>(std::ceil(FLightsOff / EpochSeconds)) + R.Between(20, 36);
  int FinalWake = static_cast<int>(FLightsOn / EpochSeconds) - R.Between(4, 16);
  int E = Onset;
  // Stops at the final awakening, which cuts the running cycle short and keeps the index inside
  // FEpochs. If Onset is already past FinalWake, nothing is written.
  auto Push = [&](Stage S, int N) {
    for (int I = 0; I < N && E < FinalWake; ++I) FEpochs[static_cast<size_t>(E++)] = S;
  };
  Push(Stage::N1, R.Between(2, 5));
  // E advances inside Push.
  for (int Cycle = 0; E < FinalWake; ++Cycle) {  // NOLINT(clang-diagnostic-for-loop-analysis)
    // Deep sleep shrinks and REM grows from cycle to cycle.
    const int Light[] = {R.Between(30, 40), R.Between(40, 60), R.Between(50, 70), R.Between(60, 90)};
    // Each row is drawn in full although one column is used. Braced lists are evaluated left to
    // right, so the order of the draws is fixed.
    const int Deep3[] = {R.Between(6, 10), R.Between(6, 10), R.Between(4, 8), R.Between(0, 3)};
    const int Deep4[] = {R.Between(30, 50), R.Between(10, 20), R.Between(0, 6), 0};
    const int Rem[] = {R.Between(10, 20), R.Between(24, 36), R.Between(30, 44), R.Between(36, 50)};
    // The fourth column serves the fourth cycle and all later ones.
    size_t C = static_cast<size_t>(std::min(Cycle, 3));
    Push(Stage::N2, Light[C]);
    Push(Stage::N3, Deep3[C]);
    Push(Stage::N4, Deep4[C]);
    // Passes back through N3 on the way up, but only if the cycle had any N4.
    if (Deep4[C] > 0) Push(Stage::N3, R.Between(2, 4));
    Push(Stage::N2, R.Between(20, 40));
    Push(Stage::R, Rem[C]);
    if (R.Chance(0.6)) {
      Push(Stage::W, R.Between(1, 3));
      Push(Stage::N1, R.Between(1, 3));
    } else {
      Push(Stage::N1, R.Between(0, 2));
    }
  }
  // Brief awakenings out of light sleep.
  for (int I = Onset + 10; I + 2 < FinalWake; ++I)
    if (FEpochs[static_cast<size_t>(I)] == Stage::N2 && R.Chance(0.012)) {
      // The next epoch becomes N1, which the N2 test then passes over, so two awakenings never
      // directly follow each other.
      FEpochs[static_cast<size_t>(I)] = Stage::W;
      FEpochs[static_cast<size_t>(I) + 1] = Stage::N1;
    }
  FSleepOnset = Onset * EpochSeconds;
  // In a short recording the awakening can come out before the onset: 600 s gives an onset of
  // epoch 21 or later and an awakening at epoch 15 or earlier. The maximum then leaves an empty
  // sleep period, and the loops over sleep do nothing.
  FFinalWake = std::max(FSleepOnset, FinalWake * EpochSeconds);
}

Stage DemoNight::StageAt(double Seconds) const {
  // Times outside the recording take the first or last epoch; PlanBreaths starts asking at -5 s.
  auto E = static_cast<int64_t>(std::floor(Seconds / EpochSeconds));
  return FEpochs[static_cast<size_t>(std::clamp<int64_t>(E, 0, static_cast<int64_t>(FEpochs.size()) - 1))];
}

// PerStage is indexed by the enum value, so each such table must keep the order W, N1, N2, N3, N4,
// R.
double DemoNight::StageLevel(double Seconds, const double (&PerStage)[6]) const {
  auto Last = static_cast<int64_t>(FEpochs.size()) - 1;
  auto E = std::clamp<int64_t>(static_cast<int64_t>(std::floor(Seconds / EpochSeconds)), 0, Last);
  auto Level = [&](int64_t I) { return PerStage[static_cast<int>(FEpochs[static_cast<size_t>(I)])]; };
  double Within = Seconds - static_cast<double>(E) * EpochSeconds;
  double Here = Level(E);
  // Both sides meet halfway at the boundary. Going from 74 to 68, the level is 72.2 at 2 s before
  // it, 71 on it and 69.8 at 2 s after it. The outer edges of the recording are not blended.
  if (Within < 5 && E > 0) return Level(E - 1) + (Here - Level(E - 1)) * (0.5 + Within / 10);
  if (Within > EpochSeconds - 5 && E < Last)
    return Level(E + 1) + (Here - Level(E + 1)) * (0.5 + (EpochSeconds - Within) / 10);
  return Here;
}

bool DemoNight::AsleepThroughout(double From, double To) const {
  if (From < FSleepOnset || To > FFinalWake) return false;
  // Steps of one epoch can't skip an epoch, and min() makes the last sample To itself: 25 to 65 s
  // samples 25, 55 and 65, which covers epochs 0, 1 and 2.
  for (double T = From; T < To + EpochSeconds; T += EpochSeconds)
    if (StageAt(std::min(T, To)) == Stage::W) return false;
  return true;
}

void DemoNight::PlanPositions(Random& R) {
  FPositions = {{0, Position::Upright}, {FLightsOff, Position::Supine}};
  // Supine is listed twice, so it has two chances in five per draw.
  const Position Lying[] = {Position::Supine, Position::Supine, Position::Left, Position::Right, Position::Prone};
  double LastChange = FLightsOff;
  for (size_t E = 1; E < FEpochs.size(); ++E) {
    double T = static_cast<double>(E) * EpochSeconds;
    if (T <= FSleepOnset || T >= FFinalWake) continue;
    // Awakenings may change the position 20 minutes after the last change; turns during light
    // sleep need 30 minutes and are far rarer.
    bool Awakening = FEpochs[E] == Stage::W && FEpochs[E - 1] != Stage::W && T - LastChange > 1200 && R.Chance(0.7);
    bool Turn = (FEpochs[E] == Stage::N1 || FEpochs[E] == Stage::N2) && T - LastChange > 1800 && R.Chance(0.004);
    if (!Awakening && !Turn) continue;
    Position Next = FPositions.back().Value;
    while (Next == FPositions.back().Value) Next = Lying[R.Between(0, 4)];
    // At most 25 s into the epoch, so the change stays inside it and the list stays in time order.
    LastChange = Tenth(T + R.Uniform(2, 25));
    FPositions.push_back({LastChange, Next});
  }
  FPositions.push_back({FLightsOn, Position::Upright});
}

Position DemoNight::PositionAt(double Seconds) const {
  Position Result = FPositions.front().Value;
  for (const auto& P : FPositions)
    if (P.Time <= Seconds) Result = P.Value;
  return Result;
}

void DemoNight::PlanBreaths(Random& R) {
  const double Rate[] = {16, 15, 14.5, 14, 13.5, 16};  // breaths per minute per stage
  // Starts before 0 and runs past the end, so that BreathPhase finds a breath around each time in
  // the recording.
  for (double T = -5; T < FSeconds + 10;) {
    Stage S = StageAt(T);
    double Jitter = S == Stage::R ? 0.18 : S == Stage::W ? 0.1 : 0.05;
    // In N2, 14.5 breaths per minute give 4.14 s, varied by 5% to between 3.93 and 4.34 s.
    double Period = 60 / Rate[static_cast<int>(S)] * (1 + R.Uniform(-Jitter, Jitter));
    FBreaths.push_back({T, Period});
    T += Period;
  }
}

double DemoNight::BreathPhase(double Seconds) const {
  size_t I = FirstStartingAfter(FBreaths, Seconds);
  if (I == 0) return 0;
  const Breath& B = FBreaths[I - 1];
  // Each breath starts where the one before ends, so the phase runs from 0 towards 1 and restarts.
  // The upper limit keeps it below 1, also after the last breath.
  return std::clamp((Seconds - B.Start) / B.Period, 0.0, 0.999999);
}

void DemoNight::PlanRespiratoryEvents(Random& R) {
  const double PerHour[] = {0, 12, 9, 3, 2, 24};
  // Candidates are drawn at this rate and then thinned to the rate of their stage and position. It
  // must be no lower than the largest rate times the supine factor, or the chance below would
  // exceed 1 and the rate would be capped.
  const double Highest = 24 * 1.8;
  for (double T = FSleepOnset + 120; T < FFinalWake;) {
    T += R.Exponential(3600 / Highest);
    double Rate = PerHour[static_cast<int>(StageAt(T))] * (PositionAt(T) == Position::Supine ? 1.8 : 1.0);
    // N2 on the side keeps 9 / 43.2 = 21% of the candidates, N2 supine 16.2 / 43.2 = 38%, and
    // supine REM all of them.
    if (!R.Chance(Rate / Highest)) continue;
    double U = R.Uniform();
    RespiratoryEvent E;
    E.Kind = U < 0.45   ? RespiratoryKind::ObstructiveApnea
             : U < 0.55 ? RespiratoryKind::CentralApnea
                        : RespiratoryKind::Hypopnea;
    // Apneas last at least 12 s: the airflow fades out and back in over 2 s each, and an apnea is scored
    // from the 10 s or more without breathing between.
    double Duration = E.Kind == RespiratoryKind::ObstructiveApnea ? R.Uniform(12, 30)
                      : E.Kind == RespiratoryKind::CentralApnea   ? R.Uniform(12, 20)
                                                                  : R.Uniform(14, 40);
    E.Start = Tenth(T);
    E.End = Tenth(T + Duration);
    // Also rejects candidates that ran past the final awakening. The search goes on from T,
    // without the pause that follows a kept event.
    if (!AsleepThroughout(E.Start - 10, E.End + 20)) continue;
    // An obstructive apnea of 20 s drops SpO2 by 4 + 3 + 0..3, so by 7 to 10%, before the extra 1%
    // in REM.
    E.Desaturation = E.Kind == RespiratoryKind::ObstructiveApnea ? 4 + 0.15 * Duration + R.Uniform(0, 3)
                     : E.Kind == RespiratoryKind::CentralApnea   ? 3 + R.Uniform(0, 2.5)
                                                                 : 3 + R.Uniform(0, 2);
    if (StageAt(T) == Stage::R) E.Desaturation += 1;
    FRespiratory.push_back(E);
    // Keeps the list sorted and gives the spacing that RespiratoryNear relies on.
    T = E.End + 15;
  }
}

// Finds an event whose span, widened by Before and After, holds the time, or returns null. Where
// two widened spans overlap, the later event is returned. The pointer goes into FRespiratory and
// is valid only while that vector doesn't change.
const RespiratoryEvent* DemoNight::RespiratoryNear(double Seconds, double Before, double After) const {
  // Events are at least 15 s apart, so only the last one starting before the window can hold it.
  size_t I = FirstStartingAfter(FRespiratory, Seconds + Before);
  if (I == 0) return nullptr;
  const RespiratoryEvent& E = FRespiratory[I - 1];
  return Seconds <= E.End + After ? &E : nullptr;
}

void DemoNight::PlanLegMovementsAndArousals(Random& R) {
  auto AddMovement = [&](double T) {
    LegMovement M;
    M.Start = Tenth(T);
    M.End = Tenth(T + R.Uniform(0.5, 4));
    // Below 0.2 only the left leg moves and from 0.8 only the right; between them the left moves,
    // joined by the right in three of four cases.
    double Side = R.Uniform();
    M.Left = Side < 0.8;
    M.Right = Side >= 0.2 && Side < 0.8 ? R.Chance(0.75) : Side >= 0.8;
    M.Amplitude = R.Uniform(25, 70);
    // Provisional: the last loop of this method clears it if no arousal was kept at the movement.
    M.Arousal = R.Chance(0.25);
    FLegMovements.push_back(M);
  };
  // Periodic series in NREM sleep of the first two thirds of the night.
  int Series = R.Between(2, 4);
  // Needs more than an hour of sleep, which also keeps the upper limit of T below (at least 2400 s
  // after onset) above the lower one (600 s).
  for (int S = 0; S < Series && FFinalWake > FSleepOnset + 3600; ++S) {
    double T = R.Uniform(FSleepOnset + 600, FSleepOnset + (FFinalWake - FSleepOnset) * 2 / 3);
    double End = T + R.Uniform(600, 1800);
    for (; T < End; T += R.Uniform(20, 40)) {
      Stage St = StageAt(T);
      if ((St == Stage::N1 || St == Stage::N2 || St == Stage::N3) && !RespiratoryNear(T, 5, 5)) AddMovement(T);
    }
  }
  // Isolated movements, more often when awake in bed, rarely in REM.
  for (double T = FLightsOff; T < FLightsOn;) {
    T += R.Exponential(3600.0 / 10);
    Stage St = StageAt(T);
    double Keep = St == Stage::W ? 1.0 : St == Stage::R ? 0.1 : 0.4;
    // T has moved on since the loop condition was tested, so lights on is checked again.
    if (T < FLightsOn && R.Chance(Keep) && !RespiratoryNear(T, 5, 5)) AddMovement(T);
  }
  std::sort(FLegMovements.begin(), FLegMovements.end(),
            [](const LegMovement& A, const LegMovement& B) { return A.Start < B.Start; });

  for (const auto& E : FRespiratory) {
    double Chance = E.Kind == RespiratoryKind::ObstructiveApnea ? 0.75
                    : E.Kind == RespiratoryKind::Hypopnea       ? 0.6
                                                                : 0.4;
    // The arousal starts 1 s before breathing resumes: an event ending at 100 s gives one from 99
    // s.
    if (R.Chance(Chance)) FArousals.push_back({Tenth(E.End - 1), Tenth(E.End - 1 + R.Uniform(4, 12))});
  }
  for (const auto& M : FLegMovements)
    if (M.Arousal && StageAt(M.Start) != Stage::W) {
      double Start = Tenth(M.Start + R.Uniform(0, 0.5));
      FArousals.push_back({Start, Tenth(Start + R.Uniform(3, 10))});
    }
  for (double T = FSleepOnset; T < FFinalWake;) {
    T += R.Exponential(3600.0 / 6);
    double End = T + R.Uniform(3, 15);
    if (AsleepThroughout(T - 10, End + 10) && !RespiratoryNear(T, 10, 20)) FArousals.push_back({Tenth(T), Tenth(End)});
  }
  std::sort(FArousals.begin(), FArousals.end(), [](const Span& A, const Span& B) { return A.Start < B.Start; });
  // Joins arousals that overlap or lie at most 1 s apart, which needs the sorting above: 10-14 and
  // 14.8-20 become 10-20. Taking the larger end matters when a later arousal ends first, as 12-15
  // inside 10-20.
  std::vector<Span> Merged;
  for (const auto& A : FArousals) {
    if (!Merged.empty() && A.Start <= Merged.back().End + 1)
      Merged.back().End = std::max(Merged.back().End, A.End);
    else
      Merged.push_back(A);
  }
  FArousals = std::move(Merged);
  // A movement whose arousal was not kept (awake already) is a plain movement.
  for (auto& M : FLegMovements)
    if (M.Arousal) {
      // The movement's own arousal starts up to 0.5 s after it; 0.6 leaves room for rounding. One
      // merged into an earlier arousal still counts if that lasts until the movement.
      size_t I = FirstStartingAfter(FArousals, M.Start + 0.6);
      M.Arousal = I > 0 && FArousals[I - 1].End >= M.Start;
    }
}

double DemoNight::ArousalLevel(double Seconds) const {
  size_t I = FirstStartingAfter(FArousals, Seconds + 1);
  if (I == 0) return 0;
  const Span& A = FArousals[I - 1];
  // An arousal from 100 to 110 s rises from 99.5 s, is 0.5 at 100 s and 1 from 100.5 to 109.5 s,
  // and is back to 0 at 110.5 s.
  return Seconds > A.End + 1 ? 0 : Plateau(Seconds, A.Start - 0.5, A.End + 0.5, 1);
}

void DemoNight::PlanEegEvents(Random& R) {
  for (size_t E = 0; E < FEpochs.size(); ++E) {
    Stage S = FEpochs[E];
    double SpindlesPerMinute = S == Stage::N2 ? 5 : S == Stage::N3 ? 2 : S == Stage::N4 ? 0.5 : 0;
    double KPerMinute = S == Stage::N2 ? 1.5 : S == Stage::N3 ? 0.5 : 0;
    double From = static_cast<double>(E) * EpochSeconds, To = From + EpochSeconds;
    // Exponential gaps have no memory, so starting afresh in each epoch keeps the rate. The
    // skipped stages also avoid a division by zero.
    if (SpindlesPerMinute > 0)
      for (double T = From + R.Exponential(60 / SpindlesPerMinute); T < To; T += R.Exponential(60 / SpindlesPerMinute))
        FSpindles.push_back({T, R.Uniform(0.5, 1.6), R.Uniform(11.5, 14.5), R.Uniform(15, 35)});
    if (KPerMinute > 0)
      for (double T = From + R.Exponential(60 / KPerMinute); T < To; T += R.Exponential(60 / KPerMinute))
        FKComplexes.push_back({T, R.Uniform(70, 150)});
  }
}

void DemoNight::PlanEyeMovements(Random& R) {
  for (size_t E = 0; E < FEpochs.size(); ++E) {
    double From = static_cast<double>(E) * EpochSeconds, To = From + EpochSeconds;
    Stage S = FEpochs[E];
    if (S == Stage::W) {
      // Decided by the start of the epoch, so one that contains lights off still counts as eyes
      // open.
      bool EyesOpen = From < FLightsOff || From >= FLightsOn;
      double Saccades = EyesOpen ? 1.2 : 0.3, Blinks = EyesOpen ? 0.3 : 0.05;  // per second
      for (double T = From + R.Exponential(1 / Saccades); T < To; T += R.Exponential(1 / Saccades))
        FEyeMovements.push_back({T, R.Uniform(-120, 120), false});
      for (double T = From + R.Exponential(1 / Blinks); T < To; T += R.Exponential(1 / Blinks))
        FEyeMovements.push_back({T, 0, true});
    } else if (S == Stage::R) {
      // Bursts of rapid conjugate eye movements.
      for (double T = From + R.Exponential(12); T < To; T += R.Exponential(12)) {
        double End = T + R.Uniform(1, 6);
        for (double M = T; M < End; M += R.Uniform(0.2, 0.8)) FEyeMovements.push_back({M, R.Uniform(-150, 150), false});
      }
    }
  }
  // Saccades and blinks are drawn one after the other, and a burst can run into the next burst or
  // epoch, so the times are out of order until here.
  std::sort(FEyeMovements.begin(), FEyeMovements.end(),
            [](const EyeMovement& A, const EyeMovement& B) { return A.Time < B.Time; });
}

void DemoNight::PlanBeats(Random& R) {
  const double Rate[] = {74, 68, 63, 60, 59, 69};
  for (double T = -1.5; T < FSeconds + 2;) {
    // The stage rate drifts down by 3 over the night and swings with a 10.5 s wave, with each
    // breath and with arousals.
    double Hr = StageLevel(T, Rate) - 3 * T / FSeconds + 1.5 * std::sin(2 * Pi * T / 10.5) +
                2 * std::sin(2 * Pi * BreathPhase(T)) + 8 * ArousalLevel(T);
    if (StageAt(T) == Stage::R) Hr += 3 * std::sin(2 * Pi * T / 37);
    // The 15 s here match the half sine below: the speeding up peaks at 12 beats per minute 7.5 s
    // after the event and is gone when the window closes.
    if (const RespiratoryEvent* E = RespiratoryNear(T, 0, 15)) {
      if (T <= E->End)
        Hr -= 4 * std::min(1.0, (T - E->Start) / 8);  // slowing during the event
      else
        Hr += 12 * std::sin(Pi * (T - E->End) / 15);  // speeding up as breathing resumes
    }
    // Times are appended in rising order, which the binary search in Pulse needs.
    FBeats.push_back(T);
    T += 60 / Hr * (1 + R.Uniform(-0.015, 0.015));
  }
}

double DemoNight::Pulse(double Seconds) const {
  auto I = static_cast<size_t>(std::upper_bound(FBeats.begin(), FBeats.end(), Seconds) - FBeats.begin());
  // Four intervals take five beats. Until then, in the first seconds, a fixed rate is given.
  if (I < 5) return 60;
  // Five beats spread over 3.2 s have a mean interval of 0.8 s, which is 75 per minute.
  return 60 / ((FBeats[I - 1] - FBeats[I - 5]) / 4);
}

double DemoNight::SpO2(double Seconds) const {
  const double RemDip[] = {0, 0, 0, 0, 0, 0.6};
  double Value =
      96.4 + 0.5 * std::sin(2 * Pi * Seconds / 1500) - StageLevel(Seconds, RemDip) - 0.3 * Seconds / FSeconds;
  // The drop follows each event after a circulation delay, bottoms out after the event and recovers.
  size_t Last = FirstStartingAfter(FRespiratory, Seconds);
  // Goes back from the latest event; the test comes before the decrement, so the unsigned index
  // stops at 0.
  for (size_t I = Last; I-- > 0;) {
    const RespiratoryEvent& E = FRespiratory[I];
    // For an event from 100 to 120 s with a drop of 8, the fall starts at 112 s, is 4 at 121 s and
    // 8 at 130 s, then shrinks to 4 at 138 s and 0 at 146 s. Events last at least 12 s, so the
    // fall takes 10 s or more.
    double FallStart = E.Start + 12, Nadir = E.End + 10, Recovered = E.End + 26;
    if (Recovered < Seconds - 200) break;
    if (Seconds > FallStart && Seconds < Nadir)
      Value -= E.Desaturation * (1 - std::cos(Pi * (Seconds - FallStart) / (Nadir - FallStart))) / 2;
    else if (Seconds >= Nadir && Seconds < Recovered)
      Value -= E.Desaturation * (1 + std::cos(Pi * (Seconds - Nadir) / (Recovered - Nadir))) / 2;
  }
  return std::clamp(Value, 70.0, 100.0);
}

double DemoNight::FlowFactor(double Seconds) const {
  double Base = 1 + 0.1 * std::sin(2 * Pi * Seconds / 300);
  if (StageAt(Seconds) == Stage::W) Base *= 1 + 0.2 * std::sin(2 * Pi * Seconds / 23);
  const RespiratoryEvent* E = RespiratoryNear(Seconds, 0, 10);
  if (!E) return Base;
  // Starts at 1.7 times the base as the event ends and fades to the base over the 10 s window.
  if (Seconds > E->End) return Base * (1 + 0.7 * (1 - (Seconds - E->End) / 10));  // recovery breaths
  double Low = E->Kind == RespiratoryKind::Hypopnea ? 0.35 : 0.04;
  return Base * (1 - (1 - Low) * Plateau(Seconds, E->Start, E->End, 2));
}

double DemoNight::EffortFactor(double Seconds) const {
  const RespiratoryEvent* E = RespiratoryNear(Seconds, 0, 10);
  if (!E) return 1;
  if (Seconds > E->End) return 1 + 0.5 * (1 - (Seconds - E->End) / 10);
  // Effort in an obstructive apnea grows to 1.5 by its end, being 1.25 halfway, while a central
  // apnea nearly stops it.
  double During = E->Kind == RespiratoryKind::ObstructiveApnea
                      ? 1 + 0.5 * (Seconds - E->Start) / (E->End - E->Start)  // struggling against the airway
                  : E->Kind == RespiratoryKind::CentralApnea ? 0.05
                                                             : 0.75;
  // The plateau weighs the distance from 1, so effort leaves normal and returns to it over 2 s at
  // each edge.
  return 1 + (During - 1) * Plateau(Seconds, E->Start, E->End, 2);
}

double DemoNight::Paradox(double Seconds) const {
  const RespiratoryEvent* E = RespiratoryNear(Seconds, 0, 0);
  if (!E || E->Kind != RespiratoryKind::ObstructiveApnea) return 0;
  // For an apnea from 100 to 112 s this is 0 until 102 s, 1 from 105 to 109 s and 0 again at 112
  // s.
  return Plateau(Seconds, E->Start + 2, E->End, 3);
}

std::vector<Annotation> DemoNight::Annotations() const {
  std::vector<Annotation> Result;
  Result.push_back({FLightsOff, std::nullopt, "Lights off"});
  Result.push_back({FLightsOn, std::nullopt, "Lights on"});
  // Only whole epochs are written: 100 s has four planned epochs but gives three annotations.
  for (size_t E = 0; E < FEpochs.size(); ++E)
    if ((static_cast<double>(E) + 1) * EpochSeconds <= FSeconds)
      Result.push_back({static_cast<double>(E) * EpochSeconds, EpochSeconds, StageText(FEpochs[E])});
  for (const auto& E : FRespiratory) {
    const char* Text = E.Kind == RespiratoryKind::ObstructiveApnea ? "Obstructive apnea"
                       : E.Kind == RespiratoryKind::CentralApnea   ? "Central apnea"
                                                                   : "Hypopnea";
    Result.push_back({E.Start, Tenth(E.End - E.Start), Text});
    // Covers the fall computed in SpO2, from 12 s after the start to 10 s after the end; a change
    // to either needs the other.
    Result.push_back({E.Start + 12, Tenth(E.End - E.Start - 2), "Desaturation"});
  }
  for (const auto& A : FArousals) Result.push_back({A.Start, Tenth(A.End - A.Start), "EEG arousal"});
  for (const auto& M : FLegMovements)
    Result.push_back({M.Start, Tenth(M.End - M.Start), M.Arousal ? "Limb movement +Arousal" : "Limb movement"});
  // A position lasts until the next change, and the last one until the end of the recording.
  for (size_t I = 0; I < FPositions.size(); ++I) {
    double End = I + 1 < FPositions.size() ? FPositions[I + 1].Time : FSeconds;
    Result.push_back({FPositions[I].Time, Tenth(End - FPositions[I].Time), PositionText(FPositions[I].Value)});
  }
  // Stable, so annotations with the same onset keep the order in which they were added: at 0 s the
  // stage comes before the position.
  std::stable_sort(Result.begin(), Result.end(),
                   [](const Annotation& A, const Annotation& B) { return A.Onset < B.Onset; });
  return Result;
}

}  // namespace quorvel::demodata

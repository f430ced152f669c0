// The plan of the synthetic demo night: a hypnogram of 30-s epochs with NREM/REM cycles and the events
// that shape the signals (apneas and hypopneas, arousals, leg movements, spindles, K-complexes, eye movements,
// heart beats, breaths, position changes). Everything is drawn from one seeded generator, so a seed always
// gives the same night.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::demodata {

// Sleep stages scored by the R&K rules.
enum class Stage { W, N1, N2, N3, N4, R };

// The annotation text of a stage ("Sleep stage W", "Sleep stage 1", ..., "Sleep stage R").
const char* StageText(Stage S);

// Rises smoothly from 0 to 1 over Ramp seconds after Start and falls back to 0 over Ramp seconds before End.
double Plateau(double T, double Start, double End, double Ramp);

// A small deterministic random generator (SplitMix64), the same on every platform and library.
class Random {
 public:
  explicit Random(uint64_t Seed) : FState(Seed) {}
  uint64_t Next();
  double Uniform();                         // [0, 1)
  double Uniform(double Low, double High);  // [Low, High)
  int Between(int Low, int High);           // Low..High inclusive
  bool Chance(double Probability) { return Uniform() < Probability; }
  double Exponential(double Mean);

 private:
  uint64_t FState;
};

enum class RespiratoryKind { ObstructiveApnea, CentralApnea, Hypopnea };

struct RespiratoryEvent {
  double Start = 0, End = 0;  // seconds from the start of the recording
  RespiratoryKind Kind = RespiratoryKind::Hypopnea;
  double Desaturation = 0;  // depth of the SpO2 drop that follows, in %
};

struct Span {
  double Start = 0, End = 0;
};

struct LegMovement {
  double Start = 0, End = 0;
  bool Left = true, Right = false;
  double Amplitude = 40;  // uV
  bool Arousal = false;
};

struct Spindle {
  double Start = 0, Duration = 1, Frequency = 13, Amplitude = 25;
};

struct KComplex {
  double Time = 0, Amplitude = 100;
};

// A jump of the eyes to a new horizontal position (uV of EOG), or a blink.
struct EyeMovement {
  double Time = 0, Position = 0;
  bool Blink = false;
};

struct Breath {
  double Start = 0, Period = 4;
};

// Body position codes of the position channel.
enum class Position { Upright = 0, Supine = 1, Left = 2, Right = 3, Prone = 4 };
const char* PositionText(Position P);

struct PositionChange {
  double Time = 0;
  Position Value = Position::Supine;
};

struct Annotation {
  double Onset = 0;
  std::optional<double> Duration;
  std::string Text;
};

class DemoNight {
 public:
  static constexpr double EpochSeconds = 30;

  explicit DemoNight(double Seconds = 8 * 3600, uint64_t Seed = 20240314);

  double Seconds() const { return FSeconds; }
  double LightsOff() const { return FLightsOff; }
  double LightsOn() const { return FLightsOn; }
  const std::vector<Stage>& Epochs() const { return FEpochs; }
  Stage StageAt(double Seconds) const;
  // A per-stage value at a time, blended linearly over the 5 s on either side of an epoch boundary.
  double StageLevel(double Seconds, const double (&PerStage)[6]) const;

  const std::vector<RespiratoryEvent>& Respiratory() const { return FRespiratory; }
  const std::vector<Span>& Arousals() const { return FArousals; }
  const std::vector<LegMovement>& LegMovements() const { return FLegMovements; }
  const std::vector<Spindle>& Spindles() const { return FSpindles; }
  const std::vector<KComplex>& KComplexes() const { return FKComplexes; }
  const std::vector<EyeMovement>& EyeMovements() const { return FEyeMovements; }
  const std::vector<Breath>& Breaths() const { return FBreaths; }
  const std::vector<double>& Beats() const { return FBeats; }  // R-peak times
  const std::vector<PositionChange>& Positions() const { return FPositions; }

  Position PositionAt(double Seconds) const;
  // Breathing: the phase (0..1) of the breath at a time, and the amplitude factors of nasal flow and of the
  // effort belts (1 = normal breathing); Paradox is 1 where thorax and abdomen move in opposite phase.
  double BreathPhase(double Seconds) const;
  double FlowFactor(double Seconds) const;
  double EffortFactor(double Seconds) const;
  double Paradox(double Seconds) const;
  // Arousal strength (0..1) at a time, with smooth edges.
  double ArousalLevel(double Seconds) const;
  // Oxygen saturation in %, before rounding, and the pulse rate the beats give at a time (mean of the last
  // four beat intervals).
  double SpO2(double Seconds) const;
  double Pulse(double Seconds) const;

  // Everything the scorer would have annotated: lights, hypnogram, events, positions; in time order.
  std::vector<Annotation> Annotations() const;

 private:
  void PlanHypnogram(Random& R);
  void PlanPositions(Random& R);
  void PlanRespiratoryEvents(Random& R);
  void PlanLegMovementsAndArousals(Random& R);
  void PlanEegEvents(Random& R);
  void PlanEyeMovements(Random& R);
  void PlanBreaths(Random& R);
  void PlanBeats(Random& R);
  bool AsleepThroughout(double From, double To) const;
  const RespiratoryEvent* RespiratoryNear(double Seconds, double Before, double After) const;

  double FSeconds;
  double FLightsOff = 600;
  double FLightsOn = 0;
  double FSleepOnset = 0;
  double FFinalWake = 0;
  std::vector<Stage> FEpochs;
  std::vector<RespiratoryEvent> FRespiratory;
  std::vector<Span> FArousals;
  std::vector<LegMovement> FLegMovements;
  std::vector<Spindle> FSpindles;
  std::vector<KComplex> FKComplexes;
  std::vector<EyeMovement> FEyeMovements;
  std::vector<Breath> FBreaths;
  std::vector<double> FBeats;
  std::vector<PositionChange> FPositions;
};

}  // namespace quorvel::demodata

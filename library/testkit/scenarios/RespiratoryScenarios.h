// Breathing and oxygen-saturation recordings made from events whose onsets and durations are known exactly:
// 0.25-Hz breathing on an airflow and two effort channels, scaled over given spans (apneas, hypopneas), and an
// SpO2 channel with drops of given depth, onset and length.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"

namespace quorvel::testsupport {

// A span of changed breathing: the flow and the belts scaled by their factors from Onset for Length seconds;
// the belts are flat (0) over the first BeltsFlatFraction of the span.
struct TBreathingSpan {
  double Onset = 0;
  double Length = 20;
  double Flow = 1;
  double Belts = 1;
  double BeltsFlatFraction = 0;
};

// The kinds of event a scenario writes: flow at 5 % with the belts on; everything flat; flow at 5 % with the
// belts flat over the first 40 %; flow at 50 %.
TBreathingSpan ObstructiveSpan(double Onset, double Length);
TBreathingSpan CentralSpan(double Onset, double Length);
TBreathingSpan MixedSpan(double Onset, double Length);
TBreathingSpan HypopneaSpan(double Onset, double Length);

// A drop of the saturation by Depth (%) from Onset for Length seconds: it falls over Fall seconds (0: at once),
// stays down and comes back at once.
struct TSpO2Drop {
  double Onset = 0;
  double Length = 20;
  double Depth = 5;
  double Fall = 0;
};

// The recording's channels, in this order: flow, chest, abdomen (uV, BreathingRate Hz), SpO2 ("%", SpO2Rate
// Hz, resolution 0.1 %), and an annotation signal of 4 KB a record. Each breath's amplitude varies by up to
// AmplitudeNoise (a fraction) and every sample carries uniform noise of 1 % of the amplitude. EDF+C starting
// 01.01.24 22.00.00.
struct TRespiratoryScenario {
  double Seconds = 900;
  double RecordDuration = 1;
  int BreathingRate = 32;
  int SpO2Rate = 1;
  double BreathHz = 0.25;
  double Amplitude = 100;
  double AmplitudeNoise = 0;
  double SpO2Level = 96;
  std::vector<std::string> Labels = {"Resp oro-nasal", "Resp Chest", "Resp abdomen", "SaO2"};
  std::string SpO2Dimension = "%";
  std::vector<TBreathingSpan> Spans;
  std::vector<TSpO2Drop> Drops;
  uint64_t Seed = 11;
};

// The values of channel Channel (0 flow, 1 chest, 2 abdomen, 3 SpO2) at sample N: pure functions of the
// sample index, so that any record size gives the same values at the same times.
double RespiratoryScenarioValue(const TRespiratoryScenario& Scenario, int Channel, int64_t N);

EdfBuilder MakeRespiratoryRecording(const TRespiratoryScenario& Scenario);
void WriteRespiratoryScenario(const TRespiratoryScenario& Scenario, const std::string& Path);

}  // namespace quorvel::testsupport

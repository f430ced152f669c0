// Recordings made from events whose onsets and durations are known exactly, so that an analysis can be
// checked against the truth the test wrote rather than against its own earlier output. So far: EMG bursts (a
// sine carrier switched on and off over low noise; one burst over the whole recording without noise gives a
// steady sine) on one or more channels, and one slow channel whose value steps at known times (pulse rate,
// body position).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"

namespace quorvel::testsupport {

// One burst of muscle activity: a sine carrier of Amplitude (in uV, whatever the channel's dimension) from
// Onset to Onset + Duration seconds on channel Channel.
struct TEmgBurst {
  int Channel = 0;
  double Onset = 0;
  double Duration = 1;
  double Amplitude = 40;
};

// A recording of EMG channels. Defaults: two channels "EMG RAT" and "EMG LAT" in uV at 256 Hz, 1-s records,
// a 40-Hz carrier, uniform noise of +-2 uV, EDF+C starting 01.01.24 22.00.00.
struct TEmgScenario {
  double Seconds = 600;
  double RecordDuration = 1;
  int Rate = 256;
  double CarrierHz = 40;
  double NoiseUv = 2;
  // "uV" or "mV"; the values are written in that unit, the bursts' amplitudes stay in uV.
  std::string Dimension = "uV";
  std::vector<std::string> Labels = {"EMG RAT", "EMG LAT"};
  std::vector<TEmgBurst> Bursts;
  uint64_t Seed = 7;
  // Record onsets for an EDF+D file (empty: continuous).
  std::vector<double> RecordOnsets;
};

// The recording of Scenario: one signal per label, an annotation signal of 64 samples a record (room for the
// events an analysis saves), the bursts as signals (not as annotations). The samples are pure functions of the
// sample index, so any record size gives the same values at the same times.
EdfBuilder MakeEmgRecording(const TEmgScenario& Scenario);

// Writes it to Path and returns the truth: the bursts sorted by onset (equal onsets keep their order).
std::vector<TEmgBurst> WriteEmgScenario(const TEmgScenario& Scenario, const std::string& Path);

// From Onset (seconds) on, the channel holds Value (physical) until the next step.
struct TValueStep {
  double Onset = 0;
  double Value = 0;
};

// A recording of one slow channel. Defaults: "Position" without a dimension at 1 Hz, physical 0..4 on digital
// 0..4, 1-s records, EDF+C starting 01.01.24 22.00.00. Before the first step the channel holds the first step's
// value (0 without steps).
struct TStepScenario {
  double Seconds = 600;
  double RecordDuration = 1;
  int SamplesPerRecord = 1;
  std::string Label = "Position";
  std::string Dimension;
  double PhysicalMinimum = 0;
  double PhysicalMaximum = 4;
  int DigitalMinimum = 0;
  int DigitalMaximum = 4;
  // Sorted by onset.
  std::vector<TValueStep> Steps;
  // Room for the annotations an analysis adds (a result document needs a few kilobytes).
  int AnnotationSamplesPerRecord = 64;
};

// The value of Scenario at Seconds.
double StepValueAt(const TStepScenario& Scenario, double Seconds);
EdfBuilder MakeStepRecording(const TStepScenario& Scenario);
void WriteStepScenario(const TStepScenario& Scenario, const std::string& Path);

}  // namespace quorvel::testsupport

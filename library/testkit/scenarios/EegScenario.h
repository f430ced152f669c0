// A seeded synthetic sleep EEG: low background noise with slow-wave stretches and spindle bursts at known
// times, for the analyses that work on one EEG channel. The samples are pure functions of the sample index,
// so any record size gives the same values at the same times.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"

namespace quorvel::testsupport {

// A stretch of a sine wave of Hz and Amplitude (uV) from Onset to Onset + Duration seconds.
struct TEegBurst {
  double Onset = 0;
  double Duration = 1;
  double Hz = 1;
  double Amplitude = 75;
};

// Defaults: one channel "EEG C3-A2" in uV at 256 Hz, +-500 uV, 1-s records, EDF+C from 01.01.24 22.00.00,
// uniform noise of +-NoiseUv.
struct TEegScenario {
  double Seconds = 7200;
  double RecordDuration = 1;
  int Rate = 256;
  double NoiseUv = 8;
  std::string Label = "EEG C3-A2";
  std::string Dimension = "uV";
  std::string Prefiltering = "HP:0.3Hz LP:70Hz";
  std::vector<TEegBurst> Bursts;
  uint64_t Seed = 11;
};

// The recording of Scenario (one EEG signal, no annotation signal beyond the EDF+ one).
EdfBuilder MakeEegRecording(const TEegScenario& Scenario);

// Two hours with slow-wave stretches (1 Hz) and spindle bursts (13 Hz) at fixed times, the truth of the
// neuro loop gain tests.
TEegScenario SleepEegScenario(double RecordDuration = 1);

}  // namespace quorvel::testsupport

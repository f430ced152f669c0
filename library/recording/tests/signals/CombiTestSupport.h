// Helpers of the combination-signal tests: three recordings made by the test-side
// builder (different record durations and rates, a later start, an EDF+D file with gaps)
// opened in one files list, and a reader that follows the array reading protocol and
// records every delivered sample with the sample index of each of its sources.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "EDFTestSupport.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel::combitest {

namespace tb = quorvel::testsupport;

// The value of every test signal at T seconds after 2024-01-01 00:00:00 (all files
// sample this one function, so sums across files are known at every time).
inline double Wave(double T, double Phase) {
  return 180.0 * std::sin(2 * M_PI * 1.7 * T + Phase) + 60.0 * std::sin(2 * M_PI * 23.0 * T) + 2.0 * T;
}

// File A: EDF+C from 00:00:00, 40 records of 1 s: 0 "EEG Fpz" and 1 "EEG Cz" (256 Hz, uV),
// 2 "Effort" (256 Hz, %), 3 "EMG" (200 Hz, uV), 4 "Raw" (256 Hz, uncalibrated), annotations.
// File B: plain EDF from 00:00:10, 15 records of 2 s: 0 "EEG Oz" (256 Hz, mV).
// File C: EDF+D from 00:00:00, records of 0.5 s at 0, 0.5, 1, 3, 3.5, 5, 7.25, 7.75, 8.25:
// 0 "EEG Fpz" (256 Hz, uV), annotations.
struct TThreeFiles {
  TThreeFiles();

  edftest::TTempFolder Dir;
  tb::EdfBuilder A;
  tb::EdfBuilder B;
  tb::EdfBuilder C;
  TEDFFilesList List;
  // Seconds from 2024-01-01 00:00:00 to each file's start.
  std::vector<double> FileOffset{0, 10, 0};

  const tb::EdfBuilder& Builder(int32_t File) const { return File == 0 ? A : (File == 1 ? B : C); }
  // The start of sample Index of signal Signal of File, in seconds from 2024-01-01.
  double SampleTime(int32_t File, int32_t Signal, int64_t Index) const;
  // The physical value written for that sample.
  double Physical(int32_t File, int32_t Signal, int64_t Index) const;
  // The absolute time T seconds after 2024-01-01 00:00:00.
  static IHPDateTime At(long double T);
};

// One delivered sample: its value, the sample index of every source at that moment, and
// the time the reader gives it (the centre of the first sample of the range plus whole
// periods), in seconds from 2024-01-01.
struct TDelivered {
  double Value = 0;
  std::vector<int64_t> Indices;
  long double Time = 0;
};

// What one sampled combination of an array delivered.
struct TCombiRead {
  std::vector<TDelivered> Samples;
  int32_t Restarts = 0;             // read ranges begun
  std::vector<int64_t> StepCounts;  // SampleCount after every step
};

// Reads the whole window of Array as every reader does; a combination restarts its
// position when its own Changed flag is set.
std::vector<TCombiRead> ReadArray(TCustomEDFCombiSignalArray& Array);

}  // namespace quorvel::combitest

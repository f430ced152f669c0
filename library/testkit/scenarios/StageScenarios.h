// Recordings that carry a hypnogram as a sampled signal (one stage value per epoch), at any rate, for the
// hypnogram import tests and benchmarks: the stage values the test chooses are written as the samples, so the
// events expected of the conversion follow from them alone.
#pragma once

#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"

namespace quorvel::testsupport {

// A stage signal: Stages[k] is sample k (whole values from -100 to 100 are stored exactly; -1 for "none",
// 7 or 8 for invalid stages). Records of RecordDuration seconds with SamplesPerRecord samples, so the rate
// is SamplesPerRecord / RecordDuration (1/30 Hz by default); missing samples of the last record are -1.
struct TStageScenario {
  std::vector<double> Stages;
  double RecordDuration = 30;
  int SamplesPerRecord = 1;
  std::string Label = "Hypnogram";
  // Start of the recording (22:00:00 on 1 January 2024 unless changed).
  int Year = 2024, Month = 1, Day = 1, Hour = 22, Minute = 0, Second = 0;
  // Also an annotation signal (EDF+C), else plain EDF.
  bool EdfPlus = true;
};

EdfBuilder MakeStageRecording(const TStageScenario& Scenario);
void WriteStageScenario(const TStageScenario& Scenario, const std::string& Path);

// A scoring file of annotations alone (EDF+C, four records of 30 s from 22:00:00 on 3 February 2024) whose writer
// put one byte too many into its first record: the closing byte of the last annotation list there ("Lights off" at
// 1 s), so that the list has none and every later record is shifted by one byte, the last one's final byte lying
// after it. Records 1 to 3 hold "Sleep stage W" and "Sleep stage 2" of 30 s at 30 s and 60 s and "Lights on" at
// 91 s.
void WriteScoringWithALongFirstRecord(const std::string& Path, const std::string& Patient = "X X X X");

// A scoring file of annotations alone (EDF+C from 22:00:00 on 3 February 2024, one data record of 30 s per
// epoch): "Sleep stage <c>" of 30 s for each character c of Stages, each in the record of its epoch. With Damaged
// at or above 0, one byte of that record's annotations is changed: the sign of its stage's onset becomes "x", so
// that the record's annotations cannot be read ("an onset is malformed"); the other records read whole.
void WriteScoringWithADamagedRecord(const std::string& Path, const std::string& Stages, int64_t Damaged,
                                    const std::string& Patient = "X X X X");

}  // namespace quorvel::testsupport

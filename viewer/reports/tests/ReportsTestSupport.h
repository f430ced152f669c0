// Annotation files for the report tests: an EDF+ file made by the test-side builder in memory, opened read-only,
// whose annotations the tests then add to its list. The file starts on 2024-01-01 at 22:00:00 (plus an optional
// fraction of a second) and holds 30-s data records: of one sampled signal beside the annotations (a recording, whose
// samples make the recorded period), or of annotations alone (a scoring file, which records no period).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "edf-builder/EdfBuilder.h"
#include "recording/edf/EDFplusFile.h"
#include "testkit/recording/SuppliedStreams.h"

namespace quorvel::reportstest {

// Seconds of the day at which the test files start, and their day (2024-01-01) as a TDateTime.
inline constexpr long double FileStartSeconds = 22 * 3600;
inline constexpr double FileStartDay = 45292;

class TAnnotationFile {
 public:
  // Records x 30 s; with a Fraction, data record 0 starts that many seconds after the header's start; with
  // Samples, a signal of one sample per record beside the annotations. With a Damaged record, that record's
  // annotations cannot be read whole: its last annotation list fills the record and has no closing byte.
  explicit TAnnotationFile(int64_t Records = 200, double Fraction = 0, bool Samples = true, int64_t Damaged = -1) {
    testsupport::EdfBuilder B;
    B.Format(testsupport::EdfFormat::EdfPlusC).Start(2024, 1, 1, 22, 0, 0).RecordDuration(30);
    std::vector<double> Onsets;
    for (int64_t R = 0; R < Records; ++R) Onsets.push_back(Fraction + 30.0 * static_cast<double>(R));
    B.RecordOnsets(Onsets);
    if (Samples) B.AddSignal(testsupport::EdfSignal("EEG").SamplesPerRecord(1));
    constexpr int AnnotationSamples = 60;
    B.AddAnnotationSignal(AnnotationSamples);
    if (Damaged >= 0 && Damaged < Records) {
      std::string Bytes = "+" + std::to_string(Onsets[static_cast<size_t>(Damaged)]) + std::string("\x14\x14\0", 3) +
                          "+" + std::to_string(Onsets[static_cast<size_t>(Damaged)] + 1) + "\x14Note";
      Bytes += std::string(static_cast<size_t>(2 * AnnotationSamples) - 1 - Bytes.size(), ' ') + "\x14";
      B.RawAnnotationBytes(Damaged, 0, Bytes);
    }
    testsupport::SupplyStream(File, testsupport::MemoryStreamOf(B.Bytes()));
    File.SetFileName("night.edf");
    File.SetReadOnly(true);
    File.Open();
    EXPECT_TRUE(File.Valid());
  }

  // Adds an annotation (seconds from the file start).
  void Add(long double Onset, long double Duration, const std::string& Text) {
    EXPECT_GE(File.Annotations().Add(Text, 0, Duration, Onset), 0) << Text << " at " << static_cast<double>(Onset);
  }
  // One stage annotation of Epoch seconds per character of Stages from Start on: "W", "1" ... "4", "R", "M",
  // "?" give the R&K texts, "a", "b", "c" the AASM texts N1, N2, N3; a blank leaves the epoch unscored.
  void AddStages(const std::string& Stages, long double Start = 0, long double Epoch = 30) {
    for (size_t I = 0; I < Stages.size(); ++I) {
      const std::string Text = StageText(Stages[I]);
      if (!Text.empty()) Add(Start + static_cast<long double>(I) * Epoch, Epoch, Text);
    }
  }
  static std::string StageText(char Stage) {
    switch (Stage) {
      case 'W': return "Sleep stage W";
      case '1': return "Sleep stage 1";
      case '2': return "Sleep stage 2";
      case '3': return "Sleep stage 3";
      case '4': return "Sleep stage 4";
      case 'R': return "Sleep stage R";
      case 'M': return "Movement time";
      case '?': return "Sleep stage ?";
      case 'a': return "Sleep stage N1";
      case 'b': return "Sleep stage N2";
      case 'c': return "Sleep stage N3";
      default: return "";
    }
  }

  TEDFplusFile File;
};

}  // namespace quorvel::reportstest

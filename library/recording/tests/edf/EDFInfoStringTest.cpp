// Tests of the EDF+ patient and recording subfields and the scoring mode of a recording.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "recording/edf/EDFInfoString.h"
#include "recording/edf/EDFplusFile.h"

namespace quorvel {
namespace {

// Splits the EDF+ patient and recording texts into subfields, composes them again and derives the
// sleep-scoring mode from the additional text of a recording. SetText() parses, the getters return
// unknown parts as empty text, 0 or NaN, and GetText() writes a normalized form that can differ
// from the input.
TEST(EDFPatientInfo, ParsesAndComposes) {
  struct Case {
    std::string Text, Code, Name, Additional;
    char Sex;
    bool HasBirthDate;
    std::string Composed;
  };
  // Sex and month come back in capitals. The sex U and the date 16.09.1987 are not understood, so
  // they are composed as X and their original text is lost.
  const std::vector<Case> Cases = {
      {"P-0001 F 16-SEP-1987 Test_Subject", "P-0001", "Test Subject", "", 'F', true,
       "P-0001 F 16-SEP-1987 Test_Subject "},
      {"X X X X", "", "", "", 0, false, "X X X X "},
      {"p1 f 16-sep-1987 x extra  text", "p1", "", "extra  text", 'F', true, "p1 F 16-SEP-1987 X extra  text"},
      {"p1 U 16.09.1987 Doe", "p1", "Doe", "", 0, false, "p1 X X Doe "},
      // Two blanks shift the subfields: the empty token is taken as the sex.
      {"p1  M 16-SEP-1987 Doe", "p1", "16-SEP-1987", "Doe", 0, false, "p1 X X 16-SEP-1987 Doe"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Text);
    TEDFPatientInfo Info;
    Info.SetText(C.Text);
    EXPECT_EQ(Info.Code(), C.Code);
    EXPECT_EQ(Info.Name(), C.Name);
    EXPECT_EQ(Info.Additional(), C.Additional);
    EXPECT_EQ(Info.Sex(), C.Sex);
    EXPECT_EQ(!std::isnan(Info.BirthDate()), C.HasBirthDate);
    if (C.HasBirthDate) {
      EXPECT_EQ(Info.BirthDate(), EncodeDate(1987, 9, 16));
    }
    EXPECT_EQ(Info.GetText(), C.Composed);
  }
  // The blank before the additional text is written even when that text is empty.
  EXPECT_EQ(TEDFPatientInfo().GetText(), "X X X X ");
}

TEST(EDFRecordingInfo, ParsesAndComposes) {
  TEDFRecordingInfo Info;
  Info.SetText("Startdate 02-MAR-2002 EMG561 BK/JOP Sony. MNC R Median Nerve.");
  EXPECT_EQ(Info.StartDate(), EncodeDate(2002, 3, 2));
  EXPECT_EQ(Info.AdminCode(), "EMG561");
  EXPECT_EQ(Info.Technician(), "BK/JOP");
  EXPECT_EQ(Info.Equipment(), "Sony.");
  EXPECT_EQ(Info.Additional(), "MNC R Median Nerve.");
  EXPECT_EQ(Info.GetText(), "Startdate 02-MAR-2002 EMG561 BK/JOP Sony. MNC R Median Nerve.");

  // Without the leading word Startdate nothing is split: the whole text becomes additional, and
  // composing puts four unknown subfields before it.
  Info.SetText("110 seconds from 13-JUL-2000 12.05.48hr.");
  EXPECT_TRUE(std::isnan(Info.StartDate()));
  EXPECT_EQ(Info.Additional(), "110 seconds from 13-JUL-2000 12.05.48hr.");
  EXPECT_EQ(Info.GetText(), "Startdate X X X X 110 seconds from 13-JUL-2000 12.05.48hr.");
}

TEST(EDFRecordingInfo, ChangingTheReplacementCharacterParsesAgain) {
  TEDFPatientInfo Info;
  Info.SetText("A-1 M X John-Doe");
  EXPECT_EQ(Info.Name(), "John-Doe");
  // The new character applies to the text already set, so the code changes along with the name.
  Info.SetReplacementChar('-');
  EXPECT_EQ(Info.Name(), "John Doe");
  EXPECT_EQ(Info.Code(), "A 1");
}

TEST(EDFRecordingInfo, SleepScoringModeOfFile) {
  struct Case {
    std::string Additional;
    int32_t Expected;
  };
  // If the key occurs twice, the last one wins. 7 is the caller's default and comes back when no
  // mode is found.
  const std::vector<Case> Cases = {
      {"SleepScoring=R&K", 0},
      {"SleepScoring=aasm2007", 1},
      {"SleepScoring=AASM2007 SleepScoring=R&K", 0},
      {"nothing", 7},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Additional);
    TEDFplusFile File;
    File.FileInfo().SetRecordingAdditional(C.Additional);
    EXPECT_EQ(SleepScoringModeOfFile(&File, 7), C.Expected);
  }
  EXPECT_EQ(SleepScoringModeOfFile(nullptr, 5), 5);
}

}  // namespace
}  // namespace quorvel

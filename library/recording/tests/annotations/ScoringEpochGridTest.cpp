// The one epoch grid of a scoring: pages checked against it, aligned onto it and made the login's page, and the
// epochs a page and a selection score, all counted from the recording's first sample and held to the recording.
// Recordings start on the header's second or a fraction of a second after it; times are onsets (seconds from the
// header's second) and compared to a nanosecond, since the fractions have no exact binary form.
#include "recording/annotations/ScoringEpochGrid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "EDFTestSupport.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {
namespace {

constexpr long double Open = std::numeric_limits<long double>::infinity();

TScoringEpochGrid Grid(int32_t Epoch, long double Origin, long double End = Open) {
  TScoringEpochGrid G;
  G.Epoch = Epoch;
  G.Origin = Origin;
  G.End = End;
  return G;
}

std::string Text(long double A, long double B) {
  return testing::PrintToString(static_cast<double>(A)) + ".." + testing::PrintToString(static_cast<double>(B));
}

TEST(ScoringEpochGrid, PagesAreOnTheEpochsOfTheFirstSample) {
  struct TCase {
    long double Origin, Start, End;
    bool On;
  };
  const TCase Cases[] = {
      {0, 30, 60, true},                 // a whole-second recording
      {0.4L, 30.4L, 90.4L, true},        // two epochs from the first sample
      {0.4L, 30, 60, false},             // the header's seconds: 0.4 s before the epoch
      {0.6L, 30, 60, false},             // 0.6 s before
      {0.6L, 30.6004L, 60.5996L, true},  // within half a millisecond of the lines
      {0.6L, 30.6L, 30.6L, false},       // no epoch long
      {0.3945312L, 0.3945312L, 30.3945312L, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Text(C.Start, C.End) + " from " + testing::PrintToString(static_cast<double>(C.Origin)));
    EXPECT_EQ(PageOnEpochs(Grid(30, C.Origin), C.Start, C.End), C.On);
  }
}

// The alignment answer takes a page a second or more into an epoch back to the epoch that holds its start (its length
// in whole epochs from the unaligned one) and puts a page less than a second before a line onto it: the epoch it
// shows all but that second of. Never before the first epoch nor after the last.
TEST(ScoringEpochGrid, AlignmentPutsAPageOnTheEpochItShows) {
  struct TCase {
    const char* Name;
    long double Origin, Start, End, End0;
    long double AlignedStart, AlignedEnd;
    bool Moved;
  };
  const TCase Cases[] = {
      {"47.2 to 82.2 s", 0, 47.2L, 82.2L, Open, 30, 90, true},
      {"47.2 to 77.2 s", 0, 47.2L, 77.2L, Open, 30, 60, true},
      {"35 s from 47 s", 0, 47, 82, Open, 30, 90, true},
      {"on the epochs already", 0, 60, 120, Open, 60, 120, false},
      {"the header's second, 0.4 s before the epoch", 0.4L, 30, 60, Open, 30.4L, 60.4L, true},
      {"the header's second, 0.6 s before the epoch", 0.6L, 30, 60, Open, 30.6L, 60.6L, true},
      {"the header's second, 0.7 s before the epoch", 0.7L, 60, 120, Open, 60.7L, 120.7L, true},
      {"a second and more into the epoch", 0.6L, 31.7L, 61.7L, Open, 30.6L, 60.6L, true},
      {"before the first sample", 0.6L, 0, 30, Open, 0.6L, 30.6L, true},
      {"past the recording's end", 0.6L, 700, 730, 600.6L, 570.6L, 600.6L, true},
      {"past the end, the last epoch cut short", 0.4L, 700, 730, 590.4L, 570.4L, 600.4L, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    long double Start = C.Start, End = C.End;
    EXPECT_EQ(AlignPageToEpochs(Grid(30, C.Origin, C.End0), Start, End), C.Moved);
    EXPECT_NEAR(static_cast<double>(Start), static_cast<double>(C.AlignedStart), 1e-9);
    EXPECT_NEAR(static_cast<double>(End), static_cast<double>(C.AlignedEnd), 1e-9);
  }
}

TEST(ScoringEpochGrid, TheLoginPageIsTheOneEpochOfItsAlignment) {
  struct TCase {
    int32_t Epoch;
    long double Origin, Start, End;
    long double PageStart, PageEnd;
  };
  const TCase Cases[] = {
      {30, 0.6L, 0, 30, 0.6L, 30.6L},  // the header's second of a recording starting later
      {30, 0.3945312L, 0.3945312L, 30.3945312L, 0.3945312L, 30.3945312L},
      {20, 0.4L, 120, 420, 120.4L, 140.4L},  // a 5-min page: one 20-s epoch
      {30, 0.6L, 30, 660, 30.6L, 660.6L},    // longer than the pages keys score without asking: aligned
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(Text(C.Start, C.End));
    long double Start = C.Start, End = C.End;
    LoginPageOnEpochs(Grid(C.Epoch, C.Origin), Start, End, 600);
    EXPECT_NEAR(static_cast<double>(Start), static_cast<double>(C.PageStart), 1e-9);
    EXPECT_NEAR(static_cast<double>(End), static_cast<double>(C.PageEnd), 1e-9);
  }
}

// A page and a selection score the epochs of the recording they cover: from its first sample on, to its last epoch
// (the one cut short by the end included).
TEST(ScoringEpochGrid, PagesAndSelectionsScoreTheRecordingsEpochs) {
  struct TCase {
    const char* Name;
    bool Page;
    int32_t Epoch;
    long double Origin, End0, From, To;
    bool Any;
    long double Onset, Duration;
  };
  const TCase Cases[] = {
      {"a selection inside an epoch", false, 30, 0, Open, 5.2265L, 15.7365L, true, 0, 30},
      {"a selection a hair off the lines", false, 30, 0, Open, 29.9996L, 60.0004L, true, 30, 30},
      {"a selection over parts of three epochs", false, 30, 0, Open, 25, 65, true, 0, 90},
      {"an empty selection on a line", false, 20, 0, Open, 40, 40, true, 40, 20},
      {"a selection across a line", false, 20, 0, Open, 59.9L, 60.1L, true, 40, 40},
      {"from the page's left edge on the header's second", false, 30, 0.6L, Open, 0, 60, true, 0.6L, 60},
      {"wholly before the first sample", false, 30, 0.6L, Open, -40, -31, false, 0, 0},
      {"over the recording's end", false, 30, 0.6L, 590.6L, 500, 700, true, 480.6L, 120},
      {"after the recording's end", false, 30, 0.6L, 590.6L, 600.6L, 650, false, 0, 0},
      {"a page of two epochs", true, 30, 0.4L, Open, 30.4L, 90.4L, true, 30.4L, 60},
      {"a page over the end", true, 30, 0.4L, 610.4L, 600.4L, 900.4L, true, 600.4L, 30},
      {"a page after the end", true, 30, 0.4L, 600.4L, 600.4L, 630.4L, false, 0, 0},
      {"a page off the epochs", true, 30, 0.4L, Open, 30, 60, false, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const TScoringEpochGrid G = Grid(C.Epoch, C.Origin, C.End0);
    long double Onset = 0, Duration = 0;
    const bool Any =
        C.Page ? PageEpochs(G, C.From, C.To, Onset, Duration) : SelectionEpochs(G, C.From, C.To, Onset, Duration);
    ASSERT_EQ(Any, C.Any);
    if (!Any) continue;
    EXPECT_NEAR(static_cast<double>(Onset), static_cast<double>(C.Onset), 1e-9);
    EXPECT_NEAR(static_cast<double>(Duration), static_cast<double>(C.Duration), 1e-9);
  }
}

// A recording of Seconds 1-s records of patient Patient from 22:00:00 (plain EDF), or with its first sample Fraction
// seconds after it (EDF+).
edftest::tb::EdfBuilder GridNight(double Fraction, int Seconds, const std::string& Patient, bool Plain = false) {
  edftest::tb::EdfBuilder B;
  B.Format(Plain ? edftest::tb::EdfFormat::Edf : edftest::tb::EdfFormat::EdfPlusC)
      .Patient(Patient)
      .Start(2024, 3, 1, 22, 0, 0)
      .RecordDuration(1)
      .Records(Seconds);
  if (!Plain) {
    std::vector<double> Onsets;
    for (int R = 0; R < Seconds; ++R) Onsets.push_back(Fraction + R);
    B.RecordOnsets(Onsets);
  }
  B.AddSignal(edftest::tb::EdfSignal("EEG").Dimension("uV").Physical(-200, 200).SamplesPerRecord(2));
  if (!Plain) B.AddAnnotationSignal();
  return B;
}

// A scoring file (annotations alone) whose header says 22:00:00 plus Second seconds and whose one record is stamped
// Stamp seconds after that.
edftest::tb::EdfBuilder GridScoring(int Second, double Stamp) {
  edftest::tb::EdfBuilder B;
  if (Second < 0) {
    B.Start(2024, 3, 1, 21, 59, 60 + Second);
  } else {
    B.Start(2024, 3, 1, 22, 0, Second);
  }
  B.Format(edftest::tb::EdfFormat::EdfPlusC).Patient("P1");
  B.RecordDuration(0).RecordOnsets({Stamp}).AddAnnotationSignal(512);
  return B;
}

// The grid's origin is the scored recording's first sample on the scoring file's onsets, whatever the scoring
// file's own record stamp says; its end is the end of the data of the recordings of that recording's patient.
TEST(ScoringEpochGrid, TheGridStartsAtTheScoredRecordingsFirstSample) {
  edftest::TTempFolder Folder;
  for (const double Fraction : {0.2, 0.3945312, 0.6, 0.7}) {
    for (const int Second : {0, -1}) {  // the scoring file's header on the recording's second, or a second before
      for (const double Stamp : {0.0, Fraction, 0.9}) {
        SCOPED_TRACE(testing::PrintToString(Fraction) + " s, scoring from " + std::to_string(Second) + " s stamped +" +
                     testing::PrintToString(Stamp));
        TEDFFilesList Files;
        ASSERT_EQ(Files.Add(edftest::Place(Folder, "scoring.edf", GridScoring(Second, Stamp)), false, true, false), 0);
        ASSERT_EQ(Files.Add(edftest::Place(Folder, "night.edf", GridNight(Fraction, 600, "P1")), false, true, false),
                  1);
        const auto& File = dynamic_cast<const TCustomEDFPlusFile&>(*Files.Files(0));
        TCustomBaseEDFFile* Recording = ScoredRecordingOf(Files);
        ASSERT_EQ(Recording, Files.Files(1));
        const TScoringEpochGrid G = ScoringEpochGrid(File, Recording, &Files, 30);
        EXPECT_EQ(G.Epoch, 30);
        EXPECT_NEAR(static_cast<double>(G.Origin), Fraction - Second, 1e-9);
        EXPECT_NEAR(static_cast<double>(G.End), Fraction - Second + 600, 1e-9);
        // Without a recording, the scoring file's own stamp stands for the first sample.
        const TScoringEpochGrid Alone = ScoringEpochGrid(File, nullptr, &Files, 30);
        EXPECT_NEAR(static_cast<double>(Alone.Origin), Stamp, 1e-9);
        EXPECT_EQ(Alone.End, Open);
      }
    }
  }
}

// Which recording is scored: the one chosen, while it is open and holds signals, else the first file holding
// signals in list order; its patient's other recordings extend the end, another patient's do not.
TEST(ScoringEpochGrid, TheScoredRecordingAndTheNightsEnd) {
  edftest::TTempFolder Folder;
  TEDFFilesList Files;
  ASSERT_EQ(Files.Add(edftest::Place(Folder, "scoring.edf", GridScoring(0, 0)), false, true, false), 0);
  ASSERT_EQ(Files.Add(edftest::Place(Folder, "plain.rec", GridNight(0, 600, "P1", true)), false, true, false), 1);
  ASSERT_EQ(Files.Add(edftest::Place(Folder, "night.edf", GridNight(0.6, 300, "P1  ")), false, true, false), 2);
  ASSERT_EQ(Files.Add(edftest::Place(Folder, "other.edf", GridNight(0.4, 900, "P2")), false, true, false), 3);
  const auto& File = dynamic_cast<const TCustomEDFPlusFile&>(*Files.Files(0));
  EXPECT_EQ(ScoredRecordingOf(Files), Files.Files(1));
  EXPECT_EQ(ScoredRecordingOf(Files, Files.Files(0)), Files.Files(1));  // a scoring file is no recording
  EXPECT_EQ(ScoredRecordingOf(Files, Files.Files(2)), Files.Files(2));
  const TScoringEpochGrid Plain = ScoringEpochGrid(File, Files.Files(1), &Files, 30);
  EXPECT_NEAR(static_cast<double>(Plain.Origin), 0, 1e-9);
  EXPECT_NEAR(static_cast<double>(Plain.End), 600, 1e-9);
  const TScoringEpochGrid Sub = ScoringEpochGrid(File, Files.Files(2), &Files, 30);
  EXPECT_NEAR(static_cast<double>(Sub.Origin), 0.6, 1e-9);
  EXPECT_NEAR(static_cast<double>(Sub.End), 600, 1e-9);  // the plain recording of the same patient ends later
  const TScoringEpochGrid Other = ScoringEpochGrid(File, Files.Files(3), &Files, 30);
  EXPECT_NEAR(static_cast<double>(Other.Origin), 0.4, 1e-9);
  EXPECT_NEAR(static_cast<double>(Other.End), 900.4, 1e-9);
}

}  // namespace
}  // namespace quorvel

// Sleep stages without a duration and overlapping stages: what the walk finds and the words for it.
#include "recording/annotations/SleepStageFaults.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "foundation/RegExprAnd.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/SleepStage.h"
#include "recording/edf/EDFplusStandardTexts.h"

namespace quorvel {
namespace {

// Rows of the case table are brace-initialised in this order, so a new field belongs at the end.
// Onset and Duration are in seconds: 3630 is reported as 01:00:30.
struct TStageNote {
  long double Onset;
  long double Duration;
  std::string Text;
  // The walk below is run for signal 0, so a row that leaves this out takes part. The one row on
  // signal 1 starts at 15 s, inside a stage of signal 0, and must not count as an overlap.
  int32_t Signal = 0;
};

// Duration does not change the 30-s step: 30 makes the stages touch, 45 makes each run 15 s into
// the next, and 0 gives stages without a duration. The two texts alternate so that neighbours are
// different stages, because the same stage written twice is no fault.
std::vector<TStageNote> EveryThirtySeconds(int32_t Count, long double Duration, long double Offset = 0) {
  std::vector<TStageNote> Notes;
  for (int32_t I = 0; I < Count; ++I)
    Notes.push_back({Offset + 30.0L * I, Duration, I % 2 == 0 ? "Sleep stage 2" : "Sleep stage 3"});
  return Notes;
}

TEST(SleepStageFaults, StagesWithoutDurationAreRefusedAndOverlapsNoted) {
  struct TCase {
    const char* Name;
    std::vector<TStageNote> Notes;
    std::string Refusal;  // for the file "night.edf"
    // Independent of Refusal: a case may expect either text, both or neither, and an empty string
    // means that nothing is said.
    std::string Note;
  };
  std::vector<TStageNote> Touching = EveryThirtySeconds(3, 30);
  // The stage before ends at 60 s, so this one starts 0.4 ms early, which must still pass as
  // touching.
  Touching[2].Onset = 59.9996L;
  std::vector<TStageNote> Inside = EveryThirtySeconds(3, 30);
  // Covers 40 to 50 s, within the stage from 30 to 60 s. The stage at 60 s is clear of both, so
  // one overlap is expected.
  Inside.push_back({40, 10, "Sleep stage 1"});
  std::vector<TStageNote> Mixed = EveryThirtySeconds(4, 45);
  // The four 45-s stages end by 135 s, so this one adds a missing duration at 01:00:30 and leaves
  // the overlap count at 3.
  Mixed.push_back({3630, 0, "Sleep stage W"});
  const std::string Rule = " into the recording: the later stage counts where they overlap.";
  const std::vector<TCase> Cases{
      {"30-s stages, one joined over two epochs",
       {{0, 60, "Sleep stage W"}, {60, 30, "Sleep stage 1"}, {90, 30, "Sleep stage R@@jd"}},
       "",
       ""},
      {"an onset a fraction of a millisecond before the end of the stage before", Touching, "", ""},
      {"the same stage written twice", {{0, 30, "Sleep stage 2"}, {0, 30, "Sleep stage 2"}}, "", ""},
      {"the same stage in R&K and AASM words and another letter case",
       {{0, 30, "Sleep stage 1"}, {0, 30, "SLEEP STAGE N1"}, {30, 30, "sleep stage n3@@jd"}, {30, 30, "Sleep stage 3"}},
       "",
       ""},
      {"stage 4 is not N3",
       {{0, 30, "Sleep stage N3"}, {0, 30, "Sleep stage 4"}},
       "",
       "A sleep stage in night.edf overlaps the stage before it, at 00:00:00" + Rule},
      {"other annotations and other signals do not count",
       {{0, 30, "Sleep stage 2"}, {10, 30, "Apnea"}, {20, 0, "Lights off"}, {15, 30, "Sleep stage 3", 1}},
       "",
       ""},
      {"960 stages without a duration", EveryThirtySeconds(960, 0),
       "960 sleep stages in night.edf have no duration, the first at 00:00:00 into the recording.", ""},
      {"one stage without a duration after an hour, in capitals",
       {{3600, 30, "Sleep stage 2"}, {3630, 0, "SLEEP STAGE W"}, {3660, 30, "Sleep stage 2"}},
       "A sleep stage in night.edf has no duration, at 01:00:30 into the recording.",
       ""},
      {"45-s stages on a 30-s grid", EveryThirtySeconds(4, 45), "",
       "3 sleep stages in night.edf overlap the stage before them, the first at 00:00:30" + Rule},
      {"a second stage inside an epoch", Inside, "",
       "A sleep stage in night.edf overlaps the stage before it, at 00:00:40" + Rule},
      {"another stage in the same epoch, off the second, in small letters",
       {{0, 30, "Sleep stage 2"}, {0.25L, 30, "sleep stage 3"}},
       "",
       "A sleep stage in night.edf overlaps the stage before it, at 00:00:00.250" + Rule},
      {"stages without a duration and overlaps", Mixed,
       "A sleep stage in night.edf has no duration, at 01:00:30 into the recording.",
       "3 sleep stages in night.edf overlap the stage before them, the first at 00:00:30" + Rule},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // One record holds the night, as in a scoring file.
    TCustomEDFplusAnnotationList List{86400};
    List.AddContinuousBlocks(0, 1, 0);
    // A negative result ends the whole test, so that the walk never runs on a list that lacks a
    // note, where a case expecting no fault could pass for the wrong reason.
    for (const TStageNote& N : C.Notes) ASSERT_GE(List.Add(N.Text, N.Signal, N.Duration, N.Onset), 0);
    const TSleepStageFaults Faults = FindSleepStageFaults(List, 0);
    // Any() is also true for overlaps alone, where the refusal text stays empty, so it cannot by
    // itself tell a refusal from a note.
    EXPECT_EQ(Faults.Any(), !C.Refusal.empty() || !C.Note.empty());
    EXPECT_EQ(SleepStageFaultText(Faults, "night.edf"), C.Refusal);
    EXPECT_EQ(SleepStageOverlapText(Faults, "night.edf"), C.Note);
  }
}

// One stage of a text for every reader: the part before the tag, whatever its letter case, R&K 1 to 3 and AASM N1
// to N3 alike, stage 4 apart.
TEST(SleepStageFaults, OneStageOfEachText) {
  const std::vector<std::pair<std::string, TSleepStage>> Cases{
      {"Sleep stage W", TSleepStage::Wake},
      {"SLEEP STAGE W", TSleepStage::Wake},
      {"Sleep stage 1", TSleepStage::Stage1},
      {"sleep stage n1", TSleepStage::Stage1},
      {"Sleep stage N2@@jd", TSleepStage::Stage2},
      {"Sleep stage 3", TSleepStage::Stage3},
      {"Sleep stage N3", TSleepStage::Stage3},
      {"Sleep stage 4", TSleepStage::Stage4},
      {"sleep stage r", TSleepStage::REM},
      {"MOVEMENT TIME", TSleepStage::Movement},
      {"Sleep stage ?", TSleepStage::Unknown},
      {"Sleep stage N4", TSleepStage::None},
      {"Sleep stage 2 ", TSleepStage::None},
      {"@@Sleep stage 2", TSleepStage::None},
      {"Apnea", TSleepStage::None},
      {"", TSleepStage::None},
  };
  TRegExprAnd Any;
  // The expression and SleepStageOfText must change together: a text that one takes for a stage
  // and the other does not fails below. Unknown counts as a stage here, None does not.
  Any.SetPattern(AnySleepStageExpression());
  for (const auto& [Text, Stage] : Cases) {
    SCOPED_TRACE(Text);
    EXPECT_EQ(SleepStageOfText(Text), Stage);
    // The expression selects the same texts (iterators hand it the part before the tag).
    EXPECT_EQ(Any.Match(StripAnnotationTag(Text)), Stage != TSleepStage::None);
  }
}

// The faults point at the stages by the tags they were given; an overlap names the stage that reaches furthest.
TEST(SleepStageFaults, FinderNamesTheStagesByTag) {
  // Tag 10 covers 0 to 90 s. Tags 11 and 13 start inside it, and 13 counts although 11, the nearer
  // stage, has ended at 60 s. Tag 12 has no duration and is counted only as such. Tag 14 starts
  // exactly at 90 s and overlaps nothing.
  TSleepStageFaultFinder Finder;
  Finder.Add(0, 90, 2, 10);
  Finder.Add(30, 30, 3, 11);
  Finder.Add(60, 0, 3, 12);
  Finder.Add(60, 30, 4, 13);
  Finder.Add(90, 30, 4, 14);
  const TSleepStageFaults& F = Finder.Faults();
  EXPECT_EQ(F.WithoutDuration, 1);
  EXPECT_EQ(F.FirstWithoutDurationTag, 12);
  EXPECT_EQ(F.Overlapping, 2);
  EXPECT_EQ(F.FirstOverlapTag, 11);
  EXPECT_EQ(F.OverlappedTag, 10);
  EXPECT_EQ(F.OverlappedEnd, 90);
  // 90061.5 s is 25 h, 1 min and 1.5 s: hours run on past 24 instead of turning into days, and the
  // sign stands before the whole time.
  EXPECT_EQ(SleepStageTimeText(-90061.5L), "-25:01:01.500");
}

}  // namespace
}  // namespace quorvel

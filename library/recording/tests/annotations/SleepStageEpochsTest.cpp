// The one reading of a hypnogram: epoch length, phase and each epoch's stage, and the refusals that name the file
// and the place.
#include "recording/annotations/SleepStageEpochs.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include "foundation/RegExprAnd.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationList.h"

namespace quorvel {
namespace {

// Feeds short hypnograms to the reading of sleep stages and compares epoch length, grid start,
// stages and refusal texts with expected ones. Notes written as literals go through MarksOf to
// ReadSleepStageEpochs, which fills a TSleepStageEpochs; StagesText turns its stages into a
// string, and SleepStageEpochsFaultText words a refusal. Other tests put the notes into an
// annotation list and read from that, so that signals, texts and filters take part. Checks that
// come after a reading, such as those against the first sample, work on the epochs it filled, so a
// successful reading has to come first.
struct TNote {
  long double Onset;
  long double Duration;
  std::string Text;
  // Counts only where a test passes it on to an annotation list; MarksOf leaves it out, so marks
  // made there know no signal.
  int32_t Signal = 0;
};

// The stages as characters of "W1234RM?", '.' for None, so that a case reads at a glance.
std::string StagesText(const TSleepStageEpochs& Epochs) {
  std::string Text;
  // The stage's value is the index into the string, so the characters must stand in the order of
  // the enumerators: index 2 gives '2' for Stage2. None is caught before the lookup because the
  // string has no character for it.
  for (const TSleepStage S : Epochs.Stages) Text += S == TSleepStage::None ? '.' : "W1234RM?"[static_cast<int>(S)];
  return Text;
}

// Keeps the order of the notes, which the cases with two stages on one grid line depend on. A text
// that names no stage is passed on as a mark as well, so skipping it is left to the reading:
// "Lights off" with its duration of 0 must not be refused as a stage without a duration.
std::vector<TSleepStageMark> MarksOf(const std::vector<TNote>& Notes) {
  std::vector<TSleepStageMark> Marks;
  for (const TNote& N : Notes) Marks.push_back({N.Onset, N.Duration, SleepStageOfText(N.Text)});
  return Marks;
}

// Runs of one stage: Count stages of Duration seconds from Onset, every Step seconds.
std::vector<TNote> Runs(long double Onset, int32_t Count, long double Duration, long double Step,
                        const std::string& Text) {
  std::vector<TNote> Notes;
  // Each onset is counted from the first one, so no rounding adds up along the run. Duration and
  // Step are separate so that stages can overlap: 4 stages of 45 s every 30 s begin at 0, 30, 60
  // and 90 and each reaches 15 s past the next line.
  for (int32_t I = 0; I < Count; ++I) Notes.push_back({Onset + Step * I, Duration, Text});
  return Notes;
}

// Each case is a hypnogram that must be read without a refusal. The same notes may be read or
// refused depending on the epoch named, so a case gives both the named length and the length
// expected.
TEST(SleepStageEpochs, ReadsTheEpochsEveryReaderSees) {
  struct TCase {
    const char* Name;
    std::vector<TNote> Notes;
    // The epoch length the settings name, in seconds. It decides only where the durations leave
    // the length open: 30-s stages are read in 30 s though 15 is named, while runs of 40 and 80 s
    // need the 20 named here.
    int32_t NamedEpoch;
    // The length found, in seconds; 0 when there is no stage to find it from.
    int32_t Epoch;
    // The first line of the grid, in seconds into the recording. It can differ slightly from the
    // first onset, which may lie up to half a millisecond off its line.
    long double Start;
    // One character for each epoch from Start on, with '.' for an epoch between stages that none
    // covers.
    std::string Stages;
  };
  const std::vector<TCase> Cases{
      {"no stage", {{0, 30, "Apnea"}, {10, 0, "Lights off"}}, 30, 0, 0, ""},
      {"30-s stages, one run over two epochs, tags and other letter cases",
       {{0, 60, "Sleep stage W"}, {60, 30, "SLEEP STAGE N1@@jd"}, {90, 30, "sleep stage r"}},
       30,
       30,
       0,
       "WW1R"},
      {"a 20-s scoring",
       {{0, 20, "Sleep stage W"}, {20, 40, "Sleep stage 2"}, {60, 20, "Sleep stage 3"}},
       30,
       20,
       0,
       "W223"},
      {"runs of 60 s on the 30-s grid", {{0, 60, "Sleep stage 2"}, {60, 120, "Sleep stage R"}}, 30, 30, 0, "22RRRR"},
      {"a 20-s scoring written as 40-s runs, the settings naming 20",
       {{0, 40, "Sleep stage W"}, {40, 80, "Sleep stage 2"}},
       20,
       20,
       0,
       "WW2222"},
      {"a 30-s scoring is read in 30 s whatever the settings name",
       {{0, 30, "Sleep stage 2"}, {30, 30, "Sleep stage 3"}},
       15,
       30,
       0,
       "23"},
      {"a 20-s scoring in 60-s runs, the settings naming 20",
       {{0, 60, "Sleep stage W"}, {80, 60, "Sleep stage 2"}},
       20,
       20,
       0,
       "WWW.222"},
      {"a recording that starts 0.6 s after the second, lights 13.4 s into the epoch",
       {{13.4L, 30, "Sleep stage W"}, {43.4L, 30, "Sleep stage 1"}},
       30,
       30,
       13.4L,
       "W1"},
      {"unscored epochs between stages", {{0, 30, "Sleep stage W"}, {90, 30, "Sleep stage 2"}}, 30, 30, 0, "W..2"},
      {"a short later stage nested in a longer earlier one",
       {{0, 90, "Sleep stage 2"}, {30, 30, "Sleep stage R"}},
       30,
       30,
       0,
       "2R2"},
      {"one onset twice: the later in the file counts",
       {{0, 30, "Sleep stage 2"}, {0, 30, "Sleep stage 3"}, {30, 30, "Sleep stage W"}},
       30,
       30,
       0,
       "3W"},
      {"stages given out of order", {{30, 30, "Sleep stage W"}, {0, 30, "Sleep stage 4"}}, 30, 30, 0, "4W"},
      {"an onset written to the millisecond",
       {{0, 30, "Sleep stage 2"}, {29.9996L, 30, "Sleep stage 3"}},
       30,
       30,
       0,
       "23"},
      {"two onsets on one grid line, the earlier onset later in the file: the later in the file counts",
       {{0, 30, "Sleep stage 2"}, {30.0003L, 30, "Sleep stage 3"}, {29.9998L, 30, "Sleep stage W"}},
       30,
       30,
       0,
       "2W"},
      {"movement time and unknown", {{0, 30, "Movement time"}, {30, 30, "Sleep stage ?"}}, 30, 30, 0, "M?"},
      {"onsets jittering either side of the grid lines: the grid most lie on, durations ending on it",
       {{0.0004L, 119.9992L, "Sleep stage W"},
        {119.9996L, 60.0008L, "Sleep stage 2"},
        {180.0004L, 30, "Sleep stage 3"}},
       30,
       30,
       0,
       "WWWW223"},
      {"onsets each within half a millisecond of the first onset's grid",
       {{0.0004L, 30, "Sleep stage W"}, {30.0008L, 30, "Sleep stage 1"}, {60.0008L, 30, "Sleep stage 2"}},
       30,
       30,
       0.0004L,
       "W12"},
      {"a duration 0.4 ms over whole seconds that ends on the grid",
       {{0, 30.0004L, "Sleep stage W"}, {30.0004L, 30, "Sleep stage 2"}},
       30,
       30,
       0,
       "W2"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSleepStageEpochs Epochs;
    // An assertion, since the values below mean nothing after a refusal; it leaves the whole test,
    // so later cases do not run. The refusal's text is printed to show why.
    ASSERT_TRUE(ReadSleepStageEpochs(MarksOf(C.Notes), C.NamedEpoch, Epochs))
        << SleepStageEpochsFaultText(Epochs, "night.edf");
    EXPECT_EQ(Epochs.Epoch, C.Epoch);
    // The times are long double and the macro compares double, so both sides are narrowed; it
    // allows a few units in the last place.
    EXPECT_DOUBLE_EQ(static_cast<double>(Epochs.Start), static_cast<double>(C.Start));
    EXPECT_EQ(StagesText(Epochs), C.Stages);
    // An accepted reading has no fault, and its text is then empty rather than a general message.
    EXPECT_EQ(SleepStageEpochsFaultText(Epochs, "night.edf"), "");
  }
}

// Each case must be refused with one particular fault and word for word with one text, so a change
// of wording, of the place named or of the order in which faults are looked for shows here.
TEST(SleepStageEpochs, RefusalsNameTheFileAndThePlace) {
  struct TCase {
    const char* Name;
    std::vector<TNote> Notes;
    int32_t NamedEpoch;
    // Checked apart from the text, because different faults could otherwise be told apart only by
    // their wording.
    TSleepStageEpochsFault Fault;
    std::string Text;
  };
  // Three sound stages and one an hour later without a duration. Its onset, 3630 s, is 121 epochs
  // of 30 s and so lies on the grid: the missing duration is the only fault, and the time must be
  // written with its hour, 01:00:30.
  std::vector<TNote> WithoutDuration = Runs(0, 3, 30, 30, "Sleep stage 2");
  WithoutDuration.push_back({3630, 0, "SLEEP STAGE W"});
  // The tolerance is half a millisecond and applies to a stage's end as well as its onset. A stage
  // at 0.0004 lasting 30.0008 s ends at 30.0012, 0.8 ms past the line at 30.0004, and is refused
  // although its length is within a millisecond of 30 s. Texts carry as many digits as the
  // decision needs: 30.0006 would look like 30.001 in three. A stray first stage does not set the
  // grid: with onsets 13.4, 30, 60 and 90 the grid starts at 30 and the stage at 13.4 is the one
  // named.
  const std::vector<TCase> Cases{
      {"45-s stages every 30 s", Runs(0, 4, 45, 30, "Sleep stage 2"), 30, TSleepStageEpochsFault::NoEpoch,
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:00 into the recording in "
       "night.edf lasts 45 s."},
      {"a 20-s scoring written as 40-s runs, the settings naming 30",
       {{0, 40, "Sleep stage W"}, {40, 80, "Sleep stage 2"}},
       30,
       TSleepStageEpochsFault::NoEpoch,
       "Sleep score durations fit 20-s epochs, and the settings name no 20-s epochs: the sleep stage at 00:00:00 into "
       "the recording in night.edf lasts 40 s."},
      {"a stage 13.4 s into an epoch",
       {{0, 30, "Sleep stage 2"}, {30, 30, "Sleep stage 2"}, {73.4L, 30, "Sleep stage 3"}},
       30,
       TSleepStageEpochsFault::OffGrid,
       "Sleep score not aligned to epoch: the sleep stage at 00:01:13.400 into the recording in night.edf lies off "
       "the 30-s epochs that start at 00:00:00."},
      {"the named epoch does not fit the onsets",
       {{0, 40, "Sleep stage W"}, {50, 40, "Sleep stage 2"}},
       20,
       TSleepStageEpochsFault::OffGrid,
       "Sleep score not aligned to epoch: the sleep stage at 00:00:50 into the recording in night.edf lies off the "
       "20-s epochs that start at 00:00:00."},
      {"45-s stages every 30 s, the settings naming 1 s", Runs(0, 4, 45, 30, "Sleep stage 2"), 1,
       TSleepStageEpochsFault::NoEpoch,
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:00 into the recording in "
       "night.edf lasts 45 s."},
      {"a 15-s scoring the settings name", Runs(0, 3, 15, 15, "Sleep stage 2"), 15, TSleepStageEpochsFault::NoEpoch,
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:00:00 into the recording in "
       "night.edf lasts 15 s."},
      {"one stray stage off the grid, first",
       {{13.4L, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {60, 30, "Sleep stage 2"}, {90, 30, "Sleep stage 3"}},
       30,
       TSleepStageEpochsFault::OffGrid,
       "Sleep score not aligned to epoch: the sleep stage at 00:00:13.400 into the recording in night.edf lies off "
       "the 30-s epochs that start at 00:00:30."},
      {"a duration under a second",
       {{0, 30, "Sleep stage 2"}, {30, 1e-17L, "Sleep stage 3"}},
       30,
       TSleepStageEpochsFault::NotWholeSeconds,
       "Sleep score duration is not an integer value: the sleep stage at 00:00:30 into the recording in night.edf "
       "lasts 1e-17 s."},
      {"a duration that is not a number",
       {{0, 30, "Sleep stage 2"}, {30, std::numeric_limits<long double>::quiet_NaN(), "Sleep stage 3"}},
       30,
       TSleepStageEpochsFault::NotFinite,
       "Sleep score time is not a number: a sleep stage in night.edf has an onset or a duration that is not a "
       "number."},
      {"an infinite duration",
       {{0, std::numeric_limits<long double>::infinity(), "Sleep stage 2"}},
       30,
       TSleepStageEpochsFault::NotFinite,
       "Sleep score time is not a number: a sleep stage in night.edf has an onset or a duration that is not a "
       "number."},
      {"an onset that is not a number",
       {{std::numeric_limits<long double>::quiet_NaN(), 30, "Sleep stage 2"}},
       30,
       TSleepStageEpochsFault::NotFinite,
       "Sleep score time is not a number: a sleep stage in night.edf has an onset or a duration that is not a "
       "number."},
      {"a negative duration",
       {{0, 30, "Sleep stage 2"}, {30, -30, "Sleep stage 3"}},
       30,
       TSleepStageEpochsFault::NoDuration,
       "A sleep stage in night.edf has no duration, at 00:00:30 into the recording."},
      {"a duration of 30.5 s",
       {{0, 30, "Sleep stage 2"}, {30, 30.5L, "Sleep stage 3"}},
       30,
       TSleepStageEpochsFault::NotWholeSeconds,
       "Sleep score duration is not an integer value: the sleep stage at 00:00:30 into the recording in night.edf "
       "lasts 30.5 s."},
      {"a stage without a duration after an hour", WithoutDuration, 30, TSleepStageEpochsFault::NoDuration,
       "A sleep stage in night.edf has no duration, at 01:00:30 into the recording."},
      {"a duration within a millisecond of whole seconds whose end lies off the grid: the digits that decide",
       {{0.0004L, 30.0008L, "Sleep stage 2"}, {30.0004L, 30, "Sleep stage 3"}},
       30,
       TSleepStageEpochsFault::NotWholeSeconds,
       "Sleep score duration is not an integer value: the sleep stage at 00:00:00.0004 into the recording in "
       "night.edf lasts 30.0008 s."},
      {"an onset 0.6 ms off the grid: the digits that decide",
       {{0, 30, "Sleep stage 2"}, {30.0006L, 30, "Sleep stage 3"}},
       30,
       TSleepStageEpochsFault::OffGrid,
       "Sleep score not aligned to epoch: the sleep stage at 00:00:30.0006 into the recording in night.edf lies off "
       "the 30-s epochs that start at 00:00:00."},
      {"onsets jittering about the grid but one 1.2 ms off it",
       {{0.0004L, 30, "Sleep stage 2"},
        {29.9996L, 30, "Sleep stage 2"},
        {60.0004L, 30, "Sleep stage 2"},
        {90.0012L, 30, "Sleep stage 3"}},
       30,
       TSleepStageEpochsFault::OffGrid,
       "Sleep score not aligned to epoch: the sleep stage at 00:01:30.0012 into the recording in night.edf lies off "
       "the 30-s epochs that start at 00:00:00."},
      {"a duration past any recording",
       {{0, 1e15L, "Sleep stage 2"}},
       30,
       TSleepStageEpochsFault::TooManyEpochs,
       "The sleep stages in night.edf span more epochs than a hypnogram can hold."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSleepStageEpochs Epochs;
    // Only an expectation, since a refused reading leaves a state that is meant to be looked at,
    // as the next lines do.
    EXPECT_FALSE(ReadSleepStageEpochs(MarksOf(C.Notes), C.NamedEpoch, Epochs));
    EXPECT_EQ(Epochs.Fault, C.Fault);
    // A refusal leaves no stages behind, so a caller that goes on regardless does not work with
    // half a hypnogram. The fault and its place are kept, since the text below is made from them.
    EXPECT_TRUE(Epochs.Empty());
    EXPECT_EQ(SleepStageEpochsFaultText(Epochs, "night.edf"), C.Text);
  }
}

// A file that older versions wrote, with a stage of a duration in no whole seconds: the refusal names that
// annotation by its time, its text and its duration, as the login shows it, and says what can be done.
TEST(SleepStageEpochs, TheRefusedStageIsNamedByItsText) {
  // One block of 86400 s, a whole day, so both onsets used here fall inside it.
  TCustomEDFplusAnnotationList List{86400};
  List.AddContinuousBlocks(0, 1, 0);
  ASSERT_GE(List.Add("Sleep stage W", 0, 30, 0), 0);
  // Add takes the duration before the onset, the other way round from TNote: this stage lasts
  // 10.65 s from 64.59 s. It lies off the 30-s grid too, but the refusal expected is the one for
  // its duration, which therefore comes first.
  ASSERT_GE(List.Add("Sleep stage 2@@Resp nasal flow", 0, 10.65L, 64.59L), 0);
  std::vector<std::string> Texts;
  TSleepStageEpochs Epochs;
  // SleepStageMarksOf fills Texts while it collects the marks. The same vector must go to
  // SleepStageEpochsFaultText afterwards, which takes the refused stage's text from it.
  ASSERT_FALSE(ReadSleepStageEpochs(SleepStageMarksOf(List, -1, nullptr, &Texts), 30, Epochs));
  // With Texts given, the stage is quoted by its full text, tag included; without them, as in the
  // cases above, the sentence names it by time and duration alone.
  EXPECT_EQ(SleepStageEpochsFaultText(Epochs, "night_jd.edf", &Texts),
            "Sleep score duration is not an integer value: the sleep stage \"Sleep stage 2@@Resp nasal flow\" at "
            "00:01:04.590 into the recording in night_jd.edf lasts 10.65 s.");
  EXPECT_EQ(SleepStageRefusalAdvice("night_jd.edf"),
            "To score the recording, move night_jd.edf aside (rename it, or move it to another folder) and log in to "
            "sleep scoring again: scoring then starts a new scoring file on the recording's epochs.");
}

// Overlaps are read as the later stage and said once, as every reader says them.
TEST(SleepStageEpochs, OverlapsAreNoted) {
  TSleepStageEpochs Epochs;
  // An overlap does not refuse the reading: it returns true and records the overlap in Faults,
  // from which the note is worded. The time named, 00:00:30, is the onset of the later stage.
  ASSERT_TRUE(ReadSleepStageEpochs(MarksOf({{0, 90, "Sleep stage 2"}, {30, 30, "Sleep stage R"}}), 30, Epochs));
  EXPECT_EQ(SleepStageOverlapText(Epochs.Faults, "night.edf"),
            "A sleep stage in night.edf overlaps the stage before it, at 00:00:30 into the recording: the later stage "
            "counts where they overlap.");
}

// The grid goes on beyond the stages: a reader asks for the epoch of any instant.
TEST(SleepStageEpochs, EpochOfAnInstant) {
  TSleepStageEpochs Epochs;
  // The grid starts at 30.6 s, so epoch 0 runs to 60.6 and epoch 1 to 90.6; the numbers below
  // follow from these lines.
  ASSERT_TRUE(ReadSleepStageEpochs(MarksOf({{30.6L, 30, "Sleep stage W"}, {60.6L, 30, "Sleep stage 2"}}), 30, Epochs));
  EXPECT_EQ(Epochs.EpochIndexAt(30.6L), 0);
  EXPECT_EQ(Epochs.EpochIndexAt(60.5999L), 1);  // within half a millisecond of the edge
  // 2 ms before the line at 60.6 is beyond the tolerance, so the instant still belongs to epoch 0.
  EXPECT_EQ(Epochs.EpochIndexAt(60.598L), 0);
  EXPECT_EQ(Epochs.EpochIndexAt(0.6L), -1);
  // Indices before the start round down, not towards zero: 0.5 lies 30.1 s before the start, a
  // little over one epoch, which gives -2, where cutting off the fraction would give -1.
  EXPECT_EQ(Epochs.EpochIndexAt(0.5L), -2);
  EXPECT_EQ(Epochs.StageAt(75), TSleepStage::Stage2);
  // Epoch 2, from 90.6, lies on the grid but past the last stage, so it has no stage rather than
  // the last one's.
  EXPECT_EQ(Epochs.StageAt(95), TSleepStage::None);
  // 100 lies 69.4 s after the start, so two whole epochs fit and the line is 30.6 + 60 = 90.6,
  // although no stage is scored beyond it.
  EXPECT_DOUBLE_EQ(static_cast<double>(Epochs.GridLineAtOrBefore(100)), 90.6);
  EXPECT_DOUBLE_EQ(static_cast<double>(Epochs.End()), 90.6);
  // The last epoch before an end: an end within half a millisecond of a grid line closes the epoch before it.
  for (const auto& [End, Last] : std::vector<std::pair<long double, int64_t>>{
           {60.6L, 0}, {60.6003L, 0}, {60.5997L, 0}, {60.602L, 1}, {90.6L, 1}, {120L, 2}})
    EXPECT_EQ(Epochs.LastEpochBefore(End), Last) << static_cast<double>(End);
  int64_t First = 0, Last = 0;
  // The end lies 0.3 ms past the line at 60.6 and counts as lying on it. Without the tolerance
  // epoch 1 would be taken in for a sliver of its length, and Last would be 1.
  ASSERT_TRUE(Epochs.ScoredEpochsWithin(30.6L, 60.6003L, First, Last));
  EXPECT_EQ(Last, 0);
}

// A file's list: the stages of one annotation signal, in any letter case; other texts and signals do not count.
TEST(SleepStageEpochs, ReadsAnAnnotationList) {
  TCustomEDFplusAnnotationList List{86400};
  List.AddContinuousBlocks(0, 1, 0);
  // Two stages share the onset 60 on different signals, so a reading that mixed the signals would
  // show in the third epoch.
  const std::vector<TNote> Notes{{0, 30, "Sleep stage W"},     {30, 30, "sleep stage n2@@jd"}, {45, 10, "Apnea"},
                                 {60, 30, "Sleep stage 3", 1}, {60, 30, "Sleep stage R"},      {12, 0, "Lights off"}};
  for (const TNote& N : Notes) ASSERT_GE(List.Add(N.Text, N.Signal, N.Duration, N.Onset), 0);
  TSleepStageEpochs Epochs;
  // In this form the number is the annotation signal, not an epoch length as in the form that
  // takes marks; the 30 s come from the durations.
  ASSERT_TRUE(ReadSleepStageEpochs(List, 0, Epochs));
  EXPECT_EQ(Epochs.Epoch, 30);
  EXPECT_EQ(StagesText(Epochs), "W2R");
  // The same Epochs is filled again: nothing of the first reading may remain, neither its three
  // stages nor its start at 0.
  ASSERT_TRUE(ReadSleepStageEpochs(List, 1, Epochs));
  EXPECT_EQ(StagesText(Epochs), "3");
  // The grid starts at the first stage of the signal read, not at the start of the recording.
  EXPECT_DOUBLE_EQ(static_cast<double>(Epochs.Start), 60.0);
}

// The epochs scoring writes on are counted from its file's first sample (0.6 s after the header's second in a file
// that starts a fraction of a second later): the grid must pass through it, and no stage may begin before it. The
// report asks only the latter: stages before the first sample would lose their epochs to the recording's edge.
TEST(SleepStageEpochs, AGridThroughTheFilesFirstSample) {
  struct TCase {
    const char* Name;
    std::vector<TNote> Notes;
    // Where the recording's samples begin, in seconds after the header's start second.
    long double FirstSample;
    std::string Refusal;
    bool Before = false;  // refused as before the first sample, by the report too
  };
  // The two checks part at the stages from 13.4 s: they lie off the grid through 0, yet after the
  // first sample, so only the grid check refuses them. A stage at -29.4 shows the reverse: it is
  // exactly one epoch before 0.6 and so on the grid, but still begins before the first sample. Its
  // text leaves out the clause about the header's second, which fits only stages counted from
  // second 0. An onset of 0.5996 is 0.4 ms early and passes as lying on the first sample.
  const std::vector<TCase> Cases{
      {"no stage", {}, 0.6L, ""},
      {"stages from the start", {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}}, 0, ""},
      {"stages from the third epoch", {{60, 30, "Sleep stage W"}}, 0, ""},
      {"an onset written to the millisecond", {{59.9996L, 30, "Sleep stage W"}}, 0, ""},
      {"stages 13.4 s into their epochs",
       {{13.4L, 30, "Sleep stage W"}, {43.4L, 30, "Sleep stage 2"}},
       0,
       "Sleep score not aligned to epoch: the sleep stage at 00:00:13.400 into the recording in night.edf lies off "
       "the 30-s epochs that start at 00:00:00."},
      {"stages from a first sample 0.6 s after the header's second",
       {{0.6L, 30, "Sleep stage W"}, {30.6L, 30, "Sleep stage 2"}},
       0.6L,
       ""},
      {"a first stage within half a millisecond before the first sample", {{0.5996L, 30, "Sleep stage W"}}, 0.6L, ""},
      {"stages counted from the header's second, the first sample 0.6 s after it",
       {{0, 30, "Sleep stage 1"}, {30, 30, "Sleep stage 2"}, {60, 60, "Sleep stage 2"}},
       0.6L,
       "Sleep score before the first sample: the first sleep stage in night.edf lies 0.6 s before the recording's "
       "first sample (the stage at 00:00:00 into the recording, the first sample at 00:00:00.600): the file counts "
       "its epochs from the header's second, not from the first sample.",
       true},
      {"20-s stages counted from the header's second, the first sample 0.25 s after it",
       {{0, 20, "Sleep stage W"}, {20, 20, "Sleep stage 2"}},
       0.25L,
       "Sleep score before the first sample: the first sleep stage in night.edf lies 0.25 s before the recording's "
       "first sample (the stage at 00:00:00 into the recording, the first sample at 00:00:00.250): the file counts "
       "its epochs from the header's second, not from the first sample.",
       true},
      {"a stage an epoch before the first sample",
       {{-29.4L, 30, "Sleep stage W"}, {0.6L, 30, "Sleep stage 2"}},
       0.6L,
       "Sleep score before the first sample: the first sleep stage in night.edf lies 30 s before the recording's "
       "first sample (the stage at -00:00:29.400 into the recording, the first sample at 00:00:00.600).",
       true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TSleepStageEpochs Read;
    // Named epoch 0: the stages of 20 and 30 s settle the length by themselves, and the case with
    // no stage is accepted too.
    ASSERT_TRUE(ReadSleepStageEpochs(MarksOf(C.Notes), 0, Read));
    // Each check gets a copy of the reading, because a refusal empties the epochs and sets their
    // fault; the second check would otherwise judge what the first left.
    TSleepStageEpochs Epochs = Read;
    EXPECT_EQ(RequireSleepStageGridThrough(Epochs, C.FirstSample), C.Refusal.empty());
    EXPECT_EQ(SleepStageEpochsFaultText(Epochs, "night.edf"), C.Refusal);
    // Empty for either of two reasons: there was no stage to read, or the check refused the
    // stages. A check that passes leaves them in place.
    EXPECT_EQ(Epochs.Empty(), C.Notes.empty() || !C.Refusal.empty());
    Epochs = Read;
    // The weaker check asks only for no stage before the first sample, so it accepts stages that
    // merely lie off the grid.
    EXPECT_EQ(RequireSleepStagesFrom(Epochs, C.FirstSample), !C.Before);
    EXPECT_EQ(SleepStageEpochsFaultText(Epochs, "night.edf"), C.Before ? C.Refusal : std::string());
  }
}

// A user's filter (a row's stored pattern) selects stage texts in any letter case when it selects them as the
// program writes them, and keeps them out in any letter case when it keeps those out; other texts, and a filter of
// its own letter case, are matched as they are.
TEST(SleepStageEpochs, AFilterOfStageTextsSelectsThemInAnyLetterCase) {
  struct TCase {
    std::string Filter;
    std::string Text;
    bool Selected;
    // Whether the part from "@@" on may be left out of the match. With false, "stage 2$" does not
    // select "SLEEP STAGE 2@@jd", since the text does not end after the 2; a pattern that names
    // the tag still selects by it.
    bool StripTag = true;
  };
  const std::string Family = TEDFplusAllSleepAnnotations::Class().RegExpr();
  // Letter case is set aside for stage texts only, so "Apnea" does not select "APNEA". It also
  // works in one direction: "Sleep stage W" selects "sleep stage w", but "SLEEP STAGE", which does
  // not match the program's own spelling, selects only texts written just so. A negated filter has
  // to keep a stage out in every spelling, or "!(Sleep stage)" would let "SLEEP STAGE W" through.
  const std::vector<TCase> Cases{
      {Family, "SLEEP STAGE W", true},
      {Family, "sleep stage n2@@jd", true},
      {Family, "Movement Time", true},
      {Family, "Apnea", false},
      {"Sleep stage W", "sleep stage w", true},
      {"Sleep stage W", "SLEEP STAGE 2", false},
      {"(Sleep)&(stage R)", "SLEEP STAGE R", true},
      {"SLEEP STAGE", "SLEEP STAGE W", true},
      {"SLEEP STAGE", "Sleep stage W", false},
      {"!(Sleep stage)", "SLEEP STAGE W", false},
      {"!(Sleep stage)", "Apnea", true},
      {"Apnea", "APNEA", false},
      {"((?i)@@jd$)", "SLEEP STAGE 2@@jd", true},
      {"Sleep stage 2@@jd", "SLEEP STAGE 2@@jd", true},
      {"Sleep stage 2@@jd", "SLEEP STAGE 2@@ab", false},
      {"stage 2$", "SLEEP STAGE 2@@jd", false, false},
      {"stage 2@@jd$", "SLEEP STAGE 2@@jd", true, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Filter + " / " + C.Text);
    TRegExprAnd Filter;
    Filter.SetPattern(C.Filter);
    // The result is an optional, compared with one that holds a value, so a test that gives no
    // answer fails even where false is expected.
    EXPECT_EQ(AnnotationFilterTest(Filter, C.Text, C.StripTag), std::optional<bool>(C.Selected));
  }
  // The reading takes the stages a row's filter selects, with their texts as tags.
  TCustomEDFplusAnnotationList List{86400};
  List.AddContinuousBlocks(0, 1, 0);
  for (const TNote& N : std::vector<TNote>{
           {0, 30, "SLEEP STAGE W"}, {30, 30, "sleep stage n2@@jd"}, {40, 2, "Apnea"}, {60, 30, "Sleep stage R"}})
    ASSERT_GE(List.Add(N.Text, 0, N.Duration, N.Onset), 0);
  TRegExprAnd Filter;
  Filter.SetPattern(Family);
  std::vector<std::string> Texts;
  TSleepStageEpochs Epochs;
  // The filter acts while the marks are collected, so "Apnea" gets neither a mark nor an entry in
  // Texts.
  ASSERT_TRUE(ReadSleepStageEpochs(SleepStageMarksOf(List, 0, &Filter, &Texts), 30, Epochs));
  EXPECT_EQ(StagesText(Epochs), "W2R");
  // Texts keep the spelling and the tag of the list, though the stages are recognised in any
  // letter case.
  EXPECT_EQ(Texts, (std::vector<std::string>{"SLEEP STAGE W", "sleep stage n2@@jd", "Sleep stage R"}));
  // Tags are indices into Texts: the second epoch's tag 1 leads to "sleep stage n2@@jd".
  EXPECT_EQ(Epochs.Tags, (std::vector<int32_t>{0, 1, 2}));
  Filter.SetPattern("Sleep stage R");
  ASSERT_TRUE(ReadSleepStageEpochs(SleepStageMarksOf(List, 0, &Filter), 30, Epochs));
  // One epoch and not "..R": the stages left out do not count towards the grid, which starts at
  // the first stage selected, at 60 s.
  EXPECT_EQ(StagesText(Epochs), "R");
  // No vector for the texts was passed this time, so the marks carry no tags; the tags of the
  // reading before must be gone as well.
  EXPECT_TRUE(Epochs.Tags.empty());
}

}  // namespace
}  // namespace quorvel

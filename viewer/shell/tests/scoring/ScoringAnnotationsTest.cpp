// The scoring operations on an annotation list: stages written over epochs checked against a
// plain one-stage-per-epoch model after every step, the joining of touching annotations,
// the first unscored epoch, the lights period and erasing a range.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "AnnotationLines.h"
#include "foundation/Exceptions.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "viewer/shell/scoring/ScoringAnnotations.h"

namespace quorvel {
namespace {

// Runs the functions that edit and query a scoring's annotations on lists built in memory, with
// times in seconds and epochs of 30 s. A test fills a TScoring, applies the operation and compares
// the dump of the list, or the value returned, with what it expects. Writing a stage and joining
// are separate steps: SetStageOverPeriod cuts or replaces the stages under its period but leaves
// equal neighbours apart until MergeAdjacentAnnotations runs. Stages that lie slightly off the
// epoch grid go through PutSleepStagesOnGrid before either.
constexpr int32_t Epoch = 30;

// A list of records of 30 s covering Seconds.
struct TScoring {
  // The block count is one more than Seconds needs: 3600 / 30 + 1 = 121. The division drops a
  // remainder, so Seconds should be a multiple of 30.
  explicit TScoring(int32_t Seconds = 3600) : List(Epoch) { List.AddContinuousBlocks(0, Seconds / Epoch + 1, 0); }
  // Takes the onset before the duration, the reverse of List.Add, so that the tables below read
  // like the dump. A negative result from List.Add is a failure, but the ASSERT leaves only this
  // helper and the test goes on.
  void Add(const std::string& Text, long double Onset, long double Duration, int32_t Signal = 0) {
    ASSERT_GE(List.Add(Text, Signal, Duration, Onset), 0);
  }
  // "text onset+duration" of every annotation in list order.
  std::vector<std::string> Dump() { return test::ListAnnotations(List); }
  TCustomEDFplusAnnotationList List;
};

TEST(ScoringAnnotationsTest, RandomStageWritesMatchAnEpochModel) {
  const std::vector<std::string> Stages = {"Sleep stage W", "Sleep stage 1", "Sleep stage 2", "Sleep stage 3",
                                           "Sleep stage 4", "Sleep stage R", "Sleep stage ?", "Movement time"};
  constexpr int32_t Epochs = 40;
  // mt19937 gives the same sequence for a seed on every platform, so a failing seed and step can
  // be run again.
  for (uint32_t Seed = 1; Seed <= 6; ++Seed) {
    SCOPED_TRACE(Seed);
    std::mt19937 Random(Seed);
    TScoring S(Epochs * Epoch);
    S.Add("Apnea", 95, 20);  // not a stage: never touched
    // -1 marks an epoch without a stage. It stays until a write covers the epoch, so a stage that
    // spills past its period shows up as a difference.
    std::vector<int32_t> Model(Epochs, -1);
    for (int32_t Step = 0; Step < 150; ++Step) {
      const int32_t First = static_cast<int32_t>(Random() % Epochs);
      // Between 1 and 6 epochs, cut at the end of the night: from epoch 38 a draw of 5 becomes
      // min(5, 40 - 38) = 2.
      const int32_t Count = std::min<int32_t>(1 + static_cast<int32_t>(Random() % 6), Epochs - First);
      const int32_t Stage = static_cast<int32_t>(Random() % Stages.size());
      SCOPED_TRACE(testing::Message() << "step " << Step << ": " << Stages[Stage] << " on epochs " << First << "+"
                                      << Count);
      ASSERT_GE(SetStageOverPeriod(S.List, Stages[Stage], 0, Count * Epoch, First * Epoch, Epoch), 0);
      MergeAdjacentAnnotations(S.List);
      std::fill(Model.begin() + First, Model.begin() + First + Count, Stage);

      std::vector<int32_t> Expanded(Epochs, -1);
      // The last stage seen, not the last annotation: the apnea is skipped before this is set, so
      // it cannot hide two equal stages that touch around it. It points into the list, which must
      // not change during the walk.
      const TEDFPlusAnnotation* Previous = nullptr;
      int32_t Apneas = 0;
      for (int32_t I = 0; I < S.List.Count(); ++I) {
        const TEDFPlusAnnotation& A = *S.List.Items(I);
        if (A.Text() == "Apnea") {
          EXPECT_EQ(A.Onset(), 95);
          EXPECT_EQ(A.Duration(), 20);
          ++Apneas;
          continue;
        }
        // An unknown text gives the index one past the last stage, which the next line refuses
        // before it could be used.
        const auto Index = std::find(Stages.begin(), Stages.end(), A.Text()) - Stages.begin();
        ASSERT_LT(Index, static_cast<std::ptrdiff_t>(Stages.size()));
        ASSERT_GT(A.Duration(), 0);
        ASSERT_EQ(static_cast<int64_t>(A.Onset()) % Epoch, 0);
        ASSERT_EQ(static_cast<int64_t>(A.Duration()) % Epoch, 0);
        if (Previous != nullptr) {
          const long double PreviousEnd = Previous->Onset() + Previous->Duration();
          ASSERT_GE(A.Onset(), PreviousEnd) << "stages overlap";
          // Two equal stages may follow each other only with a gap between them; touching ones
          // should have been joined by the merge above.
          ASSERT_FALSE(A.Onset() == PreviousEnd && A.Text() == Previous->Text()) << "touching equal stages remain";
        }
        // Spreads the stage over its epochs: 60+90 fills 2, 3 and 4, as the end 150 / 30 = 5 is
        // excluded.
        for (auto E = static_cast<int32_t>(A.Onset() / Epoch); E < (A.Onset() + A.Duration()) / Epoch; ++E)
          Expanded[static_cast<size_t>(E)] = static_cast<int32_t>(Index);
        Previous = &A;
      }
      EXPECT_EQ(Apneas, 1);
      // Fatal, since after the first difference every later step would start from a list that no
      // longer matches the model.
      ASSERT_EQ(Expanded, Model);
    }
  }
}

TEST(ScoringAnnotationsTest, StageWrittenInsideAnotherSplitsIt) {
  TScoring S;
  S.Add("Sleep stage W", 0, 300);
  // The period 60 to 120 cuts the W of 0 to 300 in two: 0+60 stays in front and 120+180 behind.
  EXPECT_GE(SetStageOverPeriod(S.List, "Sleep stage 2", 0, 60, 60, Epoch), 0);
  EXPECT_FALSE(MergeAdjacentAnnotations(S.List));
  EXPECT_EQ(S.Dump(), (std::vector<std::string>{"Sleep stage W 0+60", "Sleep stage 2 60+60", "Sleep stage W 120+180"}));

  // The same stage on the next epoch joins it.
  EXPECT_GE(SetStageOverPeriod(S.List, "Sleep stage 2", 0, 30, 120, Epoch), 0);
  EXPECT_TRUE(MergeAdjacentAnnotations(S.List));
  EXPECT_EQ(S.Dump(), (std::vector<std::string>{"Sleep stage W 0+60", "Sleep stage 2 60+90", "Sleep stage W 150+150"}));

  // Movement time replaces a stage it covers whole; other annotations stay.
  S.Add("Limb movement", 70, 5);
  // The period 60 to 150 is exactly the joined stage 2, so nothing of it is left. The limb
  // movement inside the period is no stage and survives.
  EXPECT_GE(SetStageOverPeriod(S.List, "Movement time", 0, 90, 60, Epoch), 0);
  EXPECT_EQ(S.Dump(), (std::vector<std::string>{"Sleep stage W 0+60", "Movement time 60+90", "Limb movement 70+5",
                                                "Sleep stage W 150+150"}));
}

// The duration has to be a multiple of a non-zero epoch. Zero counts as one, while 45, 30.5 and 20
// over 30 do not, and an epoch of 0 is refused whatever the duration.
TEST(ScoringAnnotationsTest, DurationsThatAreNoWholeEpochsAreRefused) {
  const struct {
    long double Duration;
    int32_t Epoch;
    bool Valid;
  } Cases[] = {{60, 30, true}, {0, 30, true}, {45, 30, false}, {30.5L, 30, false}, {20, 30, false}, {30, 0, false}};
  for (const auto& Case : Cases) {
    SCOPED_TRACE(testing::Message() << Case.Duration << " / " << Case.Epoch);
    TScoring S;
    S.Add("Sleep stage W", 0, 300);
    if (Case.Valid) {
      EXPECT_NO_THROW(SetStageOverPeriod(S.List, "Sleep stage 1", 0, Case.Duration, 30, Case.Epoch));
    } else {
      // Written out instead of EXPECT_THROW so that the message can be checked too.
      try {
        SetStageOverPeriod(S.List, "Sleep stage 1", 0, Case.Duration, 30, Case.Epoch);
        ADD_FAILURE() << "no exception";
      } catch (const EQuorvel& E) {
        EXPECT_EQ(E.Message(), "Invalid epoch duration");
      }
      // The refusal has to come before any change: a W already cut at 30 would show here.
      EXPECT_EQ(S.Dump(), std::vector<std::string>{"Sleep stage W 0+300"});
    }
  }
}

// Two annotations join when one ends exactly where the other starts and both the whole text, with
// case and tag, and the signal agree. They need not be neighbours in the list: in "interleaved" A
// 0+10 and A 10+2 become 0+12 across a B. In "two at the end" the first A at 10 moves the end to
// 15, so the second, still starting at 10, no longer touches and stays.
TEST(ScoringAnnotationsTest, MergeJoinsChainsOfTheSameTextAndSignal) {
  const struct {
    const char* Name;
    std::vector<std::tuple<std::string, long double, long double, int32_t>> Annotations;
    std::vector<std::string> After;
  } Cases[] = {
      {"chain", {{"A", 0, 10, 0}, {"A", 10, 5, 0}, {"A", 15, 5, 0}, {"A", 30, 5, 0}}, {"A 0+20", "A 30+5"}},
      {"other signal", {{"A", 0, 10, 0}, {"A", 10, 5, 1}}, {"A 0+10", "A 10+5"}},
      {"case differs", {{"A", 0, 10, 0}, {"a", 10, 5, 0}}, {"A 0+10", "a 10+5"}},
      {"tag differs", {{"A@@EEG", 0, 10, 0}, {"A", 10, 5, 0}}, {"A@@EEG 0+10", "A 10+5"}},
      {"interleaved", {{"A", 0, 10, 0}, {"B", 5, 5, 0}, {"B", 10, 5, 0}, {"A", 10, 2, 0}}, {"A 0+12", "B 5+10"}},
      {"two at the end", {{"A", 0, 10, 0}, {"A", 10, 5, 0}, {"A", 10, 7, 0}}, {"A 0+15", "A 10+7"}},
      {"no durations", {{"L", 40, 0, 0}, {"L", 40, 0, 0}}, {"L 40+0"}},
      {"gap", {{"A", 0, 10, 0}, {"A", 11, 5, 0}}, {"A 0+10", "A 11+5"}},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TScoring S;
    for (const auto& [Text, Onset, Duration, Signal] : Case.Annotations) S.Add(Text, Onset, Duration, Signal);
    MergeAdjacentAnnotations(S.List);
    EXPECT_EQ(S.Dump(), Case.After);
  }
  TScoring One;
  One.Add("A", 0, 10);
  // The return value tells whether anything was joined, and a single annotation has no partner.
  EXPECT_FALSE(MergeAdjacentAnnotations(One.List));
}

// Follows the stages from 0 for as long as each starts where the last one ended. W 0+300 and stage
// 1 300+30 give 330, with the apnea between them passed over. A first stage at 30 leaves the run
// empty, so the answer is 0.
TEST(ScoringAnnotationsTest, FirstUnscoredIsTheEndOfTheRunFromZero) {
  const struct {
    const char* Name;
    std::vector<std::tuple<std::string, long double, long double>> Annotations;
    std::optional<long double> Want;
  } Cases[] = {
      {"gap at 600", {{"Sleep stage W", 0, 600}, {"Sleep stage 2", 630, 300}}, 600},
      {"starts at 30", {{"Sleep stage W", 30, 600}}, 0},
      {"scored to the end", {{"Sleep stage W", 0, 300}, {"Sleep stage R", 300, 300}}, 600},
      {"scored past other events", {{"Sleep stage W", 0, 300}, {"Apnea", 100, 20}, {"Sleep stage 1", 300, 30}}, 330},
      {"no stages", {{"Apnea", 100, 20}}, 0},
      {"empty", {}, 0},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TScoring S;
    for (const auto& [Text, Onset, Duration] : Case.Annotations) S.Add(Text, Onset, Duration);
    // Each row wants a value, so an empty optional fails even where 0 is expected.
    EXPECT_EQ(FirstUnscoredOffset(S.List), Case.Want);
  }
}

// Stages another program wrote to the millisecond, a hair off the grid (as the one reading of stages takes them, on
// it), in any annotation signal: put on the grid, every scoring edit beside or over them leaves stages the one
// reading reads, with no sliver of a stage; stages further off and other annotations stay as they are.
TEST(ScoringAnnotationsTest, StagesAHairOffTheGridArePutOnItForTheEdits) {
  // After is the dump once the stages are on the grid and Run has edited them. The apnea keeps its
  // 59.9996 and so comes before the stage 3 moved from the same onset to 60.
  struct TEdit {
    const char* Name;
    std::function<void(TCustomEDFplusAnnotationList&)> Run;
    std::vector<std::string> After;
  };
  const std::vector<TEdit> Edits{
      {"a stage over the second epoch",
       [](TCustomEDFplusAnnotationList& L) { SetStageOverPeriod(L, "Sleep stage 1", 0, 30, 30, Epoch); },
       {"Sleep stage W 0+30", "Sleep stage 1 30+30", "Apnea 59.9996+10", "Sleep stage 3 60+30", "Sleep stage 2 90+30",
        "Sleep stage 2 120+30"}},
      {"neighbours joined",
       [](TCustomEDFplusAnnotationList& L) { MergeAdjacentAnnotations(L); },
       {"Sleep stage W 0+30", "Sleep stage 2 30+30", "Apnea 59.9996+10", "Sleep stage 3 60+30", "Sleep stage 2 90+60"}},
      {"the first unscored epoch",
       [](TCustomEDFplusAnnotationList& L) {
         // The five stages run without a gap from 0 to 150 once they are on the grid. Off it, the
         // first would end at 30 and the next start at 29.9996.
         const std::optional<long double> At = FirstUnscoredOffset(L);
         ASSERT_TRUE(At.has_value());
         EXPECT_EQ(*At, 150);
         SetStageOverPeriod(L, "Sleep stage R", 0, 30, *At, Epoch);
       },
       {"Sleep stage W 0+30", "Sleep stage 2 30+30", "Apnea 59.9996+10", "Sleep stage 3 60+30", "Sleep stage 2 90+30",
        "Sleep stage 2 120+30", "Sleep stage R 150+30"}},
  };
  for (const TEdit& E : Edits) {
    SCOPED_TRACE(E.Name);
    TScoring S(600);
    S.Add("Sleep stage W", 0, 30);
    S.Add("Sleep stage 2", 29.9996L, 30);
    S.Add("Apnea", 59.9996L, 10);
    // The one stage in signal 1, which shows that the grid step and the edits do not stop at
    // signal 0.
    S.Add("Sleep stage 3", 59.9996L, 30, 1);
    S.Add("Sleep stage 2", 90.0004L, 30);
    S.Add("Sleep stage 2", 120, 30);
    // The first call reports that it moved something and the second that nothing was left to move,
    // so repeating the step is harmless.
    EXPECT_TRUE(PutSleepStagesOnGrid(S.List, Epoch, 0));
    EXPECT_FALSE(PutSleepStagesOnGrid(S.List, Epoch, 0));
    E.Run(S.List);
    EXPECT_EQ(S.Dump(), E.After);
    TSleepStageEpochs Epochs;
    // Besides the expected dump, each edit has to leave a list that the common reading of stages
    // accepts; its fault text is added to the failure.
    EXPECT_TRUE(ReadSleepStageEpochs(S.List, -1, Epochs)) << SleepStageEpochsFaultText(Epochs, "night.edf");
  }
}

// Only one "Lights off" followed by one "Lights on" is taken as a period. A second off after the
// on makes the answer false, and a tag after "@@" does not count against the text.
TEST(ScoringAnnotationsTest, LightsPeriodNeedsOffThenOnAlone) {
  const struct {
    const char* Name;
    std::vector<std::pair<std::string, long double>> Annotations;
    bool Found;
  } Cases[] = {
      {"off then on", {{"Lights off", 100}, {"Sleep stage W", 120}, {"Lights on", 900}}, true},
      {"tagged", {{"Lights off@@EEG", 100}, {"Lights on", 900}}, true},
      {"on then off", {{"Lights on", 100}, {"Lights off", 900}}, false},
      {"off on off", {{"Lights off", 100}, {"Lights on", 900}, {"Lights off", 1000}}, false},
      {"off alone", {{"Lights off", 100}}, false},
      {"none", {{"Apnea", 100}}, false},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    TScoring S;
    for (const auto& [Text, Onset] : Case.Annotations) S.Add(Text, Onset, 0);
    // -1 is none of the onsets in the table, so a period reported as found without both times
    // being set fails below.
    long double Off = -1, On = -1;
    ASSERT_EQ(FindLightsOffOnIn(S.List, Off, On), Case.Found);
    if (Case.Found) {
      EXPECT_EQ(Off, 100);
      EXPECT_EQ(On, 900);
    }
  }
}

TEST(ScoringAnnotationsTest, RangeDeletionMatchesTheWholeText) {
  TScoring S;
  S.Add("Apnea@@Flow", 10, 10);
  S.Add("Apnea", 30, 10);
  S.Add("Apnea@@Flow", 100, 10);
  S.Add("Hypopnea@@Flow", 35, 5);
  // Both a matching text and a place in the range are needed. The entries at 10 and 35 go, "Apnea"
  // at 30 stays for want of the tag, and the tagged one at 100 lies outside 0 to 50.
  EXPECT_TRUE(DeleteAnnotationsInRange(S.List, "((?i)@@Flow$)", 0, 50));
  EXPECT_EQ(S.Dump(), (std::vector<std::string>{"Apnea 30+10", "Apnea@@Flow 100+10"}));
  // The same call again finds nothing to delete and says so by returning false.
  EXPECT_FALSE(DeleteAnnotationsInRange(S.List, "((?i)@@Flow$)", 0, 50));
  // The two that were left, at 30 and 100, both lie between 0 and 200, so the list ends empty.
  EXPECT_TRUE(DeleteAnnotationsInRange(S.List, "", 0, 200));
  EXPECT_EQ(S.List.Count(), 0);
}

}  // namespace
}  // namespace quorvel

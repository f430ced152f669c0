// The gate of stage edits: stages put on the grid line the one reading assigns them, edits that would leave stages
// no reader reads refused without a change, touching stages joined only in whole seconds, the edited annotation found
// in the trial by identity, no stage scored outside the recording, and a guarded list whose stages change in the gate
// alone. Times are compared exactly.
#include "recording/annotations/SleepStageEdits.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "recording/annotations/EDFplusAnnotation.h"
#include "foundation/Exceptions.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/SleepStageEpochs.h"

namespace quorvel {
namespace {

constexpr int32_t Epoch = 30;

// One annotation as it stands: text, onset, duration, exactly.
using TLine = std::tuple<std::string, long double, long double>;

struct TScoring {
  explicit TScoring(int32_t Seconds = 3600) : List(Epoch) { List.AddContinuousBlocks(0, Seconds / Epoch + 1, 0); }
  void Add(const std::string& Text, long double Onset, long double Duration) {
    ASSERT_GE(List.Add(Text, 0, Duration, Onset), 0);
  }
  std::vector<TLine> Lines() {
    std::vector<TLine> Result;
    for (int32_t I = 0; I < List.Count(); ++I)
      Result.emplace_back(List.Items(I)->Text(), List.Items(I)->Onset(), List.Items(I)->Duration());
    return Result;
  }
  bool Reads() {
    std::string Refusal;
    const bool Ok = SleepStagesReadOn(List, Epoch, 0, "night.edf", Refusal);
    EXPECT_TRUE(Ok) << Refusal;
    return Ok;
  }
  TCustomEDFplusAnnotationList List;
};

const TSleepStageEdit NoChange = [](TCustomEDFplusAnnotationList&, const TSleepStageEditPass&) { return true; };

// The grid of Epoch-second epochs from Origin, the recording without an end.
TScoringEpochGrid Grid(long double Origin = 0) {
  TScoringEpochGrid G;
  G.Epoch = Epoch;
  G.Origin = Origin;
  return G;
}

TEST(SleepStageEdits, TheLoginSnapPutsEachStageOnTheLineTheReadingAssignsIt) {
  struct TCase {
    const char* Name;
    std::vector<TLine> Before;
    std::vector<TLine> After;
  };
  const std::vector<TCase> Cases{
      {"onsets within half a millisecond of the first onset's grid, all off the file's",
       {{"Sleep stage W", 0.0004L, 30}, {"Sleep stage 1", 30.0008L, 30}, {"Sleep stage 2", 60.0008L, 30}},
       {{"Sleep stage W", 0, 30}, {"Sleep stage 1", 30, 30}, {"Sleep stage 2", 60, 30}}},
      {"onsets jittering either side of the lines, durations ending on them",
       {{"Sleep stage W", 0.0004L, 119.9992L},
        {"Sleep stage 2", 119.9996L, 60.0008L},
        {"Sleep stage 3", 180.0004L, 30}},
       {{"Sleep stage W", 0, 120}, {"Sleep stage 2", 120, 60}, {"Sleep stage 3", 180, 30}}},
      {"an onset written to the millisecond; other annotations stay",
       {{"Sleep stage W", 0, 30}, {"Apnea", 29.9996L, 10}, {"Sleep stage 2", 29.9996L, 30.0004L}},
       {{"Sleep stage W", 0, 30}, {"Apnea", 29.9996L, 10}, {"Sleep stage 2", 30, 30}}},
      {"stages off the file's grid by more than the tolerance stay as they are (the login refuses them)",
       {{"Sleep stage W", 13.4L, 30}, {"Sleep stage 2", 43.4L, 30}},
       {{"Sleep stage W", 13.4L, 30}, {"Sleep stage 2", 43.4L, 30}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScoring S;
    for (const auto& [Text, Onset, Duration] : C.Before) S.Add(Text, Onset, Duration);
    const TSleepStageEditResult Result = EditSleepStages(S.List, Grid(), "night.edf", NoChange);
    EXPECT_EQ(S.Lines(), C.After);
    if (C.Before != C.After) {
      EXPECT_TRUE(Result.Done()) << Result.Refusal;
      S.Reads();
      // On the grid: a second pass moves nothing.
      EXPECT_FALSE(PutSleepStagesOnGrid(S.List, Epoch, 0));
    } else {
      EXPECT_EQ(Result.Outcome, TSleepStageEditOutcome::Refused);
      EXPECT_EQ(Result.Refusal,
                "Sleep score not aligned to epoch: the sleep stage at 00:00:13.400 into the recording in night.edf "
                "lies off the 30-s epochs that start at 00:00:00.");
    }
  }
}

TEST(SleepStageEdits, AddedStagesArePutOnTheGridOrTheEditIsRefusedWithoutAChange) {
  struct TCase {
    const char* Name;
    // Stages added by the edit, as an import adds them (moved by the files' start difference).
    std::vector<TLine> Added;
    std::vector<TLine> After;  // empty: refused, nothing changed
    std::string Refusal;
  };
  const std::vector<TCase> Cases{
      {"copies 0.4 ms off the grid",
       {{"Sleep stage 3", 60.0004L, 30}, {"Sleep stage R", 90.0004L, 60}},
       {{"Sleep stage W", 0, 30}, {"Sleep stage 2", 30, 30}, {"Sleep stage 3", 60, 30}, {"Sleep stage R", 90, 60}},
       ""},
      {"copies 0.4 s off the grid",
       {{"Sleep stage 3", 60.4L, 30}},
       {},
       "Sleep score not aligned to epoch: the sleep stage at 00:01:00.400 into the recording in night.edf lies off "
       "the 30-s epochs that start at 00:00:00."},
      {"a stage of a selection's length",
       {{"Sleep stage R@@EEG", 5.2265L, 10.51L}},
       {},
       "Sleep score duration is not an integer value: the sleep stage at 00:00:05.2265 into the recording in "
       "night.edf lasts 10.51 s."},
      {"20-s stages into a 30-s scoring",
       {{"Sleep stage 3", 60, 20}},
       {},
       "Sleep score durations fit no epoch of 20 or 30 seconds: the sleep stage at 00:01:00 into the recording in "
       "night.edf lasts 20 s."},
      {"an edit of no stage",
       {{"Apnea", 10, 5}},
       {{"Sleep stage W", 0, 30}, {"Apnea", 10, 5}, {"Sleep stage 2", 30, 30}},
       ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScoring S;
    S.Add("Sleep stage W", 0, 30);
    S.Add("Sleep stage 2", 30, 30);
    const std::vector<TLine> Before = S.Lines();
    int32_t Runs = 0;
    const TSleepStageEditResult Result = EditSleepStages(
        S.List, Grid(), "night.edf", [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass& Pass) {
          EXPECT_EQ(Pass.Trial, Runs == 0);
          ++Runs;
          for (const auto& [Text, Onset, Duration] : C.Added) EXPECT_GE(L.Add(Text, 0, Duration, Onset), 0);
          return true;
        });
    if (C.After.empty()) {
      EXPECT_EQ(Result.Outcome, TSleepStageEditOutcome::Refused);
      EXPECT_EQ(Result.Refusal, C.Refusal);
      EXPECT_EQ(Runs, 1);
      EXPECT_EQ(S.Lines(), Before);
    } else {
      EXPECT_TRUE(Result.Done()) << Result.Refusal;
      EXPECT_EQ(Runs, 2);
      EXPECT_EQ(S.Lines(), C.After);
      S.Reads();
    }
  }
}

TEST(SleepStageEdits, AnAbandonedOrFailingEditChangesNothing) {
  TScoring S;
  S.Add("Sleep stage W", 0.0004L, 30);
  const std::vector<TLine> Before = S.Lines();
  const TSleepStageEditResult Abandoned =
      EditSleepStages(S.List, Grid(), "night.edf", [](auto& L, const TSleepStageEditPass&) {
        L.Add("Sleep stage 2", 0, 30, 30);
        return false;
      });
  EXPECT_EQ(Abandoned.Outcome, TSleepStageEditOutcome::Abandoned);
  EXPECT_EQ(S.Lines(), Before);
  EXPECT_THROW(EditSleepStages(S.List, Grid(), "night.edf",
                               [](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) -> bool {
                                 SetStageOverPeriod(L, "Sleep stage 2", 0, 20, 30, Epoch);
                                 return true;
                               }),
               std::exception);
  EXPECT_EQ(S.Lines(), Before);
}

TEST(SleepStageEdits, KeysAfterAnImportLeaveNoSliver) {
  TScoring S;
  S.Add("Sleep stage 2", 0, 60);
  // Imported 0.4 ms late: put on the grid by the gate, so the key beside it cuts it on the line.
  ASSERT_TRUE(
      EditSleepStages(S.List, Grid(), "night.edf", [](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
        return L.Add("Sleep stage 3", 0, 60, 60.0004L) >= 0;
      }).Done());
  const TSleepStageEditResult Key =
      EditSleepStages(S.List, Grid(), "night.edf", [](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
        SetStageOverPeriod(L, "Sleep stage 2", 0, 30, 60, Epoch);
        MergeAdjacentAnnotations(L);
        return true;
      });
  EXPECT_TRUE(Key.Done()) << Key.Refusal;
  EXPECT_EQ(S.Lines(), (std::vector<TLine>{{"Sleep stage 2", 0, 90}, {"Sleep stage 3", 90, 30}}));
  S.Reads();
}

TEST(SleepStageEdits, TouchingStagesJoinOnlyInWholeSeconds) {
  struct TCase {
    const char* Name;
    std::vector<TLine> Before;
    std::vector<TLine> After;
  };
  const std::vector<TCase> Cases{
      {"whole epochs join", {{"Sleep stage 2", 0, 30}, {"Sleep stage 2", 30, 30}}, {{"Sleep stage 2", 0, 60}}},
      {"a 0.4-ms remainder is not joined onto the next stage",
       {{"Sleep stage 2", 30, 0.0004L}, {"Sleep stage 2", 30.0004L, 30}},
       {{"Sleep stage 2", 30, 0.0004L}, {"Sleep stage 2", 30.0004L, 30}}},
      {"a stage lying over the join keeps its epochs",
       {{"Sleep stage 1", 90, 30}, {"Sleep stage 2", 90, 90}, {"Sleep stage 1", 120, 90}},
       {{"Sleep stage 1", 90, 30}, {"Sleep stage 2", 90, 90}, {"Sleep stage 1", 120, 90}}},
      {"other annotations join in any length", {{"Apnea", 10, 0.5L}, {"Apnea", 10.5L, 2}}, {{"Apnea", 10, 2.5L}}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScoring S;
    for (const auto& [Text, Onset, Duration] : C.Before) S.Add(Text, Onset, Duration);
    EXPECT_EQ(MergeAdjacentAnnotations(S.List), C.Before != C.After);
    EXPECT_EQ(S.Lines(), C.After);
  }
}

// Overlapping stages (the later counts) as another program may write them: a stage written over some epochs changes
// those epochs alone, the parts of longer stages it cuts counting only where they counted before.
TEST(SleepStageEdits, AStageOverOverlappingStagesChangesItsEpochsAlone) {
  const auto Stages = [](TCustomEDFplusAnnotationList& L) {
    TSleepStageEpochs Epochs;
    EXPECT_TRUE(ReadSleepStageEpochs(SleepStageMarksOf(L, -1), Epoch, Epochs));
    std::string Text;
    for (int64_t K = 0; K < 8; ++K) {
      const TSleepStage Stage = Epochs.StageAt(static_cast<long double>(K) * 30 + 15);
      Text += Stage == TSleepStage::None ? '.' : "W1234RM?"[static_cast<int>(Stage)];
    }
    return Text;
  };
  struct TCase {
    const char* Name;
    std::vector<TLine> Before;
    long double Onset, Duration;
    std::string Read;
  };
  const std::vector<TCase> Cases{
      {"a long stage under shorter later ones",
       {{"Sleep stage R", 0, 90}, {"Sleep stage W", 0, 30}, {"Sleep stage 3", 30, 30}, {"Sleep stage 1", 60, 60}},
       0,
       30,
       "2311...."},
      {"a long stage split around the new one, a later stage beginning where the new one ends",
       {{"Sleep stage 1", 0, 180}, {"Sleep stage 3", 60, 30}, {"Sleep stage W", 90, 30}},
       30,
       30,
       "123W11.."},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScoring S;
    for (const auto& [Text, Onset, Duration] : C.Before) S.Add(Text, Onset, Duration);
    SetStageOverPeriod(S.List, "Sleep stage 2", 0, C.Duration, C.Onset, Epoch);
    EXPECT_EQ(Stages(S.List), C.Read);
  }
}

// A recording whose first sample lies a fraction of a second after the header's start second scores epochs from
// that sample: its stages are put on, and read on, the grid through the fraction, and a list on the whole-second
// grid is refused there, as the login refuses it. Times are compared to a nanosecond: the fraction itself has no
// exact binary form.
TEST(SleepStageEdits, EpochsCountFromTheFirstSampleOfARecordingStartingWithinASecond) {
  const auto ExpectLines = [](const std::vector<TLine>& Lines, const std::vector<TLine>& Expected) {
    ASSERT_EQ(Lines.size(), Expected.size());
    for (size_t I = 0; I < Lines.size(); ++I) {
      EXPECT_EQ(std::get<0>(Lines[I]), std::get<0>(Expected[I]));
      EXPECT_NEAR(static_cast<double>(std::get<1>(Lines[I])), static_cast<double>(std::get<1>(Expected[I])), 1e-9);
      EXPECT_NEAR(static_cast<double>(std::get<2>(Lines[I])), static_cast<double>(std::get<2>(Expected[I])), 1e-9);
    }
  };
  for (const long double Origin : {0.4L, 0.6L, 0.3945312L}) {
    SCOPED_TRACE(static_cast<double>(Origin));
    TScoring S;
    S.Add("Sleep stage W", Origin + 0.0002L, 30);
    S.Add("Sleep stage 1", Origin + 29.9998L, 30.0002L);
    const TSleepStageEditResult Snap = EditSleepStages(S.List, Grid(Origin), "night.edf", NoChange);
    EXPECT_TRUE(Snap.Done()) << Snap.Refusal;
    ExpectLines(S.Lines(), {{"Sleep stage W", Origin, 30}, {"Sleep stage 1", Origin + 30, 30}});
    long double Onset = -1, Duration = -1;
    ASSERT_TRUE(SelectionEpochs(Grid(Origin), Origin + 35, Origin + 70, Onset, Duration));
    EXPECT_NEAR(static_cast<double>(Onset - Origin), 30, 1e-9);
    EXPECT_EQ(Duration, 60);
    const TSleepStageEditResult Key =
        EditSleepStages(S.List, Grid(Origin), "night.edf", [&](auto& L, const TSleepStageEditPass&) {
          SetStageOverPeriod(L, "Sleep stage 2", 0, Duration, Onset, Epoch);
          return true;
        });
    EXPECT_TRUE(Key.Done()) << Key.Refusal;
    ExpectLines(S.Lines(), {{"Sleep stage W", Origin, 30}, {"Sleep stage 2", Origin + 30, 60}});
    std::string Refusal;
    EXPECT_TRUE(SleepStagesReadOn(S.List, Epoch, Origin, "night.edf", Refusal)) << Refusal;
    EXPECT_FALSE(SleepStagesReadOn(S.List, Epoch, 0, "night.edf", Refusal));
  }
}

// On a grid through a fraction of a second, an epoch's line computed two ways may differ in its last bits, and two
// stages that start there (an imported one over a scored one) are then one onset to the list but not exactly. The
// stage of such an epoch, the later of the two in the list, stays what it is when a later edit adds a stage elsewhere.
TEST(SleepStageEdits, AnEditElsewhereLeavesTheStageOfAnEpochWithTwoStagesAlone) {
  const auto StageAt = [](TCustomEDFplusAnnotationList& List, long double Time) {
    TSleepStageEpochs Epochs;
    EXPECT_TRUE(ReadSleepStageEpochs(SleepStageMarksOf(List, -1), Epoch, Epochs));
    return Epochs.StageAt(Time);
  };
  for (const long double Origin : {0.4L, 0.6L, 0.3945312L}) {
    for (const int32_t Scored : {17, 37, 61}) {
      SCOPED_TRACE(std::to_string(static_cast<double>(Origin)) + " epoch " + std::to_string(Scored));
      TScoring S(7200);
      const long double At = Origin + Scored * 30.0L;
      S.Add("Sleep stage 2", At, 60);
      // The import: a stage six epochs earlier, from which the snap counts the lines, and one 0.4 ms early over the
      // scored stage.
      const TSleepStageEditResult Import = EditSleepStages(
          S.List, Grid(Origin), "night.edf", [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
            return L.Add("Sleep stage 1", 0, 60, Origin + (Scored - 6) * 30.0L) >= 0 &&
                   L.Add("Sleep stage 1", 0, 30, At - 0.0004L) >= 0;
          });
      ASSERT_TRUE(Import.Done()) << Import.Refusal;
      const TSleepStage Before = StageAt(S.List, At + 15);
      const TSleepStageEditResult Key = EditSleepStages(
          S.List, Grid(Origin), "night.edf", [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
            SetStageOverPeriod(L, "Sleep stage R", 0, 30, Origin + 200 * 30.0L, Epoch);
            return true;
          });
      ASSERT_TRUE(Key.Done()) << Key.Refusal;
      EXPECT_EQ(StageAt(S.List, At + 15), Before);
      EXPECT_EQ(StageAt(S.List, At + 45), TSleepStage::Stage2);
    }
  }
}

// The edit finds the annotation it changes by identity: its copy on the trial, itself on the list, nothing for an
// annotation the list does not hold. Annotations with one onset are told apart.
TEST(SleepStageEdits, AnEditFindsItsAnnotationByIdentityOnBothPasses) {
  TScoring S;
  S.Add("Arousal", 30, 30);
  S.Add("Sleep stage 2", 30, 30);
  S.Add("Apnea", 30, 30);
  TCustomEDFplusAnnotationList Other(Epoch);
  Other.AddContinuousBlocks(0, 2, 0);
  ASSERT_GE(Other.Add("Arousal", 0, 30, 30), 0);
  for (int32_t I = 0; I < S.List.Count(); ++I) {
    const TEDFPlusAnnotation* A = S.List.Items(I);
    SCOPED_TRACE(A->Text());
    int32_t Runs = 0;
    const TSleepStageEditResult Result = EditSleepStages(
        S.List, Grid(), "night.edf", [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass& P) {
          ++Runs;
          const TEDFPlusAnnotation* Found = P.Find(A);
          EXPECT_NE(Found, nullptr);
          if (Found == nullptr) return false;
          EXPECT_EQ(Found->Text(), A->Text());
          EXPECT_EQ(Found->List(), &L);
          EXPECT_EQ(Found == A, !P.Trial);
          EXPECT_EQ(P.Find(Other.Items(0)), nullptr);
          return true;
        });
    EXPECT_TRUE(Result.Done()) << Result.Refusal;
    EXPECT_EQ(Runs, 2);
  }
}

// No stage is scored on an epoch before the recording's first sample or after its last; a stage that reached past the
// end before (a hypnogram's last "?" of another program) may be cut by scoring inside the recording.
TEST(SleepStageEdits, NoStageIsScoredOutsideTheRecording) {
  constexpr long double Origin = 0.6L;
  TScoringEpochGrid G = Grid(Origin);
  G.End = Origin + 600;  // 20 epochs
  struct TCase {
    const char* Name;
    long double Onset, Duration;
    std::string Refusal;  // empty: scored
  };
  const std::vector<TCase> Cases{
      {"the epoch before the first sample", Origin - 30, 60,
       "A sleep stage would be scored on the epoch at -00:00:29.400 into the recording in night.edf, before the "
       "recording's first sample (at 00:00:00.600)."},
      {"the epoch after the last", Origin + 570, 60,
       "A sleep stage would be scored on the epoch at 00:10:00.600 into the recording in night.edf, after the "
       "recording's last sample (the recording ends at 00:10:00.600)."},
      {"the first epoch", Origin, 30, ""},
      {"the last epoch, inside the stage that reaches past the end", Origin + 570, 30, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TScoring S;
    S.Add("Sleep stage ?", Origin + 540, 300);
    ASSERT_TRUE(EditSleepStages(S.List, G, "night.edf", NoChange).Done());
    const std::vector<TLine> Before = S.Lines();
    const TSleepStageEditResult Result =
        EditSleepStages(S.List, G, "night.edf", [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
          SetStageOverPeriod(L, "Sleep stage W", 0, C.Duration, C.Onset, Epoch);
          return true;
        });
    if (C.Refusal.empty()) {
      EXPECT_TRUE(Result.Done()) << Result.Refusal;
    } else {
      EXPECT_EQ(Result.Outcome, TSleepStageEditOutcome::Outside);
      EXPECT_EQ(Result.Refusal, C.Refusal);
      EXPECT_EQ(S.Lines(), Before);
    }
  }
}

// A guarded list (the scoring file's) refuses every change of its stages made outside the gate, before anything
// changes; other annotations change as ever, and the gate's edits go through.
TEST(SleepStageEdits, AGuardedListChangesItsStagesInTheGateAlone) {
  using TRoute = std::function<void(TCustomEDFplusAnnotationList&)>;
  const auto Item = [](TCustomEDFplusAnnotationList& L, const std::string& Text) {
    for (int32_t I = 0; I < L.Count(); ++I)
      if (L.Items(I)->Text() == Text) return L.Items(I);
    ADD_FAILURE() << Text;
    return L.Items(0);
  };
  struct TCase {
    const char* Name;
    TRoute Route;
    bool Stage;  // changes a stage: refused outside the gate
  };
  const std::vector<TCase> Cases{
      {"a stage added", [](auto& L) { L.Add("Sleep stage R", 0, 30, 60); }, true},
      {"a stage added to a record", [](auto& L) { L.AddToBlock(0, "sleep stage n2", 0, 30, 60); }, true},
      {"a text made a stage", [&](auto& L) { Item(L, "Apnea@@EEG")->SetText("Sleep stage R@@EEG"); }, true},
      {"a stage renamed", [&](auto& L) { Item(L, "Sleep stage 2")->SetText("Arousal"); }, true},
      {"a stage moved", [&](auto& L) { Item(L, "Sleep stage 2")->SetOnset(60); }, true},
      {"a stage resized", [&](auto& L) { Item(L, "Sleep stage 2")->SetDuration(60); }, true},
      {"a stage removed", [&](auto& L) { L.Remove(Item(L, "Sleep stage 2")); }, true},
      {"a stage deleted", [&](auto& L) { L.Delete(L.IndexOf(Item(L, "Sleep stage 2"))); }, true},
      {"a repeated stage removed", [](auto& L) { L.RemoveDuplicates(false); }, true},
      {"another text changed", [&](auto& L) { Item(L, "Apnea@@EEG")->SetText("Hypopnea@@EEG"); }, false},
      {"another annotation moved and removed",
       [&](auto& L) {
         Item(L, "Apnea@@EEG")->SetOnset(40);
         L.Remove(Item(L, "Apnea@@EEG"));
       },
       false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // A stage written twice, as another program may have.
    TScoring S;
    S.Add("Sleep stage 2", 30, 30);
    S.Add("Sleep stage 2", 30, 30);
    S.Add("Apnea@@EEG", 35, 10);
    S.List.GuardSleepStages();
    const std::vector<TLine> Before = S.Lines();
    if (C.Stage) {
      EXPECT_THROW(C.Route(S.List), EProgram);
      EXPECT_EQ(S.Lines(), Before);
    } else {
      EXPECT_NO_THROW(C.Route(S.List));
    }
    // Inside the gate every route goes (the gate then judges what it leaves).
    TScoring T;
    T.Add("Sleep stage 2", 30, 30);
    T.Add("Sleep stage 2", 30, 30);
    T.Add("Apnea@@EEG", 35, 10);
    T.List.GuardSleepStages();
    EXPECT_NO_THROW(
        EditSleepStages(T.List, Grid(), "night.edf", [&](TCustomEDFplusAnnotationList& L, const TSleepStageEditPass&) {
          C.Route(L);
          return true;
        }));
  }
}

}  // namespace
}  // namespace quorvel

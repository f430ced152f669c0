// The DC-attenuator note, the epoch check of sleep stages and English number texts.
#include "viewer/display/helpers/QVLib.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "foundation/Exceptions.h"
#include "recording/annotations/EDFplusAnnotationList.h"

namespace quorvel {
namespace {

TEST(DCattPrefiltering, NotesAndTheirNumbers) {
  struct TCase {
    const char* Text;
    bool Is;
    bool Parsed;
    double First, Second;
  };
  const TCase Cases[] = {
      {"HP:0.1Hz DCatt:1:0.05Hz", true, true, 1, 0.05},
      {"DCatt:2.5e1:1E-2Hz LP:35Hz", true, true, 25, 0.01},
      {"DCatt:.5:7.Hz", true, true, 0.5, 7},
      // The pattern accepts empty numbers; such a note has no numbers to give.
      {"DCatt::Hz", true, false, 0, 0},
      {"DCatt:1e99999:1Hz", true, false, 0, 0},
      {"dcatt:1:0.05Hz", false, false, 0, 0},
      {"DCatt:1:0.05", false, false, 0, 0},
      {"", false, false, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Text);
    EXPECT_EQ(IsDCattPrefiltering(C.Text), C.Is);
    double First = -7, Second = -7;
    EXPECT_EQ(ParseDCattPrefiltering(C.Text, First, Second), C.Parsed);
    EXPECT_EQ(First, C.Parsed ? C.First : -7);
    EXPECT_EQ(Second, C.Parsed ? C.Second : -7);
  }
}

struct TStage {
  const char* Text;
  long double Onset, Duration;
  int32_t Signal = 0;
};

TEST(CheckSleepStageEpochDuration, EpochOfTheSleepStages) {
  struct TCase {
    const char* Name;
    std::vector<TStage> Stages;
    std::vector<int32_t> Candidates;
    bool Result;
    int32_t Epoch;
  };
  const std::vector<TCase> Cases = {
      {"30 s stages on 30 s",
       {{"Sleep stage W", 0, 30}, {"Sleep stage 1", 30, 30}, {"Sleep stage 2", 60, 30}},
       {20, 30, 60},
       true,
       30},
      {"durations 30 and 60 give 30", {{"Sleep stage W", 0, 60}, {"Sleep stage 2", 60, 30}}, {20, 30, 60}, true, 30},
      {"60 divided by two candidates gives the default",
       {{"Sleep stage W", 0, 60}, {"Sleep stage 2", 60, 60}},
       {20, 30},
       true,
       20},
      {"60 divided by one candidate", {{"Sleep stage R", 120, 60}}, {25, 30, 40}, true, 30},
      {"a fraction of a second", {{"Sleep stage W", 0, 30.5L}}, {20, 30, 60}, false, 20},
      {"no candidate divides", {{"Sleep stage N2", 0, 45}}, {20, 30, 60}, false, -1},
      {"an onset between epochs", {{"Sleep stage W", 0, 30}, {"Sleep stage 2", 45, 30}}, {30}, false, 30},
      {"no sleep stages", {{"Apnea", 3, 12.5L}}, {20, 30, 60}, true, 20},
      {"stages of another signal do not count", {{"Sleep stage W", 7, 7.5L, 1}}, {20, 30, 60}, true, 20},
      {"a candidate of 0 divides nothing", {{"Sleep stage W", 0, 60}}, {0, 30}, true, 30},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TCustomEDFplusAnnotationList List(30);
    List.AddContinuousBlocks(0, 20, 0);
    for (const TStage& S : C.Stages) ASSERT_GE(List.Add(S.Text, S.Signal, S.Duration, S.Onset), 0);
    int32_t Epoch = 99;
    const int32_t Default = C.Candidates.front() == 0 ? 1 : 0;
    EXPECT_EQ(CheckSleepStageEpochDuration(List, C.Candidates, static_cast<int32_t>(C.Candidates.size()) - 1, 0, Epoch,
                                           Default),
              C.Result);
    EXPECT_EQ(Epoch, C.Epoch);
  }
}

TEST(CheckSleepStageEpochDuration, TheDefaultMustBeACandidate) {
  TCustomEDFplusAnnotationList List(30);
  const std::vector<int32_t> Candidates{20, 30, 60};
  int32_t Epoch = 0;
  // HighIndex cuts the candidates to the first two.
  EXPECT_THROW(CheckSleepStageEpochDuration(List, Candidates, 1, -1, Epoch, 2), EProgram);
  EXPECT_THROW(CheckSleepStageEpochDuration(List, Candidates, 2, -1, Epoch, -1), EProgram);
  EXPECT_TRUE(CheckSleepStageEpochDuration(List, Candidates, 2, -1, Epoch, 2));
  EXPECT_EQ(Epoch, 60);
}

TEST(FloatToEnglishText, EighteenDigitsWithAPoint) {
  EXPECT_EQ(FloatToEnglishText(0.1L), "0.1");
  EXPECT_EQ(FloatToEnglishText(1.0L / 3), "0.333333333333333333");
  EXPECT_EQ(FloatToEnglishText(-2.5e20L), "-2.5E20");
  EXPECT_EQ(FloatToEnglishText(std::numeric_limits<long double>::quiet_NaN()), "NAN");
}

}  // namespace
}  // namespace quorvel

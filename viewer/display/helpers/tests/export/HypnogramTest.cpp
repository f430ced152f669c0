// Hypnograms of scorers on one epoch grid and their consensus: grids from mixed epoch
// lengths and shifted starts, disagreements, unscored epochs, R&K against AASM, a scorer's
// part of the period, sampled hypnogram epochs and the output coding.
#include "viewer/display/helpers/export/Hypnogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageEpochs.h"

namespace quorvel {
namespace {

// The time T seconds after 2024-01-01 00:00:00.
IHPDateTime At(long double T) { return THPDateTime::CreateDateSeconds(EncodeDate(2024, 1, 1), T); }

// A scorer's stage annotations: onset, duration and text.
struct TStage {
  long double Onset;
  long double Duration;
  const char* Text;
};

std::string StagesOf(const THypnogram& H) {
  std::string Text;
  for (const char C : H.Stages) Text += C == StageNone ? '.' : C;
  return Text;
}

// The hypnogram of a scorer's Stages (seconds from At(0)) over From .. To, read through the one reading of a
// hypnogram; fails the test when the stages are refused or none lies in the period.
THypnogram Scorer(int32_t Index, const std::vector<TStage>& Stages, long double From = 0, long double To = 1e6) {
  std::vector<TSleepStageMark> Marks;
  std::vector<std::string> Texts;
  for (const TStage& S : Stages) {
    Marks.push_back({S.Onset, S.Duration, SleepStageOfText(S.Text), static_cast<int32_t>(Texts.size())});
    Texts.emplace_back(S.Text);
  }
  TSleepStageEpochs Epochs;
  EXPECT_TRUE(ReadSleepStageEpochs(Marks, 30, Epochs)) << SleepStageEpochsFaultText(Epochs, "scorer.edf");
  THypnogram H(Index);
  EXPECT_TRUE(HypnogramFromEpochs(Epochs, Texts, At(0), At(From), At(To), H));
  return H;
}

TEST(Hypnogram, ConsensusGrids) {
  struct TCase {
    const char* Name;
    std::vector<TStage> A, B;
    int64_t Epoch;
    long double Start;
    std::string Consensus;
  };
  const TCase Cases[] = {
      {"30 s against 20 s",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 1"}},
       {{0, 20, "Sleep stage W"}, {20, 20, "Sleep stage W"}, {40, 20, "Sleep stage 1"}},
       10,
       0,
       "WWW*11"},
      {"starts 15 s apart",
       {{0, 30, "Sleep stage 2"}, {30, 30, "Sleep stage 2"}, {60, 30, "Sleep stage R"}},
       {{15, 30, "Sleep stage 2"}, {45, 30, "Sleep stage 2"}, {75, 30, "Sleep stage R"}},
       15,
       15,
       "222*R"},
      {"one disagreeing epoch",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {60, 30, "Sleep stage 3"}},
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 1"}, {60, 30, "Sleep stage 3"}},
       30,
       0,
       "W*3"},
      {"one stage over several epochs",
       {{0, 90, "Movement time"}},
       {{0, 30, "Movement time"}, {30, 30, "Movement time"}, {60, 30, "Sleep stage ?"}},
       30,
       0,
       "MM*"},
      // An epoch one scorer left unscored is no agreement with the other's stage; both unscored is unscored.
      {"an epoch one scorer left unscored",
       {{0, 30, "Sleep stage W"}, {60, 30, "Sleep stage 2"}, {120, 30, "Sleep stage R"}},
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 1"}, {60, 30, "Sleep stage 2"}, {120, 30, "Sleep stage R"}},
       30,
       0,
       "W*2?R"},
      {"an AASM pair agrees",
       {{0, 30, "Sleep stage N1"}, {30, 30, "Sleep stage N2"}, {60, 30, "Sleep stage N3"}},
       {{0, 30, "Sleep stage N1"}, {30, 30, "Sleep stage N2"}, {60, 30, "Sleep stage N3"}},
       30,
       0,
       {StageAASMN1, StageAASMN2, StageAASMN3}},
      // One stage in R&K and AASM words, or in another letter case, with a scorer's tag: no disagreement; the
      // consensus writes the R&K word. Stage 4 and N3 are two stages.
      {"R&K against AASM on stages 1 and 3",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 3"}, {60, 30, "Sleep stage N1"}, {90, 30, "Sleep stage 4"}},
       {{0, 30, "SLEEP STAGE W"},
        {30, 30, "Sleep stage N3"},
        {60, 30, "sleep stage 1@@jd"},
        {90, 30, "Sleep stage N3"}},
       30,
       0,
       "W31*"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const THypnogram A = Scorer(0, C.A);
    const THypnogram B = Scorer(1, C.B);
    THypnogram Consensus(-1);
    std::string Message;
    ASSERT_TRUE(ComputeConsensus({&A, &B}, Consensus, Message)) << Message;
    EXPECT_EQ(Consensus.EpochLength, C.Epoch);
    EXPECT_NEAR(static_cast<double>(Consensus.Start->SecondsSince(At(0))), static_cast<double>(C.Start), 1e-9);
    EXPECT_EQ(Consensus.Length, static_cast<int64_t>(C.Consensus.size()));
    EXPECT_EQ(StagesOf(Consensus), C.Consensus);
  }
}

TEST(Hypnogram, ConsensusOfOneScorerIsItsOwnHypnogram) {
  const THypnogram A = Scorer(0, {{30, 60, "Sleep stage 4"}, {90, 30, "Sleep stage R"}});
  THypnogram Consensus(-1);
  std::string Message;
  ASSERT_TRUE(ComputeConsensus({&A}, Consensus, Message));
  EXPECT_EQ(Consensus.EpochLength, 30);
  EXPECT_EQ(StagesOf(Consensus), "44R");
  EXPECT_TRUE(Consensus.Start->Compare(At(30), opCmpEQ));
  EXPECT_TRUE(Consensus.EndTime()->Compare(At(120), opCmpEQ));
}

TEST(Hypnogram, ConsensusWithoutCommonRangeFails) {
  const THypnogram A = Scorer(0, {{0, 30, "Sleep stage W"}});
  const THypnogram B = Scorer(1, {{30, 30, "Sleep stage W"}});
  THypnogram Consensus(-1);
  std::string Message;
  EXPECT_FALSE(ComputeConsensus({&A, &B}, Consensus, Message));
  EXPECT_EQ(Message, "Consensus: Unable to get common time range");
}

// Scorers whose epochs lie a part of a second apart share no grid of whole seconds: the consensus is refused, naming
// both, rather than moving one of them; epochs within half a millisecond of each other are on one grid.
TEST(Hypnogram, ConsensusOfGridsAPartOfASecondApart) {
  const THypnogram A = Scorer(0, {{13.4L, 30, "Sleep stage W"}, {43.4L, 30, "Sleep stage 2"}});
  const THypnogram B = Scorer(1, {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {60, 30, "Sleep stage 2"}});
  THypnogram Consensus(-1);
  std::string Message;
  EXPECT_FALSE(ComputeConsensus({&A, &B}, Consensus, Message, {"a.edf", "b.edf"}));
  EXPECT_EQ(Message,
            "Consensus: the epochs of b.edf and of a.edf start 13.4 s apart: their hypnograms share no epochs of whole "
            "seconds");
  const THypnogram Near = Scorer(2, {{0.0003L, 30, "Sleep stage W"}, {30.0003L, 30, "Sleep stage 2"}});
  ASSERT_TRUE(ComputeConsensus({&Near, &B}, Consensus, Message)) << Message;
  EXPECT_EQ(Consensus.EpochLength, 30);
  EXPECT_EQ(StagesOf(Consensus), "W2");
}

// A scorer's hypnogram over the period: the epochs from the one that holds its start to the last one that begins
// before its end, without unscored epochs at either side; the unscored epochs between stages stay unscored, and each
// epoch keeps the words of the stage that counts there (the later of overlapping stages).
TEST(Hypnogram, AScorersPartOfThePeriod) {
  struct TCase {
    const char* Name;
    std::vector<TStage> Stages;
    long double From, To;
    long double Start;
    std::string Hypnogram;
  };
  const TCase Cases[] = {
      {"the whole night", {{0, 30, "Sleep stage W"}, {90, 60, "sleep stage n2"}}, 0, 1e6, 0, "W..bb"},
      {"a period from inside an epoch to an epoch edge",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 1"}, {60, 30, "Sleep stage 2"}, {90, 30, "Sleep stage R"}},
       40,
       90,
       30,
       "12"},
      {"unscored epochs at the period's edges are left out",
       {{0, 30, "Sleep stage W"}, {90, 30, "Sleep stage 2"}, {120, 30, "Sleep stage 3"}, {210, 30, "Sleep stage R"}},
       30,
       200,
       90,
       "23"},
      {"a period that ends 0.3 ms after an epoch edge",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 1"}, {60, 30, "Sleep stage 2"}, {90, 30, "Sleep stage R"}},
       0,
       90.0003L,
       0,
       "W12"},
      {"the later of overlapping stages, in its own words",
       {{0, 90, "Sleep stage 2"}, {30, 30, "SLEEP STAGE N1"}, {60, 30, "Sleep stage 1"}},
       0,
       1e6,
       0,
       "2a1"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    const THypnogram H = Scorer(0, C.Stages, C.From, C.To);
    EXPECT_EQ(H.EpochLength, 30);
    EXPECT_NEAR(static_cast<double>(H.Start->SecondsSince(At(0))), static_cast<double>(C.Start), 1e-9);
    EXPECT_EQ(StagesOf(H), C.Hypnogram);
  }
  // No scored epoch in the period: no hypnogram.
  TSleepStageEpochs Epochs;
  ASSERT_TRUE(ReadSleepStageEpochs({{0, 30, TSleepStage::Wake}, {90, 30, TSleepStage::REM}}, 30, Epochs));
  THypnogram H(0);
  EXPECT_FALSE(HypnogramFromEpochs(Epochs, {}, At(0), At(30), At(90), H));
  EXPECT_FALSE(HypnogramFromEpochs(Epochs, {}, At(0), At(120), At(300), H));
  // A period that ends where the stages begin.
  TSleepStageEpochs Later;
  ASSERT_TRUE(ReadSleepStageEpochs({{90, 30, TSleepStage::REM}}, 30, Later));
  EXPECT_FALSE(HypnogramFromEpochs(Later, {}, At(0), At(0), At(90), H));
  // Without texts, each epoch takes the R&K character of its stage.
  ASSERT_TRUE(HypnogramFromEpochs(Epochs, {}, At(0), At(0), At(300), H));
  EXPECT_EQ(StagesOf(H), "W..R");
}

TEST(Hypnogram, SampledEpochs) {
  struct TCase {
    long double RecordDuration;
    int64_t Samples;
    bool Ok;
    int64_t Epoch;
  };
  const TCase Cases[] = {{30, 1, true, 30}, {100, 3, false, 0},  {120, 4, true, 30}, {0, 1, false, 0},
                         {30, 0, false, 0}, {0.5L, 1, false, 0}, {30, 60, false, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(static_cast<double>(C.RecordDuration));
    int64_t Epoch = 0;
    EXPECT_EQ(SampledHypnogramEpoch(C.RecordDuration, C.Samples, Epoch), C.Ok);
    if (C.Ok) {
      EXPECT_EQ(Epoch, C.Epoch);
    }
  }
  THypnogram H(2);
  ASSERT_TRUE(PrepareSampledHypnogram(H, At(0), 30, At(95)));
  EXPECT_EQ(H.Length, 4);
  EXPECT_EQ(H.Stages.size(), 4U);
  EXPECT_FALSE(PrepareSampledHypnogram(H, At(0), 1, At(1e9L)));
}

TEST(Hypnogram, StageCodes) {
  struct TCase {
    const char* Text;
    char Stage;
  };
  const TCase Texts[] = {{"Sleep stage W", 'W'},
                         {"Sleep stage 4", '4'},
                         {"Sleep stage r", 'R'},
                         {"Sleep stage ?", '?'},
                         {"Sleep stage x", '?'},
                         {"MOVEMENT TIME", 'M'},
                         {"Sleep stage N2", StageAASMN2},
                         {"sleep stage n3", StageAASMN3},
                         {"Sleep stage N4", '?'},
                         {"Sleep stage 2@@jd", '2'},
                         {"", '?'}};
  for (const TCase& C : Texts) EXPECT_EQ(StageOfAnnotationText(C.Text), C.Stage) << C.Text;

  const std::string Samples = "W1234RM??";
  const double Values[] = {0, 0.6, 2.4, 2.5, 4, 5, 6, 7, -1};
  for (size_t I = 0; I < Samples.size(); ++I) EXPECT_EQ(StageOfSampleValue(Values[I]), Samples[I]) << Values[I];
  EXPECT_EQ(StageOfSampleValue(std::nan("")), '?');

  // Output coding: AASM stages write their own texts in EDF+ and their numbers in EDF;
  // disagreements and unfilled epochs are unscored.
  struct TOut {
    char Stage;
    const char* Text;
    int32_t Sample;
  };
  const TOut Outs[] = {{'W', "Sleep stage W", 0},       {'3', "Sleep stage 3", 3}, {StageAASMN3, "Sleep stage N3", 3},
                       {'R', "Sleep stage R", 5},       {'M', "Movement time", 6}, {StageDisagree, "Sleep stage ?", 9},
                       {StageNone, "Sleep stage ?", 9}, {'?', "Sleep stage ?", 9}};
  for (const TOut& O : Outs) {
    EXPECT_EQ(ConsensusAnnotationText(O.Stage), O.Text);
    EXPECT_EQ(ConsensusSampleValue(O.Stage), O.Sample);
  }
}

TEST(Hypnogram, RecordDivisorKeepsRecordsWithin61440Samples) {
  const int64_t Lengths[] = {0, 1, 61440, 61441, 122880, 122881, 200000};
  const int64_t Divisors[] = {1, 1, 1, 2, 2, 2, 4};
  for (size_t I = 0; I < std::size(Lengths); ++I) {
    EXPECT_EQ(ConsensusRecordDivisor(Lengths[I]), Divisors[I]) << Lengths[I];
    EXPECT_LE(Lengths[I] / Divisors[I], 61440);
  }
}

}  // namespace
}  // namespace quorvel

// Hypnograms of scorers on one epoch grid and their consensus: grids from mixed epoch
// lengths and shifted starts, disagreements, R&K against AASM, stage annotations that are
// not usable, sampled hypnogram epochs and the output coding.
#include "viewer/display/helpers/export/Hypnogram.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "foundation/DateTime.h"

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

std::vector<THypnogramNote> Notes(const std::vector<TStage>& Stages) {
  std::vector<THypnogramNote> Result;
  for (const TStage& S : Stages) Result.push_back({At(S.Onset), S.Duration, S.Text});
  return Result;
}

std::string StagesOf(const THypnogram& H) { return {H.Stages.begin(), H.Stages.end()}; }

// The hypnogram of Stages read up to End seconds; fails the test when it cannot be built.
THypnogram Scorer(int32_t Index, const std::vector<TStage>& Stages, long double End = 1e6) {
  THypnogram H(Index);
  EXPECT_TRUE(HypnogramFromNotes(Notes(Stages), At(End), H));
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

TEST(Hypnogram, UnusableStageAnnotationsFailTheScorer) {
  const long double Inf = std::numeric_limits<long double>::infinity();
  using F = THypnogramFault;
  struct TCase {
    const char* Name;
    std::vector<TStage> Stages;
    THypnogramFault Fault;
    int64_t Count;   // of stages without a duration
    long double At;  // onset of the stage named first
  };
  const TCase Cases[] = {
      {"fractional duration", {{0, 30, "Sleep stage W"}, {30, 29.5L, "Sleep stage 1"}}, F::NotWholeSeconds, 0, 30},
      {"infinite duration", {{0, Inf, "Sleep stage W"}}, F::NotWholeSeconds, 0, 0},
      {"not a number", {{0, std::nanl(""), "Sleep stage W"}}, F::NotWholeSeconds, 0, 0},
      // One-second epochs over more than 2^24 epochs are refused, not allocated.
      {"too many epochs", {{0, 1, "Sleep stage W"}, {1, 4e9L, "Sleep stage 2"}}, F::TooManyEpochs, 0, 0},
      {"no stage at all", {{0, 30, "Lights off"}, {30, 30, "Sleep stage 5"}}, F::NoStage, 0, 0},
      {"stages without a duration, in capitals",
       {{0, 30, "Sleep stage W"}, {30, 0, "SLEEP STAGE 1"}, {60, 0, "Sleep stage 2"}},
       F::NoDuration,
       2,
       30},
      {"a negative duration", {{0, -30, "Sleep stage W"}}, F::NoDuration, 1, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    THypnogram H(0);
    const std::vector<THypnogramNote> Given = Notes(C.Stages);
    THypnogramProblem Problem;
    EXPECT_FALSE(HypnogramFromNotes(Given, At(1e12L), H, &Problem));
    EXPECT_EQ(Problem.Fault, C.Fault);
    EXPECT_EQ(Problem.Count, C.Count);
    if (C.Fault == F::NotWholeSeconds || C.Count > 0) {
      ASSERT_NE(Problem.Note, nullptr);
      EXPECT_TRUE(Problem.Note->Onset->Compare(At(C.At), opCmpEQ));
    }
  }
}

// Where stages overlap, the later one overwrites the earlier, and the hypnogram says how many began inside a stage
// before them and where the first did; a repeat of a stage, in any words, is no overlap.
TEST(Hypnogram, OverlappingStagesTheLaterCounts) {
  struct TCase {
    const char* Name;
    std::vector<TStage> Stages;
    std::string Hypnogram;
    int64_t Count;
    long double At;
  };
  const TCase Cases[] = {
      {"60-s stages every 30 s",
       {{0, 60, "Sleep stage W"}, {30, 60, "Sleep stage 1"}, {60, 30, "Sleep stage 2"}},
       "W12",
       2,
       30},
      {"a second stage inside an epoch",
       {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {40, 10, "Sleep stage 1"}, {60, 30, "Sleep stage 2"}},
       "WWW212222",
       1,
       40},
      {"a stage inside a longer one", {{0, 60, "Sleep stage W"}, {30, 30, "sleep stage r"}}, "WR", 1, 30},
      {"the same stage in other words", {{0, 30, "Sleep stage 1"}, {0, 30, "SLEEP STAGE N1"}}, {StageAASMN1}, 0, 0},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    THypnogram H(0);
    const std::vector<THypnogramNote> Given = Notes(C.Stages);
    THypnogramOverlaps Overlaps;
    ASSERT_TRUE(HypnogramFromNotes(Given, At(1e12L), H, nullptr, &Overlaps));
    EXPECT_EQ(StagesOf(H), C.Hypnogram);
    EXPECT_EQ(Overlaps.Count, C.Count);
    if (C.Count > 0) {
      ASSERT_NE(Overlaps.Note, nullptr);
      EXPECT_TRUE(Overlaps.Note->Onset->Compare(At(C.At), opCmpEQ));
    }
  }
}

TEST(Hypnogram, StagesOutsideThePeriodAreIgnored) {
  // Onsets at or after the end do not count, and do not fail the hypnogram either.
  THypnogram H = Scorer(0, {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {60, 29.5L, "Sleep stage 3"}}, 60);
  EXPECT_EQ(StagesOf(H), "W2");
  H = Scorer(0, {{0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}, {45, 0, "Sleep stage 3"}}, 45);
  EXPECT_EQ(StagesOf(H), "W2");
  // The same stage written twice is no overlap.
  H = Scorer(0, {{0, 30, "Sleep stage W"}, {0, 30, "Sleep stage W"}, {30, 30, "Sleep stage 2"}});
  EXPECT_EQ(StagesOf(H), "W2");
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

// Hypnograms as one stage character per epoch, their common epoch grid and the consensus
// of several scorers: the epochs on which every scorer agrees keep their stage, the others
// are marked. Free of Qt and of the screen, so that the tables are tested on their own.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/HPDateTime.h"
#include "recording/annotations/SleepStageEpochs.h"

namespace quorvel {

// Stage characters. R&K stages are '1'..'4', 'R', 'W', 'M' (movement time) and '?'
// (unscored or unknown). AASM N1..N3 keep characters of their own, so that a consensus of
// AASM scorers is written in their words; they are the same stages as the R&K 1..3
// (SameConsensusStage), and a consensus of both words writes the R&K one.
inline constexpr char StageAASMN1 = 'a';
inline constexpr char StageAASMN2 = 'b';
inline constexpr char StageAASMN3 = 'c';
// Scorers disagree (consensus only).
inline constexpr char StageDisagree = '*';
// An epoch no scorer filled.
inline constexpr char StageNone = '\0';

// The most epochs a hypnogram may hold, as the one reading of stages holds them; annotation
// durations and onsets come from files, and a larger count is refused instead of allocated.
inline constexpr int64_t MaxHypnogramEpochs = MaxSleepStageEpochs;

// One hypnogram: EpochLength whole seconds per epoch, Length epochs from Start.
class THypnogram {
 public:
  explicit THypnogram(int32_t SourceIndex) : SourceIndex(SourceIndex) {}

  // Length := N and Stages resized (new epochs hold StageNone).
  void SetLength(int64_t N);
  // Start + Length * EpochLength.
  IHPDateTime EndTime() const;

  int64_t EpochLength = 0;
  int64_t Length = 0;
  // The index of the hypnogram's source in the export's sources; -1 for the consensus.
  int32_t SourceIndex;
  std::vector<char> Stages;
  IHPDateTime Start;
};

// The stage character of a sleep-stage annotation text (its stage by SleepStageOfText: the
// part before "@@", any letter case): 'M' for movement time, the AASM characters for the
// texts "Sleep stage N1".."N3", otherwise the R&K character; '?' for any other text.
char StageOfAnnotationText(const std::string& Text);
// The R&K stage character of a stage: 'W', '1'..'4', 'R', 'M'; '?' for unknown and none.
char StageOfSleepStage(TSleepStage Stage);
// Whether two stage characters are one stage (an AASM character and its R&K stage are).
bool SameConsensusStage(char A, char B);
// The stage of a sampled hypnogram value rounded half away from zero: 0 'W', 1..4,
// 5 'R', 6 'M', anything else '?'.
char StageOfSampleValue(double Value);

// The hypnogram of one scorer over the period From .. To, from the one reading of the scorer's stages (Epochs,
// counted in seconds from Base, the start of the scorer's file): the epochs from the one that holds From to the last
// one that begins before To, without unscored epochs at either side; StageNone where the scorer left an epoch
// unscored. Each epoch's character is that of the text of its stage (StageOfAnnotationText: AASM words keep theirs)
// where the epochs carry tags naming Texts, else that of its stage. False when no scored epoch lies in the period.
bool HypnogramFromEpochs(const TSleepStageEpochs& Epochs, const std::vector<std::string>& Texts,
                         const IHPDateTime& Base, const IHPDateTime& From, const IHPDateTime& To, THypnogram& H);

// The epoch of a sampled hypnogram: RecordDuration / SamplesPerRecord when that is a
// whole number of seconds of at least one; false otherwise.
bool SampledHypnogramEpoch(long double RecordDuration, int64_t SamplesPerRecord, int64_t& Epoch);
// Prepares H for the samples of a sampled hypnogram: Start, EpochLength and
// Length := Ceil((EndTime - Start) / Epoch); false when Length would be negative or
// exceed MaxHypnogramEpochs.
bool PrepareSampledHypnogram(THypnogram& H, const IHPDateTime& Start, int64_t Epoch, const IHPDateTime& EndTime);

// The consensus of Hypnograms (at least one) on the finest grid on which every epoch
// boundary of each falls, over their common time range. Consensus gets Start,
// EpochLength, Length and Stages (StageDisagree where two give different stages, the R&K
// character where they give one stage in R&K and AASM words). An epoch a scorer left
// unscored (StageNone) is unscored ('?') to the consensus: beside another scorer's stage it
// is a disagreement, never that stage. False with Message set when there is no common
// range ("Consensus: Unable to get common time range"), the grid would exceed
// MaxHypnogramEpochs, or two hypnograms' epochs lie a part of a second apart (beyond
// SleepStageTimeTolerance), so that no grid of whole seconds holds both: the message names both
// by Names (one per hypnogram, such as its files).
bool ComputeConsensus(const std::vector<const THypnogram*>& Hypnograms, THypnogram& Consensus, std::string& Message,
                      const std::vector<std::string>& Names = {});

// The EDF+ annotation text of a consensus stage: "Sleep stage " + stage for 1..4, R, W,
// "Sleep stage N1".."N3" for the AASM stages, "Movement time" for 'M', "Sleep stage ?"
// for every other character.
std::string ConsensusAnnotationText(char Stage);
// The EDF sample of a consensus stage: W 0, 1..4 (AASM N1..N3 as 1..3), R 5, M 6, else 9.
int32_t ConsensusSampleValue(char Stage);
// The smallest D >= 1 for which Length div D <= 61440 (the samples of one EDF record).
int64_t ConsensusRecordDivisor(int64_t Length);

}  // namespace quorvel

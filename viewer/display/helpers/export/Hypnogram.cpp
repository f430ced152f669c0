/*
 * Turns sleep scorings into one stage character per epoch and merges several of them into a
 * consensus. A THypnogram is filled from scored epochs by HypnogramFromEpochs, or prepared for
 * samples: SampledHypnogramEpoch finds the epoch length, PrepareSampledHypnogram sizes the
 * hypnogram and StageOfSampleValue translates a value. ComputeConsensus takes finished hypnograms,
 * settles their common range and grid first, and writes Consensus only once both are accepted. The
 * last functions turn a consensus into annotation texts, sample values and a record divisor.
 * StageNone marks an epoch not written yet, so Stages is cleared before it is sized.
 */
#include "viewer/display/helpers/export/Hypnogram.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "foundation/NumericHelpers.h"
#include "recording/annotations/SleepStage.h"

namespace quorvel {

namespace {

// The number of whole epochs of Epoch seconds that cover Seconds; -1 when that is not
// finite or exceeds MaxHypnogramEpochs.
int64_t HypnogramEpochsCovering(long double Seconds, int64_t Epoch) {
  // Rounding up counts a partly covered epoch as a whole one: 61 seconds in epochs of 30 give 3.
  const long double N = std::ceil(Seconds / static_cast<long double>(Epoch));
  // Tested before the cast below, since converting a NaN or a value too large for int64_t is
  // undefined.
  if (!std::isfinite(N) || N > static_cast<long double>(MaxHypnogramEpochs)) return -1;
  // A negative span gives 0 epochs, which keeps -1 for the refusal alone.
  return std::max<int64_t>(0, static_cast<int64_t>(N));
}

// The R&K stage of a stage character: the AASM characters as stages 1 to 3.
char RKStageCharacter(char C) {
  switch (C) {
    case StageAASMN1: return '1';
    case StageAASMN2: return '2';
    case StageAASMN3: return '3';
    default: return C;
  }
}

}  // namespace

// Characters already in Stages survive the resize. A caller that wants nothing but StageNone must
// clear Stages first, as the callers here do.
void THypnogram::SetLength(int64_t N) {
  Length = N;
  Stages.resize(static_cast<size_t>(std::max<int64_t>(0, N)), StageNone);
}

IHPDateTime THypnogram::EndTime() const {
  return CopyHPDateTimePlusSeconds(Start, static_cast<long double>(Length) * static_cast<long double>(EpochLength));
}

char StageOfAnnotationText(const std::string& Text) {
  // "Sleep stage N1": the AASM words carry an "N" before the digit.
  const bool AASM = Text.size() > 13 && (Text[12] == 'N' || Text[12] == 'n');
  // "Sleep stage " fills indexes 0 to 11, so index 12 holds either the digit or the "N" before it.
  // The flag only chooses between two characters of a stage already recognised; it has no effect
  // on the other stages.
  switch (SleepStageOfText(Text)) {
    case TSleepStage::Wake: return 'W';
    case TSleepStage::Stage1: return AASM ? StageAASMN1 : '1';
    case TSleepStage::Stage2: return AASM ? StageAASMN2 : '2';
    case TSleepStage::Stage3: return AASM ? StageAASMN3 : '3';
    case TSleepStage::Stage4: return '4';
    case TSleepStage::REM: return 'R';
    case TSleepStage::Movement: return 'M';
    default: return '?';
  }
}

char StageOfSleepStage(TSleepStage Stage) {
  switch (Stage) {
    case TSleepStage::Wake: return 'W';
    case TSleepStage::Stage1: return '1';
    case TSleepStage::Stage2: return '2';
    case TSleepStage::Stage3: return '3';
    case TSleepStage::Stage4: return '4';
    case TSleepStage::REM: return 'R';
    case TSleepStage::Movement: return 'M';
    default: return '?';
  }
}

// Both sides are mapped to R&K first, so StageAASMN2 matches '2', while '?' matches only another
// '?'.
bool SameConsensusStage(char A, char B) { return RKStageCharacter(A) == RKStageCharacter(B); }

char StageOfSampleValue(double Value) {
  // NaN and infinities have no integer to round to, so they leave before the rounding.
  if (!std::isfinite(Value)) return '?';
  switch (RoundAwayFromZero(Value)) {
    case 0: return 'W';
    case 1: return '1';
    case 2: return '2';
    case 3: return '3';
    case 4: return '4';
    case 5: return 'R';
    case 6: return 'M';
    default: return '?';
  }
}

bool HypnogramFromEpochs(const TSleepStageEpochs& Epochs, const std::vector<std::string>& Texts,
                         const IHPDateTime& Base, const IHPDateTime& From, const IHPDateTime& To, THypnogram& H) {
  if (Epochs.Empty() || Epochs.Epoch < 1 || !Base || !From || !To) return false;
  const long double Start = From->SecondsSince(Base);
  const long double End = To->SecondsSince(Base);
  int64_t First = 0;
  int64_t Last = -1;
  // First and Last are both inclusive epoch numbers, which is why the length below adds 1: epochs
  // 4 to 9 make 6.
  if (!Epochs.ScoredEpochsWithin(Start, End, First, Last)) return false;
  H.EpochLength = Epochs.Epoch;
  // Start is the beginning of the first epoch, not From, so the hypnogram keeps the scorer's own
  // epoch boundaries and may begin before From.
  H.Start = CopyHPDateTimePlusSeconds(Base, Epochs.EpochStart(First));
  // H may hold an earlier result. Without the clear its characters would remain in the epochs that
  // the loop skips as unscored.
  H.Stages.clear();
  H.SetLength(Last - First + 1);
  for (int64_t K = First; K <= Last; ++K) {
    const TSleepStage Stage = Epochs.StageOfEpoch(K);
    if (Stage == TSleepStage::None) continue;
    const int32_t Tag = Epochs.TagOfEpoch(K);
    // Index 0 of Stages is epoch First. A tag outside Texts falls back to the stage itself, which
    // can only give an R&K character.
    H.Stages[static_cast<size_t>(K - First)] = Tag >= 0 && static_cast<size_t>(Tag) < Texts.size()
                                                   ? StageOfAnnotationText(Texts[static_cast<size_t>(Tag)])
                                                   : StageOfSleepStage(Stage);
  }
  return true;
}

bool SampledHypnogramEpoch(long double RecordDuration, int64_t SamplesPerRecord, int64_t& Epoch) {
  if (SamplesPerRecord < 1 || !std::isfinite(RecordDuration)) return false;
  const long double Value = RecordDuration / static_cast<long double>(SamplesPerRecord);
  // One sample in a 30-second record gives an epoch of 30; four samples give 7.5, which is
  // refused, and so is anything under one second.
  if (Value < 1 || !IsIntegral(Value)) return false;
  Epoch = RoundAwayFromZero(Value);
  return true;
}

bool PrepareSampledHypnogram(THypnogram& H, const IHPDateTime& Start, int64_t Epoch, const IHPDateTime& EndTime) {
  if (!Start || !EndTime || Epoch < 1) return false;
  // The end time need not fall on an epoch boundary; the last epoch may reach past it.
  const int64_t Length = HypnogramEpochsCovering(EndTime->SecondsSince(Start), Epoch);
  if (Length < 0) return false;
  H.Start = CopyHPDateTime(Start);
  H.EpochLength = Epoch;
  H.Stages.clear();
  H.SetLength(Length);
  return true;
}

bool ComputeConsensus(const std::vector<const THypnogram*>& Hypnograms, THypnogram& Consensus, std::string& Message,
                      const std::vector<std::string>& Names) {
  if (Hypnograms.empty()) {
    Message = "Consensus: Unable to get common time range";
    return false;
  }
  // The common range and the coarsest grid shared by every epoch length.
  IHPDateTime Start;
  IHPDateTime End;
  // Zero is the neutral start for a greatest common divisor: the first epoch length replaces it.
  int64_t Epoch = 0;
  for (const THypnogram* H : Hypnograms) {
    if (!H->Start || H->EpochLength < 1) {
      Message = "Consensus: Unable to get common time range";
      return false;
    }
    const IHPDateTime HEnd = H->EndTime();
    // The common range runs from the latest start to the earliest end.
    if (!Start || H->Start->Compare(Start, opCmpGT)) Start = H->Start;
    if (!End || HEnd->Compare(End, opCmpLT)) End = HEnd;
    Epoch = GCD64(Epoch, H->EpochLength);
  }
  // Hypnograms that merely touch, one ending where the next starts, have no common range either.
  if (!Start->Compare(End, opCmpLT)) {
    Message = "Consensus: Unable to get common time range";
    return false;
  }
  // Every hypnogram's epoch boundaries must fall on the grid from the common start, a grid of whole seconds:
  // hypnograms whose epochs lie a part of a second apart share none, and moving one onto another's is refused.
  const THypnogram* Latest = nullptr;
  // Finds the hypnogram whose start became the common start, so that the message below can name
  // it. Among equal starts the first one is kept.
  for (const THypnogram* H : Hypnograms)
    if (Latest == nullptr || H->Start->Compare(Latest->Start, opCmpGT)) Latest = H;
  for (size_t I = 0; I < Hypnograms.size(); ++I) {
    const THypnogram* H = Hypnograms[I];
    // Never negative, because Start is the latest of all starts.
    const long double Apart = Start->SecondsSince(H->Start);
    if (std::fabs(Apart - std::round(Apart)) > SleepStageTimeTolerance) {
      const auto NameOf = [&](const THypnogram* Of) {
        const auto At = static_cast<size_t>(std::find(Hypnograms.begin(), Hypnograms.end(), Of) - Hypnograms.begin());
        return At < Names.size() ? Names[At] : "hypnogram " + std::to_string(At + 1);
      };
      char Seconds[64];
      std::snprintf(Seconds, sizeof Seconds, "%.3Lf", Apart);
      // Trailing zeros are dropped, so 0.500 is shown as 0.5.
      std::string Text = Seconds;
      while (Text.back() == '0') Text.pop_back();
      Message = "Consensus: the epochs of " + NameOf(H) + " and of " + NameOf(Latest) + " start " + Text +
                " s apart: their hypnograms share no epochs of whole seconds";
      return false;
    }
    // The offset narrows the grid as well: two hypnograms of 30-second epochs that start 10
    // seconds apart need a grid of 10 seconds. An offset of 0 leaves the grid as it is.
    Epoch = GCD64(Epoch, RoundAwayFromZero(Apart));
  }
  // Both ends lie on the grid up to the time tolerance, so rounding only removes that small
  // remainder.
  const long double Epochs = std::round(End->SecondsSince(Start) / static_cast<long double>(Epoch));
  // Tested before the cast and before SetLength allocates the epochs.
  if (Epochs > static_cast<long double>(MaxHypnogramEpochs)) {
    Message = "Consensus: Unable to get common time range";
    return false;
  }
  Consensus.Start = CopyHPDateTime(Start);
  Consensus.EpochLength = Epoch;
  Consensus.Stages.clear();
  Consensus.SetLength(static_cast<int64_t>(Epochs));

  for (const THypnogram* H : Hypnograms) {
    const int64_t Offset = RoundAwayFromZero(Start->SecondsSince(H->Start));
    int64_t I = Offset / H->EpochLength;
    int64_t J = (Offset % H->EpochLength) / Epoch;
    const int64_t Per = H->EpochLength / Epoch;
    int64_t K = 0;
    while (K < Consensus.Length && I < H->Length) {
      // An epoch the scorer left unscored is no agreement with another scorer's stage.
      const char Value = H->Stages[static_cast<size_t>(I)] == StageNone ? '?' : H->Stages[static_cast<size_t>(I)];
      // Copies one epoch of H onto up to Per grid epochs. J starts above 0 only for a first epoch
      // that the common start cuts; it is reset to 0 for the following ones.
      for (; J < Per && K < Consensus.Length; ++J, ++K) {
        char& Stage = Consensus.Stages[static_cast<size_t>(K)];
        // Only the first hypnogram to reach a grid epoch finds StageNone here, since Value itself
        // is never StageNone.
        if (Stage == StageNone) {
          Stage = Value;
        } else if (Stage != StageDisagree && !SameConsensusStage(Stage, Value)) {
          Stage = StageDisagree;
        } else if (Stage != Value) {
          // One stage in R&K and AASM words.
          Stage = RKStageCharacter(Stage);
        }
      }
      ++I;
      J = 0;
    }
  }
  return true;
}

std::string ConsensusAnnotationText(char Stage) {
  switch (Stage) {
    case '1':
    case '2':
    case '3':
    case '4':
    case 'R':
    case 'W': return std::string("Sleep stage ") + Stage;
    case StageAASMN1: return "Sleep stage N1";
    case StageAASMN2: return "Sleep stage N2";
    case StageAASMN3: return "Sleep stage N3";
    case 'M': return "Movement time";
    // Epochs marked StageDisagree end here, so the text does not tell a disagreement from an
    // unscored epoch.
    default: return "Sleep stage ?";
  }
}

int32_t ConsensusSampleValue(char Stage) {
  switch (Stage) {
    case 'W': return 0;
    case '1':
    case StageAASMN1: return 1;
    case '2':
    case StageAASMN2: return 2;
    case '3':
    case StageAASMN3: return 3;
    case '4': return 4;
    case 'R': return 5;
    case 'M': return 6;
    // The value 9 stands for disagreement, unscored and StageNone alike.
    default: return 9;
  }
}

int64_t ConsensusRecordDivisor(int64_t Length) {
  constexpr int64_t MaxSamples = 61440;
  // Length div D stays within MaxSamples exactly when D is greater than Length / (MaxSamples + 1),
  // hence the quotient plus 1. A length of 61440 gives 1, 61441 gives 2 and 122882 gives 3; 0 also
  // gives 1, so the result can be used as a divisor.
  return std::max<int64_t>(0, Length) / (MaxSamples + 1) + 1;
}

}  // namespace quorvel

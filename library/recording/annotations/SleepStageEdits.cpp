// The edits of a scoring's sleep stages and the gate they pass (see SleepStageEdits.h).
#include "recording/annotations/SleepStageEdits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/NumericHelpers.h"
#include "recording/annotations/EDFplusAnnotation.h"
#include "recording/annotations/EDFplusAnnotationList.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageEpochs.h"
#include "recording/annotations/SleepStageFaults.h"

namespace quorvel {

namespace {

long double Tolerance(long double A, long double B) {
  return std::max(1e-16L, 1e-16L * std::min(std::fabs(A), std::fabs(B)));
}

// The annotations the iterator yields, taken before any of them changes.
std::vector<TEDFPlusAnnotation*> Collect(TEDFplusAnnotationListIterator& It) {
  std::vector<TEDFPlusAnnotation*> Result;
  for (bool Ok = It.First(); Ok; Ok = It.Next()) Result.push_back(It.Current());
  return Result;
}

// The sleep stages of every annotation signal, in the order the one reading takes them.
std::vector<TEDFPlusAnnotation*> StageAnnotations(TCustomEDFplusAnnotationList& List) {
  std::vector<TEDFPlusAnnotation*> Stages;
  if (List.Count() == 0) return Stages;
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(AnySleepStageExpression());
  // Every annotation: a NaN start leaves the window open toward the beginning.
  It.SetStartTime(std::numeric_limits<long double>::quiet_NaN());
  It.SetEndTime(std::numeric_limits<long double>::max());
  for (TEDFPlusAnnotation* A : Collect(It))
    if (SleepStageOfText(A->Text()) != TSleepStage::None) Stages.push_back(A);
  return Stages;
}

bool WholeSeconds(long double Seconds) { return Seconds >= 1 && IsIntegral(Seconds); }

// Whether two touching annotations of one text may become one: a sleep stage only when both last whole seconds.
bool JoinsAsStage(const TEDFPlusAnnotation& First, const TEDFPlusAnnotation& Later) {
  if (SleepStageOfText(First.Text()) == TSleepStage::None) return true;
  return WholeSeconds(First.Duration()) && WholeSeconds(Later.Duration());
}

// A copy of From's records and annotations in Into, which is empty: in From's order, annotations of one onset
// included (each copy keeps its original's order key), so that the one reading takes the same stage of the two lists
// where stages share an onset. Copies maps each annotation of From to its copy.
void CopyAnnotationList(TCustomEDFplusAnnotationList& From, TCustomEDFplusAnnotationList& Into,
                        TSleepStageEditPass::TCopies& Copies) {
  Into.SetStartDateTime(From.StartDateTime());
  const int32_t Blocks = From.BlockCount();
  for (int32_t R = 0; R < Blocks; ++R)
    if (const TEDFPlusAnnotationDataBlock* Block = From.GetBlock(R)) Into.SetBlockOnset(R, Block->RecordOnset());
  Into.BeginUpdate();
  const int32_t N = From.Count();
  Copies.reserve(static_cast<size_t>(N));
  for (int32_t I = 0; I < N; ++I) {
    const TEDFPlusAnnotation* A = From.Items(I);
    if (A == nullptr) continue;
    if (TEDFPlusAnnotation* Copy = Into.AddExactCopy(*A)) Copies.emplace(A, Copy);
  }
  Into.EndUpdate();
}

// Whether epochs the one reading made (Read: whether it took them) lie on the grid with its epoch named, through its
// origin; Refusal says why not.
bool OnGrid(bool Read, int32_t Epoch, long double Origin, const std::string& FileName, TSleepStageEpochs& Epochs,
            std::string& Refusal) {
  if (!Read || !RequireSleepStageGridThrough(Epochs, Origin)) {
    Refusal = SleepStageEpochsFaultText(Epochs, FileName);
    return false;
  }
  if (!Epochs.Empty() && Epochs.Epoch != Epoch) {
    Refusal = "The sleep stages in " + FileName + " would fit " + std::to_string(Epochs.Epoch) + "-s epochs, not the " +
              std::to_string(Epoch) + "-s epochs being scored.";
    return false;
  }
  Refusal.clear();
  return true;
}

// What the one reading makes of List's stages on the grid (OnGrid).
bool ReadOnGrid(TCustomEDFplusAnnotationList& List, int32_t Epoch, long double Origin, const std::string& FileName,
                TSleepStageEpochs& Epochs, std::string& Refusal) {
  return OnGrid(ReadSleepStageEpochs(SleepStageMarksOf(List, -1), Epoch, Epochs), Epoch, Origin, FileName, Epochs,
                Refusal);
}

// The first epoch of the grid outside the recording whose stage After holds and List (before the edit) did not, in
// Epoch; false when there is none. List is read only when After holds a stage outside.
bool ScoresOutside(TCustomEDFplusAnnotationList& List, const TSleepStageEpochs& After, const TScoringEpochGrid& Grid,
                   int64_t& Epoch) {
  if (After.Empty() || After.Epoch <= 0) return false;
  const long double Half = static_cast<long double>(After.Epoch) / 2;
  bool BeforeRead = false;
  TSleepStageEpochs Before;
  for (int64_t I = 0; I < After.Count(); ++I) {
    const TSleepStage Stage = After.StageOfEpoch(I);
    if (Stage == TSleepStage::None) continue;
    const long double Middle = After.EpochStart(I) + Half;
    const int64_t K = Grid.EpochAt(Middle);
    if (Grid.Holds(K)) continue;
    if (!BeforeRead) {
      BeforeRead = true;
      if (!ReadSleepStageEpochs(SleepStageMarksOf(List, -1), After.Epoch, Before)) Before = TSleepStageEpochs{};
    }
    if (Before.Empty() || Before.StageAt(Middle) != Stage) {
      Epoch = K;
      return true;
    }
  }
  return false;
}

std::string OutsideText(const TScoringEpochGrid& Grid, int64_t Epoch, const std::string& FileName) {
  const std::string At = SleepStageTimeText(Grid.EpochStart(Epoch));
  if (Epoch < 0)
    return "A sleep stage would be scored on the epoch at " + At + " into the recording in " + FileName +
           ", before the recording's first sample (at " + SleepStageTimeText(Grid.Origin) + ").";
  return "A sleep stage would be scored on the epoch at " + At + " into the recording in " + FileName +
         ", after the recording's last sample (the recording ends at " + SleepStageTimeText(Grid.End) + ").";
}

}  // namespace

// Opens a guarded list to the gate's edit for as long as it lives (see TCustomEDFplusAnnotationList::GuardSleepStages).
class TSleepStageGateOpening {
 public:
  explicit TSleepStageGateOpening(TCustomEDFplusAnnotationList& List) : FList(List) { ++FList.FStageGateOpen; }
  ~TSleepStageGateOpening() { --FList.FStageGateOpen; }
  TSleepStageGateOpening(const TSleepStageGateOpening&) = delete;
  TSleepStageGateOpening& operator=(const TSleepStageGateOpening&) = delete;

 private:
  TCustomEDFplusAnnotationList& FList;
};

TEDFPlusAnnotation* TSleepStageEditPass::Find(const TEDFPlusAnnotation* Original) const {
  const auto It = FCopies.find(Original);
  if (It == FCopies.end()) return nullptr;
  return Trial ? It->second : const_cast<TEDFPlusAnnotation*>(Original);
}

bool SameScoringTime(long double A, long double B) { return std::fabs(A - B) <= Tolerance(A, B); }

int32_t SetStageOverPeriod(TCustomEDFplusAnnotationList& List, const std::string& Text, int32_t Signal,
                           long double Duration, long double Onset, int32_t EpochDuration) {
  if (EpochDuration <= 0 || !IsIntegral(Duration) || GCD64(RoundAwayFromZero(Duration), EpochDuration) != EpochDuration)
    throw EQuorvel("Invalid epoch duration");
  const long double C = Onset;
  const long double D = Duration;
  const long double F = C + D;
  if (List.Count() > 0) {
    // Only stages that reach into [C, F] change; the others are left as they are. The parts of stages that began
    // before F and go on after it are taken out and put back afterwards, in their order, over the times from F on
    // where they counted: not where a stage that begins at F or later lies, which came later and counted there. Put
    // back beside such a stage, a part would otherwise come later than it and take its epochs.
    struct TPart {
      std::string Text;
      int32_t Signal;
      long double End;
    };
    std::vector<TPart> Parts;
    TEDFplusAnnotationListIterator It;
    It.SetList(&List);
    It.SetFilter(AnySleepStageExpression());
    It.SetStartTime(C);
    It.SetEndTime(F);
    for (TEDFPlusAnnotation* A : Collect(It)) {
      const long double M = A->Onset();
      const long double Q = A->Duration();
      const long double End = M + Q;
      if ((M > F && !SameScoringTime(M, F)) || (C > End && !SameScoringTime(C, End))) continue;
      if (SameScoringTime(M, F) && !SameScoringTime(M, C)) continue;  // begins where the new stage ends
      if (F < End) Parts.push_back({A->Text(), A->AnnotationSignal(), End});
      if (M >= C || SameScoringTime(M, C)) {
        List.Remove(A);
      } else {
        A->SetDuration(C - M);
      }
    }
    if (!Parts.empty()) {
      // The times from F on that stages beginning there or later cover, joined.
      std::vector<std::pair<long double, long double>> Covered;
      for (const TEDFPlusAnnotation* A : StageAnnotations(List))
        if (A->Onset() >= F || SameScoringTime(A->Onset(), F))
          Covered.emplace_back(A->Onset(), A->Onset() + A->Duration());
      std::sort(Covered.begin(), Covered.end());
      for (const TPart& P : Parts) {
        long double From = F;
        for (const auto& [On, Off] : Covered) {
          if (From >= P.End || SameScoringTime(From, P.End)) break;
          if (On > From && !SameScoringTime(On, From)) {
            List.Add(P.Text, P.Signal, std::min(On, P.End) - From, From);
          }
          From = std::max(From, Off);
        }
        if (From < P.End && !SameScoringTime(From, P.End)) List.Add(P.Text, P.Signal, P.End - From, From);
      }
    }
  }
  return List.Add(Text, Signal, D, C);
}

bool MergeAdjacentAnnotations(TCustomEDFplusAnnotationList& List) {
  const int32_t N = List.Count();
  if (N < 2) return false;
  std::vector<TEDFPlusAnnotation*> Items(static_cast<size_t>(N));
  for (int32_t I = 0; I < N; ++I) Items[static_cast<size_t>(I)] = List.Items(I);
  std::vector<bool> Joined(Items.size(), false);
  // The sleep stages in onset order, and the latest end of those up to each: a stage that another stage lies over
  // where it begins (one beginning before it or with it) is not joined onto the stage before it, which would then
  // count where the other one did.
  std::vector<long double> StageOnsets;
  std::vector<long double> LatestEnds;
  for (const TEDFPlusAnnotation* A : Items) {
    if (SleepStageOfText(A->Text()) == TSleepStage::None) continue;
    StageOnsets.push_back(A->Onset());
    LatestEnds.push_back(std::max(LatestEnds.empty() ? A->Onset() : LatestEnds.back(), A->Onset() + A->Duration()));
  }
  const auto LiesUnderAnother = [&](long double At) {
    const auto Low = std::lower_bound(StageOnsets.begin(), StageOnsets.end(), At - SleepStageTimeTolerance);
    const auto High = std::upper_bound(StageOnsets.begin(), StageOnsets.end(), At + SleepStageTimeTolerance);
    if (High - Low > 1) return true;
    return Low != StageOnsets.begin() &&
           LatestEnds[static_cast<size_t>(Low - StageOnsets.begin()) - 1] > At + SleepStageTimeTolerance;
  };
  bool Any = false;
  for (size_t I = 0; I < Items.size(); ++I) {
    if (Joined[I]) continue;
    TEDFPlusAnnotation& First = *Items[I];
    size_t From = I + 1;
    for (;;) {
      const long double End = First.Onset() + First.Duration();
      // The first later annotation that may start at End; the list is in onset order. It
      // lies mostly a few places on: gallop there, then bisect the last step.
      const auto Before = [End](const TEDFPlusAnnotation* A) { return A->Onset() < End - Tolerance(A->Onset(), End); };
      size_t Low = From, Step = 1;
      while (Low + Step < Items.size() && Before(Items[Low + Step])) {
        Low += Step;
        Step *= 2;
      }
      const size_t High = std::min(Items.size(), Low + Step + 1);
      const auto Begin = std::partition_point(Items.begin() + static_cast<std::ptrdiff_t>(Low),
                                              Items.begin() + static_cast<std::ptrdiff_t>(High), Before);
      size_t J = static_cast<size_t>(Begin - Items.begin());
      bool Found = false;
      for (; J < Items.size() && SameScoringTime(Items[J]->Onset(), End); ++J) {
        const TEDFPlusAnnotation& Later = *Items[J];
        if (Joined[J] || Later.AnnotationSignal() != First.AnnotationSignal() || Later.Text() != First.Text()) continue;
        if (!JoinsAsStage(First, Later)) continue;
        if (SleepStageOfText(Later.Text()) != TSleepStage::None && LiesUnderAnother(Later.Onset())) continue;
        First.SetDuration(First.Duration() + Later.Duration());
        Joined[J] = true;
        Found = true;
        break;
      }
      if (!Found) break;
      From = J + 1;
    }
  }
  for (size_t I = Items.size(); I-- > 0;) {
    if (!Joined[I]) continue;
    List.Delete(static_cast<int32_t>(I));
    Any = true;
  }
  return Any;
}

bool PutSleepStagesOnGrid(TCustomEDFplusAnnotationList& List, int32_t NamedEpoch, long double Origin) {
  const std::vector<TEDFPlusAnnotation*> Stages = StageAnnotations(List);
  if (Stages.empty()) return false;
  std::vector<TSleepStageMark> Marks;
  Marks.reserve(Stages.size());
  for (const TEDFPlusAnnotation* A : Stages)
    Marks.push_back({A->Onset(), A->Duration(), SleepStageOfText(A->Text()), -1});
  TSleepStageEpochs Epochs;
  if (!ReadSleepStageEpochs(std::move(Marks), NamedEpoch, Epochs) || Epochs.Epoch <= 0) return false;
  const auto E = static_cast<long double>(Epochs.Epoch);
  // The line of the grid through Origin that the reading's first line stands for.
  const long double First = Origin + std::round((Epochs.Start - Origin) / E) * E;
  if (std::fabs(First - Epochs.Start) > SleepStageTimeTolerance) return false;
  const auto LineOf = [&](long double T) { return First + std::round((T - Epochs.Start) / E) * E; };
  bool Moved = false;
  // The moved stages are sorted in when the bracket closes, so that the list stands in onset order afterwards and a
  // later edit's sort does not change which of two stages on one line comes later and counts.
  List.BeginUpdate();
  try {
    for (TEDFPlusAnnotation* A : Stages) {
      const long double Onset = A->Onset();
      const long double Duration = A->Duration();
      const long double Line = LineOf(Onset);
      const long double Length = LineOf(Onset + Duration) - Line;
      if (Line != Onset) {
        A->SetOnset(Line);
        Moved = true;
      }
      if (Length != Duration) {
        A->SetDuration(Length);
        Moved = true;
      }
    }
  } catch (...) {
    List.EndUpdate();
    throw;
  }
  List.EndUpdate();
  return Moved;
}

bool SleepStagesReadOn(TCustomEDFplusAnnotationList& List, int32_t Epoch, long double Origin,
                       const std::string& FileName, std::string& Refusal) {
  TSleepStageEpochs Epochs;
  return ReadOnGrid(List, Epoch, Origin, FileName, Epochs, Refusal);
}

TSleepStageEditResult EditSleepStages(TCustomEDFplusAnnotationList& List, const TScoringEpochGrid& Grid,
                                      const std::string& FileName, const TSleepStageEdit& Edit) {
  TSleepStageEditResult Result;
  TSleepStageEditPass::TCopies Copies;
  {
    TCustomEDFplusAnnotationList Trial(List.RecordDuration());
    CopyAnnotationList(List, Trial, Copies);
    if (!Edit(Trial, TSleepStageEditPass(true, Copies))) {
      Result.Outcome = TSleepStageEditOutcome::Abandoned;
      return Result;
    }
    PutSleepStagesOnGrid(Trial, Grid.Epoch, Grid.Origin);
    // A stage the edit would put outside the recording is said as such, before the reading's own refusal of a
    // stage before the first sample.
    TSleepStageEpochs After;
    const bool Read = ReadSleepStageEpochs(SleepStageMarksOf(Trial, -1), Grid.Epoch, After);
    if (int64_t Epoch = 0; Read && ScoresOutside(List, After, Grid, Epoch)) {
      Result.Outcome = TSleepStageEditOutcome::Outside;
      Result.Refusal = OutsideText(Grid, Epoch, FileName);
      return Result;
    }
    if (!OnGrid(Read, Grid.Epoch, Grid.Origin, FileName, After, Result.Refusal)) {
      Result.Outcome = TSleepStageEditOutcome::Refused;
      return Result;
    }
  }
  const TSleepStageGateOpening Open(List);
  if (!Edit(List, TSleepStageEditPass(false, Copies))) {
    Result.Outcome = TSleepStageEditOutcome::Abandoned;
    return Result;
  }
  PutSleepStagesOnGrid(List, Grid.Epoch, Grid.Origin);
  return Result;
}

}  // namespace quorvel

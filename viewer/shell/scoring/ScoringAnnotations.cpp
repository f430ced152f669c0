// The scoring operations on an annotation list (see ScoringAnnotations.h).
#include "viewer/shell/scoring/ScoringAnnotations.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "foundation/Exceptions.h"
#include "foundation/NumericHelpers.h"
#include "recording/annotations/EDFplusAnnotationFamilies.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"
#include "recording/annotations/SleepStage.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/edf/EDFplusStandardTexts.h"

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

}  // namespace

bool SameScoringTime(long double A, long double B) { return std::fabs(A - B) <= Tolerance(A, B); }

int32_t SetStageOverPeriod(TCustomEDFplusAnnotationList& List, const std::string& Text, int32_t Signal,
                           long double Duration, long double Onset, int32_t EpochDuration) {
  if (EpochDuration <= 0 || !IsIntegral(Duration) || GCD64(RoundAwayFromZero(Duration), EpochDuration) != EpochDuration)
    throw EQuorvel("Invalid epoch duration");
  const long double C = Onset;
  const long double D = Duration;
  const long double F = C + D;
  if (List.Count() > 0) {
    // Only stages that reach into [C, F] change; the others are left as they are.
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
      if (SameScoringTime(M, C)) {
        if (Q > D) {
          A->SetOnset(F);
          A->SetDuration(Q - (F - M));
        } else {
          List.Remove(A);
        }
      } else if (M > C) {
        if (F < End) {
          A->SetOnset(F);
          A->SetDuration(Q - (F - M));
        } else {
          List.Remove(A);
        }
      } else {
        const std::string Kept = A->Text();
        const int32_t KeptSignal = A->AnnotationSignal();
        A->SetDuration(C - M);
        if (F < End) List.Add(Kept, KeptSignal, End - F, F);
      }
    }
  }
  return List.Add(Text, Signal, D, C);
}

bool PutSleepStagesOnGrid(TCustomEDFplusAnnotationList& List, int32_t EpochDuration) {
  if (EpochDuration <= 0 || List.Count() == 0) return false;
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(AnySleepStageExpression());
  // Every annotation: a NaN start leaves the window open toward the beginning.
  It.SetStartTime(std::numeric_limits<long double>::quiet_NaN());
  It.SetEndTime(std::numeric_limits<long double>::max());
  const auto Epoch = static_cast<long double>(EpochDuration);
  bool Moved = false;
  for (TEDFPlusAnnotation* A : Collect(It)) {
    if (SleepStageOfText(A->Text()) == TSleepStage::None) continue;
    const long double Onset = A->Onset();
    const long double Line = std::round(Onset / Epoch) * Epoch;
    if (std::isfinite(Line) && Line != Onset && std::fabs(Line - Onset) <= SleepStageTimeTolerance) {
      A->SetOnset(Line);
      Moved = true;
    }
    const long double Duration = A->Duration();
    if (Duration >= 1 && IsIntegral(Duration)) {
      const auto Whole = static_cast<long double>(RoundAwayFromZero(Duration));
      if (Whole != Duration) {
        A->SetDuration(Whole);
        Moved = true;
      }
    }
  }
  return Moved;
}

bool MergeAdjacentAnnotations(TCustomEDFplusAnnotationList& List) {
  const int32_t N = List.Count();
  if (N < 2) return false;
  std::vector<TEDFPlusAnnotation*> Items(static_cast<size_t>(N));
  for (int32_t I = 0; I < N; ++I) Items[static_cast<size_t>(I)] = List.Items(I);
  std::vector<bool> Joined(Items.size(), false);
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

bool IsEpochAligned(long double T, int32_t EpochDuration) {
  if (EpochDuration <= 0 || !std::isfinite(T)) return false;
  return RoundAwayFromZero(T) % EpochDuration == 0;
}

bool EpochAlignPeriod(long double& Start, long double& End, bool HasEnd, long double WindowDuration,
                      int32_t EpochDuration) {
  if (EpochDuration <= 0 || !std::isfinite(Start)) return false;
  const int64_t E = EpochDuration;
  const int64_t S0 = std::max<int64_t>(0, RoundAwayFromZero(Start));
  const int64_t S = S0 / E * E;
  int64_t E0 = HasEnd ? RoundAwayFromZero(End) : RoundAwayFromZero(WindowDuration) + S;
  E0 = std::max(S, E0);
  int64_t EndAligned = S + static_cast<int64_t>(std::ceil(static_cast<long double>(E0 - S0) / E)) * E;
  if (EndAligned == S) EndAligned = S + E;
  Start = static_cast<long double>(S);
  End = static_cast<long double>(EndAligned);
  return !(S == S0 && EndAligned == E0);
}

std::optional<long double> FirstUnscoredOffset(TCustomEDFplusAnnotationList& List, long double Start) {
  // Nothing scored yet: scoring starts at the first epoch.
  if (List.Count() == 0) return Start;
  const long double LastEnd = List.LastAnnotationEndOffset();
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(AnySleepStageExpression());
  It.SetStartTime(Start);
  It.SetEndTime(LastEnd);
  long double X = Start;
  for (bool Ok = It.First(); Ok && SameScoringTime(It.Current()->Onset(), X); Ok = It.Next())
    X = It.Current()->Onset() + It.Current()->Duration();
  if (X > LastEnd && !SameScoringTime(X, LastEnd)) return std::nullopt;
  return X;
}

bool FindLightsOffOnIn(TCustomEDFplusAnnotationList& List, long double& LightsOff, long double& LightsOn) {
  if (List.Count() == 0) return false;
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(TEDFplusLightsOnOffAnnotations::Class().RegExpr());
  It.SetStartTime(List.FirstAnnotationOffset());
  It.SetEndTime(List.LastAnnotationEndOffset());
  int32_t Matches = 0;
  for (bool Ok = It.First(); Ok; Ok = It.Next()) {
    const std::string Text = StripAnnotationTag(It.Current()->Text());
    ++Matches;
    if (Matches == 1 && Text == TCustomEDFplusAnnotations::TextOfCode(2)) {
      LightsOff = It.Current()->Onset();
    } else if (Matches == 2 && Text == TCustomEDFplusAnnotations::TextOfCode(3)) {
      LightsOn = It.Current()->Onset();
    } else {
      return false;
    }
  }
  return Matches == 2;
}

bool DeleteAnnotationsInRange(TCustomEDFplusAnnotationList& List, const std::string& Filter, long double From,
                              long double To) {
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(Filter);
  It.SetStripTag(false);
  It.SetStartTime(From);
  It.SetEndTime(To);
  bool Deleted = false;
  for (TEDFPlusAnnotation* A : Collect(It)) {
    if (List.Remove(A) >= 0) Deleted = true;
  }
  return Deleted;
}

}  // namespace quorvel

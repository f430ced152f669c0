// The one reading of a hypnogram from its sleep-stage annotations.
#include "recording/annotations/SleepStageEpochs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "foundation/NumericHelpers.h"
#include "foundation/RegExprAnd.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"

namespace quorvel {

namespace {

// Half the millisecond to which scoring files write onsets: an onset this close to a grid line is on it.
constexpr long double GridTolerance = 0.0005L;

// The epochs every scoring may have; the named epoch comes first where it fits (ReadSleepStageEpochs).
constexpr int64_t CommonEpochs[] = {20, 30};
constexpr int64_t DefaultEpoch = 30;

bool OnGrid(long double Onset, long double Phase, int64_t Epoch) {
  const long double Offset = Onset - Phase;
  const long double Lines = std::round(Offset / static_cast<long double>(Epoch));
  return std::fabs(Offset - Lines * static_cast<long double>(Epoch)) <= GridTolerance;
}

// The first mark off the grid of Epoch from Phase; nullptr when all lie on it.
const TSleepStageMark* FirstOffGrid(const std::vector<TSleepStageMark>& Marks, long double Phase, int64_t Epoch) {
  for (const TSleepStageMark& M : Marks)
    if (!OnGrid(M.Onset, Phase, Epoch)) return &M;
  return nullptr;
}

bool Fail(TSleepStageEpochs& Epochs, TSleepStageEpochsFault Fault, const TSleepStageMark* At) {
  Epochs.Epoch = 0;
  Epochs.Start = 0;
  Epochs.Stages.clear();
  Epochs.Tags.clear();
  Epochs.Fault = Fault;
  if (At != nullptr) {
    Epochs.FaultOnset = At->Onset;
    Epochs.FaultDuration = At->Duration;
  }
  return false;
}

// Seconds as "45 s" or "30.5 s".
std::string DurationText(long double Seconds) {
  char Buffer[64];
  if (IsIntegral(Seconds) && std::fabs(Seconds) < 1e15L) {
    std::snprintf(Buffer, sizeof Buffer, "%lld s", static_cast<long long>(RoundAwayFromZero(Seconds)));
  } else {
    std::snprintf(Buffer, sizeof Buffer, "%.3Lf", Seconds);
    std::string Text = Buffer;
    while (!Text.empty() && Text.back() == '0') Text.pop_back();
    if (!Text.empty() && Text.back() == '.') Text.pop_back();
    return Text + " s";
  }
  return Buffer;
}

}  // namespace

long double TSleepStageEpochs::End() const { return EpochStart(Count()); }

long double TSleepStageEpochs::EpochStart(int64_t Index) const {
  return Start + static_cast<long double>(Index) * static_cast<long double>(Epoch);
}

long double TSleepStageEpochs::GridLineAtOrBefore(long double Seconds) const {
  if (Epoch <= 0) return Seconds;
  return EpochStart(EpochIndexAt(Seconds));
}

int64_t TSleepStageEpochs::EpochIndexAt(long double Seconds) const {
  if (Epoch <= 0 || !std::isfinite(Seconds)) return -1;
  const long double Index = std::floor((Seconds - Start + GridTolerance) / static_cast<long double>(Epoch));
  // Times beyond any recording stay outside every epoch.
  if (Index < -static_cast<long double>(MaxSleepStageEpochs)) return -MaxSleepStageEpochs - 1;
  if (Index > static_cast<long double>(MaxSleepStageEpochs)) return MaxSleepStageEpochs + 1;
  return static_cast<int64_t>(Index);
}

bool TSleepStageEpochs::ScoredEpochsWithin(long double From, long double To, int64_t& First, int64_t& Last) const {
  First = std::max<int64_t>(EpochIndexAt(From), 0);
  Last = std::min<int64_t>(EpochIndexAt(To), Count() - 1);
  if (Last >= 0 && EpochStart(Last) >= To) --Last;
  while (First <= Last && StageOfEpoch(First) == TSleepStage::None) ++First;
  while (Last >= First && StageOfEpoch(Last) == TSleepStage::None) --Last;
  return First <= Last;
}

TSleepStage TSleepStageEpochs::StageOfEpoch(int64_t Index) const {
  return Index >= 0 && Index < Count() ? Stages[static_cast<size_t>(Index)] : TSleepStage::None;
}

int32_t TSleepStageEpochs::TagOfEpoch(int64_t Index) const {
  return Index >= 0 && Index < static_cast<int64_t>(Tags.size()) ? Tags[static_cast<size_t>(Index)] : -1;
}

bool ReadSleepStageEpochs(std::vector<TSleepStageMark> Marks, int32_t NamedEpoch, TSleepStageEpochs& Epochs) {
  Epochs = TSleepStageEpochs{};
  Marks.erase(
      std::remove_if(Marks.begin(), Marks.end(), [](const TSleepStageMark& M) { return M.Stage == TSleepStage::None; }),
      Marks.end());
  for (const TSleepStageMark& M : Marks)
    if (!std::isfinite(M.Onset) || !std::isfinite(M.Duration))
      return Fail(Epochs, TSleepStageEpochsFault::NotFinite, &M);
  std::stable_sort(Marks.begin(), Marks.end(),
                   [](const TSleepStageMark& A, const TSleepStageMark& B) { return A.Onset < B.Onset; });
  TSleepStageFaultFinder Finder;
  for (size_t I = 0; I < Marks.size(); ++I) {
    const TSleepStageMark& M = Marks[I];
    if (M.Duration > 0 && !IsIntegral(M.Duration)) return Fail(Epochs, TSleepStageEpochsFault::NotWholeSeconds, &M);
    Finder.Add(M.Onset, M.Duration, static_cast<int32_t>(M.Stage), static_cast<int64_t>(I));
  }
  Epochs.Faults = Finder.Faults();
  if (Epochs.Faults.WithoutDuration > 0) {
    const TSleepStageFaults Faults = Epochs.Faults;
    Fail(Epochs, TSleepStageEpochsFault::NoDuration, &Marks[static_cast<size_t>(Faults.FirstWithoutDurationTag)]);
    Epochs.Faults = Faults;
    return false;
  }
  if (Marks.empty()) return true;

  // The greatest common divisor of the durations; a duration past any recording is refused before it is rounded.
  const long double Phase = Marks.front().Onset;
  int64_t Divisor = 0;
  long double LastEnd = Phase;
  for (const TSleepStageMark& M : Marks) {
    if (M.Duration > static_cast<long double>(MaxSleepStageEpochs) * DefaultEpoch ||
        std::fabs(M.Onset - Phase) > static_cast<long double>(MaxSleepStageEpochs) * DefaultEpoch)
      return Fail(Epochs, TSleepStageEpochsFault::TooManyEpochs, &M);
    Divisor = GCD64(Divisor, RoundAwayFromZero(M.Duration));
    LastEnd = std::max(LastEnd, M.Onset + M.Duration);
  }
  int64_t Epoch = 0;
  if (std::find(std::begin(CommonEpochs), std::end(CommonEpochs), Divisor) != std::end(CommonEpochs)) {
    Epoch = Divisor;
  } else if (NamedEpoch > 0 && Divisor % NamedEpoch == 0 && FirstOffGrid(Marks, Phase, NamedEpoch) == nullptr) {
    Epoch = NamedEpoch;
  } else if (Divisor % DefaultEpoch == 0) {
    Epoch = DefaultEpoch;
  } else {
    const auto NotWhole = std::find_if(Marks.begin(), Marks.end(), [](const TSleepStageMark& M) {
      return RoundAwayFromZero(M.Duration) % DefaultEpoch != 0;
    });
    return Fail(Epochs, TSleepStageEpochsFault::NoEpoch, NotWhole != Marks.end() ? &*NotWhole : &Marks.front());
  }
  if (const TSleepStageMark* Off = FirstOffGrid(Marks, Phase, Epoch); Off != nullptr) {
    Fail(Epochs, TSleepStageEpochsFault::OffGrid, Off);
    // The grid the onset missed, for the words.
    Epochs.Epoch = static_cast<int32_t>(Epoch);
    Epochs.Start = Phase;
    return false;
  }
  const long double Span = std::round((LastEnd - Phase) / static_cast<long double>(Epoch));
  if (!(Span <= static_cast<long double>(MaxSleepStageEpochs)))
    return Fail(Epochs, TSleepStageEpochsFault::TooManyEpochs, &Marks.back());

  Epochs.Epoch = static_cast<int32_t>(Epoch);
  Epochs.Start = Phase;
  const auto Count = static_cast<int64_t>(Span);
  Epochs.Stages.assign(static_cast<size_t>(Count), TSleepStage::None);
  const bool Tagged = std::any_of(Marks.begin(), Marks.end(), [](const TSleepStageMark& M) { return M.Tag >= 0; });
  if (Tagged) Epochs.Tags.assign(static_cast<size_t>(Count), -1);
  // Later stages over earlier ones: where stages overlap, the later counts.
  for (const TSleepStageMark& M : Marks) {
    const auto First = static_cast<int64_t>(std::round((M.Onset - Phase) / static_cast<long double>(Epoch)));
    const auto Run = static_cast<int64_t>(std::round(M.Duration / static_cast<long double>(Epoch)));
    const int64_t Stop = std::min(First + Run, Count);
    for (int64_t I = std::max<int64_t>(First, 0); I < Stop; ++I) {
      Epochs.Stages[static_cast<size_t>(I)] = M.Stage;
      if (Tagged) Epochs.Tags[static_cast<size_t>(I)] = M.Tag;
    }
  }
  return true;
}

namespace {

std::vector<TSleepStageMark> StageMarks(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal,
                                        const std::string& StageExpression, const TRegExprAnd* Filter,
                                        std::vector<std::string>* Texts) {
  std::vector<TSleepStageMark> Marks;
  if (List.Count() == 0) return Marks;
  TEDFplusAnnotationListIterator It;
  It.SetList(&List);
  It.SetFilter(StageExpression);
  It.SetAnnotationSignal(AnnotationSignal);
  // Every annotation: a NaN start leaves the window open toward the beginning.
  It.SetStartTime(std::numeric_limits<long double>::quiet_NaN());
  It.SetEndTime(std::numeric_limits<long double>::max());
  for (bool Found = It.First(); Found; Found = It.Next()) {
    const TEDFPlusAnnotation& A = *It.Current();
    if (Filter != nullptr && !AnnotationFilterSelects(*Filter, A.Text())) continue;
    int32_t Tag = -1;
    if (Texts != nullptr) {
      Tag = static_cast<int32_t>(Texts->size());
      Texts->push_back(A.Text());
    }
    Marks.push_back({A.Onset(), A.Duration(), SleepStageOfText(A.Text()), Tag});
  }
  return Marks;
}

}  // namespace

std::vector<TSleepStageMark> SleepStageMarksOf(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal,
                                               const TRegExprAnd* Filter, std::vector<std::string>* Texts) {
  return StageMarks(List, AnnotationSignal, AnySleepStageExpression(), Filter, Texts);
}

std::vector<TSleepStageMark> SleepStageMarksOf(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal,
                                               const std::string& StageExpression) {
  return StageMarks(List, AnnotationSignal, StageExpression, nullptr, nullptr);
}

int32_t SettingsSleepStageEpoch() { return HasSettings() ? GetEpochDuration() : 0; }

bool ReadSleepStageEpochs(TCustomEDFplusAnnotationList& List, int32_t AnnotationSignal, TSleepStageEpochs& Epochs) {
  return ReadSleepStageEpochs(SleepStageMarksOf(List, AnnotationSignal), SettingsSleepStageEpoch(), Epochs);
}

bool RequireSleepStageGridThrough(TSleepStageEpochs& Epochs, long double Origin) {
  if (Epochs.Empty() || Epochs.Epoch <= 0 || OnGrid(Epochs.Start, Origin, Epochs.Epoch)) return true;
  const int32_t Epoch = Epochs.Epoch;
  const TSleepStageMark First{Epochs.Start, 0, TSleepStage::None};
  Fail(Epochs, TSleepStageEpochsFault::OffGrid, &First);
  // The grid the first stage missed, for the words.
  Epochs.Epoch = Epoch;
  Epochs.Start = Origin;
  return false;
}

std::string SleepStageEpochsFaultText(const TSleepStageEpochs& Epochs, const std::string& FileName) {
  const std::string Stage =
      "the sleep stage at " + SleepStageTimeText(Epochs.FaultOnset) + " into the recording in " + FileName;
  switch (Epochs.Fault) {
    case TSleepStageEpochsFault::None: return {};
    case TSleepStageEpochsFault::NotFinite:
      return "Sleep score time is not a number: a sleep stage in " + FileName +
             " has an onset or a duration that is not a number.";
    case TSleepStageEpochsFault::NotWholeSeconds:
      return "Sleep score duration is not an integer value: " + Stage + " lasts " + DurationText(Epochs.FaultDuration) +
             ".";
    case TSleepStageEpochsFault::NoDuration: return SleepStageFaultText(Epochs.Faults, FileName);
    case TSleepStageEpochsFault::NoEpoch:
      return "Sleep score durations fit no epoch of 20 or 30 seconds: " + Stage + " lasts " +
             DurationText(Epochs.FaultDuration) + ".";
    case TSleepStageEpochsFault::OffGrid:
      return "Sleep score not aligned to epoch: " + Stage + " lies off the " + std::to_string(Epochs.Epoch) +
             "-s epochs that start at " + SleepStageTimeText(Epochs.Start) + ".";
    case TSleepStageEpochsFault::TooManyEpochs:
      return "The sleep stages in " + FileName + " span more epochs than a hypnogram can hold.";
  }
  return {};
}

}  // namespace quorvel

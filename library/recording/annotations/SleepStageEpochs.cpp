// The one reading of a hypnogram from its sleep-stage annotations.
#include "recording/annotations/SleepStageEpochs.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <utility>

#include "foundation/NumericHelpers.h"
#include "foundation/RegExprAnd.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/annotations/EDFplusAnnotationListIterator.h"

namespace quorvel {

namespace {

constexpr long double GridTolerance = SleepStageTimeTolerance;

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

// Onsets are written to the millisecond, or finer: seconds rounded to whole milliseconds.
long double WholeMillis(long double Seconds) { return std::round(Seconds * 1000.0L) / 1000.0L; }

// The grid of Epoch that most onsets lie on (within the tolerance), as an instant on it. The grids looked at are
// those of each onset and of each onset on whole milliseconds, so that onsets jittering either side of a grid line
// find the line between them; of grids as many lie on, the one of the earliest stage (on whole milliseconds first). A
// stray stage off the grid of the others is then the one named, wherever it stands.
long double MostCommonGrid(const std::vector<TSleepStageMark>& Marks, int64_t Epoch) {
  const long double Origin = Marks.front().Onset;
  const auto E = static_cast<long double>(Epoch);
  const auto PhaseOf = [&](long double T) {
    long double P = std::fmod(T - Origin, E);
    if (P < 0) P += E;
    return P;
  };
  std::vector<long double> Phases;
  Phases.reserve(Marks.size());
  for (const TSleepStageMark& M : Marks) Phases.push_back(PhaseOf(M.Onset));
  std::sort(Phases.begin(), Phases.end());
  // The phases within the tolerance of P, the grid being a circle of Epoch seconds.
  const auto CountNear = [&](long double P) {
    const auto Within = [&](long double From, long double To) {
      return std::upper_bound(Phases.begin(), Phases.end(), To) - std::lower_bound(Phases.begin(), Phases.end(), From);
    };
    auto Count = Within(P - GridTolerance, P + GridTolerance);
    if (P - GridTolerance < 0) Count += Within(P - GridTolerance + E, E);
    if (P + GridTolerance >= E) Count += Within(0, P + GridTolerance - E);
    return Count;
  };
  long double Best = Origin;
  std::ptrdiff_t BestCount = -1;
  for (const TSleepStageMark& M : Marks) {
    for (const long double Candidate : {WholeMillis(M.Onset), M.Onset}) {
      const std::ptrdiff_t Count = CountNear(PhaseOf(Candidate));
      if (Count > BestCount) {
        BestCount = Count;
        Best = Candidate;
      }
    }
  }
  return Best;
}

// Whether Seconds lies within twice the tolerance of whole seconds: a stage whose onset and end each lie within the
// tolerance of the grid.
bool NearlyWholeSeconds(long double Seconds) {
  return IsIntegral(Seconds) || std::fabs(Seconds - std::round(Seconds)) <= 2 * GridTolerance;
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
    Epochs.FaultTag = At->Tag;
  }
  return false;
}

// Seconds as "45 s", "30.5 s" or "30.0004 s": to the digits that tell them from whole seconds.
std::string DurationText(long double Seconds) {
  char Buffer[64];
  if (Seconds != 0 && std::fabs(Seconds) < 0.0005L) {
    // Less than the millisecond the others are given in, such as 1e-17 s.
    std::snprintf(Buffer, sizeof Buffer, "%.3Lg s", Seconds);
  } else if (IsIntegral(Seconds) && std::fabs(Seconds) < 1e15L) {
    std::snprintf(Buffer, sizeof Buffer, "%lld s", static_cast<long long>(RoundAwayFromZero(Seconds)));
  } else {
    std::snprintf(Buffer, sizeof Buffer, "%.*Lf", SleepStageTimeDigits(Seconds), Seconds);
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

int64_t TSleepStageEpochs::LastEpochBefore(long double End) const {
  int64_t Last = EpochIndexAt(End);
  if (Epoch > 0 && Last >= -MaxSleepStageEpochs && Last <= MaxSleepStageEpochs &&
      EpochStart(Last) >= End - GridTolerance)
    --Last;
  return Last;
}

bool TSleepStageEpochs::ScoredEpochsWithin(long double From, long double To, int64_t& First, int64_t& Last) const {
  First = std::max<int64_t>(EpochIndexAt(From), 0);
  Last = std::min<int64_t>(LastEpochBefore(To), Count() - 1);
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

bool IsScoringEpoch(int32_t Epoch) { return Epoch == 20 || Epoch == 30; }

int32_t ScoringEpochOf(int32_t NamedEpoch) {
  return IsScoringEpoch(NamedEpoch) ? NamedEpoch : static_cast<int32_t>(DefaultEpoch);
}

bool ReadSleepStageEpochs(std::vector<TSleepStageMark> Marks, int32_t NamedEpoch, TSleepStageEpochs& Epochs) {
  Epochs = TSleepStageEpochs{};
  Marks.erase(
      std::remove_if(Marks.begin(), Marks.end(), [](const TSleepStageMark& M) { return M.Stage == TSleepStage::None; }),
      Marks.end());
  for (const TSleepStageMark& M : Marks)
    if (!std::isfinite(M.Onset) || !std::isfinite(M.Duration))
      return Fail(Epochs, TSleepStageEpochsFault::NotFinite, &M);
  // Each mark's place in the file, which decides between stages on one epoch.
  std::vector<std::pair<TSleepStageMark, size_t>> Ordered;
  Ordered.reserve(Marks.size());
  for (size_t I = 0; I < Marks.size(); ++I) Ordered.emplace_back(Marks[I], I);
  std::stable_sort(Ordered.begin(), Ordered.end(),
                   [](const auto& A, const auto& B) { return A.first.Onset < B.first.Onset; });
  for (size_t I = 0; I < Ordered.size(); ++I) Marks[I] = Ordered[I].first;
  TSleepStageFaultFinder Finder;
  for (size_t I = 0; I < Marks.size(); ++I) {
    const TSleepStageMark& M = Marks[I];
    // A duration under a second is no whole number of seconds, however close to 0 it lies. One within the
    // tolerance of both its ends of whole seconds is taken as those seconds when its end lies on the grid (below).
    if (M.Duration > 0 && (!NearlyWholeSeconds(M.Duration) || RoundAwayFromZero(M.Duration) < 1))
      return Fail(Epochs, TSleepStageEpochsFault::NotWholeSeconds, &M);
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
  // The named epoch decides only between the epochs a scoring has (20 and 30 s); any other names none.
  const int32_t Named = IsScoringEpoch(NamedEpoch) ? NamedEpoch : 0;
  int64_t Epoch = 0;
  if (IsScoringEpoch(static_cast<int32_t>(std::min<int64_t>(Divisor, INT32_MAX)))) {
    Epoch = Divisor;
  } else if (Named > 0 && Divisor % Named == 0 &&
             (Divisor % DefaultEpoch != 0 || FirstOffGrid(Marks, Phase, Named) == nullptr ||
              FirstOffGrid(Marks, MostCommonGrid(Marks, Named), Named) == nullptr)) {
    // Where the durations fit the named epoch alone, its grid decides whether the onsets lie on it.
    Epoch = Named;
  } else if (Divisor % DefaultEpoch == 0) {
    Epoch = DefaultEpoch;
  } else {
    const auto NotWhole = std::find_if(Marks.begin(), Marks.end(), [](const TSleepStageMark& M) {
      return RoundAwayFromZero(M.Duration) % DefaultEpoch != 0;
    });
    Fail(Epochs, TSleepStageEpochsFault::NoEpoch, NotWhole != Marks.end() ? &*NotWhole : &Marks.front());
    // The durations fit 20-s epochs, which nothing named: the words say so.
    if (Divisor % 20 == 0) Epochs.Epoch = 20;
    return false;
  }
  // The grid of the first stage; where a stage lies off it, the grid most stages lie on when every stage lies on
  // that one (onsets jittering either side of the grid lines).
  long double Start = Phase;
  if (FirstOffGrid(Marks, Phase, Epoch) != nullptr) {
    const long double Grid = MostCommonGrid(Marks, Epoch);
    if (const TSleepStageMark* Stray = FirstOffGrid(Marks, Grid, Epoch)) {
      Fail(Epochs, TSleepStageEpochsFault::OffGrid, Stray);
      // The grid the onset missed, from the first stage on it, for the words.
      Epochs.Epoch = static_cast<int32_t>(Epoch);
      Epochs.Start = Grid;
      return false;
    }
    Start = Grid + std::round((Phase - Grid) / static_cast<long double>(Epoch)) * static_cast<long double>(Epoch);
  }
  // A duration of nearly whole seconds counts as whole when its end lies on the grid too.
  for (const TSleepStageMark& M : Marks)
    if (M.Duration > 0 && !IsIntegral(M.Duration) && !OnGrid(M.Onset + M.Duration, Start, Epoch))
      return Fail(Epochs, TSleepStageEpochsFault::NotWholeSeconds, &M);
  const long double Span = std::round((LastEnd - Start) / static_cast<long double>(Epoch));
  if (!(Span <= static_cast<long double>(MaxSleepStageEpochs)))
    return Fail(Epochs, TSleepStageEpochsFault::TooManyEpochs, &Marks.back());

  Epochs.Epoch = static_cast<int32_t>(Epoch);
  Epochs.Start = Start;
  const auto Count = static_cast<int64_t>(Span);
  Epochs.Stages.assign(static_cast<size_t>(Count), TSleepStage::None);
  const bool Tagged = std::any_of(Marks.begin(), Marks.end(), [](const TSleepStageMark& M) { return M.Tag >= 0; });
  if (Tagged) Epochs.Tags.assign(static_cast<size_t>(Count), -1);
  // Later stages over earlier ones: where stages overlap, the later counts; of onsets on one grid line (within the
  // tolerance, however they compare exactly), the later in the file.
  struct TPlaced {
    int64_t First;
    size_t InFile;
    const TSleepStageMark* Mark;
  };
  std::vector<TPlaced> Placed;
  Placed.reserve(Marks.size());
  for (size_t I = 0; I < Marks.size(); ++I)
    Placed.push_back({static_cast<int64_t>(std::round((Marks[I].Onset - Start) / static_cast<long double>(Epoch))),
                      Ordered[I].second, &Marks[I]});
  std::sort(Placed.begin(), Placed.end(), [](const TPlaced& A, const TPlaced& B) {
    return A.First != B.First ? A.First < B.First : A.InFile < B.InFile;
  });
  for (const TPlaced& P : Placed) {
    const TSleepStageMark& M = *P.Mark;
    // The stage runs to the grid line its end lies on.
    const auto Stop = std::min(
        static_cast<int64_t>(std::round((M.Onset + M.Duration - Start) / static_cast<long double>(Epoch))), Count);
    for (int64_t I = std::max<int64_t>(P.First, 0); I < Stop; ++I) {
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

namespace {

// Fails a reading at its first stage, keeping its epoch and the instant the first stage missed (the first sample, or
// the grid's origin) for the words.
bool FailAtFirstStage(TSleepStageEpochs& Epochs, TSleepStageEpochsFault Fault, long double Missed) {
  const int32_t Epoch = Epochs.Epoch;
  const TSleepStageMark First{Epochs.Start, 0, TSleepStage::None};
  Fail(Epochs, Fault, &First);
  Epochs.Epoch = Epoch;
  Epochs.Start = Missed;
  return false;
}

}  // namespace

bool RequireSleepStagesFrom(TSleepStageEpochs& Epochs, long double FirstSample) {
  if (Epochs.Empty() || Epochs.Epoch <= 0 || !std::isfinite(FirstSample) || Epochs.Start >= FirstSample - GridTolerance)
    return true;
  return FailAtFirstStage(Epochs, TSleepStageEpochsFault::BeforeFirstSample, FirstSample);
}

bool RequireSleepStageGridThrough(TSleepStageEpochs& Epochs, long double Origin) {
  if (!RequireSleepStagesFrom(Epochs, Origin)) return false;
  if (Epochs.Empty() || Epochs.Epoch <= 0 || OnGrid(Epochs.Start, Origin, Epochs.Epoch)) return true;
  return FailAtFirstStage(Epochs, TSleepStageEpochsFault::OffGrid, Origin);
}

std::string SleepStageEpochsFaultText(const TSleepStageEpochs& Epochs, const std::string& FileName,
                                      const std::vector<std::string>* Texts) {
  // A stage whose duration is no whole number of seconds is named by its text too: the text tells which edit (and
  // which version of which program) made it.
  const bool Named = Epochs.Fault == TSleepStageEpochsFault::NotWholeSeconds && Texts != nullptr &&
                     Epochs.FaultTag >= 0 && static_cast<size_t>(Epochs.FaultTag) < Texts->size();
  const std::string Stage = "the sleep stage " +
                            (Named ? "\"" + (*Texts)[static_cast<size_t>(Epochs.FaultTag)] + "\" " : std::string()) +
                            "at " + SleepStageTimeText(Epochs.FaultOnset) + " into the recording in " + FileName;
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
      if (Epochs.Epoch > 0)
        return "Sleep score durations fit " + std::to_string(Epochs.Epoch) + "-s epochs, and the settings name no " +
               std::to_string(Epochs.Epoch) + "-s epochs: " + Stage + " lasts " + DurationText(Epochs.FaultDuration) +
               ".";
      return "Sleep score durations fit no epoch of 20 or 30 seconds: " + Stage + " lasts " +
             DurationText(Epochs.FaultDuration) + ".";
    case TSleepStageEpochsFault::OffGrid:
      return "Sleep score not aligned to epoch: " + Stage + " lies off the " + std::to_string(Epochs.Epoch) +
             "-s epochs that start at " + SleepStageTimeText(Epochs.Start) + ".";
    case TSleepStageEpochsFault::TooManyEpochs:
      return "The sleep stages in " + FileName + " span more epochs than a hypnogram can hold.";
    case TSleepStageEpochsFault::BeforeFirstSample: {
      const std::string Before = DurationText(Epochs.Start - Epochs.FaultOnset);
      const std::string Where = "Sleep score before the first sample: the first sleep stage in " + FileName + " lies " +
                                Before + " before the recording's first sample (the stage at " +
                                SleepStageTimeText(Epochs.FaultOnset) + " into the recording, the first sample at " +
                                SleepStageTimeText(Epochs.Start) + ")";
      // Stages on the epochs of the header's second, less than a second before a first sample that lies a fraction
      // of a second after it: the file counts its epochs from the header's second.
      if (Epochs.Epoch > 0 && Epochs.Start - Epochs.FaultOnset < 1 && OnGrid(Epochs.FaultOnset, 0, Epochs.Epoch))
        return Where + ": the file counts its epochs from the header's second, not from the first sample.";
      return Where + ".";
    }
  }
  return {};
}

std::string SleepStageRefusalAdvice(const std::string& FileName) {
  return "To score the recording, move " + FileName +
         " aside (rename it, or move it to another folder) and log in to sleep scoring again: scoring then starts a "
         "new scoring file on the recording's epochs.";
}

}  // namespace quorvel

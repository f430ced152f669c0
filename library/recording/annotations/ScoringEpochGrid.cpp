// The one epoch grid of a scoring and the pages on it (see ScoringEpochGrid.h).
#include "recording/annotations/ScoringEpochGrid.h"

#include <algorithm>
#include <cmath>

#include "recording/annotations/SleepStageEpochs.h"
#include "recording/annotations/SleepStageFaults.h"
#include "recording/edf/EDFFile.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/edf/EDFplusTimeBase.h"
#include "recording/files/EDFFilesList.h"

namespace quorvel {

namespace {

// Epoch indexes far beyond any hypnogram (MaxSleepStageEpochs) stand for "no end"; times that no index reaches are
// clamped to them, so that no conversion of a huge or non-finite time overflows.
constexpr int64_t FarEpoch = MaxSleepStageEpochs * 64;

int64_t ClampedIndex(long double X) {
  if (std::isnan(X)) return 0;
  return static_cast<int64_t>(
      std::clamp<long double>(X, -static_cast<long double>(FarEpoch), static_cast<long double>(FarEpoch)));
}

}  // namespace

bool TScoringEpochGrid::Valid() const { return Epoch > 0 && std::isfinite(Origin) && !std::isnan(End); }

long double TScoringEpochGrid::EpochStart(int64_t K) const {
  return Origin + static_cast<long double>(K) * static_cast<long double>(Epoch);
}

int64_t TScoringEpochGrid::EpochAt(long double T) const {
  if (Epoch <= 0) return 0;
  return ClampedIndex(std::floor((T - Origin + SleepStageTimeTolerance) / static_cast<long double>(Epoch)));
}

bool TScoringEpochGrid::OnLine(long double T) const {
  return Epoch > 0 && std::isfinite(T) && std::fabs(T - EpochStart(EpochAt(T))) <= SleepStageTimeTolerance;
}

int64_t TScoringEpochGrid::LastEpoch() const {
  if (!(End < std::numeric_limits<long double>::infinity())) return FarEpoch;
  // The epoch holding End, or the one before when End lies on its line.
  const int64_t K = EpochAt(End);
  return OnLine(End) ? K - 1 : K;
}

TCustomBaseEDFFile* ScoredRecordingOf(const TCustomEDFFilesList& Files, const TCustomBaseEDFFile* Chosen) {
  TCustomBaseEDFFile* First = nullptr;
  for (int32_t I = 0; I < Files.Count(); ++I) {
    TCustomBaseEDFFile* File = Files.Files(I);
    if (File == nullptr || !HoldsSignals(*File)) continue;
    if (File == Chosen) return File;
    if (First == nullptr) First = File;
  }
  return First;
}

TScoringEpochGrid ScoringEpochGrid(const TCustomEDFPlusFile& File, const TCustomBaseEDFFile* Recording,
                                   const TCustomEDFFilesList* Files, int32_t Epoch) {
  TScoringEpochGrid Grid;
  Grid.Epoch = Epoch;
  const TEDFplusTimeBase Base = TEDFplusTimeBase::OfFile(File);
  if (Base.Empty()) {
    Grid.Epoch = 0;
    return Grid;
  }
  if (Recording == nullptr) {
    Grid.Origin = Base.Subsecond;
    return Grid;
  }
  const IHPDateTime First = TEDFplusTimeBase::OfFile(*Recording).FirstSample();
  if (!First) {
    // A recording without a start places no epoch: no grid, rather than one on another file's clock.
    Grid.Epoch = 0;
    return Grid;
  }
  Grid.Origin = Base.Onset(First);
  // The end of the night's data: the scored recording's, or a later one of a recording of its patient. A header whose
  // fields give no end ends nothing.
  IHPDateTime End;
  const std::string Patient = Recording->FileInfo().GetPatient();
  const auto Later = [&End](const TCustomBaseEDFFile& Other) {
    try {
      const IHPDateTime To = Other.FileInfo().GetRecordsEndTime();
      if (To && (!End || To->Compare(End, opCmpGT))) End = To;
    } catch (const std::exception&) {
    }
  };
  Later(*Recording);
  for (int32_t I = 0; Files != nullptr && I < Files->Count(); ++I) {
    const TCustomBaseEDFFile* Other = Files->Files(I);
    if (Other != nullptr && Other != Recording && HoldsSignals(*Other) &&
        SamePatientField(Other->FileInfo().GetPatient(), Patient))
      Later(*Other);
  }
  if (End) Grid.End = Base.Onset(End);
  return Grid;
}

bool PageOnEpochs(const TScoringEpochGrid& Grid, long double Start, long double End) {
  return Grid.Valid() && Grid.OnLine(Start) && Grid.OnLine(End) && Grid.EpochAt(End) > Grid.EpochAt(Start);
}

bool AlignPageToEpochs(const TScoringEpochGrid& Grid, long double& Start, long double& End) {
  if (!Grid.Valid() || !std::isfinite(Start) || !std::isfinite(End)) return false;
  const auto E = static_cast<int64_t>(Grid.Epoch);
  // Whole seconds from the first sample, rounded up: a start or end less than a second before a line reaches it.
  const auto Seconds = [&](long double T) {
    return ClampedIndex(std::ceil(T - Grid.Origin - SleepStageTimeTolerance));
  };
  const int64_t S0 = std::max<int64_t>(0, Seconds(Start));
  int64_t S = S0 / E * E;
  const int64_t E0 = std::max(S, Seconds(End));
  int64_t Length = static_cast<int64_t>(std::ceil(static_cast<long double>(E0 - S0) / static_cast<long double>(E))) * E;
  if (Length <= 0) Length = E;
  // A page past the recording's end shows its last epoch.
  S = std::min(S, std::min(Grid.LastEpoch(), FarEpoch) * E);
  const long double NewStart = Grid.EpochStart(S / E);
  const long double NewEnd = Grid.EpochStart((S + Length) / E);
  const bool Moved =
      std::fabs(NewStart - Start) > SleepStageTimeTolerance || std::fabs(NewEnd - End) > SleepStageTimeTolerance;
  Start = NewStart;
  End = NewEnd;
  return Moved;
}

void LoginPageOnEpochs(const TScoringEpochGrid& Grid, long double& Start, long double& End, long double MaxPage) {
  if (!Grid.Valid()) return;
  if (End - Start > MaxPage) {
    AlignPageToEpochs(Grid, Start, End);
    return;
  }
  long double Until = Start + Grid.Epoch;
  AlignPageToEpochs(Grid, Start, Until);
  End = Grid.EpochStart(Grid.EpochAt(Start) + 1);
}

bool PageEpochs(const TScoringEpochGrid& Grid, long double Start, long double End, long double& Onset,
                long double& Duration) {
  if (!PageOnEpochs(Grid, Start, End)) return false;
  const int64_t First = std::max<int64_t>(0, Grid.EpochAt(Start));
  const int64_t Last = std::min(Grid.LastEpoch(), Grid.EpochAt(End) - 1);
  if (Last < First) return false;
  Onset = Grid.EpochStart(First);
  Duration = static_cast<long double>(Last - First + 1) * static_cast<long double>(Grid.Epoch);
  return true;
}

bool SelectionEpochs(const TScoringEpochGrid& Grid, long double From, long double To, long double& Onset,
                     long double& Duration) {
  if (!Grid.Valid() || !std::isfinite(From) || !std::isfinite(To)) return false;
  int64_t First = Grid.EpochAt(From);
  int64_t Last = Grid.EpochAt(To);
  // An end on a line closes the epoch before it.
  if (Grid.EpochStart(Last) >= To - SleepStageTimeTolerance) --Last;
  Last = std::max(Last, First);
  First = std::max<int64_t>(First, 0);
  Last = std::min(Last, Grid.LastEpoch());
  if (Last < First) return false;
  Onset = Grid.EpochStart(First);
  Duration = static_cast<long double>(Last - First + 1) * static_cast<long double>(Grid.Epoch);
  return true;
}

}  // namespace quorvel

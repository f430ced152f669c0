// Chaining candidates to the source by the largest allowed gap between recordings.
#include "recording/files/EdfSequentialFileFinderSelector.h"

#include <algorithm>
#include <memory>

#include "foundation/DateTimeStringConvertor.h"
#include "foundation/Exceptions.h"
#include "foundation/NumericHelpers.h"

namespace quorvel {

TEDFInfo* TCustomEdfSequentialFileFinderSelector::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) throw EProgram("Selection index out of range");
  return FSelection[static_cast<size_t>(Index)];
}

void TCustomEdfSequentialFileFinderSelector::Reselect() {
  FSelection.clear();
  if (FFinder != nullptr) Select();
}

TEdfSequentialFileFinderSelectorMaxInterFileDuration::TEdfSequentialFileFinderSelectorMaxInterFileDuration(
    TCustomEDFSequentialFileFinder* Finder)
    : TCustomEdfSequentialFileFinderSelector(Finder) {
  Reselect();
}

void TEdfSequentialFileFinderSelectorMaxInterFileDuration::SetMaxInterFileDuration(int32_t Seconds) {
  FMaxInterFileDuration = Seconds;
  Reselect();
}

namespace {

// A time range both as high-precision times (for the gaps, exact to the picosecond) and
// as TDateTime values (for the containment tests).
struct TChainRange {
  IHPDateTime Start;
  IHPDateTime Stop;
  TDateTimeRange AsRange() const { return TDateTimeRange(Start->AsDateTime(), Stop->AsDateTime()); }
};

// The time range of a snapshot; false when it has no start or end.
bool RangeOf(const TEDFInfo& Info, TChainRange& Range) {
  const TEDFInfoFileInfo* Header = Info.FileInfo();
  if (Header == nullptr) return false;
  Range.Start = Header->Start();
  Range.Stop = Header->End();
  return Range.Start && Range.Stop;
}

}  // namespace

void TEdfSequentialFileFinderSelectorMaxInterFileDuration::Select() {
  TCustomEDFSequentialFileFinder& Source = *Finder();
  if (FMaxInterFileDuration < 0) {
    for (int32_t I = 0; I < Source.Count(); ++I) FSelection.push_back(Source.Items(I));
    return;
  }
  if (Source.SourceInfo() == nullptr) return;
  TChainRange SourceRange;
  if (!RangeOf(*Source.SourceInfo(), SourceRange)) return;

  // One range per candidate and one for the source, merged wherever the gap between one
  // range's stop and the next one's start is at most the limit (whole seconds, rounded
  // half away from zero; negative when they overlap).
  std::vector<TChainRange> Ranges;
  std::vector<std::pair<TEDFInfo*, TDateTimeRange>> Candidates;
  for (int32_t I = 0; I < Source.Count(); ++I) {
    TChainRange Range;
    if (!RangeOf(*Source.Items(I), Range)) continue;
    Ranges.push_back(Range);
    Candidates.emplace_back(Source.Items(I), Range.AsRange());
  }
  Ranges.push_back(SourceRange);
  std::stable_sort(Ranges.begin(), Ranges.end(),
                   [](const TChainRange& A, const TChainRange& B) { return A.Start->SecondsSince(B.Start) < 0; });
  size_t I = 0;
  while (I + 1 < Ranges.size()) {
    const int64_t Gap = RoundAwayFromZero(Ranges[I + 1].Start->SecondsSince(Ranges[I].Stop));
    if (Gap <= FMaxInterFileDuration) {
      if (Ranges[I + 1].Stop->SecondsSince(Ranges[I].Stop) > 0) Ranges[I].Stop = Ranges[I + 1].Stop;
      Ranges.erase(Ranges.begin() + static_cast<std::ptrdiff_t>(I) + 1);
    } else {
      ++I;
    }
  }
  const TDateTime SourceStart = SourceRange.Start->AsDateTime();
  std::erase_if(Ranges, [&](const TChainRange& R) { return !R.AsRange().Contains(SourceStart); });
  if (Ranges.empty()) return;
  const TDateTimeRange Chain = Ranges.front().AsRange();
  for (const auto& [Info, Range] : Candidates) {
    if (Range.Overlaps(Chain)) FSelection.push_back(Info);
  }
}

}  // namespace quorvel

// The sliding median window: arrival chain, sorted insertion by binary search,
// and reading of real-valued positions (median, quartiles, percentiles).
#include "recording/filters/MedianList.h"

#include <algorithm>
#include <cmath>

#include "foundation/Exceptions.h"
#include "foundation/NumericHelpers.h"

namespace quorvel {

int32_t TCustomMedianListItem::Compare(const TCustomMedianListItem& Other) const {
  return -CompareDoubleEps(GetValue(), Other.GetValue(), 0);
}

TCustomMedianList::~TCustomMedianList() { Clear(); }

std::unique_ptr<TCustomMedianListItem> TCustomMedianList::CreateItem(double Value) {
  return std::make_unique<TCustomMedianListItem>(Value);
}

void TCustomMedianList::Clear() {
  FItems.clear();
  FOldest = nullptr;
  FNewest = nullptr;
}

double TCustomMedianList::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) {
    throw ERangeError("Index out of range");
  }
  return FItems[static_cast<size_t>(Index)]->GetValue();
}

void TCustomMedianList::RemoveOldest() {
  TCustomMedianListItem* Victim = FOldest;
  if (Victim == nullptr) {
    return;
  }
  // Items are sorted with a tolerant comparison, so start the search for the
  // pointer a little below its value and fall back to the whole list.
  const double V = Victim->GetValue();
  auto Start = FItems.begin();
  if (std::isfinite(V)) {
    const double Margin = std::fabs(V) * 1e-9 + 1e-300;
    Start = std::lower_bound(
        FItems.begin(), FItems.end(), V - Margin,
        [](const std::unique_ptr<TCustomMedianListItem>& Item, double Bound) { return Item->GetValue() < Bound; });
  }
  auto Matches = [Victim](const std::unique_ptr<TCustomMedianListItem>& Item) { return Item.get() == Victim; };
  auto It = std::find_if(Start, FItems.end(), Matches);
  if (It == FItems.end()) {
    It = std::find_if(FItems.begin(), Start, Matches);
  }
  FOldest = Victim->Newer;
  if (FOldest != nullptr) {
    FOldest->Older = nullptr;
  } else {
    FNewest = nullptr;
  }
  FItems.erase(It);
}

void TCustomMedianList::SetCapacity(int32_t N) {
  FCapacity = N;
  while (!FItems.empty() && Count() >= N) {
    RemoveOldest();
  }
}

void TCustomMedianList::Add(double Value) {
  while (!FItems.empty() && Count() >= FCapacity) {
    RemoveOldest();
  }
  std::unique_ptr<TCustomMedianListItem> Item = CreateItem(Value);
  TCustomMedianListItem* Raw = Item.get();
  Raw->Older = FNewest;
  Raw->Newer = nullptr;
  if (FNewest != nullptr) {
    FNewest->Newer = Raw;
  } else {
    FOldest = Raw;
  }
  FNewest = Raw;

  if (FItems.empty()) {
    FItems.push_back(std::move(Item));
    return;
  }
  // Binary search; an item of equal value takes the new one in its place.
  size_t Lo = 0;
  size_t Hi = FItems.size() - 1;
  while (Lo != Hi) {
    const size_t Mid = Lo + (Hi - Lo) / 2;
    const int32_t C = FItems[Mid]->Compare(*Raw);
    if (C < 0) {  // the item at Mid is greater
      Hi = Mid;
    } else if (C == 0) {
      FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(Mid), std::move(Item));
      return;
    } else {
      Lo = (Mid == Lo) ? Hi : Mid;
    }
  }
  size_t At = Lo;
  if (FItems[Lo]->Compare(*Raw) > 0) {  // the item is smaller: the new one goes after it
    At = Lo + 1;
  }
  FItems.insert(FItems.begin() + static_cast<std::ptrdiff_t>(At), std::move(Item));
}

double TCustomMedianList::ValueAtPosition(long double Position) const {
  const int32_t N = Count();
  if (N == 0) {
    throw EProgram("The median list is empty");
  }
  auto Clamp = [N](int64_t I) { return static_cast<size_t>(std::clamp<int64_t>(I, 0, N - 1)); };
  if (!std::isfinite(Position)) {
    return FItems[Position > 0 ? static_cast<size_t>(N - 1) : 0]->GetValue();
  }
  if (IsIntegral(Position)) {
    return FItems[Clamp(RoundAwayFromZero(Position))]->GetValue();
  }
  const size_t Low = Clamp(static_cast<int64_t>(std::trunc(Position)));
  const size_t High = Clamp(static_cast<int64_t>(std::ceil(Position)));
  return static_cast<double>(
      (static_cast<long double>(FItems[Low]->GetValue()) + static_cast<long double>(FItems[High]->GetValue())) / 2.0L);
}

double TCustomMedianList::Median() const {
  const long double N = Count();
  return ValueAtPosition((N + 1) / 2 - 1);
}

double TCustomMedianList::LowerQuartile() const {
  const int32_t N = Count();
  return ValueAtPosition(static_cast<long double>(N + 1 + (N % 2 == 0 ? 1 : 0)) / 4 - 1);
}

double TCustomMedianList::UpperQuartile() const {
  const int32_t N = Count();
  return ValueAtPosition(static_cast<long double>(3LL * N + 2 + (N % 2 != 0 ? 1 : 0)) / 4 - 1);
}

double TCustomMedianList::Percentile(double P) const {
  const int32_t N = Count();
  if (N == 0) {
    return ValueAtPosition(0);  // raises
  }
  if (!(P > 0)) {
    return FItems.front()->GetValue();
  }
  if (P >= 100) {
    return FItems.back()->GetValue();
  }
  return ValueAtPosition(static_cast<long double>(N + 1) / (100.0L / P) - 1);
}

std::vector<double> TCustomMedianList::ValuesInArrivalOrder() const {
  std::vector<double> Result;
  Result.reserve(FItems.size());
  for (const TCustomMedianListItem* Item = FOldest; Item != nullptr; Item = Item->Newer) {
    Result.push_back(Item->GetValue());
  }
  return Result;
}

void TCustomMedianList::Assign(const TCustomMedianList& Source) {
  if (&Source == this) {
    return;
  }
  const std::vector<double> Values = Source.ValuesInArrivalOrder();
  Clear();
  FCapacity = Source.FCapacity;
  for (double V : Values) {
    Add(V);
  }
}

}  // namespace quorvel

// The sliding median window: arrival chain, sorted blocks with insertion by binary search,
// and reading of positions (median, quartiles, percentiles) resolved to the indices of their neighbours.
#include "recording/filters/MedianList.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>
#include <utility>

#include "foundation/Exceptions.h"
#include "foundation/NumericHelpers.h"

namespace quorvel {

int32_t TCustomMedianListItem::Compare(const TCustomMedianListItem& Other) const {
  return -CompareDoubleEps(GetValue(), Other.GetValue(), 0);
}

namespace {
// A block is split in two once it holds more than MaxBlock items; one that shrinks below MinBlock is merged into a
// neighbour with room, so a window of N values has about N / MinBlock blocks at most.
constexpr size_t MaxBlock = 256;
constexpr size_t MinBlock = MaxBlock / 8;

// CompareDoubleEps(A, B, 0) > 0 written out so that the searches can inline it: A lies above B by more than the
// relative tolerance (at least 1e-12). A NaN is above nothing.
inline bool IsAboveWithTolerance(double A, double B) {
  const double Tolerance = std::max(1e-12, std::min(std::fabs(A), std::fabs(B)) * 1e-12);
  return !(std::fabs(A - B) <= Tolerance) && A > B;
}

// Index limited to 0..N-1 (0 for an empty window, whose reading then raises).
int32_t ClampIndex(int64_t Index, int32_t N) {
  return static_cast<int32_t>(std::max<int64_t>(0, std::min<int64_t>(Index, int64_t{N} - 1)));
}

// The position K / D - 1 (K >= 1, D >= 1) in a window of N values, worked out in integers: whole when D divides K,
// else between its floor and its ceiling (a fraction below 0 reads the smallest value twice).
TCustomMedianList::TPosition FractionPosition(int64_t K, int64_t D, int32_t N) {
  if (K % D == 0) {
    const int32_t Index = ClampIndex(K / D - 1, N);
    return {Index, Index};
  }
  return {ClampIndex(K / D - 1, N), ClampIndex(K / D, N)};
}
}  // namespace

bool TCustomMedianList::NotGreater(const TEntry& Entry, const TEntry& New) const {
  if (FPlainItems) {
    return !IsAboveWithTolerance(Entry.Value, New.Value);
  }
  return Entry.Item->Compare(*New.Item) >= 0;
}

TCustomMedianList::~TCustomMedianList() { Clear(); }

std::unique_ptr<TCustomMedianListItem> TCustomMedianList::CreateItem(double Value) {
  return std::make_unique<TCustomMedianListItem>(Value);
}

void TCustomMedianList::Clear() {
  for (TBlock& Block : FBlocks) {
    for (const TEntry& Entry : Block) {
      delete Entry.Item;
    }
  }
  FBlocks.clear();
  FPlainItems = true;
  FCount = 0;
  FOldest = nullptr;
  FNewest = nullptr;
}

std::pair<size_t, size_t> TCustomMedianList::Locate(int32_t Index) const {
  // From whichever end is nearer: a percentile near the top walks few blocks either way.
  if (Index >= 0 && Index < FCount / 2) {
    auto Rest = static_cast<size_t>(Index);
    for (size_t B = 0; B < FBlocks.size(); ++B) {
      if (Rest < FBlocks[B].size()) {
        return {B, Rest};
      }
      Rest -= FBlocks[B].size();
    }
  } else if (Index >= FCount / 2 && Index < FCount) {
    auto Rest = static_cast<size_t>(FCount - 1 - Index);
    for (size_t B = FBlocks.size(); B-- > 0;) {
      if (Rest < FBlocks[B].size()) {
        return {B, FBlocks[B].size() - 1 - Rest};
      }
      Rest -= FBlocks[B].size();
    }
  }
  throw ERangeError("Index out of range");
}

const TCustomMedianList::TEntry& TCustomMedianList::At(int32_t Index) const {
  const auto [Block, Offset] = Locate(Index);
  return FBlocks[Block][Offset];
}

double TCustomMedianList::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) {
    throw ERangeError("Index out of range");
  }
  return ValueOf(At(Index));
}

void TCustomMedianList::InsertSorted(TCustomMedianListItem* Item) {
  const TEntry New{Item->GetValue(), Item};
  if (FBlocks.empty()) {
    FBlocks.emplace_back();
    FBlocks.back().push_back(New);
    ++FCount;
    return;
  }
  // Item.Compare(Other) < 0: Item is the greater. The block is the first whose last item is greater than the new
  // one (the last block when none is); inside it, the new item goes before the first greater item. Equal values
  // thus stay in arrival order, and the oldest of a run of equal values, the next to go, is found first.
  size_t Lo = 0;
  size_t Hi = FBlocks.size() - 1;
  while (Lo < Hi) {
    const size_t Mid = Lo + (Hi - Lo) / 2;
    if (NotGreater(FBlocks[Mid].back(), New)) {
      Lo = Mid + 1;
    } else {
      Hi = Mid;
    }
  }
  TBlock& Block = FBlocks[Lo];
  size_t L = 0;
  size_t H = Block.size();
  while (L < H) {
    const size_t M = L + (H - L) / 2;
    if (NotGreater(Block[M], New)) {
      L = M + 1;
    } else {
      H = M;
    }
  }
  Block.insert(Block.begin() + static_cast<std::ptrdiff_t>(L), New);
  ++FCount;
  if (Block.size() > MaxBlock) {
    const auto Half = static_cast<std::ptrdiff_t>(Block.size() / 2);
    TBlock Upper(Block.begin() + Half, Block.end());
    Block.erase(Block.begin() + Half, Block.end());
    FBlocks.insert(FBlocks.begin() + static_cast<std::ptrdiff_t>(Lo) + 1, std::move(Upper));
  }
}

void TCustomMedianList::EraseAt(size_t BlockIndex, size_t Index) {
  TBlock& Block = FBlocks[BlockIndex];
  Block.erase(Block.begin() + static_cast<std::ptrdiff_t>(Index));
  --FCount;
  const auto At = FBlocks.begin() + static_cast<std::ptrdiff_t>(BlockIndex);
  if (Block.empty()) {
    FBlocks.erase(At);
    return;
  }
  if (Block.size() >= MinBlock) {
    return;
  }
  if (BlockIndex + 1 < FBlocks.size() && Block.size() + FBlocks[BlockIndex + 1].size() <= MaxBlock) {
    TBlock& Next = FBlocks[BlockIndex + 1];
    Block.insert(Block.end(), Next.begin(), Next.end());
    FBlocks.erase(At + 1);
  } else if (BlockIndex > 0 && FBlocks[BlockIndex - 1].size() + Block.size() <= MaxBlock) {
    TBlock& Previous = FBlocks[BlockIndex - 1];
    Previous.insert(Previous.end(), Block.begin(), Block.end());
    FBlocks.erase(At);
  }
}

std::unique_ptr<TCustomMedianListItem> TCustomMedianList::DetachOldest() {
  TCustomMedianListItem* Victim = FOldest;
  if (Victim == nullptr) {
    return nullptr;
  }
  // Items are sorted with a tolerant comparison, so the search for the pointer starts a little below its value
  // and falls back to the whole list (a NaN sorts anywhere).
  size_t StartBlock = 0;
  size_t StartIndex = 0;
  const double V = FPlainItems ? Victim->TCustomMedianListItem::GetValue() : Victim->GetValue();
  if (std::isfinite(V)) {
    const double Bound = V - (std::fabs(V) * 1e-9 + 1e-300);
    size_t Lo = 0;
    size_t Hi = FBlocks.size();
    while (Lo < Hi) {
      const size_t Mid = Lo + (Hi - Lo) / 2;
      if (ValueOf(FBlocks[Mid].back()) < Bound) {
        Lo = Mid + 1;
      } else {
        Hi = Mid;
      }
    }
    StartBlock = Lo;
    if (Lo < FBlocks.size()) {
      const TBlock& Block = FBlocks[Lo];
      StartIndex =
          static_cast<size_t>(std::lower_bound(Block.begin(), Block.end(), Bound,
                                               [this](const TEntry& Entry, double B) { return ValueOf(Entry) < B; }) -
                              Block.begin());
    }
  }
  const auto Find = [this, Victim](size_t FromBlock, size_t FromIndex, size_t& FoundBlock, size_t& FoundIndex) {
    for (size_t B = FromBlock; B < FBlocks.size(); ++B) {
      const TBlock& Block = FBlocks[B];
      for (size_t I = B == FromBlock ? FromIndex : 0; I < Block.size(); ++I) {
        if (Block[I].Item == Victim) {
          FoundBlock = B;
          FoundIndex = I;
          return true;
        }
      }
    }
    return false;
  };
  size_t FoundBlock = 0;
  size_t FoundIndex = 0;
  if (!Find(StartBlock, StartIndex, FoundBlock, FoundIndex) && !Find(0, 0, FoundBlock, FoundIndex)) {
    throw EProgram("The median list lost its oldest value");
  }
  EraseAt(FoundBlock, FoundIndex);
  FOldest = Victim->Newer;
  if (FOldest != nullptr) {
    FOldest->Older = nullptr;
  } else {
    FNewest = nullptr;
  }
  Victim->Newer = nullptr;
  return std::unique_ptr<TCustomMedianListItem>(Victim);
}

void TCustomMedianList::SetCapacity(int32_t N) {
  FCapacity = N;
  while (FCount > 0 && FCount >= N) {
    DetachOldest();
  }
}

void TCustomMedianList::Add(double Value) {
  std::unique_ptr<TCustomMedianListItem> Item;
  while (FCount > 0 && FCount >= FCapacity) {
    Item = DetachOldest();
  }
  if (Item != nullptr) {
    Item->SetValue(Value);
  } else {
    Item = CreateItem(Value);
    const TCustomMedianListItem& Created = *Item;
    if (typeid(Created) != typeid(TCustomMedianListItem)) {
      FPlainItems = false;
    }
  }
  InsertSorted(Item.get());
  TCustomMedianListItem* Raw = Item.release();
  Raw->Older = FNewest;
  Raw->Newer = nullptr;
  if (FNewest != nullptr) {
    FNewest->Newer = Raw;
  } else {
    FOldest = Raw;
  }
  FNewest = Raw;
}

TCustomMedianList::TPosition TCustomMedianList::PercentilePosition(int32_t Count, double P) {
  // The position is a real number: it is whole when it lies within the tolerance of IsIntegral of a whole number.
  const long double Position = static_cast<long double>(Count + 1) / (100.0L / P) - 1;
  if (!std::isfinite(Position)) {
    const int32_t Index = Position > 0 ? Count - 1 : 0;
    return {Index, Index};
  }
  if (IsIntegral(Position)) {
    const int32_t Index = ClampIndex(RoundAwayFromZero(Position), Count);
    return {Index, Index};
  }
  return {ClampIndex(static_cast<int64_t>(std::trunc(Position)), Count),
          ClampIndex(static_cast<int64_t>(std::ceil(Position)), Count)};
}

double TCustomMedianList::ValueAt(TPosition Position) const {
  if (FCount == 0) {
    throw EProgram("The median list is empty");
  }
  if (Position.Low == Position.High) {
    return ValueOf(At(Position.Low));
  }
  const auto [Block, Offset] = Locate(Position.Low);
  const double Low = ValueOf(FBlocks[Block][Offset]);
  // A fractional position lies between neighbours: the next entry, in this block or at the start of the next.
  double High = 0;
  if (Position.High != Position.Low + 1) {
    High = ValueOf(At(Position.High));
  } else if (Offset + 1 < FBlocks[Block].size()) {
    High = ValueOf(FBlocks[Block][Offset + 1]);
  } else if (Block + 1 < FBlocks.size()) {
    High = ValueOf(FBlocks[Block + 1].front());
  } else {
    throw ERangeError("Index out of range");
  }
  return static_cast<double>((static_cast<long double>(Low) + static_cast<long double>(High)) / 2.0L);
}

double TCustomMedianList::Median() const {
  const int32_t N = Count();
  return ValueAt(FractionPosition(int64_t{N} + 1, 2, N));
}

double TCustomMedianList::LowerQuartile() const {
  const int32_t N = Count();
  return ValueAt(FractionPosition(int64_t{N} + 1 + (N % 2 == 0 ? 1 : 0), 4, N));
}

double TCustomMedianList::UpperQuartile() const {
  const int32_t N = Count();
  return ValueAt(FractionPosition(3 * int64_t{N} + 2 + (N % 2 != 0 ? 1 : 0), 4, N));
}

double TCustomMedianList::Percentile(double P) const {
  const int32_t N = Count();
  if (N == 0) {
    throw EProgram("The median list is empty");
  }
  if (!(P > 0)) {
    return ValueOf(FBlocks.front().front());
  }
  if (P >= 100) {
    return ValueOf(FBlocks.back().back());
  }
  return ValueAt(PercentilePosition(N, P));
}

std::vector<double> TCustomMedianList::ValuesInArrivalOrder() const {
  std::vector<double> Result;
  Result.reserve(static_cast<size_t>(FCount));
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

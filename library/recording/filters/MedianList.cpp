// The sliding median window: arrival chain, sorted blocks with insertion by binary search,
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

namespace {
// A block is split in two once it holds more than MaxBlock items; one that shrinks below MinBlock is merged into a
// neighbour with room, so a window of N values has about N / MinBlock blocks at most.
constexpr size_t MaxBlock = 256;
constexpr size_t MinBlock = MaxBlock / 8;
}  // namespace

TCustomMedianList::~TCustomMedianList() { Clear(); }

std::unique_ptr<TCustomMedianListItem> TCustomMedianList::CreateItem(double Value) {
  return std::make_unique<TCustomMedianListItem>(Value);
}

void TCustomMedianList::Clear() {
  for (TBlock& Block : FBlocks) {
    for (TCustomMedianListItem* Item : Block) {
      delete Item;
    }
  }
  FBlocks.clear();
  FCount = 0;
  FOldest = nullptr;
  FNewest = nullptr;
}

const TCustomMedianListItem& TCustomMedianList::At(int32_t Index) const {
  // From whichever end is nearer: a percentile near the top walks few blocks either way.
  if (Index < FCount / 2) {
    auto Rest = static_cast<size_t>(Index);
    for (const TBlock& Block : FBlocks) {
      if (Rest < Block.size()) {
        return *Block[Rest];
      }
      Rest -= Block.size();
    }
  } else {
    auto Rest = static_cast<size_t>(FCount - 1 - Index);
    for (auto It = FBlocks.rbegin(); It != FBlocks.rend(); ++It) {
      if (Rest < It->size()) {
        return *(*It)[It->size() - 1 - Rest];
      }
      Rest -= It->size();
    }
  }
  throw ERangeError("Index out of range");
}

double TCustomMedianList::Items(int32_t Index) const {
  if (Index < 0 || Index >= Count()) {
    throw ERangeError("Index out of range");
  }
  return At(Index).GetValue();
}

void TCustomMedianList::InsertSorted(TCustomMedianListItem* Item) {
  if (FBlocks.empty()) {
    FBlocks.emplace_back();
    FBlocks.back().push_back(Item);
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
    if (FBlocks[Mid].back()->Compare(*Item) >= 0) {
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
    if (Block[M]->Compare(*Item) >= 0) {
      L = M + 1;
    } else {
      H = M;
    }
  }
  Block.insert(Block.begin() + static_cast<std::ptrdiff_t>(L), Item);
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
  const double V = Victim->GetValue();
  if (std::isfinite(V)) {
    const double Bound = V - (std::fabs(V) * 1e-9 + 1e-300);
    size_t Lo = 0;
    size_t Hi = FBlocks.size();
    while (Lo < Hi) {
      const size_t Mid = Lo + (Hi - Lo) / 2;
      if (FBlocks[Mid].back()->GetValue() < Bound) {
        Lo = Mid + 1;
      } else {
        Hi = Mid;
      }
    }
    StartBlock = Lo;
    if (Lo < FBlocks.size()) {
      const TBlock& Block = FBlocks[Lo];
      StartIndex = static_cast<size_t>(
          std::lower_bound(Block.begin(), Block.end(), Bound,
                           [](const TCustomMedianListItem* Item, double B) { return Item->GetValue() < B; }) -
          Block.begin());
    }
  }
  const auto Find = [this, Victim](size_t FromBlock, size_t FromIndex, size_t& FoundBlock, size_t& FoundIndex) {
    for (size_t B = FromBlock; B < FBlocks.size(); ++B) {
      const TBlock& Block = FBlocks[B];
      for (size_t I = B == FromBlock ? FromIndex : 0; I < Block.size(); ++I) {
        if (Block[I] == Victim) {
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

double TCustomMedianList::ValueAtPosition(long double Position) const {
  const int32_t N = Count();
  if (N == 0) {
    throw EProgram("The median list is empty");
  }
  auto Clamp = [N](int64_t I) { return static_cast<int32_t>(std::clamp<int64_t>(I, 0, N - 1)); };
  if (!std::isfinite(Position)) {
    return At(Position > 0 ? N - 1 : 0).GetValue();
  }
  if (IsIntegral(Position)) {
    return At(Clamp(RoundAwayFromZero(Position))).GetValue();
  }
  const int32_t Low = Clamp(static_cast<int64_t>(std::trunc(Position)));
  const int32_t High = Clamp(static_cast<int64_t>(std::ceil(Position)));
  return static_cast<double>(
      (static_cast<long double>(At(Low).GetValue()) + static_cast<long double>(At(High).GetValue())) / 2.0L);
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
    return FBlocks.front().front()->GetValue();
  }
  if (P >= 100) {
    return FBlocks.back().back()->GetValue();
  }
  return ValueAtPosition(static_cast<long double>(N + 1) / (100.0L / P) - 1);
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

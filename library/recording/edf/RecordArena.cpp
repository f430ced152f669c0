// Cells for cached data records, carved from large blocks.
#include "recording/edf/RecordArena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <new>

namespace quorvel {

namespace {

constexpr size_t HugePage = size_t{2} << 20;
// The first block holds this many cells; each further block as many as all blocks before
// it, up to MaxBlockBytes, so a cache under a small limit stays small and a cache that
// takes a whole recording needs only a few dozen blocks.
constexpr size_t FirstBlockCells = 16;
constexpr size_t MaxBlockBytes = size_t{64} << 20;

size_t PageSize() {
  static const size_t Size = [] {
    const long Value = ::sysconf(_SC_PAGESIZE);
    return Value > 0 ? static_cast<size_t>(Value) : size_t{4096};
  }();
  return Size;
}

size_t RoundUp(size_t Value, size_t Unit) { return (Value + Unit - 1) / Unit * Unit; }

// Anonymous memory of Bytes (rounded up to pages). Blocks of a huge page and more are
// aligned to huge pages and marked for them: filling a cache then takes one page fault
// per 2 MiB instead of one per 4 KiB.
char* MapBlock(size_t& Bytes) {
  const bool Huge = Bytes >= HugePage;
  Bytes = RoundUp(Bytes, Huge ? HugePage : PageSize());
  const size_t Mapped = Huge ? Bytes + HugePage : Bytes;
  // A small block is filled within the next few reads: its pages are made in the one call
  // instead of one fault at a time (a huge block takes one fault per huge page anyway).
  const int Populate = Huge ? 0 : MAP_POPULATE;
  void* Address = ::mmap(nullptr, Mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | Populate, -1, 0);
  if (Address == MAP_FAILED) throw std::bad_alloc();
  char* Base = static_cast<char*>(Address);
  if (Huge) {
    const uintptr_t BaseAddress = reinterpret_cast<uintptr_t>(Base);
    char* Aligned = Base + (RoundUp(BaseAddress, HugePage) - BaseAddress);
    if (Aligned > Base) ::munmap(Base, static_cast<size_t>(Aligned - Base));
    const size_t Tail = static_cast<size_t>((Base + Mapped) - (Aligned + Bytes));
    if (Tail > 0) ::munmap(Aligned + Bytes, Tail);
    Base = Aligned;
#ifdef MADV_HUGEPAGE
    ::madvise(Base, Bytes, MADV_HUGEPAGE);  // advice only: without huge pages it still works
#endif
  }
  return Base;
}

}  // namespace

TRecordArena::~TRecordArena() { Reset(); }

void TRecordArena::FreeBlock(TBlock& Block) {
  if (Block.Base != nullptr) ::munmap(Block.Base, Block.Bytes);
  Block.Base = nullptr;
}

void TRecordArena::Reset() {
  for (TBlock& Block : FBlocks) FreeBlock(Block);
  FBlocks.clear();
  FReservedBytes = 0;
  FCellLength = 0;
}

TRecordArena::TBlock& TRecordArena::AddBlock() {
  const size_t CellBytes = FCellLength * sizeof(int16_t);
  size_t Existing = 0;
  for (const TBlock& Block : FBlocks) Existing += Block.Cells;
  const size_t MaxCells = std::max<size_t>(1, MaxBlockBytes / CellBytes);
  const size_t Cells = std::min(std::max(FirstBlockCells, Existing), MaxCells);
  TBlock Block;
  Block.Bytes = Cells * CellBytes;
  Block.Base = MapBlock(Block.Bytes);
  Block.Cells = Block.Bytes / CellBytes;  // rounding up may have made room for more
  FReservedBytes += Block.Bytes;
  auto Where = std::upper_bound(FBlocks.begin(), FBlocks.end(), Block.Base,
                                [](const char* Base, const TBlock& B) { return Base < B.Base; });
  return *FBlocks.insert(Where, std::move(Block));
}

size_t TRecordArena::BlockOf(const int16_t* Cell) const {
  const char* Address = reinterpret_cast<const char*>(Cell);
  auto Where = std::upper_bound(FBlocks.begin(), FBlocks.end(), Address,
                                [](const char* A, const TBlock& B) { return A < B.Base; });
  return static_cast<size_t>(Where - FBlocks.begin()) - 1;
}

int16_t* TRecordArena::Allocate(size_t Length) {
  if (FCellLength == 0) FCellLength = Length;
  if (Length != FCellLength) return new int16_t[Length];
  // The lowest block with room first, so that records gather in the low blocks and a
  // high block can empty and be given back.
  TBlock* Target = nullptr;
  for (TBlock& Block : FBlocks) {
    if (Block.HasFree() || Block.Carved < Block.Cells) {
      Target = &Block;
      break;
    }
  }
  if (Target == nullptr) Target = &AddBlock();
  int16_t* Cell;
  if (Target->HasFree()) {
    Cell = Target->Free[Target->FreeHead++];
    if (Target->FreeHead == Target->Free.size()) {
      Target->Free.clear();
      Target->FreeHead = 0;
    }
  } else {
    Cell = reinterpret_cast<int16_t*>(Target->Base + Target->Carved * FCellLength * sizeof(int16_t));
    ++Target->Carved;
  }
  ++Target->Live;
  return Cell;
}

void TRecordArena::Release(int16_t* Cell, size_t Length) {
  if (Cell == nullptr) return;
  if (Length != FCellLength) {
    delete[] Cell;
    return;
  }
  const size_t Index = BlockOf(Cell);
  TBlock& Block = FBlocks[Index];
  --Block.Live;
  if (Block.Live == 0 && FBlocks.size() > 1) {
    FReservedBytes -= Block.Bytes;
    FreeBlock(Block);
    FBlocks.erase(FBlocks.begin() + static_cast<std::ptrdiff_t>(Index));
    return;
  }
  if (Block.FreeHead > 0 && Block.FreeHead >= Block.Free.size() / 2) {
    // The taken front goes once it is half the list, so moving the rest costs no more
    // than taking the front did.
    Block.Free.erase(Block.Free.begin(), Block.Free.begin() + static_cast<std::ptrdiff_t>(Block.FreeHead));
    Block.FreeHead = 0;
  }
  Block.Free.push_back(Cell);
}

}  // namespace quorvel

// Memory for the cached data records of one file. All records of a file have the same
// length, so the arena hands out cells of one length carved from large blocks, and a
// freed cell is reused by the next record. This keeps the cost of filling a cache with a
// whole recording down to one block allocation per many records instead of one
// allocation (and its page faults) per record; large blocks are backed by huge pages
// where the system offers them.
//
// Cells of any other length (the first length asked for sets the cell length) come
// from the ordinary heap. A block whose cells are all free is given back to the system
// unless it is the only one. Not thread-safe: the cache calls it under its write lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quorvel {

class TRecordArena {
 public:
  TRecordArena() = default;
  ~TRecordArena();
  TRecordArena(const TRecordArena&) = delete;
  TRecordArena& operator=(const TRecordArena&) = delete;

  // Room for Length samples (Length > 0), uninitialised.
  int16_t* Allocate(size_t Length);
  // Gives back a cell that Allocate returned for the same Length.
  void Release(int16_t* Cell, size_t Length);
  // Gives every block back to the system; no cell may be in use.
  void Reset();

  // Bytes reserved from the system for cells (blocks only, not the heap cells).
  size_t ReservedBytes() const { return FReservedBytes; }
  size_t BlockCount() const { return FBlocks.size(); }

 private:
  struct TBlock {
    char* Base = nullptr;
    size_t Bytes = 0;
    size_t Cells = 0;
    size_t Carved = 0;
    size_t Live = 0;
    // Freed cells, reused first in first out from FreeHead on: a pass through a
    // recording frees its oldest records in the order it read them, so their cells come
    // back in the order they were carved and the next records are read into ascending
    // addresses, which lets one read fill many cells and copies faster than into cells
    // running backwards.
    std::vector<int16_t*> Free;
    size_t FreeHead = 0;
    bool HasFree() const { return FreeHead < Free.size(); }
  };

  TBlock& AddBlock();
  // The block holding Cell (blocks are kept in address order).
  size_t BlockOf(const int16_t* Cell) const;
  static void FreeBlock(TBlock& Block);

  size_t FCellLength = 0;
  size_t FReservedBytes = 0;
  std::vector<TBlock> FBlocks;
};

}  // namespace quorvel

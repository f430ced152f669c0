// A sliding window over the last N values of a stream, kept both in arrival
// order (to drop the oldest) and in sorted order (to read the median, quartiles
// and any percentile at once). The median and percentile filters and several
// analyses use it through TDoubleMedianList.
//
// The sorted order is a chain of small sorted blocks, so that adding and
// dropping a value moves at most one block's pointers however long the window
// (a 30-s percentile at 256 Hz holds 7,680 values and moves one per sample).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace quorvel {

// One value of a median list, linked to its neighbours in arrival order.
// Items are owned by their list.
class TCustomMedianListItem {
 public:
  explicit TCustomMedianListItem(double Value) : FValue(Value) {}
  virtual ~TCustomMedianListItem() = default;
  TCustomMedianListItem(const TCustomMedianListItem&) = delete;
  TCustomMedianListItem& operator=(const TCustomMedianListItem&) = delete;

  virtual double GetValue() const { return FValue; }
  virtual void SetValue(double Value) { FValue = Value; }
  // -1 when this value is greater than Other's, 0 when they are equal (relative
  // tolerance 1e-12), 1 when it is smaller.
  virtual int32_t Compare(const TCustomMedianListItem& Other) const;

  TCustomMedianListItem* Newer = nullptr;
  TCustomMedianListItem* Older = nullptr;

 protected:
  double FValue;
};

// The window. Capacity is the window length (10 at creation); adding to a full
// window drops its oldest value first. Reading a position of an empty list
// raises EProgram (callers add before they read).
class TCustomMedianList {
 public:
  TCustomMedianList() = default;
  virtual ~TCustomMedianList();
  TCustomMedianList(const TCustomMedianList&) = delete;
  TCustomMedianList& operator=(const TCustomMedianList&) = delete;

  // Adds Value; when the window is full, its oldest item is dropped first and
  // reused for Value (SetValue), so a full window allocates nothing.
  void Add(double Value);
  void Clear();
  int32_t Count() const { return FCount; }
  // The Index-th smallest value (from 0); ERangeError "Index out of range" outside 0..Count-1.
  double Items(int32_t Index) const;
  int32_t Capacity() const { return FCapacity; }
  // Stores the capacity and drops oldest values until fewer than N remain, so
  // the next Add fills the window to N. A capacity below 1 acts as 1.
  void SetCapacity(int32_t N);

  // A position in sorted order resolved to its two neighbours: a whole
  // position has Low = High, a fractional one reads the mean of both.
  struct TPosition {
    int32_t Low = 0;
    int32_t High = 0;
  };

  double Median() const;
  double LowerQuartile() const;
  double UpperQuartile() const;
  // The P-percentile, position (Count + 1) / (100 / P) - 1. P <= 0 gives the
  // smallest value and P >= 100 the largest (those positions lie outside the
  // window).
  double Percentile(double P) const;
  // The position Percentile(P) reads in a window of Count values, for
  // 0 < P < 100 and Count >= 1. It depends on nothing else, so a caller that
  // reads the same percentile sample after sample derives it once per count.
  static TPosition PercentilePosition(int32_t Count, double P);
  // The value at a position of this window (Low and High within 0..Count-1).
  double ValueAt(TPosition Position) const;

  // Takes Source's capacity and then its values in their arrival order.
  void Assign(const TCustomMedianList& Source);

  // The values in arrival order, oldest first.
  std::vector<double> ValuesInArrivalOrder() const;

 protected:
  virtual std::unique_ptr<TCustomMedianListItem> CreateItem(double Value);

 private:
  // An item in sorted order with its value beside it, so that the searches read the block's memory alone.
  struct TEntry {
    double Value;
    TCustomMedianListItem* Item;
  };
  using TBlock = std::vector<TEntry>;

  // Takes the oldest item out of both orders and hands it back (null when empty).
  std::unique_ptr<TCustomMedianListItem> DetachOldest();
  void InsertSorted(TCustomMedianListItem* Item);
  void EraseAt(size_t Block, size_t Index);
  // The block and the offset in it of the Index-th smallest value; ERangeError outside 0..Count-1.
  std::pair<size_t, size_t> Locate(int32_t Index) const;
  const TEntry& At(int32_t Index) const;
  // The value of an entry: the one stored beside a plain item (its value cannot change while it is in the
  // list), else what the item answers.
  double ValueOf(const TEntry& Entry) const { return FPlainItems ? Entry.Value : Entry.Item->GetValue(); }
  // Entry.Item->Compare(New) >= 0: the entry is not greater than the new item.
  bool NotGreater(const TEntry& Entry, const TEntry& New) const;

  TCustomMedianListItem* FOldest = nullptr;
  TCustomMedianListItem* FNewest = nullptr;
  // Ascending by value: every item of a block sorts at or before every item of
  // the next block. No block is empty. The list owns the items.
  std::vector<TBlock> FBlocks;
  int32_t FCount = 0;
  int32_t FCapacity = 10;
  // Every item is a plain TCustomMedianListItem (CreateItem gave no other
  // kind): values and comparisons need no virtual calls.
  bool FPlainItems = true;
};

// The median list that filters and analyses create.
class TDoubleMedianList : public TCustomMedianList {};

}  // namespace quorvel

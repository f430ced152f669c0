// The memory of a drawn trace: one record per pixel column, enough to draw the trace again
// (a repaint, a selection colour, a changed pen) and to read the drawn values back under the
// mouse without a single sample.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace quorvel {

// The column "none" of the records and the engine.
inline constexpr int32_t NoColumn = -2147483647;

// One pixel column of a drawn trace. (The three flags sit together, so that a record fills
// one cache line.)
struct TSamplesRedrawData {
  // The column holds drawn data.
  bool Used = false;
  // The stroke begins anew at this column (the first record written after a BeginDraw).
  bool PenUp = false;
  // One sample in the column; otherwise a minimum/maximum column.
  bool Single = false;
  // The column; NoColumn marks the record of a segment that crosses the whole drawing
  // rectangle (kept in record 0).
  int32_t X = NoColumn;
  // The point the stroke comes from when it lies left of the drawing rectangle.
  int32_t PrevX = NoColumn;
  // The point the stroke goes on to when it lies right of the drawing rectangle.
  int32_t NextX = NoColumn;
  double PrevValue = std::numeric_limits<double>::quiet_NaN();
  double NextValue = std::numeric_limits<double>::quiet_NaN();
  // The single value, or the column's minimum.
  double Value = std::numeric_limits<double>::quiet_NaN();
  double Max = std::numeric_limits<double>::quiet_NaN();
  // The first and the last value that fell into a minimum/maximum column.
  double First = std::numeric_limits<double>::quiet_NaN();
  double Last = std::numeric_limits<double>::quiet_NaN();

  // Where the stroke enters the column (the single value or First) and leaves it (the
  // single value or Last).
  double EntryValue() const { return Single ? Value : First; }
  double ExitValue() const { return Single ? Value : Last; }
};

static_assert(sizeof(TSamplesRedrawData) == 64);

using TDynSamplesRedrawDataArray = std::vector<TSamplesRedrawData>;

// The records of columns 0 .. Count() - 1. Not thread-safe; the engine that owns it writes
// it while drawing.
class TSamplesRedrawBuffer {
 public:
  int32_t Count() const { return static_cast<int32_t>(FData.size()); }
  // Resizes to Count records (none below 1), all cleared.
  void SetCount(int32_t Count);
  // Every record cleared: not used, no pen-up, no columns, no neighbour values.
  void Clear();
  // Whether no record is used.
  bool IsEmpty() const;
  bool Valid(int64_t Index) const { return Index >= 0 && Index < static_cast<int64_t>(FData.size()); }
  TSamplesRedrawData& operator[](int32_t Index) { return FData[static_cast<size_t>(Index)]; }
  const TSamplesRedrawData& operator[](int32_t Index) const { return FData[static_cast<size_t>(Index)]; }
  const TDynSamplesRedrawDataArray& Data() const { return FData; }

  // The largest drawn value: of the neighbour values that exist and of each record's
  // single value or maximum; -1.7e308 when no record is used.
  double MaxValue() const;
  // The smallest: of the neighbour values and of each record's single value or minimum;
  // 1.7e308 when no record is used.
  double MinValue() const;
  // The values drawn at column X: a record there gives its minimum and maximum (a single
  // value twice); between drawn points the value on the line joining them (twice). Both
  // NaN and false when nothing was drawn at X.
  bool GetValuesAt(int32_t X, double& A, double& B) const;

 private:
  TDynSamplesRedrawDataArray FData;
};

}  // namespace quorvel

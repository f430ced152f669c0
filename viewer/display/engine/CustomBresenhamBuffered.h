// The engine that remembers what it drew: while it draws a stroke it keeps one redraw record
// per pixel column of its drawing rectangle, and where several samples share a column it
// draws the column as a bar from their minimum to their maximum. Redraw repeats the trace
// from the records alone, and the records answer which values were drawn at a column.
//
// Per sample the engine does no allocation and no virtual call: a run of samples that
// share a column costs one pass for its minimum and maximum, and the drawing calls come
// per column (four for a minimum/maximum column, one for a column of one sample).
#pragma once

#include "foundation/Geometry.h"
#include "viewer/display/engine/CustomBresenham.h"
#include "viewer/display/engine/SamplesRedrawBuffer.h"

namespace quorvel {

class TCustomBresenhamBuffered : public TCustomBresenham {
 public:
  TCustomBresenhamBuffered() = default;

  // The buffered drawing rules (see the class comment); the records of the columns inside
  // the drawing rectangle are written as the samples arrive. When the stroke's last sample
  // has arrived, a column still collecting samples is drawn and recorded too.
  void DrawSamples(const TDynDoubleArray& Samples, int32_t First, int32_t Last) override;
  // BeginDraw with ClearBuffer.
  void BeginStroke(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd) override;
  // The DDA set-up of BeginStroke; resets the column state, the previous column and sample
  // and the last point, and sets the pen up for the next record; clears every record when
  // ClearBuffer.
  virtual void BeginDraw(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd, bool ClearBuffer);
  // Draws the kept trace again from the records, in column order. An exception of a
  // drawing call ends the redraw silently.
  virtual void Redraw();

  // When Rect (inclusive; only Left and Right are used) differs from the stored one: stores
  // it, keeps records for the columns 0 .. Right (none when Right < 0) and clears them all.
  void SetBounds(const TRect& Rect);
  const TRect& Bounds() const { return FRect; }
  void ClearRecords() { FBuffer.Clear(); }
  const TSamplesRedrawBuffer& RedrawBuffer() const { return FBuffer; }

 protected:
  // The state a stroke starts from (BeginDraw without the virtual dispatch) for Points
  // points of the DDA.
  void StartStroke(int32_t X1, int32_t X2, int64_t Points, bool EndToEnd, bool ClearBuffer);
  // Samples[Begin .. End] exist; the loop of the trace.
  void DrawTrace(const double* Samples, int64_t Begin, int64_t End);
  // Takes Count samples off the stroke; true when that ended it.
  bool TakeSamples(int64_t Count) {
    const bool WasOpen = FRemaining > 0;
    FRemaining -= Count;
    return WasOpen && FRemaining <= 0;
  }
  bool Inside(int64_t X) const { return X >= FRect.Left && X <= FRect.Right; }
  // The record of column X when the rectangle keeps one (null otherwise).
  TSamplesRedrawData* Record(int64_t X) { return FBuffer.Valid(X) ? &FBuffer[static_cast<int32_t>(X)] : nullptr; }
  // Writes Data into the record of column X (when kept), with the pending pen-up; the
  // pen-up is then no longer pending. A column an earlier stroke of the pass drew keeps
  // the minimum and maximum of both (see MergedRecord).
  void WriteRecord(int64_t X, TSamplesRedrawData Data);
  // The record of a column that Old's stroke drew and New's stroke draws too: a minimum/
  // maximum column over both, entered as Old and left as New.
  static TSamplesRedrawData MergedRecord(const TSamplesRedrawData& Old, const TSamplesRedrawData& New);
  // Forgets the samples collected for the current column.
  void ResetColumn() {
    FMax = -1.7e308;
    FMin = 1.7e308;
    FFirst = std::numeric_limits<double>::quiet_NaN();
    FFirstPending = true;
  }

  bool FPenUpPending = false;
  TRect FRect{0, 0, -1, -1};
  TSamplesRedrawBuffer FBuffer;
  // The column of the previous sample (NoColumn: none).
  int64_t FPrevColumn = NoColumn;
  // The samples collected for the current column: first value, maximum and minimum.
  double FFirst = std::numeric_limits<double>::quiet_NaN();
  double FMax = -1.7e308;
  double FMin = 1.7e308;
  bool FFirstPending = true;
  // The sample before the column's first one (where a stroke entering from the left
  // comes from).
  double FColumnPrevSample = std::numeric_limits<double>::quiet_NaN();
  double FPrevSample = std::numeric_limits<double>::quiet_NaN();
  // How many samples a column of a dense stroke holds at least: 2D div 2 remainder.
  int64_t FColumnSamples = 1;
  // The level of the previous column (hypnogram mode).
  double FPrevLevel = std::numeric_limits<double>::quiet_NaN();

 private:
  // Samples from Begin on that share the current column (inside the rectangle, several
  // samples per column), up to End: collected, and the column drawn and recorded when it
  // is complete. Returns the index after the last sample taken.
  int64_t DenseRun(const double* Samples, int64_t Begin, int64_t End);
  // One sample in a column of its own inside the rectangle.
  void SparseSample(double V);
  // One sample right of the rectangle.
  void SampleRightOf(double V);
  // The pen is up: starts the stroke at the previous point, or at (current column, V).
  void PenDown(double V);
  // Draws and records the current column from the collected samples, Last the last of
  // them, and moves on to the next column.
  void CompleteColumn(double Last);
};

}  // namespace quorvel

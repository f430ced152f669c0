// The engine with a hypnogram mode: sleep-stage samples (one per epoch) are drawn as stepped
// levels, each epoch a horizontal segment at its stage's level up to the next epoch's
// column, REM epochs as thick bars, and steps to or from movement time and unscored epochs
// as jumps without a vertical line when asked. Without the mode every operation is the
// buffered engine's. The report pictures derive their bitmap engine from this class.
#pragma once

#include "viewer/display/engine/CustomBresenhamBuffered.h"

namespace quorvel {

class TCustomBresenhamMarvekTypeHypnogram : public TCustomBresenhamBuffered {
 public:
  TCustomBresenhamMarvekTypeHypnogram() = default;

  // Hypnogram mode: every sample is a stage value drawn at StageToLevel; when the stroke's
  // last sample has arrived, the last epoch is drawn up to its closing column.
  void DrawSamples(const TDynDoubleArray& Samples, int32_t First, int32_t Last) override;
  // Hypnogram mode: the DDA is prepared for Count + 1 points, so that the last epoch gets
  // its own width, with Count samples to come.
  void BeginDraw(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd, bool ClearBuffer) override;
  void Redraw() override;
  // A REM segment: LineTo(X, 5, Value).
  virtual void DrawRemBar(int32_t X, double Value);
  // The drawing level of a stage value: 0 (wake) 6, 1 4, 2 3, 3 2, 4 1, 5 (REM) 5,
  // 6 (movement time) 0; 7 .. 9 and values outside 0 .. 9 the unscored level 8.
  virtual double StageToLevel(double Value);

  // An end-to-end stroke of Count epochs from XStart to XEnd (the report pictures' name).
  void Prepare(int32_t XStart, int32_t XEnd, bool Clear, int32_t Count) { BeginDraw(XStart, XEnd, Count, true, Clear); }

  bool HypnogramMode() const { return FHypnogramMode; }
  void SetHypnogramMode(bool Value) { FHypnogramMode = Value; }
  bool JumpOnUnscored() const { return FJumpOnUnscored; }
  void SetJumpOnUnscored(bool Value) { FJumpOnUnscored = Value; }
  bool JumpOnMovementTime() const { return FJumpOnMovementTime; }
  void SetJumpOnMovementTime(bool Value) { FJumpOnMovementTime = Value; }

 protected:
  // A and B differ and one of them is a level that is jumped to or from.
  bool IsJump(double A, double B) const;
  // The epoch's horizontal segment up to column X: a REM bar at the REM level, else a line.
  void DrawLevelSegment(int32_t X, double Level);

  bool FHypnogramMode = false;
  bool FJumpOnUnscored = false;
  bool FJumpOnMovementTime = false;
  int32_t FUnscoredLevel = 8;
  int32_t FMovementTimeLevel = 0;
  int32_t FRemLevel = 5;

 private:
  // Where the stroke comes from when a column is drawn.
  enum class TFrom { None, Inside, Left };
  // One epoch at the current column.
  void Epoch(double Level);
  // One epoch of a column of its own.
  void SparseEpoch(double Level);
  // The collected epochs of the current column are complete; Level is the last of them.
  void CompleteLevelColumn(double Level);
  // The strokes of a single-epoch column at X, coming from (P, C).
  void DrawLevelPoint(int32_t X, double Level, TFrom From, int32_t P, double C);
  // The strokes of a column of several epochs at X (minimum Min, maximum Max, Last the
  // last level), coming from (P, C).
  void DrawLevelColumn(int32_t X, double Min, double Max, double Last, TFrom From, int32_t P, double C);

  double FLastLevel = 0;
};

}  // namespace quorvel

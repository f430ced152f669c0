// Hypnogram drawing: stage levels, epochs of a column of their own and columns of several
// epochs, and their redraw from the records through the same stroke routines.
#include "viewer/display/engine/CustomBresenhamMarvekTypeHypnogram.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/NumericHelpers.h"

namespace quorvel {

// Turns sleep stages into a stepped line and replays that line from column records. DrawSamples
// maps each stage to a level and passes it to Epoch, which draws it at once when FStep is at least
// 1, or else collects the minimum, maximum and first level until the column is complete. Both ways
// keep FPrevColumn and FPrevLevel for the next step and write records that Redraw feeds to the
// same stroke routines. BeginDraw must come before DrawSamples, and without hypnogram mode both
// hand over to the buffered base.
double TCustomBresenhamMarvekTypeHypnogram::StageToLevel(double Value) {
  if (!(Value >= 0 && Value <= 9)) return 8;
  static constexpr double Levels[10] = {6, 4, 3, 2, 1, 5, 0, 8, 8, 8};
  return Levels[RoundAwayFromZero(Value)];
}

void TCustomBresenhamMarvekTypeHypnogram::DrawRemBar(int32_t X, double Value) { LineTo(X, 5, Value); }

// Equal levels are ruled out first, so two unscored epochs in a row stay joined: 8 to 8 is no
// jump, 8 to 3 is one when FJumpOnUnscored is set.
bool TCustomBresenhamMarvekTypeHypnogram::IsJump(double A, double B) const {
  if (CompareDoubleEps(A, B, 0) == 0) return false;
  const int64_t RA = RoundAwayFromZero(A), RB = RoundAwayFromZero(B);
  return (FJumpOnMovementTime && (RA == FMovementTimeLevel || RB == FMovementTimeLevel)) ||
         (FJumpOnUnscored && (RA == FUnscoredLevel || RB == FUnscoredLevel));
}

void TCustomBresenhamMarvekTypeHypnogram::DrawLevelSegment(int32_t X, double Level) {
  if (RoundAwayFromZero(Level) == FRemLevel) {
    DrawRemBar(X, Level);
  } else {
    LineTo(X, 1, Level);
  }
}

void TCustomBresenhamMarvekTypeHypnogram::BeginDraw(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd,
                                                    bool ClearBuffer) {
  if (!FHypnogramMode) {
    TCustomBresenhamBuffered::BeginDraw(X1, X2, Count, EndToEnd, ClearBuffer);
    return;
  }
  // Widening before the addition keeps the largest Count from overflowing. Three epochs over
  // columns 0 to 30 get points at 0, 10, 20 and 30, while FRemaining stays 3 because the closing
  // point is not a sample to wait for.
  StartStroke(X1, X2, int64_t(Count) + 1, EndToEnd, ClearBuffer);
  FRemaining = Count;
}

void TCustomBresenhamMarvekTypeHypnogram::DrawSamples(const TDynDoubleArray& Samples, int32_t First, int32_t Last) {
  if (!FHypnogramMode) {
    TCustomBresenhamBuffered::DrawSamples(Samples, First, Last);
    return;
  }
  const int64_t Begin = std::max<int64_t>(First, 0);
  const int64_t End = std::min<int64_t>(Last, static_cast<int64_t>(Samples.size()) - 1);
  if (!std::isnan(FLastValue)) MoveTo(FLastX, FLastValue);
  if (End < Begin) return;
  for (int64_t I = Begin; I <= End; ++I) {
    FLastLevel = StageToLevel(Samples[static_cast<size_t>(I)]);
    Epoch(FLastLevel);
  }
  if (!TakeSamples(End - Begin + 1)) return;
  // The closing point: the last epoch reaches its closing column. A column still
  // collecting epochs then is complete too (else the rightmost column stays blank).
  Epoch(FLastLevel);
  if (FStep < 1 && !FFirstPending) CompleteLevelColumn(FLastLevel);
}

void TCustomBresenhamMarvekTypeHypnogram::Epoch(double Level) {
  if (FStep >= 1) {
    SparseEpoch(Level);
    return;
  }
  if (Level < FMin) FMin = Level;
  if (Level > FMax) FMax = Level;
  if (FFirstPending) {
    FFirst = Level;
    FFirstPending = false;
  }
  // A column is complete when the error term reaches 0. CompleteLevelColumn then takes FTwoD off
  // again, so what is left over carries into the next column.
  FError += FTwoRemainder;
  if (FError >= 0) CompleteLevelColumn(Level);
}

void TCustomBresenhamMarvekTypeHypnogram::SparseEpoch(double Level) {
  const int32_t X = Column(FX);
  const int32_t P = Column(FPrevColumn);
  // L is the level of the epoch that ends at this column, so the horizontal part is drawn with it
  // and not with Level, which starts here.
  const double L = FPrevLevel;
  if (Inside(FX)) {
    const TFrom From = FPrevColumn == NoColumn ? TFrom::None : (Inside(FPrevColumn) ? TFrom::Inside : TFrom::Left);
    DrawLevelPoint(X, Level, From, P, L);
    TSamplesRedrawData Data;
    Data.X = X;
    Data.Single = true;
    Data.Value = Level;
    if (From == TFrom::Left) {
      Data.PrevX = P;
      Data.PrevValue = L;
    }
    WriteRecord(FX, Data);
  } else if (FPrevColumn == NoColumn) {
    MoveTo(X, Level);
  } else if (FX > FRect.Right && FPrevColumn <= FRect.Right) {
    if (FPrevColumn < FRect.Left) {
      // The epoch crosses the whole rectangle: drawn from its own start, kept in record 0.
      MoveTo(P, L);
      DrawLevelSegment(X, L);
      TSamplesRedrawData Data;
      Data.Single = true;
      Data.PrevX = P;
      Data.PrevValue = L;
      Data.NextX = X;
      Data.NextValue = L;
      WriteRecord(0, Data);
    } else {
      DrawLevelSegment(X, L);
      if (TSamplesRedrawData* R = Record(FPrevColumn)) {
        R->NextX = X;
        R->NextValue = Level;
      }
    }
  }
  // Kept up to date also for points left of the rectangle, where nothing is drawn, so that the
  // first column inside can start from the last point outside.
  FPrevColumn = FX;
  FPrevLevel = Level;
  Advance();
}

void TCustomBresenhamMarvekTypeHypnogram::CompleteLevelColumn(double Level) {
  const int32_t X = Column(FX);
  const int32_t P = Column(FPrevColumn);
  const double C = FPrevLevel;
  if (Inside(FX)) {
    const TFrom From = FPrevColumn == NoColumn ? TFrom::None : (Inside(FPrevColumn) ? TFrom::Inside : TFrom::Left);
    TSamplesRedrawData Data;
    Data.X = X;
    Data.Value = FMin;
    Data.Max = FMax;
    Data.First = FFirst;
    Data.Last = Level;
    if (From == TFrom::Left) {
      Data.PrevX = P;
      Data.PrevValue = C;
    }
    WriteRecord(FX, Data);
    DrawLevelColumn(X, FMin, FMax, Level, From, P, C);
  } else if (FX > FRect.Right && Inside(FPrevColumn)) {
    if (TSamplesRedrawData* R = Record(FPrevColumn)) {
      R->NextX = X;
      R->NextValue = FFirst;
    }
    DrawLevelSegment(X, FFirst);
  }
  FPrevLevel = std::isnan(Level) ? FFirst : Level;
  ResetColumn();
  FPrevColumn = FX;
  ++FX;
  FError -= FTwoD;
}

void TCustomBresenhamMarvekTypeHypnogram::DrawLevelPoint(int32_t X, double Level, TFrom From, int32_t P, double C) {
  if (From == TFrom::None) {
    MoveTo(X, Level);
    return;
  }
  if (From == TFrom::Left) MoveTo(P, C);
  DrawLevelSegment(X, C);
  if (IsJump(Level, C)) {
    MoveTo(X, Level);
  } else {
    LineTo(X, 1, Level);
  }
}

void TCustomBresenhamMarvekTypeHypnogram::DrawLevelColumn(int32_t X, double Min, double Max, double Last, TFrom From,
                                                          int32_t P, double C) {
  if (From == TFrom::Left) MoveTo(P, C);
  // A column of one level has no bar: the stroke comes in at C, steps to Min, and a segment of no
  // width then gives a REM level its thick mark. Going from level 2 to 5 at column 1 draws lines
  // to 2, to 5, and to 5 again with width 5.
  if (Min == Max) {
    if (!std::isnan(C)) DrawLevelSegment(X, C);
    if (From == TFrom::None || IsJump(Min, C)) {
      MoveTo(X, Min);
    } else {
      LineTo(X, 1, Min);
      DrawLevelSegment(X, Min);
    }
    return;
  }
  if (From != TFrom::None) DrawLevelSegment(X, C);
  // An unscored maximum becomes a dot and the bar stops one level short of it; movement time does
  // the same at the bottom. Levels 3, 8 and 0 with both jumps on give dots at 8 and 0 and a bar
  // from 1 to 7.
  if (FJumpOnUnscored && Max == FUnscoredLevel) {
    MoveTo(X, Max);
    LineTo(X, 1, Max);
    Max -= 1;
  }
  if (FJumpOnMovementTime && Min == FMovementTimeLevel) {
    MoveTo(X, Min);
    LineTo(X, 1, Min);
    Min += 1;
  }
  if (!std::isnan(C) && (C < Min || C > Max)) LineTo(X, 1, C > Max ? Max : Min);
  MoveTo(X, Min);
  LineTo(X, 1, Max);
  // The pen ends at the last level rather than at the bar's end, since the next column's
  // horizontal segment starts from there.
  MoveTo(X, Last);
}

// Records hold levels, while the jump flags are read at the time of drawing, so changing a flag
// changes the next redraw without new samples.
void TCustomBresenhamMarvekTypeHypnogram::Redraw() {
  if (!FHypnogramMode) {
    TCustomBresenhamBuffered::Redraw();
    return;
  }
  try {
    // The level the stroke stands at after the previous record.
    double Previous = std::numeric_limits<double>::quiet_NaN();
    for (const TSamplesRedrawData& R : FBuffer.Data()) {
      if (!R.Used) continue;
      if (R.X == NoColumn) {
        MoveTo(R.PrevX, R.PrevValue);
        DrawLevelSegment(R.NextX, R.PrevValue);
        Previous = R.PrevValue;
        continue;
      }
      TFrom From = TFrom::Inside;
      double C = Previous;
      // Tested before PenUp because the first record of a stroke can carry both, and its segment
      // from the left must be drawn again.
      if (R.PrevX != NoColumn) {
        From = TFrom::Left;
        C = R.PrevValue;
      } else if (R.PenUp) {
        From = TFrom::None;
        C = std::numeric_limits<double>::quiet_NaN();
      }
      if (R.Single) {
        DrawLevelPoint(R.X, R.Value, From, R.PrevX, C);
        if (R.NextX != NoColumn) DrawLevelSegment(R.NextX, R.Value);
        Previous = R.Value;
      } else {
        DrawLevelColumn(R.X, R.Value, R.Max, R.Last, From, R.PrevX, C);
        if (R.NextX != NoColumn) DrawLevelSegment(R.NextX, R.NextValue);
        Previous = std::isnan(R.Last) ? R.First : R.Last;
      }
    }
  } catch (const std::exception&) {
    // A failed drawing call ends the redraw; what was drawn stays.
  }
}

}  // namespace quorvel

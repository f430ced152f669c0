// The buffered trace: the drawing loop over a chunk of samples, the records, and the redraw.
#include "viewer/display/engine/CustomBresenhamBuffered.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace quorvel {
namespace {

// The minimum and maximum of P[0 .. N - 1] joined to Min and Max (NaN samples are passed
// over). Four lanes keep the comparisons independent of each other.
void MinMaxRun(const double* P, int64_t N, double& Min, double& Max) {
  double Min0 = Min, Min1 = Min, Min2 = Min, Min3 = Min;
  double Max0 = Max, Max1 = Max, Max2 = Max, Max3 = Max;
  int64_t J = 0;
  for (; J + 4 <= N; J += 4) {
    Min0 = P[J] < Min0 ? P[J] : Min0;
    Max0 = P[J] > Max0 ? P[J] : Max0;
    Min1 = P[J + 1] < Min1 ? P[J + 1] : Min1;
    Max1 = P[J + 1] > Max1 ? P[J + 1] : Max1;
    Min2 = P[J + 2] < Min2 ? P[J + 2] : Min2;
    Max2 = P[J + 2] > Max2 ? P[J + 2] : Max2;
    Min3 = P[J + 3] < Min3 ? P[J + 3] : Min3;
    Max3 = P[J + 3] > Max3 ? P[J + 3] : Max3;
  }
  for (; J < N; ++J) {
    Min0 = P[J] < Min0 ? P[J] : Min0;
    Max0 = P[J] > Max0 ? P[J] : Max0;
  }
  Min = std::min(std::min(Min0, Min1), std::min(Min2, Min3));
  Max = std::max(std::max(Max0, Max1), std::max(Max2, Max3));
}

}  // namespace

void TCustomBresenhamBuffered::SetBounds(const TRect& Rect) {
  if (Rect == FRect) return;
  FRect = Rect;
  FBuffer.SetCount(Rect.Right >= 0 ? Rect.Right + 1 : 0);
}

void TCustomBresenhamBuffered::StartStroke(int32_t X1, int32_t X2, int64_t Points, bool EndToEnd, bool ClearBuffer) {
  SetUpStroke(X1, X2, Points, EndToEnd);
  FColumnSamples = FTwoRemainder > 0 ? FTwoD / FTwoRemainder : 1;
  if (ClearBuffer) FBuffer.Clear();
  FPrevColumn = NoColumn;
  FPrevSample = std::numeric_limits<double>::quiet_NaN();
  FColumnPrevSample = std::numeric_limits<double>::quiet_NaN();
  ResetColumn();
  FPrevLevel = std::numeric_limits<double>::quiet_NaN();
  FPenUpPending = true;
}

void TCustomBresenhamBuffered::BeginDraw(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd, bool ClearBuffer) {
  StartStroke(X1, X2, Count, EndToEnd, ClearBuffer);
}

void TCustomBresenhamBuffered::BeginStroke(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd) {
  BeginDraw(X1, X2, Count, EndToEnd, true);
}

void TCustomBresenhamBuffered::WriteRecord(int64_t X, TSamplesRedrawData Data) {
  TSamplesRedrawData* R = Record(X);
  if (R == nullptr) return;
  Data.Used = true;
  Data.PenUp = FPenUpPending;
  FPenUpPending = false;
  // Within a stroke every column is written once; a column already used was drawn by an
  // earlier stroke of the same pass (the next segment of a discontinuous recording starts
  // in the column where the previous one ended), and keeps what both drew.
  if (R->Used && R->X == Data.X && Data.X != NoColumn) {
    *R = MergedRecord(*R, Data);
  } else {
    *R = Data;
  }
}

TSamplesRedrawData TCustomBresenhamBuffered::MergedRecord(const TSamplesRedrawData& Old,
                                                          const TSamplesRedrawData& New) {
  TSamplesRedrawData Result = Old;
  Result.Single = false;
  // fmin and fmax pass over the NaN of a value not drawn.
  Result.Value = std::fmin(Old.Value, New.Value);
  Result.Max = std::fmax(Old.Single ? Old.Value : Old.Max, New.Single ? New.Value : New.Max);
  // Entered as the earlier stroke entered it, left as the later one leaves it.
  Result.First = Old.EntryValue();
  Result.Last = New.ExitValue();
  if (New.NextX != NoColumn) {
    Result.NextX = New.NextX;
    Result.NextValue = New.NextValue;
  }
  return Result;
}

void TCustomBresenhamBuffered::DrawSamples(const TDynDoubleArray& Samples, int32_t First, int32_t Last) {
  const int64_t Begin = std::max<int64_t>(First, 0);
  const int64_t End = std::min<int64_t>(Last, static_cast<int64_t>(Samples.size()) - 1);
  if (!std::isnan(FLastValue)) MoveTo(FLastX, FLastValue);
  if (End < Begin) return;
  DrawTrace(Samples.data(), Begin, End);
  // A column still collecting samples when the stroke ends is complete now: without this
  // the rightmost column of a dense stroke would never be drawn.
  if (TakeSamples(End - Begin + 1) && !FFirstPending) CompleteColumn(FPrevSample);
}

void TCustomBresenhamBuffered::DrawTrace(const double* Samples, int64_t Begin, int64_t End) {
  int64_t I = Begin;
  while (I <= End) {
    const double V = Samples[I];
    if (FX < FRect.Left) {
      FPrevSample = V;
      FPrevColumn = FX;
      Advance();
      ++I;
    } else if (FX > FRect.Right) {
      SampleRightOf(V);
      FPrevSample = V;
      FPrevColumn = FX;
      Advance();
      ++I;
    } else if (FStep < 1) {
      I = DenseRun(Samples, I, End);
    } else {
      SparseSample(V);
      ++I;
    }
  }
}

void TCustomBresenhamBuffered::PenDown(double V) {
  if (FPrevColumn == NoColumn || std::isnan(FPrevSample)) {
    MoveTo(Column(FX), V);
  } else {
    MoveTo(Column(FPrevColumn), FPrevSample);
  }
}

int64_t TCustomBresenhamBuffered::DenseRun(const double* Samples, int64_t Begin, int64_t End) {
  const double V0 = Samples[Begin];
  if (std::isnan(FLastValue)) PenDown(V0);
  int64_t N = End - Begin + 1;
  // While the pen stays up (a NaN sample), every sample tries again.
  if (std::isnan(FLastValue)) N = 1;
  // The samples up to the one whose error step reaches 0 share the column; they are
  // counted at once instead of stepped one by one.
  bool Completes = false;
  if (FTwoRemainder > 0) {
    // Columns hold FColumnSamples samples or one more (a division only where they do not,
    // as in the first column).
    int64_t ToComplete = FColumnSamples;
    if (FError + (ToComplete - 1) * FTwoRemainder >= 0 || FError + ToComplete * FTwoRemainder < 0) {
      ToComplete = FError >= 0 ? 1 : (-FError + FTwoRemainder - 1) / FTwoRemainder;
    }
    if (ToComplete <= N) {
      N = ToComplete;
      Completes = true;
    }
  }
  if (FFirstPending) {
    FFirst = V0;
    FFirstPending = false;
    FColumnPrevSample = FPrevSample;
  }
  MinMaxRun(Samples + Begin, N, FMin, FMax);
  FError += N * FTwoRemainder;
  FPrevSample = Samples[Begin + N - 1];
  if (Completes) CompleteColumn(FPrevSample);
  return Begin + N;
}

void TCustomBresenhamBuffered::CompleteColumn(double Last) {
  const int32_t X = Column(FX);
  LineTo(X, 1, FFirst);
  MoveTo(X, FMax);
  LineTo(X, 1, FMin);
  MoveTo(X, Last);
  if (Record(FX) != nullptr) {
    TSamplesRedrawData Data;
    Data.X = X;
    Data.Single = false;
    Data.Value = FMin;
    Data.Max = FMax;
    Data.First = FFirst;
    Data.Last = Last;
    // A stroke entering from the left is drawn from its last point outside; the record
    // keeps that point so that a redraw draws the same line.
    if (FPrevColumn != NoColumn && FPrevColumn < FRect.Left) {
      Data.PrevX = Column(FPrevColumn);
      Data.PrevValue = FColumnPrevSample;
    }
    WriteRecord(FX, Data);
  }
  ResetColumn();
  FPrevColumn = FX;
  ++FX;
  FError -= FTwoD;
}

void TCustomBresenhamBuffered::SparseSample(double V) {
  if (std::isnan(FLastValue)) PenDown(V);
  LineTo(Column(FX), 1, V);
  TSamplesRedrawData Data;
  Data.X = Column(FX);
  Data.Single = true;
  Data.Value = V;
  if (FPrevColumn != NoColumn && FPrevColumn < FRect.Left) {
    Data.PrevX = Column(FPrevColumn);
    Data.PrevValue = FPrevSample;
  }
  WriteRecord(FX, Data);
  FPrevSample = V;
  FPrevColumn = FX;
  Advance();
}

void TCustomBresenhamBuffered::SampleRightOf(double V) {
  if (FPrevColumn == NoColumn) return;
  if (Inside(FPrevColumn)) {
    LineTo(Column(FX), 1, V);
    if (TSamplesRedrawData* R = Record(FPrevColumn)) {
      R->NextX = Column(FX);
      R->NextValue = V;
    }
  } else if (FPrevColumn < FRect.Left && !std::isnan(FPrevSample)) {
    // One segment across the whole rectangle, kept in record 0.
    MoveTo(Column(FPrevColumn), FPrevSample);
    LineTo(Column(FX), 1, V);
    TSamplesRedrawData Data;
    Data.Single = true;
    Data.PrevX = Column(FPrevColumn);
    Data.PrevValue = FPrevSample;
    Data.NextX = Column(FX);
    Data.NextValue = V;
    WriteRecord(0, Data);
  }
}

void TCustomBresenhamBuffered::Redraw() {
  try {
    bool First = true;
    for (const TSamplesRedrawData& R : FBuffer.Data()) {
      if (!R.Used) continue;
      if (First) {
        First = false;
        if (R.PrevX == NoColumn) MoveTo(R.X, R.EntryValue());
      }
      if (R.X == NoColumn) {
        MoveTo(R.PrevX, R.PrevValue);
        LineTo(R.NextX, 1, R.NextValue);
        continue;
      }
      if (R.PrevX != NoColumn || R.PenUp) {
        if (!std::isnan(R.PrevValue)) {
          MoveTo(R.PrevX, R.PrevValue);
        } else {
          MoveTo(R.X, R.EntryValue());
        }
      }
      if (R.Single) {
        LineTo(R.X, 1, R.Value);
      } else {
        LineTo(R.X, 1, R.First);
        MoveTo(R.X, R.Max);
        LineTo(R.X, 1, R.Value);
        MoveTo(R.X, R.Last);
      }
      if (R.NextX != NoColumn) LineTo(R.NextX, 1, R.NextValue);
    }
  } catch (const std::exception&) {
    // A failed drawing call ends the redraw; what was drawn stays.
  }
}

}  // namespace quorvel

// Drawing chunks of samples in the signal's pen, the buffered trace's memory, and the
// distance of a point from the drawn trace.
#include "viewer/display/signals/CustomSampleSignal.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumericHelpers.h"
#include "viewer/display/graphics/GraphicsHelpers.h"
#include "viewer/display/panels/CustomDrawPanel.h"

namespace quorvel {

TCustomSampleSignal::TCustomSampleSignal(TCustomDrawPanel* Panel)
    : TCustomPanelSignal(Panel), FEngine(std::make_unique<TSampledSignalDrawEngine>(Panel)) {
  FEngine->SetScale(Scale());
  FEngine->SetOffset(Offset());
}

void TCustomSampleSignal::SetScale(double Value) {
  TCustomPanelSignal::SetScale(Value);
  FEngine->SetScale(Value);
}

void TCustomSampleSignal::SetOffset(double Value) {
  TCustomPanelSignal::SetOffset(Value);
  FEngine->SetOffset(Value);
}

void TCustomSampleSignal::SetPanel(TCustomDrawPanel* Panel) {
  TCustomPanelSignal::SetPanel(Panel);
  FEngine->SetPanel(Panel);
}

int32_t TCustomSampleSignal::ValueToY(double Value) { return FEngine->ValueToY(Value); }

void TCustomSampleSignal::DrawSamples(const TDynDoubleArray& Samples, int32_t First, int32_t Last) {
  if (Last < First) return;
  if (TCustomDrawPanel* P = Panel()) {
    const ImtRestore SavedPen = SavePanelPen(*P);
    SetPenAttributes(P->GetPen(), Selected() ? SelectedColor() : Color(), TPenStyle::psSolid, 1, TPenMode::pmCopy);
    FEngine->DrawSamples(Samples, First, Last);
  } else {
    FEngine->DrawSamples(Samples, First, Last);
  }
  FDrawn += int64_t(Last) - First + 1;
}

void TCustomSampleSignal::DrawSmallInts(const TDynSmallIntArray& Samples, int32_t First, int32_t Last) {
  if (Last < First) return;
  const int64_t Begin = std::max<int64_t>(First, 0);
  const int64_t End = std::min<int64_t>(Last, static_cast<int64_t>(Samples.size()) - 1);
  FConverted.resize(static_cast<size_t>(std::max<int64_t>(End - Begin + 1, 0)));
  for (int64_t I = Begin; I <= End; ++I) FConverted[static_cast<size_t>(I - Begin)] = Samples[static_cast<size_t>(I)];
  // Shifted by Begin, the indices cut to the converted samples exactly as the original
  // ones would be cut to the array, and span the same count.
  DrawSamples(FConverted, static_cast<int32_t>(First - Begin), static_cast<int32_t>(Last - Begin));
}

void TCustomSampleSignal::BeginStroke(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd) {
  FEngine->BeginStroke(X1, X2, Count, EndToEnd);
  FSampleCount = Count;
  FDrawn = 0;
}

TCustomBufferedSampleSignal::TCustomBufferedSampleSignal(TCustomDrawPanel* Panel) : TCustomSampleSignal(Panel) {
  SetBuffered(true);
}

void TCustomBufferedSampleSignal::BeginStroke(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd) {
  BeginDraw(X1, X2, Count, EndToEnd, true);
}

void TCustomBufferedSampleSignal::BeginDraw(int32_t X1, int32_t X2, int32_t Count, bool EndToEnd, bool ClearBuffer) {
  FEngine->BeginDraw(X1, X2, Count, EndToEnd, ClearBuffer);
  FSampleCount = Count;
  FDrawn = 0;
}

void TCustomBufferedSampleSignal::Reset() { FEngine->ClearRecords(); }

bool TCustomBufferedSampleSignal::IsEmpty() const { return FEngine->RedrawBuffer().IsEmpty(); }

void TCustomBufferedSampleSignal::Redraw() {
  TCustomPanelSignal::Redraw();
  FEngine->Redraw();
}

bool TCustomBufferedSampleSignal::GetValuesAt(int32_t X, double& First, double& Second) {
  return FEngine->RedrawBuffer().GetValuesAt(X, First, Second);
}

int32_t TCustomBufferedSampleSignal::DistanceTo(int32_t X, int32_t Y, int32_t& Index) {
  return DistanceInRange(X, Y, 0, FEngine->RedrawBuffer().Data().size(), Index);
}

int32_t TCustomBufferedSampleSignal::DistanceWithin(int32_t X, int32_t Y, int32_t Limit, int32_t& Index) {
  const TDynSamplesRedrawDataArray& Records = FEngine->RedrawBuffer().Data();
  const auto N = static_cast<int64_t>(Records.size());
  // A segment across the whole rectangle is the only record: nothing to narrow.
  if (N == 0 || Limit < 0 || (Records[0].Used && Records[0].X == NoColumn)) return DistanceTo(X, Y, Index);
  // Records are kept by column. Everything drawn lies on or between used records, so the
  // used records that bracket the columns within Limit of X hold every element that can
  // come nearer than Limit; the first of equal distances stays the first.
  int64_t First = std::clamp<int64_t>(int64_t{X} - Limit - 1, 0, N - 1);
  while (First > 0 && !Records[static_cast<size_t>(First)].Used) --First;
  int64_t Last = std::clamp<int64_t>(int64_t{X} + Limit + 1, 0, N - 1);
  while (Last < N - 1 && !Records[static_cast<size_t>(Last)].Used) ++Last;
  if (First > Last) return DistanceTo(X, Y, Index);
  return DistanceInRange(X, Y, static_cast<size_t>(First), static_cast<size_t>(Last) + 1, Index);
}

int32_t TCustomBufferedSampleSignal::DistanceInRange(int32_t X, int32_t Y, size_t From, size_t To, int32_t& Index) {
  const TDynSamplesRedrawDataArray& Records = FEngine->RedrawBuffer().Data();
  To = std::min(To, Records.size());
  int64_t Best = 2147483647;
  Index = NoColumn;
  auto Offer = [&](int64_t Distance, int32_t Column) {
    if (Distance < Best || Index == NoColumn) {
      Best = std::min<int64_t>(Distance, 2147483647);
      Index = Column;
    }
  };
  // |Y - the row of the line from (X0, V0) to (X1, V1) at column X|, when X lies on it.
  auto ToLine = [&](int32_t X0, double V0, int32_t X1, double V1) -> int64_t {
    if (std::isnan(V0) || std::isnan(V1) || X < std::min(X0, X1) || X > std::max(X0, X1)) return INT64_MAX;
    return std::llabs(int64_t(Y) - ValueToY(LinearInterpolate(X0, X1, X, V0, V1)));
  };
  // The rounded distance from (X, Y) to the point (PX, PY).
  auto ToPoint = [&](int32_t PX, int32_t PY) -> int64_t {
    return RoundAwayFromZero(std::min(2147483647.0L, Distance(X, Y, PX, PY)));
  };
  const TSamplesRedrawData* Before = nullptr;
  for (size_t I = From; I < To; ++I) {
    const TSamplesRedrawData& R = Records[I];
    if (!R.Used) continue;
    const int32_t Column = static_cast<int32_t>(I);
    if (R.X == NoColumn) {
      const int64_t D = ToLine(R.PrevX, R.PrevValue, R.NextX, R.NextValue);
      if (D != INT64_MAX) Offer(D, Column);
      continue;
    }
    if (R.Single) {
      if (!std::isnan(R.Value)) Offer(ToPoint(R.X, ValueToY(R.Value)), Column);
      Before = &R;
      continue;
    }
    // A bar: its top and bottom rows, and the lines that join it to its neighbours.
    const int32_t RowA = ValueToY(R.Max), RowB = ValueToY(R.Value);
    const int32_t Top = std::min(RowA, RowB), Bottom = std::max(RowA, RowB);
    int64_t D = Y < Top ? ToPoint(R.X, Top) : (Y > Bottom ? ToPoint(R.X, Bottom) : std::llabs(int64_t(R.X) - X));
    if (R.PrevX != NoColumn) {
      D = std::min(D, ToLine(R.PrevX, R.PrevValue, R.X, R.First));
    } else if (Before != nullptr && !R.PenUp) {
      D = std::min(D, ToLine(Before->X, Before->ExitValue(), R.X, R.First));
    }
    if (R.NextX != NoColumn) {
      D = std::min(D, ToLine(R.X, R.Last, R.NextX, R.NextValue));
    } else {
      for (size_t J = I + 1; J < Records.size(); ++J) {
        if (!Records[J].Used) continue;
        if (!Records[J].PenUp && Records[J].X != NoColumn)
          D = std::min(D, ToLine(R.X, R.Last, Records[J].X, Records[J].EntryValue()));
        break;
      }
    }
    Offer(D, Column);
    Before = &R;
  }
  return static_cast<int32_t>(Best);
}

TQVMarvekHypnogramSampleSignal::TQVMarvekHypnogramSampleSignal(TCustomDrawPanel* Panel)
    : TCustomBufferedSampleSignal(Panel) {
  FEngine->SetJumpOnMovementTime(FJumpOnMovementTime);
  FEngine->SetJumpOnUnscored(FJumpOnUnscored);
}

void TQVMarvekHypnogramSampleSignal::SetHypnogramMode(bool Value) {
  if (Value == FHypnogramMode) return;
  FHypnogramMode = Value;
  FEngine->SetHypnogramMode(Value);
}

void TQVMarvekHypnogramSampleSignal::SetJumpOnMovementTime(bool Value) {
  if (Value == FJumpOnMovementTime) return;
  FJumpOnMovementTime = Value;
  FEngine->SetJumpOnMovementTime(Value);
}

void TQVMarvekHypnogramSampleSignal::SetJumpOnUnscored(bool Value) {
  if (Value == FJumpOnUnscored) return;
  FJumpOnUnscored = Value;
  FEngine->SetJumpOnUnscored(Value);
}

}  // namespace quorvel

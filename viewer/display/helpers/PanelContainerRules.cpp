// The container's window-free rules: heights, edge drags, the fit test, the active window
// after removing or swapping, and the periods of windows kept in step.
#include "viewer/display/helpers/PanelContainerRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "foundation/Format.h"
#include "foundation/Locale.h"

namespace quorvel {

namespace {

// Works out window heights, drag limits, the active index and followed periods from plain values.
// DistributeWindowHeights shares a total among the adjustable windows, equally or in proportion to
// their present heights, on a working copy, so the caller's heights change only on success.
// WindowsFit runs the same distribution on a throwaway copy as its test. Height sums are kept in
// 64 bits and shares in long double before they are held to 32 bits.
constexpr uint16_t TopEdgeArea = 2;
constexpr uint16_t BottomEdgeArea = 3;

// X rounded half to even, held within 32 bits; NaN gives 0.
int32_t RoundHalfEven(long double X) {
  if (std::isnan(X)) return 0;
  // Follows the current rounding mode, by default half to even: 2.5 gives 2 and 3.5 gives 4.
  const long double R = std::nearbyintl(X);
  // The limits are tested before the cast, since converting a floating value outside the integer's
  // range is undefined.
  if (R >= static_cast<long double>(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (R <= static_cast<long double>(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(R);
}

int32_t Saturate(int64_t X) {
  return static_cast<int32_t>(
      std::clamp<int64_t>(X, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

void CheckIndices(const TDynIntegerArray& Indices, size_t Count, const char* What) {
  for (const int32_t I : Indices) {
    if (I < 0 || static_cast<size_t>(I) >= Count) {
      throw EPanelContainer(Format("Invalid %s window index %d (%d windows)", {What, I, static_cast<int64_t>(Count)},
                                   EnglishFormatSettings()));
    }
  }
}

// Equal shares of Remaining over the adjustable windows, the fractions carried on. False when
// a share would be below an adjustable window's minimum (negative: none).
bool DistributeEqually(TDynIntegerArray& Work, const std::vector<bool>& Adjustable, int64_t Remaining, int32_t AdjCount,
                       const TDynIntegerArray& MinHeights) {
  const long double Each = static_cast<long double>(Remaining) / AdjCount;
  for (size_t I = 0; I < Work.size(); ++I)
    if (Adjustable[I] && MinHeights[I] >= 0 && MinHeights[I] > Each) return false;
  long double Carry = 0;
  for (size_t I = 0; I < Work.size(); ++I) {
    if (!Adjustable[I]) continue;
    const long double Whole = std::truncl(Each);
    Work[I] = Saturate(static_cast<int64_t>(Whole));
    Carry += Each - Whole;
    // A pixel is added once the carried fractions reach one half, and the carry may then go
    // negative: 100 over three windows gives 33, 34, 33.
    if (Carry >= 0.5L) {
      Work[I] = Saturate(static_cast<int64_t>(Work[I]) + 1);
      Carry -= 1;
    }
  }
  return true;
}

}  // namespace

bool DistributeWindowHeights(bool Equal, int32_t Total, int32_t MinHeight, TDynIntegerArray& Heights,
                             const TDynIntegerArray& Adjustable, const TDynIntegerArray& Fixed) {
  return DistributeWindowHeights(Equal, Total, TDynIntegerArray(Heights.size(), MinHeight), Heights, Adjustable, Fixed);
}

bool DistributeWindowHeights(bool Equal, int32_t Total, const TDynIntegerArray& MinHeights, TDynIntegerArray& Heights,
                             const TDynIntegerArray& Adjustable, const TDynIntegerArray& Fixed) {
  // Indices are checked before they serve as subscripts below.
  CheckIndices(Adjustable, Heights.size(), "adjustable");
  CheckIndices(Fixed, Heights.size(), "fixed");
  if (MinHeights.size() != Heights.size()) {
    throw EPanelContainer(Format("%d minimum heights for %d windows",
                                 {static_cast<int64_t>(MinHeights.size()), static_cast<int64_t>(Heights.size())},
                                 EnglishFormatSettings()));
  }
  if (Heights.empty()) return false;
  const auto Min = [&MinHeights](size_t I) { return MinHeights[I]; };
  TDynIntegerArray Work = Heights;
  int64_t SumAll = 0;
  for (const int32_t H : Heights) SumAll += H;

  // An empty Adjustable list makes every window adjustable. Fixed is applied last, so an index in
  // both lists is fixed.
  std::vector<bool> Adj(Heights.size(), Adjustable.empty());
  for (const int32_t I : Adjustable) Adj[static_cast<size_t>(I)] = true;
  for (const int32_t I : Fixed) Adj[static_cast<size_t>(I)] = false;
  // Fixed windows are raised to their minimum only when the total shrinks below the present sum; a
  // negative minimum means none.
  if (Total < SumAll) {
    for (size_t I = 0; I < Work.size(); ++I) {
      if (Min(I) >= 0 && !Adj[I] && Work[I] <= Min(I)) Work[I] = Min(I);
    }
  }
  // A single window has no other to take up the difference, so it adjusts even when listed as
  // fixed.
  if (Heights.size() == 1) Adj[0] = true;

  int64_t AdjSum = 0, FixedSum = 0;
  int32_t AdjCount = 0;
  for (size_t I = 0; I < Work.size(); ++I) {
    if (Adj[I]) {
      AdjSum += Work[I];
      ++AdjCount;
    } else {
      FixedSum += Work[I];
    }
  }
  if (AdjCount == 0) return false;
  // What the fixed windows take as they will be, so that the heights add up to Total (a
  // fixed window raised to the minimum takes the raise from the others).
  int64_t Remaining = static_cast<int64_t>(Total) - FixedSum;

  if (Equal) {
    if (!DistributeEqually(Work, Adj, Remaining, AdjCount, MinHeights)) return false;
    Heights = Work;
    return true;
  }

  // Windows whose heights add up to nothing share in equal parts: each weighs one pixel.
  if (AdjSum == 0) {
    for (size_t I = 0; I < Work.size(); ++I) {
      if (Adj[I]) Work[I] = 1;
    }
    AdjSum = AdjCount;
  }
  // Heights of 100 and 300 with 200 remaining give a factor of 0.5, so 50 and 150.
  long double Factor = static_cast<long double>(Remaining) / static_cast<long double>(AdjSum);
  bool Result = true;
  bool AnyMinimum = false;
  for (size_t I = 0; I < Work.size(); ++I) AnyMinimum = AnyMinimum || (Adj[I] && Min(I) >= 0);
  if (AnyMinimum && Factor < 1) {
    // Each pass pins the windows that would fall below their minimum and takes them out of the
    // shared pool. That leaves a smaller share for the rest, so the factor is worked out again
    // until a pass pins none. Heights 100, 100, 400 with minimum 60 and 300 remaining: the factor
    // 0.5 pins the first two at 60, then 180 / 400 = 0.45 gives the third 180.
    do {
      Result = true;
      for (size_t I = 0; I < Work.size(); ++I) {
        if (!Adj[I] || Min(I) < 0) continue;
        if (RoundHalfEven(Work[I] * Factor) < Min(I)) {
          --AdjCount;
          AdjSum -= Work[I];
          Work[I] = Min(I);
          Remaining -= Min(I);
          Adj[I] = false;
          Result = false;
        }
      }
      if (AdjCount > 0 && AdjSum == 0) {
        for (size_t I = 0; I < Work.size(); ++I) {
          if (Adj[I]) Work[I] = 1;
        }
        AdjSum = AdjCount;
      }
      // With no adjustable window left the factor becomes -1, which avoids a division by zero and
      // ends the loop; Result is still false, so the call fails.
      Factor = AdjCount > 0 ? static_cast<long double>(Remaining) / static_cast<long double>(AdjSum) : -1;
    } while (!Result && Factor != -1);
  }
  int32_t Left = AdjCount;
  for (size_t I = 0; I < Work.size(); ++I) {
    if (!Adj[I]) continue;
    if (Left > 1) {
      Work[I] = RoundHalfEven(Work[I] * Factor);
      Remaining -= Work[I];
      --Left;
    } else {
      // The last adjustable window takes what is left, so rounding cannot change the sum: three
      // equal windows sharing 100 get 33, 33, 34.
      Work[I] = Saturate(Remaining);
    }
    // Also catches windows that miss their minimum when the loop above was skipped.
    if (Min(I) >= 0 && Work[I] < Min(I)) Result = false;
  }
  if (Result) Heights = Work;
  return Result;
}

void ConstrainEdgeDrag(uint16_t AreaCode, int32_t PanelHeight, int32_t NeighbourHeight, int32_t& Y) {
  // Y counts from the panel's own top. Dragging the top edge to Y leaves the neighbour
  // NeighbourHeight + Y and the panel PanelHeight - Y, and the two bounds keep each at
  // MinWindowHeight. The upper bound comes last, so it wins when both cannot hold.
  if (AreaCode == TopEdgeArea) {
    Y = std::max(Y, MinWindowHeight - NeighbourHeight);
    Y = std::min(Y, PanelHeight - MinWindowHeight);
  } else if (AreaCode == BottomEdgeArea) {
    Y = std::max(Y, MinWindowHeight);
    Y = std::min(Y, PanelHeight + NeighbourHeight - MinWindowHeight);
  }
}

void ApplyEdgeDrag(TDynIntegerArray& Heights, int32_t Panel, int32_t Neighbour, uint16_t AreaCode, int32_t Y) {
  CheckIndices({Panel, Neighbour}, Heights.size(), "dragged");
  const size_t P = static_cast<size_t>(Panel), N = static_cast<size_t>(Neighbour);
  int32_t Delta = 0;
  if (AreaCode == TopEdgeArea) {
    Delta = Y;
  } else if (AreaCode == BottomEdgeArea) {
    // Delta is what the neighbour gains: a panel of 200 with its bottom edge dragged to 150 gives
    // 50 away, and the sum of the heights stays the same.
    Delta = Heights[P] - Y;
  } else {
    return;
  }
  Heights[N] += Delta;
  Heights[P] -= Delta;
}

bool WindowsFit(int32_t NewHeight, int32_t Frame, const TDynIntegerArray& Heights, int32_t DrawnSignals) {
  if (Heights.empty()) return true;
  TDynIntegerArray Work = Heights;
  if (!DistributeWindowHeights(false, NewHeight - Frame, MinWindowHeight, Work, {}, {})) return false;
  // A distribution that succeeds is not enough: the height must also cover the allowance for the
  // drawn signals.
  return NewHeight >= MinimumWindowsHeight(static_cast<int32_t>(Heights.size()), DrawnSignals);
}

int32_t MinimumWindowsHeight(int32_t WindowCount, int32_t DrawnSignals) {
  // Negative counts add nothing, and the products are formed in 64 bits so that they cannot
  // overflow before being limited.
  return Saturate(static_cast<int64_t>(MinWindowHeight) * std::max(WindowCount, 0) +
                  static_cast<int64_t>(PixelsPerDrawnSignal) * std::max(DrawnSignals, 0));
}

int32_t ActiveAfterRemove(int32_t Active, int32_t Removed, int32_t Count) {
  if (Count <= 1) return -1;
  // Count is the number before the removal. The next window moves into the freed index; if the
  // last was removed, the one before it becomes active: removing 2 of 3 windows' indices 0 to 2
  // gives 1.
  if (Active == Removed) return Removed + 1 < Count ? Removed : Removed - 1;
  if (Removed < Active) return Active - 1;
  return Active;
}

int32_t ActiveAfterSwap(int32_t Active, int32_t I, int32_t J) {
  if (Active == I) return J;
  if (Active == J) return I;
  return Active;
}

bool PeriodNeedsSetting(const IHPDateTime& PanelStart, const IHPDateTime& PanelEnd, const IHPDateTime& Start,
                        const IHPDateTime& End) {
  if (!PanelStart || !PanelEnd) return true;
  if (!Start && !End) return true;
  // A period with just one bound cannot be applied, whereas one with neither bound is passed on
  // above.
  if (!Start || !End) return false;
  return Start->Compare(PanelStart, opCmpNE) || End->Compare(PanelEnd, opCmpNE);
}

bool PeriodMovesForward(const IHPDateTime& WindowStart, const IHPDateTime& Start) {
  // A missing time counts as forward; equal starts do not.
  if (!WindowStart || !Start) return true;
  return WindowStart->Compare(Start, opCmpLT);
}

void FollowPeriod(IHPDateTime& S, IHPDateTime& E, const IHPDateTime& Start, const IHPDateTime& End, bool Forward,
                  const IHPDateTime& FirstStart, const IHPDateTime& LastEnd) {
  if (!S || !E || !Start || !End) return;
  const bool Contains = S->Compare(Start, opCmpLE) && E->Compare(End, opCmpGE);
  // A window that already shows the whole period stays where it is.
  if (Contains) return;
  const long double D = E->SecondsSince(S);
  const bool Inside = S->Compare(Start, opCmpGE) && E->Compare(End, opCmpLE);
  IHPDateTime NewS = CopyHPDateTime(S), NewE = CopyHPDateTime(E);
  if (!Inside) {
    // The window keeps its own length D. One of 0 to 10 s following a period of 30 to 60 s goes to
    // 30 to 40 when moving forward and to 50 to 60 when moving backward.
    if (Forward) {
      NewS = CopyHPDateTime(Start);
      NewE = CopyHPDateTimePlusSeconds(Start, D);
    } else {
      NewS = CopyHPDateTimePlusSeconds(End, -D);
      NewE = CopyHPDateTime(End);
    }
  }
  // Just one limit is applied and the start has priority, so a window longer than the range, once
  // moved to FirstStart, may still end after LastEnd.
  if (FirstStart && NewS->Compare(FirstStart, opCmpLT)) {
    NewS = CopyHPDateTime(FirstStart);
    NewE = CopyHPDateTimePlusSeconds(NewS, D);
  } else if (LastEnd && NewE->Compare(LastEnd, opCmpGT)) {
    NewE = CopyHPDateTime(LastEnd);
    NewS = CopyHPDateTimePlusSeconds(NewE, -D);
  }
  S = NewS;
  E = NewE;
}

std::string PageStepName(int32_t N) {
  // Widened first, because the magnitude of the lowest 32-bit value does not fit in 32 bits.
  const int64_t Mag = std::llabs(static_cast<int64_t>(N));
  if (N < 0) return Mag == 1 ? "Page backward" : Format("%d pages backward", {Mag}, EnglishFormatSettings());
  // Zero lands here as well and reads "0 pages forward".
  return Mag == 1 ? "Page forward" : Format("%d pages forward", {Mag}, EnglishFormatSettings());
}

std::string DurationStepName(long double Seconds) {
  return Format("Active TimeWindow duration %g", {Seconds}, EnglishFormatSettings());
}

}  // namespace quorvel

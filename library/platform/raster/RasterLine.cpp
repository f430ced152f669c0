// Clipping of Bresenham lines in exact integer arithmetic: each clip edge becomes a range
// of step indices, computed in closed form from the line's rounding rule.
#include "platform/raster/RasterLine.h"

#include <algorithm>

namespace quorvel::raster {
namespace {

// Products of two 33-bit deltas need more than 64 bits.
__extension__ typedef __int128 TInt128;

// Ceiling of N / D for N >= 0, D > 0.
int64_t CeilDiv(TInt128 N, TInt128 D) { return static_cast<int64_t>((N + D - 1) / D); }

// Steps whose major coordinate lies in [Min, Max] when it starts at Start and moves Step
// (+1 or -1) a step: the range [Lo, Hi] (may be empty).
void MajorRange(int64_t Start, int32_t Step, int64_t Min, int64_t Max, int64_t& Lo, int64_t& Hi) {
  if (Step > 0) {
    Lo = Min - Start;
    Hi = Max - Start;
  } else {
    Lo = Start - Max;
    Hi = Start - Min;
  }
}

// Steps whose minor offset m(i) = floor((2 i Minor + Major) / (2 Major)) lies in [T, U],
// for Minor > 0: m is non-decreasing and reaches Minor at step Major.
void MinorRange(int64_t Major, int64_t Minor, int64_t T, int64_t U, int64_t& Lo, int64_t& Hi) {
  // m(i) >= T  <=>  i >= (2T - 1) Major / (2 Minor)
  Lo = T <= 0 ? 0 : CeilDiv(TInt128(2 * T - 1) * Major, TInt128(2) * Minor);
  // m(i) <= U  <=>  i < (2U + 1) Major / (2 Minor)
  if (U < 0) {
    Hi = -1;
  } else if (U >= Minor) {
    Hi = Major;
  } else {
    Hi = CeilDiv(TInt128(2 * U + 1) * Major, TInt128(2) * Minor) - 1;
  }
}

}  // namespace

TLineSpan ClipLine(int32_t X0, int32_t Y0, int32_t X1, int32_t Y1, const TClipBox& Clip) {
  TLineSpan S;
  if (Clip.Empty()) return S;
  const int64_t DX = int64_t(X1) - X0;
  const int64_t DY = int64_t(Y1) - Y0;
  const int64_t ADX = DX < 0 ? -DX : DX;
  const int64_t ADY = DY < 0 ? -DY : DY;
  S.XMajor = ADX >= ADY;
  const int64_t A0 = S.XMajor ? X0 : Y0;
  const int64_t B0 = S.XMajor ? Y0 : X0;
  S.StepMajor = (S.XMajor ? DX : DY) < 0 ? -1 : 1;
  S.StepMinor = (S.XMajor ? DY : DX) < 0 ? -1 : 1;
  S.Major = S.XMajor ? ADX : ADY;
  S.Minor = S.XMajor ? ADY : ADX;
  if (Clip.Contains(X0, Y0) && Clip.Contains(X1, Y1)) {
    // Both ends visible (the common case of a trace): every step is, from the start point.
    S.First = 0;
    S.Last = S.Major;
    S.X = X0;
    S.Y = Y0;
    S.Remainder = S.Major;
    return S;
  }
  const int64_t AMin = S.XMajor ? Clip.MinX : Clip.MinY;
  const int64_t AMax = S.XMajor ? Clip.MaxX : Clip.MaxY;
  const int64_t BMin = S.XMajor ? Clip.MinY : Clip.MinX;
  const int64_t BMax = S.XMajor ? Clip.MaxY : Clip.MaxX;

  int64_t Lo = 0, Hi = S.Major;
  int64_t L, H;
  MajorRange(A0, S.StepMajor, AMin, AMax, L, H);
  Lo = std::max(Lo, L);
  Hi = std::min(Hi, H);
  // The minor offsets the box allows, counted from the start in the direction of travel.
  const int64_t T = S.StepMinor > 0 ? BMin - B0 : B0 - BMax;
  const int64_t U = S.StepMinor > 0 ? BMax - B0 : B0 - BMin;
  if (S.Minor == 0) {
    if (T > 0 || U < 0) Hi = -1;
  } else {
    MinorRange(S.Major, S.Minor, T, U, L, H);
    Lo = std::max(Lo, L);
    Hi = std::min(Hi, H);
  }
  if (Lo > Hi) return S;

  S.First = Lo;
  S.Last = Hi;
  int64_t M = 0;
  if (Lo == 0) {
    S.Remainder = S.Major;  // (2 * 0 * Minor + Major) mod 2 Major
  } else if (S.Major > 0) {
    const TInt128 N = TInt128(2) * Lo * S.Minor + S.Major;
    M = static_cast<int64_t>(N / (TInt128(2) * S.Major));
    S.Remainder = static_cast<int64_t>(N % (TInt128(2) * S.Major));
  }
  const int64_t A = A0 + S.StepMajor * Lo;
  const int64_t B = B0 + S.StepMinor * M;
  S.X = static_cast<int32_t>(S.XMajor ? A : B);
  S.Y = static_cast<int32_t>(S.XMajor ? B : A);
  return S;
}

}  // namespace quorvel::raster

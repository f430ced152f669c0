// Summing squared FFT magnitudes over segments and scaling them to power per bin.
#include "viewer/display/helpers/spectrum/AveragedPSD.h"

namespace quorvel {

TAveragedPSD::TAveragedPSD(int32_t N) : FFFT(N) { Reset(); }

// FPending gets its full length N here, because AddSamples writes into it by index; the
// constructor relies on this call too.
void TAveragedPSD::Reset() {
  const size_t Count = static_cast<size_t>(N());
  FSum.assign(Count / 2 + 1, 0.0);
  FSegmentCount = 0;
  FPending.assign(Count, 0.0);
  FPendingCount = 0;
}

// Segment is taken by value since removing the mean alters it, and Sum is a parameter so that
// GetPSD can add a partial segment to its own copy.
void TAveragedPSD::AddSegment(std::vector<double> Segment, std::vector<double>& Sum) const {
  if (FRemoveMean) {
    double Mean = 0.0;
    for (double X : Segment) Mean += X;
    Mean /= static_cast<double>(Segment.size());
    for (double& X : Segment) X -= Mean;
  }
  std::vector<double> Re;
  std::vector<double> Im;
  FFFT.Transform(Segment, Re, Im);
  for (size_t K = 0; K < Sum.size(); ++K) Sum[K] += Re[K] * Re[K] + Im[K] * Im[K];
}

void TAveragedPSD::AddSamples(const std::vector<double>& Samples) {
  const size_t Count = static_cast<size_t>(N());
  // A block of exactly N goes straight to the transform, but only with nothing pending, or samples
  // would be summed out of order.
  if (FPendingCount == 0 && Samples.size() == Count) {
    AddSegment(Samples, FSum);
    ++FSegmentCount;
    return;
  }
  for (double X : Samples) {
    FPending[static_cast<size_t>(FPendingCount++)] = X;
    if (static_cast<size_t>(FPendingCount) == Count) {
      AddSegment(FPending, FSum);
      ++FSegmentCount;
      // Only the count is reset; old values stay in FPending, so readers must stop at
      // FPendingCount.
      FPendingCount = 0;
    }
  }
}

std::vector<double> TAveragedPSD::GetPSD(bool IncludePartial) const {
  const size_t Count = static_cast<size_t>(N());
  std::vector<double> Result(Count / 2 + 1, 0.0);
  const bool UsePartial = IncludePartial && FPendingCount > 0;
  // Returning here keeps Blocks from being zero in the scale below.
  if (FSegmentCount == 0 && !UsePartial) return Result;
  std::vector<double> Sum = FSum;
  double Blocks = FSegmentCount;
  if (UsePartial) {
    std::vector<double> Segment(FPending.begin(), FPending.begin() + FPendingCount);
    double Mean = 0.0;
    for (double X : Segment) Mean += X;
    Mean /= static_cast<double>(FPendingCount);
    Segment.resize(Count, Mean);
    AddSegment(std::move(Segment), Sum);
    // With 256 of 1024 samples pending, the partial segment weighs 0.25.
    Blocks += static_cast<double>(FPendingCount) / static_cast<double>(Count);
  }
  const double Half = static_cast<double>(Count) / 2.0;
  // Count == 1 has no half: its single bin is the squared sample itself.
  const double Scale = Count >= 2 ? 1.0 / (Half * Half * 2.0 * Blocks) : 1.0 / Blocks;
  // Bin 0 has no mirrored negative frequency, so it takes half the scale: a constant c, its mean
  // kept, gives c^2.
  Result[0] = Scale * Sum[0] / 2.0;
  for (size_t K = 1; K < Result.size(); ++K) Result[K] = Scale * Sum[K];
  return Result;
}

}  // namespace quorvel

// The averaged periodogram of the frequency analysis: consecutive rectangular segments of N
// samples without overlap, each optionally with its mean removed, whose squared transform
// magnitudes are summed and scaled to power per bin (a sine of amplitude A on bin k gives A^2/2).
#pragma once

#include <cstdint>
#include <vector>

#include "viewer/display/helpers/spectrum/RealFFT.h"

namespace quorvel {

// Fed from the screen loader in pieces of any length. Not thread-safe.
class TAveragedPSD {
 public:
  // Raises like TCustomFFT when N is not a power of two.
  explicit TAveragedPSD(int32_t N);

  int32_t N() const { return FFFT.N(); }
  int32_t SegmentCount() const { return FSegmentCount; }
  int32_t PendingCount() const { return FPendingCount; }
  bool RemoveMean() const { return FRemoveMean; }
  void SetRemoveMean(bool Value) { FRemoveMean = Value; }

  // Forgets every segment and the pending samples.
  void Reset();
  // Appends samples; every N of them make a segment, the rest stays pending.
  void AddSamples(const std::vector<double>& Samples);
  // N/2 + 1 values of power per bin; zeros when nothing was summed. With IncludePartial the
  // pending samples, padded with their mean, count as the fraction PendingCount / N of a
  // segment; the padding works on a copy, so the periodogram itself is not changed.
  std::vector<double> GetPSD(bool IncludePartial) const;

 private:
  // Adds the squared magnitudes of one segment to Sum.
  void AddSegment(std::vector<double> Segment, std::vector<double>& Sum) const;

  mutable TRealFFT FFFT;
  std::vector<double> FSum;
  int32_t FSegmentCount = 0;
  bool FRemoveMean = true;
  std::vector<double> FPending;
  int32_t FPendingCount = 0;
};

}  // namespace quorvel

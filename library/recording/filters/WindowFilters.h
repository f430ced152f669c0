// The sliding-window filters over the last seconds of a signal: median,
// percentile and mean. The analyses use them above all to smooth envelopes;
// their windows carry over between Process calls and are snapshot through
// the state objects.
#pragma once

#include <cstdint>
#include <vector>

#include "foundation/DynamicArray.h"
#include "recording/filters/Filter.h"
#include "recording/filters/MedianList.h"

namespace quorvel {

// A copy of a median window.
class TMedianFilterState : public TCustomFilterState {
 public:
  TDoubleMedianList Window;
};

class TPercentillianFilterState : public TMedianFilterState {};

// A copy of the mean filter's ring with its positions.
class TMeanFilterQuickState : public TCustomFilterState {
 public:
  TDynDoubleArray Buffer;
  int32_t WritePos = 0;
  int32_t ReadPos = 0;
};

// The common part of the median and percentile filters: a median window of
// n = max(1, round(fs * seconds)) values, derived at the next Process after a
// setting changed (and only from valid settings). Reset and the steady-state
// start empty the window; the steady-state flag is never acted on.
class TMedianWindowFilter : public TCustomFilter {
 public:
  void DoReset() override;
  void DoSetSteadyStateStart(bool Value) override;
  void InitSteadyState(long double X) override;
  void RestoreState(const TCustomFilterState& State) override;

  const TDoubleMedianList& Window() const { return FWindow; }

 protected:
  explicit TMedianWindowFilter(int32_t SecondsSetting);
  void PrepareProcess() override;

  TDoubleMedianList FWindow;

 private:
  int32_t FSecondsSetting;
};

// G times the median of the window; setting 3 the window in seconds.
class TMedianFilter : public TMedianWindowFilter {
 public:
  TMedianFilter();
  const char* ClassName() const override { return "TMedianFilter"; }
  int32_t CheckSettings() const override;
  std::unique_ptr<TCustomFilterState> CreateState() const override;

 protected:
  void FilterBlock(const double* In, long double* Out, size_t N) override;
};

// G times the f3-percentile of the window; setting 3 the percentage (0 and
// 100 give the smallest and largest value), setting 4 the window in seconds.
class TPercentillianFilter : public TMedianWindowFilter {
 public:
  TPercentillianFilter();
  const char* ClassName() const override { return "TPercentillianFilter"; }
  int32_t CheckSettings() const override;
  std::unique_ptr<TCustomFilterState> CreateState() const override;

 protected:
  void FilterBlock(const double* In, long double* Out, size_t N) override;
};

// G times the mean of the window. The window is a ring of n doubles holding
// the values from ReadPos up to (not including) WritePos, so it averages at
// most n - 1 values (one value when n is 1 or 2). A change of n empties the
// window. Setting 3 is the window in seconds, limited by the available
// physical memory.
class TMeanFilterQuick : public TCustomFilter {
 public:
  TMeanFilterQuick();
  const char* ClassName() const override { return "TMeanFilterQuick"; }
  int32_t CheckSettings() const override;
  std::unique_ptr<TCustomFilterState> CreateState() const override;
  void RestoreState(const TCustomFilterState& State) override;
  void DoReset() override;
  void DoSetSteadyStateStart(bool Value) override;
  void InitSteadyState(long double X) override;

  const TDynDoubleArray& Buffer() const { return FBuffer; }
  int32_t WritePos() const { return FWritePos; }
  int32_t ReadPos() const { return FReadPos; }

  // The largest window in samples at sample frequency Fs with AvailableBytes of
  // physical memory: min(V / 16, max(ceil(900 fs), V / 80)).
  static long double WindowLimit(long double Fs, uint64_t AvailableBytes);

 protected:
  void PrepareProcess() override;
  void FilterBlock(const double* In, long double* Out, size_t N) override;

 private:
  int32_t FWritePos = 0;
  TDynDoubleArray FBuffer;
  int32_t FReadPos = 0;
};

// The physical memory available to the program now, in bytes.
uint64_t AvailablePhysicalMemory();

}  // namespace quorvel

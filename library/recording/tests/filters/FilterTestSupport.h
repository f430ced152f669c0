// Small helpers shared by the filter tests: building a filter from its text
// with a sample frequency, and running it over double samples.
#pragma once

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "recording/filters/Filter.h"
#include "recording/filters/FilterFactory.h"

namespace quorvel::testhelpers {

// The filter of Text at sample frequency Fs, reading and writing doubles.
inline std::unique_ptr<TCustomFilter> MakeFilter(const std::string& Text, double Fs) {
  std::unique_ptr<TCustomFilter> F = CreateFilterFromString(Text);
  if (F == nullptr) {
    throw EProgram("test filter text rejected: " + Text);
  }
  F->InputSampleType = fstDouble;
  F->SetOutputSampleType(fstDouble);
  F->SetSampleFrequency(Fs);
  return F;
}

// Runs the filter over Input in one call.
inline std::vector<double> RunFilter(TCustomFilter& F, std::vector<double> Input) {
  std::vector<double> Output(Input.size());
  F.Process(Input, Output, 0, static_cast<int32_t>(Input.size()) - 1, 0);
  return Output;
}

// The value at real position X (counted from 0) of the ascending values Sorted, read by hand: a position within
// max(min(|X|, |round X|) * 1e-16, 1e-16) of a whole number reads that value, any other the mean of the values at
// its floor and ceiling; indices outside the window read its nearest end.
inline double SortedValueAt(const std::vector<double>& Sorted, long double X) {
  const auto Value = [&Sorted](long double I) {
    const long double Last = static_cast<long double>(Sorted.size()) - 1;
    return Sorted[static_cast<size_t>(std::min(std::max(I, 0.0L), Last))];
  };
  const long double R = roundl(X);
  if (fabsl(X - R) <= std::max(std::min(fabsl(X), fabsl(R)) * 1e-16L, 1e-16L)) {
    return Value(R);
  }
  return static_cast<double>((static_cast<long double>(Value(floorl(X))) + Value(ceill(X))) / 2);
}

// The P-percentile of Window by sorting it: position (n + 1) / (100 / P) - 1; P <= 0 and P >= 100 read the ends.
inline double SortedPercentile(std::vector<double> Window, double P) {
  std::sort(Window.begin(), Window.end());
  if (!(P > 0)) return Window.front();
  if (P >= 100) return Window.back();
  return SortedValueAt(Window, static_cast<long double>(Window.size() + 1) / (100.0L / P) - 1);
}

}  // namespace quorvel::testhelpers

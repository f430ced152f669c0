// Small helpers shared by the filter tests: building a filter from its text
// with a sample frequency, and running it over double samples.
#pragma once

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

}  // namespace quorvel::testhelpers

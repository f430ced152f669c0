// Fuzz target for filter texts: the input is a filter chain text (filter texts
// separated by blanks). Each piece is read, written back and read again (the
// text must survive the round trip), then the chain runs over a short signal
// in two blocks with a snapshot and a restore between them, once into doubles
// and once into 16-bit samples. Filter faults are exceptions of ours and are
// expected; anything else (a crash, a sanitizer report, a broken round trip)
// is a finding.
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "recording/filters/Filter.h"
#include "recording/filters/FilterFactory.h"
#include "recording/filters/WindowFilters.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 2048;
constexpr size_t kSamples = 300;
// Windows of the mean filter may be as large as a tenth of the free memory;
// the fuzzer keeps them small so that its memory limit measures our faults.
constexpr double kMaxMeanWindow = 1e6;

std::vector<double> Signal() {
  std::vector<double> S(kSamples);
  for (size_t I = 0; I < kSamples; ++I) {
    S[I] = 100 * std::sin(0.07 * static_cast<double>(I)) + static_cast<double>((I * 37) % 11) - 5;
  }
  S[17] = 32767;
  S[18] = -32768;
  S[40] = 0;
  return S;
}

[[noreturn]] void Finding(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "finding: %s: %s\n", What, Detail.c_str());
  std::abort();
}

void CheckRoundTrip(const TCustomFilter& F) {
  const std::string Text = F.GetFilterString();
  std::unique_ptr<TCustomFilter> Again = CreateFilterFromString(Text);
  if (Again == nullptr || Again->GetFilterString() != Text) {
    Finding("filter text does not read back", Text);
  }
  (void)F.ShortDescription();
}

void RunChain(std::vector<std::unique_ptr<TCustomFilter>>& Chain, TFilterSampleType Output) {
  std::vector<double> Samples = Signal();
  std::vector<int16_t> Small(kSamples);
  for (std::unique_ptr<TCustomFilter>& F : Chain) {
    F->InputSampleType = fstDouble;
    F->SetOutputSampleType(Output);
    F->SetSampleFrequency(256);
    F->SetInputSignalPhysicalDimension("uV");
    F->SetSteadyStateStart(true);
    try {
      if (Output == fstDouble) {
        F->Process(Samples, Samples, 0, 149);
        F->SaveState();
        F->Process(Samples, Samples, 150, 229);
        F->RestoreSavedState();
        F->Process(Samples, Samples, 150, static_cast<int32_t>(kSamples) - 1);
        F->ClearState();
      } else {
        F->Process(Samples, Small, 0, static_cast<int32_t>(kSamples) - 1);
      }
      (void)F->FirstInvalidSetting();
      F->Reset();
    } catch (const Exception&) {
      // Invalid settings (ERangeError) and unstable outputs (EFilter) are reported faults.
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size > kMaxInput) {
    return 0;
  }
  const std::string Text(reinterpret_cast<const char*>(Data), Size);
  std::vector<std::unique_ptr<TCustomFilter>> Chain;
  size_t Start = 0;
  while (Start <= Text.size()) {
    size_t End = Text.find(' ', Start);
    if (End == std::string::npos) End = Text.size();
    const std::string Piece = Text.substr(Start, End - Start);
    Start = End + 1;
    std::unique_ptr<TCustomFilter> F;
    try {
      F = CreateFilterFromString(Piece);
    } catch (const EFilter&) {
      continue;  // a value that is not a number in a numeric setting
    }
    if (F == nullptr) {
      continue;
    }
    CheckRoundTrip(*F);
    if (auto* Mean = dynamic_cast<TMeanFilterQuick*>(F.get())) {
      if (!(std::fabs(Mean->GetSetting(3)) * 256 <= kMaxMeanWindow)) continue;
    }
    Chain.push_back(std::move(F));
  }
  RunChain(Chain, fstDouble);
  for (std::unique_ptr<TCustomFilter>& F : Chain) {
    std::unique_ptr<TCustomFilter> Copy = CreateFilterFromString(F->GetFilterString());
    F = std::move(Copy);
  }
  RunChain(Chain, fstSmallInt);
  return 0;
}

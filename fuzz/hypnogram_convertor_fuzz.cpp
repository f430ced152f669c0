// Fuzz target for the hypnogram convertor's stage runs. The first byte picks the epoch length (1 to 30 s) and
// how the rest is read: as raw doubles (any bit pattern, NaN and infinities included) or as signed bytes
// (small stages, most of them valid). The samples go through in blocks cut where the input says, then the last
// run is closed. Only EConvertError may come out; the events must tile the runs they came from: codes of the
// stage table, positive durations that are whole epochs, rising onsets, nothing beyond the samples given.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/Exceptions.h"
#include "recording/signals/EDFCombiSignalArray.h"
#include "viewer/analyses/core/imports/MarvekHypnogram.h"

namespace {

using namespace quorvel;

constexpr size_t kMaxInput = 4096;

[[noreturn]] void Finding(const char* What, const std::string& Detail) {
  std::fprintf(stderr, "finding: %s: %s\n", What, Detail.c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  if (Size < 2 || Size > kMaxInput) return 0;
  const int32_t Epoch = 1 + Data[0] % 30;
  const bool Raw = (Data[0] & 0x80) != 0;
  const size_t BlockSize = 1 + Data[1] % 16;
  std::vector<double> Values;
  if (Raw) {
    for (size_t Pos = 2; Pos + sizeof(double) <= Size; Pos += sizeof(double)) {
      double V = 0;
      std::memcpy(&V, Data + Pos, sizeof V);
      Values.push_back(V);
    }
  } else {
    for (size_t Pos = 2; Pos < Size; ++Pos) Values.push_back(static_cast<int8_t>(Data[Pos]) / 8.0);
  }
  TEDFCombiSignalArray Array;
  TMarvekHypnogramSignal Signal(Array);
  TDetectedEventList Events;
  Signal.SetEvents(&Events);
  Signal.Reset(Epoch);
  try {
    for (size_t Pos = 0; Pos < Values.size(); Pos += BlockSize) {
      const size_t Count = std::min(BlockSize, Values.size() - Pos);
      Signal.ConvertSamples(std::span<const double>(Values.data() + Pos, Count));
    }
    Signal.CloseRun();
  } catch (const EConvertError& E) {
    if (std::string(E.what()) != InvalidSleepStageText) Finding("unexpected message", E.what());
  } catch (const std::exception& E) {
    Finding("unexpected exception", E.what());
  }
  long double LastEnd = 0;
  for (const auto& Event : Events) {
    const int32_t Code = Event->Code();
    if (Code < 1000 || Code > 1007) Finding("code outside the stage table", std::to_string(Code));
    if (!(Event->Duration() > 0) || std::fmod(static_cast<double>(Event->Duration()), Epoch) != 0)
      Finding("duration not whole epochs", std::to_string(static_cast<double>(Event->Duration())));
    if (Event->Onset() < LastEnd) Finding("overlapping events", std::to_string(static_cast<double>(Event->Onset())));
    LastEnd = Event->End();
  }
  if (LastEnd > static_cast<long double>(Values.size()) * Epoch) Finding("events beyond the samples", "");
  return 0;
}

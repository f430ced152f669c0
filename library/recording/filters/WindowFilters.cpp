// The median, percentile and mean window filters, their window lengths,
// validity tests and state snapshots.
#include "recording/filters/WindowFilters.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

#include "foundation/NumericHelpers.h"

namespace quorvel {

namespace {
// n = max(1, round(fs * seconds)); only called with valid settings.
int32_t WindowLength(double Fs, double Seconds) {
  // The product is taken in long double before rounding: 256 Hz over 0.1 s is 25.6 and gives 26
  // values.
  return static_cast<int32_t>(std::max<int64_t>(1, RoundAwayFromZero(static_cast<long double>(Fs) * Seconds)));
}

// Tests the unrounded product, so 0.9 fails although it would round to 1. At 256 Hz, 255 s gives
// 65280 and passes, while 256 s gives 65536 and fails. A NaN fails both comparisons.
bool IsMedianWindowValid(double Fs, double Seconds) {
  const long double N = static_cast<long double>(Fs) * Seconds;
  return N >= 1 && N <= 65535;
}
}  // namespace

// Returns bytes, or 0 when neither source gives a figure. A 0 makes WindowLimit 0, and
// TMeanFilterQuick::CheckSettings then refuses every window length.
uint64_t AvailablePhysicalMemory() {
  // MemAvailable counts what can be had without swapping (free plus
  // reclaimable cache); older kernels lack it, then the free pages count.
  std::ifstream MemInfo("/proc/meminfo");
  std::string Line;
  while (std::getline(MemInfo, Line)) {
    // rfind with position 0 tests only the start of the line; the 13 below is the length of this
    // label.
    if (Line.rfind("MemAvailable:", 0) == 0) {
      std::istringstream In(Line.substr(13));
      uint64_t KiB = 0;
      if (In >> KiB) {
        return KiB * 1024;
      }
    }
  }
  const long Pages = sysconf(_SC_AVPHYS_PAGES);
  const long PageSize = sysconf(_SC_PAGESIZE);
  // sysconf reports failure as -1, which must be caught before the casts to unsigned turn it into
  // a huge size.
  if (Pages <= 0 || PageSize <= 0) {
    return 0;
  }
  return static_cast<uint64_t>(Pages) * static_cast<uint64_t>(PageSize);
}

// ---- Median and percentile ----

TMedianWindowFilter::TMedianWindowFilter(int32_t SecondsSetting) : FSecondsSetting(SecondsSetting) {
  DefineSetting(1, "SampleFrequency", "Hz");
  DefineSetting(2, "Gain", "");
}

void TMedianWindowFilter::PrepareProcess() {
  // With invalid settings the flag stays set, so the length is derived on a later call once they
  // are valid.
  if (FNeedsRecalculation && CheckSettings() == 0) {
    // On a full window this drops the oldest value now instead of at the next Add, so an unchanged
    // length alters no later output.
    FWindow.SetCapacity(WindowLength(GetSampleFrequency(), GetSetting(FSecondsSetting)));
    FNeedsRecalculation = false;
  }
}

void TMedianWindowFilter::DoReset() {
  TCustomFilter::DoReset();
  // Clear keeps the capacity, so the window length need not be derived again after a reset.
  FWindow.Clear();
}

void TMedianWindowFilter::DoSetSteadyStateStart(bool Value) {
  TCustomFilter::DoSetSteadyStateStart(Value);
  FWindow.Clear();
}

// The steady-state value is not used to fill the window: it starts empty, and the first output is
// the gain times the first input.
void TMedianWindowFilter::InitSteadyState(long double /*X*/) { FWindow.Clear(); }

void TMedianWindowFilter::RestoreState(const TCustomFilterState& State) {
  const auto* S = dynamic_cast<const TMedianFilterState*>(&State);
  // Checked before the window is touched, so a snapshot of the wrong kind leaves the filter as it
  // was.
  if (S == nullptr) {
    throw EProgram("Filter state of another kind of filter");
  }
  // The window length comes from the settings: a snapshot taken before it was
  // derived must not bring back another one.
  const int32_t Capacity = FWindow.Capacity();
  FWindow.Assign(S->Window);
  // Assign has also taken over the snapshot's capacity. Putting back a shorter one drops the
  // oldest values: ten values restored into a window of 4 leave the newest three, and the next Add
  // makes four. A longer one keeps them all.
  if (FWindow.Capacity() != Capacity) {
    FWindow.SetCapacity(Capacity);
  }
}

TMedianFilter::TMedianFilter() : TMedianWindowFilter(3) {
  SetSettingCount(3);
  DefineSetting(0, "Median Filter", "");
  DefineSetting(3, "Seconds to look back", "s");
}

int32_t TMedianFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  return IsMedianWindowValid(GetSampleFrequency(), GetSetting(3)) ? 0 : 3;
}

std::unique_ptr<TCustomFilterState> TMedianFilter::CreateState() const {
  auto State = std::make_unique<TMedianFilterState>();
  // Assign adds the values again in arrival order, so the snapshot has its own items and later
  // samples do not change it.
  State->Window.Assign(FWindow);
  return State;
}

void TMedianFilter::FilterBlock(const double* In, long double* Out, size_t N) {
  const long double G = GetSetting(2);
  for (size_t I = 0; I < N; ++I) {
    // Add must come before Median, which raises on an empty window. Until the window is full the
    // median covers the values so far: inputs 5, 1, 3 at gain 1 give 5, 3, 3.
    FWindow.Add(In[I]);
    Out[I] = G * FWindow.Median();
  }
}

TPercentillianFilter::TPercentillianFilter() : TMedianWindowFilter(4) {
  SetSettingCount(4);
  DefineSetting(0, "Percentillian", "");
  DefineSetting(3, "Like median 50%, but now", "%");
  DefineSetting(4, "Seconds to look back", "s");
}

int32_t TPercentillianFilter::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  const double P = GetSetting(3);
  // Both ends are allowed here; FilterBlock reads them as the smallest and the largest value.
  if (!(P >= 0 && P <= 100)) return 3;
  return IsMedianWindowValid(GetSampleFrequency(), GetSetting(4)) ? 0 : 4;
}

std::unique_ptr<TCustomFilterState> TPercentillianFilter::CreateState() const {
  auto State = std::make_unique<TPercentillianFilterState>();
  State->Window.Assign(FWindow);
  return State;
}

void TPercentillianFilter::FilterBlock(const double* In, long double* Out, size_t N) {
  const long double G = GetSetting(2);
  const double P = GetSetting(3);
  // PercentilePosition divides by P and holds only between 0 and 100, so the ends take the slower
  // Percentile call, which handles them itself.
  if (!(P > 0) || P >= 100) {
    for (size_t I = 0; I < N; ++I) {
      FWindow.Add(In[I]);
      Out[I] = G * FWindow.Percentile(P);
    }
    return;
  }
  // The position depends only on the count, which stays put once the window is full.
  int32_t PositionCount = 0;
  TCustomMedianList::TPosition Position;
  for (size_t I = 0; I < N; ++I) {
    FWindow.Add(In[I]);
    // The count is at least 1 after Add, so the initial 0 forces a position for the first sample
    // of every block. For example, 4 values at 50% give 5 / 2 - 1 = 1.5, the mean of entries 1 and
    // 2.
    if (FWindow.Count() != PositionCount) {
      PositionCount = FWindow.Count();
      Position = TCustomMedianList::PercentilePosition(PositionCount, P);
    }
    Out[I] = G * FWindow.ValueAt(Position);
  }
}

// ---- Mean ----

TMeanFilterQuick::TMeanFilterQuick() {
  SetSettingCount(3);
  DefineSetting(0, "Mean", "");
  DefineSetting(1, "SampleFrequency", "Hz");
  DefineSetting(2, "Gain", "");
  DefineSetting(3, "Seconds to look back", "s");
}

long double TMeanFilterQuick::WindowLimit(long double Fs, uint64_t AvailableBytes) {
  const long double V = static_cast<long double>(AvailableBytes);
  // The limit is a fifth of V / 16 when memory is plentiful, but at least 900 s of samples, and in
  // no case above V / 16. At 256 Hz, 8 GiB allows 107374182 values. With 1,600,000 bytes the
  // 230400 samples of 900 s exceed V / 16, so the limit is 100000.
  return std::min(floorl(V / 16), std::max(ceill(900 * Fs), floorl(V / 80)));
}

int32_t TMeanFilterQuick::CheckSettings() const {
  if (int32_t R = TCustomFilter::CheckSettings()) return R;
  const long double Fs = GetSampleFrequency();
  const long double N = Fs * GetSetting(3);
  // The ring positions are 32-bit, whatever the memory would allow.
  const long double Limit = std::min<long double>(WindowLimit(Fs, AvailablePhysicalMemory()), 2147483647.0L);
  return (N >= 1 && N <= Limit) ? 0 : 3;
}

void TMeanFilterQuick::PrepareProcess() {
  if (FNeedsRecalculation && CheckSettings() == 0) {
    const auto N = static_cast<size_t>(WindowLength(GetSampleFrequency(), GetSetting(3)));
    // A change that leaves the length alone, such as a new gain, keeps the window. Otherwise both
    // positions return to 0, which marks the ring as empty, so values left in it are not read.
    if (N != FBuffer.size()) {
      FBuffer.resize(N, 0.0);
      FReadPos = 0;
      FWritePos = 0;
    }
    FNeedsRecalculation = false;
  }
  if (FBuffer.empty()) {
    FBuffer.resize(1, 0.0);  // never derived from valid settings: a window of one value
  }
}

// Sums the whole window afresh for each sample. This costs time in proportion to the window, but
// rounding errors do not build up and a NaN stops counting once it leaves the window.
void TMeanFilterQuick::FilterBlock(const double* In, long double* Out, size_t N) {
  const long double G = GetSetting(2);
  const auto Size = static_cast<int32_t>(FBuffer.size());
  double* Ring = FBuffer.data();
  int32_t WritePos = FWritePos, ReadPos = FReadPos;
  for (size_t I = 0; I < N; ++I) {
    Ring[WritePos] = In[I];
    WritePos = WritePos + 1 == Size ? 0 : WritePos + 1;
    // The write has caught up with the oldest value, so the read position moves on and that value
    // leaves the window.
    if (WritePos == ReadPos) {
      ReadPos = ReadPos + 1 == Size ? 0 : ReadPos + 1;
    }
    // The window in order from ReadPos: up to the end of the ring, then from its start.
    int32_t Count = WritePos - ReadPos;
    if (Count <= 0) {
      Count += Size;  // wrapped, or a ring of one value
    }
    // With Size 4, ReadPos 3 and WritePos 1, Count is -2 + 4 = 2 and FirstPart is 1: the sum takes
    // Ring[3], then Ring[0].
    const int32_t FirstPart = std::min(Count, Size - ReadPos);
    long double Sum = 0;
    for (int32_t K = 0; K < FirstPart; ++K) Sum += Ring[ReadPos + K];
    for (int32_t K = 0; K < Count - FirstPart; ++K) Sum += Ring[K];
    Out[I] = G * (Sum / Count);
  }
  // The loop works on local copies, so the positions must be stored for the next block to continue
  // from here.
  FWritePos = WritePos;
  FReadPos = ReadPos;
}

std::unique_ptr<TCustomFilterState> TMeanFilterQuick::CreateState() const {
  auto State = std::make_unique<TMeanFilterQuickState>();
  State->Buffer = FBuffer;
  State->WritePos = FWritePos;
  State->ReadPos = FReadPos;
  return State;
}

void TMeanFilterQuick::RestoreState(const TCustomFilterState& State) {
  const auto* S = dynamic_cast<const TMeanFilterQuickState*>(&State);
  if (S == nullptr) {
    throw EProgram("Filter state of another kind of filter");
  }
  const auto Size = static_cast<int32_t>(S->Buffer.size());
  // Positions are checked against the ring because FilterBlock indexes with them unchecked. The
  // lower bound of 1 on the size lets position 0 pass for a snapshot taken while the ring was
  // still empty.
  if (S->Buffer.size() == FBuffer.size() && S->WritePos >= 0 && S->WritePos < std::max(Size, 1) && S->ReadPos >= 0 &&
      S->ReadPos < std::max(Size, 1)) {
    FBuffer = S->Buffer;
    FWritePos = S->WritePos;
    FReadPos = S->ReadPos;
  } else {
    // A snapshot of a window of another length: an empty window.
    FReadPos = 0;
    FWritePos = 0;
  }
}

void TMeanFilterQuick::DoReset() {
  TCustomFilter::DoReset();
  // Equal positions mean an empty window before the next write. The old values stay in the ring,
  // but the next sample overwrites the slot at WritePos and is then the only one counted.
  FReadPos = FWritePos;
}

void TMeanFilterQuick::DoSetSteadyStateStart(bool Value) {
  TCustomFilter::DoSetSteadyStateStart(Value);
  FReadPos = FWritePos;
}

void TMeanFilterQuick::InitSteadyState(long double /*X*/) { FReadPos = FWritePos; }

}  // namespace quorvel

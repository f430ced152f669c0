// The data-record scans of the checker: samples outside the digital range of their
// signal, and runs of samples at the digital limits (clipping). Both walk every record
// once, stop between records when the check is aborted, and report nothing unless they
// saw every record.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "foundation/NumericHelpers.h"
#include "recording/checker/EDFFileChecker.h"

namespace quorvel {

namespace {

// Where a signal's samples lie in a record and the range the scans hold them against.
struct TScanSignal {
  size_t Offset = 0;
  size_t Count = 0;
  int16_t Lo = 0;
  int16_t Hi = 0;
};

// The number of samples outside Lo..Hi. Kept in this simple form so that the compiler
// vectorises it.
int64_t CountOutside(const int16_t* Samples, size_t Count, int16_t Lo, int16_t Hi) {
  int64_t N = 0;
  for (size_t K = 0; K < Count; ++K) N += (Samples[K] < Lo) | (Samples[K] > Hi);
  return N;
}

// Whether any sample equals Lo or Hi (vectorised like CountOutside).
bool AnyAtLimit(const int16_t* Samples, size_t Count, int16_t Lo, int16_t Hi) {
  int Hit = 0;
  for (size_t K = 0; K < Count; ++K) Hit |= (Samples[K] == Lo) | (Samples[K] == Hi);
  return Hit != 0;
}

}  // namespace

void TCustomEDFFileChecker::ScanRange(int32_t Index, int32_t& Lo, int32_t& Hi) {
  const TCustomEDFSignalInfo& Signal = File().SignalInfo(Index);
  Lo = std::min<int32_t>(Signal.DigitalMinimum(), Signal.DigitalMaximum());
  Hi = std::max<int32_t>(Signal.DigitalMinimum(), Signal.DigitalMaximum());
}

bool TCustomEDFFileChecker::ReadRecordForScan(int32_t Record, TDynSmallIntArray& Buffer) {
  // The raw record transfer: a scan reads samples only, and a record read this way never
  // touches the file's annotation list.
  if (File().ReadRecord(Record, Buffer)) return true;
  FErrors.Add("Error reading signal data from the file.", CheckCodeReadError);
  return false;
}

void TCustomEDFFileChecker::CheckSignalRanges() {
  DoProgress(0, std::string("Checking signal ranges"));
  TCustomBaseEDFFile& F = File();
  const int32_t SignalCount = F.SignalCount();
  std::vector<TScanSignal> Signals(static_cast<size_t>(SignalCount));
  for (int32_t I = 0; I < SignalCount; ++I) {
    int32_t Lo = 0, Hi = 0;
    ScanRange(I, Lo, Hi);
    const TCustomEDFSignalInfo& Signal = F.SignalInfo(I);
    Signals[static_cast<size_t>(I)] = {static_cast<size_t>(Signal.RecordOffset()),
                                       static_cast<size_t>(Signal.SamplesPerRecord()), static_cast<int16_t>(Lo),
                                       static_cast<int16_t>(Hi)};
  }
  std::vector<int64_t> Outside(Signals.size(), 0);
  TDynSmallIntArray Buffer = F.NewRecordBuffer();
  const int32_t Records = F.FileInfo().NumberOfRecords();
  for (int32_t R = 0; R < Records; ++R) {
    if (Aborted()) return;
    RecordProgress(R, Records);
    if (!ReadRecordForScan(R, Buffer)) return;
    for (size_t I = 0; I < Signals.size(); ++I) {
      const TScanSignal& S = Signals[I];
      Outside[I] += CountOutside(Buffer.data() + S.Offset, S.Count, S.Lo, S.Hi);
    }
  }
  for (int32_t I = 0; I < SignalCount; ++I) {
    if (Outside[static_cast<size_t>(I)] <= 0) continue;
    AddFmt("Signal %d (%s): %d samples are not inside the specified digital min/max range.",
           {I + 1, F.SignalInfo(I).Label(), Outside[static_cast<size_t>(I)]},
           CheckSignalCode(I) + CheckSignalOutsideRange);
  }
}

void TCustomEDFFileChecker::CheckClipping() {
  DoProgress(0, std::string("Checking for clipped signals"));
  TCustomBaseEDFFile& F = File();
  const int32_t SignalCount = F.SignalCount();
  std::vector<TScanSignal> Signals(static_cast<size_t>(SignalCount));
  for (int32_t I = 0; I < SignalCount; ++I) {
    int32_t Lo = 0, Hi = 0;
    ScanRange(I, Lo, Hi);
    const TCustomEDFSignalInfo& Signal = F.SignalInfo(I);
    Signals[static_cast<size_t>(I)] = {static_cast<size_t>(Signal.RecordOffset()),
                                       static_cast<size_t>(Signal.SamplesPerRecord()), static_cast<int16_t>(Lo),
                                       static_cast<int16_t>(Hi)};
  }
  // Run: the length of the current run at a limit, negative at the low one. A run that
  // ends inside the range counts as one sample; a run that turns to the other limit, or
  // lasts to the end of the recording, counts whole.
  std::vector<int64_t> Run(Signals.size(), 0);
  std::vector<int64_t> Total(Signals.size(), 0);
  TDynSmallIntArray Buffer = F.NewRecordBuffer();
  const int32_t Records = F.FileInfo().NumberOfRecords();
  for (int32_t R = 0; R < Records; ++R) {
    if (Aborted()) return;
    RecordProgress(R, Records);
    if (!ReadRecordForScan(R, Buffer)) return;
    for (size_t I = 0; I < Signals.size(); ++I) {
      const TScanSignal& S = Signals[I];
      const int16_t* Samples = Buffer.data() + S.Offset;
      int64_t SignalRun = Run[I];
      int64_t SignalTotal = Total[I];
      // Most blocks never touch a limit: one pass that the compiler vectorises finds them,
      // and such a block only ends a run that the previous record left open.
      if (!AnyAtLimit(Samples, S.Count, S.Lo, S.Hi)) {
        if (S.Count > 0 && SignalRun != 0) {
          ++SignalTotal;
          Run[I] = 0;
          Total[I] = SignalTotal;
        }
        continue;
      }
      for (size_t K = 0; K < S.Count; ++K) {
        const int16_t V = Samples[K];
        if (V != S.Lo && V != S.Hi) {
          if (SignalRun != 0) ++SignalTotal;
          SignalRun = 0;
          continue;
        }
        const int64_t E = V == S.Lo ? -1 : 1;
        if (SignalRun == 0) {
          SignalRun = E;
        } else if ((SignalRun < 0) == (E < 0)) {
          SignalRun += E;
        } else {
          SignalTotal += std::llabs(SignalRun);
          SignalRun = E;
        }
      }
      Run[I] = SignalRun;
      Total[I] = SignalTotal;
    }
  }
  for (size_t I = 0; I < Signals.size(); ++I) Total[I] += std::llabs(Run[I]);
  for (int32_t I = 0; I < SignalCount; ++I) {
    const int64_t Clipped = Total[static_cast<size_t>(I)];
    if (Clipped <= 0) continue;
    const long double Samples = static_cast<long double>(Signals[static_cast<size_t>(I)].Count) * Records;
    const long double Percent = RoundToDecimals(static_cast<long double>(Clipped) / Samples * 100, 2);
    AddFmt("Signal %d (%s): %d samples (%g%s) seem to be clipped against the digital range",
           {I + 1, F.SignalInfo(I).Label(), Clipped, Percent, "%"}, CheckSignalCode(I) + CheckSignalClipped);
  }
}

}  // namespace quorvel

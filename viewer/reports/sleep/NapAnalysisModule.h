// The nap module for daytime nap tests (multiple sleep latency tests and the like): it finds every nap of the
// annotation file ("Nap starts" to "Nap ends"), measures the latency from the nap start to each sleep stage,
// collects the patient's reports on sleep and dreams, offers the naps as the report table "NapAnalysis" and
// writes the average sleep-onset latencies into category "PSG_Nap". It looks at the whole file whatever period
// it is given, and keeps the naps it found over reruns without adding them twice.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/DateTime.h"
#include "viewer/reports/sleep/CustomHypnogramModule.h"

namespace quorvel {

// One nap. Times in seconds; latencies NaN when the stage does not occur in the nap.
class TNapInfo : public TObject {
 public:
  // From nap start to nap end, after both were put on the epoch grid.
  long double NapDuration = 0;
  // From the nap start to the first annotation of stage 1 (or N1), 2 (N2), 3 (N3), 4 and R in the nap.
  long double Latency1, Latency2, Latency3, Latency4, LatencyREM;
  // "Y", "N" or "-"; blank until the nap is analysed.
  char PatientReportsDream = ' ';
  char PatientReportsSleep = ' ';
  TDateTime NapEnd = 0;
  // The smallest of the five latencies; NaN when all are NaN.
  long double MinLatency;
  TDateTime NapStart = 0;

  TNapInfo();
};

class TNapAnalysisModule : public TCustomHypnogramModule {
 public:
  // Table "NapAnalysis"; the iterator takes the nap annotations.
  explicit TNapAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // Walks the naps of the whole file and analyses each (see AnalyseNap); the averages and the row count follow.
  // False when a nap could not be analysed (the walk stops there; the naps found before remain).
  bool Execute() override;
  // The base's, and the naps are dropped.
  void ClearResults() override;
  // ClearResults, then the base's; the module's own walk keeps taking the nap annotations.
  void SetSleepScoreSet(uint8_t ScoreSet) override;
  // The value of the data set's current row: date-times and durations as numbers, latencies of at least 0
  // (the integer -1 for none), the report characters as one-character texts.
  void GetValue(const std::string& Column, TVariant& Value) override;
  // The base's, then "20090403_PSGNap_AvgSleepOnset" and "20090403_PSGNap_AvgMSLTSleepOnset".
  bool WriteXML() override;

  int32_t NapCount() const { return static_cast<int32_t>(FNaps.size()); }
  const TNapInfo& Naps(int32_t Index) const { return *FNaps.at(static_cast<size_t>(Index)); }
  long double AvgMSLTSleepOnset() const { return FAvgMSLTSleepOnset; }
  long double AvgSleepOnset() const { return FAvgSleepOnset; }

 protected:
  // Measures the nap from Start to End (seconds from the file start, put on the grid of the epoch) and adds it
  // unless the same nap is there already. False when the epoch grid cannot be had.
  bool AnalyseNap(long double Start, long double End);
  void ComputeAverages();

 private:
  std::vector<std::unique_ptr<TNapInfo>> FNaps;
  long double FAvgMSLTSleepOnset;
  long double FAvgSleepOnset;
};

}  // namespace quorvel

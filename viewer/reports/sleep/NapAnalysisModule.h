// The nap module for daytime nap tests (multiple sleep latency tests and the like): it finds every nap of the
// annotation file ("Nap starts" to "Nap ends"), measures the latency from the nap start to each sleep stage,
// collects the patient's reports on sleep and dreams, offers the naps as the report table "NapAnalysis" and
// writes the average sleep-onset latencies into category "PSG_Nap". It looks at the whole file whatever period
// it is given, and keeps the naps it found over reruns without adding them twice. A nap's epochs are the report's
// epochs (the hypnogram module's reading of the stages, or the module's own without one).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/DateTime.h"
#include "viewer/reports/sleep/CustomHypnogramModule.h"

namespace quorvel {

// One nap. Times in seconds; latencies NaN when the stage does not occur in the nap.
class TNapInfo : public TObject {
 public:
  // From nap start to nap end, after both were put on the epoch grid.
  long double NapDuration = 0;
  // From the nap start to the first epoch of stage 1 (or N1), 2 (N2), 3 (N3), 4 and R in the nap (0 for a stage
  // that began before the nap).
  long double Latency1, Latency2, Latency3, Latency4, LatencyREM;
  // "Y", "N" or "-"; blank until the nap is analysed.
  char PatientReportsDream = ' ';
  char PatientReportsSleep = ' ';
  TDateTime NapEnd = 0;
  // The smallest of the five latencies, the latency to the first epoch of any sleep stage; NaN when all are NaN.
  long double MinLatency;
  TDateTime NapStart = 0;

  TNapInfo();
};

class TNapAnalysisModule : public TCustomHypnogramModule {
 public:
  std::string PartName() const override { return "The naps"; }
  // Table "NapAnalysis" (the nap, its latencies and reports, and "SleepLatency", the latency to the first epoch of any
  // sleep stage); the iterator takes the nap annotations in any letter case.
  explicit TNapAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // Walks the naps of the whole file and analyses each (see AnalyseNap); the averages and the row count follow.
  // False when a nap could not be analysed (the walk stops there; the naps found before remain).
  bool Execute() override;
  // The base's, and the naps are dropped.
  void ClearResults() override;
  // ClearResults, then the base's; the module's own walk keeps taking the nap annotations.
  void SetSleepScoreSet(uint8_t ScoreSet) override;
  // The value of the data set's current row: date-times and durations as numbers, latencies (the integer -1 for
  // none), the report characters as one-character texts.
  void GetValue(const std::string& Column, TVariant& Value) override;
  // The base's, then "20090403_PSGNap_AvgSleepOnset" and "20090403_PSGNap_AvgMSLTSleepOnset".
  bool WriteXML() override;

  int32_t NapCount() const { return static_cast<int32_t>(FNaps.size()); }
  const TNapInfo& Naps(int32_t Index) const { return *FNaps.at(static_cast<size_t>(Index)); }
  long double AvgMSLTSleepOnset() const { return FAvgMSLTSleepOnset; }
  long double AvgSleepOnset() const { return FAvgSleepOnset; }

 protected:
  // Measures the nap from Start to End (seconds from the file start, put on the report's epochs) and adds it
  // unless the same nap is there already. False when the stages were refused.
  bool AnalyseNap(long double Start, long double End);
  void ComputeAverages();

 private:
  std::vector<std::unique_ptr<TNapInfo>> FNaps;
  // The epochs of the present run (the hypnogram module's or the module's own); nullptr when refused.
  const TSleepStageEpochs* FStages = nullptr;
  long double FAvgMSLTSleepOnset;
  long double FAvgSleepOnset;
};

}  // namespace quorvel

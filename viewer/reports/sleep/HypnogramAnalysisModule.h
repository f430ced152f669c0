// The hypnogram module: the sleep-stage annotations of the report period become a grid of epochs, one stage
// per epoch, from which it computes time in bed (TIB), total sleep time (TST), total sleep period (TSP), sleep
// onset latency (SOLAT), REM latency (REMLAT), wake after sleep onset (WASO), the epochs per stage and the stage
// shifts, and writes them into category "PSG_Hypnogram". The sleep report generator runs it first in every
// period; its grid then becomes the period of the other modules. Times are whole seconds.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/reports/sleep/CustomHypnogramModule.h"

namespace quorvel {

class TCustomHypnogramAnalysisModule : public TCustomHypnogramModule {
 public:
  // Takes every sleep-stage text.
  explicit TCustomHypnogramAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  // The period (base), the stages (read in period 0 of a report run, ReadStageEpochs), the grid, the epochs, the
  // counts and the sleep times; false when the grid or the epochs cannot be had: with the reason in ErrorText, or
  // without one when the annotation file holds no stage annotation.
  bool Execute() override;
  void ClearResults() override;
  // The answers of category "PSG_Hypnogram", also after a failed Execute (then the reset values).
  bool WriteXML() override;
  bool GetParameterDescriptions(TNameValueLines& Lines) override;

  virtual void CalculateSleepTimes() = 0;
  // Whether epoch Index ends the sleep period / counts as sleep onset.
  virtual bool IsTSPStage(int32_t Index) = 0;
  virtual bool IsSleepOnsetStage(int32_t Index) = 0;

  int32_t SleepOnsetSeconds() const { return FSleepOnsetSeconds; }
  // One stage character per epoch of the grid: Epochs()[I] is the stage of the epoch that starts at GridStart + I x
  // Epoch.
  const std::string& Epochs() const { return FEpochs; }
  int32_t TSPEndSeconds() const { return FTSPEndSeconds; }
  // Seconds; -1 for none.
  int32_t REMLAT() const { return FREMLAT; }
  int32_t WASO() const { return FWASO; }

 protected:
  // Fills Epochs from the stages read (StageEpochs) over the grid; false with a reason for a grid of more epochs
  // than an array holds.
  bool BuildEpochs();
  void CountStages();
  // The stage of epoch Index is one of Stages.
  bool EpochIn(int32_t Index, const char* Stages) const;

  int32_t FSleepOnsetSeconds = 0;
  std::string FEpochs;
  int32_t FTSPEndSeconds = 0;
  int32_t FREMLAT = -1;
  int32_t FWASO = -1;
};

class THypnogramAnalysisModule : public TCustomHypnogramAnalysisModule {
 public:
  // Neither sleep onset nor the sleep period counts stage 1.
  explicit THypnogramAnalysisModule(TCustomEDFplusAnalysisModuleList* ModuleList);

  void CalculateSleepTimes() override;
  // Stages 2, 3, 4, R, and 1 when its switch says so.
  bool IsTSPStage(int32_t Index) override;
  bool IsSleepOnsetStage(int32_t Index) override;
  // The descriptions of SO, TSP and TST follow the switches and the scoring mode.
  bool GetParameterDescriptions(TNameValueLines& Lines) override;
};

// The hypnogram module of the report.
class THypnogramModule : public THypnogramAnalysisModule {
 public:
  using THypnogramAnalysisModule::THypnogramAnalysisModule;
};

}  // namespace quorvel

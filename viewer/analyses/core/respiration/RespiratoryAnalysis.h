// The respiratory analysis: apneas (obstructive, central, mixed or unclassified) and hypopneas from one
// airflow signal, up to two effort belts and an optional SaO2 signal. The detectors deliver raw candidates
// and desaturations; a fixed chain of steps merges, filters and classifies them.
#pragma once

#include <cstdint>
#include <string>

#include "viewer/analyses/core/framework/SignalAnalysis.h"

namespace quorvel {

// The kinds of input.
enum TRespiratorySignalKind : int32_t { rskFlow = 0, rskEffort = 1, rskSaO2 = 2 };

// The filter texts of flow and effort signals: with a 50-Hz notch from 100 Hz on.
inline constexpr const char* RespiratoryFilterText = "BP(1/0.3/1)";
inline constexpr const char* RespiratoryNotchFilterText = "BP(1/0.3/1) NOTCH(1/50/1)";

class TRespiratoryAnalysis : public TCustomEDFSignalAnalysis {
 public:
  // Lead-in 100 s (the band-pass and notch filters settle), events sorted.
  TRespiratoryAnalysis();

  // ---- Virtual operations ----
  // "%d:(%d)" of the file and signal, through AddSignalOfKind.
  virtual int32_t AddFileSignalOfKind(int32_t FileIndex, int32_t SignalIndex, int32_t Kind);
  // An input of the kind's class; ESignalAnalysis "Implementation error" for another kind.
  virtual int32_t AddSignalOfKind(const std::string& Expression, int32_t Kind);

  // Inputs are added by kind only: ESignalAnalysis "Implementation error".
  int32_t AddSignal(const std::string& Expression, const std::string& Label, const std::string& FilterText) override;
  // The base step without a filter, then the input's own filter text (flow and effort) or SaO2 parameters.
  int32_t AddInputSignal(const TEDFAnalysisInputSignalClass& Class, const std::string& Expression,
                         const std::string& Label, const std::string& FilterText) override;
  bool Initialise() override;
  // The histogram of every SaO2 input, then the post-processing chain, then the sort.
  bool PostProcessEvents() override;

  double SaO2ValidMaximum() const { return FSaO2ValidMaximum; }
  double SaO2ValidMinimum() const { return FSaO2ValidMinimum; }
  double DesaturationDurationMin() const { return FDesaturationDurationMin; }
  double DesaturationThreshold() const { return FDesaturationThreshold; }
  void SetSaO2ValidMaximum(double Value);
  void SetSaO2ValidMinimum(double Value);
  void SetDesaturationDurationMin(double Seconds);
  void SetDesaturationThreshold(double Percent);
  bool HasEffortInput() const { return FHasEffortInput; }

 private:
  void ApplySaO2Parameters();

  double FSaO2ValidMaximum = 101;
  double FSaO2ValidMinimum = 60;
  double FDesaturationDurationMin = 1;
  double FDesaturationThreshold = 4;
  bool FHasEffortInput = false;
};

}  // namespace quorvel

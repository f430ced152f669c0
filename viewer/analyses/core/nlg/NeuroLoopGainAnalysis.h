// The neuro loop gain (microcontinuity) analysis: one sampled EEG signal becomes a 14-signal EDF file of
// per-second traces. SU and SS come from two filters on an under-sampled copy of the signal; the baseline piB
// from matching a template against the histogram of SS - SU; then artifact traces, forward and backward
// smoothing with jump restarts, microcontinuity events and the gain. Every pass after the first works record
// by record on the output file, so a whole night never sits in memory.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "foundation/ErrorMessage.h"
#include "foundation/Exceptions.h"
#include "foundation/FileOperations.h"
#include "foundation/FileWriter.h"
#include "foundation/HPDateTime.h"
#include "recording/signals/EDFCombiSignalArray.h"

namespace quorvel {

class TCustomEDFFilesList;
class TEDFFile;

// Raised by the parameter setters for values they refuse.
QUORVEL_DECLARE_EXCEPTION(EMicroContinuity, Exception);

// Error codes of the analysis (0: a message without a code).
inline constexpr int32_t MCErrorNotSampled = 1001;
inline constexpr int32_t MCErrorOutputExists = 1002;
inline constexpr int32_t MCErrorUnderSampler = 1100;
inline constexpr int32_t MCErrorSampleFrequency = 1101;
inline constexpr int32_t MCErrorLP = 1102;
inline constexpr int32_t MCErrorHP = 1103;
inline constexpr int32_t MCErrorF0 = 1104;
inline constexpr int32_t MCErrorB0 = 1105;
inline constexpr int32_t MCErrorFc = 1106;
inline constexpr int32_t MCErrorRate = 1107;

inline constexpr const char* MCCanceledText = "Canceled by user";

// The jump tracker of the smoothing passes.
class TMCJump {
 public:
  uint8_t NoPeak = 1;  // no jump peak found since the last reset
  double PeakValue = 0;
  int32_t PeakIndex = 0;  // global output sample index
};

// What the histogram window shows of one piB detection.
class THistogramInfo {
 public:
  double B0 = 0;
  double F0 = 0;
  double Fc = 0;
  std::string FileName;
  int32_t IIRunderSampler = 0;
  int32_t TemplatePeak = 0;
  int32_t PiBIndex = 0;
  double SmootherRate = 0;
  std::string SignalLabel;
  std::vector<int32_t> Histogram;
  std::vector<double> Match;
  int32_t FirstIndex = -2000;
  std::vector<double> Smoothed;
};

class TCustomMCAnalysis;

// A list of handlers with ids to unsubscribe by.
template <class... TArgs>
class TMCHandlerList {
 public:
  using THandler = std::function<void(TArgs...)>;
  int32_t Add(THandler Handler) {
    FHandlers.push_back({++FLastId, std::move(Handler)});
    return FLastId;
  }
  void Remove(int32_t Id) {
    std::erase_if(FHandlers, [Id](const auto& H) { return H.first == Id; });
  }
  void Call(TArgs... Args) const {
    const auto Copy = FHandlers;
    for (const auto& H : Copy) H.second(Args...);
  }
  bool Empty() const { return FHandlers.empty(); }

 private:
  std::vector<std::pair<int32_t, THandler>> FHandlers;
  int32_t FLastId = 0;
};

using TMCNotifyList = TMCHandlerList<TCustomMCAnalysis&>;
using TMCProgressList = TMCHandlerList<const std::string&, double>;
using TMCHistogramEvent = std::function<void(TCustomMCAnalysis&, const THistogramInfo&)>;

// The parameters, their checks, the choice of the computation frequency and the output file.
class TCustomMCAnalysis {
 public:
  TCustomMCAnalysis();
  virtual ~TCustomMCAnalysis();
  TCustomMCAnalysis(const TCustomMCAnalysis&) = delete;
  TCustomMCAnalysis& operator=(const TCustomMCAnalysis&) = delete;

  virtual bool Execute() = 0;
  virtual void ChooseComputationFrequency();
  virtual bool CheckParameters();
  virtual void Clear();
  virtual std::string GetSignalDimension() const;

  // ---- Parameters ----
  double F0() const { return FF0; }
  double B0() const { return FB0; }
  double Fc() const { return FFc; }
  double LP() const { return FLP; }
  double HP() const { return FHP; }
  double SmoothRate() const { return FSmoothRate; }
  int32_t IIRunderSampler() const { return FIIRunderSampler; }
  const std::string& DUEFilterName() const { return FDUEFilterName; }
  int32_t XPiBplus() const { return FXPiBplus; }
  int32_t XPiBminus() const { return FXPiBminus; }
  int32_t XPiBzero() const { return FXPiBzero; }
  int32_t SamplesPerRecord() const { return FSamplesPerRecord; }
  int32_t OutputSignalCount() const { return FOutputSignalCount; }
  const std::string& OutputFileName() const { return FOutputFileName; }
  bool Overwrite() const { return FOverwrite; }
  const std::string& PatientId() const { return FPatientId; }
  const std::string& DimensionOverride() const { return FDimensionOverride; }
  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  const std::string& SignalDefinition() const { return FSignalDefinition; }

  void SetF0(double Value);
  void SetB0(double Value);
  void SetFc(double Value);
  void SetLP(double Value);
  void SetHP(double Value);
  void SetSmoothRate(double Value);
  void SetIIRunderSampler(int32_t Value);
  void SetDUEFilterName(const std::string& Value);
  void SetXPiBplus(int32_t Value);
  void SetXPiBminus(int32_t Value);
  void SetXPiBzero(int32_t Value);
  void SetSamplesPerRecord(int32_t Value);
  void SetOutputSignalCount(int32_t Value);
  void SetOutputFileName(const std::string& Value) { FOutputFileName = Value; }
  void SetOverwrite(bool Value) { FOverwrite = Value; }
  // Files the output may not replace besides the open recordings, each with why (the program's own files).
  void SetProtectedFiles(TProtectedFiles Files) { FProtectedFiles = std::move(Files); }
  void SetPatientId(const std::string& Value) { FPatientId = Value; }
  void SetDimensionOverride(const std::string& Value) { FDimensionOverride = Value; }
  void SetFilesList(TCustomEDFFilesList* List);
  void SetSignalDefinition(const std::string& Definition);

  // Start offset of signal Index inside a data record.
  int32_t SignalOffset(int32_t Index) const { return Index * FSamplesPerRecord; }

  // ---- Operations ----
  void BeginUpdate() { ++FUpdateCount; }
  void EndUpdate();
  // 0 custom (all empty), 1 slow waves, 2 and 3 bandwidth only, 4 spindles.
  void ApplyPreset(int32_t Kind);
  // Clears the errors and checks the parameters while they are unchecked; remembers a success.
  bool IsValid();
  bool Run(const IHPDateTime& Start = nullptr, const IHPDateTime& End = nullptr);
  void Cancel() { FCancel = true; }
  bool Canceled() const { return FCancel; }
  bool Checked() const { return FChecked; }

  // The input signal, nullptr when none is selected.
  TEDFSamplesCombiSignal* InputSignal() const;
  // The sample frequency of the input signal (0 without one).
  double SampleFrequency() const;
  // fs / N once N is known, else 0.
  double ComputeFrequency() const;
  const IHPDateTime& AnalysisStart() const { return FStart; }

  TErrorMessage Errors;
  TMCNotifyList OnChange;
  TMCProgressList OnProgress;
  TMCHistogramEvent OnHistogram;

 protected:
  void Changed();
  void Progress(const std::string& Text, double Percent);
  // Dispatches window messages unless the process is a console process.
  static void Pump();
  // Creates the output file under a temporary name beside OutputFileName (nothing on 1002).
  bool CreateOutputFile();
  // Closes the output file; moves it over OutputFileName when Keep, else removes it.
  bool FinishOutputFile(bool Keep);
  // Why a write into the output file failed (TOutputFile::WriteError); empty while none did.
  std::string OutputWriteError() const { return FWriter ? FWriter->WriteError() : std::string(); }
  TEDFFile* OutputFile() const { return FOutput.get(); }
  TEDFCombiSignalArray& CombiArray() { return FCombiArray; }

  IHPDateTime FStart;
  IHPDateTime FEnd;
  std::string FProgressText;

 private:
  void ParameterChanged();
  void RebuildInput();

  double FF0 = 0, FB0 = 0, FFc = 0, FLP = 0, FHP = 0, FSmoothRate = 0;
  int32_t FIIRunderSampler = 0;
  double FComputeFrequency = 0;
  std::string FDUEFilterName = "DUE";
  int32_t FXPiBplus = 9, FXPiBminus = -9, FXPiBzero = 10;
  int32_t FSamplesPerRecord = 1800, FOutputSignalCount = 14;
  std::string FOutputFileName;
  bool FOverwrite = false;
  TProtectedFiles FProtectedFiles;
  std::string FPatientId;
  std::string FDimensionOverride;
  TCustomEDFFilesList* FFilesList = nullptr;
  std::string FSignalDefinition;
  TEDFCombiSignalArray FCombiArray;
  int32_t FSignalIndex = -1;
  int32_t FUpdateCount = 0;
  bool FChecked = false;
  bool FCancel = false;
  // The file the output is written in until it takes its name (it outlives the file object).
  std::unique_ptr<TOutputFile> FWriter;
  std::unique_ptr<TEDFFile> FOutput;
};

// The computation of the traces.
class TNeuroLoopGainAnalysis : public TCustomMCAnalysis {
 public:
  static constexpr long double LogFloatA = 0.001L;
  static constexpr long double LogFloat_Y0 = 0.0001L;
  static constexpr double ComputeFactor = 3.0;
  static constexpr double SEOutputBlend = 0.5;
  static constexpr double DUEGain = 200.0;
  static constexpr double SEGain = 8.0;
  static constexpr long double DigitalReference = 23169.767899139602733L;  // 32767 / sqrt(2)
  static constexpr int32_t MCEventSamples = 1;
  static constexpr double MCEventFactor = 2.0;
  static constexpr double JumpFactor = 0.5;
  static constexpr double MCgain = 10.0;
  static constexpr int32_t ArtifactSpread = 7;
  static constexpr int32_t HistogramLow = -2000;
  static constexpr int32_t HistogramHigh = 30000;
  static constexpr double HistogramSmoothing = 0.2;
  static constexpr int32_t TemplateLength = 6000;
  static constexpr const char* TemplateFormula =
      "(2/3)*(-0.5894)*(HEAV(x+(2*Pi))-HEAV(x+(Pi/2)))+(HEAV(x+(Pi/2))-HEAV(x))*((sin(2*x))/(2*x))+(HEAV(x)-HEAV(x-"
      "Pi/2))*((sin(2*x))/(2*x))";

  bool Execute() override;
  virtual bool ComputeSUAndSS();

  // The piB template (the stored formula evaluated), its mean taken off all but the last point.
  static std::vector<double> PiBTemplate();
  // The bins of H smoothed over 2h + 1 neighbours (h = 91), zero near the ends.
  static std::vector<double> SmoothHistogram(const std::vector<int32_t>& H);
  // Matches the template against the smoothed histogram; Peak gets the template peak.
  static std::vector<double> MatchTemplate(const std::vector<double>& Smoothed, const std::vector<double>& Template,
                                           int32_t& Peak, const std::function<bool(int32_t)>& Step = nullptr);
  // The piB code of a match: index of the first largest positive value + HistogramLow, 0 when none.
  static int32_t PiBCodeOfMatch(const std::vector<double>& Match);
  // Log-float coding of the traces; a value that is not finite raises EMicroContinuity.
  static int16_t Encode(long double Value);
  static long double Decode(int16_t Code);
  // The digital values of the gain signals: limited to +-32767, the gain and event rounded half away from
  // zero, the jump half to even.
  static int16_t GainDigits(long double Value);
  static int16_t JumpDigits(long double Value);

  // Derived values of the last run (for tests and texts).
  int32_t SmootherWindow() const { return FW; }
  int32_t JumpLookBack() const { return FL; }
  int32_t EventThreshold() const { return FE; }
  double JumpThreshold() const { return FJ; }
  int32_t PiBCode() const { return FPiBCode; }
  long double PiB() const { return FPiB; }
  long double PiBScale() const { return FPiBScale; }
  int32_t Remainder() const { return FR; }
  // Computes W, L, E and J from the parameters.
  void ComputeSmoothingConstants();

 private:
  class TScan;
  bool DetectPiB(double From, double To);
  bool CheckSmoothing();
  bool RunScan(int32_t Mode, double From, double To);
  void WriteHeaders();
  void WriteLateHeaders();
  std::string Dimension8() const;

  long double FSamplePeriod = 0, FSUScale = 0, FSSScale = 0, FK = 0, FPiBScale = 0;
  int32_t FS = 0, FR = 0;
  int32_t FRecords = 0;
  int32_t FPiBCode = 0;
  long double FPiB = 0;
  int32_t FW = 0, FL = 0, FE = 0;
  double FJ = 0;
  std::string FInputLabel;
  std::string FSourceFileName;
};

}  // namespace quorvel

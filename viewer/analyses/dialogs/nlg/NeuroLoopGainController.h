// The controller of the neuro loop gain analysis: one analysis object for the whole program run, the
// parameters passed on to it, the run with its error report (message box, standard output of a console
// process, or a ".log" beside the output), and the piB histogram window when asked to print or save it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "viewer/analyses/core/nlg/NeuroLoopGainAnalysis.h"

class QLineEdit;

namespace quorvel {

// GUI thread only.
class TCustomNeuroLoopGainController {
 public:
  TCustomNeuroLoopGainController();
  virtual ~TCustomNeuroLoopGainController();
  TCustomNeuroLoopGainController(const TCustomNeuroLoopGainController&) = delete;
  TCustomNeuroLoopGainController& operator=(const TCustomNeuroLoopGainController&) = delete;

  bool LogErrorsToFile = false;
  bool PrintHistogram = false;
  bool SaveHistogram = false;
  TMCNotifyList OnChange;
  TMCProgressList OnProgress;

  TNeuroLoopGainAnalysis& Analysis() { return *FAnalysis; }

  // Inside one update of the analysis: its Clear (preset 1, no input bindings).
  virtual void ResetAnalysis();

  void BeginUpdate() { FAnalysis->BeginUpdate(); }
  void EndUpdate() { FAnalysis->EndUpdate(); }
  double F0() const { return FAnalysis->F0(); }
  double B0() const { return FAnalysis->B0(); }
  double Fc() const { return FAnalysis->Fc(); }
  double SmoothRate() const { return FAnalysis->SmoothRate(); }
  const std::string& OutputFileName() const { return FAnalysis->OutputFileName(); }
  bool Overwrite() const { return FAnalysis->Overwrite(); }
  const TMCHistogramEvent& OnHistogram() const { return FAnalysis->OnHistogram; }
  void SetF0(double Value) { FAnalysis->SetF0(Value); }
  void SetB0(double Value) { FAnalysis->SetB0(Value); }
  void SetFc(double Value) { FAnalysis->SetFc(Value); }
  void SetHP(double Value) { FAnalysis->SetHP(Value); }
  void SetLP(double Value) { FAnalysis->SetLP(Value); }
  void SetSmoothRate(double Value) { FAnalysis->SetSmoothRate(Value); }
  void SetFilesList(TCustomEDFFilesList* List) { FAnalysis->SetFilesList(List); }
  void SetSignalDefinition(const std::string& Value) { FAnalysis->SetSignalDefinition(Value); }
  void SetDimensionOverride(const std::string& Value) { FAnalysis->SetDimensionOverride(Value); }
  void SetOutputFileName(const std::string& Value) { FAnalysis->SetOutputFileName(Value); }
  void SetOverwrite(bool Value) { FAnalysis->SetOverwrite(Value); }
  void SetProtectedFiles(TProtectedFiles Files) { FAnalysis->SetProtectedFiles(std::move(Files)); }
  void SetPatientId(const std::string& Value) { FAnalysis->SetPatientId(Value); }
  void SetOnHistogram(TMCHistogramEvent Handler) { FAnalysis->OnHistogram = std::move(Handler); }
  void ApplyPreset(int32_t Kind) { FAnalysis->ApplyPreset(Kind); }
  void Cancel() { FAnalysis->Cancel(); }

  // Runs the analysis (over the whole input signal without Start and End) and reports its errors.
  bool Run(const IHPDateTime& Start = nullptr, const IHPDateTime& End = nullptr);
  // As the OnHistogram handler: the histogram window is shown, printed and/or saved as ".bmp", then closed. An
  // image that cannot be saved is reported as the errors are.
  void ShowHistogram(TCustomMCAnalysis& Sender, const THistogramInfo& Info);

  // Empty for NaN, else the number in general format (English).
  static void ShowValue(QLineEdit* Edit, double Value);
  // Focuses the first box whose text is empty.
  static void FocusFirstEmpty(const std::vector<QLineEdit*>& Edits);

 private:
  void ReportErrors();
  // Text (lines) in the message box, on standard output, or appended to the ".log" beside the output.
  void Report(std::string Text);
  std::unique_ptr<TNeuroLoopGainAnalysis> FAnalysis;
};

class TNeuroLoopGainGUIController : public TCustomNeuroLoopGainController {};

// The program's one controller, made on first use; it is freed when the application is about to quit (or by
// FreeNeuroLoopGainController), so that it never outlives QApplication.
TNeuroLoopGainGUIController& NeuroLoopGainController();
void FreeNeuroLoopGainController();

}  // namespace quorvel

// TFrmQuorvelMain: the automatic analyses started from the main menu, and showing an analysis' output file
// on the screen.
#include <QDialog>
#include <QLineEdit>

#include <filesystem>
#include <string>
#include <vector>

#include "foundation/Format.h"
#include "foundation/Prompter.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFCombiSignal.h"
#include "recording/signals/EDFCombiSignalSource.h"
#include "viewer/analyses/dialogs/emg/FrmAutomaticTonicEMGAnalysis.h"
#include "viewer/analyses/dialogs/nlg/FrmNeuroLoopGainAnalysis.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {

namespace {

// A window this long (seconds) shows a slow analysis output well.
constexpr long double AnalysisOutputWindowSeconds = 7200;

// The gain trace among the signals of a neuro loop gain output file.
constexpr int32_t NlgGainSignalIndex = 11;

// The rows of window W that have sampled data, as the neuro loop gain dialog offers them: the row's label, its
// first sampled source's combination (definition, dimension, rate, the recording of its first term) and the
// prefiltering of every term of every sampled source of the row.
std::vector<TNlgScreenSignal> NlgScreenSignals(const TQVEDFPanelContainer& Screen, int32_t W) {
  std::vector<TNlgScreenSignal> Result;
  const TEDFCalibrationLinksList* Rows = Screen.GetCalibrationLinks(W);
  if (Rows == nullptr) return Result;
  for (int32_t R = 0; R < Rows->GetCount(); ++R) {
    const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
    const TEDFSourceDataToScreenSignalLink* First = Row->GetFirstSamplesSource();
    const TEDFSamplesCombiSignal* Signal = First != nullptr ? First->GetSamplesCombiSignal() : nullptr;
    if (Signal == nullptr || Signal->SourceCount() == 0) continue;
    TNlgScreenSignal Item;
    const TQVEDFCalibration* Calibration = Row->GetCalibration();
    Item.Label = Calibration != nullptr ? Calibration->Label() : std::string();
    Item.Definition = Signal->Definition();
    Item.Dimension = Signal->GetPhysicalDimension();
    Item.SampleFrequency = static_cast<double>(Signal->SampleFrequency());
    Item.RecordingFileName = Signal->SamplesSource(0).SourceFile()->FileName();
    for (int32_t S = 0; S < Row->GetSourceCount(); ++S) {
      // A row of sampled signals may carry annotation bars too (the scoring file's events marked over it).
      const auto* Sampled = dynamic_cast<const TEDFSamplesCombiSignal*>(Row->GetSource(S)->GetCombiSignal());
      if (Sampled == nullptr) continue;
      for (int32_t T = 0; T < Sampled->SourceCount(); ++T)
        Item.Prefilterings.push_back(Sampled->GetSource(T)->SignalInfo().Prefiltering());
    }
    Result.push_back(std::move(Item));
  }
  return Result;
}

}  // namespace

void TFrmQuorvelMain::MenuItem_AutomaticTonicEMGAnalysisClick() {
  TFrmAutomaticTonicEMGAnalysis Dialog(this);
  Dialog.SetFilesList(FFilesList.get());
  // Every row offers its first sampled source by file and signal, under the row's label.
  for (int32_t W = 0; W < FContainer->GetTimeWindowCount(); ++W) {
    const TEDFCalibrationLinksList* Rows = FContainer->GetCalibrationLinks(W);
    if (Rows == nullptr) continue;
    for (int32_t R = 0; R < Rows->GetCount(); ++R) {
      const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
      const TEDFSourceDataToScreenSignalLink* Source = Row->GetFirstSamplesSource();
      if (Source == nullptr) continue;
      const TEDFSamplesCombiSignal* Signal = Source->GetSamplesCombiSignal();
      if (Signal == nullptr || Signal->SourceCount() == 0) continue;
      const TEDFCombiSamplesSignalSource& First = Signal->SamplesSource(0);
      const int32_t File = FFilesList->IndexOf(First.SourceFile());
      if (File < 0) continue;
      const TQVEDFCalibration* Calibration = Row->GetCalibration();
      Dialog.AddAvailableSignal(Calibration != nullptr ? Calibration->Label() : std::string(),
                                Format("%d:(%d)", {File, First.SignalIndex()}), "");
    }
  }
  Dialog.SetResultFileIndex(-1);
  ExecDialog(Dialog);
  // A run that failed has said so and left no output.
  std::error_code Error;
  if (Dialog.ModalResult() != mrOk || !std::filesystem::exists(Dialog.OutputFileName(), Error)) return;
  ShowAnalysisOutputSignal(Dialog.OutputFileName(), 0, "TonicEMG(%s)", Dialog.SignalText());
}

void TFrmQuorvelMain::MenuItem_NeuroLoopGainAnalysisClick() {
  TFrmNeuroLoopGainAnalysis Dialog(this);
  Dialog.SetContainer(FFilesList.get(), FContainer->GetDisplayedPatientID(),
                      NlgScreenSignals(*FContainer, FContainer->ActiveTimeWindow()));
  const int Result = ExecDialog(Dialog);
  // The dialog closes with OK only after a successful run; a failed one has said so and left no output.
  const std::string Output = Dialog.EdtOutputFileName->text().toStdString();
  std::error_code Error;
  if (Result != QDialog::Accepted || Output.empty() || !std::filesystem::exists(Output, Error)) return;
  ShowAnalysisOutputSignal(Output, NlgGainSignalIndex, "NeuroLoopGain(%s)", Dialog.ResultLabel());
}

bool TFrmQuorvelMain::ShowAnalysisOutputSignal(const std::string& FileName, int32_t SignalIndex,
                                               const std::string& LabelFormat, const std::string& Text) {
  int32_t File = FContainer->OpenFileIndex(FileName);
  if (File < 0) {
    File = FFilesList->Add(FileName, false, true, false);
    UpdateApplicationTitle();
    if (File < 0) {
      MessageDlg("Unable to open \"" + FileName + "\"\r\n\r\n" + FFilesList->Errors().GetText(), TMsgDlgType::mtError,
                 mbOK, "Analysis error");
      return false;
    }
  }
  int32_t W = FContainer->FindAnnotationsOnlyTimeWindow();
  if (W < 0) W = FContainer->FindTimeWindowByMinDuration(AnalysisOutputWindowSeconds);
  if (W < 0) W = FContainer->FindTimeWindowForFolderOf(FileName);
  if (W < 0) W = FContainer->AddWholeRecordingTimeWindow();
  if (W < 0) return false;
  TEDFSourceDataToScreenSignalLink* Link = FContainer->AddSignal(W, Format("%d:(%d)", {File, SignalIndex}), -1, 0);
  if (Link == nullptr) return false;
  if (!Text.empty())
    if (TQVEDFCalibration* Calibration = Link->GetCalibration()) Calibration->SetLabel(Format(LabelFormat, {Text}));
  return true;
}

}  // namespace quorvel

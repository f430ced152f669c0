// The automatic analyses of the full program's window, which write their events into the
// scoring file, and the removal of the limb movements from it.
#include <memory>
#include <string>

#include "foundation/Prompter.h"
#include "recording/edf/EDFplusFile.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/analyses/dialogs/FrmAutomaticLMAnalysis.h"
#include "viewer/analyses/dialogs/position/FrmBodyPositionAnalysis.h"
#include "viewer/analyses/dialogs/pulse/FrmAutomaticPulseRateAnalysis.h"
#include "viewer/analyses/dialogs/respiration/FrmAutomaticOxygenSaturationAnalysis.h"
#include "viewer/analyses/dialogs/respiration/FrmAutomaticRespiratoryAnalysis.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/rows/SignalRows.h"
#include "viewer/shell/main/FrmQuorvelMain_FullVersion.h"

namespace quorvel {

std::unique_ptr<TCustomFrmAutomaticAnalysis> TFrmQuorvelMain_FullVersion::NewAnalysisDialog(TScoringAnalysis Kind) {
  switch (Kind) {
    case TScoringAnalysis::saLimbMovements: return std::make_unique<TFrmAutomaticLMAnalysis>(this);
    case TScoringAnalysis::saOxygenSaturation: return std::make_unique<TFrmAutomaticOxygenSaturationAnalysis>(this);
    case TScoringAnalysis::saPulseRate: return std::make_unique<TFrmAutomaticPulseRateAnalysis>(this);
    case TScoringAnalysis::saRespiratory: return std::make_unique<TFrmAutomaticRespiratoryAnalysis>(this);
    case TScoringAnalysis::saBodyPosition: return std::make_unique<TfrmBodyPositionAnalysis>(this);
  }
  return nullptr;
}

void TFrmQuorvelMain_FullVersion::RunScoringAnalysis(TScoringAnalysis Kind) {
  TQVEDFPanelXMLLayoutContainerGUI_FullVersion* C = FullContainer();
  // Without a writable scoring file the dialog would put its results elsewhere or nowhere.
  const TCustomEDFPlusFile* Scoring = ScoringFile();
  if (C == nullptr || FManualAnalysisMode != 1 || Scoring == nullptr || Scoring->ReadOnly()) return;
  const std::unique_ptr<TCustomFrmAutomaticAnalysis> Dialog = NewAnalysisDialog(Kind);
  if (!Dialog) return;
  Dialog->SetFilesList(FilesList());
  // Every row with sampled data offers its first sampled source, under the row's label, with
  // the source's own combination and filters.
  for (int32_t W = 0; W < C->GetTimeWindowCount(); ++W) {
    const TEDFCalibrationLinksList* Rows = C->GetCalibrationLinks(W);
    if (Rows == nullptr) continue;
    for (int32_t R = 0; R < Rows->GetCount(); ++R) {
      const TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
      const TEDFSourceDataToScreenSignalLink* Source = Row->GetFirstSamplesSource();
      const TEDFSamplesCombiSignal* Signal = Source != nullptr ? Source->GetSamplesCombiSignal() : nullptr;
      if (Signal == nullptr) continue;
      const TQVEDFCalibration* Calibration = Row->GetCalibration();
      Dialog->AddAvailableSignal(Calibration != nullptr ? Calibration->Label() : std::string(), Signal->Definition(),
                                 Signal->FilterText());
    }
  }
  Dialog->SetResultFileIndex(C->ScoringFileIndex);
  // The run imports into the scoring file: an autosave tick meanwhile waits until it is done.
  InScoringOperation([&] { ExecDialog(*Dialog); });
  if (Dialog->ModalResult() != mrOk) return;
  // Earlier results may have been deleted, the selected annotation among them.
  C->DropSelectedAnnotation();
  RefreshAnnotationLinks();
}

void TFrmQuorvelMain_FullVersion::RunLMAnalysis() { RunScoringAnalysis(TScoringAnalysis::saLimbMovements); }

void TFrmQuorvelMain_FullVersion::RunOxygenSaturationAnalysis() {
  RunScoringAnalysis(TScoringAnalysis::saOxygenSaturation);
}

void TFrmQuorvelMain_FullVersion::RunPulseRateAnalysis() { RunScoringAnalysis(TScoringAnalysis::saPulseRate); }

void TFrmQuorvelMain_FullVersion::RunRespiratoryAnalysis() { RunScoringAnalysis(TScoringAnalysis::saRespiratory); }

void TFrmQuorvelMain_FullVersion::RunBodyPositionAnalysis() { RunScoringAnalysis(TScoringAnalysis::saBodyPosition); }

void TFrmQuorvelMain_FullVersion::RemoveLMAnnotations() {
  TCustomEDFPlusFile* File = ScoringFile();
  if (File == nullptr || File->ReadOnly()) return;
  if (!ConfirmRemoval("Limb Movement annotations", "Remove Limb Movement Annotations",
                      TFrmAutomaticLMAnalysis::LimbMovementPatterns()))
    return;
  bool Any = false;
  InScoringOperation([&] { Any = TFrmAutomaticLMAnalysis::RemoveLimbMovements(File->Annotations()); });
  if (!Any) return;
  FullContainer()->DropSelectedAnnotation();
  RefreshAnnotationLinks();
}

}  // namespace quorvel

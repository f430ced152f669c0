// The EDF screen's dialog commands over a window's rows: calibrations, filters, and the
// default marker sizes. Each is one step, which goes again when nothing was applied.
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/dialogs/FrmSetCalibrations.h"
#include "viewer/display/dialogs/FrmSetSignalFilters.h"

namespace quorvel {

void TQVEDFPanelContainer::EditCalibrations(int32_t W) {
  CheckWindow(W, "EditCalibrations");
  TUndoStep Step(UndoRedoList(), "Set signal(s) calibration");
  const TInteractionLock Lock(*this);
  TFrmSetCalibrations Dialog(this);
  Dialog.SetDefaultCalibrations(&DefaultCalibrations());
  Dialog.SetCalibrationLinks(FRowLists[static_cast<size_t>(W)].get());
  ExecuteDialog(Dialog);
  if (!Dialog.Changed()) {
    Step.Cancel();
    return;
  }
  RepaintWindow(W);
}

void TQVEDFPanelContainer::EditFilters(int32_t W) {
  CheckWindow(W, "EditFilters");
  TUndoStep Step(UndoRedoList(), "Set signal(s) filters");
  const TInteractionLock Lock(*this);
  TFrmSetSignalFilters Dialog(this);
  Dialog.SetDefaultCalibrations(&DefaultCalibrations());
  Dialog.SetCalibrationLinks(FRowLists[static_cast<size_t>(W)].get());
  ExecuteDialog(Dialog);
  if (!Dialog.FiltersApplied()) {
    Step.Cancel();
    return;
  }
  // The filtered sources are read again.
  RepaintWindow(W);
}

void TQVEDFPanelContainer::SetMarkerSizes(int32_t W, bool All) {
  CheckWindow(W, "SetMarkerSizes");
  const TUndoStep Step(UndoRedoList(), "Set signal(s) marker sizes");
  TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
  for (int32_t R = 0; R < Rows.GetCount(); ++R) {
    TQVEDFCalibration* Calibration = Rows.GetItem(R)->GetCalibration();
    if (Calibration != nullptr && (All || !(Calibration->MarkerHeight() > 0))) ApplyDefaultMarkerSize(*Calibration);
  }
  UpdateMouseMarker(W, -1);
}

}  // namespace quorvel

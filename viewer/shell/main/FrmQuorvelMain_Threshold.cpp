// The threshold command of the main window: the dialog over the active window, handed the rows and period
// chosen at the last OK.
#include "viewer/analyses/dialogs/threshold/FrmThresholdAnalysis.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/shell/main/FrmQuorvelMain.h"

namespace quorvel {

void TFrmQuorvelMain::MenuItem_AutomaticThresholdExcessesAnalysisClick() {
  if (!FContainer) return;
  TFrmThresholdAnalysis Dialog(this);
  Dialog.SetContainer(FContainer);
  Dialog.SetTimeWindowIndex(ActiveWindow());
  if (FHasThresholdChoice) {
    Dialog.SetSelectedSignalNames(FThresholdSignalNames);
    Dialog.SetUseTimeWindow(FThresholdUseTimeWindow);
  }
  if (ExecDialog(Dialog) != QDialog::Accepted) return;
  FHasThresholdChoice = true;
  FThresholdSignalNames = Dialog.GetSelectedSignalNames();
  FThresholdUseTimeWindow = Dialog.GetUseTimeWindow();
}

}  // namespace quorvel

// The EDF label column: its rows, their stage label mode and the repaint inside a freeze.
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"

namespace quorvel {

TQVEDFSignalCalibrationPanel::TQVEDFSignalCalibrationPanel(QWidget* Parent) : TQVCustomSignalCalibrationPanel(Parent) {}

std::unique_ptr<TQVCustomCalibration> TQVEDFSignalCalibrationPanel::CreateCalibration(TCustomDrawPanel* Panel) {
  auto Row = std::make_unique<TQVEDFCalibration>(Panel);
  Row->SetHypnogramLabelMode(FHypnogramLabelMode);
  // The flag is cleared last, so a new row starts out unmodified whatever the mode setter did to
  // it.
  Row->SetModified(false);
  return Row;
}

void TQVEDFSignalCalibrationPanel::SetHypnogramLabelMode(uint8_t Mode) {
  FHypnogramLabelMode = Mode;
  for (int32_t I = 0; I < GetCalibrationCount(); ++I) GetCalibration(I)->SetHypnogramLabelMode(Mode);
}

TQVEDFCalibration* TQVEDFSignalCalibrationPanel::GetCalibration(int32_t Index) const {
  // The cast is unchecked and relies on CreateCalibration making the rows of this column, so that
  // they are EDF rows. A null from the base stays null.
  return static_cast<TQVEDFCalibration*>(TQVCustomSignalCalibrationPanel::GetCalibration(Index));
}

void TQVEDFSignalCalibrationPanel::ForceRepaint() {
  RunUnfrozen([this] { Repaint(); });
}

}  // namespace quorvel

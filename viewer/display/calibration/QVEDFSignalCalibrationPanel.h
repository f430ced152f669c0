// The label column of an EDF time window: its rows are EDF calibrations, which take the
// column's stage label mode, and it can be drawn at once even while its window is frozen.
#pragma once

#include <cstdint>
#include <memory>

#include "viewer/display/calibration/QVCustomSignalCalibrationPanel.h"
#include "viewer/display/calibration/QVEDFCalibration.h"

namespace quorvel {

class TQVEDFSignalCalibrationPanel : public TQVCustomSignalCalibrationPanel {
  Q_OBJECT

 public:
  explicit TQVEDFSignalCalibrationPanel(QWidget* Parent = nullptr);

  // An EDF row with the column's stage label mode.
  std::unique_ptr<TQVCustomCalibration> CreateCalibration(TCustomDrawPanel* Panel) override;

  uint8_t HypnogramLabelMode() const { return FHypnogramLabelMode; }
  // Stored and given to every row.
  void SetHypnogramLabelMode(uint8_t Mode);
  // The row as an EDF row; null for an index out of range.
  TQVEDFCalibration* GetCalibration(int32_t Index) const;
  // One repaint now, also between BeginUpdate and EndUpdate.
  void ForceRepaint();

 private:
  uint8_t FHypnogramLabelMode = hlRK;
};

}  // namespace quorvel

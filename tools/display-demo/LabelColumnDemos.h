// The display demo's label columns and calibration dialogs: two label columns over signals of
// the demo night, their hypnogram rows labelled in R&K and in AASM, and the three dialogs
// filled for an EEG row.
#pragma once

#include <QWidget>

#include <array>
#include <memory>
#include <string>

#include "tools/display-demo/DemoRowList.h"
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"
#include "viewer/display/dialogs/FrmEditPhysiCalib.h"
#include "viewer/display/dialogs/FrmMouseMarkerDimensions.h"
#include "viewer/display/dialogs/FrmSetCalibrations.h"
#include "viewer/display/helpers/DefaultCalibrationValues.h"
#include "viewer/display/helpers/DefaultMarkerSizes.h"

namespace quorvel::demo {

// The built-in default calibrations and marker sizes of the settings.
const TQVDefaultCalibrationValuesList& DemoDefaultCalibrations();
const TQVDefaultMarkerSizeList& DemoMarkerSizes();

// Two label columns side by side, each with two EEG rows, an EOG row whose range is being
// dragged, a snore row on a log scale, a hypnogram row and a row of vertical annotation bars;
// the left one names the stages in R&K, the right one in AASM. The rows share each column's
// height whenever it changes.
class TLabelColumnDemoWindow final : public QWidget {
  Q_OBJECT

 public:
  explicit TLabelColumnDemoWindow(QWidget* Parent = nullptr);
  TQVEDFSignalCalibrationPanel* Column(int Index) const { return FColumns[static_cast<size_t>(Index)]; }

 private:
  std::array<TQVEDFSignalCalibrationPanel*, 2> FColumns{};
};

// The three calibration dialogs, filled (not shown): the one-row dialog for an EEG row at the
// default EEG calibration, the several-row dialog over rows of a minute of the demo night (two
// EEG rows selected in its tree and copied), and the mouse-marker dialog of the EEG row.
class TCalibrationDialogsDemo {
 public:
  TCalibrationDialogsDemo();
  ~TCalibrationDialogsDemo();
  TCalibrationDialogsDemo(const TCalibrationDialogsDemo&) = delete;
  TCalibrationDialogsDemo& operator=(const TCalibrationDialogsDemo&) = delete;

  TFrmEditPhysiCalib& EditPhysiCalib() { return *FEditPhysiCalib; }
  TFrmSetCalibrations& SetCalibrations() { return *FSetCalibrations; }
  TFrmMouseMarkerDimensions& MouseMarker() { return *FMouseMarker; }

 private:
  std::string FNightPath;
  std::unique_ptr<TFrmEditPhysiCalib> FEditPhysiCalib;
  std::unique_ptr<TFrmSetCalibrations> FSetCalibrations;
  std::unique_ptr<TDemoRowList> FRows;
  std::unique_ptr<TQVEDFCalibration> FMarkerRow;
  std::unique_ptr<TFrmMouseMarkerDimensions> FMouseMarker;
};

}  // namespace quorvel::demo

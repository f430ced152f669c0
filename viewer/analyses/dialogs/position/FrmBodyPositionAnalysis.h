// The dialog of the body-position analysis: the position signal and the sensor (device) whose bands decode it,
// offered from the device table of the settings.
#pragma once

#include <memory>
#include <string>

#include "viewer/analyses/core/position/PositionAnalysisRangeItem.h"
#include "viewer/analyses/dialogs/CustomFrmAutomaticAnalysis.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace quorvel {

// Made for one use. GUI thread only. Owns the device table while it is open.
class TfrmBodyPositionAnalysis : public TCustomFrmAutomaticAnalysis {
  Q_OBJECT

 public:
  explicit TfrmBodyPositionAnalysis(QWidget* Parent = nullptr);

  void InitialiseForm() override;
  void FinaliseForm() override;
  void SelectDefaultSignals() override;
  void SetCaptions() override;
  bool ValidateParameters() override;
  std::unique_ptr<TCustomEDFSignalAnalysis> CreateAnalysis() override;
  void BeforeRun() override;
  void PrepareAnalysis() override;
  // The body-position annotations.
  std::vector<std::string> OldAnnotationPatterns() const override;

  // The handlers.
  void BtnSelectBodyPosClick() { ChooseSignal(*FMRU, EdtBodyPos, FDefinition); }

  const std::string& Definition() const { return FDefinition; }
  // The device table (nullptr once the dialog is finalised).
  TPositionAnalysisRangeItemStorage* Devices() const { return FDevices.get(); }
  // Whether the device table was read without a fault.
  bool DevicesLoaded() const { return FDevicesLoaded; }

  QPushButton* BtnSelectBodyPos;
  QComboBox* cbDeviceType;
  QLineEdit* EdtBodyPos;
  QGroupBox* GBAnalysisParameters;
  QGroupBox* GBSelectedSignals;
  QLabel* LblBodyPos;
  QLabel* LblDevice;

 private:
  // The device chosen in cbDeviceType (nullptr for none).
  TPositionAnalysisRangeItemList* ChosenDevice() const;

  TMRUList* FMRU = nullptr;
  std::string FDefinition;
  std::unique_ptr<TPositionAnalysisRangeItemStorage> FDevices;
  bool FDevicesLoaded = false;
};

}  // namespace quorvel

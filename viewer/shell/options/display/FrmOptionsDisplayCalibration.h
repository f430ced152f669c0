// The option page "Display/Calibration (defaults)": the default display range per signal
// type (label start, minimum, maximum, unit) in a grid, a row edited below it and taken
// over by Set after its numbers are checked. Numbers show and read in the user's format.
#pragma once

#include <string>

#include "viewer/shell/options/FrmOptionsFramework.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quorvel {

// The canonical text of a stored calibration list: what the list reads of it, written again
// (an entry whose minimum equals its maximum is gone; an unreadable entry ends the list).
std::string CanonicalCalibrationsText(const std::string& Stored);

class TFrmOptionsDisplayCalibration : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptionsDisplayCalibration(TFrmOptions& Dialog);

  void InitializePage() override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override {}
  TQuorvelKeyValueIds GetEditedSettings() const override;

  // Selects a data row (0 is the first; past the end: the last) and shows it in the edits.
  void SelectRow(int Row);
  // The grid as the list's text: every row that is not all blank is an entry.
  std::string GridText() const;

  void BtnCalibAddClick();
  void BtnCalibRemoveClick();
  void BtnCalibSetClick();
  void DefCalibStringGridClick();
  void EdtCalibChange();

  QWidget* TSCalibration;
  QWidget* PnlTop;
  QLabel* LblDefAmplitudeTypes;
  QWidget* PnlCalibrations;
  QTableWidget* DefCalibStringGrid;
  QWidget* PnlBottom;
  QGroupBox* GBSelectedCalibrationDetails;
  QLabel* LblSignalType;
  QLineEdit* EdtCalibSignalType;
  QLabel* LblPhysicalMin;
  QLineEdit* EdtCalibPhysiMin;
  QLabel* LblPhysicalMax;
  QLineEdit* EdtCalibPhysiMax;
  QLabel* LblPhysicalDimension;
  QLineEdit* EdtCalibPhysiDim;
  QPushButton* BtnCalibAdd;
  QPushButton* BtnCalibRemove;
  QPushButton* BtnCalibSet;

 private:
  // Shows the selected row in the edits.
  void ShowSelectedRow();
  int SelectedRow() const;
  void SetRowCount(int Rows);
};

}  // namespace quorvel

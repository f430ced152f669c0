// The option page "Display/Marker size (defaults)": the default mouse-marker sizes per kind
// of signal (name, label pattern, height absolute with its unit or as a percentage, width in
// seconds) in a grid, a row edited below it and taken over by Set after its numbers are
// checked. Numbers show and read in English notation whatever the user's format; the label
// pattern can be built with the rule builder.
#pragma once

#include <string>

#include "viewer/shell/options/FrmOptionsFramework.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace quorvel {

// The canonical text of a stored marker-size list: what the list reads of it, written again.
std::string CanonicalMarkerSizesText(const std::string& Stored);

class TFrmOptions_Display_Marker : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  explicit TFrmOptions_Display_Marker(TFrmOptions& Dialog);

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

  void BtnBuildExpressionClick();
  void BtnMarkerSizeAddClick();
  void BtnMarkerSizeRemoveClick();
  void BtnMarkerSizeSetClick();
  void DefMarkerSizeStringGridClick();
  void EdtMarkerSizeChange();
  void RBHeightAbsoluteClick();
  void RBHeightPercentageClick();

  QWidget* TSMarker;
  QWidget* PnlTop;
  QLabel* LblDefAmplitudeTypes;
  QWidget* PnlCalibrations;
  QTableWidget* DefMarkerSizeStringGrid;
  QWidget* PnlBottom;
  QGroupBox* GBSelectedMarkerDetails;
  QLabel* LblMarkerSignalType;
  QLineEdit* EdtMarkerSignalType;
  QLabel* LblMarkerExpression;
  QLineEdit* EdtMarkerExpression;
  QPushButton* BtnBuildExpression;
  QLabel* LblMarkerHeight;
  QRadioButton* RBHeightAbsolute;
  QLineEdit* EdtMarkerHeightAbsolute;
  QLabel* LblMarkerHeightDimension;
  QLineEdit* EdtMarkerHeightDim;
  QRadioButton* RBHeightPercentage;
  QSpinBox* EdtMarkerHeightPercentage;
  QLabel* lblMarkerWidth;
  QLineEdit* EdtMarkerWidth;
  QPushButton* BtnMarkerSizeAdd;
  QPushButton* BtnMarkerSizeRemove;
  QPushButton* BtnMarkerSizeSet;

 private:
  void ShowSelectedRow();
  int SelectedRow() const;
  void SetRowCount(int Rows);
  QString Cell(int Row, int Column) const;
  void SetCell(int Row, int Column, const QString& Text);
  void UpdateHeightEdits();
};

}  // namespace quorvel

// The option page "Analysis/Automatic/Position": the body-position device table (per sensor
// make, the bands of digital values and the positions they encode) and the recently used
// position signals.
//
// The ranges of the selected device are edited in a grid over an item model kept in RangeMin
// order. A finished edit rebuilds the device's ranges text from every complete row; a text the
// device refuses shows its error and the device keeps, and the grid shows again, the ranges it
// had before. A row with an empty cell is still being typed and stays out of the device until
// it is complete; the page is invalid while one is left. A stored table that cannot be read
// completely is said so when it loads and is kept as stored until the table is edited.
#pragma once

#include <memory>
#include <string>

#include "viewer/shell/options/FrmOptionsFramework.h"
#include "viewer/shell/options/analysis/RecentSignalsList.h"

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QStandardItemModel;
class QTableView;
class QToolBar;

namespace quorvel {

class TPositionAnalysisRangeItemStorage;

class TFrmOptionsAnalysisAutomaticPosition : public TFrmOptionsFramework {
  Q_OBJECT

 public:
  // The grid's columns.
  enum TRangeColumn { rcRangeMin = 0, rcRangeMax = 1, rcAnnotation = 2 };
  // The longest annotation the grid takes.
  static constexpr int AnnotationMaxLength = 50;

  explicit TFrmOptionsAnalysisAutomaticPosition(TFrmOptions& Dialog);
  ~TFrmOptionsAnalysisAutomaticPosition() override;

  void InitializePage() override;
  void FinalizePage() override;
  void SetSettings(TQuorvelSettingsINIStorage* Settings) override;
  void CollectChanges() override;
  void ClearControls() override;
  void LoadControls(TSettingsLayerMask Mask, QWidget* Sheet) override;
  void ApplyChanges() override;
  void AfterLoad() override {}
  void UpdateEditRights() override;
  void PageResize() override;
  QWidget* FindInvalidSheet() override;
  TQuorvelKeyValueIds GetEditedSettings() const override;

  // Handlers (public for the tests).
  void BtnAddDeviceClick();
  void LBDevicesClick();
  // A finished edit of the ranges grid (or a deleted row).
  void DataSourceRangesDataChange();
  // A cell of the ranges grid changed: handled at once, or (its editor still open) once the
  // editor has closed.
  void RangesCellChanged();
  void ApplyPendingEdit();
  // The navigator's insert: a new empty row, its first cell being edited.
  void InsertRange();
  // The navigator's delete: the current row.
  void DeleteRange();

  // The device table (null before InitializePage).
  TPositionAnalysisRangeItemStorage* Devices() const { return FDevices.get(); }
  TRecentSignalsList* Recent() const { return FRecent.get(); }
  // The name of the selected device; empty for none.
  std::string SelectedDevice() const;
  // The grid's ranges as the device would store them, complete rows in RangeMin order.
  std::string RangesText() const;

  QWidget* TSAutomaticPostionAnalysis;
  QGroupBox* GBDefaultAnalysisParameters;
  QWidget* PnlAnalysisParameters;
  QGroupBox* GBDevices;
  QListWidget* LBDevices;
  QWidget* PnlDevicesBottom;
  QPushButton* BtnAddDevice;
  // Hidden: devices are not removed on this page.
  QPushButton* BtnRemoveDevice;
  QGroupBox* GBRanges;
  QTableView* DBGridRanges;
  QStandardItemModel* CDSRanges;
  QWidget* PnlRangesBottom;
  QToolBar* DBNavigatorRanges;
  QAction* ActInsertRange;
  QAction* ActDeleteRange;
  QGroupBox* GBRecentlyUsedSignals;
  QWidget* PnlRecentlyUsedSignalsClient;
  QWidget* PnlRecentlyUsedSignalsBottom;
  QLabel* LblPosition;
  QListWidget* LBPosition;
  QPushButton* BtnRemoveRecent;

 private:
  // Refills the device list, selecting Selected (or the first device when it names none).
  void FillDevices(const std::string& Selected);
  // Refills the grid from the selected device's ranges; the first row becomes current.
  void FillRanges();
  // Whether a row has an empty cell.
  bool IsIncompleteRow(int Row) const;
  bool HasIncompleteRow() const;

  std::unique_ptr<TPositionAnalysisRangeItemStorage> FDevices;
  std::unique_ptr<TRecentSignalsList> FRecent;
  // Whether the table the page edits is another than the stored one: not after a load that
  // stopped at an unreadable device, until the table is edited, so that the devices from the
  // unreadable one on are not dropped from the settings by an Apply that did not touch them.
  bool TableModified() const;

  // Set while the grid is filled from a device, so that filling is no edit.
  bool FFillingRanges = false;
  // The last load stopped at an unreadable device.
  bool FLoadIncomplete = false;
  // The user was told of an unreadable table.
  bool FLoadWarned = false;
  // The table was edited since the last load.
  bool FTableEdited = false;
  // A cell changed while its editor was open: handled when the editor closes.
  bool FEditPending = false;
};

}  // namespace quorvel

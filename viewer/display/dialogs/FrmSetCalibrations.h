// The dialog in which the user sets the calibration of several signal rows of a time window
// at once: the window's rows (as a tree of signals) beside the calibration frame. Copy takes
// the calibration of the first selected row into the frame, Paste gives the frame's values
// and dimension to every selected row. Changed says whether a paste changed a row's range.
//
// Made for one use. GUI thread only. The rows are reached through ICalibrationRows: the
// signal tree and the rows' links to their signals answer it for the container.
#pragma once

#include <QDialog>

#include <cstdint>

class QLabel;
class QPushButton;
class QSplitter;
class QWidget;

namespace quorvel {

class TFrameSetCalibration;
class TQVCustomCalibration;
class TQVDefaultCalibrationValuesList;

// The selected rows of the dialog's signal tree and what a paste does to them.
class ICalibrationRows {
 public:
  virtual ~ICalibrationRows() = default;
  // The rows selected in the tree, in tree order.
  virtual int32_t SelectedCount() const = 0;
  virtual TQVCustomCalibration& SelectedCalibration(int32_t Index) = 0;
  // The rows' container, whose update bracket holds a paste together; false without one.
  virtual bool HasContainer() const = 0;
  virtual void BeginContainerUpdate() = 0;
  virtual void EndContainerUpdate() = 0;
  // The selected row Index applies its calibration to its signals.
  virtual void ApplyCalibrationToSignals(int32_t Index) = 0;
};

class TFrmSetCalibrations : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSetCalibrations(QWidget* Parent = nullptr);
  ~TFrmSetCalibrations() override;

  // The frame lists every default.
  void SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List);
  // The window's rows (not owned).
  void SetCalibrationLinks(ICalibrationRows* Rows);
  bool Changed() const { return FChanged; }

  // The handlers (the controls' signals run them through the exception guard). The tree runs
  // BtnCopyClick on a double click and UpdateButtons when its selection changes.
  void BtnCopyClick();
  // Raises EProgram "Variable not assigned" when the rows have no container.
  void BtnPasteClick();
  void BtnCloseClick();
  void UpdateButtons();

  QWidget* PnlAvailableSignals;
  QSplitter* Splitter1;
  QWidget* PnlTop;
  QWidget* PnlRight;
  QWidget* PnlCalibration;
  QWidget* PnlSetCalibration;
  QWidget* PnlCloseButton;
  QPushButton* BtnCopy;
  QPushButton* BtnPaste;
  QPushButton* BtnClose;
  QLabel* LblManual;
  QLabel* LblWarning;
  TFrameSetCalibration* Frame;

 private:
  ICalibrationRows* FRows = nullptr;
  bool FChanged = false;
};

}  // namespace quorvel

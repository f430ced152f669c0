// The dialog in which the user sets the calibration of several signal rows of a time window
// at once: the window's rows (as a tree of signals) beside the calibration frame. Copy takes
// the calibration of the first selected row into the frame, Paste gives the frame's values
// and dimension to every selected row. Changed says whether a paste changed a row's range.
//
// Made for one use. GUI thread only. The rows are reached through ICalibrationRows, which the
// dialog's signal tree answers over a window's row list (tests give their own).
#pragma once

#include <QDialog>

#include <cstdint>
#include <memory>

class QLabel;
class QPushButton;
class QSplitter;
class QWidget;

namespace quorvel {

class TCustomEDFCalibrationLinksList;
class TFrameSetCalibration;
class TFrameTreeViewSelectSignals;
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

  // The frame lists every default; the tree offers their labels as signal types.
  void SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List);
  // The window's rows (not owned), listed in the tree without annotation rows and sources.
  void SetCalibrationLinks(TCustomEDFCalibrationLinksList* List);
  // Other rows in place of the tree's (not owned).
  void SetCalibrationRows(ICalibrationRows* Rows);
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
  TFrameTreeViewSelectSignals* Tree;

 private:
  class TTreeRows;
  std::unique_ptr<TTreeRows> FTreeRows;
  ICalibrationRows* FRows = nullptr;
  bool FChanged = false;
};

}  // namespace quorvel

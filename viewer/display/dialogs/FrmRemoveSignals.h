// The dialog of the remove-rows command: the rows of one time window in the signal tree
// (without their sources), quick selection by physical dimension or by signal type, the
// active row preselected. Remove closes it with the chosen rows; the caller removes them by
// identity, so the order in which they go shifts nothing. Made for one use; GUI thread only.
#pragma once

#include <QDialog>

#include <vector>

class QGroupBox;
class QPushButton;
class QWidget;

namespace quorvel {

class TCustomEDFCalibrationLinksList;
class TEDFCalibrationToSignalsLink;
class TFrameTreeViewSelectSignals;
class TQVDefaultCalibrationValuesList;

class TFrmRemoveSignals : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmRemoveSignals(QWidget* Parent = nullptr);
  ~TFrmRemoveSignals() override;

  // The select-by list's signal types; set before the rows.
  void SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List);
  // The window's rows (not owned); Active (may be null or of another window) is preselected.
  void SetRows(TCustomEDFCalibrationLinksList* Rows, const TEDFCalibrationToSignalsLink* Active);
  // The whole rows selected when Remove was pressed, in tree order.
  const std::vector<const TEDFCalibrationToSignalsLink*>& ChosenRows() const { return FChosen; }

  // The handlers (the controls' signals run them through the exception guard).
  void FrameSelectionChange();
  void BtnRemoveClick();

  QGroupBox* GBAvailableSignals;
  TFrameTreeViewSelectSignals* Frame;
  QWidget* Panel1;
  QPushButton* BtnRemove;
  QPushButton* BtnCancel;

 private:
  std::vector<const TEDFCalibrationToSignalsLink*> FChosen;
};

}  // namespace quorvel

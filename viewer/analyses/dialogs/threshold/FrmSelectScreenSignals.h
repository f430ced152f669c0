// The row chooser of the threshold dialog: the rows of one time window in two signal trees, the rows still
// available and the rows chosen, with buttons that move rows between them. The chosen rows come back in the
// order they were chosen.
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

// Made for one use; refers to the row list and its rows (not owned). GUI thread only.
class TFrmSelectScreenSignals : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSelectScreenSignals(QWidget* Parent = nullptr);
  ~TFrmSelectScreenSignals() override;

  // Both trees show List; rows of Chosen (in that order) start in the chosen tree.
  void SetCalibrationLinks(TCustomEDFCalibrationLinksList* List,
                           const std::vector<TEDFCalibrationToSignalsLink*>& Chosen);
  const std::vector<TEDFCalibrationToSignalsLink*>& Chosen() const { return FChosen; }

  // Handlers.
  void BtnSelectClick();
  void BtnSelectAllClick();
  void BtnDeselectClick();
  void BtnDeselectAllClick();
  void UpdateButtons();

  QGroupBox* GBAvailableSignals;
  TFrameTreeViewSelectSignals* FrameSelectableScreenSignals;
  QWidget* PnlButtonsAddRemove;
  QPushButton* BtnSelect;
  QPushButton* BtnSelectAll;
  QPushButton* BtnDeselect;
  QPushButton* BtnDeselectAll;
  QGroupBox* GBSelectedSignals;
  TFrameTreeViewSelectSignals* FrameSelectedScreenSignals;
  QWidget* PnlBottom;
  QPushButton* BtnOK;
  QPushButton* BtnCancel;

 private:
  bool IsChosen(const TEDFCalibrationToSignalsLink* Row) const;
  void Rebuild();

  TCustomEDFCalibrationLinksList* FList = nullptr;
  std::vector<TEDFCalibrationToSignalsLink*> FChosen;
};

}  // namespace quorvel

// The modal picker of a filter type: one line per filter of the filter table, "LP (First
// order low-pass)" and so on, in table order. Made for one use.
#pragma once

#include <QDialog>

#include <string>

class QListWidget;
class QPushButton;
class QWidget;

namespace quorvel {

class TFrmSelectFilterToAdd : public QDialog {
  Q_OBJECT

 public:
  explicit TFrmSelectFilterToAdd(QWidget* Parent = nullptr);
  ~TFrmSelectFilterToAdd() override;

  // The short name of the selected filter; empty without a selection.
  std::string GetSelectedFilterName() const;

  // OK follows the selection; a double click on an item acts as OK when that is enabled.
  void UpdateOkButton();
  void LBAvailableFiltersDblClick();

  QListWidget* LBAvailableFilters;
  QWidget* PnlBottom;
  QPushButton* BtnOk;
  QPushButton* BtnCancel;
};

}  // namespace quorvel

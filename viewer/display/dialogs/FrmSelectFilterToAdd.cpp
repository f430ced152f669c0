// The filter-type picker.
#include "viewer/display/dialogs/FrmSelectFilterToAdd.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "recording/filters/FilterFactory.h"
#include "viewer/display/dialogs/OkCancelPanel.h"

namespace quorvel {

// Shows the filter table as a list and gives back the short name of the line picked, by OK or by
// double click. A line's position is its index in the filter table, and GetSelectedFilterName
// relies on that, so the list must not be sorted or get extra lines. UpdateOkButton keeps OK tied
// to the selection.
TFrmSelectFilterToAdd::TFrmSelectFilterToAdd(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSelectFilterToAdd");
  setWindowTitle("Select filter to add");
  LBAvailableFilters = new QListWidget(this);
  LBAvailableFilters->setObjectName("LBAvailableFilters");
  for (int32_t I = 0; I < FilterTypeCount; ++I) {
    const std::string Name = FilterShortName(I);
    LBAvailableFilters->addItem(QString::fromStdString(Name + " (" + FilterDescriptionOfName(Name) + ")"));
  }
  const TOkCancelPanel Bottom = MakeOkCancelPanel(this, true);
  PnlBottom = Bottom.PnlBottom;
  BtnOk = Bottom.BtnOk;
  BtnCancel = Bottom.BtnCancel;
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(LBAvailableFilters, 1);
  Main->addWidget(PnlBottom);
  resize(360, 480);

  connect(LBAvailableFilters, &QListWidget::itemSelectionChanged, this,
          Guarded("TFrmSelectFilterToAdd", "LBAvailableFiltersClick", [this] { UpdateOkButton(); }));
  connect(LBAvailableFilters, &QListWidget::itemDoubleClicked, this,
          Guarded("TFrmSelectFilterToAdd", "LBAvailableFiltersDblClick", [this] { LBAvailableFiltersDblClick(); }));
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Nothing has signalled a selection yet, so OK's first state is set by hand.
  UpdateOkButton();
}

TFrmSelectFilterToAdd::~TFrmSelectFilterToAdd() = default;

std::string TFrmSelectFilterToAdd::GetSelectedFilterName() const {
  const QList<QListWidgetItem*> Selected = LBAvailableFilters->selectedItems();
  if (Selected.isEmpty()) return {};
  // The row number goes back into the table, so the line's text is never parsed: row 0 gives
  // FilterShortName(0).
  return FilterShortName(LBAvailableFilters->row(Selected.first()));
}

void TFrmSelectFilterToAdd::UpdateOkButton() { BtnOk->setEnabled(!LBAvailableFilters->selectedItems().isEmpty()); }

void TFrmSelectFilterToAdd::LBAvailableFiltersDblClick() {
  // Brings OK up to date first, so the test below does not depend on which signal of the double
  // click arrived earlier.
  UpdateOkButton();
  if (BtnOk->isEnabled()) accept();
}

}  // namespace quorvel

// The filter-type picker.
#include "viewer/display/dialogs/FrmSelectFilterToAdd.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "recording/filters/FilterFactory.h"

namespace quorvel {

TFrmSelectFilterToAdd::TFrmSelectFilterToAdd(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSelectFilterToAdd");
  setWindowTitle("Select filter to add");
  LBAvailableFilters = new QListWidget(this);
  LBAvailableFilters->setObjectName("LBAvailableFilters");
  for (int32_t I = 0; I < FilterTypeCount; ++I) {
    const std::string Name = FilterShortName(I);
    LBAvailableFilters->addItem(QString::fromStdString(Name + " (" + FilterDescriptionOfName(Name) + ")"));
  }
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnOk->setDefault(true);
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");
  // Both buttons of one width, 20 pixels apart around the panel's middle.
  const int ButtonWidth = std::max(BtnOk->sizeHint().width(), BtnCancel->sizeHint().width());
  BtnOk->setFixedWidth(ButtonWidth);
  BtnCancel->setFixedWidth(ButtonWidth);
  auto* Buttons = new QHBoxLayout(PnlBottom);
  Buttons->setContentsMargins(0, 6, 0, 6);
  Buttons->setSpacing(0);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnOk);
  Buttons->addSpacing(20);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);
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
  UpdateOkButton();
}

TFrmSelectFilterToAdd::~TFrmSelectFilterToAdd() = default;

std::string TFrmSelectFilterToAdd::GetSelectedFilterName() const {
  const QList<QListWidgetItem*> Selected = LBAvailableFilters->selectedItems();
  if (Selected.isEmpty()) return {};
  return FilterShortName(LBAvailableFilters->row(Selected.first()));
}

void TFrmSelectFilterToAdd::UpdateOkButton() { BtnOk->setEnabled(!LBAvailableFilters->selectedItems().isEmpty()); }

void TFrmSelectFilterToAdd::LBAvailableFiltersDblClick() {
  UpdateOkButton();
  if (BtnOk->isEnabled()) accept();
}

}  // namespace quorvel

// The remove-rows dialog over the signal tree.
#include "viewer/display/dialogs/FrmRemoveSignals.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"

namespace quorvel {

// Builds a dialog in which the user picks rows of the signal tree, and keeps the picked rows for
// the caller. The tree frame reports each selection change to FrameSelectionChange, which leaves
// Remove enabled only while something is selected. BtnRemoveClick then walks the frame's selection
// into FChosen and ends the dialog as accepted; Cancel ends it without touching FChosen. No row is
// removed here.
TFrmRemoveSignals::TFrmRemoveSignals(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmRemoveSignals");
  setWindowTitle("Remove signal(s)");
  GBAvailableSignals = new QGroupBox("Available signals", this);
  GBAvailableSignals->setObjectName("GBAvailableSignals");
  Frame = new TFrameTreeViewSelectSignals(GBAvailableSignals);
  auto* FrameLayout = new QVBoxLayout(GBAvailableSignals);
  FrameLayout->addWidget(Frame);

  Panel1 = new QWidget(this);
  Panel1->setObjectName("Panel1");
  BtnRemove = new QPushButton("Remove", Panel1);
  BtnRemove->setObjectName("BtnRemove");
  BtnRemove->setDefault(true);
  BtnCancel = new QPushButton("Cancel", Panel1);
  BtnCancel->setObjectName("BtnCancel");
  // Remove ends 10 pixels left of the panel's middle, Cancel starts 10 pixels right of it.
  const int ButtonWidth = std::max(BtnRemove->sizeHint().width(), BtnCancel->sizeHint().width());
  // Both buttons take the wider hint. With equal widths and equal stretches the 20 pixel gap lies
  // across the middle; unequal widths would shift it.
  BtnRemove->setFixedWidth(ButtonWidth);
  BtnCancel->setFixedWidth(ButtonWidth);
  auto* Buttons = new QHBoxLayout(Panel1);
  Buttons->setContentsMargins(0, 6, 0, 6);
  Buttons->setSpacing(0);
  Buttons->addStretch(1);
  Buttons->addWidget(BtnRemove);
  Buttons->addSpacing(20);
  Buttons->addWidget(BtnCancel);
  Buttons->addStretch(1);

  auto* Main = new QVBoxLayout(this);
  Main->addWidget(GBAvailableSignals, 1);
  Main->addWidget(Panel1);
  resize(440, 480);

  Frame->SetShowSourceSignals(false);
  Frame->OnSelectionChange = [this](TFrameTreeViewSelectSignals*) {
    GuardCall("TFrmRemoveSignals", "FrameSelectionChange", [this] { FrameSelectionChange(); });
  };
  connect(BtnRemove, &QPushButton::clicked, this,
          Guarded("TFrmRemoveSignals", "BtnRemoveClick", [this] { BtnRemoveClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // Sets Remove's first state, before the frame has reported a selection.
  FrameSelectionChange();
}

TFrmRemoveSignals::~TFrmRemoveSignals() = default;

void TFrmRemoveSignals::SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List) {
  Frame->SetDefaultCalibrations(List);
}

void TFrmRemoveSignals::SetRows(TCustomEDFCalibrationLinksList* Rows, const TEDFCalibrationToSignalsLink* Active) {
  Frame->SetCalibrationLinks(Rows);
  // Comes after the rows are listed, as the row to select has to be in the tree.
  if (Active != nullptr) Frame->SelectRow(Active);
  FrameSelectionChange();
}

void TFrmRemoveSignals::FrameSelectionChange() { BtnRemove->setEnabled(Frame->GetSelectedCount() > 0); }

void TFrmRemoveSignals::BtnRemoveClick() {
  // Drops the rows of an earlier press, so the list holds this selection only.
  FChosen.clear();
  TEDFCalibrationToSignalsLink* Row = nullptr;
  int32_t SourceIndex = -1;
  for (Frame->GetFirstSelected(Row, SourceIndex); Row != nullptr; Frame->GetNextSelected(Row, SourceIndex)) {
    // A negative index stands for the row itself; an entry for one of its sources is passed over.
    if (SourceIndex < 0) FChosen.push_back(Row);
  }
  done(QDialog::Accepted);
}

}  // namespace quorvel

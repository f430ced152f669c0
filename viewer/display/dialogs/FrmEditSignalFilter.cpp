// The one-signal filter dialog around the filter chain editor.
#include "viewer/display/dialogs/FrmEditSignalFilter.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"

namespace quorvel {

TFrmEditSignalFilter::TFrmEditSignalFilter(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEditSignalFilter");
  setWindowTitle("Signal filter");
  Frame = new TFrameSampledSignalFilter(this);
  Frame->SetShowApplyButtons(false);
  PnlBottom = new QWidget(this);
  PnlBottom->setObjectName("PnlBottom");
  BtnOk = new QPushButton("OK", PnlBottom);
  BtnOk->setObjectName("BtnOk");
  BtnCancel = new QPushButton("Cancel", PnlBottom);
  BtnCancel->setObjectName("BtnCancel");
  // OK ends 10 pixels left of the panel's middle, Cancel starts 10 pixels right of it.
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
  Main->addWidget(Frame, 1);
  Main->addWidget(PnlBottom);
  resize(560, 360);

  connect(BtnOk, &QPushButton::clicked, this, Guarded("TFrmEditSignalFilter", "BtnOkClick", [this] { BtnOkClick(); }));
  connect(BtnCancel, &QPushButton::clicked, this,
          Guarded("TFrmEditSignalFilter", "BtnCancelClick", [this] { BtnCancelClick(); }));
}

TFrmEditSignalFilter::~TFrmEditSignalFilter() = default;

void TFrmEditSignalFilter::SetSignal(TEDFSamplesCombiSignal* Signal) { Frame->SetSamplesSignal(Signal); }

std::string TFrmEditSignalFilter::GetFilterText() const { return Frame->GetFilterText(); }

void TFrmEditSignalFilter::BtnOkClick() {
  if (Frame->BtnSet->isEnabled()) {
    Frame->BtnSetClick();
    // The values did not pass (the editor said why): the filter is not what the user sees.
    if (Frame->EditState() != 0) return;
  }
  done(QDialog::Accepted);
}

void TFrmEditSignalFilter::BtnCancelClick() { done(QDialog::Rejected); }

}  // namespace quorvel

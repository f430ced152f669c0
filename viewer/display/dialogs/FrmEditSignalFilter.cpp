// The one-signal filter dialog around the filter chain editor.
#include "viewer/display/dialogs/FrmEditSignalFilter.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"
#include "viewer/display/dialogs/OkCancelPanel.h"

namespace quorvel {

// Puts the filter chain editor into a dialog and makes OK depend on its edit state. SetSignal
// loads the editor, OK pushes a pending edit through the editor's own BtnSetClick, and
// GetFilterText reads the chain back from the editor. No copy of the chain is kept here, so the
// text has to be read while the dialog still exists.
TFrmEditSignalFilter::TFrmEditSignalFilter(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmEditSignalFilter");
  setWindowTitle("Signal filter");
  Frame = new TFrameSampledSignalFilter(this);
  Frame->SetShowApplyButtons(false);
  const TOkCancelPanel Bottom = MakeOkCancelPanel(this, false);
  PnlBottom = Bottom.PnlBottom;
  BtnOk = Bottom.BtnOk;
  BtnCancel = Bottom.BtnCancel;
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
  // An enabled BtnSet stands for an edit not yet set. When it is disabled, nothing is pending and
  // the dialog closes with the chain as it is.
  if (Frame->BtnSet->isEnabled()) {
    Frame->BtnSetClick();
    // The values did not pass (the editor said why): the filter is not what the user sees.
    if (Frame->EditState() != 0) return;
  }
  done(QDialog::Accepted);
}

void TFrmEditSignalFilter::BtnCancelClick() { done(QDialog::Rejected); }

}  // namespace quorvel

// The picker of rows with a sampled signal of one sample frequency.
#include "viewer/display/dialogs/FrmSelectScreenSignalsSimple.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "foundation/ExceptionGuard.h"
#include "foundation/Locale.h"
#include "foundation/NumberFormat.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/dialogs/FrameTreeViewSelectSignals.h"
#include "viewer/display/dialogs/OkCancelPanel.h"
#include "viewer/display/rows/SignalRows.h"

namespace quorvel {

namespace {

// Source draws a sampled signal whose sampled combination has the sample frequency Fs.
bool DrawsSamplesAt(const TEDFSourceDataToScreenSignalLink& Source, double Fs) {
  // The order of the tests matters: GetSamplesCombiSignal is dereferenced without a null check, so
  // it is reached only once the combination exists and is of the samples kind.
  if (Source.GetPanelSignalKind() != PanelSignalSamples) return false;
  const TCustomEDFCombiSignal* Combi = Source.GetCombiSignal();
  if (Combi == nullptr || Combi->Kind() != CombiKindSamplesSignal) return false;
  return SameSampleFrequency(Source.GetSamplesCombiSignal()->SampleFrequency(), Fs);
}

}  // namespace

TFrmSelectScreenSignalsSimple::TFrmSelectScreenSignalsSimple(QWidget* Parent) : QDialog(Parent) {
  setObjectName("FrmSelectScreenSignalsSimple");
  setWindowTitle("Select signal(s)");
  Frame = new TFrameTreeViewSelectSignals(this);
  const TOkCancelPanel Bottom = MakeOkCancelPanel(this, true);
  PnlBottom = Bottom.PnlBottom;
  BtnOk = Bottom.BtnOk;
  BtnCancel = Bottom.BtnCancel;
  auto* Main = new QVBoxLayout(this);
  Main->addWidget(Frame, 1);
  Main->addWidget(PnlBottom);
  resize(420, 480);

  Frame->SetShowSourceSignals(false);
  Frame->OnSelectionChange = [this](TFrameTreeViewSelectSignals*) { FrameSelectionChange(); };
  // Must be in place before rows are given, as the frame asks it which entries to leave out; true
  // hides the entry.
  Frame->OnHideSignal = [this](TFrameTreeViewSelectSignals*, TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex) {
    return HideSignal(Row, SourceIndex);
  };
  connect(BtnOk, &QPushButton::clicked, this, &QDialog::accept);
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
  // With no rows listed yet this starts OK as disabled.
  FrameSelectionChange();
}

TFrmSelectScreenSignalsSimple::~TFrmSelectScreenSignalsSimple() = default;

void TFrmSelectScreenSignalsSimple::SetSampleFrequency(double Fs) {
  // Kept even when it is 0 or negative; HideSignal then hides every entry.
  FSampleFrequency = Fs;
  if (Fs > 0)
    setWindowTitle(
        QString::fromStdString("Select signal(s) (" + FormatFloatG(Fs, UserDefaultFormatSettings()) + "Hz)"));
  else
    setWindowTitle("Select signal(s)");
}

void TFrmSelectScreenSignalsSimple::SetCalibrationLinks(TCustomEDFCalibrationLinksList* List) {
  Frame->SetCalibrationLinks(List);
}

void TFrmSelectScreenSignalsSimple::SetDefaultCalibrations(const TQVDefaultCalibrationValuesList* List) {
  Frame->SetDefaultCalibrations(List);
}

void TFrmSelectScreenSignalsSimple::GetFirstSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex) {
  Frame->GetFirstSelected(Row, SourceIndex);
}

// Continues the walk begun by GetFirstSelected with the same two variables; a null Row ends it.
void TFrmSelectScreenSignalsSimple::GetNextSelected(TEDFCalibrationToSignalsLink*& Row, int32_t& SourceIndex) {
  Frame->GetNextSelected(Row, SourceIndex);
}

bool TFrmSelectScreenSignalsSimple::HideSignal(TEDFCalibrationToSignalsLink* Row, int32_t SourceIndex) const {
  // Without a usable frequency nothing can match, so the tree stays empty and OK stays disabled.
  if (FSampleFrequency <= 0 || Row == nullptr) return true;
  if (SourceIndex >= 0) {
    // The range test comes first, so an index past the end is hidden and never reaches GetSource.
    return SourceIndex >= Row->GetSourceCount() || !DrawsSamplesAt(*Row->GetSource(SourceIndex), FSampleFrequency);
  }
  // One matching source is enough to show the row: with sources of 100 and 200 Hz it is listed for
  // 200 and hidden for 50. A row without sources is hidden.
  for (int32_t I = 0; I < Row->GetSourceCount(); ++I)
    if (DrawsSamplesAt(*Row->GetSource(I), FSampleFrequency)) return false;
  return true;
}

void TFrmSelectScreenSignalsSimple::FrameSelectionChange() { BtnOk->setEnabled(Frame->GetSelectedCount() > 0); }

}  // namespace quorvel

// The container's side of the frequency analysis window: putting rows into it and taking them out,
// and making rows read again when its settings change, so that the spectra come from the data.
#include "viewer/display/container/QVEDFPanelContainer.h"

#include <QKeyEvent>

#include <algorithm>

#include "foundation/gui/forms/DialogPlacement.h"
#include "viewer/display/spectrum/FrmShowFrequencyAnalysis.h"

namespace quorvel {

TFrmShowFrequencyAnalysis* TQVEDFPanelContainer::FrequencyAnalysis() const { return FFrequencyAnalysis.get(); }

bool TQVEDFPanelContainer::InFrequencyAnalysis(const TEDFCalibrationToSignalsLink* Row) const {
  return FFrequencyAnalysis != nullptr && Row != nullptr && FFrequencyAnalysis->IndexOfRow(Row) >= 0;
}

void TQVEDFPanelContainer::FrequencyAnalysisSettingsChanged() {
  std::vector<int32_t> Windows;
  for (int32_t I = 0; I < FFrequencyAnalysis->LinkCount(); ++I) {
    TEDFCalibrationToSignalsLink* Row = FFrequencyAnalysis->GetLink(I)->Row();
    Row->SetNeedsReload(true);
    const int32_t W = Row->GetWindowIndex();
    if (W >= 0 && std::find(Windows.begin(), Windows.end(), W) == Windows.end()) Windows.push_back(W);
  }
  for (const int32_t W : Windows) RepaintWindow(W);
  if (OnStateChange) OnStateChange(this);
}

void TQVEDFPanelContainer::ToggleFrequencyAnalysis(TEDFCalibrationToSignalsLink* Row) {
  if (Row == nullptr) return;
  if (FFrequencyAnalysis == nullptr) {
    // A tool window of the screen's window: above it, below the dialogs it opens.
    FFrequencyAnalysis = std::make_unique<TFrmShowFrequencyAnalysis>(window());
    FFrequencyAnalysis->OnSettingsChange = [this] { FrequencyAnalysisSettingsChanged(); };
    FFrequencyAnalysis->OnClosed = [this] {
      if (OnStateChange) OnStateChange(this);
    };
    // The screen's keys work in the window too.
    FFrequencyAnalysis->OnKeyDown = [this](QKeyEvent* Event) { keyPressEvent(Event); };
    FFrequencyAnalysis->OnKeyUp = [this](QKeyEvent* Event) { keyReleaseEvent(Event); };
    FScreenSaverState.Add(FFrequencyAnalysis.get(), &TFrmShowFrequencyAnalysis::ScreenSaverChanged);
  }
  bool Changed = true;
  if (FFrequencyAnalysis->IndexOfRow(Row) >= 0) {
    FFrequencyAnalysis->RemoveRow(Row);
  } else {
    Changed = FFrequencyAnalysis->AddRow(Row) >= 0;
    if (Changed) Row->SetNeedsReload(true);
  }
  if (FFrequencyAnalysis->LinkCount() > 0 && FFrequencyAnalysis->isHidden()) {
    // Opened over the screen's window the first time, where it was left later; whole on the
    // screen either way.
    if (!FFrequencyAnalysis->testAttribute(Qt::WA_Moved)) CentreOver(*FFrequencyAnalysis, *this);
    KeepInsideScreen(*FFrequencyAnalysis);
    FFrequencyAnalysis->show();
    // Its charts may have grown it on showing.
    KeepInsideScreen(*FFrequencyAnalysis);
  }
  if (Changed && Row->GetWindowIndex() >= 0) RepaintWindow(Row->GetWindowIndex());
  if (OnStateChange) OnStateChange(this);
}

void TQVEDFPanelContainer::DropFromFrequencyAnalysis(int32_t W, int32_t R) {
  if (FFrequencyAnalysis == nullptr || FFrequencyAnalysis->LinkCount() == 0) return;
  for (size_t L = 0; L < FRowLists.size(); ++L) {
    if (W >= 0 && static_cast<size_t>(W) != L) continue;
    const TEDFCalibrationLinksList& Rows = *FRowLists[L];
    for (int32_t I = 0; I < Rows.GetCount(); ++I)
      if (R < 0 || I == R) FFrequencyAnalysis->RemoveRow(Rows.GetItem(I));
  }
}

}  // namespace quorvel

// The screen as the annotations window sees it: the open files, the active window's period
// and its move, the annotation sources of the active row and window, the main window's focus.
#include <QWidget>

#include "foundation/HPDateTime.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel {

bool TQVEDFPanelXMLLayoutContainerGUI::ActivePeriod(IHPDateTime& Start, IHPDateTime& End) {
  const TQVCustomFilePanel* Page = GetActiveFilePanel();
  if (Page == nullptr) return false;
  Start = Page->GetStartTime();
  End = Page->GetEndTime();
  return true;
}

void TQVEDFPanelXMLLayoutContainerGUI::SetActivePeriodStart(const IHPDateTime& Start) {
  const int32_t W = ActiveTimeWindow();
  // No end: the window keeps its duration.
  if (IsValidWindow(W) && Start) SetTimeWindowPeriod(W, Start, IHPDateTime());
}

void TQVEDFPanelXMLLayoutContainerGUI::CollectAnnotationSources(
    const TEDFCalibrationToSignalsLink& Row, std::vector<TAnnotationsSignalProperties>& Sources) const {
  for (int32_t I = 0; I < Row.GetSourceCount(); ++I) {
    const TEDFSourceDataToScreenSignalLink* Source = Row.GetSource(I);
    if (!Source->IsAnnotationSource()) continue;
    TAnnotationsSignalProperties Entry;
    Entry.Definition = Source->GetCombiSignal()->Definition();
    Entry.Filter = Source->GetCombiSignal()->FilterText();
    // A row shown as a hypnogram draws its annotations as a trace: its bars' colours are the
    // ones kept for when it shows bars again.
    if (const auto* Bars = dynamic_cast<const TQVBufferedAnnotationSignal*>(Source->GetPanelSignal())) {
      Entry.BarColor = Bars->Color();
      Entry.TextColor = Bars->Font().Color;
    } else if (Source->SavedColorsValid) {
      Entry.BarColor = Source->SavedBarColor;
      Entry.TextColor = Source->SavedTextColor;
    }
    Sources.push_back(Entry);
  }
}

bool TQVEDFPanelXMLLayoutContainerGUI::ActiveRowAnnotationSources(std::vector<TAnnotationsSignalProperties>& Sources) {
  Sources.clear();
  const TEDFCalibrationToSignalsLink* Row = GetActiveSignalRow();
  if (Row == nullptr) return false;
  CollectAnnotationSources(*Row, Sources);
  return true;
}

bool TQVEDFPanelXMLLayoutContainerGUI::ActiveWindowAnnotationSources(
    std::vector<TAnnotationsSignalProperties>& Sources) {
  Sources.clear();
  const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(ActiveTimeWindow());
  if (Rows == nullptr) return false;
  for (int32_t R = 0; R < Rows->GetCount(); ++R) CollectAnnotationSources(*Rows->GetItem(R), Sources);
  return true;
}

void TQVEDFPanelXMLLayoutContainerGUI::FocusMainWindow() {
  if (OnFocusMainWindow) {
    OnFocusMainWindow();
    return;
  }
  window()->activateWindow();
  setFocus();
}

}  // namespace quorvel

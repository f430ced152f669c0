// The screen's menu commands that open the dialogs of this layer: the window's properties,
// adding and removing signals, a row's composition, its annotation bars and its filter. A
// command whose dialog nobody supplied (TContainerDialogs) is not offered.
#include "viewer/display/container/EDFScreenCommands.h"
#include "viewer/display/container/EDFUserEventInfo.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"

namespace quorvel {

namespace {

// The source whose filter the filter command edits: the row's first sampled source, else
// its first source.
const TEDFSourceDataToScreenSignalLink* FilteredSource(const TEDFCalibrationToSignalsLink& Row) {
  if (const TEDFSourceDataToScreenSignalLink* Source = Row.GetFirstSamplesSource()) return Source;
  return Row.GetSourceCount() > 0 ? Row.GetSource(0) : nullptr;
}

TEDFCalibrationToSignalsLink* EventRow(const TUserEventInfo& EventInfo) {
  const auto* Event = dynamic_cast<const TEDFUserEventInfo*>(&EventInfo);
  return Event != nullptr ? Event->GetRowLink() : nullptr;
}

}  // namespace

bool TQVEDFPanelXMLLayoutContainerGUI::HasCommandDialog(int32_t CommandId, const TUserEventInfo& EventInfo) const {
  const TEDFCalibrationToSignalsLink* Row = EventRow(EventInfo);
  switch (CommandId) {
    case cmWindowProperties:
    case cmAddSignals: return true;
    case cmRemovePanes: return static_cast<bool>(Dialogs.ChooseRowsToRemove);
    case cmComposeSignals:
      return Row != nullptr &&
             (Row->GetFirstSamplesSource() != nullptr || static_cast<bool>(Dialogs.EditAnnotationBars));
    case cmComposeAnnotations: return Row != nullptr && static_cast<bool>(Dialogs.EditAnnotationBars);
    case cmSignalFilter: {
      const TEDFSourceDataToScreenSignalLink* Source = Row != nullptr ? FilteredSource(*Row) : nullptr;
      if (Source == nullptr) return false;
      return static_cast<bool>(Source->IsAnnotationSource() ? Dialogs.EditAnnotationFilter : Dialogs.EditSampledFilter);
    }
    default: return TQVEDFPanelXMLLayoutContainer::HasCommandDialog(CommandId, EventInfo);
  }
}

bool TQVEDFPanelXMLLayoutContainerGUI::RunCommandDialog(int32_t CommandId, TUserEventInfo& EventInfo) {
  const int32_t W = EventInfo.TimeWindowIndex;
  TEDFCalibrationToSignalsLink* Row = EventRow(EventInfo);
  switch (CommandId) {
    case cmWindowProperties: return IsValidWindow(W) && EditTimeWindowProperties(W);
    case cmAddSignals: return IsValidWindow(W) && AddSignalsToWindow(W);
    case cmRemovePanes: return IsValidWindow(W) && RemoveSignalsWithDialog(W);
    case cmComposeSignals:
      if (Row == nullptr) return false;
      EditSignalComposition(*Row);
      return true;
    case cmComposeAnnotations: return Row != nullptr && EditAnnotationBars(*Row);
    case cmSignalFilter:
      if (Row == nullptr) return false;
      EditSignalFilter(*Row);
      return true;
    default: return TQVEDFPanelXMLLayoutContainer::RunCommandDialog(CommandId, EventInfo);
  }
}

}  // namespace quorvel

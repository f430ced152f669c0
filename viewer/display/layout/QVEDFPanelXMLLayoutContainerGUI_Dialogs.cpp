// The dialogs behind the screen's commands: the remove dialog over the window's rows, the
// filter dialog of a sampled signal, the annotation filter builder, the annotation bars
// dialog with the add-signal dialog as its signal picker. Each runs through ExecuteDialog.
#include <QDialog>

#include <algorithm>

#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/annotations/FrmShowAnnotations.h"
#include "viewer/display/dialogs/FrmAddScreenSignal.h"
#include "viewer/display/dialogs/FrmEditSignalFilter.h"
#include "viewer/display/dialogs/FrmModifyAnnotationSignals.h"
#include "viewer/display/dialogs/FrmRegExprBuilder.h"
#include "viewer/display/dialogs/FrmRemoveSignals.h"
#include "viewer/display/dialogs/FrameSampledSignalFilter.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"

namespace quorvel {

// Makes each entry of Dialogs forward to the matching Run method of this object. The lambdas hold
// the container's pointer, so a copy of Dialogs must not be used after the container is gone.
void TQVEDFPanelXMLLayoutContainerGUI::InstallDialogs() {
  Dialogs.ChooseRowsToRemove = [this](TQVEDFPanelXMLLayoutContainerGUI& /*Container*/, int32_t W,
                                      std::vector<const TEDFCalibrationToSignalsLink*>& Rows) {
    return RunRemoveDialog(W, Rows);
  };
  Dialogs.EditSampledFilter = [this](TEDFSourceDataToScreenSignalLink& Source, std::string& Text) {
    return RunSampledFilterDialog(Source, Text);
  };
  Dialogs.EditAnnotationFilter = [this](TEDFSourceDataToScreenSignalLink& /*Source*/, std::string& Text) {
    // Text is passed both as the current expression and as the place for the new one. That works
    // because RunAnnotationFilterDialog hands Current to the builder before the dialog runs and
    // writes Text after OK.
    return RunAnnotationFilterDialog(Text, Text);
  };
  Dialogs.EditAnnotationBars = [this](TAnnotationBarsEdit& Edit) { return RunAnnotationBarsDialog(Edit); };
}

bool TQVEDFPanelXMLLayoutContainerGUI::RunRemoveDialog(int32_t W,
                                                       std::vector<const TEDFCalibrationToSignalsLink*>& Rows) {
  TEDFCalibrationLinksList* List = GetCalibrationLinks(W);
  // A window without a row list answers like Cancel, so the caller has one case to handle.
  if (List == nullptr) return false;
  TFrmRemoveSignals Dialog(this);
  Dialog.SetDefaultCalibrations(&DefaultCalibrations());
  // The active row is preselected when it is one of this window's.
  const TEDFCalibrationToSignalsLink* Active = GetActiveSignalRow();
  Dialog.SetRows(List, Active != nullptr && List->IndexOfRow(Active) >= 0 ? Active : nullptr);
  if (ExecuteDialog(Dialog) != QDialog::Accepted) return false;
  // Rows is written after OK; on Cancel it keeps what the caller put in it.
  Rows = Dialog.ChosenRows();
  return true;
}

// The dialog is filled from the source's signal, not from Text, which serves here for the answer
// alone. A source without a sampled signal gives false before any dialog is made.
bool TQVEDFPanelXMLLayoutContainerGUI::RunSampledFilterDialog(TEDFSourceDataToScreenSignalLink& Source,
                                                              std::string& Text) {
  TEDFSamplesCombiSignal* Signal = Source.GetSamplesCombiSignal();
  if (Signal == nullptr) return false;
  TFrmEditSignalFilter Dialog(this);
  // Dialogs that the filter frame opens itself also go through ExecuteDialog, so a test that
  // replaces it catches the nested ones too.
  Dialog.Frame->ShowModal = [this](QDialog& Inner) { return ExecuteDialog(Inner); };
  Dialog.SetSignal(Signal);
  if (ExecuteDialog(Dialog) != QDialog::Accepted) return false;
  Text = Dialog.GetFilterText();
  return true;
}

bool TQVEDFPanelXMLLayoutContainerGUI::RunAnnotationFilterDialog(const std::string& Current, std::string& Text) {
  TFrmRegExprBuilder Builder(this);
  Builder.setWindowTitle("Annotation filter");
  Builder.SetFilterExpression(Current);
  if (ExecuteDialog(Builder) != QDialog::Accepted) return false;
  Text = Builder.Expression();
  return true;
}

// Serves both the bars dialog and the annotations window. Without a files list, or with an empty
// one, it answers false and shows nothing.
bool TQVEDFPanelXMLLayoutContainerGUI::PickAnnotationSignal(const TAnnotationSignalPickRequest& Request,
                                                            std::string& Chosen) {
  if (Request.FilesList == nullptr || Request.FilesList->Count() == 0) return false;
  TFrmAddScreenSignal Dialog(this);
  Dialog.FormCaption = Request.Caption;
  Dialog.AddCaption = Request.AddCaption;
  Dialog.SetListSampledSignals(false);
  Dialog.SetCombineAllowed(false);
  Dialog.SetMultiSelect(false);
  Dialog.SetEditMode(false);
  Dialog.SetFilesList(Request.FilesList);
  // An empty definition means that nothing was chosen before, so the dialog opens without a preset
  // text.
  if (!Request.Definition.empty()) Dialog.SetResultText(Request.Definition);
  // OK with nothing picked counts as Cancel; this also keeps front() below off an empty list.
  if (ExecuteDialog(Dialog) != QDialog::Accepted || Dialog.Result().empty()) return false;
  Chosen = Dialog.Result().front();
  return true;
}

// Copies Edit into the dialog and, after OK, copies the dialog's state back. Cancel leaves Edit
// exactly as it came in.
bool TQVEDFPanelXMLLayoutContainerGUI::RunAnnotationBarsDialog(TAnnotationBarsEdit& Edit) {
  TFrmModifyAnnotationSignals Dialog(this);
  if (!Edit.FontName.empty() && Edit.FontSize > 0) Dialog.SetAnnotationFont(Edit.FontName, Edit.FontSize);
  Dialog.SetFilesList(Edit.FilesList);
  Dialog.SetRowHeight(Edit.RowHeight);
  // A height outside 0 .. 100, such as the -1 of a row without a usable one, is not passed on and
  // the dialog keeps its own start value.
  if (Edit.PanePercentage >= 0 && Edit.PanePercentage <= 100) Dialog.SetPanePercentage(Edit.PanePercentage);
  // Flat takes just the offset and vertical just the duration, without a SetOrientation call; the
  // remaining orientation has no number of its own and is set by name.
  if (Edit.Orientation == aoFlat) {
    Dialog.SetOffset(Edit.Offset);
  } else if (Edit.Orientation == aoVertical) {
    Dialog.SetDuration(Edit.Duration);
  } else {
    Dialog.SetOrientation(Edit.Orientation);
  }
  for (const TAnnotationsSignalProperties& Bar : Edit.Bars) {
    Dialog.AddBar(Bar.SourceId, Bar.Definition, Bar.Editable, Bar.TextColor, Bar.BarColor, Bar.ShowText, Bar.Filter);
  }
  Dialog.OnSelectFileSignal = [this](const TAnnotationSignalPickRequest& Request, std::string& Chosen) {
    return PickAnnotationSignal(Request, Chosen);
  };
  Dialog.OnEditFilter = [this](const std::string& Current, std::string& Result) {
    return RunAnnotationFilterDialog(Current, Result);
  };
  if (ExecuteDialog(Dialog) != QDialog::Accepted) return false;
  Edit.PanePercentage = Dialog.GetPanePercentage();
  Edit.Orientation = static_cast<uint8_t>(Dialog.GetOrientation());
  Edit.Offset = Dialog.GetOffset();
  Edit.Duration = Dialog.GetDuration();
  // The dialog's list replaces the old one as a whole, so bars removed or reordered there are so
  // in Edit too.
  Edit.Bars.clear();
  for (int32_t I = 0; I < Dialog.BarCount(); ++I) Edit.Bars.push_back(Dialog.Bars(I));
  return true;
}

void TQVEDFPanelXMLLayoutContainerGUI::ConnectAnnotationsWindow(TFrmShowAnnotations& Window) {
  Window.OnSelectFileSignal = [this](const TAnnotationSignalPickRequest& Request, std::string& Chosen) {
    return PickAnnotationSignal(Request, Chosen);
  };
  Window.OnExecuteFilterDialog = [this](TFrmModifyAnnotationSignals& Dialog) {
    // The window makes this dialog itself, so its filter button is connected here, just before it
    // runs.
    Dialog.OnEditFilter = [this](const std::string& Current, std::string& Result) {
      return RunAnnotationFilterDialog(Current, Result);
    };
    const TInteractionLock Lock(*this);
    return ExecuteDialog(Dialog) == QDialog::Accepted;
  };
  // The container is handed over last, when both handlers are already in place.
  Window.SetContainer(this);
}

}  // namespace quorvel

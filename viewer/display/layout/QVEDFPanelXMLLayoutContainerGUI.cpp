// The screen's dialog layer: the add-signal dialog for adding and composing, removing rows,
// a window's properties, the filter of a row and the keypad keys.
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainerGUI.h"

#include <QPushButton>

#include <algorithm>

#include "foundation/ExceptionGuard.h"
#include "foundation/NumberFormat.h"
#include "foundation/settings/QuorvelSettingsINIStorage.h"
#include "foundation/settings/SettingsStorage.h"
#include "recording/edf/EDFplusStandardTexts.h"
#include "foundation/UndoRedo.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/CombinationDefinition.h"
#include "recording/signals/EDFCombiSignal.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"
#include "viewer/display/dialogs/FrmAddScreenSignal.h"
#include "viewer/display/dialogs/FrmTimeWindowProperties.h"
#include "viewer/display/panels/QVCustomFilePanel.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel {

// Turns key presses and edit requests into modal dialogs and applies their answers to the rows of
// a time window. Dialogs run under an interaction lock and return plain values, such as
// definitions, a filter text or an edit record, which are then written to the row's sources and
// calibration. Changes to rows are grouped in an update scope, and several methods open an undo
// step that has to exist before the first change. LastFileIndex carries the chosen file from one
// add-signal dialog to the next, and FKeypad carries the origin of a key from keyPressEvent to
// DoKeyDown.
TQVEDFPanelXMLLayoutContainerGUI::TQVEDFPanelXMLLayoutContainerGUI() { InstallDialogs(); }

TQVEDFPanelXMLLayoutContainerGUI::~TQVEDFPanelXMLLayoutContainerGUI() = default;

// ---- Adding signals ----

void TQVEDFPanelXMLLayoutContainerGUI::PrepareAddSignalDialog(TFrmAddScreenSignal& Dialog) {
  Dialog.SetFileIndex(LastFileIndex);
  Dialog.SetFilesList(FilesList());
}

// Result and LastFileIndex are written only after the dialog was accepted, so a cancelled dialog
// leaves both as they were. True does not promise a selection: the accepted list can be empty,
// which AddSignalsWithDialog tests for itself.
bool TQVEDFPanelXMLLayoutContainerGUI::SelectScreenSignals(std::vector<std::string>& Result) {
  const TInteractionLock Lock(*this);
  if (FilesList() == nullptr || FilesList()->Count() == 0) return false;
  TFrmAddScreenSignal Dialog(this);
  // A remembered file closed since gives the first file (the dialog's rule).
  PrepareAddSignalDialog(Dialog);
  Dialog.BtnSelectAllClick();
  Dialog.BtnAdd->setFocus();
  if (ExecuteDialog(Dialog) != QDialog::Accepted) return false;
  Result = Dialog.Result();
  LastFileIndex = Dialog.GetFileIndex();
  return true;
}

bool TQVEDFPanelXMLLayoutContainerGUI::AddSignalsWithDialog(int32_t W) {
  // The destructor rebuilds the calibration lines on each way out, the early return included.
  // Being declared first, it is destroyed last, after the rows were added and the period was set.
  struct TRebuildAtEnd {
    TQVEDFPanelXMLLayoutContainerGUI& C;
    ~TRebuildAtEnd() { C.RebuildAllCalibrationLines(); }
  } RebuildAtEnd{*this};
  std::vector<std::string> Definitions;
  // The order matters: the dialog opens only for a valid window, and Definitions is filled by the
  // call before it is tested.
  if (!IsValidWindow(W) || !SelectScreenSignals(Definitions) || Definitions.empty()) return false;
  TDynLinkArray Links;
  AddSignals(W, Definitions, Links, -1, 0);
  // A null link counts as a signal that was not added, so one non-null link among several is
  // enough for true.
  const bool Added = std::any_of(Links.begin(), Links.end(), [](const auto* Link) { return Link != nullptr; });
  const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  // The count is taken after adding: a hypnogram added to a window that already had a row gives 2
  // rows, and the period stays as it is.
  if (Added && Rows != nullptr && Rows->GetCount() == 1 && Rows->GetItem(0)->GetShowAsHypnogram()) {
    // A lone hypnogram row shows the whole span of its signal.
    const TEDFSourceDataToScreenSignalLink* First = Rows->GetItem(0)->GetSource(0);
    if (First != nullptr && !First->IsAnnotationSource()) {
      const TCustomEDFCombiSignal* Signal = First->GetCombiSignal();
      // A sampled hypnogram sets the window to its own signal's start and end. An annotation
      // source takes the span of the whole files list below instead.
      SetTimeWindowPeriod(W, Signal->GetStartTime(), Signal->GetEndTime());
    } else if (First != nullptr) {
      SetTimeWindowPeriod(W, FilesList()->GetStartTime(), FilesList()->GetEndTime());
    }
  }
  return Added;
}

// Reuses the add-signal dialog in its information mode. It starts at file 0 instead of the
// remembered one, and the answer is ignored, so LastFileIndex does not change.
void TQVEDFPanelXMLLayoutContainerGUI::ShowOpenFileInformation() {
  if (FilesList() == nullptr || FilesList()->Count() == 0) return;
  const TInteractionLock Lock(*this);
  TFrmAddScreenSignal Dialog(this);
  Dialog.SetFileIndex(0);
  Dialog.SetFilesList(FilesList());
  Dialog.PrepareInfo();
  ExecuteDialog(Dialog);
}

// ---- Composition and filters ----

void TQVEDFPanelXMLLayoutContainerGUI::CompositionSourceAdded(TEDFSourceDataToScreenSignalLink& Source) {
  // Links are notified only when the call reports true. EditComposition runs this before it reads
  // the label and dimension of the new source, so both are taken from the source as this step
  // leaves it.
  if (ApplyDCUnattenuator(&Source)) NotifySourceLinks(&Source, 0);
}

void TQVEDFPanelXMLLayoutContainerGUI::EditSignalComposition(TEDFCalibrationToSignalsLink& Row) {
  // One sampled source is enough to choose the composition dialog, so a row mixing samples and
  // annotations goes there; the bars dialog gets rows without any sampled source.
  if (Row.GetFirstSamplesSource() != nullptr) {
    EditComposition(Row);
  } else {
    EditAnnotationBars(Row);
  }
}

void TQVEDFPanelXMLLayoutContainerGUI::EditComposition(TEDFCalibrationToSignalsLink& Row) {
  const TEDFSourceDataToScreenSignalLink* First = Row.GetFirstSamplesSource();
  if (First == nullptr || FilesList() == nullptr) return;
  const int32_t W = Row.GetWindowIndex();
  std::string Definition;
  {
    const TInteractionLock Lock(*this);
    TFrmAddScreenSignal Dialog(this);
    Dialog.SetListAnnotationSignals(false);
    Dialog.SetEditMode(true);
    PrepareAddSignalDialog(Dialog);
    Dialog.SetResultText(First->GetCombiSignal()->Definition());
    if (ExecuteDialog(Dialog) != QDialog::Accepted || Dialog.Result().empty()) return;
    // Only the first definition is used, since the row's sampled sources are replaced by a single
    // new one.
    Definition = Dialog.Result().front();
  }
  // A definition that does not read against the open files changes nothing.
  TDynIntegerArrayArray Weights;
  // Parsing fills Weights, which the second test reads, so the two cannot be swapped. A definition
  // of another kind than samples is refused here too, before an undo step exists.
  if (!ParseCombinationDefinition(Definition, FilesList(), Weights) ||
      CheckCombinationWeights(Weights, FilesList()) != CombiKindSamples) {
    return;
  }
  TUndoStep Step(UndoRedoList(), "Signal composition");
  // Read before the sources are exchanged, to decide below whether the new source can keep the
  // hypnogram display.
  const bool WasHypnogram = Row.GetShowAsHypnogram();
  TEDFSourceDataToScreenSignalLink* Source = nullptr;
  {
    const TUpdateScope Update(*this);
    // Runs backwards so that a deletion does not shift the sources still to be visited. With
    // samples, annotation, samples, it deletes 2 and then 0, and the annotation source stays in
    // the row.
    for (int32_t I = Row.GetSourceCount() - 1; I >= 0; --I) {
      if (!Row.GetSource(I)->IsAnnotationSource()) Row.DeleteSource(I);
    }
    Source = AddSignal(W, Definition, Row.GetIndex(), 0);
    if (Source == nullptr) return;
    CompositionSourceAdded(*Source);
    TQVEDFCalibration& Calibration = *Row.GetCalibration();
    Calibration.BeginUpdate();
    const std::string Label = Source->GetCombiSignal()->DerivedLabel();
    Calibration.SetLabel(Label);
    // A source that is not physical leaves the calibration's physical flag, unit and range alone;
    // only the label follows it.
    if (Source->IsPhysical()) {
      Calibration.SetIsPhysical(true);
      Calibration.SetUnit(Source->GetDimension());
      // The unit must be set before this lookup, which searches by the new label and the new unit
      // together. A negative index means no default, and the range is kept.
      const int32_t Default = DefaultCalibrations().FindDefault(Label, Calibration.Unit());
      if (Default >= 0) {
        const TQVDefaultCalibrationValues& Values = DefaultCalibrations().GetItem(Default);
        Calibration.SetRange(Values.Maximum, Values.Minimum);
        if (!Values.Unit.empty()) Calibration.SetUnit(Values.Unit);
      }
    }
    Calibration.EndUpdate();
    // The hypnogram display is only ever switched off here: a row that was not one stays a normal
    // row even when the new source is hypnogram-like.
    if (WasHypnogram && !Source->IsHypnogramLike()) Row.SetShowAsHypnogram(false);
    Row.SetNeedsReload(true);
  }
  if (TQVCustomSignalCalibrationPanel* Panel = Row.GetCalibrationPanel()) Panel->Repaint();
}

bool TQVEDFPanelXMLLayoutContainerGUI::EditSourceFilter(TEDFSourceDataToScreenSignalLink& Source, std::string& Text) {
  const TInteractionLock Lock(*this);
  // The kind of source decides which dialog callback is used, and an unset one counts as
  // cancelled. The edit works on a copy, so Text changes only on acceptance; applying it is left
  // to the caller.
  const auto& Edit = Source.IsAnnotationSource() ? Dialogs.EditAnnotationFilter : Dialogs.EditSampledFilter;
  if (!Edit) return false;
  std::string Result = Source.GetCombiSignal()->FilterText();
  if (!Edit(Source, Result)) return false;
  Text = Result;
  return true;
}

void TQVEDFPanelXMLLayoutContainerGUI::EditSignalFilter(TEDFCalibrationToSignalsLink& Row) {
  TEDFSourceDataToScreenSignalLink* Source = Row.GetFirstSamplesSource();
  if (Source == nullptr && Row.GetSourceCount() > 0) Source = Row.GetSource(0);
  if (Source == nullptr) return;
  std::string Text;
  if (!EditSourceFilter(*Source, Text)) return;
  // Opened after the dialog was accepted, so cancelling leaves no step in the history, and before
  // the first filter is set.
  const TUndoStep Step(UndoRedoList(), "Edit filter(s)");
  // Reached only for a row without sampled sources, because a sampled one is preferred above. The
  // filter goes to source 0 alone, and the calibration's unit is not touched.
  if (Source->IsAnnotationSource()) {
    Source->GetCombiSignal()->SetFilterText(Text);
    Source->SetNeedsReload(true);
    if (TQVCustomFilePanel* Panel = Row.GetFilePanel()) Panel->Repaint();
    return;
  }
  // Every sampled source of the row takes the filter; the row's dimension follows what the
  // filtered signals report: theirs when they agree, "?" when they differ.
  std::string Dimension;
  bool First = true;
  bool Agree = true;
  for (int32_t I = 0; I < Row.GetSourceCount(); ++I) {
    TEDFSourceDataToScreenSignalLink* Each = Row.GetSource(I);
    if (Each->IsAnnotationSource()) continue;
    Each->GetCombiSignal()->SetFilterText(Text);
    Each->SetNeedsReload(true);
    const std::string D = Each->GetDimension();
    // The first dimension is the reference for all later ones: uV, uV gives uV, while uV, mV, uV
    // gives "?".
    if (First) {
      Dimension = D;
      First = false;
    } else if (D != Dimension) {
      Agree = false;
    }
  }
  if (!First) Row.GetCalibration()->SetUnit(Agree ? Dimension : "?");
  if (TQVCustomSignalCalibrationPanel* Panel = Row.GetCalibrationPanel()) Panel->Repaint();
  // The page is read again through the new filter now, not at the next page change.
  if (TQVCustomFilePanel* Panel = Row.GetFilePanel()) Panel->Repaint();
}

// Copies the row's bars and calibration into an edit record, lets the dialog change that record,
// then writes it back. Until the dialog is accepted the row is only read, so false means it is
// unchanged.
bool TQVEDFPanelXMLLayoutContainerGUI::EditAnnotationBars(TEDFCalibrationToSignalsLink& Row) {
  if (!Dialogs.EditAnnotationBars) return false;
  TQVEDFCalibration& Calibration = *Row.GetCalibration();
  TAnnotationBarsEdit Edit;
  if (HasSettings()) {
    GetSettings().ReadString("Annotations/FontName", Edit.FontName, slAll);
    std::string Size;
    if (GetSettings().ReadString("Annotations/FontSize", Size, slAll)) Edit.FontSize = StrToIntDef(Size, 0);
  }
  Edit.FilesList = FilesList();
  const int32_t Band = Calibration.HeightPercentage();
  // A height outside 0 to 100 is passed as -1, and the same range test after the dialog ignores
  // it. A stored 140 thus survives unless the dialog supplies a valid percentage.
  Edit.PanePercentage = Band >= 0 && Band <= 100 ? Band : -1;
  Edit.Orientation = Calibration.Orientation();
  Edit.Offset = Calibration.OffsetPercentage();
  Edit.Duration = Calibration.Duration();
  Edit.RowHeight = Calibration.RowRect().Bottom - Calibration.RowRect().Top;
  std::vector<TEDFSourceDataToScreenSignalLink*> Sources;
  for (int32_t I = 0; I < Row.GetSourceCount(); ++I) {
    TEDFSourceDataToScreenSignalLink* Source = Row.GetSource(I);
    if (!Source->IsAnnotationSource()) continue;
    TAnnotationsSignalProperties Bar;
    // The id is the position in Sources, which holds annotation sources only, not the index in the
    // row. For samples, annotation, annotation, the ids are 0 and 1 while the row indexes are 1
    // and 2.
    Bar.SourceId = static_cast<int32_t>(Sources.size());
    Bar.Definition = Source->GetCombiSignal()->Definition();
    Bar.Filter = Source->GetCombiSignal()->FilterText();
    Bar.Editable = !IsAnnotationTagPattern(Bar.Filter);
    // A row shown as a hypnogram draws its annotations as a trace: the bars it shows again
    // afterwards take the colours kept for them.
    if (const auto* Bars = dynamic_cast<const TQVBufferedAnnotationSignal*>(Source->GetPanelSignal())) {
      Bar.TextColor = Bars->Font().Color;
      Bar.BarColor = Bars->Color();
      Bar.ShowText = Bars->ShowText();
    } else if (Source->SavedColorsValid) {
      Bar.TextColor = Source->SavedTextColor;
      Bar.BarColor = Source->SavedBarColor;
      // Only the two colours are kept with the source, so the text starts as shown.
      Bar.ShowText = true;
    } else {
      // The annotation font's colour; black (the window text colour) until the screen has one.
      Bar.TextColor = AnnotationFont() != nullptr ? AnnotationFont()->Color : clBlack;
      Bar.BarColor = clRed;
      Bar.ShowText = true;
    }
    Sources.push_back(Source);
    Edit.Bars.push_back(Bar);
  }
  {
    const TInteractionLock Lock(*this);
    if (!Dialogs.EditAnnotationBars(Edit)) return false;
  }
  const int32_t W = Row.GetWindowIndex();
  const TUpdateScope Update(*this);
  if (Edit.PanePercentage >= 0 && Edit.PanePercentage <= 100)
    Calibration.SetAnnotationHeightPercentage(Edit.PanePercentage);
  // The offset is written only for flat bars and the duration only for vertical ones; the value
  // belonging to the other orientation keeps its former setting.
  if (Edit.Orientation == aoFlat) Calibration.SetOffsetPercentage(Edit.Offset);
  if (Edit.Orientation == aoVertical) Calibration.SetDuration(Edit.Duration);
  Calibration.SetAnnotationOrientation(Edit.Orientation);
  std::vector<const TEDFSourceDataToScreenSignalLink*> Kept;
  for (size_t I = 0; I < Edit.Bars.size(); ++I) {
    const TAnnotationsSignalProperties& Bar = Edit.Bars[I];
    // An id outside Sources marks a bar that is new. With two sources, 0 and 1 are reused, while
    // -1 or 2 adds a signal to this row.
    const bool Known = Bar.SourceId >= 0 && static_cast<size_t>(Bar.SourceId) < Sources.size();
    TEDFSourceDataToScreenSignalLink* Source =
        Known ? Sources[static_cast<size_t>(Bar.SourceId)] : AddSignal(W, Bar.Definition, Row.GetIndex(), 0);
    if (Source == nullptr) continue;
    // The index is the bar's position in the edited list, so a bar skipped because its signal
    // could not be added leaves a gap in the numbering.
    Source->BarIndex = static_cast<int32_t>(I);
    TCustomEDFCombiSignal& Signal = *Source->GetCombiSignal();
    // A new source also passes through here: AddSignal received only the definition, so a filter
    // entered for the bar is set now.
    if (Signal.Definition() != Bar.Definition || Signal.FilterText() != Bar.Filter) {
      Signal.SetDefinition(Bar.Definition);
      Signal.SetFilterText(Bar.Filter);
      Source->SetNeedsReload(true);
    }
    if (auto* Bars = dynamic_cast<TQVBufferedAnnotationSignal*>(Source->GetPanelSignal())) {
      Bars->SetShowText(Bar.ShowText);
      Bars->SetColor(Bar.BarColor);
      if (const TFont* Font = AnnotationFont()) Bars->Font() = *Font;
      // Must follow the copy of the annotation font, which would otherwise overwrite the bar's own
      // text colour.
      Bars->Font().Color = Bar.TextColor;
    } else if (Source->IsAnnotationSource() && Row.GetShowAsHypnogram()) {
      // Kept for when the row shows bars again.
      Source->SavedBarColor = Bar.BarColor;
      Source->SavedTextColor = Bar.TextColor;
      Source->SavedColorsValid = true;
    }
    Kept.push_back(Source);
  }
  // The annotation sources that no bar refers to any more go.
  for (int32_t I = Row.GetSourceCount() - 1; I >= 0; --I) {
    // Sampled sources are never removed here. If the dialog returns no bars, Kept is empty and
    // every annotation source of the row goes.
    const TEDFSourceDataToScreenSignalLink* Source = Row.GetSource(I);
    if (Source->IsAnnotationSource() && std::find(Kept.begin(), Kept.end(), Source) == Kept.end()) {
      Row.DeleteSource(I);
    }
  }
  Calibration.SetAnnotationOrientation(Edit.Orientation);
  Row.SetNeedsReload(true);
  // Both flags are counted after the deletions. With 0 sampled and 2 annotation sources the range
  // is hidden and the row is annotations only; with 1 and 2 the range is shown and it is not.
  Calibration.SetShowRange(Row.GetSamplesSourceCount() > 0);
  Calibration.SetAnnotationsOnly(Row.GetAnnotationSourceCount() > 0 && Row.GetSamplesSourceCount() == 0);
  return true;
}

bool TQVEDFPanelXMLLayoutContainerGUI::ComposeAnnotations(TEDFCalibrationToSignalsLink& Row) {
  // The step is opened before the dialog because EditAnnotationBars both asks and changes the row.
  // It is withdrawn when that call returns false.
  TUndoStep Step(UndoRedoList(), "Add/view annotation");
  const bool Ok = EditAnnotationBars(Row);
  if (!Ok) Step.Cancel();
  return Ok;
}

// ---- Rows and windows ----

bool TQVEDFPanelXMLLayoutContainerGUI::RemoveSignalsWithDialog(int32_t W) {
  TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  if (Rows == nullptr || !Dialogs.ChooseRowsToRemove) return false;
  const TInteractionLock Lock(*this);
  TUndoStep Step(UndoRedoList(), "Remove signal(s)");
  std::vector<const TEDFCalibrationToSignalsLink*> Chosen;
  if (!Dialogs.ChooseRowsToRemove(*this, W, Chosen)) {
    Step.Cancel();
    return false;
  }
  {
    const TUpdateScope Update(*this);
    // By identity: each row is looked up again, so earlier removals shift nothing.
    for (const TEDFCalibrationToSignalsLink* Row : Chosen) {
      const int32_t Index = Rows->IndexOfRow(Row);
      // RemovePane takes an index, valid only until the next removal, hence the lookup just before
      // it. A row no longer in the list gives a negative index and is skipped.
      if (Index >= 0) RemovePane(W, Index);
    }
  }
  if (TQVCustomFilePanel* Panel = GetFilePanel(W)) Panel->Repaint();
  return true;
}

bool TQVEDFPanelXMLLayoutContainerGUI::EditTimeWindowProperties(int32_t W) {
  if (!IsValidWindow(W)) return false;
  const TInteractionLock Lock(*this);
  TFrmTimeWindowProperties Dialog(this);
  Dialog.SetContainer(this);
  Dialog.SetTimeWindowIndex(W);
  // Nothing is applied here: the dialog is given the container and the window index, and true says
  // only that it was accepted.
  return ExecuteDialog(Dialog) == QDialog::Accepted;
}

// ---- Keys ----

void TQVEDFPanelXMLLayoutContainerGUI::KeyDown(uint16_t& Key, TShiftState Shift, bool Keypad) {
  // Key keeps its value, so DoKeyDown hands it on to the base class. Escape is tested before the
  // busy check and therefore still gets through while the screen is busy.
  if (Key == VK_ESCAPE || InteractionLocked()) return;
  if (IsBusy()) {
    // Zero marks the key as handled, so keys other than Escape are swallowed while the screen is
    // busy.
    Key = 0;
    return;
  }
  if (!Keypad || (Shift & (ssShift | ssAlt | ssCtrl)) != 0) return;
  const int32_t W = ActiveTimeWindow();
  if (Key == VK_ADD && FilesList() != nullptr && FilesList()->Count() > 0 && IsValidWindow(W)) {
    // Cleared before the dialog opens, so the key counts as handled even if the user cancels. When
    // the conditions above fail, it stays set and reaches the base class.
    Key = 0;
    AddSignalsWithDialog(W);
  } else if (Key == VK_SUBTRACT && GetCalibrationLinks(W) != nullptr && GetCalibrationLinks(W)->GetCount() > 0) {
    Key = 0;
    RemoveSignalsWithDialog(W);
  }
}

void TQVEDFPanelXMLLayoutContainerGUI::DoKeyDown(uint16_t& Key, TShiftState Shift) {
  KeyDown(Key, Shift, FKeypad);
  if (Key != 0) TQVEDFPanelXMLLayoutContainer::DoKeyDown(Key, Shift);
}

void TQVEDFPanelXMLLayoutContainerGUI::keyPressEvent(QKeyEvent* Event) {
  // "+" and "-" act only from the numeric keypad.
  FKeypad = (Event->modifiers() & Qt::KeypadModifier) != 0;
  if ((Event->key() == Qt::Key_Plus || Event->key() == Qt::Key_Minus) && !FKeypad) {
    // Passed on to the parent, as a widget does with a key it does not handle.
    Event->ignore();
    return;
  }
  // FKeypad has to be set before this call, since DoKeyDown receives no keypad argument and reads
  // the field instead.
  TQVEDFPanelXMLLayoutContainer::keyPressEvent(Event);
  // Reset so that a DoKeyDown outside a key press is not taken for a keypad key.
  FKeypad = false;
}

}  // namespace quorvel

// Writing the screen as a layout document, the layout files and the undo steps that hold
// layout texts.
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"

#include <algorithm>
#include <map>

#include "foundation/Prompter.h"
#include "foundation/settings/QuorvelOwnFiles.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/helpers/layout/QuorvelLayoutCompressor.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel {

// Turns the screen into an XML layout document, and uses that text for layout files and undo
// steps. The Gather methods read panels into plain records, the Write methods hand these to the
// document writers, and WriteLayout runs them in a fixed order on a cleared document. SaveLayout
// stores the result in a file, CreateUndoItem keeps it in a history step and RestoreUndoItem loads
// it back. Undo, Redo and GoToState pass through MoveInHistory, which learns of a failed or
// refused restore from the flag FRestoreFailed and then puts the history back.
TQVEDFPanelXMLLayoutContainer::TQVEDFPanelXMLLayoutContainer() = default;

TQVEDFPanelXMLLayoutContainer::~TQVEDFPanelXMLLayoutContainer() = default;

// ---- Gathering ----

TLayoutRow TQVEDFPanelXMLLayoutContainer::GatherRow(const TEDFCalibrationToSignalsLink& Row, int32_t W) const {
  TLayoutRow Result;
  const TQVEDFCalibration* Calibration = Row.GetCalibration();
  const TQVCustomSignalCalibrationPanel* Panel = GetCalibrationPanel(W);
  // A row without a calibration is written with the record's default values.
  if (Calibration == nullptr) return Result;
  const int32_t RowsArea = Panel->GetRowsHeight();
  // A row 150 pixels high in an area of 600 gives 25. A negative height counts as 0, and an area
  // without height gives 100 instead of a division by zero.
  Result.HeightPercentage =
      RowsArea > 0
          ? RoundPercentAwayFromZero(static_cast<long double>(std::max(Calibration->Height(), 0)) * 100 / RowsArea)
          : 100;
  Result.ScreenLabel = Calibration->Label();
  Result.ShowAsHypnogram = Row.GetShowAsHypnogram();
  Result.LogScale = Calibration->LogScale();
  Result.ShowValues = Calibration->ShowValues();
  Result.ClipToPane = Calibration->ClipToPane();
  Result.Physical = Calibration->IsPhysical();
  Result.Minimum = Calibration->Minimum();
  Result.Maximum = Calibration->Maximum();
  Result.Dimension = Calibration->Unit();
  Result.MarkerHeight = Calibration->MarkerHeight();
  Result.MarkerHeightIsPercentage = Calibration->MarkerHeightIsPercentage();
  Result.MarkerHeightDimension = Calibration->MarkerHeightDimension();
  Result.MarkerWidth = Calibration->MarkerWidth();

  // Keyed by bar index, because the sources need not come in the order of their bars.
  std::map<int32_t, const TEDFSourceDataToScreenSignalLink*> Bars;
  for (int32_t I = 0; I < Row.GetSourceCount(); ++I) {
    const TEDFSourceDataToScreenSignalLink* Source = Row.GetSource(I);
    const TCustomEDFCombiSignal* Combi = Source->GetCombiSignal();
    if (Combi == nullptr) continue;
    if (Source->IsAnnotationSource()) {
      // emplace keeps the first source when two carry the same bar index.
      Bars.emplace(Source->BarIndex, Source);
      continue;
    }
    // The two texts are parallel lists, so both get the separator even when a filter is empty.
    // Definitions A and B, where only B has a filter F, give "A;B" and ";F".
    if (!Result.Combination.empty()) {
      Result.Combination += ";";
      Result.Filter += ";";
    }
    Result.Combination += Combi->Definition();
    Result.Filter += Combi->FilterText();
  }

  TLayoutLinkedAnnotations Annotations;
  Annotations.HeightPercentage = Calibration->HeightPercentage();
  Annotations.OffsetPercentage = Calibration->OffsetPercentage();
  Annotations.Duration = Calibration->Duration();
  Annotations.Orientation = Calibration->Orientation();
  // In the order of their bars, up to the first bar no source carries.
  for (int32_t Bar = 0;; ++Bar) {
    const auto It = Bars.find(Bar);
    // With bars 0, 1 and 3 only the first two are written, as the search stops at 2.
    if (It == Bars.end()) break;
    const TEDFSourceDataToScreenSignalLink* Source = It->second;
    TLayoutAnnotationSource Entry;
    // The signal can't be null here: sources without one were left out while Bars was filled.
    Entry.Combination = Source->GetCombiSignal()->Definition();
    Entry.Filter = Source->GetCombiSignal()->FilterText();
    // The cast gives null for another kind of signal and also when the source has no panel signal.
    if (const auto* Signal = dynamic_cast<const TQVBufferedAnnotationSignal*>(Source->GetPanelSignal())) {
      Entry.BarColor = Signal->Color();
      Entry.TextColor = Signal->Font().Color;
      Entry.BarOpacity = Signal->Opacity();
      Entry.ShowText = Signal->ShowText();
    } else {
      // Not drawn as bars (a hypnogram): the values a new bar would take.
      Entry.BarColor = 255;
      Entry.TextColor = 0;
      Entry.BarOpacity = 255;
      Entry.ShowText = true;
    }
    Annotations.Sources.push_back(std::move(Entry));
  }
  Result.LinkedAnnotations = std::move(Annotations);
  return Result;
}

TLayoutTimeWindow TQVEDFPanelXMLLayoutContainer::GatherTimeWindow(int32_t W, bool Snapshot) const {
  TLayoutTimeWindow Window;
  const TQVCustomFilePanel* File = GetFilePanel(W);
  const int32_t Area = WindowsTotalHeight();
  // The window's share of the height of all windows; 300 of 1200 gives 25.
  Window.HeightPercentage =
      Area > 0 ? RoundPercentAwayFromZero(static_cast<long double>(File->height()) * 100 / Area) : 100;
  Window.SidePanelWidthLeft = RoundPercentAwayFromZero(File->LeftPanelPercent());
  Window.SidePanelWidthRight = RoundPercentAwayFromZero(File->RightPanelPercent());
  Window.SidePanelsEnabled = File->SidePanelsEnabled();
  // Only snapshots carry these options; in a saved layout the record keeps its default.
  if (Snapshot) Window.MouseMoveDrawOptions = File->MouseMoveOptions();
  Window.TimeTickMarksFormat = File->TickMarks();
  // Without both ends of the page, Start and Duration keep their defaults.
  if (File->PageStart() && File->PageEnd()) {
    // The record gets a copy, so it does not share the time object of the panel.
    Window.Start = CopyHPDateTime(File->PageStart());
    Window.Duration = File->PageEnd()->SecondsSince(File->PageStart());
  }
  Window.ActiveSignal = GetCalibrationPanel(W)->GetActiveSignalIndex();
  return Window;
}

// ---- Writing ----

void TQVEDFPanelXMLLayoutContainer::WriteLayout(TQVXMLLayout& Document, bool Snapshot) {
  // The writers add to the document, so anything left from an earlier use has to go first.
  Document.Clear();
  WriteOpenFiles(Document, Snapshot);
  WriteVideo(Document);
  WriteScreenSettings(Document);
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) WriteTimeWindow(Document, W, Snapshot);
}

void TQVEDFPanelXMLLayoutContainer::WriteSignalRow(TQVXMLLayout& Document, TXMLNode SignalList, bool /*Snapshot*/,
                                                   const TEDFCalibrationToSignalsLink& Row, int32_t W) {
  WriteLayoutSignalRow(Document, SignalList, GatherRow(Row, W));
}

void TQVEDFPanelXMLLayoutContainer::WriteTimeWindow(TQVXMLLayout& Document, int32_t W, bool Snapshot) {
  // The window without rows first; its SignalList then takes them.
  WriteLayoutTimeWindow(Document, GatherTimeWindow(W, Snapshot), Snapshot);
  TXMLNode List = FindLayoutChild(Document, Document.GetDocumentElement(), "TimeWindowList");
  // The last child is the window written just above. This relies on windows being appended, and
  // the lookup has to come before the next window is written.
  TXMLNode Window = Document.GetLastChild(List, NODE_ELEMENT);
  TXMLNode Rows = FindLayoutChild(Document, Window, "SignalList");
  const TEDFCalibrationLinksList* Links = GetCalibrationLinks(W);
  // The window itself is already in the document, so without links it simply keeps an empty
  // SignalList.
  if (Links == nullptr) return;
  for (int32_t R = 0; R < Links->GetCount(); ++R) WriteSignalRow(Document, Rows, Snapshot, *Links->GetItem(R), W);
}

void TQVEDFPanelXMLLayoutContainer::WriteOpenFiles(TQVXMLLayout& Document, bool /*Snapshot*/) {
  TLayoutOpenFiles Files;
  // Without a files list the section is still written, with no files and no valid patient IDs.
  if (TCustomEDFFilesList* List = FilesList()) {
    for (int32_t I = 0; I < List->Count(); ++I) {
      const TCustomBaseEDFFile* File = List->Files(I);
      TLayoutFile Entry;
      Entry.FileName = File->FileName();
      // Labels are stored in the order of the file's signals, so a label's place in the list is
      // the signal's index.
      for (int32_t S = 0; S < File->SignalCount(); ++S) Entry.SignalLabels.push_back(File->SignalInfo(S).Label());
      Files.Files.push_back(std::move(Entry));
    }
    Files.ValidPatientIDs = List->PatientIds();
  }
  Files.DisplayedPatientID = GetDisplayedPatientID();
  WriteLayoutOpenFiles(Document, Files);
}

void TQVEDFPanelXMLLayoutContainer::WriteScreenSettings(TQVXMLLayout& Document) {
  TLayoutScreenSettings Settings;
  const int32_t ClientWidth = width();
  // Without a label column or a client width the percentage keeps its default, which also avoids
  // dividing by zero. A column of 150 in a width of 1000 gives 15.
  if (LabelColumn() != nullptr && ClientWidth > 0)
    Settings.CalibrationPanelWidthPercentage =
        RoundPercentHalfToEven(static_cast<long double>(LabelColumn()->width()) * 100 / ClientWidth);
  Settings.ActiveTimeWindow = ActiveTimeWindow();
  Settings.TimeWindowLink = TimeSynchronisationMode();
  WriteLayoutScreenSettings(Document, Settings);
}

void TQVEDFPanelXMLLayoutContainer::WriteVideo(TQVXMLLayout& Document) {
  std::vector<TLayoutVideoFile> Videos;
  // Information files come first and without a start, as they name the starts of their videos
  // themselves.
  for (const std::string& Name : VideoList().InfoFileNames()) Videos.push_back({Name, std::nullopt});
  for (const std::string& Name : VideoList().VideoFileNames()) {
    const int32_t I = VideoList().IndexOfFile(Name);
    TLayoutVideoFile Entry{Name, std::nullopt};
    // A name that the list does not find is still written, but without a start.
    if (I >= 0) Entry.StartDateTime = VideoList().Items(I).StartDateTime();
    Videos.push_back(std::move(Entry));
  }
  WriteLayoutVideo(Document, Videos);
}

// ---- Texts and files ----

std::string TQVEDFPanelXMLLayoutContainer::GetLayoutText(bool Snapshot) {
  TQVXMLLayout Document;
  WriteLayout(Document, Snapshot);
  return Document.GetXML();
}

bool TQVEDFPanelXMLLayoutContainer::CompressLayout(std::string& Text) { return CompressLayoutText(Text); }

bool TQVEDFPanelXMLLayoutContainer::SaveLayout(const std::string& FileName, TErrorMessage& Errors) {
  try {
    TQVXMLLayout Document;
    WriteLayout(Document, false);
    std::string Text = Document.GetXML();
    // CompressLayout changes Text in place. The document is what gets saved, so it has to be
    // loaded again from the compressed text; when nothing was compressed, it already holds the
    // right content.
    if (CompressLayout(Text) && !Document.LoadFromXML(Text)) {
      Errors.Add(Document.Errors().GetText());
      return false;
    }
    // Every layout's name is one the user chose (also the last layout's, saved at close); a layout replaces
    // layouts, and no other file of the program's own.
    Document.SetSavedAtChosenName(true, LayoutFileReason);
    if (Document.SaveToFile(FileName)) return true;
    // The document collects its own errors, so they are copied to the caller before it goes out of
    // scope.
    for (size_t I = 0; I < Document.Errors().Count(); ++I) Errors.Add(Document.Errors().Message(I).Text);
    return false;
  } catch (const Exception& E) {
    // An exception of this type becomes a message and a false result, so the caller handles it
    // like a failed save.
    Errors.Add("Exception: " + E.Message());
    return false;
  }
}

// ---- Undo ----

std::unique_ptr<TCustomUndoRedoListItem> TQVEDFPanelXMLLayoutContainer::CreateUndoItem() {
  auto Item = std::make_unique<TQVEDFPanelXMLUndoRedoListItem>();
  // An undo step is a snapshot, so it also holds the mouse-move options that a layout file leaves
  // out.
  Item->LayoutText = GetLayoutText(true);
  return Item;
}

void TQVEDFPanelXMLLayoutContainer::RestoreUndoItem(TObject* Item) {
  const auto* Layout = dynamic_cast<const TQVEDFPanelXMLUndoRedoListItem*>(Item);
  // An item of another type is ignored without marking the move as failed.
  if (Layout == nullptr) return;
  TErrorMessage Errors;
  TQVXMLLayout Document;
  bool Restored = false;
  // The text has to load before the document can be asked whether it is a layout.
  if (!Document.LoadFromXML(Layout->LayoutText) || !Document.IsLayoutDocument()) {
    Errors.Add("XML layout is invalid.");
  } else if (!ConfirmLayoutChange(Document, TLayoutChange::History)) {
    // Refused: the history move is undone as after a failed restore, without a message.
    FRestoreFailed = true;
    return;
  } else {
    // The last argument is evaluated before the call begins, so it holds the screen as it was
    // before the restore changes anything.
    Restored = RestoreOrRollBack(Document, Errors, false, true, GetLayoutText(true));
  }
  if (Restored) return;
  // The history list calls this method without getting a result back, so the flag is how
  // MoveInHistory learns of the failure.
  FRestoreFailed = true;
  std::string Text;
  // Joins the messages with line breaks between them and none at the end.
  for (size_t I = 0; I < Errors.Count(); ++I) Text += (I > 0 ? "\n" : "") + Errors.Message(I).Text;
  MessageDlg(Text, TMsgDlgType::mtError, mbOK, "Restore layout error");
}

// Accepts whatever it is given. A false result would make RestoreUndoItem mark the move as failed
// and return without a message.
bool TQVEDFPanelXMLLayoutContainer::ConfirmLayoutChange(TQVXMLLayout&, TLayoutChange) { return true; }

void TQVEDFPanelXMLLayoutContainer::MoveInHistory(const std::function<void()>& Move) {
  // Move is captured by value because the function may run after this call has returned, when a
  // reference to the parameter would no longer be valid.
  RunWhenIdle([this, Move] {
    TCustomUndoRedoList& History = UndoRedoList();
    // Count and position are read inside the deferred function, so they describe the history right
    // before the move and not at the time of the request.
    const int32_t Count = History.Count();
    const int32_t Position = History.Position();
    // Cleared first, so that only a restore during this move can set it.
    FRestoreFailed = false;
    Move();
    if (!FRestoreFailed) return;
    FRestoreFailed = false;
    // The entry that stood for the screen before undoing began goes with the failed step.
    if (History.Count() > Count) History.RevertLastAdd();
    // Comes after the removal, so the remembered position stands whatever RevertLastAdd did to it.
    // If a history of 5 entries grew to 6, the added one is taken off, and the position is then
    // the one from before the move.
    History.SetPosition(Position);
  });
}

void TQVEDFPanelXMLLayoutContainer::Undo() {
  MoveInHistory([this] { UndoRedoList().Undo(); });
}

void TQVEDFPanelXMLLayoutContainer::Redo() {
  MoveInHistory([this] { UndoRedoList().Redo(); });
}

void TQVEDFPanelXMLLayoutContainer::GoToState(int32_t Index) {
  // Index is captured by value for the same reason as Move: the jump may run later than this call.
  MoveInHistory([this, Index] { UndoRedoList().GoToState(Index); });
}

}  // namespace quorvel

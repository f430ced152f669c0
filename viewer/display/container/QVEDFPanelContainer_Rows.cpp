// The EDF screen's rows: adding a signal (its row's height, label, unit, range, hypnogram
// mode, marker size and default calibration, the window's first period, the same signal
// of consecutive recordings), cloning rows, the calibration changes of the label columns,
// the active row, the annotation font and the look-ups of windows and rows.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "foundation/FileOperations.h"
#include "foundation/NumericHelpers.h"
#include "foundation/TextHelpers.h"
#include "recording/files/EDFFileObjectsList.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/CombinationDefinition.h"
#include "recording/signals/EDFCombiSignalSource.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/signals/CustomSampleSignal.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel {

namespace {

// Values beyond the 32 bit range stop at its ends instead of wrapping round to the other sign.
int32_t ClampToInt32(int64_t Value) { return static_cast<int32_t>(std::clamp<int64_t>(Value, INT32_MIN, INT32_MAX)); }

// The folder of a file name, made absolute.
std::string FolderOf(const std::string& FileName) {
  // The error code overload does not throw. When the absolute path cannot be formed, the name is
  // used as given.
  std::error_code Error;
  std::filesystem::path Path = std::filesystem::absolute(std::filesystem::path(FileName), Error);
  if (Error) Path = std::filesystem::path(FileName);
  // Normalising works on the text alone and resolves no symbolic links: "/a/b/../c.edf" gives the
  // folder "/a".
  return Path.lexically_normal().parent_path().string();
}

}  // namespace

// ---- Adding a signal ----

TEDFSourceDataToScreenSignalLink* TQVEDFPanelContainer::AddSignal(int32_t W, const std::string& Definition, int32_t Row,
                                                                  int32_t Height) {
  // The undo step encloses everything, the update scope only the work on the rows. OnSignalsChange
  // is called after that scope has closed, so a listener sees the finished window, and it is not
  // called when no signal was added.
  CheckWindow(W, "AddSignal");
  const TUndoStep Step(UndoRedoList(), "Add signal");
  TEDFSourceDataToScreenSignalLink* Source = nullptr;
  {
    const TUpdateScope Update(*this);
    Source = AddSignalInner(W, Definition, Row, Height);
    if (Source == nullptr) return nullptr;
    // The index is asked from the source, because Row is negative when the caller wanted a new
    // row.
    SetActiveSignalRow(W, Source->GetSignalRowIndex());
    // While a batch of rows is being added the layout is left out here, which saves laying out the
    // window anew for each signal.
    if (FRowBatch == 0) RelayoutTimeWindow(W);
  }
  if (OnSignalsChange) OnSignalsChange(this);
  return Source;
}

TEDFSourceDataToScreenSignalLink* TQVEDFPanelContainer::AddSignalInner(int32_t W, const std::string& Definition,
                                                                       int32_t Row, int32_t Height) {
  // The order counts: the source must stand in its row before annotations can be linked to it, the
  // window's period taken from its file, or its row filled with the same signal of other
  // recordings. FAddingWithoutFollowUps skips the first and last of these, but the window still
  // gets its period.
  TEDFSourceDataToScreenSignalLink* Source = AddSource(W, Definition, Row, Height);
  if (Source == nullptr) return nullptr;
  if (!FAddingWithoutFollowUps) UpdateLinkedScoringAnnotationsOfSource(Source);
  StartWindowAtSourceFile(W, *Source);
  if (!FAddingWithoutFollowUps) AddSameSignalsOfOtherFiles(W, *Source);
  return Source;
}

TEDFSourceDataToScreenSignalLink* TQVEDFPanelContainer::AddSource(int32_t W, const std::string& Definition, int32_t Row,
                                                                  int32_t Height) {
  CheckWindow(W, "AddSignal");
  TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
  TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
  const bool NewRow = Row < 0;
  // A negative Row asks for a new row; an index past the last row is refused rather than taken as
  // a new one.
  if (!NewRow && Row >= Rows.GetCount()) return nullptr;
  // A text that is no combination over the open files makes no row.
  if (FFilesList == nullptr || CombinationSignalKind(Definition, FFilesList) == CombiKindNone) return nullptr;
  if (NewRow) {
    // Without a height the new row gets the average of the rows there (all of the column
    // when there are none); then every row is rescaled in proportion to fill the column.
    const int32_t Column = Labels->GetRowsHeight();
    const int32_t Count = Labels->GetCalibrationCount();
    // Count is read before the new row exists. With a column of 600 and three rows of 200 the new
    // row asks for 200, and scaling the sum of 800 back to 600 leaves 150 for each of the four. An
    // average of 12.5 rounds to 13.
    if (Height <= 0)
      Height = Count > 0 ? ClampToInt32(RoundAwayFromZero(static_cast<long double>(Column) / Count)) : Column;
    Row = AddSignalRow(W);
    Labels->GetCalibration(Row)->SetHeight(Height);
    Labels->DistributeRowHeights(false);
  }
  TEDFSourceDataToScreenSignalLink* Source = Rows.AddSourceForDefinition(Row, Definition);
  if (Source == nullptr) {
    // A row made for the source goes again.
    if (NewRow) {
      // The link row is deleted first and the heights are shared out again afterwards, so that the
      // remaining rows fill the column as before.
      Rows.DeleteRow(Row);
      Labels->DistributeRowHeights(false);
    }
    return nullptr;
  }
  // The panel signal comes before the row's set-up. It also rejects a source without a usable
  // combination by an exception, which is why InitialiseRow can use the combination untested.
  MakePanelSignal(W, *Source);
  if (NewRow) InitialiseRow(*Source);
  // The value scale belongs to rows with sampled data (or drawn as a hypnogram).
  if (TQVEDFCalibration* Calibration = Source->Row()->GetCalibration())
    Calibration->SetShowRange(Source->Row()->GetSamplesCombiSignalCount() > 0 || Source->Row()->GetShowAsHypnogram());
  Source->Row()->ApplyCalibration();
  return Source;
}

// The page takes over ownership of the new signal and the source keeps only its index in the
// page's list.
void TQVEDFPanelContainer::MakePanelSignal(int32_t W, TEDFSourceDataToScreenSignalLink& Source) {
  TQVEDFFilePanel* Page = GetEDFFilePanel(W);
  std::unique_ptr<TCustomPanelSignal> Signal;
  const TCustomEDFCombiSignal* Combination = Source.GetCombiSignal();
  const uint8_t Kind = Combination != nullptr ? Combination->Kind() : CombiKindNoneSignal;
  if (Kind == CombiKindAnnotationSignal) {
    auto Bars = std::make_unique<TQVBufferedAnnotationSignal>(Page);
    // The signal is prepared before the move, because Bars is empty afterwards.
    PrepareAnnotationSignal(*Bars);
    Signal = std::move(Bars);
  } else if (Kind == CombiKindSamplesSignal) {
    Signal = std::make_unique<TCustomBufferedSampleSignal>(Page);
  } else {
    throw EPanelContainer("Unknown signal type");
  }
  Source.PanelSignalIndex = Page->Signals().Add(std::move(Signal));
}

// Only a new row comes here; a source added to an existing row takes the calibration already
// there. The set-up has four endings: annotations, hypnogram, a row without a stored default, and
// a row with one.
void TQVEDFPanelContainer::InitialiseRow(TEDFSourceDataToScreenSignalLink& Source) {
  TEDFCalibrationToSignalsLink* Row = Source.Row();
  TQVEDFCalibration* Calibration = Row != nullptr ? Row->GetCalibration() : nullptr;
  if (Calibration == nullptr) return;
  if (Source.IsAnnotationSource()) {
    Calibration->BeginUpdate();
    Calibration->SetLabel(AnnotationRowLabel);
    Calibration->SetIsPhysical(false);
    Calibration->SetUnit("");
    // The arguments are maximum and then minimum, here and in the other calls of SetRange.
    Calibration->SetRange(1, 0);
    Calibration->SetShowRange(false);
    Calibration->EndUpdate();
    Source.ApplyCalibration();
    return;
  }
  // The label is also the key for the stored defaults further down, so a replaced label is looked
  // up under its new text.
  std::string Label = Source.GetCombiSignal()->DerivedLabel();
  // An annotation signal of a file read as plain EDF shows what it is.
  if (SameText(Label, "EDF Annotations") || SameText(Label, "EDFAnnotations")) Label = "Annotations are not EDF+";
  const bool Physical = Source.IsPhysical();
  const std::string Unit = Physical ? Source.GetDimension() : std::string();
  Calibration->BeginUpdate();
  Calibration->SetLabel(Label);
  Calibration->SetIsPhysical(Physical);
  Calibration->SetUnit(Unit);
  Calibration->EndUpdate();
  // A hypnogram leaves before marker size and defaults are applied. AddSource calls
  // ApplyCalibration on the row afterwards, so that is not needed here.
  if (Source.IsHypnogramLike()) {
    Row->SetShowAsHypnogram(true);
    return;
  }
  ApplyDefaultMarkerSize(*Calibration);
  const TEDFSamplesCombiSignal* Samples = Source.GetSamplesCombiSignal();
  const int32_t Default = DefaultCalibrations().FindDefault(Label, Unit);
  if (Default < 0) {
    // Without a default the row shows the signal's range until its data fits it.
    if (Samples != nullptr) Calibration->SetRange(Samples->GetPhysicalMaximum(), Samples->GetPhysicalMinimum());
    Source.ApplyCalibration();
    // The signal's own range is set first and serves until automatic scaling takes over. With a
    // stored default automatic scaling is not switched on, so that the default range stays.
    Source.SetAutoScale(true);
    return;
  }
  const TQVDefaultCalibrationValues& Entry = DefaultCalibrations().GetItem(Default);
  Calibration->BeginUpdate();
  Calibration->SetRange(Entry.Maximum, Entry.Minimum);
  // The unit is taken from the entry as well, so that range and unit come from the same place.
  Calibration->SetUnit(Entry.Unit);
  Calibration->EndUpdate();
  Source.ApplyCalibration();
}

void TQVEDFPanelContainer::StartWindowAtSourceFile(int32_t W, const TEDFSourceDataToScreenSignalLink& Source) {
  TQVCustomFilePanel* Page = GetFilePanel(W);
  // Only a window without a period is given one. Later signals leave the time the user is looking
  // at unchanged.
  if (Page->GetStartTime() || FFilesList == nullptr || FFilesList->Count() == 0) return;
  const TCustomEDFCombiSignal* Combination = Source.GetCombiSignal();
  if (Combination == nullptr || Combination->SourceCount() == 0 || Combination->GetSource(0) == nullptr) return;
  // Of a combination of several signals, the file of the first one decides.
  TCustomBaseEDFFile* File = Combination->GetSource(0)->SourceFile();
  if (File == nullptr) return;
  const IHPDateTime Start = RecordingStartTime(*File);
  if (!Start) return;
  const long double Record = File->FileInfo().RecordDuration();
  // The first page is one data record long: a record of 30 seconds starting at 22:00:00 gives a
  // page up to 22:00:30. A record duration of 0, which EDF+ allows for files holding only
  // annotations, would give an empty page, so the whole recording is shown instead.
  const IHPDateTime End = Record > 0 ? CopyHPDateTimePlusSeconds(Start, Record) : RecordingEndTime(*File);
  if (!End) return;
  const IHPDateTime First = FFilesList->GetStartTime();
  const IHPDateTime Last = FFilesList->GetEndTime();
  // The limits cover all open files, not just this one, and are in place before the period is set.
  // They are set as a pair or not at all.
  if (First && Last) {
    Page->SetFirstStartTime(First);
    Page->SetLastEndTime(Last);
  }
  SetTimeWindowPeriod(W, Start, End);
}

// The signals found are put into the same row, so that consecutive recordings continue each other
// in one pane.
void TQVEDFPanelContainer::AddSameSignalsOfOtherFiles(int32_t W, const TEDFSourceDataToScreenSignalLink& Source) {
  const TCustomEDFCombiSignal* Combination = Source.GetCombiSignal();
  if (FFilesList == nullptr || Combination == nullptr || Source.Row() == nullptr) return;
  TFindSameCombinations Same;
  Same.SetFilesList(FFilesList);
  Same.SetDefinition(Combination->Definition());
  const std::vector<std::string> Texts = Same.Results();
  TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
  const int32_t R = Rows.IndexOfRow(Source.Row());
  for (const std::string& Text : Texts) {
    // The sources are added directly to the list and not through AddSignalInner, which would start
    // this search again for each of them. A text that gives no source is skipped and the others
    // still follow.
    TEDFSourceDataToScreenSignalLink* Other = Rows.AddSourceForDefinition(R, Text);
    if (Other == nullptr) continue;
    MakePanelSignal(W, *Other);
    // The added sources take over the row's present calibration; InitialiseRow is not called, as
    // it would overwrite label and range.
    Other->ApplyCalibration();
  }
}

// ---- Windows ----

int32_t TQVEDFPanelContainer::AddWholeRecordingTimeWindow() {
  if (FFilesList == nullptr) return -1;
  // The active window is noted before the new one is made and set again at the end, so that the
  // overview window does not take the focus from the window in use.
  const int32_t Active = ActiveTimeWindow();
  const int32_t W = NewTimeWindow(true);
  if (W < 0) return W;
  SetTimeWindowHeightPercent(W, 20);
  const IHPDateTime First = FFilesList->Count() > 0 ? FFilesList->GetStartTime() : nullptr;
  const IHPDateTime Last = FFilesList->Count() > 0 ? FFilesList->GetEndTime() : nullptr;
  if (First && Last) {
    // The history is locked just for setting the period, not for making the window.
    const THistoryLock Lock(UndoRedoList());
    SetWindowPeriodNoSync(W, First, Last);
  }
  if (IsValidWindow(Active)) SetActiveTimeWindow(Active);
  return W;
}

int32_t TQVEDFPanelContainer::FindAnnotationsOnlyTimeWindow() const {
  for (int32_t W = 0; W < static_cast<int32_t>(FRowLists.size()); ++W) {
    const TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
    // A window without rows does not count, although it has no sampled signals either.
    if (Rows.GetCount() > 0 && Rows.GetSamplesCombiSignalCount() == 0) return W;
  }
  return -1;
}

int32_t TQVEDFPanelContainer::FindTimeWindowForFolderOf(const std::string& FileName) const {
  std::error_code Error;
  const std::filesystem::path Absolute = std::filesystem::absolute(std::filesystem::path(FileName), Error);
  // A folder that does not exist or cannot be examined gives -1 before the open files are looked
  // at.
  if (Error || !std::filesystem::is_directory(Absolute.lexically_normal().parent_path(), Error)) return -1;
  if (FFilesList == nullptr) return -1;
  // The same folder and the same file by what they are, never by names compared ignoring letter case.
  const std::string Folder = FileIdentityKey(FolderOf(FileName));
  for (int32_t I = 0; I < FFilesList->Count(); ++I) {
    const TCustomBaseEDFFile* File = FFilesList->Files(I);
    if (File == nullptr || FileIdentityKey(FolderOf(File->FileName())) != Folder) continue;
    // The file itself is left out; the search is for a neighbour. With "/rec/a.edf" shown in
    // window 1, asking for "/rec/b.edf" gives 1, whereas asking for "/rec/a.edf" finds nothing
    // unless another file of that folder is shown.
    if (IsSameFileOrName(File->FileName(), FileName)) continue;
    for (int32_t W = 0; W < static_cast<int32_t>(FRowLists.size()); ++W) {
      const TCombiSelectedSignalArray& Signals = FRowLists[static_cast<size_t>(W)]->CombiSignals();
      for (int32_t S = 0; S < Signals.Count(); ++S)
        if (Signals.Signals(S).UsesFile(File)) return W;
    }
  }
  return -1;
}

// The first window that is long enough is returned, not the best fit: with windows of 10, 30 and
// 3600 seconds, 20 gives index 1. Without one the result is -1.
int32_t TQVEDFPanelContainer::FindTimeWindowByMinDuration(long double Seconds) const {
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W)
    if (GetFilePanel(W)->GetDuration() >= Seconds) return W;
  return -1;
}

// ---- Rows ----

bool TQVEDFPanelContainer::ActiveRowHasAnnotations() const {
  const TEDFCalibrationToSignalsLink* Row = GetActiveSignalRow();
  return Row != nullptr && Row->GetAnnotationSourceCount() > 0;
}

bool TQVEDFPanelContainer::ActiveWindowHasAnnotations() const {
  // Without an active window there is no list of rows, and the answer is false.
  const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(ActiveTimeWindow());
  if (Rows == nullptr) return false;
  for (int32_t R = 0; R < Rows->GetCount(); ++R)
    if (Rows->GetItem(R)->GetAnnotationSourceCount() > 0) return true;
  return false;
}

int32_t TQVEDFPanelContainer::CloneSignalRow(int32_t W, int32_t R) {
  CheckWindow(W, "CloneSignalRow");
  TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
  TEDFCalibrationToSignalsLink* Source = Rows.GetItem(R);
  // The base class copies the row of the label column; the sources behind it are copied here. A
  // negative result means there is no new row, and nothing more is done.
  const int32_t N = TQVPanelContainerGUIDefaultInterface::CopySignalRowTo(W, R, W);
  if (N < 0) return N;
  TEDFCalibrationToSignalsLink* Copy = Rows.AddRow();
  for (int32_t I = 0; I < Source->GetSourceCount(); ++I)
    Copy->GetSource(Copy->AddSource())->Assign(*Source->GetSource(I));
  const TQVEDFCalibration* From = Source->GetCalibration();
  if (TQVEDFCalibration* To = Copy->GetCalibration(); From != nullptr && To != nullptr) {
    // The mode is switched before the range and unit are copied, so that these are written last
    // and match the original row.
    if (From->ShowAsHypnogram() != To->ShowAsHypnogram()) Copy->SetShowAsHypnogram(From->ShowAsHypnogram());
    To->BeginUpdate();
    To->SetRange(From->Maximum(), From->Minimum());
    To->SetUnit(From->Unit());
    To->EndUpdate();
  }
  RelayoutTimeWindow(W);
  return N;
}

void TQVEDFPanelContainer::RemovePane(int32_t W, int32_t R) {
  CheckWindow(W, "RemovePane");
  const TUndoStep Step(UndoRedoList(), "Remove pane");
  {
    const TUpdateScope Update(*this);
    // This needs the row's index while it still points to the row, so it comes before the
    // deletion. The lines are rebuilt after it, from the rows that remain.
    DropFromFrequencyAnalysis(W, R);
    FRowLists[static_cast<size_t>(W)]->DeleteRow(R);
    RebuildCalibrationLines(W);
    GetFilePanel(W)->ClearSelections();
  }
  if (OnSignalsChange) OnSignalsChange(this);
}

void TQVEDFPanelContainer::MoveSignalRowTo(int32_t SrcW, int32_t SrcRow, bool Clone, int32_t& DstRow, int32_t DstW) {
  TQVPanelContainerGUIDefaultInterface::MoveSignalRowTo(SrcW, SrcRow, Clone, DstRow, DstW);
  // A move within one window leaves the set of files it reads unchanged, so the captions need no
  // renewal.
  if (SrcW == DstW) return;
  // The pages name the files their rows read now.
  for (const int32_t W : {DstW, SrcW}) {
    std::string Caption;
    GetTimeWindowCaption(W, Caption);
    GetFilePanel(W)->SetCaption(Caption);
  }
}

void TQVEDFPanelContainer::EndScreenUpdate() {
  // The pages changed their width: every window reads its page again.
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) RefreshTimeWindowData(W, true);
  TQVPanelContainerGUIDefaultInterface::EndScreenUpdate();
}

void TQVEDFPanelContainer::SetActiveSignalRow(int32_t W, int32_t R) {
  TQVPanelContainerGUIDefaultInterface::SetActiveSignalRow(W, R);
  TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  if (Rows == nullptr) return;
  // The active row is kept in two places, the base class and the list of rows. Both are set here,
  // so a change of active row should go through this method.
  Rows->SelectRow(R);
  RepaintWindow(W);
  UpdateMouseMarker(W, -1);
}

// ---- Calibration changes of the label columns ----

int32_t TQVEDFPanelContainer::WindowOfCalibrationPanel(const QObject* Panel) const {
  // The panel is matched by address. For an unknown sender the result is -1, for which
  // GetCalibrationLinks gives no rows, and so the handlers below return without doing anything.
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W)
    if (GetCalibrationPanel(W) == Panel) return W;
  return -1;
}

void TQVEDFPanelContainer::CalibrationChanged(QObject* Sender) {
  const int32_t W = WindowOfCalibrationPanel(Sender);
  TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  if (Rows == nullptr) return;
  const TUndoStep Step(UndoRedoList(), "Calibration(s) changed");
  // The row of the calibration that changed; without one every row of the window.
  TEDFCalibrationToSignalsLink* Row = nullptr;
  try {
    // A calibration that has no row in this window is treated as not found, whether FindRow
    // returns null or throws.
    if (auto* Changed = dynamic_cast<TQVEDFCalibration*>(FChangedCalibration)) Row = Rows->FindRow(Changed);
  } catch (const std::exception&) {
    Row = nullptr;
  }
  if (Row != nullptr)
    Row->ApplyCalibration();
  else if (FChangedCalibration == nullptr)
    Rows->ApplyAllCalibrations();
  else
    return;
  RepaintWindow(W);
  UpdateMouseMarker(W, -1);
  if (OnCalibrationChange) OnCalibrationChange(this);
}

void TQVEDFPanelContainer::CalibrationHeightChanged(QObject* Sender) {
  const int32_t W = WindowOfCalibrationPanel(Sender);
  if (GetCalibrationLinks(W) == nullptr) return;
  const TUndoStep Step(UndoRedoList(), "Calibration height change");
  // The panes take their new heights first. The calibration lines, the repaint and the marker all
  // depend on those heights and therefore follow.
  RelayoutTimeWindow(W);
  RebuildCalibrationLines(W);
  RepaintWindow(W);
  UpdateMouseMarker(W, -1);
}

void TQVEDFPanelContainer::CalibrationRowsChanged(QObject* Sender) {
  const int32_t W = WindowOfCalibrationPanel(Sender);
  if (GetCalibrationLinks(W) != nullptr) RelayoutTimeWindow(W);
}

// ---- Annotation font ----

void TQVEDFPanelContainer::SetAnnotationFont(const TFont& Font) {
  // Setting the same font again stops here and spares a repaint of all windows.
  if (FAnnotationFont && FAnnotationFont->Name == Font.Name && FAnnotationFont->Size() == Font.Size() &&
      FAnnotationFont->Style == Font.Style && FAnnotationFont->Charset == Font.Charset)
    return;
  // The font is stored before the loop, because ApplyAnnotationFont reads it from the field and
  // not from an argument.
  FAnnotationFont = Font;
  // The list itself keeps the place of this walk, so nothing in the loop may start another walk
  // over the same list. Sources without a panel signal and sampled signals fail the cast and are
  // passed over.
  for (const auto& Rows : FRowLists)
    for (TEDFSourceDataToScreenSignalLink* S = Rows->GetFirstSource(); S != nullptr; S = Rows->GetNextSource())
      if (auto* Bars = dynamic_cast<TCustomAnnotationSignal*>(S->GetPanelSignal())) ApplyAnnotationFont(*Bars);
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) RepaintWindow(W);
}

void TQVEDFPanelContainer::ApplyAnnotationFont(TCustomAnnotationSignal& Signal) const {
  // As long as no font has been set, a signal keeps its own. Otherwise these four properties are
  // written, the same four that SetAnnotationFont compares, so a further one has to be added in
  // both places.
  if (!FAnnotationFont) return;
  Signal.Font().Name = FAnnotationFont->Name;
  Signal.Font().SetSize(FAnnotationFont->Size());
  Signal.Font().Style = FAnnotationFont->Style;
  Signal.Font().Charset = FAnnotationFont->Charset;
}

}  // namespace quorvel

// The EDF screen's row lists kept in step with the container's windows, the open-files
// list and the notifications the layouts rely on.
#include "viewer/display/container/QVEDFPanelContainer.h"
#include "viewer/display/spectrum/FrmShowFrequencyAnalysis.h"
#include "viewer/display/video/FrmQuorvelVideoPlayer.h"

#include <algorithm>
#include <optional>

#include "recording/files/EDFFilesList.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/container/EDFUserEventInfo.h"
#include "viewer/display/signals/CustomSampleSignal.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel {

// Subscribes to the container's own video list. The destructor takes the same handler off again,
// so the two calls must stay a pair.
TQVEDFPanelContainer::TQVEDFPanelContainer() {
  CreateHintTimer();
  FVideoList.GetOnChange().Add(this, &TQVEDFPanelContainer::VideoListChanged);
}

// Takes the container apart in dependency order: handlers come off first, the video window lets go
// of the list it plays before it is destroyed, and the frequency analysis goes while the rows it
// links to still exist. Clearing the row lists earlier would leave those links pointing at
// destroyed rows.
TQVEDFPanelContainer::~TQVEDFPanelContainer() {
  FVideoList.GetOnChange().Remove(this, &TQVEDFPanelContainer::VideoListChanged);
  if (FVideoWindow) FVideoWindow->SetVideoList(nullptr);
  FVideoWindow.reset();
  // The files list belongs to someone else and can outlive the container, so a handler left on it
  // would be called on a destroyed object.
  if (FFilesList != nullptr) FFilesList->Changes().Remove(this, &TQVEDFPanelContainer::FilesListChange);
  FFrequencyAnalysis.reset();
  FRowLists.clear();
}

// ---- Open files ----

void TQVEDFPanelContainer::SetFilesList(TCustomEDFFilesList* List) {
  // Setting the same list again does nothing, which also keeps the change handler from being added
  // twice.
  if (List == FFilesList) return;
  if (FFilesList != nullptr) FFilesList->Changes().Remove(this, &TQVEDFPanelContainer::FilesListChange);
  // Stored before any window is made or removed below, because AddTimeWindow and ApplyTimeLimits
  // read the member and not the parameter.
  FFilesList = List;
  if (FFilesList == nullptr) {
    if (GetTimeWindowCount() > 0) {
      // RemoveAllTimeWindows opens an undo step of its own. The lock around it keeps a detached
      // list from showing up as an edit of the user's.
      const THistoryLock Lock(UndoRedoList());
      RemoveAllTimeWindows();
    }
    return;
  }
  // A screen that makes its first window by itself gets one when it has none.
  if (ChildControlsCreated() && GetTimeWindowCount() == 0) NewTimeWindow(true);
  FFilesList->Changes().Add(this, &TQVEDFPanelContainer::FilesListChange);
  // Row lists made later get the files list in AddTimeWindow; this loop serves the windows that
  // are there already.
  for (const auto& Rows : FRowLists) Rows->SetFilesList(FFilesList);
  // This is the overload without arguments: it sets the limits and raises the annotations
  // notification, but opens no undo step and does not fire OnFilesListChanged.
  FilesListChanged();
  // Windows without a period show a data record from the first start (the whole span
  // when no file has records of a positive duration).
  const IHPDateTime First = FFilesList->Count() > 0 ? FFilesList->GetStartTime() : nullptr;
  const IHPDateTime Last = FFilesList->Count() > 0 ? FFilesList->GetEndTime() : nullptr;
  // An empty list, or one without a start or end time, leaves the windows without a period.
  if (!First || !Last) return;
  const long double Record = FFilesList->MinRecordDuration();
  // For a first start of 22:00:00 and a shortest record of 30 s, a window without a period gets
  // 22:00:00 to 22:00:30. With a record duration of 0 it runs to the last end instead. Windows
  // that have a start time keep their period.
  const THistoryLock Lock(UndoRedoList());
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W)
    if (!GetFilePanel(W)->GetStartTime())
      SetWindowPeriodNoSync(W, First, Record > 0 ? CopyHPDateTimePlusSeconds(First, Record) : CopyHPDateTime(Last));
}

void TQVEDFPanelContainer::FilesListChange(TObject* Sender, TEDFFilesListChange Kind) {
  FilesListChanged(Sender, static_cast<int32_t>(Kind));
}

void TQVEDFPanelContainer::FilesListChanged() {
  // The limits come first, so that listeners of the annotations notification find the windows
  // already bounded by the new files.
  ApplyTimeLimits();
  DisplayedAnnotationsChanged();
}

void TQVEDFPanelContainer::FilesListChanged(TObject* /*Sender*/, int32_t Kind) {
  // A load that pumped the queue finds its rows changed and stops.
  for (const auto& Rows : FRowLists) {
    Rows->BeginUpdate();
    Rows->EndUpdate();
  }
  {
    // At most one of the two is filled, chosen by the kind of change. Being declared outside the
    // branches, it stays open until the end of this block and covers the row removal, the new
    // limits and the patient ID. It is closed again before OnFilesListChanged fires.
    std::optional<THistoryLock> Lock;
    std::optional<TUndoStep> Step;
    if (Kind == 1 || Kind == 4)
      Lock.emplace(UndoRedoList());
    else if (Kind == 2)
      Step.emplace(UndoRedoList(), "File open");
    else if (Kind == 0 || Kind == 3)
      Step.emplace(UndoRedoList(), "File close");
    // Only a cleared list empties the windows here. After a single removed file (kind 3) this
    // method deletes no rows.
    if (Kind == 0)
      for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
        TQVCustomFilePanel* Page = GetFilePanel(W);
        // The page is held while its rows go. The catch block releases it too, since an exception
        // would otherwise leave the page's update count raised and the page frozen.
        Page->BeginUpdate();
        try {
          RemoveAllSignals(W);
        } catch (...) {
          Page->EndUpdate();
          throw;
        }
        Page->EndUpdate();
      }
    FilesListChanged();
    // Runs for every kind of change, so removing the last file (kind 3) clears the patient ID just
    // as clearing the list does.
    if (FFilesList != nullptr && FFilesList->Count() == 0) SetDisplayedPatientID("");
  }
  // Changes are counted while notifications are off. A change that arrives with them on resets the
  // count, as its own notification covers the earlier ones.
  if (FFilesListNotify) {
    FPendingFilesListNotifications = 0;
    if (OnFilesListChanged) OnFilesListChanged(this);
  } else {
    ++FPendingFilesListNotifications;
  }
}

void TQVEDFPanelContainer::ApplyTimeLimits() {
  if (FFilesList == nullptr) return;
  // The times are asked for only when there are files. With an empty list both stay null, and the
  // navigator and the windows keep the limits they had.
  const IHPDateTime Start = FFilesList->Count() > 0 ? FFilesList->GetStartTime() : nullptr;
  const IHPDateTime End = FFilesList->Count() > 0 ? FFilesList->GetEndTime() : nullptr;
  if (Navigator() != nullptr && Start && End) {
    Navigator()->SetFirstStartTime(Start);
    Navigator()->SetLastEndTime(End);
  }
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
    if (!Start || !End) continue;
    GetFilePanel(W)->SetFirstStartTime(Start);
    GetFilePanel(W)->SetLastEndTime(End);
  }
}

bool TQVEDFPanelContainer::IsFileDisplayed(int32_t FileIndex) const {
  // A missing list or an index outside it counts as not displayed, so callers need not check the
  // index first.
  if (FFilesList == nullptr || FileIndex < 0 || FileIndex >= FFilesList->Count()) return false;
  const TCustomBaseEDFFile* File = FFilesList->Files(FileIndex);
  for (const auto& Rows : FRowLists)
    for (int32_t I = 0; I < Rows->CombiSignals().Count(); ++I)
      if (Rows->CombiSignals().Signals(I).UsesFile(File)) return true;
  return false;
}

// ---- Rows ----

TEDFCalibrationLinksList* TQVEDFPanelContainer::GetCalibrationLinks(int32_t W) const {
  // The range check makes this the lookup for indexes that may be invalid, such as -1 for no
  // active window. Methods that index FRowLists directly call CheckWindow first.
  return W >= 0 && W < static_cast<int32_t>(FRowLists.size()) ? FRowLists[static_cast<size_t>(W)].get() : nullptr;
}

TQVEDFFilePanel* TQVEDFPanelContainer::GetEDFFilePanel(int32_t W) const {
  // Gives null when the page is of another class, because the factory passed to AddTimeWindow
  // decides which class is made.
  return dynamic_cast<TQVEDFFilePanel*>(GetFilePanel(W));
}

TQVEDFSignalCalibrationPanel* TQVEDFPanelContainer::GetEDFCalibrationPanel(int32_t W) const {
  return dynamic_cast<TQVEDFSignalCalibrationPanel*>(GetCalibrationPanel(W));
}

TEDFCalibrationToSignalsLink* TQVEDFPanelContainer::GetActiveSignalRow() const {
  TEDFCalibrationLinksList* Rows = GetCalibrationLinks(ActiveTimeWindow());
  // With no active window the row list is null and the method returns here, before the calibration
  // panel is used on the next line.
  if (Rows == nullptr) return nullptr;
  const int32_t R = GetCalibrationPanel(ActiveTimeWindow())->GetActiveSignalIndex();
  return R >= 0 && R < Rows->GetCount() ? Rows->GetItem(R) : nullptr;
}

int32_t TQVEDFPanelContainer::AddSignalRow(int32_t W) {
  CheckWindow(W, "AddSignalRow");
  // The label column gets its row first and the row list appends one after it. Both sides have to
  // grow together, because row R of the panel and row R of the list are matched by index alone.
  const int32_t R = TQVPanelContainerGUIDefaultInterface::AddSignalRow(W);
  FRowLists[static_cast<size_t>(W)]->AddRow();
  return R;
}

TEDFSourceDataToScreenSignalLink* TQVEDFPanelContainer::AddSignalNoFollowUps(int32_t W, const std::string& Definition,
                                                                             int32_t Row, int32_t Height, bool Flag) {
  // The previous value is put back rather than false, so a call made inside another one does not
  // switch off the outer call's setting. This holds on the exception path as well.
  const bool Saved = FAddingWithoutFollowUps;
  FAddingWithoutFollowUps = Flag;
  try {
    TEDFSourceDataToScreenSignalLink* Source = AddSignal(W, Definition, Row, Height);
    FAddingWithoutFollowUps = Saved;
    return Source;
  } catch (...) {
    FAddingWithoutFollowUps = Saved;
    throw;
  }
}

void TQVEDFPanelContainer::AddSignals(int32_t W, const std::vector<std::string>& Definitions, TDynLinkArray& Links,
                                      int32_t Row, int32_t Height) {
  Links.clear();
  CheckWindow(W, "AddSignals");
  TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
  // Taken before anything is added: it decides at the end whether the window keeps its period or
  // moves to the start of its files.
  const bool HadRows = Rows.GetCount() > 0;
  const TUndoStep Step(UndoRedoList(), Definitions.size() >= 2 ? "Add signals" : "Add signal");
  {
    // The bracket closes before the notifications below, so listeners run after all the sources
    // are in place and the screen update has ended.
    const TUpdateScope Update(*this);
    for (const std::string& Definition : Definitions) Links.push_back(AddSignal(W, Definition, Row, Height));
  }
  // The new sources are announced before the un-attenuator is tried, so listeners hear of a source
  // (kind 2) before they hear of its changed filter (kind 0).
  NotifySourceLinks(Links, 2);
  TDynLinkArray Attenuated;
  for (TEDFSourceDataToScreenSignalLink* Link : Links)
    if (ApplyDCUnattenuator(Link)) Attenuated.push_back(Link);
  if (!Attenuated.empty()) NotifySourceLinks(Attenuated, 0);
  if (HadRows) {
    // The page at once: the new sources are read, the others keep what they drew.
    TQVCustomFilePanel* Page = GetFilePanel(W);
    // Reading at once needs a page with both ends and no other work running on it. Otherwise the
    // sources keep their reload marks, and the read is left to a later draw.
    if (Page->PageStart() && Page->PageEnd() && !Page->IsBusy()) {
      Rows.SetReadPeriod(Page->DataStart() ? Page->DataStart() : Page->PageStart(),
                         Page->DataEnd() ? Page->DataEnd() : Page->PageEnd(), false);
      Rows.LoadData();
      // The data has just been loaded, so the marks are cleared; the repaint below would otherwise
      // read the same page a second time.
      Rows.SetNeedsReload(false);
    }
    RepaintWindow(W);
  } else {
    StartWindowAtFilesStart(W);
  }
}

void TQVEDFPanelContainer::StartWindowAtFilesStart(int32_t W) {
  CheckWindow(W, "StartWindowAtFilesStart");
  if (FFilesList == nullptr) return;
  std::vector<std::string> Names;
  // The names come from the window's own rows, so open files that the window does not show have no
  // say in where it starts.
  FRowLists[static_cast<size_t>(W)]->GetFileNames(Names);
  IHPDateTime Earliest;
  for (int32_t I = 0; I < FFilesList->Count(); ++I) {
    TCustomBaseEDFFile* File = FFilesList->Files(I);
    if (File == nullptr || std::find(Names.begin(), Names.end(), File->FileName()) == Names.end()) continue;
    const IHPDateTime Start = RecordingStartTime(*File);
    // For used files that start at 23:00 and 22:00, the second is -3600 s from the first and
    // replaces it. Files without a start time are passed over.
    if (Start && (!Earliest || Start->SecondsSince(Earliest) < 0)) Earliest = Start;
  }
  TQVCustomFilePanel* Page = GetFilePanel(W);
  if (!Earliest) return;
  // Read before the period is changed. A window of 60 s moved to 22:00:00 ends at 22:01:00; one
  // without a duration gets 30 s.
  const long double Duration = Page->GetDuration();
  const THistoryLock Lock(UndoRedoList());
  SetWindowPeriodNoSync(W, Earliest, CopyHPDateTimePlusSeconds(Earliest, Duration > 0 ? Duration : 30));
}

void TQVEDFPanelContainer::StartAllWindowsAtFilesStart() {
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) StartWindowAtFilesStart(W);
}

TEDFSourceDataToScreenSignalLink* TQVEDFPanelContainer::AddSignalWithoutExtras(int32_t W, const std::string& Definition,
                                                                               int32_t Row) {
  return AddSource(W, Definition, Row, 0);
}

void TQVEDFPanelContainer::RelayoutTimeWindow(int32_t W) {
  CheckWindow(W, "RelayoutTimeWindow");
  // The label column is laid out first, because the signals are then placed from the row
  // rectangles it has just computed.
  GetCalibrationPanel(W)->LayoutRows();
  FRowLists[static_cast<size_t>(W)]->ApplyAllCalibrations();
}

// ---- Windows and rows ----

int32_t TQVEDFPanelContainer::AddTimeWindow(const TFilePanelClass& FilePanelClass,
                                            const TCalibrationPanelClass& CalibrationPanelClass, bool Visible) {
  // The list is there before the window, so that everything the new window announces finds
  // its rows.
  FRowLists.push_back(std::make_unique<TEDFCalibrationLinksList>(this));
  // The new list gets the files and the current hypnogram settings before its window exists, so
  // rows added while the window is being made already use them.
  FRowLists.back()->SetFilesList(FFilesList);
  FRowLists.back()->SetJumpOnMovementTime(FHypnogramJumpOnMovementTime);
  FRowLists.back()->SetJumpOnUnscored(FHypnogramJumpOnUnscored);
  int32_t W = -1;
  try {
    W = TQVPanelContainerGUIDefaultInterface::AddTimeWindow(FilePanelClass, CalibrationPanelClass, Visible);
  } catch (...) {
    // The list was appended before the window, so a failure has to take it off again. One list too
    // many would break the match between FRowLists and the windows. The same holds below when the
    // base returns a negative index.
    FRowLists.pop_back();
    throw;
  }
  if (W < 0) {
    FRowLists.pop_back();
    return W;
  }
  // A calibration change names its row.
  TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
  // The handler captures the panel and not the index W, because removing or swapping windows
  // changes the index. The changed row is held in FChangedCalibration for the length of the call,
  // and the earlier value is restored afterwards so that nested changes unwind correctly.
  Labels->SetOnCalibrationChange([this, Labels](TQVCustomCalibration* Row) {
    TQVCustomCalibration* const Saved = FChangedCalibration;
    FChangedCalibration = Row;
    try {
      CalibrationChanged(Labels);
    } catch (...) {
      FChangedCalibration = Saved;
      throw;
    }
    FChangedCalibration = Saved;
  });
  // The page passes itself as Sender, and DrawFileDataHandler looks up its current window index on
  // each draw. The connection therefore stays right after windows are swapped or removed.
  GetFilePanel(W)->DrawFileData = [this](TQVCustomFilePanel* Sender, const IHPDateTime& DataStart,
                                         const IHPDateTime& DataEnd, bool ReloadRequired, bool BuffersInvalid,
                                         bool ContinuesReading, bool& Handled) {
    DrawFileDataHandler(Sender, DataStart, DataEnd, ReloadRequired, BuffersInvalid, ContinuesReading, Handled);
  };
  ConnectPointerHandlers(W);
  GetFilePanel(W)->OnTimeMarkerMoved = [this](TQVCustomFilePanel*, TDateTime Time) { VideoTimeMarkerMoved(Time); };
  ShowVideoRangesOf(GetFilePanel(W));
  // In a batch the other windows have their limits already: only the new one takes them.
  if (!InWindowBatch() || W == 0) {
    ApplyTimeLimits();
  } else if (FFilesList != nullptr && FFilesList->Count() > 0) {
    GetFilePanel(W)->SetFirstStartTime(FFilesList->GetStartTime());
    GetFilePanel(W)->SetLastEndTime(FFilesList->GetEndTime());
  }
  // A new window shows the first data record from the first start (the whole span when no
  // file has records of a positive duration).
  TQVCustomFilePanel* File = GetFilePanel(W);
  // A window that already received a page while it was being made keeps it.
  if (!File->PageStart() && FFilesList != nullptr && FFilesList->Count() > 0) {
    const IHPDateTime First = FFilesList->GetStartTime();
    const IHPDateTime Last = FFilesList->GetEndTime();
    const long double Record = FFilesList->MinRecordDuration();
    if (First && Last) {
      const THistoryLock Lock(UndoRedoList());
      SetWindowPeriodNoSync(W, First, Record > 0 ? CopyHPDateTimePlusSeconds(First, Record) : CopyHPDateTime(Last));
    }
  }
  return W;
}

void TQVEDFPanelContainer::SetWindowHeights(const TDynIntegerArray& Heights, bool RelayoutRows) {
  TQVPanelContainerGUIDefaultInterface::SetWindowHeights(Heights, RelayoutRows);
  // Without RelayoutRows only the base class acts, and the rows keep the heights and calibrations
  // they had.
  if (!RelayoutRows) return;
  // Rows that follow their window's height are no edit of the user's.
  const THistoryLock Lock(UndoRedoList());
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
    // The heights are shared out before RelayoutTimeWindow places the signals, which it does from
    // the resulting row rectangles.
    GetCalibrationPanel(W)->DistributeRowHeights(false);
    RelayoutTimeWindow(W);
  }
}

void TQVEDFPanelContainer::RemoveTimeWindow(int32_t W) {
  CheckWindow(W, "RemoveTimeWindow");
  // The last window goes through RemoveAllTimeWindows, which clears the row lists itself, so
  // nothing after this branch may run for it.
  if (GetTimeWindowCount() == 1) {
    const TUndoStep Step(UndoRedoList(), "Remove timewindow");
    RemoveAllTimeWindows();
    return;
  }
  // Has to come before the row list is moved out, while index W still leads to the rows that are
  // leaving.
  DropFromFrequencyAnalysis(W);
  // The list leaves the vector before the base removes the window, so calls made during the
  // removal find the later windows' rows under their new indexes. With three windows and W = 1,
  // the list of window 2 moves to 1. If the base throws, the list goes back to its old place.
  std::unique_ptr<TEDFCalibrationLinksList> Rows = std::move(FRowLists[static_cast<size_t>(W)]);
  FRowLists.erase(FRowLists.begin() + W);
  try {
    TQVPanelContainerGUIDefaultInterface::RemoveTimeWindow(W);
  } catch (...) {
    FRowLists.insert(FRowLists.begin() + W, std::move(Rows));
    throw;
  }
  // The windows left grew: their rows are placed anew.
  for (const auto& Left : FRowLists) Left->ApplyAllCalibrations();
}

void TQVEDFPanelContainer::RemoveAllTimeWindows() {
  // The step holds the screen as it is, rows included: it is taken before they go.
  const TUndoStep Step(UndoRedoList(), "Remove all timewindows");
  DropFromFrequencyAnalysis(-1);
  FRowLists.clear();
  TQVPanelContainerGUIDefaultInterface::RemoveAllTimeWindows();
}

void TQVEDFPanelContainer::SwapTimeWindows(int32_t I, int32_t J) {
  CheckWindow(I, "SwapTimeWindows");
  CheckWindow(J, "SwapTimeWindows");
  // The lists are swapped ahead of the windows, so whatever the base class triggers already finds
  // each window's own rows. If it fails, a second swap restores the order.
  std::swap(FRowLists[static_cast<size_t>(I)], FRowLists[static_cast<size_t>(J)]);
  try {
    TQVPanelContainerGUIDefaultInterface::SwapTimeWindows(I, J);
  } catch (...) {
    std::swap(FRowLists[static_cast<size_t>(I)], FRowLists[static_cast<size_t>(J)]);
    throw;
  }
}

void TQVEDFPanelContainer::RemoveSignal(int32_t W, int32_t R) {
  CheckWindow(W, "RemoveSignal");
  const TUndoStep Step(UndoRedoList(), "Remove signal");
  {
    const TUpdateScope Update(*this);
    // Deletes the row's signals and its label-column row.
    DropFromFrequencyAnalysis(W, R);
    FRowLists[static_cast<size_t>(W)]->DeleteRow(R);
    // Rebuilt after the row is gone and still inside the update bracket, so the screen is not
    // drawn with lines of the deleted row.
    RebuildCalibrationLines(W);
  }
  // Fired after the update bracket has closed but while the undo step is still open.
  if (OnSignalsChange) OnSignalsChange(this);
}

void TQVEDFPanelContainer::RemoveAllSignals(int32_t W) {
  CheckWindow(W, "RemoveAllSignals");
  const TUndoStep Step(UndoRedoList(), "Remove all signals");
  {
    const TUpdateScope Update(*this);
    // The rows are deleted from the last to the first, so the indexes of those still waiting do
    // not shift. The base class then clears its own side of the window.
    TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
    DropFromFrequencyAnalysis(W);
    while (Rows.GetCount() > 0) Rows.DeleteRow(Rows.GetCount() - 1);
    TQVPanelContainerGUIDefaultInterface::RemoveAllSignals(W);
  }
}

void TQVEDFPanelContainer::MoveSignalRow(int32_t W, int32_t From, int32_t To) {
  CheckWindow(W, "MoveSignalRow");
  if (From < 0 || To < 0) return;
  TEDFCalibrationLinksList& Rows = *FRowLists[static_cast<size_t>(W)];
  if (From >= Rows.GetCount() || To >= Rows.GetCount()) return;
  // Opened only after both indexes are checked, so a rejected move leaves no step behind. List and
  // label column are then moved by the same pair of indexes, and the signals are placed anew.
  const TUndoStep Step(UndoRedoList(), "Move signal(s)");
  Rows.MoveRow(From, To);
  TQVPanelContainerGUIDefaultInterface::MoveSignalRow(W, From, To);
  Rows.ApplyAllCalibrations();
}

int32_t TQVEDFPanelContainer::CopySignalRowTo(int32_t W, int32_t R, int32_t TargetW) {
  CheckWindow(W, "CopySignalRowTo");
  CheckWindow(TargetW, "CopySignalRowTo");
  TEDFCalibrationToSignalsLink* Source = FRowLists[static_cast<size_t>(W)]->GetItem(R);
  // The base copies the label-column row first. When it refuses, no row is added to the target's
  // list and the two stay the same length.
  const int32_t N = TQVPanelContainerGUIDefaultInterface::CopySignalRowTo(W, R, TargetW);
  if (N < 0) return N;
  TEDFCalibrationToSignalsLink* Copy = FRowLists[static_cast<size_t>(TargetW)]->AddRow();
  for (int32_t I = 0; I < Source->GetSourceCount(); ++I)
    Copy->GetSource(Copy->AddSource())->Assign(*Source->GetSource(I));
  // Applied after all sources are copied, so that each of them takes the new row's place and
  // scale.
  Copy->ApplyCalibration();
  return N;
}

void TQVEDFPanelContainer::GetTimeWindowCaption(int32_t W, std::string& Text) {
  const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  // An index without a row list gives an empty caption rather than an error.
  Text = Rows != nullptr ? Rows->GetCaption() : std::string();
}

std::unique_ptr<TUserEventInfo> TQVEDFPanelContainer::CreateUserEventInfo() {
  return std::make_unique<TEDFUserEventInfo>();
}

TQVCustomPanelContainer::TCalibrationPanelClass TQVEDFPanelContainer::GetCalibrationPanelClass() {
  return [] { return std::make_unique<TQVEDFSignalCalibrationPanel>(); };
}

TQVCustomPanelContainer::TFilePanelClass TQVEDFPanelContainer::GetFilePanelClass() {
  return [] { return std::make_unique<TQVEDFFilePanel>(); };
}

// ---- Reading and drawing the pages ----

void TQVEDFPanelContainer::DrawFileDataHandler(TQVCustomFilePanel* Sender, const IHPDateTime& DataStart,
                                               const IHPDateTime& DataEnd, bool ReloadRequired, bool BuffersInvalid,
                                               bool ContinuesReading, bool& Handled) {
  // A width change makes the saved filter states useless: they belong to other columns.
  if (BuffersInvalid) ContinuesReading = false;
  int32_t W = -1;
  for (int32_t I = 0; I < GetTimeWindowCount(); ++I)
    if (GetFilePanel(I) == Sender) W = I;
  TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  // Sender belongs to none of the windows: Handled stays as it came, which leaves the draw to the
  // caller.
  if (Rows == nullptr) return;
  // Turns each source's reload request into its reload mark and drops the request, so that one
  // request leads to one read. It has to precede the NeedsReload test below, which would miss the
  // request otherwise.
  for (TEDFSourceDataToScreenSignalLink* S = Rows->GetFirstSource(); S != nullptr; S = Rows->GetNextSource()) {
    if (S->ReloadRequested) S->SetNeedsReload(true);
    S->ReloadRequested = false;
  }
  const bool Read = ReloadRequired || Rows->NeedsReload();
  if (Read) {
    TCombiSelectedSignalArray& Array = Rows->CombiSignals();
    // A page that does not continue the previous one must not start from that page's filter
    // states, so they are dropped. A continuing page restores them below, before loading.
    if (!ContinuesReading) Array.ClearFilterStates();
    if (ReloadRequired) Rows->SetNeedsReload(true);
    // Without signals or without both period ends nothing is loaded. The draw still counts as
    // handled, and the reload marks stay set for a later draw.
    if (Sender->Signals().Count() > 0 && DataStart && DataEnd) {
      Rows->SetReadPeriod(DataStart, DataEnd, false);
      if (ContinuesReading)
        Array.RestoreFilterStates();
      else if (BuffersInvalid)
        Array.FinishSignals();
      // The rows' signals placed from the label column as it stands now (a restore lays
      // the column out after it has added the rows).
      Rows->ApplyAllCalibrations();
      Rows->LoadData();
    }
    Handled = true;
    return;
  }
  // Nothing to read: the page again from what the panel signals hold. (The page has drawn
  // its background and dropped its snapshot already; it takes a new one after the pass.)
  if (Sender->HasPanelSnapshot()) Sender->RestorePanelSnapshot();
  Sender->FreeSnapshot();
  TRect Area;
  Sender->GetSignalAreaRect(Area);
  // Keeps the traces inside the signal area. Rows that clip to their pane push a narrower
  // rectangle on top and pop it after their signals; the reset at the end removes what is left.
  Sender->PushClipRect(Area.Left, Area.Top, Area.Right, Area.Bottom);
  for (int32_t R = 0; R < Rows->GetCount(); ++R) {
    TEDFCalibrationToSignalsLink* Row = Rows->GetItem(R);
    const TQVEDFCalibration* Calibration = Row->GetCalibration();
    const bool Clip = Calibration != nullptr && Calibration->ClipToPane();
    if (Clip) Sender->PushClipRect(Area.Left, Calibration->RowRect().Top, Area.Right, Calibration->RowRect().Bottom);
    // Annotation bars are laid out below; everything else draws from its buffer, also a
    // hypnogram that an annotation source converts into samples.
    for (int32_t I = 0; I < Row->GetSourceCount(); ++I)
      if (TCustomPanelSignal* Signal = Row->GetSource(I)->GetPanelSignal();
          Signal != nullptr && Row->GetSource(I)->GetPanelSignalKind() != PanelSignalAnnotations)
        Signal->Redraw();
    if (Clip) Sender->PopClipRect();
  }
  // The annotation rows are laid out again from what their sources collected: their rows
  // may have moved or changed height since the last read.
  Rows->DrawAllAnnotations(false);
  Rows->DrawValueLabels();
  Sender->ResetClipRect();
  Handled = true;
}

void TQVEDFPanelContainer::SetAbortDrawing(bool Value) {
  // Sets the flag on each page, not just the active one, so the same call with false is needed
  // before the pages can draw to the end again.
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) GetFilePanel(W)->SetAbortRequested(Value);
}

bool TQVEDFPanelContainer::NeedsDataReload(int32_t W) {
  const TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  return Rows != nullptr && Rows->NeedsReload();
}

void TQVEDFPanelContainer::RefreshTimeWindowData(int32_t W, bool Reload) {
  TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W);
  if (Rows == nullptr) return;
  // The marks are set while the page is held, so it can react only once, at EndUpdate, when every
  // source has its mark. The catch block releases the page as well.
  GetFilePanel(W)->BeginUpdate();
  try {
    Rows->SetNeedsReload(Reload);
  } catch (...) {
    GetFilePanel(W)->EndUpdate();
    throw;
  }
  GetFilePanel(W)->EndUpdate();
}

// ---- Annotations ----

void TQVEDFPanelContainer::SetAnnotationTransparency(uint8_t Value) {
  if (Value == FAnnotationTransparency) return;
  // Stored before the existing bars are updated. Bars made later take the value in
  // PrepareAnnotationSignal, so both places are needed to keep all bars alike.
  FAnnotationTransparency = Value;
  for (const auto& Rows : FRowLists)
    for (TEDFSourceDataToScreenSignalLink* S = Rows->GetFirstSource(); S != nullptr; S = Rows->GetNextSource())
      if (auto* Bars = dynamic_cast<TCustomAnnotationSignal*>(S->GetPanelSignal())) Bars->SetOpacity(Value);
}

void TQVEDFPanelContainer::ReleaseDisplayedAnnotationsChange() {
  // A release without a matching hold is ignored, so the counter cannot drop below zero and
  // swallow a later hold.
  if (FDisplayedAnnotationsHold <= 0) return;
  // With two holds open and three changes raised meanwhile, the first release takes the counter to
  // 1 and does nothing. The second takes it to 0 and fires a single notification.
  if (--FDisplayedAnnotationsHold == 0 && FDisplayedAnnotationsPending) DisplayedAnnotationsChanged();
}

void TQVEDFPanelContainer::DisplayedAnnotationsChanged() {
  if (FDisplayedAnnotationsHold > 0) {
    FDisplayedAnnotationsPending = true;
    return;
  }
  // Cleared before the handler is called: if the handler opens a hold and raises another change,
  // that change's mark survives until its release.
  FDisplayedAnnotationsPending = false;
  if (OnDisplayedAnnotationsChange) OnDisplayedAnnotationsChange(this);
}

// ---- TRowListOwner ----

int32_t TQVEDFPanelContainer::WindowOfRowList(const TCustomEDFCalibrationLinksList* List) const {
  for (size_t I = 0; I < FRowLists.size(); ++I)
    if (FRowLists[I].get() == List) return static_cast<int32_t>(I);
  return -1;
}

TQVCustomSignalCalibrationPanel* TQVEDFPanelContainer::RowListCalibrationPanel(int32_t Window) const {
  // The check also covers a list whose window is still being made: AddTimeWindow appends the list
  // first, so its index can for a moment lie one past the last window. The row list then gets
  // null.
  return IsValidWindow(Window) ? GetCalibrationPanel(Window) : nullptr;
}

TQVCustomFilePanel* TQVEDFPanelContainer::RowListFilePanel(int32_t Window) const {
  return IsValidWindow(Window) ? GetFilePanel(Window) : nullptr;
}

TCustomUndoRedoList* TQVEDFPanelContainer::RowListUndoList() const { return &UndoRedoList(); }

// Gives an annotation bar the screen's current transparency and font, so that it matches the bars
// already shown.
void TQVEDFPanelContainer::PrepareAnnotationSignal(TCustomAnnotationSignal& Signal) const {
  Signal.SetOpacity(FAnnotationTransparency);
  ApplyAnnotationFont(Signal);
}

}  // namespace quorvel

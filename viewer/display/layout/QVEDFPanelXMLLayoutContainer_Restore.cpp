// TQVEDFPanelXMLLayoutContainer: restoring the screen from a layout document, reading layout
// files, and the roll-back of a restore that failed.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <optional>

#include "foundation/FileOperations.h"
#include "foundation/PhysicalDimensions.h"
#include "foundation/QuotedStretch.h"
#include "foundation/RegExprAnd.h"
#include "foundation/TextHelpers.h"
#include "recording/files/EDFFilesList.h"
#include "recording/signals/EDFAnnotationCombiSignal.h"
#include "viewer/display/calibration/QVEDFCalibration.h"
#include "viewer/display/helpers/PanelContainerRules.h"
#include "viewer/display/layout/QVEDFPanelXMLLayoutContainer.h"
#include "viewer/display/signals/QVBufferedAnnotationSignal.h"

namespace quorvel {

namespace {

// Runs Step; an exception becomes Prefix and its message in Errors (false).
template <class F>
bool Prefixed(TErrorMessage& Errors, const char* Prefix, F&& Step) {
  // A Step that returns false passes through without a message, so it has to report its own
  // reason. Only the two exception kinds below are turned into text, and whatever Step changed
  // before it threw stays changed.
  try {
    return Step();
  } catch (const Exception& E) {
    Errors.Add(std::string(Prefix) + E.Message());
  } catch (const std::exception& E) {
    Errors.Add(std::string(Prefix) + E.what());
  }
  return false;
}

// A value read from a layout that must lie in Low..High.
int32_t Checked(int64_t Value, int64_t Low, int64_t High, const char* What) {
  // The value arrives as 64 bits and is compared before it is narrowed: 4294967297 is refused for
  // a range of 0 .. 2, where a cast made first would have turned it into 1.
  if (Value < Low || Value > High) throw EConvertError(std::string(What) + " out of range: " + std::to_string(Value));
  return static_cast<int32_t>(Value);
}

// An annotation source's filter is compiled when the layout is read: a filter that does not
// compile would otherwise fail only when the page loads, reported as an error of the recording.
void CheckAnnotationFilter(const TCustomEDFCombiSignal* Combi, const std::string& Filter) {
  // Sampled sources keep their filter text unchecked here, and an empty filter has nothing to
  // compile.
  if (Filter.empty() || dynamic_cast<const TEDFAnnotationCombiSignal*>(Combi) == nullptr) return;
  TRegExprAnd Pattern;
  try {
    Pattern.SetPattern(Filter);
  } catch (const ERegularExpressionError& E) {
    throw EConvertError("Invalid annotation filter \"" + QuotedStretch(Filter, 0) + "\": " + E.Message());
  }
}

}  // namespace

// ---- Reading files ----

bool TQVEDFPanelXMLLayoutContainer::ReadLayoutFromFile(const std::string& FileName, TErrorMessage& Errors) {
  // Notes and the cancelled flag belong to one reading, so those of the previous layout go first,
  // even when this file turns out to be unreadable.
  Errors.Clear();
  FOpeningNotes.clear();
  FStoredLabelNotes.clear();
  FRestoreCancelled = false;
  bool Result = false;
  try {
    TQVXMLLayout Document;
    if (!Document.LoadFromFile(FileName)) {
      // Nothing changes: no step, no file opened.
      Errors.Add("Error reading Layout file.");
      for (size_t I = 0; I < Document.Errors().Count(); ++I) Errors.Add(Document.Errors().Message(I).Text);
      return false;
    }
    // A layout beyond what a screen can show is refused before anything changes.
    int64_t Items = 0;
    if (!CheckLayoutSize(Document, Items, Errors)) return false;
    // The screen is kept as layout text before RestoreLayout empties it; RestoreOrRollBack
    // rebuilds the screen from this text when the restore fails.
    const std::string Before = GetLayoutText(true);
    TUndoStep Step(UndoRedoList(), "Read layout from file");
    // The total comes from CheckLayoutSize, and RestoreProgressStep counts up towards it. Progress
    // and the label check are switched on for this restore alone and must be off again on each way
    // out, the exception path included.
    FRestoreDone = 0;
    FRestoreTotal = Items;
    FReportRestoreProgress = true;
    FCheckStoredLabels = true;
    Result = RestoreOrRollBack(Document, Errors, true, true, Before);
    FReportRestoreProgress = false;
    FCheckStoredLabels = false;
    // After a failure the old screen has been put back as far as possible, so the step is
    // withdrawn and undo does not offer a change that did not last.
    if (!Result) Step.Cancel();
  } catch (const Exception& E) {
    FReportRestoreProgress = false;
    FCheckStoredLabels = false;
    Errors.Add("Exception: " + E.Message());
  }
  // A layout that was not read leaves nothing to tell of its rows.
  if (!Result || Errors.HasErrors) FStoredLabelNotes.clear();
  // Runs after success and failure alike, since files may have been opened or closed either way.
  if (TCustomEDFFilesList* Files = FilesList()) Files->RebuildPatientIds();
  UpdateMouseMarker(-1, -1);
  return Result && !Errors.HasErrors;
}

// Restores from text without reading the videos, and without the undo step and the roll-back that
// ReadLayoutFromFile puts around a file. Text that does not parse, or is no layout, is refused
// before the screen changes.
bool TQVEDFPanelXMLLayoutContainer::RestoreLayoutText(const std::string& Text, TErrorMessage& Errors) {
  TQVXMLLayout Document;
  if (!Document.LoadFromXML(Text) || !Document.IsLayoutDocument()) {
    Errors.Add("XML layout is invalid.");
    return false;
  }
  return RestoreLayout(Document, Errors, false, true);
}

bool TQVEDFPanelXMLLayoutContainer::RestoreOrRollBack(TQVXMLLayout& Document, TErrorMessage& Errors, bool ReadVideos,
                                                      bool OrderFiles, const std::string& Before) {
  if (RestoreLayout(Document, Errors, ReadVideos, OrderFiles)) return true;
  // The roll-back must not count as progress, or the user could cancel it halfway, and the old
  // screen's labels need no check against the recording.
  FReportRestoreProgress = false;
  FCheckStoredLabels = false;
  TQVXMLLayout Previous;
  // RestoreLayout returns at once when its error list already holds errors. The roll-back
  // therefore gets a fresh list, as Errors is filled by the failure that led here.
  TErrorMessage RollBackErrors;
  if (!Previous.LoadFromXML(Before) || !RestoreLayout(Previous, RollBackErrors, true, true)) {
    Errors.Add("The screen could not be put back as it was:");
    for (size_t I = 0; I < RollBackErrors.Count(); ++I) Errors.Add(RollBackErrors.Message(I).Text);
  }
  return false;
}

// ---- The restore ----

void TQVEDFPanelXMLLayoutContainer::RestoreProgressStep() {
  // Called once for each window added and once for each row finished. Without a handler it merely
  // counts; a handler that answers false ends the restore by the exception below.
  if (!FReportRestoreProgress) return;
  ++FRestoreDone;
  if (!OnRestoreProgress || OnRestoreProgress(FRestoreDone, FRestoreTotal)) return;
  // The flag lets the caller tell a cancelled opening from a failed one. Reporting stops before
  // the throw, so the handler is not asked again while the restore unwinds.
  FRestoreCancelled = true;
  FReportRestoreProgress = false;
  throw EPanelContainer("Opening the layout was cancelled.");
}

bool TQVEDFPanelXMLLayoutContainer::MatchOpenFiles(const std::vector<std::string>& Names, bool OrderFiles) {
  TCustomEDFFilesList* Files = FilesList();
  // Without a files list, a layout that names no files still matches.
  if (Files == nullptr) return Names.empty();
  // A listed file is an open one under any name that leads to it, never a name that differs in letter case.
  const auto Listed = [&](const std::string& Name) { return IndexOfSameFileOrName(Name, Names) >= 0; };
  const auto IndexOf = [&](const std::string& Name) { return IndexOfSameFileOrName(Name, Files->FileNames()); };
  // The listed files are opened before the others close, so that a layout none of whose
  // files opens leaves the open files as they were (opened as before, writable or not).
  // What opening met is kept for the caller to show: how a file was opened or why not.
  for (const std::string& Name : Names) {
    if (Name.empty() || IndexOf(Name) >= 0) continue;
    Files->Add(Name, false, true, false);
    for (size_t I = 0; I < Files->Errors().Count(); ++I)
      FOpeningNotes.push_back({Name, Files->Errors().Message(I).Text});
  }
  const bool AnyListedOpen =
      std::any_of(Names.begin(), Names.end(), [&](const std::string& Name) { return IndexOf(Name) >= 0; });
  // One listed file that is open is enough to go on. Example: of three names two fail to open, the
  // restore continues with the third, and the reasons for the other two are in FOpeningNotes.
  if (!Names.empty() && !AnyListedOpen) return false;
  // Goes from the last file down, so that deleting one does not shift the indexes still to be
  // visited. A layout without names closes all files.
  for (int32_t I = Files->Count() - 1; I >= 0; --I)
    if (Names.empty() || !Listed(Files->Files(I)->FileName())) Files->Delete(I);
  if (!OrderFiles || Files->Count() == 0) return true;
  // The open files in the relative order of the list (names not open are skipped).
  int32_t Next = 0;
  for (const std::string& Name : Names) {
    const int32_t I = IndexOf(Name);
    // Positions below Next are settled. This skips a name that is not open (-1) and a second name
    // for a file already placed. Example: the list A, B, C with C, A, B open swaps 1 with 0 to A,
    // C, B, then 2 with 1 to A, B, C, and C is in place.
    if (I < Next) continue;
    if (I != Next) Files->Exchange(I, Next);
    ++Next;
  }
  return true;
}

// Runs after failed restores too, so the screen has at least one window and its panels are visible
// whatever was read.
void TQVEDFPanelXMLLayoutContainer::FinishRestore() {
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W) {
    GetCalibrationPanel(W)->setVisible(true);
    GetFilePanel(W)->setVisible(true);
  }
  if (GetTimeWindowCount() == 0) NewTimeWindow(true);
  // The stored scales stay: no source fits its row when its data arrives.
  for (int32_t W = 0; W < GetTimeWindowCount(); ++W)
    if (TEDFCalibrationLinksList* Rows = GetCalibrationLinks(W)) Rows->SetAutoScale(false);
}

// Empties the screen, matches the open files to the layout, then reads patients, videos, settings
// and windows in that order. It does not put the old screen back on failure: that is
// RestoreOrRollBack's part. The result is true when everything was read and no error was noted on
// the way.
bool TQVEDFPanelXMLLayoutContainer::RestoreLayout(TQVXMLLayout& Document, TErrorMessage& Errors, bool ReadVideos,
                                                  bool OrderFiles) {
  if (Errors.HasErrors) return false;
  // Held for the whole restore so that the many changes below record no steps of their own; the
  // caller's step stands for all of them.
  const THistoryLock Lock(UndoRedoList());
  if (!Document.IsLayoutDocument()) {
    Errors.Add("Invalid layout XML format");
    return false;
  }
  bool Result = false;
  bool PeriodEvent = false;
  BeginUpdate();
  try {
    // From here on the old screen is gone, so a later failure leaves an incomplete one.
    RemoveAllTimeWindows();
    const std::vector<std::string> Names = ReadLayoutFileNames(Document);
    // Opening and closing files would announce changed annotations again and again. The hold needs
    // exactly one release on each path: in the catch, in the branch for files that did not open,
    // or in the one for files that did.
    HoldDisplayedAnnotationsChange();
    bool FilesOpen = false;
    try {
      FilesOpen = MatchOpenFiles(Names, OrderFiles);
    } catch (...) {
      ReleaseDisplayedAnnotationsChange();
      throw;
    }
    if (!FilesOpen) {
      Errors.Add("Unable to open the following file(s):");
      for (const std::string& Name : Names) Errors.Add(Name);
      ReleaseDisplayedAnnotationsChange();
    } else {
      ReleaseDisplayedAnnotationsChange();
      try {
        // Set before the reading, so the period event is also sent when an exception breaks the
        // reading off inside this block; a reader that returns false clears it again.
        PeriodEvent = true;
        if (FCheckStoredLabels) {
          // The files are open now: their labels against the ones the layout stored.
          TLayoutOpenFiles Stored;
          TErrorMessage Ignored;
          ReadLayoutOpenFiles(Document, Stored, Ignored);
          // Lives for this restore: ApplySignalRowsFrozen asks it for each row, and it is dropped
          // after EndUpdate.
          FStoredLabelCheck = std::make_unique<TStoredLabelCheck>(std::move(Stored.Files), OpenLayoutFiles());
        }
        // The order matters, as each reader runs only when the one before it succeeded: the
        // settings must be valid before ReadTimeWindows reads them again with their errors
        // ignored.
        if (ReadOpenFiles(Document, Errors) && (!ReadVideos || ReadVideo(Document, Errors)) &&
            ReadScreenSettings(Document, Errors) && ReadTimeWindows(Document, Errors)) {
          const int32_t Active = ActiveTimeWindow();
          if (IsValidWindow(Active)) {
            const IHPDateTime Start = GetFilePanel(Active)->PageStart();
            const IHPDateTime End = GetFilePanel(Active)->PageEnd();
            // The active window's page is marked in all windows, which is possible only now that
            // they all exist.
            for (int32_t W = 0; W < GetTimeWindowCount(); ++W) MarkActivePeriod(W, Start, End);
          }
          for (int32_t W = 0; W < GetTimeWindowCount(); ++W) RebuildCalibrationLines(W);
          ShowVideoPeriods();
          Result = true;
        } else {
          PeriodEvent = false;
        }
      } catch (const Exception& E) {
        Errors.Add("RestoreXMLLayout: " + E.Message());
      } catch (const std::exception& E) {
        Errors.Add(std::string("RestoreXMLLayout: ") + E.what());
      }
    }
  } catch (const Exception& E) {
    Errors.Add("Exception: " + E.Message());
    PeriodEvent = false;
  } catch (const std::exception& E) {
    Errors.Add(std::string("Exception: ") + E.what());
    PeriodEvent = false;
  }
  // Has its own try so that an exception here cannot skip the EndUpdate that balances the
  // BeginUpdate above.
  try {
    FinishRestore();
  } catch (const Exception& E) {
    Errors.Add("Exception: " + E.Message());
  } catch (const std::exception& E) {
    Errors.Add(std::string("Exception: ") + E.what());
  }
  EndUpdate();
  if (FStoredLabelCheck) {
    // The notes describe rows that are on the screen, so they are taken over only from a restore
    // without errors.
    if (Result && !Errors.HasErrors) FStoredLabelNotes = FStoredLabelCheck->TakeNotes();
    FStoredLabelCheck.reset();
  }
  // Sent after EndUpdate, so the listener finds the finished screen.
  if (PeriodEvent && OnTimeWindowPeriodChange()) OnTimeWindowPeriodChange()(this);
  return Result && !Errors.HasErrors;
}

bool TQVEDFPanelXMLLayoutContainer::ReadOpenFiles(TQVXMLLayout& Document, TErrorMessage& Errors) {
  TLayoutOpenFiles Files;
  if (!ReadLayoutOpenFiles(Document, Files, Errors)) return false;
  return Prefixed(Errors, "SetXMLLayout_OpenFiles: ", [&] {
    if (TCustomEDFFilesList* List = FilesList()) List->SetPatientIds(Files.ValidPatientIDs);
    // A layout that names no displayed patient shows the first one of the open files; with no
    // patients at all the identification stays empty.
    std::string Displayed = Files.DisplayedPatientID;
    if (Displayed.empty() && FilesList() != nullptr && !FilesList()->PatientIds().empty())
      Displayed = FilesList()->PatientIds().front();
    SetDisplayedPatientID(Displayed);
    return true;
  });
}

// Replaces the whole video list. A video that has no name or is no longer on disk is left out
// without a message, so a moved video does not stop the layout from opening, and the result is
// true in each case.
bool TQVEDFPanelXMLLayoutContainer::ReadVideo(TQVXMLLayout& Document, TErrorMessage& /*Errors*/) {
  std::vector<TLayoutVideoFile> Videos;
  ReadLayoutVideo(Document, Videos);
  TCustomVideoInfoList& List = VideoList();
  List.BeginUpdate();
  List.Clear();
  for (const TLayoutVideoFile& Video : Videos) {
    std::error_code Error;
    // The form with an error code does not throw for a path that cannot be looked up; such a path
    // counts as no file.
    if (Video.FileName.empty() || !std::filesystem::is_regular_file(Video.FileName, Error)) continue;
    // A stored start places the video in time; without one the list adds the file by its name
    // alone.
    if (Video.StartDateTime) {
      List.AddVideoAt(Video.FileName, *Video.StartDateTime);
    } else {
      List.AddFile(Video.FileName);
    }
  }
  List.EndUpdate();
  return true;
}

bool TQVEDFPanelXMLLayoutContainer::ReadScreenSettings(TQVXMLLayout& Document, TErrorMessage& Errors) {
  TLayoutScreenSettings Settings;
  if (!ReadLayoutScreenSettings(Document, Settings, Errors)) return false;
  return Prefixed(Errors, "SetXMLLayout_ScreenLayout: ", [&] {
    const int32_t Width =
        LayoutRoundHalfToEven(static_cast<long double>(width()) * Settings.CalibrationPanelWidthPercentage / 100,
                              "CalibrationPanelWidthPercentage");
    // The upper bound is itself kept at 3 or more, because std::clamp needs its low bound not to
    // exceed the high one, and the container may still have no width. Example: 1000 pixels at 12
    // percent give 120.
    if (LabelColumn() != nullptr) LabelColumn()->setFixedWidth(std::clamp(Width, 3, std::max(width(), 3)));
    SetTimeSynchronisationMode(static_cast<uint8_t>(Checked(Settings.TimeWindowLink, 0, 2, "TimeWindowLink")));
    return true;
  });
}

bool TQVEDFPanelXMLLayoutContainer::ReadTimeWindows(TQVXMLLayout& Document, TErrorMessage& Errors) {
  bool HasList = false;
  std::vector<TLayoutTimeWindow> Windows;
  // Everything is read before the screen changes; the rows again per window below.
  if (!ReadLayoutTimeWindows(Document, HasList, Windows, Errors)) return false;
  // A layout without a window list is valid; FinishRestore then adds one empty window.
  if (!HasList) return true;
  // Entries and Windows are used side by side: index W must mean the same window in both, since
  // the rows are read from the entry and the rest from the record.
  TXMLNodeList Entries = LayoutEntries(Document, FindLayoutElement(Document, Document.Document(), "TimeWindowList"));
  TLayoutScreenSettings Settings;
  TErrorMessage Ignored;
  // ReadScreenSettings has already read these and reported their errors; here they are needed
  // again for the active window's number.
  ReadLayoutScreenSettings(Document, Settings, Ignored);
  return Prefixed(Errors, "SetXMLLayout_FilePanels: ", [&] {
    const int32_t Area = WindowsTotalHeight();
    const int32_t Count = static_cast<int32_t>(Windows.size());
    TDynIntegerArray Heights;
    // The windows are added as a batch and sized once below: sizing them all for each new
    // one made the restore quadratic in the number of windows.
    struct TBatch {
      TQVEDFPanelXMLLayoutContainer& C;
      // Tied to a scope so that an exception in the loop below still ends the batch.
      explicit TBatch(TQVEDFPanelXMLLayoutContainer& Container) : C(Container) { C.BeginWindowBatch(); }
      ~TBatch() { C.EndWindowBatch(); }
      TBatch(const TBatch&) = delete;
      TBatch& operator=(const TBatch&) = delete;
    };
    // Held in an optional so that the batch can end before the periods and rows are set, while an
    // earlier exception still ends it.
    std::optional<TBatch> Batch(std::in_place, *this);
    for (const TLayoutTimeWindow& Window : Windows) {
      // Percentages beyond any screen are refused before they become pixels.
      if (Window.HeightPercentage > 100000)
        throw EConvertError("HeightPercentage out of range: " + FormatLayoutNumber(Window.HeightPercentage));
      int32_t Height = Window.HeightPercentage > 0
                           ? LayoutRoundHalfToEven(static_cast<long double>(Area) * Window.HeightPercentage / 100,
                                                   "HeightPercentage")
                           : 0;
      if (NewTimeWindow(true) < 0) throw EPanelContainer("Unable to add a time window");
      RestoreProgressStep();
      // Equal share for a window without a usable height: a container 900 high with three windows
      // gives each 300. Count cannot be zero inside this loop.
      if (Height <= 0) Height = LayoutRoundHalfToEven(static_cast<long double>(height()) / Count, "HeightPercentage");
      Heights.push_back(Height);
    }
    // The heights are applied only when the distribution over the area succeeds, with
    // MinWindowHeight as the lower limit it is given.
    if (Count > 0 && DistributeWindowHeights(false, Area, MinWindowHeight, Heights, {}, {}))
      SetWindowHeights(Heights, true);
    // Must come after SetWindowHeights, so that the windows are sized once with their final
    // heights.
    Batch.reset();

    TCustomEDFFilesList* Files = FilesList();
    const IHPDateTime FirstStart = Files != nullptr && Files->Count() > 0 ? Files->GetStartTime() : nullptr;
    const IHPDateTime LastEnd = Files != nullptr && Files->Count() > 0 ? Files->GetEndTime() : nullptr;
    for (int32_t W = 0; W < Count; ++W) {
      const TLayoutTimeWindow& Window = Windows[static_cast<size_t>(W)];
      TQVCustomFilePanel* File = GetFilePanel(W);
      {
        const TFreeze Freeze(File);
        File->SetSidePanelWidthLeft(static_cast<double>(Window.SidePanelWidthLeft));
        File->SetSidePanelWidthRight(static_cast<double>(Window.SidePanelWidthRight));
        File->SetSidePanelsEnabled(Window.SidePanelsEnabled);
        // A value the layout does not hold falls back to the container's current options, and the
        // tick marks below to the panel's own.
        File->SetMouseMoveOptions(static_cast<uint32_t>(Checked(
            Window.MouseMoveDrawOptions.value_or(MouseMoveDrawOptions()), 0, INT32_MAX, "MouseMoveDrawOptions")));
        File->SetTickMarks(Window.TimeTickMarksFormat.value_or(File->TickMarks()));
      }
      IHPDateTime Start = Window.Start ? CopyHPDateTime(Window.Start) : CopyHPDateTime(FirstStart);
      if (Start && FirstStart && LastEnd) {
        // A start outside the recording, as when the files have changed since the layout was
        // stored, moves to the recording's beginning; a start exactly at the end is kept.
        if (Start->Compare(FirstStart, 16 /* less */) || Start->Compare(LastEnd, 18 /* greater */))
          Start = CopyHPDateTime(FirstStart);
        // Written as a negated comparison so that a NaN is refused along with zero and negative
        // values.
        if (!(Window.Duration > 0))
          throw EConvertError("Duration out of range: " + FormatLayoutNumber(Window.Duration));
        // A page cannot be longer than the recording: 36000 stored seconds on files that span
        // 28800 become 28800.
        const long double Duration = std::min(Window.Duration, LastEnd->SecondsSince(FirstStart));
        GetCalibrationLinks(W)->CombiSignals().FinishSignals();
        SetWindowPeriodNoSync(W, Start, CopyHPDateTimePlusSeconds(Start, Duration));
      }
      // The window stays without rows and has no active row to choose.
      if (!Window.HasSignalList) continue;
      TXMLNode Rows = FindLayoutElement(Document, Entries[static_cast<size_t>(W)], "SignalList");
      if (!ReadSignalRows(Document, Rows, Errors, W)) return false;
      TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
      Labels->DistributeRowHeights(false);
      RelayoutTimeWindow(W);
      if (Labels->GetCalibrationCount() > 0) {
        // Any row of the window may be the active one (an annotation row at the bottom too).
        const int64_t Wanted = std::clamp<int64_t>(Window.ActiveSignal, 0, Labels->GetCalibrationCount() - 1);
        SetActiveSignalRow(W, static_cast<int32_t>(Wanted));
      }
    }
    if (Count > 0) {
      const int64_t Active = std::clamp<int64_t>(Settings.ActiveTimeWindow, 0, Count - 1);
      SetActiveTimeWindow(static_cast<int32_t>(Active));
      TQVCustomFilePanel* File = GetFilePanel(static_cast<int32_t>(Active));
      // The navigator follows the active window, so it is set after that window is chosen, and
      // with copies of the times so that it does not share the page's own objects.
      if (Navigator() != nullptr && File->PageStart() && File->PageEnd())
        Navigator()->SetPeriod(CopyHPDateTime(File->PageStart()), CopyHPDateTime(File->PageEnd()));
    }
    return true;
  });
}

bool TQVEDFPanelXMLLayoutContainer::ReadSignalRows(TQVXMLLayout& Document, TXMLNode SignalList, TErrorMessage& Errors,
                                                   int32_t W) {
  std::vector<TLayoutRow> Rows;
  if (!ReadLayoutSignalRows(Document, SignalList, Rows, Errors)) return false;
  return ApplySignalRows(Rows, Errors, W);
}

// Wraps ApplySignalRowsFrozen in nested scopes whose order counts: the row batch ends first, then
// the window is laid out, then the label column thaws and is painted once, and the page is
// released last. Moving a step between the scopes would bring back drawing with half-finished
// rows.
bool TQVEDFPanelXMLLayoutContainer::ApplySignalRows(const std::vector<TLayoutRow>& Rows, TErrorMessage& Errors,
                                                    int32_t W) {
  const TFreeze Freeze(GetFilePanel(W));
  TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
  bool Ok = false;
  {
    // The label column draws once with every row in, and the rows are laid out once, before
    // the page draws: each row added or changed would lay out and draw the whole column
    // again, which made opening a layout of many rows quadratic.
    const TFreeze LabelsFreeze(Labels);
    struct TRowBatch {
      TQVEDFPanelXMLLayoutContainer& C;
      // Tied to a scope so that the batch also ends if an exception leaves the rows half added.
      explicit TRowBatch(TQVEDFPanelXMLLayoutContainer& Container) : C(Container) { C.BeginRowBatch(); }
      ~TRowBatch() { C.EndRowBatch(); }
      TRowBatch(const TRowBatch&) = delete;
      TRowBatch& operator=(const TRowBatch&) = delete;
    };
    {
      const TRowBatch Batch(*this);
      Ok = ApplySignalRowsFrozen(Rows, Errors, W);
    }
    if (Labels != nullptr) RelayoutTimeWindow(W);
  }
  if (Labels != nullptr) Labels->Repaint();
  return Ok;
}

bool TQVEDFPanelXMLLayoutContainer::ApplySignalRowsFrozen(const std::vector<TLayoutRow>& Rows, TErrorMessage& Errors,
                                                          int32_t W) {
  return Prefixed(Errors, "SetXMLLayout_PanelSignals: ", [&] {
    TQVCustomSignalCalibrationPanel* Labels = GetCalibrationPanel(W);
    TEDFCalibrationLinksList& Links = *GetCalibrationLinks(W);
    for (const TLayoutRow& Stored : Rows) {
      // The row is made empty first and filled by the steps below. A failure leaves it and the
      // rows before it in place; the caller's roll-back removes them.
      const int32_t R = AddSignalRow(W);
      // A layout file's rows follow their stored labels where the recording has changed.
      std::optional<TLayoutRow> Followed;
      // The check exists only while a layout file is being read, so undo and other restores use
      // the stored row unchanged.
      if (FStoredLabelCheck) Followed = FStoredLabelCheck->Follow(Stored, W, R);
      const TLayoutRow& Row = Followed ? *Followed : Stored;
      for (const TLayoutSourceText& Text : SplitLayoutSources(Row.Combination, Row.Filter)) {
        TEDFSourceDataToScreenSignalLink* Source = AddSignalNoFollowUps(W, Text.Definition, R, 0, true);
        // A definition of any length is quoted by its start: the message stays one line.
        if (Source == nullptr)
          throw EConvertError("Unable to add signal \"" + QuotedStretch(Text.Definition, 0) + "\"");
        if (TCustomEDFCombiSignal* Combi = Source->GetCombiSignal()) {
          // Checked before it is set, so that a filter that does not compile stops the restore
          // with a message that quotes it.
          CheckAnnotationFilter(Combi, Text.Filter);
          Combi->SetFilterText(Text.Filter);
        }
      }
      TEDFCalibrationToSignalsLink* Link = Links.GetItem(R);
      TQVEDFCalibration* Calibration = Link->GetCalibration();
      if (Calibration == nullptr) throw EPanelContainer("The row has no calibration");
      // Kept as a function because the same stored scale is written twice, before and after the
      // row's annotations and hypnogram mode are set.
      const auto ReadRowScale = [&] {
        Calibration->SetRange(static_cast<double>(Row.Maximum), static_cast<double>(Row.Minimum));
        Calibration->SetUnit(Row.Dimension);
        Calibration->SetMarkerHeight(Row.MarkerHeight);
        Calibration->SetMarkerHeightIsPercentage(Row.MarkerHeightIsPercentage);
        Calibration->SetMarkerHeightDimension(Row.MarkerHeightDimension);
        Calibration->SetMarkerWidth(Row.MarkerWidth);
      };
      Calibration->SetLogScale(Row.LogScale);
      Calibration->SetClipToPane(Row.ClipToPane);
      Calibration->SetIsPhysical(Row.Physical);
      ReadRowScale();
      if (Row.LinkedAnnotations) {
        if (!ApplyAnnotationSources(*Row.LinkedAnnotations, Errors, R, W)) {
          Errors.Add("Error setting annotations signal");
          return false;
        }
        const TLayoutLinkedAnnotations& A = *Row.LinkedAnnotations;
        // Out-of-range values throw and end the whole restore with a message, rather than being
        // cut to the nearest allowed one.
        Calibration->SetAnnotationHeightPercentage(Checked(A.HeightPercentage, -1, 100, "HeightPercentage"));
        if (A.OffsetPercentage)
          Calibration->SetOffsetPercentage(Checked(*A.OffsetPercentage, -1000, 1000, "OffsetPercentage"));
        // The finite test comes first because a NaN would pass the comparison with zero.
        if (!std::isfinite(A.Duration) || A.Duration < 0)
          throw EConvertError("Duration out of range: " + FormatLayoutNumber(A.Duration));
        Calibration->SetDuration(A.Duration);
        Calibration->SetAnnotationOrientation(static_cast<uint8_t>(Checked(A.Orientation, 0, 2, "Orientation")));
      }
      Calibration->SetLabel(Row.ScreenLabel);
      Calibration->SetShowValues(Row.ShowValues);
      if (Row.ShowAsHypnogram) {
        Link->SetShowAsHypnogram(true);
        // The row is a hypnogram from the start: switched off, it is fitted to its data.
        Calibration->ForgetRangeBeforeHypnogram();
      }
      // Written again so that the stored range, unit and marker are what remains, whatever the
      // annotation sources or the hypnogram switch did to them since.
      ReadRowScale();
      // A stored unit of another base dimension than the signal's gives way to the signal's.
      for (int32_t I = 0; I < Link->GetSourceCount(); ++I) {
        const TEDFSourceDataToScreenSignalLink* Source = Link->GetSource(I);
        if (Source->IsAnnotationSource()) continue;
        const std::string Dimension = Source->GetDimension();
        // Must follow the second ReadRowScale, which would otherwise put the stored unit back. The
        // first sampled source that disagrees decides: a row stored in uV keeps that for a signal
        // in mV, but takes over the unit of a signal in degC.
        if (!Dimension.empty() && !SameBaseDimension(Dimension, Calibration->Unit())) {
          Calibration->SetUnit(Dimension);
          break;
        }
      }
      // A range makes sense for sampled traces and for a hypnogram; a row of annotation bars alone
      // hides it.
      Calibration->SetShowRange(Link->GetSamplesCombiSignalCount() > 0 || Row.ShowAsHypnogram);
      // Tested on the absolute value, so a large negative share is refused too, before it becomes
      // a pixel height.
      if (std::fabs(Row.HeightPercentage) > 100000)
        throw EConvertError("HeightPercentage out of range: " + FormatLayoutNumber(Row.HeightPercentage));
      // The share was written of the rows area (the column less its time bar): read against
      // the same, or every save and undo would move the rows by the time bar's share.
      const int32_t RowsArea = Labels->GetRowsHeight();
      // Example: a rows area of 500 pixels and a share of 20 percent give 100. When the rows area
      // is not known yet, the column's whole content height stands in for it.
      const long double Height = static_cast<long double>(RowsArea > 0 ? RowsArea : Labels->contentsRect().height()) *
                                 Row.HeightPercentage / 100;
      Calibration->SetHeight(LayoutRoundAwayFromZero(Height, "HeightPercentage"));
      // Counted once the row is complete. A cancel throws from here, is caught by the Prefixed
      // around this loop and ends the restore as a failure.
      RestoreProgressStep();
    }
    // Done once after the last row, when all the window's sources are there, and not again for
    // each row.
    UpdateLinkedScoringAnnotations(W);
    return true;
  });
}

// Adds the row's annotation sources in their stored order and gives each its filter, colours,
// opacity and text setting. The first source that cannot be added ends it with false, and the
// caller adds a second message of its own.
bool TQVEDFPanelXMLLayoutContainer::ApplyAnnotationSources(const TLayoutLinkedAnnotations& Annotations,
                                                           TErrorMessage& Errors, int32_t Row, int32_t W) {
  return Prefixed(Errors, "SetXMLLayout_AnnotationSignals: ", [&] {
    int32_t Order = 0;
    for (const TLayoutAnnotationSource& Entry : Annotations.Sources) {
      TEDFSourceDataToScreenSignalLink* Source = AddSignalWithoutExtras(W, Entry.Combination, Row);
      if (Source == nullptr) {
        Errors.Add("Unable to add annotation signal");
        return false;
      }
      if (TCustomEDFCombiSignal* Combi = Source->GetCombiSignal()) {
        CheckAnnotationFilter(Combi, Entry.Filter);
        Combi->SetFilterText(Entry.Filter);
      }
      // A source whose panel signal is not drawn as bars has nowhere to put these settings, so
      // they are passed over without an error.
      if (auto* Bars = dynamic_cast<TQVBufferedAnnotationSignal*>(Source->GetPanelSignal())) {
        Bars->SetColor(Entry.BarColor);
        Bars->Font().Color = Entry.TextColor;
        Bars->SetOpacity(
            static_cast<uint8_t>(Checked(Entry.BarOpacity.value_or(AnnotationTransparency()), 0, 255, "BarOpacity")));
        Bars->SetShowText(Entry.ShowText);
      }
      // Numbers the bars from 0 in the order of the layout: three sources get 0, 1 and 2.
      Source->BarIndex = Order++;
    }
    return true;
  });
}

}  // namespace quorvel

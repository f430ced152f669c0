// The screen over the open recordings: the container keeps one row list per time window
// in step with its windows (added, removed, swapped, rows added, deleted, moved and
// copied), turns combination texts into rows set up from their signals (label, unit, range,
// hypnogram mode, defaults), reads and draws the pages through the row lists, answers the
// scaling, clip and dialog commands of rows and windows, links the scoring annotations to
// the rows, puts the DC un-attenuator on signals recorded DC-attenuated, and holds the
// open-files list it is given, the in-memory video list and the displayed-annotations
// notification with its hold counter; what the pointer, the keys and the context menus do
// over the windows comes from QVEDFPanelContainer_Pointer.cpp and _Popup.cpp.
//
// GUI thread only. The open-files list is the owner's (the main window), not the
// container's; the row lists are the container's and go before their panels.
#pragma once

#include <QPoint>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "foundation/MultiCastEvent.h"
#include "foundation/gui/graphics/Graphics.h"
#include "foundation/UndoRedo.h"
#include "recording/files/EDFFilesList.h"
#include "viewer/display/calibration/QVEDFSignalCalibrationPanel.h"
#include "viewer/display/container/QVCustomPanelContainerGUI.h"
#include "viewer/display/helpers/video/VideoInfoFiles.h"
#include "viewer/display/panels/QVEDFFilePanel.h"
#include "viewer/display/rows/RowListContainer.h"
#include "viewer/display/rows/PCPanelDragInfo.h"
#include "viewer/display/rows/SignalRows.h"

class QTimer;

namespace quorvel {

class TEDFASCIIExportBase;
class TFrmShowFrequencyAnalysis;
class TfrmQuorvelVideoPlayer;

class TQVEDFPanelContainer : public TQVPanelContainerGUIDefaultInterface,
                             public TRowListOwner,
                             public IRowListContainer {
  Q_OBJECT

 public:
  TQVEDFPanelContainer();
  ~TQVEDFPanelContainer() override;

  // ---- Open files ----

  // Attaches the open-files list (null detaches it and removes all windows): follows its
  // changes and gives the windows its time limits.
  void SetFilesList(TCustomEDFFilesList* List);
  TCustomEDFFilesList* FilesList() const { return FFilesList; }
  // The files list changed: time limits of the navigator and every window, the row lists'
  // combinations rebuilt, the displayed-annotations notification raised.
  virtual void FilesListChanged();
  // A change of kind Kind (0 cleared, 1 moved, 2 added, 3 removed, 4 time range changed):
  // its step ("File open", "File close"; none for 1 and 4), the limits of every window, the
  // rows of every window emptied for 0, then OnFilesListChanged.
  virtual void FilesListChanged(TObject* Sender, int32_t Kind);
  // Whether a row of any window reads the file.
  bool IsFileDisplayed(int32_t FileIndex) const;

  // ---- Rows ----

  // The rows of window W; null out of range.
  TEDFCalibrationLinksList* GetCalibrationLinks(int32_t W) const;
  TQVEDFFilePanel* GetEDFFilePanel(int32_t W) const;
  TQVEDFSignalCalibrationPanel* GetEDFCalibrationPanel(int32_t W) const;
  // The panels of the active window; null when no window is active.
  TQVEDFFilePanel* GetActiveEDFFilePanel() const {
    return IsValidWindow(ActiveTimeWindow()) ? GetEDFFilePanel(ActiveTimeWindow()) : nullptr;
  }
  TQVEDFSignalCalibrationPanel* GetActiveEDFCalibrationPanel() const {
    return IsValidWindow(ActiveTimeWindow()) ? GetEDFCalibrationPanel(ActiveTimeWindow()) : nullptr;
  }
  // The active row of the active window; null when none.
  TEDFCalibrationToSignalsLink* GetActiveSignalRow() const;
  // A row in the label column and the row list.
  int32_t AddSignalRow(int32_t W) override;
  // Step "Add signal": Definition as a new row (Row -1, Height pixels when above 0) or as a
  // source of row Row; the row becomes active. Null when Definition gives no source.
  TEDFSourceDataToScreenSignalLink* AddSignal(int32_t W, const std::string& Definition, int32_t Row, int32_t Height);
  // The same without a step and without the extras of the add-signal dialog (the annotation
  // sources of a layout).
  TEDFSourceDataToScreenSignalLink* AddSignalWithoutExtras(int32_t W, const std::string& Definition, int32_t Row);
  // The row rectangles of window W from its label column.
  void RelayoutTimeWindow(int32_t W);
  // Signals added between these two leave their window's layout to the caller, who lays it
  // out once after the last: laying out every row of the window again for each added row
  // made adding many rows quadratic.
  void BeginRowBatch() { ++FRowBatch; }
  void EndRowBatch() {
    if (FRowBatch > 0) --FRowBatch;
  }
  // A new window a fifth of the height, over the open files' whole span; the active window
  // stays active. Its index (-1 when none could be made).
  int32_t AddWholeRecordingTimeWindow();
  // The first window with rows none of which has sampled data; -1 when none.
  int32_t FindAnnotationsOnlyTimeWindow() const;
  // The first window whose rows use another open file of FileName's folder (the same folder under any name
  // that leads to it); -1 when none, or when that folder does not exist.
  int32_t FindTimeWindowForFolderOf(const std::string& FileName) const;
  // The first window at least Seconds long; -1 when none.
  int32_t FindTimeWindowByMinDuration(long double Seconds) const;
  // The active row of the active window has an annotation source.
  bool ActiveRowHasAnnotations() const;
  // A row of the active window has an annotation source.
  bool ActiveWindowHasAnnotations() const;
  // Row R again below the rows of window W (its sources, hypnogram state and range).
  int32_t CloneSignalRow(int32_t W, int32_t R) override;
  // After the splitter's resize every window reads its page again.
  void EndScreenUpdate() override;
  // The row list's selection follows the active row; the page is drawn again.
  void SetActiveSignalRow(int32_t W, int32_t R) override;
  // The mouse marker of row R of window W (W -1: the active window; R -1: its active row)
  // given to the window's signal page: its width and height in pixels from the row's marker
  // settings (-1 when the row has none), the row's top and bottom. The row's bottom; -1 and
  // nothing stored for a window or row that does not exist.
  virtual int32_t UpdateMouseMarker(int32_t W, int32_t R);
  // AddSignal with the adding-without-follow-ups flag set to Flag for the call (no linked
  // scoring sources, no sources of the same signal in other files).
  TEDFSourceDataToScreenSignalLink* AddSignalNoFollowUps(int32_t W, const std::string& Definition, int32_t Row,
                                                         int32_t Height, bool Flag);
  // One step ("Add signal" for one text, "Add signals" for more): a source per text (null
  // for a text that gives none) announced with kind 2, then the DC un-attenuator on each
  // (those that took it announced with kind 0). A window that had rows reads its page at
  // once; an empty one moves to the earliest start of the files its rows use.
  void AddSignals(int32_t W, const std::vector<std::string>& Definitions, TDynLinkArray& Links, int32_t Row,
                  int32_t Height);
  // The window's start moves to the earliest start of the open files its rows use, its
  // duration kept; nothing when its rows use no file.
  void StartWindowAtFilesStart(int32_t W);
  void StartAllWindowsAtFilesStart();

  // ---- Scaling and display of rows ----

  // The first default calibration whose label starts the row's label (any case) and whose
  // unit has the row's base dimension, for a physical row with sampled data; with Repaint
  // the window's rows are applied again and it is repainted. Whether an entry matched.
  bool ScaleRowToDefault(int32_t W, int32_t R, bool Repaint);
  void ScaleToDefault(int32_t W, int32_t R);
  // A hypnogram row gets 9 .. 0; any other row its data's range.
  void ScaleToFit(int32_t W, int32_t R);
  void ToggleClipToPane(int32_t W, int32_t R);
  void ScaleAllToDefault(int32_t W);
  void ScaleAllToFit(int32_t W);
  void SetAllClipToPane(int32_t W, bool Value);
  // Rows without sampled data and hypnogram rows stay linear.
  void SetAllLogarithmicScale(int32_t W, bool Value);
  void MakeAllSignalsSameSize(int32_t W);
  // The default marker size of the row's label and unit; whether one was found.
  bool ApplyDefaultMarkerSize(TQVEDFCalibration& Calibration);
  // The dialogs over window W's rows, each in its step ("Set signal(s) calibration", "Set
  // signal(s) filters"), which goes again when the dialog applied nothing.
  void EditCalibrations(int32_t W);
  void EditFilters(int32_t W);
  // Step "Set signal(s) marker sizes": the default marker size of every row of window W
  // (without All only of rows without a marker height); the mouse marker follows.
  void SetMarkerSizes(int32_t W, bool All);
  // Pages the active window within the open files: not back from their first start, not
  // forward onto or past their last end; a page before the first start goes to the first.
  void PageForward(int32_t N) override;

  // ---- Settings passed in ----

  void SetHypnogramJumpOnMovementTime(bool Value);
  void SetHypnogramJumpOnUnscored(bool Value);
  bool HypnogramJumpOnMovementTime() const { return FHypnogramJumpOnMovementTime; }
  bool HypnogramJumpOnUnscored() const { return FHypnogramJumpOnUnscored; }
  bool AnnotationHintOn = true;
  bool SignalHintOn = true;
  // Notifications of files-list changes: switched on with changes pending, fires once.
  void SetFilesListNotify(bool Value);
  bool FilesListNotify() const { return FFilesListNotify; }
  int32_t PendingFilesListNotifications() const { return FPendingFilesListNotifications; }
  TNotifyEvent OnFilesListChanged;

  // ---- Linked scoring annotations ----

  // The open file and its annotation signal that hold the manual scoring (-1: none); a
  // change relinks every window's rows.
  void SetScoringAnnotationFileIndex(int32_t Value);
  void SetScoringAnnotationSignalIndex(int32_t Value);
  int32_t ScoringAnnotationFileIndex() const { return FScoringAnnotationFileIndex; }
  int32_t ScoringAnnotationSignalIndex() const { return FScoringAnnotationSignalIndex; }
  // Each row shows, for each of its sampled signals, the scoring annotations tagged with
  // that signal's label.
  virtual void UpdateLinkedScoringAnnotations(int32_t W);
  virtual void UpdateLinkedScoringAnnotationsOfRow(TEDFCalibrationToSignalsLink* Row);
  virtual void UpdateLinkedScoringAnnotationsOfSource(TEDFSourceDataToScreenSignalLink* Source);

  // ---- DC un-attenuation ----

  // Kind 2: sources just added; 0: the un-attenuator was put on them; 1: a source held one
  // already.
  std::function<void(TQVEDFPanelContainer* Sender, const TDynLinkArray& Links, uint8_t Kind)> OnSourceLinksNotify;
  void NotifySourceLinks(const TDynLinkArray& Links, uint8_t Kind);
  void NotifySourceLinks(TEDFSourceDataToScreenSignalLink* Source, uint8_t Kind);
  // For a sampled source whose terms were all recorded with one DC attenuation: the filter
  // "1/DCATT(1/a/b) " before the source's other filters; whether it was put on.
  bool ApplyDCUnattenuator(TEDFSourceDataToScreenSignalLink* Source);

  // ---- Windows and rows kept in step with the row lists ----

  int32_t AddTimeWindow(const TFilePanelClass& FilePanelClass, const TCalibrationPanelClass& CalibrationPanelClass,
                        bool Visible) override;
  // With RelayoutRows, every window's rows are rescaled to fill its label column again.
  void SetWindowHeights(const TDynIntegerArray& Heights, bool RelayoutRows) override;
  void RemoveTimeWindow(int32_t W) override;
  void RemoveAllTimeWindows() override;
  void SwapTimeWindows(int32_t I, int32_t J) override;
  void RemoveSignal(int32_t W, int32_t R) override;
  void RemoveAllSignals(int32_t W) override;
  void MoveSignalRow(int32_t W, int32_t From, int32_t To) override;
  int32_t CopySignalRowTo(int32_t W, int32_t R, int32_t TargetW) override;
  // Step "Remove pane": the row goes with its signals, the page's selections are cleared.
  void RemovePane(int32_t W, int32_t R) override;
  // Between windows, both pages name the files their rows read afterwards.
  void MoveSignalRowTo(int32_t SrcW, int32_t SrcRow, bool Clone, int32_t& DstRow, int32_t DstW) override;
  // A row's calibration changed (step "Calibration(s) changed"): the row placed anew and
  // the page repainted; OnCalibrationChange.
  void CalibrationChanged(QObject* Sender) override;
  // Row heights changed (step "Calibration height change"): the window laid out again.
  void CalibrationHeightChanged(QObject* Sender) override;
  void CalibrationRowsChanged(QObject* Sender) override;
  void GetTimeWindowCaption(int32_t W, std::string& Text) override;
  TCalibrationPanelClass GetCalibrationPanelClass() override;
  TFilePanelClass GetFilePanelClass() override;
  // The screen's event records give their row (TEDFUserEventInfo).
  std::unique_ptr<TUserEventInfo> CreateUserEventInfo() override;

  // ---- Reading and drawing the pages ----

  // The signal page's data draw: reads what needs it through the window's rows (or redraws
  // from the panel signals' buffers) and sets Handled; nothing without rows for the page.
  virtual void DrawFileDataHandler(TQVCustomFilePanel* Sender, const IHPDateTime& DataStart, const IHPDateTime& DataEnd,
                                   bool ReloadRequired, bool BuffersInvalid, bool ContinuesReading, bool& Handled);
  // Sets or clears the abort flag of every window's signal page.
  void SetAbortDrawing(bool Value);
  // Whether any source of window W must be read.
  bool NeedsDataReload(int32_t W) override;
  // With the page frozen: every source of window W set to be read again (or not).
  void RefreshTimeWindowData(int32_t W, bool Reload) override;

  // ---- Videos ----

  TCustomVideoInfoList& VideoList() { return FVideoList; }
  // The video list changed: its videos as ranges on the navigator and every window's time
  // bar; a linked video window moves to the active window's period.
  virtual void ShowVideoPeriods();
  // Makes the video window on first use and shows it on the list's videos (at the active
  // window's period when it follows the screen); nothing shows without a video.
  void OpenVideo();
  void HideVideo();
  void ShowVideo(bool Value);
  bool VideoVisible() const { return FVideoVisible; }
  // Null until first opened.
  TfrmQuorvelVideoPlayer* VideoWindow() const { return FVideoWindow.get(); }
  // Fired when the video window is shown, hidden or closed.
  TNotifyEvent OnVideoStateChange;
  // Fired after the video list changed and the time bars show it.
  TNotifyEvent OnVideoListChange;
  // The video moved to Position: every window's video marker; when following, the active
  // window pages or jumps so that its page holds the position.
  void VideoPositionChanged(TObject* Sender, bool Follow, TDateTime Position);
  // The video window asks for the active window's period.
  void VideoPeriodRequest(TObject* Sender);
  // The video's position as the time marker of every window that has a page.
  void UpdateVideoTimeMarkers();
  // The base, then the linked video window follows the active window's new period.
  void SetTimeWindowPeriod(int32_t W, const IHPDateTime& Start, const IHPDateTime& End) override;

  // ---- Annotations ----

  // 0..255, given to every annotation bar made.
  uint8_t AnnotationTransparency() const { return FAnnotationTransparency; }
  void SetAnnotationTransparency(uint8_t Value);
  // The face, size, style and character set of every annotation bar; until it is given the
  // bars keep the font of their page.
  void SetAnnotationFont(const TFont& Font);
  const TFont* AnnotationFont() const { return FAnnotationFont ? &*FAnnotationFont : nullptr; }
  // The shell sets it when the screen saver starts (true) and stops (false) and fires it;
  // windows that compute while shown listen.
  TMultiCastBooleanValue& ScreenSaverState() { return FScreenSaverState; }

  // ---- Frequency analysis ----

  // Puts the row into the frequency analysis window (made on first use, shown when hidden) or
  // takes it out; a row put in is read again, so that its spectrum comes from the loader.
  void ToggleFrequencyAnalysis(TEDFCalibrationToSignalsLink* Row);
  // Takes rows that leave the screen out of the window: row R of window W (all rows of W for
  // R < 0, of every window for W < 0). Called before the rows go.
  void DropFromFrequencyAnalysis(int32_t W, int32_t R = -1);
  bool InFrequencyAnalysis(const TEDFCalibrationToSignalsLink* Row) const;
  // Null until first used.
  TFrmShowFrequencyAnalysis* FrequencyAnalysis() const;

  // ---- Text export ----

  // Writes rows of the active window to text files as the dialog chooses, behind a wait window
  // with the page held busy, and reports the files written. Cancelling the dialog is a success
  // with nothing written; false when the export failed (LastASCIIExportError says why).
  bool ExportToASCII();
  // One source of a row for the exporter: annotation sources are skipped; a sampled one gives
  // its definition, its filter text when ApplyFilters, and the row's label.
  void AddExportSource(TEDFASCIIExportBase& Exporter, TEDFCalibrationToSignalsLink& Row, bool ApplyFilters,
                       int32_t SourceIndex);
  // The file and the system's words of the last failed text export.
  const std::string& LastASCIIExportError() const { return FLastASCIIExportError; }
  // Fired when the annotations the screen shows may have changed (files added, removed,
  // loaded); held while a hold is open and fired once at the last release when it was
  // raised meanwhile.
  TNotifyEvent OnDisplayedAnnotationsChange;
  void HoldDisplayedAnnotationsChange() { ++FDisplayedAnnotationsHold; }
  void ReleaseDisplayedAnnotationsChange();
  void DisplayedAnnotationsChanged();
  int32_t DisplayedAnnotationsHold() const { return FDisplayedAnnotationsHold; }

  // ---- IRowListContainer: the dialogs of the rows hold the repaint with the screen's bracket ----

  void BeginUpdate() override { TQVPanelContainerGUIDefaultInterface::BeginUpdate(); }
  void EndUpdate() override { TQVPanelContainerGUIDefaultInterface::EndUpdate(); }
  // ---- The pointer, the keys and the menus ----

  static constexpr int32_t HintDelay = 500;
  // The source of window W nearest to (X, Y) whose panel signal lies within MaxDistance
  // pixels: first among the annotation sources (AnnotationsFirst) or the sampled ones, then,
  // when none was found, among the other kind; a kind whose hint setting is off is not
  // searched. Item receives the winner's nearest drawn item. Null when none.
  TEDFSourceDataToScreenSignalLink* FindSourceAtPoint(int32_t W, int32_t X, bool AnnotationsFirst, int32_t MaxDistance,
                                                      int32_t Y, int32_t& Item) const;
  // The hint for (X, Y) of window W: the table of the annotations drawn there, or the row's
  // label with the value of its trace in column X; empty when nothing is there.
  std::string GetHintText(int32_t W, int32_t X, bool AnnotationsFirst, int32_t Y) const;
  // Highlights the label of the row under the pointer, keeps the mouse marker on it and
  // starts the hint's delay (HintTimer); reads only what the panels drew.
  void FilePanelMouseMove(TShiftState Shift, TUserEventInfo& EventInfo, bool& Redraw) override;
  void FilePanelMouseDown(TMouseButton Button, TShiftState Shift, TUserEventInfo& EventInfo) override;
  // The pointer left a signal page: no label highlighted, no hint.
  void FilePanelMouseLeave(TQVCustomPanel* Panel);
  // The drags of the signal pages (phases dpStart, dpMove, dpEnd and PanelDragCancel): the
  // step "Dragging active time", kept only for moves of the marked period and signal-area
  // drags; the measuring text of a signal-area drag. A phase reaches the page's own drag
  // handling only while Handled is false (a subclass that dealt with it sets Handled first).
  static constexpr uint16_t PanelDragCancel = 4;
  virtual void HandlePanelDrag(TQVCustomPanel* Panel, uint16_t Phase, bool& Handled, TPanelDragInfo& DragInfo);
  // Hands one drag phase to the dragged panel's own drag handling at the drag's current
  // point (any other phase cancels the drag); Data and Kind go with it in the drag state
  // (DispatchedData, DispatchedKind) for the panel to read.
  virtual void DispatchDragEvent(TQVCustomPanel* Panel, TPanelDragInfo& DragInfo, int32_t Data, uint8_t Kind,
                                 uint16_t Phase);
  // The mouse-marker dialog for Row (null: the active row, with the choice of applying it to
  // all rows); whether OK was pressed.
  bool EditMouseMarkerDimensions(TQVCustomSignalCalibrationPanel* Panel, TQVEDFCalibration* Row);
  // Moves window W to the onset of the next (or previous) annotation of row R's annotation
  // sources after (before) the start of its marked period, keeping its duration.
  void GotoAdjacentAnnotation(int32_t W, int32_t R, bool Next);
  void DoKeyDown(uint16_t& Key, TShiftState Shift) override;
  void DoCommand(int32_t CommandId, TUserEventInfo& EventInfo) override;
  std::unique_ptr<QMenu> BuildPopupMenu(TQVCustomPanel* Panel, TPanelArea AreaCode, TUserEventInfo& EventInfo) override;
  // The measuring box of a signal-area drag at column X: the time there, the time and the
  // value differences from the drag's start ("Invalid" when the latter fails).
  static std::string MeasuringText(TQVCustomFilePanel& Page, const TPCPanelDragInfo& Info, int32_t X);
  // Shows the hint that the last mouse move left waiting (the hint timer's tick).
  void HintTimerTick();
  QTimer* HintTimer() const { return FHintTimer; }
  const std::string& PendingHint() const { return FPendingHint; }

  // ---- TRowListOwner ----

  int32_t WindowOfRowList(const TCustomEDFCalibrationLinksList* List) const override;
  TQVCustomSignalCalibrationPanel* RowListCalibrationPanel(int32_t Window) const override;
  TQVCustomFilePanel* RowListFilePanel(int32_t Window) const override;
  TCustomUndoRedoList* RowListUndoList() const override;
  void PrepareAnnotationSignal(TCustomAnnotationSignal& Signal) const override;

 protected:
  // The commands whose dialogs the screen's dialog layer supplies (window properties, adding
  // and removing signals, a row's composition, annotation bars and filter): whether one is
  // there for the command and the event's row, and running it (whether it was not cancelled).
  virtual bool HasCommandDialog(int32_t CommandId, const TUserEventInfo& EventInfo) const;
  virtual bool RunCommandDialog(int32_t CommandId, TUserEventInfo& EventInfo);
  // Hooks the pointer handling into a new window's panels.
  void ConnectPointerHandlers(int32_t W);
  void CreateHintTimer();
  // Highlights the label of Under (null: none) among the rows of window W.
  void HighlightRowLabel(int32_t W, const TQVCustomCalibration* Under);
  // The drags of the label column: the step "Calibration(s) changed" around a drag of a
  // row's label or values.
  void CalibrationPanelDrag(TQVCustomPanel* Panel, uint16_t Phase, TPanelDragInfo& DragInfo);

  // A source for Definition in row Row (a new row for -1) with a panel signal of its kind.
  TEDFSourceDataToScreenSignalLink* AddSource(int32_t W, const std::string& Definition, int32_t Row, int32_t Height);

 private:
  void FilesListChange(TObject* Sender, TEDFFilesListChange Kind);
  // The analysis settings changed: its rows read again.
  void FrequencyAnalysisSettingsChanged();
  TEDFCalibrationToSignalsLink* RowOf(int32_t W, int32_t R, const char* Operation) const;
  // Drops the page's snapshot and repaints it (not inside an update bracket).
  void RepaintWindow(int32_t W);
  // Adding a signal without its step and update bracket.
  TEDFSourceDataToScreenSignalLink* AddSignalInner(int32_t W, const std::string& Definition, int32_t Row,
                                                   int32_t Height);
  // The panel signal of Source's kind on window W's page.
  void MakePanelSignal(int32_t W, TEDFSourceDataToScreenSignalLink& Source);
  // The label, unit, range and display of a row made for Source.
  void InitialiseRow(TEDFSourceDataToScreenSignalLink& Source);
  // A window without a period gets the one of the file of Source's first term.
  void StartWindowAtSourceFile(int32_t W, const TEDFSourceDataToScreenSignalLink& Source);
  // The same signal of the other open files (consecutive recordings) into Source's row.
  void AddSameSignalsOfOtherFiles(int32_t W, const TEDFSourceDataToScreenSignalLink& Source);
  // The annotation font's face, size, style and character set (when one was given).
  void ApplyAnnotationFont(TCustomAnnotationSignal& Signal) const;
  // The window of a label column; -1 when it is none of this screen's.
  int32_t WindowOfCalibrationPanel(const QObject* Panel) const;
  // Gives every window the time limits of the files.
  void ApplyTimeLimits();
  // The video part: the list's changes, the window's events, the time bar of a window.
  void VideoListChanged(TObject* Sender);
  void WireVideoWindow();
  void ShowVideoRangesOf(TQVCustomTimingPanel* Panel);
  void VideoTimeMarkerMoved(TDateTime Time);
  // The active window's period; false when it has no start or end.
  bool ActivePeriod(TDateTime& Start, TDateTime& End) const;

  TCustomEDFFilesList* FFilesList = nullptr;
  std::vector<std::unique_ptr<TEDFCalibrationLinksList>> FRowLists;
  TVideoInfoList FVideoList;
  uint8_t FAnnotationTransparency = 255;
  int32_t FDisplayedAnnotationsHold = 0;
  bool FHypnogramJumpOnMovementTime = false;
  bool FHypnogramJumpOnUnscored = false;
  bool FFilesListNotify = true;
  int32_t FPendingFilesListNotifications = 0;
  int32_t FScoringAnnotationFileIndex = -1;
  int32_t FScoringAnnotationSignalIndex = -1;
  bool FAddingWithoutFollowUps = false;
  int32_t FRowBatch = 0;
  bool FDisplayedAnnotationsPending = false;
  std::optional<TFont> FAnnotationFont;
  TMultiCastBooleanValue FScreenSaverState;
  // The calibration whose change is being handled (CalibrationChanged); null otherwise.
  TQVCustomCalibration* FChangedCalibration = nullptr;
  QTimer* FHintTimer = nullptr;
  std::string FPendingHint;
  QPoint FPendingHintPos;
  // The step of the running signal-page drag.
  std::unique_ptr<TUndoStep> FDragStep;
  std::unique_ptr<TUndoStep> FCalibrationDragStep;
  // Destroyed before the row lists (in the destructor): its links leave the rows' events.
  std::unique_ptr<TFrmShowFrequencyAnalysis> FFrequencyAnalysis;
  // Destroyed in the destructor before the video list it plays.
  std::unique_ptr<TfrmQuorvelVideoPlayer> FVideoWindow;
  bool FVideoVisible = false;
  // Set while the screen follows the video: the screen's moves then do not seek the video.
  bool FVideoSync = false;
  std::string FLastASCIIExportError;
};

}  // namespace quorvel

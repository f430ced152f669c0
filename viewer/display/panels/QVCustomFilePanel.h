// The signal page of one time window: the wide panel right of the label column. It owns the
// page (start and end), the optional side panels left and right of it (more data at the
// same scale), the time bar with the page buttons and the start and end texts, tick marks,
// the rows' range lines, the time marker, the marked period of the active window (shaded in
// the other windows) and the selections. It reads no data: a full repaint asks its owner,
// through DrawFileData, to draw the page into the panel signals, and every other repaint
// lets the signals redraw what they hold.
//
// GUI thread only. The owner's data draw pumps the message queue, so repaints, page changes,
// resizes and aborts arrive in the middle of it: a repaint while busy only asks the running
// pass to stop and go again (RepaintRequested, under its own lock), so passes never nest.
// Every time the panel stores is a copy; the times it hands to DrawFileData are its own and
// are never changed in place.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/gui/graphics/Graphics.h"
#include "viewer/display/panels/QVCustomFilePanelSelection.h"
#include "viewer/display/panels/QVCustomTimingPanel.h"

namespace quorvel {

// A horizontal range line across the page (the rows' value ranges), drawn with its own pen.
class TQVCustomFilePanelCalibrationLine {
 public:
  TQVCustomFilePanelCalibrationLine(int32_t Y, TColor Color, int32_t Width, TPenStyle Style, TPenMode Mode)
      : Color(Color), Mode(Mode), Style(Style), Width(Width), Y(Y) {}
  // Gives Pen the line's colour, width, style and mode.
  void ApplyTo(TPen& Pen) const {
    Pen.Color = Color;
    Pen.Width = Width;
    Pen.Style = Style;
    Pen.Mode = Mode;
  }

  TColor Color;
  TPenMode Mode;
  TPenStyle Style;
  int32_t Width;
  // Pixel row.
  int32_t Y;
};

// Mouse-move feedback of the active window (MouseMoveOptions, a set of bits).
inline constexpr uint32_t mmoCursorLine = 1;
inline constexpr uint32_t mmoTimeBox = 2;
inline constexpr uint32_t mmoHorizontalLine = 4;
inline constexpr uint32_t mmoMarkerAtCursor = 256;
inline constexpr uint32_t mmoMarkerOnRow = 512;

// The mouse cursor's modes: selecting with the time-span readout, or cursor tracking (the
// pointer's instant shown as the cursor line and its time box in the window under it and in
// every other window whose page holds that instant; a click starts no selection).
inline constexpr int32_t mcmSelection = 1;
inline constexpr int32_t mcmCursorTracking = 5;

class TQVCustomFilePanel : public TQVCustomTimingPanel {
  Q_OBJECT

 public:
  using TTimeMarkerEvent = std::function<void(TQVCustomFilePanel* Sender, TDateTime DateTime)>;
  using TPageChangeEvent = std::function<void(TQVCustomFilePanel* Sender, bool DurationChanged)>;
  // The band (top row and height) of the row that a drag state names (its Row, filled by
  // the owner); false when there is none.
  using TRowBandEvent = std::function<bool(TQVCustomFilePanel* Sender, void* Row, int32_t& Top, int32_t& Height)>;
  // Draws the data of DataStart .. DataEnd into the panel signals and sets Handled. It may
  // pump the message queue; it polls GetAbortRequested and stops early when it is set. What
  // it raises goes to the application's error handling, never to the caller of Repaint.
  using TDrawFileDataEvent =
      std::function<void(TQVCustomFilePanel* Sender, const IHPDateTime& DataStart, const IHPDateTime& DataEnd,
                         bool ReloadRequired, bool BuffersInvalid, bool ContinuesReading, bool& Handled)>;

  explicit TQVCustomFilePanel(QWidget* Parent = nullptr);
  ~TQVCustomFilePanel() override;

  // ---- Operations the subclasses refine, in the design's order ----

  // Blends every selection over the picture.
  virtual void DrawSelections();
  // The page's content: video band, ticks, range lines, the marked period, the owner's data
  // (or the signals' own redraw, or the placeholder), the selections and the ticks again.
  virtual void DrawPage();
  // The side panels' pixels from their percentages of the signal area (0 when disabled);
  // a change in pixels, or a reload already due, sets the page again.
  virtual void UpdateSidePanels(bool ContinueReading);
  // Seconds.
  virtual long double GetMinimumDuration();
  // The drawing area without the time bar.
  virtual void GetSignalAreaRect(TRect& Rect);
  // The strip of TimeBarHeight rows at the bottom.
  virtual void GetTimeBarRect(TRect& Rect);
  // Empties the selections, drops the snapshot and repaints.
  virtual void ClearSelections();
  // "No DrawFileData handler implemented" in the middle of the panel.
  virtual void DrawPlaceholder(const IHPDateTime& DataStart, const IHPDateTime& DataEnd);
  // Every buffered panel signal redraws what it holds, clipped to the signal area; then
  // the snapshot is taken.
  virtual void RedrawSignals();
  // The marked period, shaded in an inactive window (when Force, or when it covers at most
  // half of the signal area), and the three handle rectangles of areas 6, 7 and 8.
  virtual void DrawActivePeriodMark(bool Force);
  virtual void DrawCalibrationLines();
  // One series of ticks per letter of TickMarks: C century, Y year, M month, D day, H hour,
  // N minute, S second; other letters draw nothing.
  virtual void DrawTickMarks();
  // The background of the signal area, the page, the time marker; flushed.
  virtual void RedrawPage();
  // The time bar with the page buttons, the page's start and end and the caption; flushed.
  virtual void DrawTimeBar();
  // Reorder the panel signals, then repaint.
  virtual void MoveSignal(int32_t From, int32_t To);
  virtual void ExchangeSignals(int32_t I, int32_t J);

  // ---- The timing panel's operations on the page's axis ----

  // The axis runs from DataStart (column 0) to DataEnd (column R).
  int32_t TimeToPixel(const IHPDateTime& Time, bool AtStart = true) override;
  // Empty while DataStart or DataEnd is. The edges of the data area are the page's start and end exactly.
  IHPDateTime PixelToTime(int32_t X, bool AtStart) override;
  // The page's length in seconds; 0 without a page.
  long double GetDuration() override;
  // Marks the active window's period; repaints when the old or the new mark is on the page.
  // The panel's visibility is left alone.
  void SetPeriod(const IHPDateTime& Start, const IHPDateTime& End) override;
  // The screen shows the picture of the last whole repaint, drawn with Start..End (End
  // empty: the period's length from Start) as the marked period, and nothing has changed
  // it since: marking that period again would draw the same picture.
  bool ShowsPeriod(const IHPDateTime& Start, const IHPDateTime& End);
  // Only with DataStart and DataEnd.
  void DrawVideoRanges(const TRect& Rect, int32_t BandHeight) override;
  // Nothing while frozen; while busy it asks the running pass to stop and go again;
  // otherwise the time bar and the page, pass after pass until no repaint was asked for.
  void Repaint() override;

  // ---- What the user does on the page ----

  // The edge bands; the signal area (256); with a page the period (6; in the active window
  // with Ctrl alone), its handles (7, 8 with Ctrl alone; 10, 11 with Shift alone in the
  // active window), the time marker (263) and, with no key held, the margins of the movable
  // item within 3 pixels of its edges (12, 13; OnGetMovableItem); the time bar (257) and its
  // parts (258 to 262). The last match wins.
  TPanelArea GetAreaAt(int32_t X, int32_t Y) override;
  bool IsAreaDraggable(TPanelArea Area) override;
  void SetAreaCursor(TPanelArea Area) override;
  std::string GetAreaHint(TPanelArea Area) override;
  // Clears the selections first (AutoClearSelections).
  void StartDrag(int32_t X, int32_t Y) override;
  // The drag works one pixel left of and above the hot spot, like the cursor line: the
  // start point is stored so, and every later point is taken so before it is used (a drag
  // of the signal area or of a margin on DragColumnAt).
  void DoDragStart(int32_t X, int32_t Y) override;
  void ConstrainDragPoint(int32_t& X, int32_t& Y) override;
  // The preview of the drag over the picture taken at its start.
  void DoDragMove(int32_t X, int32_t Y) override;
  void DoDragEnd(int32_t X, int32_t Y) override;
  // Also drops the picture of the drag's start.
  void CancelDrag() override;
  // Tracks the areas (not while busy), then draws the mouse-move feedback of the active
  // window over the snapshot.
  void HandleMouseMove(TShiftState Shift, int32_t X, int32_t Y, TPanelArea& Area, bool& Redraw) override;
  // HAlign 1: X is the right end, 2 the centre; VAlign 1: Y is the middle, 2 the bottom;
  // the box is then kept inside the signal area.
  void DrawTextBox(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign) override;
  // Position codes measured on the signal area.
  void DrawTextBoxAt(int32_t X, int32_t Y, const std::string& Text, int32_t HPos, int32_t VPos) override;
  // Shift and Ctrl change the areas: the cursor follows at once.
  void KeyDownHook(uint16_t& Key, TShiftState Shift) override;
  void KeyUpHook(uint16_t& Key, TShiftState Shift) override;
  // Erases the mouse-move feedback.
  void DoExit() override;
  // The mouse marker: a bracket of MarkerWidth x MarkerHeight standing on (X, Y).
  void DrawMouseMarker(int32_t X, int32_t Y);
  bool HasDragSnapshot() const { return FDragSnapshot != nullptr; }

  // ---- Plain operations ----

  // Sets the page (copies); with side panels DataStart .. DataEnd is widened around it at
  // the page's scale. A change of the drawn span empties the selections, makes the next
  // paint read the data, repaints and fires OnPageChange.
  void SetPage(const IHPDateTime& Start, const IHPDateTime& End, bool ContinueReading);
  // SetPage (Start, Start + Duration seconds); without Start an empty page.
  void SetPageDuration(const IHPDateTime& Start, bool ContinueReading, long double Duration);
  // Copies of the page's ends (empty when unset).
  IHPDateTime GetStartTime() const { return CopyHPDateTime(FPageStart); }
  IHPDateTime GetEndTime() const { return CopyHPDateTime(FPageEnd); }
  // The signal area without the side panels.
  void GetDataAreaRect(TRect& Rect);
  // The column the pointer at X works on in the signal area (the cursor line's, drags and selections): the hot
  // spot one left of the pointer, except that the pointer on the page's first column works on that column, so
  // that a mark dragged from the page's left edge starts at the page's start, not a pixel before it.
  int32_t DragColumnAt(int32_t X);
  void SetReloadRequired(bool Value) { FReloadRequired = Value; }
  // The time bar's caption (apart from the control's own text, TCustomDrawPanel::Caption,
  // which is drawn in the middle of the signal area); redraws the time bar.
  void SetCaption(const std::string& Text);
  const std::string& Caption() const { return FTimeBarCaption; }
  void SetTickMarks(const std::string& Text);
  void SetMouseMoveOptions(uint32_t Options);
  // Leaving cursor tracking erases a tracked cursor.
  void SetMouseCursorMode(int32_t Mode);
  // Cursor tracking: the pointer is over another window at Time. The cursor line and its time
  // box stand at Time when the page holds it; otherwise (and for an empty Time) the page is put
  // back as it was drawn.
  void ShowTrackedCursor(const IHPDateTime& Time);
  void SetActive(bool Value);
  // Percent of the signal area, held within 0 .. 100.
  void SetSidePanelWidthLeft(double Percent);
  void SetSidePanelWidthRight(double Percent);
  void SetSidePanelsEnabled(bool Value);
  // NaN: no marker. Repaints only when the marker appears or disappears.
  void SetTimeMarker(TDateTime DateTime);
  bool IsTimeMarkerVisible();
  bool GetRepaintRequested() const;
  void SetRepaintRequested(bool Value);

  // ---- State ----

  TDateTime TimeMarker() const { return FTimeMarker; }
  int32_t RowBottom() const { return FRowBottom; }
  int32_t RowTop() const { return FRowTop; }
  void SetRowBottom(int32_t Value) { FRowBottom = Value; }
  void SetRowTop(int32_t Value) { FRowTop = Value; }
  bool AutoClearSelections() const { return FAutoClearSelections; }
  void SetAutoClearSelections(bool Value) { FAutoClearSelections = Value; }
  // Owned; the container rebuilds them.
  std::vector<std::unique_ptr<TQVCustomFilePanelCalibrationLine>>& CalibrationLines() { return FCalibrationLines; }
  bool ReloadRequired() const { return FReloadRequired; }
  bool PlaceholderShown() const { return FPlaceholderShown; }
  const IHPDateTime& DataStart() const { return FDataStart; }
  const IHPDateTime& DataEnd() const { return FDataEnd; }
  const IHPDateTime& PageStart() const { return FPageStart; }
  const IHPDateTime& PageEnd() const { return FPageEnd; }
  bool IsActive() const { return FIsActive; }
  int32_t LeftPanelPixels() const { return FLeftPanelPixels; }
  int32_t RightPanelPixels() const { return FRightPanelPixels; }
  double LeftPanelPercent() const { return FLeftPanelPercent; }
  double RightPanelPercent() const { return FRightPanelPercent; }
  bool SidePanelsEnabled() const { return FSidePanelsEnabled; }
  int32_t MarkerWidth() const { return FMarkerWidth; }
  int32_t MarkerHeight() const { return FMarkerHeight; }
  void SetMarkerWidth(int32_t Value) { FMarkerWidth = Value; }
  void SetMarkerHeight(int32_t Value) { FMarkerHeight = Value; }
  // The row the mouse marker was last sized for (-1: none); kept by the owner.
  int32_t MarkerRowIndex() const { return FMarkerRowIndex; }
  void SetMarkerRowIndex(int32_t Value) { FMarkerRowIndex = Value; }
  uint8_t SelectionStyle() const { return FSelectionStyle; }
  void SetSelectionStyle(uint8_t Value) { FSelectionStyle = Value; }
  uint32_t MouseMoveOptions() const { return FMouseMoveOptions; }
  int32_t MouseCursorMode() const { return FMouseCursorMode; }
  bool ContinuesReading() const { return FContinuesReading; }
  bool BuffersInvalid() const { return FBuffersInvalid; }
  TQVCustomFilePanelSelectionList& Selections() { return FSelections; }
  TFont& TimeBarFont() { return FTimeBarFont; }
  int32_t TimeBarHeight() const { return FTimeBarHeight; }
  const std::string& TickMarks() const { return FTickMarks; }

  // Where the last drawing put the areas (inclusive; (0, 0, -1, -1) when not drawn).
  const TRect& LeftHandleRect() const { return FLeftHandleRect; }
  const TRect& RightHandleRect() const { return FRightHandleRect; }
  const TRect& CentreRect() const { return FCentreRect; }
  const TRect& CaptionRect() const { return FCaptionRect; }
  const TRect& PageBackRect() const { return FPageBackRect; }
  const TRect& PageForwardRect() const { return FPageForwardRect; }
  const TRect& EndTextRect() const { return FEndTextRect; }
  const TRect& StartTextRect() const { return FStartTextRect; }
  const TRect& TimeMarkerRect() const { return FTimeMarkerRect; }

  // ---- Events ----

  TTimeMarkerEvent OnTimeMarkerMoved;
  TPageChangeEvent OnPageChange;
  TDrawFileDataEvent DrawFileData;
  // Selection style 3 draws in this band.
  TRowBandEvent OnGetRowBand;
  // Cursor tracking: the instant under the pointer as it moves over the page (empty when the
  // pointer leaves it).
  std::function<void(TQVCustomFilePanel* Sender, const IHPDateTime& Time)> OnCursorTrack;
  // The rectangle (inclusive, in the panel's pixels) of the drawn item whose left and right
  // margins may be dragged (areas 12 and 13); false when there is none.
  std::function<bool(TQVCustomFilePanel* Sender, TRect& Item)> OnGetMovableItem;
  // A drag of such a margin ended: Margin 0 (left) or 1 (right) and the instant it was dropped
  // at, at the page's resolution. Not fired when the drag ended where it started.
  std::function<void(TQVCustomFilePanel* Sender, int32_t Margin, const IHPDateTime& Time)> OnItemMarginMoved;

 protected:
  // Holds BeginBusy / EndBusy for a scope, also when it is left by an exception.
  class TBusySection {
   public:
    explicit TBusySection(TQVCustomPanel& Panel) : FPanel(Panel) { FPanel.BeginBusy(); }
    ~TBusySection() { FPanel.EndBusy(); }
    TBusySection(const TBusySection&) = delete;
    TBusySection& operator=(const TBusySection&) = delete;

   private:
    TQVCustomPanel& FPanel;
  };

  // A width change makes the next paint read the data again; the side panels follow the
  // new width. The repaint that the base runs next draws it all once.
  void DoSizeChanging(bool WidthChanged, bool HeightChanged) override;
  void SetPlaceholderShown(bool Value) { FPlaceholderShown = Value; }

 private:
  // The signal area's width as the pixel axis counts it (its last column).
  int32_t SignalAreaWidth();
  // Draws one series of ticks (an upper-case letter) of the signal area's bottom.
  void DrawTickSeries(char Letter, const TRect& SignalArea);
  // The preview of a selection drag (area 256) at the point (X, Y), taken off the hot spot.
  void DrawSelectionPreview(int32_t X, int32_t Y);
  // The previews of the drags of the period (6) and its ends (7, 8) and their events.
  void DragPeriodPreview(int32_t X);
  void DragPeriodEndPreview(int32_t X);
  void DragTimeMarkerPreview(int32_t X);
  // What the end of a drag does before the timing panel's end (hot-spot column X).
  void EndOwnDrag(int32_t X, int32_t StartX, const TRect& SignalArea);
  // Area 12 or 13 when the pointer at (X, Y) is within 3 pixels of a margin of the movable
  // item (the nearer one), else acNone.
  TPanelArea ItemMarginAt(int32_t X, int32_t Y);
  void RestoreDragSnapshot();

  TDateTime FTimeMarker;
  int32_t FRowBottom = 0;
  int32_t FRowTop = 0;
  bool FAutoClearSelections = true;
  std::vector<std::unique_ptr<TQVCustomFilePanelCalibrationLine>> FCalibrationLines;
  mutable std::mutex FRepaintLock;
  std::string FTimeBarCaption;
  bool FReloadRequired = false;
  bool FPlaceholderShown = false;
  // The failure of the data draw last reported; empty after a draw that succeeded.
  std::string FReportedDrawFailure;
  IHPDateTime FDataEnd;
  IHPDateTime FDataStart;
  bool FIsActive = false;
  int32_t FLeftPanelPixels = 0;
  double FLeftPanelPercent = 0;
  int32_t FRightPanelPixels = 0;
  double FRightPanelPercent = 0;
  bool FSidePanelsEnabled = true;
  int32_t FMarkerWidth = 100;
  int32_t FMarkerHeight = 100;
  int32_t FMarkerRowIndex = -1;
  uint8_t FSelectionStyle = 1;
  uint32_t FMouseMoveOptions = 0;
  int32_t FMouseCursorMode = mcmSelection;
  // A tracked cursor of another window's pointer is drawn over the page.
  bool FTrackedCursorShown = false;
  TRect FLeftHandleRect{0, 0, -1, -1};
  TRect FRightHandleRect{0, 0, -1, -1};
  TRect FCentreRect{0, 0, -1, -1};
  TRect FCaptionRect{0, 0, -1, -1};
  TRect FPageBackRect{0, 0, -1, -1};
  TRect FPageForwardRect{0, 0, -1, -1};
  TRect FEndTextRect{0, 0, -1, -1};
  TRect FStartTextRect{0, 0, -1, -1};
  TRect FTimeMarkerRect{0, 0, -1, -1};
  bool FContinuesReading = false;
  IHPDateTime FPageEnd;
  IHPDateTime FPageStart;
  TQVCustomFilePanelSelectionList FSelections;
  bool FRepaintRequested = false;
  TFont FTimeBarFont;
  int32_t FTimeBarHeight = 21;
  std::string FTickMarks;
  bool FBuffersInvalid = false;
  // Repaints are held while the side panels follow a size change (the base repaints next).
  int32_t FRepaintHold = 0;
  // The last pass of the repaint loop drew the page.
  bool FPageDrawn = false;
  // The marked period and the front image's change count of the last repaint that drew the
  // page; cleared when a repaint is put off (frozen or held) or the page was not drawn.
  bool FPictureCurrent = false;
  IHPDateTime FDrawnPeriodStart, FDrawnPeriodEnd;
  uint64_t FDrawnFrontChanges = 0;
  // The picture at the start of a drag of the period, its ends or the time marker.
  std::unique_ptr<TDrawPanelSnapshot> FDragSnapshot;
  // The movable item as it was drawn when a drag of one of its margins started.
  TRect FDraggedItem{0, 0, -1, -1};
  // Where the mouse was last seen over the panel (the key hooks find its area again).
  bool FMouseInside = false;
  TPoint FMousePoint;
};

}  // namespace quorvel

// The label column left of a time window's signal page: one entry per signal row, top to
// bottom, each drawn by the row's calibration. The mouse pans a row's range (drag the
// label), zooms it (drag the top or bottom value), moves the border between two rows (the
// heights of both change, the total stays) and drags a row to another place (area 768: the
// drag runs inside the panel, which keeps the mouse; the container's drop handler finds the
// target with FindRow and shows it with DrawDropMark; Escape cancels).
//
// GUI thread only. The panel owns its rows. While the mouse is over one of its areas the
// process-wide mouse settings are "no immediate drag, threshold 2", so that a click on a row
// stays a click; they are put back when the mouse leaves the area or the panel.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "viewer/display/calibration/QVCustomCalibration.h"
#include "viewer/display/panels/QVCustomPanel.h"

namespace quorvel {

class TQVCustomSignalCalibrationPanel : public TQVCustomPanel {
  Q_OBJECT

 public:
  // The bottom pixels that face the time bar of the signal page.
  static constexpr int32_t TimeBarRows = 22;

  explicit TQVCustomSignalCalibrationPanel(QWidget* Parent = nullptr);
  ~TQVCustomSignalCalibrationPanel() override;

  // ---- Operations the subclasses refine, in the design's order ----

  // A new row object drawn on Panel.
  virtual std::unique_ptr<TQVCustomCalibration> CreateCalibration(TCustomDrawPanel* Panel);
  // Every row's OnChange: repaints unless frozen, then OnCalibrationChange.
  virtual void CalibrationChanged(TQVCustomCalibration* Sender);
  // Appends a new row (the first one becomes active); its index, -1 when none was made.
  virtual int32_t AddCalibration();
  virtual void ClearCalibrations();
  // The row now at Index becomes active when the active row is deleted, else the one
  // before it. Raises EProgram for a bad index.
  virtual void DeleteCalibration(int32_t Index);
  // Shares the rows' height (GetRowsHeight) out equally or in proportion to their heights.
  // In proportion, a row that shows its label keeps room for it (LabelRoom) while the rows'
  // height holds every such room: the other rows give way first.
  virtual void DistributeRowHeights(bool Equal);
  // The rows the array covers take its heights where they are above 0; the others share
  // what is left in proportion to their heights, keeping room for the labels they show as
  // above; the last row takes the remainder.
  virtual void SetRowHeights(const std::vector<int32_t>& Heights);
  // Raise EProgram for a bad index.
  virtual void ExchangeRows(int32_t I, int32_t J);
  // A new row at Index (held within the rows); its index, -1 when none was made.
  virtual int32_t InsertCalibration(int32_t Index);
  virtual void MoveRow(int32_t From, int32_t To);

  // ---- Overrides of the base panel ----

  // Clears, draws every row in order below a black line and flushes; not while frozen.
  void Repaint() override;
  // The edge bands first, then the first row that answers an area, then 773 below the rows.
  TPanelArea GetAreaAt(int32_t X, int32_t Y) override;
  std::string GetAreaHint(TPanelArea Area) override;
  bool IsAreaDraggable(TPanelArea Area) override;
  void SetAreaCursor(TPanelArea Area) override;
  void DoAreaEnter(TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area, bool& Redraw) override;
  void DoAreaLeave(TShiftState Shift, int32_t X, int32_t Y, TPanelArea Area, bool& Redraw) override;
  void DoDragStart(int32_t X, int32_t Y) override;
  void ConstrainDragPoint(int32_t& X, int32_t& Y) override;
  // The base step inside the flush lock, then one flush.
  void DragMove(int32_t X, int32_t Y) override;
  void DoDragMove(int32_t X, int32_t Y) override;
  void DoDragEnd(int32_t X, int32_t Y) override;
  void CancelDrag() override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DoExit() override;
  // Escape cancels the drag of a row.
  void KeyDownHook(uint16_t& Key, TShiftState Shift) override;

  // ---- Plain operations ----

  // Null for an index out of range.
  TQVCustomCalibration* GetCalibration(int32_t Index) const;
  int32_t GetCalibrationCount() const { return static_cast<int32_t>(FCalibrations.size()); }
  int32_t IndexOfCalibration(const TQVCustomCalibration* Row) const;
  // The index of the active row; -1 when none.
  int32_t GetActiveSignalIndex() const { return IndexOfCalibration(FActiveCalibration); }
  TQVCustomCalibration* ActiveCalibration() const { return FActiveCalibration; }
  void SetActiveCalibration(TQVCustomCalibration* Row);
  int32_t DefaultPrecision() const { return FDefaultPrecision; }
  // Every row takes the precision, inside a freeze.
  void SetDefaultPrecision(int32_t N);
  // Stored and given to every row as its OnHeightChange.
  void SetOnCalibrationChange(TQVCustomCalibration::TCalibrationEvent Event);
  const TQVCustomCalibration::TCalibrationEvent& OnCalibrationChange() const { return FOnCalibrationChange; }
  // The client height less the rows facing the time bar.
  int32_t GetRowsHeight() const;
  // The panel height at which every row that shows its label now keeps room for it (frame and
  // time bar included); 0 when no row shows one.
  int32_t LabelsHeight();
  // The first row whose rectangle holds the point; -1 when none.
  int32_t RowAt(int32_t X, int32_t Y) const;
  // With X < 0 the first row whose rows hold Y, else the first row with an area at the
  // point; -1 when none.
  int32_t FindRow(int32_t X, int32_t Y) const;
  // Every row's layout from the top of the drawing area, without drawing.
  void LayoutRows();
  // Pans Row's range by DY pixels (up is positive): the values at the drag start while Row
  // is dragged, else its current values. Nothing without ShowRange or a height above 0.
  void ShiftRange(TQVCustomCalibration* Row, int32_t DY);
  // Narrows Row's range as if the row were 2 * DY pixels taller, about its middle, each value
  // to 4 significant digits. Nothing when that height is not above 0.
  void ZoomRange(TQVCustomCalibration* Row, int32_t DY);
  // Repaints and marks the top and/or bottom of Row (-1: the space below the rows) with a
  // black line 3 pixels wide.
  void DrawDropMark(int32_t Row, bool AtTop, bool AtBottom);

  int32_t DragRowIndex() const { return FDragRowIndex; }
  // Read by the container's drag-and-drop.
  int32_t PressedRowIndex() const { return FPressedRowIndex; }
  int32_t HoverRowIndex() const { return FHoverRowIndex; }
  double DragStartMaximum() const { return FDragStartMaximum; }
  double DragStartMinimum() const { return FDragStartMinimum; }
  const TRect& EmptyAreaRect() const { return FEmptyAreaRect; }

  TNotifyEvent OnRowHeightsChanged;
  TNotifyEvent OnRowsMoved;

 private:
  // Per row, the height it needs to keep showing its label (0: it shows none, or is not
  // measured). With Heights, only the rows that would get less than they have are measured.
  std::vector<int64_t> LabelNeeds(const std::vector<int64_t>* Heights);
  // The drag's row, when the drag is one of a row.
  TQVCustomCalibration* DraggedRow() const;
  void RestoreMouseSettings();
  void CheckIndex(int32_t Index) const;
  // The rectangle of the row drawn from Y down (inclusive).
  static TRect RowRectAt(const TRect& Area, int64_t Y, const TQVCustomCalibration& Row);
  // A horizontal line across the drawing area at row Y, Width pixels thick, black.
  void DrawMarkLine(int32_t Y, int32_t Width);

  TQVCustomCalibration::TCalibrationEvent FOnCalibrationChange;
  TQVCustomCalibration* FActiveCalibration = nullptr;
  std::vector<std::unique_ptr<TQVCustomCalibration>> FCalibrations;
  int32_t FDragRowIndex = -1;
  int32_t FPressedRowIndex = -1;
  int32_t FHoverRowIndex = -1;
  int32_t FDefaultPrecision = 0;
  // The process-wide mouse settings saved on entering an area (valid while FMouseSettingsSaved).
  bool FSavedDragImmediate = true;
  int32_t FSavedDragThreshold = 5;
  bool FMouseSettingsSaved = false;
  double FDragStartMaximum = 0;
  double FDragStartMinimum = 0;
  TRect FEmptyAreaRect = EmptyRowRect;
};

}  // namespace quorvel

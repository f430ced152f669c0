// The display calibration of one signal row of a time window: its height in pixels, the
// values at its top and bottom (physical with a unit, or digital), its label and how many
// digits the values keep. It lays out and draws the row's entry in the label column (label,
// top and bottom value, the halving scale bar of a logarithmic row, a separator line) and
// says which part of the entry lies under a point.
//
// GUI thread only. The panel it draws on is not owned. A change of a field sets Modified and
// fires OnChange once, unless an update bracket is open; the last EndUpdate then fires what
// the bracket held back. The value texts are drawn in English notation.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "foundation/Geometry.h"
#include "foundation/Persistent.h"
#include "viewer/display/panels/PanelAreas.h"

namespace quorvel {

class TCustomDrawPanel;

// A rectangle that covers nothing.
inline constexpr TRect EmptyRowRect{0, 0, -1, -1};

class TQVCustomCalibration : public TPersistent {
 public:
  using TCalibrationEvent = std::function<void(TQVCustomCalibration* Sender)>;

  // The height before any is set.
  static constexpr int32_t UnsetHeight = -2147483647;

  explicit TQVCustomCalibration(TCustomDrawPanel* Panel);
  ~TQVCustomCalibration() override;
  TQVCustomCalibration(const TQVCustomCalibration&) = delete;
  TQVCustomCalibration& operator=(const TQVCustomCalibration&) = delete;

  // ---- Operations the subclasses refine, in the design's order ----

  // From another calibration: height, kind, range display, range, precision, both events,
  // unit, the source's label and its visibility; then Modified. Anything else: the base.
  void Assign(const TPersistent& Source) override;
  // The top and bottom value texts in their rectangles (highlighted while dragged); clears
  // Modified.
  virtual void DrawRangeTexts(const TRect& Rect, bool Active);
  // The halving bar of a logarithmic row at the row's left edge.
  virtual void DrawScaleBar(const TRect& Rect);
  virtual void DrawLabel(const TRect& Rect, bool Active);
  // Empty without ShowRange; otherwise the top (bottom) value rounded outwards to Precision
  // significant digits: "%g <unit>" on physical rows, "digital %d" on digital ones.
  virtual void GetTopText(std::string& Text) const;
  virtual void GetBottomText(std::string& Text) const;
  virtual void GetLabel(std::string& Text) const;
  virtual void SetLogScale(bool Value);
  virtual void SetLabel(const std::string& Text);
  // 771 bottom value, 770 top value, 769 label, 768 elsewhere in the row, 0 outside it; 772
  // within 3 pixels of the bottom of a row that is not the last one of its label column.
  virtual TPanelArea GetAreaAt(int32_t X, int32_t Y);
  virtual void DrawHighlight(const TRect& Rect);
  // Lays the row out in Rect (inclusive) and draws it; Active draws it in the active colour.
  virtual void Draw(const TRect& Rect, bool Active);
  // The least height at which the row draws its label (the label's text height and a pixel
  // above and below it); 0 when it draws none (hidden, empty, or nothing to measure with).
  virtual int32_t LabelRoom() const;

  // ---- Plain operations ----

  void SetHeight(int32_t Value);
  void SetIsPhysical(bool Value);
  void SetShowRange(bool Value);
  void SetHighlightRange(bool Value);
  void SetHighlightLabel(bool Value);
  void SetPrecision(int32_t Value);
  void SetUnit(const std::string& Value);
  // Rounded to Precision decimals first when Precision > 0.
  void SetMaximum(double Value);
  void SetMinimum(double Value);
  // Both values as given, without rounding.
  void SetRange(double Maximum, double Minimum);
  void SetModified(bool Value);
  void SetHeightChanged(bool Value);
  void SetRightMargin(int32_t Value) { FRightMargin = Value; }
  void SetLabelVisible(bool Value) { FLabelVisible = Value; }

  void BeginUpdate();
  void EndUpdate();
  bool IsUpdating() const { return FUpdateCount > 0; }
  // The point lies in RowRect.
  bool ContainsPoint(int32_t X, int32_t Y) const;
  // The label and value rectangles for the row rectangle Rect (inclusive).
  void ComputeLayout(const TRect& Rect);
  // All four rectangles empty (a row with no room to be drawn).
  void ClearLayout();

  bool LogScale() const { return FLogScale; }
  int32_t Height() const { return FHeight; }
  bool IsPhysical() const { return FIsPhysical; }
  bool HeightChanged() const { return FHeightChanged; }
  bool ShowRange() const { return FShowRange; }
  bool Modified() const { return FModified; }
  bool HighlightRange() const { return FHighlightRange; }
  bool HighlightLabel() const { return FHighlightLabel; }
  double Maximum() const { return FMaximum; }
  double Minimum() const { return FMinimum; }
  int32_t Precision() const { return FPrecision; }
  TCustomDrawPanel* Panel() const { return FPanel; }
  const std::string& Unit() const { return FUnit; }
  const TRect& RowRect() const { return FRowRect; }
  const TRect& TopValueRect() const { return FTopValueRect; }
  const TRect& BottomValueRect() const { return FBottomValueRect; }
  const TRect& LabelRect() const { return FLabelRect; }
  int32_t RightMargin() const { return FRightMargin; }
  // The stored label (GetLabel may show another text).
  const std::string& Label() const { return FLabel; }
  bool LabelVisible() const { return FLabelVisible; }
  int32_t UpdateCount() const { return FUpdateCount; }

  // The height changed (outside an update bracket).
  TCalibrationEvent OnHeightChange;
  // The calibration became modified (outside an update bracket).
  TCalibrationEvent OnChange;

 protected:
  // The size of Text in the panel's font; (-1, -1) without a panel or buffer.
  TSize TextSize(const std::string& Text) const;
  // The row is the last one of its label column (or is in none).
  bool IsLastRow() const;
  // The layout's rectangles, for the subclasses' own layouts.
  void SetValueRects(const TRect& Top, const TRect& Bottom) {
    FTopValueRect = Top;
    FBottomValueRect = Bottom;
  }
  void SetLabelRect(const TRect& Rect) { FLabelRect = Rect; }
  // Stores the log-scale flag (the setter's work without its override).
  void StoreLogScale(bool Value);

 private:
  // A value text: V rounded outwards (Upwards for the top value) and written.
  std::string ValueText(double V, bool Upwards) const;

  bool FLogScale = false;
  int32_t FHeight = UnsetHeight;
  bool FIsPhysical = false;
  bool FHeightChanged = false;
  bool FShowRange = true;
  bool FModified = false;
  bool FHighlightRange = false;
  bool FHighlightLabel = false;
  double FMaximum = 0;
  double FMinimum = 0;
  int32_t FPrecision = 0;
  TCustomDrawPanel* FPanel;
  std::string FUnit;
  TRect FRowRect = EmptyRowRect;
  TRect FTopValueRect = EmptyRowRect;
  TRect FBottomValueRect = EmptyRowRect;
  TRect FLabelRect = EmptyRowRect;
  int32_t FRightMargin = 0;
  std::string FLabel;
  bool FLabelVisible = true;
  int32_t FUpdateCount = 0;
};

// Whether (X, Y) lies in the inclusive rectangle R.
inline bool RowRectContains(const TRect& R, int32_t X, int32_t Y) {
  return X >= R.Left && X <= R.Right && Y >= R.Top && Y <= R.Bottom;
}
inline bool IsEmptyRowRect(const TRect& R) { return R.Right < R.Left || R.Bottom < R.Top; }

}  // namespace quorvel

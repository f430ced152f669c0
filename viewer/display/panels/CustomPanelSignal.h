// The drawable signals of a panel: the base of every signal a draw panel shows (its
// descendants keep what they drew), and the owning list of a panel's signals in drawing
// order, which the panel classes reorder to change what is drawn on top.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/Colors.h"

namespace quorvel {

class TCustomDrawPanel;

class TCustomPanelSignal {
 public:
  // Normal colour black, selected colour $00A0A003, scale 1.0 (through SetScale).
  explicit TCustomPanelSignal(TCustomDrawPanel* Panel);
  virtual ~TCustomPanelSignal() = default;
  TCustomPanelSignal(const TCustomPanelSignal&) = delete;
  TCustomPanelSignal& operator=(const TCustomPanelSignal&) = delete;

  // The panel pen's colour becomes the selected colour when selected, else the normal one.
  virtual void ApplyPen();
  // Whether no drawn element is stored.
  virtual bool IsEmpty() const = 0;
  // Pixels per value unit.
  virtual void SetScale(double Value) { FScale = Value; }
  virtual void SetPanel(TCustomDrawPanel* Panel) { FPanel = Panel; }
  virtual void SetData(int32_t Value) { FData = Value; }
  // The pixel row of value 0.
  virtual void SetOffset(double Value) { FOffset = Value; }
  // Forgets what was drawn.
  virtual void Reset() {}
  // A new signal of the same class without panel, with the buffered flag, both colours and
  // the data copied and scale and offset set through SetScale and SetOffset; not selected.
  virtual std::unique_ptr<TCustomPanelSignal> Clone() const;
  // DistanceTo without the index.
  virtual int32_t HitTest(int32_t X, int32_t Y);
  // Pixels from (X, Y) to the nearest drawn element and that element's index; the base
  // has none: Index -2147483647, distance 2147483647.
  virtual int32_t DistanceTo(int32_t X, int32_t Y, int32_t& Index);
  // Repeats the drawing: EDrawPanelException "Signal is not buffered! (Redraw)" when the
  // signal keeps nothing; the base applies the pen.
  virtual void Redraw();
  // The values drawn at pixel column X; the base has none: both NaN, false.
  virtual bool GetValuesAt(int32_t X, double& First, double& Second);
  // The pixel row of Value: Offset - Value * Scale, clamped to -2147483647 .. 2147483647
  // and rounded half away from zero; NaN gives 0.
  virtual int32_t ValueToY(double Value);

  void SetSelectedColor(TColor Color) { FSelectedColor = Color; }
  void SetColor(TColor Color) { FColor = Color; }
  void SetSelected(bool Selected) { FSelected = Selected; }

  TColor SelectedColor() const { return FSelectedColor; }
  TColor Color() const { return FColor; }
  double Scale() const { return FScale; }
  bool Selected() const { return FSelected; }
  TCustomDrawPanel* Panel() const { return FPanel; }
  bool Buffered() const { return FBuffered; }
  int32_t Data() const { return FData; }
  double Offset() const { return FOffset; }

 protected:
  // A new object of the signal's own class on Panel (the design's virtual constructor).
  virtual std::unique_ptr<TCustomPanelSignal> NewOfSameClass(TCustomDrawPanel* Panel) const = 0;
  void SetBuffered(bool Buffered) { FBuffered = Buffered; }

 private:
  TColor FSelectedColor = 0x00A0A003;
  TColor FColor = clBlack;
  double FScale = 1.0;
  bool FSelected = false;
  TCustomDrawPanel* FPanel;
  bool FBuffered = false;
  int32_t FData = 0;
  double FOffset = 0;
};

// Owns its signals; holds a reference to its panel.
class TCustomPanelSignalList {
 public:
  explicit TCustomPanelSignalList(TCustomDrawPanel* Panel) : FPanel(Panel) {}
  virtual ~TCustomPanelSignalList() = default;

  TCustomDrawPanel* Panel() const { return FPanel; }
  int32_t Count() const { return static_cast<int32_t>(FItems.size()); }
  // ERangeError outside 0 .. Count - 1.
  TCustomPanelSignal* Items(int32_t Index) const;
  int32_t Add(std::unique_ptr<TCustomPanelSignal> Signal);
  int32_t IndexOf(const TCustomPanelSignal* Signal) const;
  void Delete(int32_t Index);
  void Clear() { FItems.clear(); }
  // Takes the signal at CurIndex out and puts it in at NewIndex.
  void Move(int32_t CurIndex, int32_t NewIndex);
  void Exchange(int32_t Index1, int32_t Index2);
  // Redraw of every signal in list order (stops at the first that raises).
  virtual void RedrawAll();

 private:
  void CheckIndex(int32_t Index) const;
  TCustomDrawPanel* FPanel;
  std::vector<std::unique_ptr<TCustomPanelSignal>> FItems;
};

}  // namespace quorvel

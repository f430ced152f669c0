// The annotation signal that remembers its bars: every bar drawn is kept as an item (with
// the caller's annotation object, when given), so that the panel can redraw the bars, find
// the one under the mouse and clear a selection without the annotations.
//
// GUI thread only. The annotation objects are the caller's and are not owned.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "viewer/display/signals/CustomAnnotationSignal.h"

namespace quorvel {

// One remembered bar. Its kind is read from Value: a value bar when Value >= 0, otherwise a
// row bar when Top or Bottom is set, else a band.
struct TAnnotationsRedrawBuffer {
  // Pixel columns; value bars use only X1.
  int32_t X1 = 0;
  int32_t X2 = 0;
  // Pixels above the offset row (row bars); -2147483647 = not set.
  int32_t Top = -2147483647;
  int32_t Bottom = -2147483647;
  // The value of a value bar; a row bar holds -2147483647, a band the lowest extended value.
  long double Value = 0;
  // The direction of a value bar.
  bool Up = false;
  std::string Text;
  // The signal's normal colour when the bar was added.
  TColor Colour = clBlack;
  uint8_t Style = 0;
  // The caller's annotation (not owned; null for bars drawn without one).
  const void* Obj = nullptr;
  bool Selected = false;
  bool Used = false;
};

using TDynAnnotationsRedrawBufferArray = std::vector<TAnnotationsRedrawBuffer>;

// The Value of a band item.
inline constexpr long double BandItemValue = -1.1e4932L;
// The Value of a row-bar item.
inline constexpr long double RowBarItemValue = -2147483647.0L;

class TCustomBufferedAnnotationSignal : public TCustomAnnotationSignal {
 public:
  explicit TCustomBufferedAnnotationSignal(TCustomDrawPanel* Panel);

  // Each keeps an item (without annotation object) and then draws.
  void DrawValueBar(int32_t X, bool Up, double Value, const std::string& Text, uint8_t Style, bool Selected) override;
  void DrawRowBar(int32_t X1, int32_t Top, int32_t X2, int32_t Bottom, const std::string& Text, uint8_t Style,
                  bool Selected) override;
  void DrawBand(int32_t X1, int32_t X2, const std::string& Text, uint8_t Style, bool Selected) override;

  // The operations this class adds, in the design's slot order; the Add functions return
  // the new item's index.
  virtual int32_t AddValueBarItem(int32_t X, bool Up, double Value, const std::string& Text, uint8_t Style,
                                  const void* Obj, bool Selected);
  // Grows the items by ten when they are full; the item takes the normal colour.
  virtual int32_t AddItem(int32_t X1, int32_t Top, int32_t X2, int32_t Bottom, long double Value, bool Up,
                          const std::string& Text, uint8_t Style, const void* Obj, bool Selected);
  virtual int32_t AddBandItem(int32_t X1, int32_t X2, const std::string& Text, uint8_t Style, const void* Obj,
                              bool Selected);
  virtual void DrawValueBarInColorFor(int32_t X, bool Up, double Value, TColor Colour, const std::string& Text,
                                      const void* Obj, uint8_t Style, bool Selected);
  virtual void DrawValueBarFor(int32_t X, bool Up, double Value, const std::string& Text, const void* Obj,
                               uint8_t Style, bool Selected);
  virtual void DrawRowBarFor(int32_t X1, int32_t Top, int32_t X2, int32_t Bottom, const std::string& Text,
                             const void* Obj, uint8_t Style, bool Selected);
  virtual void DrawBandFor(int32_t X1, int32_t X2, const std::string& Text, const void* Obj, uint8_t Style,
                           bool Selected);

  // No items, no room kept.
  void Reset() override;
  bool IsEmpty() const override { return FCount == 0; }
  // Every item again, in order, in its own colour.
  void Redraw() override;
  // The smallest ItemDistance over the items and that item; -2147483647 and 2147483647 when
  // there is none.
  int32_t DistanceTo(int32_t X, int32_t Y, int32_t& Index) override;

  // The item's rectangle (rows rounded, top above bottom); (0, 0, -1, -1) for an unused
  // item; Rect unchanged for an index outside the items.
  void GetItemRect(int32_t Index, TRect& Rect) const;
  // The rounded distance from (X, Y) to the item's rectangle (at least two columns wide),
  // 0 inside; a coordinate -2147483647 of the point matches any.
  int32_t ItemDistance(int32_t X, int32_t Y, int32_t Index) const;
  // The columns between X and the item's rectangle (0 over it, and for X -2147483647); a
  // bound below ItemDistance that needs no rows. 2147483647 for an unused item or an index
  // outside the items.
  int32_t ItemColumnGap(int32_t X, int32_t Index) const;
  // DistanceTo for a caller that only needs distances up to Limit: items farther than Limit
  // in columns are passed over. Up to Limit it gives what DistanceTo gives (distance and
  // Index); a larger result only says that nothing lies within Limit.
  int32_t DistanceWithin(int32_t X, int32_t Y, int32_t Limit, int32_t& Index) const;
  // Clears every selected flag; whether one was set.
  bool ClearSelection();
  // Room for Capacity items (the count is cut to it).
  void SetCapacity(int32_t Capacity);

  int32_t Count() const { return FCount; }
  int32_t Capacity() const { return static_cast<int32_t>(FItems.size()); }
  const TAnnotationsRedrawBuffer& Items(int32_t Index) const { return FItems.at(static_cast<size_t>(Index)); }
  TAnnotationsRedrawBuffer& Items(int32_t Index) { return FItems.at(static_cast<size_t>(Index)); }

 protected:
  std::unique_ptr<TCustomPanelSignal> NewOfSameClass(TCustomDrawPanel* Panel) const override {
    return std::make_unique<TCustomBufferedAnnotationSignal>(Panel);
  }

 private:
  static constexpr int32_t GrowthStep = 10;
  int32_t FCount = 0;
  TDynAnnotationsRedrawBufferArray FItems;
};

}  // namespace quorvel

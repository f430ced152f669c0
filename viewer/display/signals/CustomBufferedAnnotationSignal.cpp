// Keeping the bars as items, drawing them again, and the distance of a point from them.
#include "viewer/display/signals/CustomBufferedAnnotationSignal.h"

#include <algorithm>
#include <cmath>

#include "foundation/NumericHelpers.h"

namespace quorvel {
namespace {

// Keeps each bar as an item while drawing it, so that the bars can be painted again and searched
// by position. A drawing call first appends an item holding the current normal colour, then runs
// the base class version, which paints. Redraw and the distance methods work from the items alone
// and place them with the Offset() and Scale() of the moment, so stored bars follow a change of
// either. Entries from 0 to FCount - 1 have been added, the rest of FItems is spare room, and
// FCount must never exceed the size of FItems.
constexpr int32_t NotSet = -2147483647;

// Asked before the other kinds. The marker values of row bars and bands are negative, so they fail
// here, as NaN does.
bool IsValueBar(const TAnnotationsRedrawBuffer& Item) { return Item.Value >= 0; }
// One set row is enough; a band is what remains when both are unset.
bool IsRowBar(const TAnnotationsRedrawBuffer& Item) {
  return !IsValueBar(Item) && (Item.Top != NotSet || Item.Bottom != NotSet);
}

}  // namespace

TCustomBufferedAnnotationSignal::TCustomBufferedAnnotationSignal(TCustomDrawPanel* Panel)
    : TCustomAnnotationSignal(Panel) {
  SetBuffered(true);
}

int32_t TCustomBufferedAnnotationSignal::AddItem(int32_t X1, int32_t Top, int32_t X2, int32_t Bottom, long double Value,
                                                 bool Up, const std::string& Text, uint8_t Style, const void* Obj,
                                                 bool Selected) {
  // Starting empty, the first item makes room for 10 and the eleventh for 20. Growing may move the
  // items, so a reference obtained from Items() must not be held across an add.
  if (FCount >= Capacity()) FItems.resize(FItems.size() + GrowthStep);
  TAnnotationsRedrawBuffer& Item = FItems[static_cast<size_t>(FCount)];
  // The colour is read at this moment, so a caller wanting another one must have its TColorScope
  // open already.
  Item = {X1, X2, Top, Bottom, Value, Up, Text, Color(), Style, Obj, Selected, true};
  return FCount++;
}

int32_t TCustomBufferedAnnotationSignal::AddValueBarItem(int32_t X, bool Up, double Value, const std::string& Text,
                                                         uint8_t Style, const void* Obj, bool Selected) {
  return AddItem(X, NotSet, NotSet, NotSet, Value, Up, Text, Style, Obj, Selected);
}

int32_t TCustomBufferedAnnotationSignal::AddBandItem(int32_t X1, int32_t X2, const std::string& Text, uint8_t Style,
                                                     const void* Obj, bool Selected) {
  return AddItem(X1, NotSet, X2, NotSet, BandItemValue, true, Text, Style, Obj, Selected);
}

void TCustomBufferedAnnotationSignal::DrawValueBar(int32_t X, bool Up, double Value, const std::string& Text,
                                                   uint8_t Style, bool Selected) {
  // The item is kept before any drawing, so it is there even when no panel exists to paint on.
  AddValueBarItem(X, Up, Value, Text, Style, nullptr, Selected);
  TCustomAnnotationSignal::DrawValueBar(X, Up, Value, Text, Style, Selected);
}

void TCustomBufferedAnnotationSignal::DrawRowBar(int32_t X1, int32_t Top, int32_t X2, int32_t Bottom,
                                                 const std::string& Text, uint8_t Style, bool Selected) {
  AddItem(X1, Top, X2, Bottom, RowBarItemValue, true, Text, Style, nullptr, Selected);
  TCustomAnnotationSignal::DrawRowBar(X1, Top, X2, Bottom, Text, Style, Selected);
}

void TCustomBufferedAnnotationSignal::DrawBand(int32_t X1, int32_t X2, const std::string& Text, uint8_t Style,
                                               bool Selected) {
  AddBandItem(X1, X2, Text, Style, nullptr, Selected);
  TCustomAnnotationSignal::DrawBand(X1, X2, Text, Style, Selected);
}

void TCustomBufferedAnnotationSignal::DrawValueBarInColorFor(int32_t X, bool Up, double Value, TColor Colour,
                                                             const std::string& Text, const void* Obj, uint8_t Style,
                                                             bool Selected) {
  // The scope has to span the whole call, as both the stored item and the painting take the normal
  // colour.
  const TColorScope Scope(*this, Colour);
  DrawValueBarFor(X, Up, Value, Text, Obj, Style, Selected);
}

void TCustomBufferedAnnotationSignal::DrawValueBarFor(int32_t X, bool Up, double Value, const std::string& Text,
                                                      const void* Obj, uint8_t Style, bool Selected) {
  // The text is kept whatever the style, so that a redraw shows what the first drawing
  // showed (the bar primitive itself decides which styles write it).
  AddValueBarItem(X, Up, Value, Text, Style, Obj, Selected);
  // The qualified call matters: an unqualified one would reach this class's override and keep a
  // second item without Obj. DrawRowBarFor and DrawBandFor rely on the same thing.
  TCustomAnnotationSignal::DrawValueBar(X, Up, Value, Text, Style, Selected);
}

void TCustomBufferedAnnotationSignal::DrawRowBarFor(int32_t X1, int32_t Top, int32_t X2, int32_t Bottom,
                                                    const std::string& Text, const void* Obj, uint8_t Style,
                                                    bool Selected) {
  AddItem(X1, Top, X2, Bottom, RowBarItemValue, true, Text, Style, Obj, Selected);
  TCustomAnnotationSignal::DrawRowBar(X1, Top, X2, Bottom, Text, Style, Selected);
}

void TCustomBufferedAnnotationSignal::DrawBandFor(int32_t X1, int32_t X2, const std::string& Text, const void* Obj,
                                                  uint8_t Style, bool Selected) {
  AddBandItem(X1, X2, Text, Style, Obj, Selected);
  TCustomAnnotationSignal::DrawBand(X1, X2, Text, Style, Selected);
}

void TCustomBufferedAnnotationSignal::Reset() {
  FItems.clear();
  // Must go together with the clear, since the loops index FItems up to FCount.
  FCount = 0;
}

void TCustomBufferedAnnotationSignal::SetCapacity(int32_t Capacity) {
  FItems.resize(static_cast<size_t>(std::max(Capacity, 0)));
  // Shrinking drops the last items: 15 items cut to a capacity of 10 leave the first 10. Growing
  // adds unused entries and leaves the count alone.
  FCount = std::min(FCount, this->Capacity());
}

bool TCustomBufferedAnnotationSignal::ClearSelection() {
  bool WasSelected = false;
  // Changes flags only and paints nothing; the frames vanish at the next drawing. Spare entries
  // are visited too, which does no harm as their flag is false.
  for (TAnnotationsRedrawBuffer& Item : FItems) {
    WasSelected = WasSelected || Item.Selected;
    Item.Selected = false;
  }
  return WasSelected;
}

void TCustomBufferedAnnotationSignal::Redraw() {
  TCustomPanelSignal::Redraw();
  for (int32_t I = 0; I < FCount; ++I) {
    // The calls below must be ones that store nothing. DrawValueBar, DrawRowBar or DrawBand would
    // append an item on each pass, so the loop would never reach its end, and growing could leave
    // Item dangling.
    const TAnnotationsRedrawBuffer& Item = FItems[static_cast<size_t>(I)];
    if (IsValueBar(Item)) {
      DrawValueBarEx(Item.X1, Item.Up, static_cast<double>(Item.Value), Item.Text, Item.Style, Item.Colour,
                     Item.Selected);
    } else if (IsRowBar(Item)) {
      const long double Base = Offset();
      DrawBar(Item.X1, Row(Base - Item.Top), Item.X2, Row(Base - Item.Bottom), Item.Text, Item.Colour, 1, Item.Style,
              Item.Selected);
    } else {
      DrawBandEx(Item.X1, Item.X2, Item.Text, Item.Style, Item.Colour, Item.Selected);
    }
  }
}

void TCustomBufferedAnnotationSignal::GetItemRect(int32_t Index, TRect& Rect) const {
  // Tested against the capacity, not the count, so a spare entry gets the empty rectangle. For an
  // index beyond that, the caller must have given Rect a value beforehand.
  if (Index < 0 || Index >= Capacity()) return;
  const TAnnotationsRedrawBuffer& Item = FItems[static_cast<size_t>(Index)];
  if (!Item.Used) {
    Rect = {0, 0, -1, -1};
    return;
  }
  const long double Base = Offset();
  if (IsValueBar(Item)) {
    // The height comes from the value alone, without the minimum bar height or the cut to the area
    // that DrawValueBarEx applies.
    const long double H = Item.Value * Scale();
    Rect = {Item.X1, Row(Base), Item.X1 == INT32_MAX ? INT32_MAX : Item.X1 + 1, Row(Item.Up ? Base - H : Base + H)};
  } else if (IsRowBar(Item)) {
    Rect = {Item.X1, Row(Base - Item.Top), Item.X2, Row(Base - Item.Bottom)};
  } else {
    Rect = {Item.X1, Row(Base - Scale()), Item.X2, Row(Base)};
  }
  // An upward bar arrives with the offset row first: offset 200 and height 75 give 200 and 125,
  // turned here into 125..200.
  if (Rect.Top > Rect.Bottom) std::swap(Rect.Top, Rect.Bottom);
}

int32_t TCustomBufferedAnnotationSignal::ItemDistance(int32_t X, int32_t Y, int32_t Index) const {
  // Preset because GetItemRect leaves the rectangle untouched for an index out of range.
  TRect R{0, 0, -1, -1};
  GetItemRect(Index, R);
  const int64_t Right = std::max<int64_t>(R.Right, int64_t(R.Left) + 1);
  // How far V lies outside Low..High, with 0 inside; an unset coordinate gives 0, so its axis
  // doesn't count. 64 bits are needed because two 32-bit positions can differ by more than 32 bits
  // hold.
  auto Gap = [](int64_t V, int64_t Low, int64_t High) -> int64_t {
    if (V == NotSet) return 0;
    return V < Low ? Low - V : (V > High ? V - High : 0);
  };
  // For a rectangle of columns 10..11 and rows 125..200, the point (15, 100) gives DX = 4 and DY =
  // 25.
  const int64_t DX = Gap(X, R.Left, Right), DY = Gap(Y, R.Top, R.Bottom);
  return static_cast<int32_t>(RoundAwayFromZero(std::min(2147483647.0L, Distance(0, 0, DX, DY))));
}

int32_t TCustomBufferedAnnotationSignal::ItemColumnGap(int32_t X, int32_t Index) const {
  if (Index < 0 || Index >= FCount || !FItems[static_cast<size_t>(Index)].Used) return 2147483647;
  if (X == NotSet) return 0;
  // The columns of the item's rectangle as GetItemRect and ItemDistance take them.
  const TAnnotationsRedrawBuffer& Item = FItems[static_cast<size_t>(Index)];
  const int64_t Left = Item.X1;
  // Must stay in step with GetItemRect and the widening in ItemDistance; a gap larger than the
  // true distance would make DistanceWithin skip items it should find. A value bar at column 10
  // covers 10..11, so X = 15 gives 4.
  const int64_t Right = std::max<int64_t>(
      IsValueBar(Item) ? (Item.X1 == INT32_MAX ? INT32_MAX : int64_t{Item.X1} + 1) : int64_t{Item.X2}, Left + 1);
  const int64_t Gap = X < Left ? Left - X : (X > Right ? X - Right : 0);
  return static_cast<int32_t>(std::min<int64_t>(Gap, 2147483647));
}

int32_t TCustomBufferedAnnotationSignal::DistanceWithin(int32_t X, int32_t Y, int32_t Limit, int32_t& Index) const {
  Index = -2147483647;
  int32_t Best = 2147483647;
  for (int32_t I = 0; I < FCount && Best > 0; ++I) {
    // Cheap test before the full distance. It can't lose a hit, since an item's distance is at
    // least its column gap. Above Limit the result may differ from DistanceTo: with Limit 5, an
    // item 6 columns away is skipped and one 9 rows away is returned.
    if (ItemColumnGap(X, I) > Limit) continue;
    const int32_t D = ItemDistance(X, Y, I);
    if (Index == -2147483647 || D < Best) {
      Best = D;
      Index = I;
    }
  }
  return Best;
}

int32_t TCustomBufferedAnnotationSignal::DistanceTo(int32_t X, int32_t Y, int32_t& Index) {
  Index = -2147483647;
  int32_t Best = 2147483647;
  // Stops at distance 0, as nothing can be nearer. Among equally near items the earliest one wins,
  // because a later one must be strictly closer.
  for (int32_t I = 0; I < FCount && Best > 0; ++I) {
    // Without this skip, the empty rectangle of an unused item would pass for a bar near the
    // origin.
    if (!FItems[static_cast<size_t>(I)].Used) continue;
    const int32_t D = ItemDistance(X, Y, I);
    // The first item is taken whatever its distance, so Index is set even when that distance is
    // 2147483647.
    if (Index == -2147483647 || D < Best) {
      Best = D;
      Index = I;
    }
  }
  return Best;
}

}  // namespace quorvel

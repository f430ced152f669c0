// Lanes, order and styles of a row's annotations.

#include "viewer/display/helpers/rows/RowAnnotationLayout.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "foundation/AnsiCodePage.h"
#include "foundation/NumericHelpers.h"
#include "foundation/UTF8Detection.h"

namespace quorvel {

namespace {

constexpr int32_t NoColumn = -2147483647;
constexpr int32_t MaxColumn = 2147483647;

int32_t ClampToInt32(int64_t V) { return static_cast<int32_t>(std::clamp<int64_t>(V, -2147483647, 2147483647)); }

// The sort key of an item; compared field by field, then by current position.
struct TSortKey {
  int64_t K0 = 0;
  int64_t K1 = 0;
  long double K2 = 0;
  int32_t Position = 0;
  bool operator<(const TSortKey& Other) const {
    if (K0 != Other.K0) return K0 < Other.K0;
    if (K1 != Other.K1) return K1 < Other.K1;
    if (K2 != Other.K2) return K2 < Other.K2;
    return Position < Other.Position;
  }
};

TSortKey KeyOf(const TBufAnnotation& Item, uint8_t Orientation, int32_t Position) {
  TSortKey Key;
  Key.Position = Position;
  if (Orientation == 2) {
    Key.K0 = Item.Vertical ? 0 : 1;
    Key.K1 = Item.X;
    // Longest first; a duration that is not a number sorts as 0.
    Key.K2 = std::isnan(Item.Duration) ? 0.0L : -Item.Duration;
  } else {
    Key.K0 = Item.X;
    // Negative order keys come after every non-negative one and are equal among themselves.
    Key.K1 = Item.OrderKey < 0 ? std::numeric_limits<int64_t>::max() : Item.OrderKey;
  }
  return Key;
}

// The longest start of Text (cut between characters) that stays left of Room pixels.
std::string FitBefore(const std::string& Text, int64_t Room, IAnnotationItemSink& Signal) {
  if (Room <= 0) return std::string();
  // Character boundaries of the UTF-8 text.
  std::vector<size_t> Ends;
  for (size_t I = 1; I <= Text.size(); ++I)
    if (I == Text.size() || (static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80) Ends.push_back(I);
  size_t Low = 0;  // characters known to fit
  size_t High = Ends.size();
  while (Low < High) {
    const size_t Mid = (Low + High + 1) / 2;
    if (Signal.TextWidth(Text.substr(0, Ends[Mid - 1])) < Room)
      Low = Mid;
    else
      High = Mid - 1;
  }
  return Low == 0 ? std::string() : Text.substr(0, Ends[Low - 1]);
}

}  // namespace

std::string AnnotationDisplayText(const std::string& Stored) {
  const bool Ascii =
      std::all_of(Stored.begin(), Stored.end(), [](char C) { return static_cast<unsigned char>(C) < 0x80; });
  if (Ascii || !DecodeUTF8BMP(Stored).empty()) return Stored;
  return AnsiToUTF8(Stored);
}

std::string DrawnAnnotationText(const std::string& DisplayText) {
  const size_t Tag = DisplayText.find("@@");
  return Tag == std::string::npos ? DisplayText : DisplayText.substr(0, Tag);
}

void SortBufferedAnnotations(TBufAnnotationArray& Items) {
  if (Items.size() < 2) return;
  const uint8_t Orientation = Items.front().Orientation;
  const int32_t N = static_cast<int32_t>(Items.size());
  // The rest of the items ordered by key and current position: the first entry is the
  // item a selection sort picks; the item it is exchanged with moves to its position.
  std::set<TSortKey> Rest;
  for (int32_t P = 0; P < N; ++P) Rest.insert(KeyOf(Items[static_cast<size_t>(P)], Orientation, P));
  for (int32_t I = 0; I < N - 1; ++I) {
    const TSortKey Best = *Rest.begin();
    Rest.erase(Rest.begin());
    const int32_t P = Best.Position;
    if (P == I) continue;
    TBufAnnotation& Moved = Items[static_cast<size_t>(I)];
    Rest.erase(KeyOf(Moved, Orientation, I));
    Rest.insert(KeyOf(Moved, Orientation, P));
    std::swap(Items[static_cast<size_t>(I)], Items[static_cast<size_t>(P)]);
  }
}

// ---- TBandLanes ----

int64_t TBandLanes::LaneTop(int32_t L) const {
  const long double F = FLaneHeight;
  const int32_t Pair = L / 2;  // lanes come in pairs, one above and one below
  const long double K = Pair;
  if (L % 2 != 0) return RoundAwayFromZero(F * 0.5L + (K + 1) * F);
  return -RoundAwayFromZero(K * F - F * 0.5L);
}

int64_t TBandLanes::LaneBottom(int32_t L) const {
  const long double F = FLaneHeight;
  const int32_t Pair = L / 2;  // lanes come in pairs, one above and one below
  const long double K = Pair;
  if (L % 2 != 0) return RoundAwayFromZero(F * 0.5L + K * F) + 1;
  return -RoundAwayFromZero((K + 1) * F - F * 0.5L) - 1;
}

void TBandLanes::ComputeShift(double Base, int32_t RowTop, int32_t RowBottom) {
  const long double B = Base;
  int64_t Shift = 0;
  if (RowTop >= B - LaneTop(0)) Shift = RoundAwayFromZero(RowTop - B + LaneTop(0) + 1);
  if (RowBottom <= B - LaneBottom(0)) {
    // A lane 0 taller than the row is not shifted.
    if (Shift != 0)
      Shift = 0;
    else
      Shift = RoundAwayFromZero(RowBottom - B + LaneBottom(0) - 1);
  }
  FShift = ClampToInt32(Shift);
}

int32_t TBandLanes::Fit(int32_t L, double Base, int32_t Upper, int32_t Lower) const {
  const long double B = Base;
  if (Upper >= RoundAwayFromZero(B - LaneTop(L) + FShift)) return -1;
  if (RoundAwayFromZero(B - LaneBottom(L) + FShift) >= Lower) return 1;
  return 0;
}

int32_t TBandLanes::FindLane(int32_t X, double Base, int32_t Upper, int32_t Lower) {
  if (!std::isfinite(Base)) return -1;
  // Lanes move apart by the lane height every two lanes, so with a height of at least one
  // pixel they soon reach past both limits; with a height of 0 they never do.
  const int64_t Span = std::max<int64_t>(0, static_cast<int64_t>(Lower) - Upper);
  const int64_t MaxTests = FLaneHeight == 0 ? Span + 2 : std::numeric_limits<int64_t>::max();
  bool Above = false;
  bool Below = false;
  int64_t Tests = 0;
  int32_t L = 0;
  for (;;) {
    while (L < LaneCount() && (FOccupation[static_cast<size_t>(L)] >= X || FOccupation[static_cast<size_t>(L)] == -1))
      ++L;
    if (L == LaneCount()) FOccupation.push_back(0);
    const int32_t Result = Fit(L, Base, Upper, Lower);
    if (Result == 0) return L;
    if (Result < 0)
      Above = true;
    else
      Below = true;
    if ((Above && Below) || ++Tests >= MaxTests || L == std::numeric_limits<int32_t>::max()) return -1;
    ++L;
  }
}

void TBandLanes::Occupy(int32_t L, int64_t Column) { FOccupation.at(static_cast<size_t>(L)) = ClampToInt32(Column); }

// ---- Layouts ----

void DrawBandAnnotations(const TBufAnnotationArray& Items, int32_t RowTop, int32_t RowBottom, int32_t AreaTop,
                         int32_t AreaBottom) {
  if (Items.empty()) return;
  const IAnnotationItemSink& First = *Items.front().Signal;
  TBandLanes Lanes(ClampToInt32(RoundAwayFromZero(First.Scale())));
  Lanes.ComputeShift(First.Offset(), RowTop, RowBottom);
  for (const TBufAnnotation& Item : Items) {
    IAnnotationItemSink& Signal = *Item.Signal;
    const double Base = Signal.Offset();
    const std::string Text =
        Signal.ShowText() && Item.Text != nullptr ? AnnotationDisplayText(*Item.Text) : std::string();
    int32_t L = Lanes.FindLane(Item.X, Base, RowTop, RowBottom);
    if (L < 0) L = Lanes.FindLane(Item.X, Base, AreaTop, AreaBottom);
    if (L < 0) continue;
    Signal.AddBandItem(Item.X, ClampToInt32(Lanes.LaneTop(L) - Lanes.Shift()),
                       ClampToInt32(Lanes.LaneBottom(L) - Lanes.Shift()), Item.LastX, Item.Annotation, Text,
                       Item.Selected);
    // The lane stays taken until the end of the bar or of its text, whichever is later.
    const int64_t TextEnd =
        static_cast<int64_t>(Text.empty() ? 0 : Signal.TextWidth(DrawnAnnotationText(Text))) + std::max(Item.X, 0);
    Lanes.Occupy(L, std::max<int64_t>(Item.LastX, TextEnd) + 1);
  }
}

void DrawVerticalAnnotations(const TBufAnnotationArray& Items) {
  int32_t PreviousX = NoColumn;
  for (size_t I = 0; I < Items.size(); ++I) {
    const TBufAnnotation& Item = Items[I];
    IAnnotationItemSink& Signal = *Item.Signal;
    if (I > 0 && Item.Vertical != Items[I - 1].Vertical) PreviousX = NoColumn;
    int32_t Limit = MaxColumn;
    if (Item.X == PreviousX)
      Limit = Item.X;
    else if (I + 1 < Items.size())
      Limit = Items[I + 1].X;
    const std::string Text = Item.Text != nullptr ? AnnotationDisplayText(*Item.Text) : std::string();
    const std::string Drawn = DrawnAnnotationText(Text);
    const bool Truncated = static_cast<int64_t>(Signal.TextWidth(Drawn)) + Item.X >= Limit;
    TColor Colour = Signal.Color();
    if (I > 0) {
      const TBufAnnotation& Previous = Items[I - 1];
      if (Previous.X == Item.X && Previous.Vertical == Item.Vertical && Previous.Color != Item.Color &&
          RoundAwayFromZero((Previous.Duration - Item.Duration) * Signal.Scale()) <= 2)
        Colour = StackedVerticalColor;
    }
    const std::string Shown = Truncated ? FitBefore(Drawn, static_cast<int64_t>(Limit) - Item.X, Signal) : Text;
    Signal.AddVerticalItem(Item.X, Item.Vertical, Truncated, Item.Annotation, Shown, Colour, Item.Duration,
                           Item.Selected);
    PreviousX = Item.X;
  }
}

void DrawSourceBars(const std::vector<TBarAnnotation>& Bars, IAnnotationItemSink& Signal) {
  const size_t N = Bars.size();
  size_t J = 0;
  while (J < N) {
    if (!Bars[J].OnPage) {
      ++J;
      continue;
    }
    // The group: the following annotations that start at most one column after the
    // furthest end so far.
    int64_t MaxEnd = Bars[J].X1;
    size_t Longest = J;
    size_t K = J + 1;
    while (K < N && Bars[K].OnPage && Bars[K].X0 <= MaxEnd + 1) {
      if (Bars[K].X1 > MaxEnd) {
        MaxEnd = Bars[K].X1;
        Longest = K;
      }
      ++K;
    }
    if (K - J > 1) {
      for (size_t M = J; M < K; ++M) {
        const TBarAnnotation& Bar = Bars[M];
        Signal.AddBarItem(Bar.X0, Bar.X1, Bar.Selected, M == Longest ? BarStyleBracket : BarStyleGroupMember,
                          Bar.Annotation, Bar.Text != nullptr ? AnnotationDisplayText(*Bar.Text) : std::string());
      }
      J = K;
      continue;
    }
    const TBarAnnotation& Bar = Bars[J];
    const std::string Text = Signal.ShowText() && Bar.Text != nullptr
                                 ? DrawnAnnotationText(AnnotationDisplayText(*Bar.Text))
                                 : std::string();
    const bool Overlaps =
        J + 1 < N && Bars[J + 1].OnPage && Bars[J + 1].X0 < static_cast<int64_t>(Signal.TextWidth(Text)) + Bar.X0;
    Signal.AddBarItem(Bar.X0, Bar.X1, Bar.Selected, Overlaps ? BarStyleBracket : BarStyleAlone, Bar.Annotation, Text);
    ++J;
  }
}

}  // namespace quorvel

// The annotation layout of a row with fixed text metrics: lane geometry and the band's
// shift, the lane search (also where lanes never move apart), bands with lanes, vertical
// bars with their cut texts and grey stacks, bar groups of one source, the sort order of
// ties, and the texts of UTF-8 and Windows-1252 annotations.
#include "viewer/display/helpers/rows/RowAnnotationLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <tuple>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// One call of the layout on a signal.
struct TCall {
  char Kind = ' ';  // 'B'and, ba'R', 'V'ertical
  int32_t X = 0, Top = 0, Bottom = 0, LastX = 0;
  bool Selected = false, Truncated = false, Vertical = false;
  uint8_t Style = 0;
  const void* Annotation = nullptr;
  std::string Text;
  TColor Colour = 0;
  long double Duration = 0;
};

// Every character is 6 pixels wide.
class TFakeSignal : public IAnnotationItemSink {
 public:
  TFakeSignal(double Offset, double Scale, TColor Colour = 0x0000FF)
      : FOffset(Offset), FScale(Scale), FColour(Colour) {}
  double Offset() const override { return FOffset; }
  double Scale() const override { return FScale; }
  TColor Color() const override { return FColour; }
  bool ShowText() const override { return ShowTexts; }
  int32_t TextWidth(const std::string& Text) override {
    int32_t Characters = 0;
    for (const char C : Text)
      if ((static_cast<unsigned char>(C) & 0xC0) != 0x80) ++Characters;
    return 6 * Characters;
  }
  void AddBandItem(int32_t X, int32_t Top, int32_t Bottom, int32_t LastX, const void* Annotation,
                   const std::string& Text, bool Selected) override {
    TCall C;
    C.Kind = 'B', C.X = X, C.Top = Top, C.Bottom = Bottom, C.LastX = LastX, C.Annotation = Annotation, C.Text = Text;
    C.Selected = Selected;
    Calls.push_back(C);
  }
  void AddBarItem(int32_t X0, int32_t X1, bool Selected, uint8_t Style, const void* Annotation,
                  const std::string& Text) override {
    TCall C;
    C.Kind = 'R', C.X = X0, C.LastX = X1, C.Selected = Selected, C.Style = Style, C.Annotation = Annotation;
    C.Text = Text;
    Calls.push_back(C);
  }
  void AddVerticalItem(int32_t X, bool Vertical, bool Truncated, const void* Annotation, const std::string& Text,
                       TColor Colour, long double Duration, bool Selected) override {
    TCall C;
    C.Kind = 'V', C.X = X, C.Vertical = Vertical, C.Truncated = Truncated, C.Annotation = Annotation;
    C.Text = Text, C.Colour = Colour, C.Duration = Duration, C.Selected = Selected;
    Calls.push_back(C);
  }

  bool ShowTexts = true;
  std::vector<TCall> Calls;

 private:
  double FOffset, FScale;
  TColor FColour;
};

TEST(RowAnnotationLayout, LaneGeometry) {
  struct TCase {
    int32_t LaneHeight, Lane;
    int64_t Top, Bottom;
  };
  // Lane 0 is centred on the base row, odd lanes lie above it, even ones below.
  const TCase Cases[] = {
      {10, 0, 5, -6}, {10, 1, 15, 6}, {10, 2, -5, -16}, {10, 3, 25, 16}, {10, 4, -15, -26},
      {11, 0, 6, -7}, {11, 1, 17, 7}, {11, 2, -6, -18}, {11, 3, 28, 18}, {11, 4, -17, -29},
      {0, 0, 0, -1},  {0, 1, 0, 1},   {0, 2, 0, -1},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << "F " << C.LaneHeight << " lane " << C.Lane);
    TBandLanes Lanes(C.LaneHeight);
    EXPECT_EQ(Lanes.LaneTop(C.Lane), C.Top);
    EXPECT_EQ(Lanes.LaneBottom(C.Lane), C.Bottom);
  }
}

TEST(RowAnnotationLayout, ShiftBringsLaneZeroIntoTheRow) {
  // Lane height 10 around base row 100: lane 0 covers rows 95 to 106.
  struct TCase {
    int32_t RowTop, RowBottom, Shift;
  };
  const TCase Cases[] = {
      {90, 120, 0},   // inside
      {98, 150, 4},   // the row begins below lane 0's top: moved down
      {50, 104, -3},  // the row ends above lane 0's bottom: moved up
      {97, 104, 0},   // lane 0 is taller than the row
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.RowTop << ".." << C.RowBottom);
    TBandLanes Lanes(10);
    Lanes.ComputeShift(100, C.RowTop, C.RowBottom);
    EXPECT_EQ(Lanes.Shift(), C.Shift);
    if (C.Shift != 0) {
      EXPECT_EQ(Lanes.Fit(0, 100, C.RowTop, C.RowBottom), 0);
    }
  }
}

TEST(RowAnnotationLayout, LaneSearch) {
  TBandLanes Lanes(10);
  // Rows 80 to 125 around base 100: lanes 0 (95..106), 1 (85..94) and 2 (105..116) fit,
  // lane 3 (75..84) reaches the top and lane 4 (115..126) the bottom.
  EXPECT_EQ(Lanes.Fit(3, 100, 80, 125), -1);
  EXPECT_EQ(Lanes.Fit(4, 100, 80, 125), 1);
  std::vector<int32_t> Found;
  for (int I = 0; I < 4; ++I) {
    const int32_t L = Lanes.FindLane(10, 100, 80, 125);
    Found.push_back(L);
    if (L >= 0) Lanes.Occupy(L, 50);
  }
  EXPECT_EQ(Found, (std::vector<int32_t>{0, 1, 2, -1}));
  // A lane is free again after the column it is taken to.
  EXPECT_EQ(Lanes.FindLane(50, 100, 80, 125), -1);
  EXPECT_EQ(Lanes.FindLane(51, 100, 80, 125), 0);
  EXPECT_EQ(Lanes.FindLane(10, 100, 80, 125), -1);
}

TEST(RowAnnotationLayout, LanesThatNeverMoveApartEndTheSearch) {
  // A lane height of 0 puts every lane on the base row; none fits a row above it, and all
  // stick out on the same side. The search gives up after the span of the limits plus two.
  TBandLanes Lanes(0);
  EXPECT_EQ(Lanes.FindLane(5, 100, 10, 50), -1);
  EXPECT_EQ(Lanes.LaneCount(), 40 + 2);
  EXPECT_EQ(Lanes.FindLane(5, 100, 10, 50), -1);
  EXPECT_EQ(Lanes.LaneCount(), 40 + 2);
  // A base that is not a number finds no lane.
  TBandLanes Normal(10);
  EXPECT_EQ(Normal.FindLane(0, std::numeric_limits<double>::quiet_NaN(), 0, 100), -1);
}

TBufAnnotation BandItem(TFakeSignal& Signal, int32_t X, int32_t LastX, const std::string& Text, int32_t Index) {
  TBufAnnotation Item;
  Item.Signal = &Signal;
  Item.Orientation = 0;
  Item.X = X;
  Item.LastX = LastX;
  Item.Text = &Text;
  Item.AnnotationIndex = Index;
  Item.Annotation = &Text;
  return Item;
}

TEST(RowAnnotationLayout, BandLanesAndOccupation) {
  TFakeSignal Signal(100, 10);
  const std::string Apnea = "Apnea", Arousal = "Arousal@@EEG", Empty, Late = "Late";
  TBufAnnotationArray Items{
      BandItem(Signal, 10, 50, Apnea, 0),    // lane 0, taken to column 51
      BandItem(Signal, 10, 20, Arousal, 1),  // same column: lane 1 above; its text keeps it to 10 + 42 + 1
      BandItem(Signal, 51, 60, Empty, 2),    // lanes 0 and 1 still taken: lane 2 below
      BandItem(Signal, 52, 55, Late, 3),     // lane 0 is free again; lane 1 would not be (53)
      BandItem(Signal, 52, 52, Empty, 4),    // 0, 1 and 2 taken; 3 and 4 leave the row: the signal area
  };
  SortBufferedAnnotations(Items);
  DrawBandAnnotations(Items, 80, 125, 0, 400);
  ASSERT_EQ(Signal.Calls.size(), 5u);
  struct TExpected {
    int32_t X, Top, Bottom, LastX;
    const char* Text;
  };
  const TExpected Expected[] = {
      {10, 5, -6, 50, "Apnea"}, {10, 15, 6, 20, "Arousal@@EEG"}, {51, -5, -16, 60, ""}, {52, 5, -6, 55, "Late"},
      {52, 25, 16, 52, ""},
  };
  for (size_t I = 0; I < 5; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Signal.Calls[I].X, Expected[I].X);
    EXPECT_EQ(Signal.Calls[I].Top, Expected[I].Top);
    EXPECT_EQ(Signal.Calls[I].Bottom, Expected[I].Bottom);
    EXPECT_EQ(Signal.Calls[I].LastX, Expected[I].LastX);
    EXPECT_EQ(Signal.Calls[I].Text, Expected[I].Text);
  }
}

TEST(RowAnnotationLayout, BandItemWithoutAnyLaneIsSkipped) {
  // A 6-pixel signal area around the base: even lane 0 (95..106) does not fit.
  TFakeSignal Signal(100, 10);
  const std::string Text = "X";
  TBufAnnotationArray Items{BandItem(Signal, 0, 5, Text, 0)};
  DrawBandAnnotations(Items, 97, 103, 97, 103);
  EXPECT_TRUE(Signal.Calls.empty());
  // A signal that hides its texts draws none and keeps lanes only to the bar's end.
  TFakeSignal Hidden(100, 10);
  Hidden.ShowTexts = false;
  TBufAnnotationArray Two{BandItem(Hidden, 0, 5, Text, 0), BandItem(Hidden, 7, 9, Text, 1)};
  DrawBandAnnotations(Two, 80, 125, 0, 400);
  ASSERT_EQ(Hidden.Calls.size(), 2u);
  EXPECT_EQ(Hidden.Calls[0].Text, "");
  EXPECT_EQ(Hidden.Calls[1].Top, 5);  // lane 0 again
}

TBufAnnotation VerticalItem(TFakeSignal& Signal, int32_t X, long double Duration, const std::string& Text) {
  TBufAnnotation Item;
  Item.Signal = &Signal;
  Item.Orientation = 2;
  Item.Vertical = true;
  Item.X = X;
  Item.Duration = Duration;
  Item.Color = Signal.Color();
  Item.Text = &Text;
  Item.Annotation = &Text;
  return Item;
}

TEST(RowAnnotationLayout, VerticalBarsCutTextsAndGreyStacks) {
  // Half a pixel per second.
  TFakeSignal Red(200, 0.5, 0x0000FF), Blue(200, 0.5, 0xFF0000);
  const std::string W = "Wake", Second = "Second", Long = "Desaturation", Near = "Near", Far = "Far";
  TBufAnnotationArray Items{
      VerticalItem(Blue, 100, 28, Second),  // 1 pixel shorter than the red one: grey
      VerticalItem(Red, 100, 30, W),
      VerticalItem(Red, 160, 8, Long),   // 72 pixels of text before the next bar at 190: cut to "Desa"
      VerticalItem(Red, 190, 40, Near),  // longest first at one column
      VerticalItem(Blue, 190, 30, Far),  // 5 pixels shorter: keeps its colour
      VerticalItem(Red, 300, 4, Long),   // the last one runs free
  };
  SortBufferedAnnotations(Items);
  DrawVerticalAnnotations(Items);
  std::vector<TCall> Calls = Red.Calls;
  Calls.insert(Calls.end(), Blue.Calls.begin(), Blue.Calls.end());
  std::sort(Calls.begin(), Calls.end(),
            [](const TCall& A, const TCall& B) { return A.X != B.X ? A.X < B.X : A.Duration > B.Duration; });
  struct TExpected {
    int32_t X;
    const char* Text;
    bool Truncated;
    TColor Colour;
  };
  const TExpected Expected[] = {
      // Two bars at one column hide both texts: the first runs into the second, the second
      // stands on the first.
      {100, "", true, 0x0000FF},     {100, "", true, StackedVerticalColor},
      {160, "Desa", true, 0x0000FF}, {190, "", true, 0x0000FF},
      {190, "", true, 0xFF0000},     {300, "Desaturation", false, 0x0000FF},
  };
  ASSERT_EQ(Calls.size(), 6u);
  for (size_t I = 0; I < 6; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Calls[I].X, Expected[I].X);
    EXPECT_EQ(Calls[I].Text, Expected[I].Text);
    EXPECT_EQ(Calls[I].Truncated, Expected[I].Truncated);
    EXPECT_EQ(Calls[I].Colour, Expected[I].Colour);
    EXPECT_TRUE(Calls[I].Vertical);
  }
}

TEST(RowAnnotationLayout, BarGroupsOfOneSource) {
  TFakeSignal Signal(50, 12);
  const std::string A = "A", B = "B", C = "Snore", D = "Late@@tag", E = "Gone";
  auto Bar = [](int32_t X0, int32_t X1, const std::string& Text, bool OnPage = true) {
    TBarAnnotation Result;
    Result.X0 = X0, Result.X1 = X1, Result.Text = &Text, Result.Annotation = &Text, Result.OnPage = OnPage;
    return Result;
  };
  std::vector<TBarAnnotation> Bars{
      Bar(10, 20, A),                       // touches the next one within a column: a group, the second reaches further
      Bar(21, 30, B),      Bar(40, 45, C),  // alone, but "Snore" (30 pixels) runs into the next start at 50
      Bar(50, 55, D),                       // alone and last on the page: style 0, the tag cut off
      Bar(0, 0, E, false),
  };
  Bars[2].Selected = true;
  DrawSourceBars(Bars, Signal);
  ASSERT_EQ(Signal.Calls.size(), 4u);
  const uint8_t Styles[] = {BarStyleGroupMember, BarStyleBracket, BarStyleBracket, BarStyleAlone};
  const char* Texts[] = {"A", "B", "Snore", "Late"};
  for (size_t I = 0; I < 4; ++I) {
    SCOPED_TRACE(I);
    EXPECT_EQ(Signal.Calls[I].Style, Styles[I]);
    EXPECT_EQ(Signal.Calls[I].Text, Texts[I]);
    EXPECT_EQ(Signal.Calls[I].Selected, I == 2);
  }
  // The first member with the furthest end is the group's bracket.
  TFakeSignal Other(50, 12);
  DrawSourceBars({Bar(0, 50, A), Bar(10, 50, B), Bar(20, 30, C)}, Other);
  ASSERT_EQ(Other.Calls.size(), 3u);
  EXPECT_EQ(Other.Calls[0].Style, BarStyleBracket);
  EXPECT_EQ(Other.Calls[1].Style, BarStyleGroupMember);
  EXPECT_EQ(Other.Calls[2].Style, BarStyleGroupMember);
}

// The selection sort the order must equal.
void NaiveSelectionSort(TBufAnnotationArray& Items) {
  auto Before = [&](const TBufAnnotation& A, const TBufAnnotation& B) {
    if (Items.front().Orientation == 2) {
      if (A.Vertical != B.Vertical) return A.Vertical;
      if (A.X != B.X) return A.X < B.X;
      return A.Duration > B.Duration;
    }
    if (A.X != B.X) return A.X < B.X;
    if (A.OrderKey < 0) return false;
    return B.OrderKey < 0 || A.OrderKey < B.OrderKey;
  };
  for (size_t I = 0; I + 1 < Items.size(); ++I) {
    size_t Best = I;
    for (size_t J = I + 1; J < Items.size(); ++J)
      if (Before(Items[J], Items[Best])) Best = J;
    std::swap(Items[I], Items[Best]);
  }
}

std::vector<int32_t> Order(const TBufAnnotationArray& Items) {
  std::vector<int32_t> Result;
  for (const TBufAnnotation& Item : Items) Result.push_back(Item.AnnotationIndex);
  return Result;
}

TEST(RowAnnotationLayout, SortKeepsTheSelectionOrderOfTies) {
  auto Make = [](uint8_t Orientation, std::vector<std::tuple<int32_t, int32_t, long double, bool>> Keys) {
    TBufAnnotationArray Items;
    for (size_t I = 0; I < Keys.size(); ++I) {
      TBufAnnotation Item;
      Item.Orientation = Orientation;
      std::tie(Item.X, Item.OrderKey, Item.Duration, Item.Vertical) = Keys[I];
      Item.AnnotationIndex = static_cast<int32_t>(I);
      Items.push_back(Item);
    }
    return Items;
  };
  struct TCase {
    const char* Name;
    TBufAnnotationArray Items;
    std::vector<int32_t> Order;
  };
  const std::vector<TCase> Cases{
      // The exchange moves item 0 behind its equal twin 2: ties are not stable.
      {"exchange reorders ties", Make(0, {{5, 0, 0, false}, {5, 0, 0, false}, {1, 0, 0, false}}), {2, 1, 0}},
      {"order keys, negatives last",
       Make(0, {{3, -1, 0, false}, {3, 2, 0, false}, {3, -5, 0, false}, {3, 0, 0, false}}),
       {3, 1, 2, 0}},
      {"vertical first, then column, then longest",
       Make(2, {{4, 0, 10, false}, {4, 0, 10, true}, {4, 0, 30, true}, {1, 0, 5, true}}),
       {3, 2, 1, 0}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TBufAnnotationArray Items = C.Items;
    SortBufferedAnnotations(Items);
    EXPECT_EQ(Order(Items), C.Order);
    NaiveSelectionSort(Items = C.Items);
    EXPECT_EQ(Order(Items), C.Order);
  }
  // Random rows with many ties give the selection sort's order exactly.
  std::mt19937 Random(27);
  for (int Round = 0; Round < 300; ++Round) {
    const uint8_t Orientation = Round % 2 == 0 ? 0 : 2;
    TBufAnnotationArray Items;
    const int N = 1 + static_cast<int>(Random() % 40);
    for (int I = 0; I < N; ++I) {
      TBufAnnotation Item;
      Item.Orientation = Orientation;
      Item.X = static_cast<int32_t>(Random() % 6);
      Item.OrderKey = static_cast<int32_t>(Random() % 5) - 2;
      Item.Duration = static_cast<long double>(Random() % 3);
      Item.Vertical = Random() % 4 != 0;
      Item.AnnotationIndex = I;
      Items.push_back(Item);
    }
    TBufAnnotationArray Expected = Items;
    NaiveSelectionSort(Expected);
    SortBufferedAnnotations(Items);
    ASSERT_EQ(Order(Items), Order(Expected)) << "round " << Round;
  }
}

TEST(RowAnnotationLayout, TextsOfUtf8AndWindows1252) {
  struct TCase {
    std::string Stored, Display, Drawn;
  };
  const TCase Cases[] = {
      {"Arousal", "Arousal", "Arousal"},
      {"Sp\xC3\xA4t", "Sp\xC3\xA4t", "Sp\xC3\xA4t"},  // UTF-8 as it is
      {"Sp\xE4t", "Sp\xC3\xA4t", "Sp\xC3\xA4t"},      // Windows-1252 read as such
      {"\x80 Euro@@EEG", "\xE2\x82\xAC Euro@@EEG", "\xE2\x82\xAC Euro"},
      {"Snore@@", "Snore@@", "Snore"},
      {"", "", ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Stored);
    EXPECT_EQ(AnnotationDisplayText(C.Stored), C.Display);
    EXPECT_EQ(DrawnAnnotationText(AnnotationDisplayText(C.Stored)), C.Drawn);
  }
  // A cut text ends between characters, never inside one.
  TFakeSignal Signal(200, 1);
  const std::string Umlauts = "\xC3\xA4\xC3\xB6\xC3\xBC", Next = "N";
  TBufAnnotationArray Items{VerticalItem(Signal, 0, 1, Umlauts), VerticalItem(Signal, 13, 1, Next)};
  DrawVerticalAnnotations(Items);
  EXPECT_EQ(Signal.Calls.front().Text, "\xC3\xA4\xC3\xB6");
}

}  // namespace
}  // namespace quorvel

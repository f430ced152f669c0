// The container's rules without windows: height distribution, edge drags, the fit test, the
// active window after removing and swapping, and periods kept in step.
#include "viewer/display/helpers/PanelContainerRules.h"

#include <gtest/gtest.h>

#include <numeric>

#include "foundation/DateTime.h"
#include "foundation/Locale.h"

namespace quorvel {
namespace {

// Joins with commas and no spaces, so one comparison covers every height and a failure prints the
// whole list. An empty array gives an empty text.
std::string Str(const TDynIntegerArray& A) {
  std::string S;
  for (const int32_t V : A) S += (S.empty() ? "" : ",") + std::to_string(V);
  return S;
}

// Each row runs on a copy of its heights. A refused distribution must return false and leave the
// heights as they were, so every false row repeats its input in After.
TEST(PanelContainerRules, DistributeWindowHeights) {
  struct TCase {
    const char* Name;
    bool Equal;
    // Min is the common minimum of a window; a negative one switches the limit off, as the rows
    // with -1 and -5 show.
    int32_t Total, Min;
    // Adjustable and Fixed hold window indices from 0. With Adjustable empty, every window outside
    // Fixed takes part.
    TDynIntegerArray Heights, Adjustable, Fixed;
    bool Result;
    const char* After;
  };
  // Equal shares of 100 in three would be 33, below 42, hence the refusal. When shrinking to 200,
  // proportional shares of 300,50,50 would be 150,25,25; the small ones are held at 42 and the
  // first gets 200 - 84 = 116. Half to even turns 2.5 into 2 and 7.5 into 8. A fixed window of 30
  // rises to 42 when space shrinks, leaving 158 / 2 = 79 for each other window, but stays 30 when
  // space grows. A new window fixed at 200 leaves 400, split 2:1 into 267 and 133.
  const TCase Cases[] = {
      {"equal thirds carry their fractions", true, 100, 42, {10, 20, 30}, {}, {}, false, "10,20,30"},
      {"equal thirds, no minimum", true, 100, -1, {10, 20, 30}, {}, {}, true, "33,34,33"},
      {"equal shares around a fixed window", true, 300, 42, {50, 60, 70}, {}, {1}, true, "120,60,120"},
      {"equal shares of the listed windows", true, 300, 42, {50, 60, 70}, {0, 2}, {}, true, "120,60,120"},
      {"proportional growth", false, 800, 42, {100, 100, 200}, {}, {}, true, "200,200,400"},
      {"shrinking holds small windows at the minimum", false, 200, 42, {300, 50, 50}, {}, {}, true, "116,42,42"},
      {"shrinking below the minimum is refused", false, 100, 42, {100, 100, 100}, {}, {}, false, "100,100,100"},
      {"exactly the minimum", false, 126, 42, {103, 100, 97}, {}, {}, true, "42,42,42"},
      {"a single window is adjusted although fixed", false, 150, 42, {100}, {}, {0}, true, "150"},
      {"no adjustable window", false, 300, 42, {100, 100}, {}, {0, 1}, false, "100,100"},
      {"no adjustable window, equal", true, 300, 42, {100, 100}, {}, {0, 1}, false, "100,100"},
      {"adjustable heights adding up to 0 share equally", false, 100, -1, {0, 0, 0}, {}, {}, true, "33,33,34"},
      {"zero heights below the minimum", false, 100, 42, {0, 0, 0}, {}, {}, false, "0,0,0"},
      {"no minimum lets windows shrink freely", false, 50, -1, {100, 100}, {}, {}, true, "25,25"},
      {"a negative minimum is no minimum, equal", true, 10, -5, {100, 100}, {}, {}, true, "5,5"},
      {"rounding is half to even", false, 10, -1, {5, 15}, {}, {}, true, "2,8"},
      {"a fixed window raised to the minimum takes the raise from the others",
       false,
       200,
       42,
       {100, 100, 30},
       {},
       {2},
       true,
       "79,79,42"},
      {"a fixed window is kept when growing", false, 330, 42, {100, 100, 30}, {}, {2}, true, "150,150,30"},
      {"the newly added window keeps its share", false, 600, 42, {400, 200, 200}, {}, {2}, true, "267,133,200"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // The function changes the heights in place and the cases are const, so it needs its own copy.
    TDynIntegerArray H = C.Heights;
    EXPECT_EQ(DistributeWindowHeights(C.Equal, C.Total, C.Min, H, C.Adjustable, C.Fixed), C.Result);
    EXPECT_EQ(Str(H), C.After);
    // Rounding must not lose or add a pixel: the new heights fill the total exactly. After a
    // refusal the old heights stay, and their sum need not match.
    if (C.Result) {
      EXPECT_EQ(std::accumulate(H.begin(), H.end(), 0), C.Total);
    }
  }
}

// Each window with a minimum of its own, such as the height its rows' labels need.
TEST(PanelContainerRules, DistributeWindowHeightsWithMinimumsOfTheirOwn) {
  struct TCase {
    const char* Name;
    bool Equal;
    int32_t Total;
    // Minimums runs parallel to Heights, one entry for each window.
    TDynIntegerArray Minimums, Heights, Fixed;
    bool Result;
    const char* After;
  };
  // In the first row the plain shares of 400 are 200,133,67. Window 1 needs 150, so the other two
  // split the remaining 250 in the ratio 3:1: 187.5 becomes 188 and 62.5 becomes 62, half to even.
  // With the new window fixed at 200, the plain shares 120 and 80 become 50 and 150. Equal mode
  // cannot give one window more than another, so a share of 100 under a minimum of 120 is refused.
  const TCase Cases[] = {
      {"a window held at its own minimum", false, 400, {42, 150, 42}, {300, 200, 100}, {}, true, "188,150,62"},
      {"the same with the common minimum", false, 400, {42, 42, 42}, {300, 200, 100}, {}, true, "200,133,67"},
      {"minimums that do not fit are refused", false, 300, {42, 250, 42}, {300, 200, 100}, {}, false, "300,200,100"},
      {"a negative minimum is none", false, 100, {-1, 60}, {100, 100}, {}, true, "40,60"},
      {"a new fixed window leaves the others their minimums",
       false,
       400,
       {42, 150, 42},
       {300, 200, 200},
       {2},
       true,
       "50,150,200"},
      {"equal shares below a minimum are refused", true, 300, {42, 120, 42}, {100, 100, 100}, {}, false, "100,100,100"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TDynIntegerArray H = C.Heights;
    EXPECT_EQ(DistributeWindowHeights(C.Equal, C.Total, C.Minimums, H, {}, C.Fixed), C.Result);
    EXPECT_EQ(Str(H), C.After);
  }
  TDynIntegerArray H = {100, 100};
  // One minimum for two windows is a mistake of the caller, so it throws instead of returning
  // false as a lack of space does.
  EXPECT_THROW(DistributeWindowHeights(false, 200, TDynIntegerArray{42}, H, {}, {}), EPanelContainer);
}

// With two windows, index 2 is one past the end and -1 lies before the start; both throw,
// whichever list holds them. Having no windows at all is no error and just returns false.
TEST(PanelContainerRules, DistributionRefusesUnknownWindows) {
  TDynIntegerArray H = {100, 100};
  EXPECT_THROW(DistributeWindowHeights(false, 200, 42, H, {2}, {}), EPanelContainer);
  EXPECT_THROW(DistributeWindowHeights(false, 200, 42, H, {}, {-1}), EPanelContainer);
  TDynIntegerArray None;
  EXPECT_FALSE(DistributeWindowHeights(true, 200, 42, None, {}, {}));
}

TEST(PanelContainerRules, EdgeDragsKeepBothWindowsAtTheMinimum) {
  struct TCase {
    uint16_t Area;
    // Y is measured from the top of the dragged panel for both edges. The neighbour is the window
    // on the other side of the edge.
    int32_t PanelHeight, NeighbourHeight, Y, Constrained;
  };
  // Area 2 is the top edge: at Y -58 the neighbour above keeps 100 - 58 = 42, at 58 the panel
  // itself does. Area 3 is the bottom edge, where Y is the new panel height: 42 is the least, and
  // 158 leaves the neighbour 200 - 158 = 42. Any drag in area 256 passes unchanged.
  const TCase Cases[] = {
      {2, 100, 100, -70, -58}, {2, 100, 100, 70, 58},   {2, 100, 100, 10, 10},   {2, 100, 100, -58, -58},
      {3, 100, 100, 20, 42},   {3, 100, 100, 180, 158}, {3, 100, 100, 110, 110}, {256, 100, 100, -70, -70},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << "area " << C.Area << " Y " << C.Y);
    int32_t Y = C.Y;
    ConstrainEdgeDrag(C.Area, C.PanelHeight, C.NeighbourHeight, Y);
    EXPECT_EQ(Y, C.Constrained);
  }
  // The drags build on each other: the second starts from 80,120,100. What one window gains its
  // neighbour loses, so the sum stays 300.
  TDynIntegerArray H = {100, 100, 100};
  ApplyEdgeDrag(H, 1, 0, 2, -20);  // the top edge of window 1 dragged 20 pixels up
  EXPECT_EQ(Str(H), "80,120,100");
  ApplyEdgeDrag(H, 1, 2, 3, 150);  // its bottom edge 30 pixels down
  EXPECT_EQ(Str(H), "80,150,70");
  // Index 3 is past the last of three windows, so there is no neighbour to take the height from.
  EXPECT_THROW(ApplyEdgeDrag(H, 1, 3, 3, 150), EPanelContainer);
}

TEST(PanelContainerRules, WindowsFit) {
  struct TCase {
    // NewHeight includes the frame, which comes off before the windows are measured.
    int32_t NewHeight, Frame;
    TDynIntegerArray Heights;
    int32_t Signals;
    bool Fits;
  };
  // The space needed is the frame plus 42 a window plus 4 a signal. Two windows in a frame of 2
  // need 86; without a frame but with 5 signals they need 84 + 20 = 104. Without windows the
  // signals do not count: 10 is enough for 3 of them.
  const TCase Cases[] = {
      {86, 2, {100, 100}, 0, true},
      {85, 2, {100, 100}, 0, false},  // 42 a window inside the frame
      {104, 0, {100, 100}, 5, true},
      {103, 0, {100, 100}, 5, false},  // 4 a drawn signal
      {10, 0, {}, 3, true},            // no window
      {300, 2, {150, 50, 90}, 0, true},
      {127, 2, {150, 50, 90}, 0, false},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.NewHeight << " for " << Str(C.Heights) << " with " << C.Signals);
    EXPECT_EQ(WindowsFit(C.NewHeight, C.Frame, C.Heights, C.Signals), C.Fits);
  }
  // Ties the two functions together: the reported minimum plus the frame must pass the fit test,
  // however uneven the current heights are. Changing the sum in only one of them fails here.
  for (const int32_t Signals : {0, 5, 40}) {
    const TDynIntegerArray H = {120, 60, 300};
    EXPECT_TRUE(WindowsFit(MinimumWindowsHeight(3, Signals) + 2, 2, H, Signals)) << Signals;
  }
  EXPECT_EQ(MinimumWindowsHeight(3, 10), 3 * 42 + 40);
  EXPECT_EQ(MinimumWindowsHeight(0, 0), 0);
}

TEST(PanelContainerRules, ActiveWindowAfterRemoveAndSwap) {
  struct TRemove {
    // Count is the number of windows before the removal, and -1 stands for no active window.
    int32_t Active, Removed, Count, After;
  };
  const TRemove Removes[] = {
      {1, 1, 3, 1},   // the window below takes over, at the removed index
      {2, 2, 3, 1},   // the last one: the window above
      {2, 0, 3, 1},   // one above the active one goes: same window, one index lower
      {0, 2, 3, 0},   // one below: unchanged
      {0, 0, 1, -1},  // the only one
      {-1, 0, 2, -1},
  };
  for (const TRemove& C : Removes) {
    SCOPED_TRACE(::testing::Message() << "active " << C.Active << " removed " << C.Removed);
    EXPECT_EQ(ActiveAfterRemove(C.Active, C.Removed, C.Count), C.After);
  }
  // The active state follows the window, not the position: when windows 1 and 2 swap, an active 1
  // becomes 2 and the reverse, while window 0 is untouched.
  EXPECT_EQ(ActiveAfterSwap(1, 1, 2), 2);
  EXPECT_EQ(ActiveAfterSwap(2, 1, 2), 1);
  EXPECT_EQ(ActiveAfterSwap(0, 1, 2), 0);
}

const TDateTime Day = EncodeDate(2024, 3, 14);
// Times are given as seconds from the start of Day, so the cases can use small whole numbers.
IHPDateTime At(long double Seconds) { return THPDateTime::CreateDateSeconds(Day, Seconds); }
// Gives whole seconds from the start of Day as "start..end", cutting off fractions, and "nil" as
// soon as either end is missing.
std::string Span(const IHPDateTime& S, const IHPDateTime& E) {
  if (!S || !E) return "nil";
  return std::to_string(static_cast<int64_t>(S->SecondsSince(At(0)))) + ".." +
         std::to_string(static_cast<int64_t>(E->SecondsSince(At(0))));
}

TEST(PanelContainerRules, WhenAPeriodMustBeSet) {
  struct TCase {
    const char* Name;
    // PS and PE are the period already set, S and E the one asked for.
    IHPDateTime PS, PE, S, E;
    bool Set;
  };
  // Half a period asked for is ignored while a complete one is set, but counts when the end is
  // still missing, even with the same start. Asking for neither end clears the period and so needs
  // setting.
  const TCase Cases[] = {
      {"same period", At(10), At(40), At(10), At(40), false},
      {"another start", At(10), At(40), At(11), At(40), true},
      {"another end", At(10), At(40), At(10), At(41), true},
      {"only a start, with a period", At(10), At(40), At(11), nullptr, false},
      {"only an end, with a period", At(10), At(40), nullptr, At(41), false},
      {"clearing", At(10), At(40), nullptr, nullptr, true},
      {"no period yet", nullptr, nullptr, At(10), At(40), true},
      {"no end yet, only a start", At(10), nullptr, At(10), nullptr, true},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    EXPECT_EQ(PeriodNeedsSetting(C.PS, C.PE, C.S, C.E), C.Set);
  }
  // The old start comes first, then the new one. A missing time on either side counts as forward;
  // an equal one does not.
  EXPECT_TRUE(PeriodMovesForward(nullptr, At(5)));
  EXPECT_TRUE(PeriodMovesForward(At(5), nullptr));
  EXPECT_TRUE(PeriodMovesForward(At(5), At(6)));
  EXPECT_FALSE(PeriodMovesForward(At(6), At(6)));
  EXPECT_FALSE(PeriodMovesForward(At(7), At(6)));
}

TEST(PanelContainerRules, FollowingWindows) {
  // The recording runs from 0 to 1000 s; the other window shows S .. E.
  struct TCase {
    const char* Name;
    int32_t S, E, Start, End;
    bool Forward;
    const char* After;
  };
  // The other window keeps its duration in every row. It stays put when one period contains the
  // other. Otherwise going forward aligns the starts, and going backward aligns the ends: 120..180
  // is 60 s long and ends at 130, giving 70..130. Limits then shift the whole window: 980..1040
  // becomes 940..1000, and -30..30 becomes 0..60.
  const TCase Cases[] = {
      {"contains the new period", 100, 400, 200, 230, true, "100..400"},
      {"lies inside the new period", 200, 230, 100, 400, true, "200..230"},
      {"partial overlap forward aligns to the start", 100, 130, 120, 150, true, "120..150"},
      {"partial overlap backward aligns to the end", 120, 180, 100, 130, false, "70..130"},
      {"apart, forward", 0, 60, 500, 530, true, "500..560"},
      {"clamped at the end", 0, 60, 980, 1000, true, "940..1000"},
      {"clamped at the start", 500, 560, 0, 30, false, "0..60"},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    // Both are changed through the call, so each case needs fresh times.
    IHPDateTime S = At(C.S), E = At(C.E);
    FollowPeriod(S, E, At(C.Start), At(C.End), C.Forward, At(0), At(1000));
    EXPECT_EQ(Span(S, E), C.After);
  }
  // Without limits nothing is clamped; without a period nothing moves.
  IHPDateTime S = At(0), E = At(60);
  FollowPeriod(S, E, At(980), At(1000), true, nullptr, nullptr);
  EXPECT_EQ(Span(S, E), "980..1040");
  IHPDateTime None;
  FollowPeriod(S, None, At(0), At(10), true, At(0), At(1000));
  EXPECT_EQ(None, nullptr);
  // S still has the value from the call before. Span needs two times, so a known end stands in for
  // the missing one.
  EXPECT_EQ(Span(S, At(1040)), "980..1040");
}

// The sign chooses the direction and is not printed, and a single page drops its number. Durations
// print without trailing zeros or an exponent.
TEST(PanelContainerRules, StepNames) {
  EXPECT_EQ(PageStepName(1), "Page forward");
  EXPECT_EQ(PageStepName(10), "10 pages forward");
  EXPECT_EQ(PageStepName(-1), "Page backward");
  EXPECT_EQ(PageStepName(-10), "10 pages backward");
  EXPECT_EQ(DurationStepName(30), "Active TimeWindow duration 30");
  EXPECT_EQ(DurationStepName(0.25L), "Active TimeWindow duration 0.25");
  EXPECT_EQ(DurationStepName(86400), "Active TimeWindow duration 86400");
}

}  // namespace
}  // namespace quorvel

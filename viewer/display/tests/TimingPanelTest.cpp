// The timing panels: the mapping through a panel's width, the period, its hint and its drag,
// video ranges, and the time navigator's picture, areas and hints.
#include "viewer/display/panels/QVTimeNavigatorPanel.h"

#include <QApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "foundation/DateTime.h"

namespace quorvel {
namespace {

using test::Rgb;
using test::THostedPanel;

// A whole number of days, so a fraction added to it is a time of that day: Day + 0.5 is noon, Day
// + 23.0 / 24 is 23:00.
const TDateTime Day = EncodeDate(2024, 3, 14);

// Seconds from midnight of 14 March 2024 (beyond a day: the next days).
IHPDateTime At(long double Seconds) { return THPDateTime::CreateDateSeconds(Day, Seconds); }

// Puts the day of the month in front, because many periods here cross midnight and the clock time
// alone would not tell 14 March from 15 March. A null time reads "nil" instead of being
// dereferenced.
std::string Clock(const IHPDateTime& T) { return T ? HPDateTimeToStrLCID("dd hh:nn:ssss", T, EnglishLCID, -1) : "nil"; }

// Qt reports no changed button for a move but lists the left one as held; a release is the
// reverse. sendEvent delivers before it returns, so the event can live on the stack and a test can
// check the result on the next line.
void Mouse(QWidget& W, QEvent::Type Type, int X, int Y) {
  const Qt::MouseButton B = Type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  const Qt::MouseButtons Held = Type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
  QMouseEvent E(Type, QPointF(X, Y), W.mapToGlobal(QPointF(X, Y)), B, Held, Qt::NoModifier);
  QApplication::sendEvent(&W, &E);
}

// 8 hours over 1001 columns are 1000 steps of 28.8 s. With true a time maps to the column that
// starts there (4 h: 500); with false to the last column before it (8 h: 999, not 1000). Back
// again with false, column 500 gives its end, 501 x 28.8 s = 04:00:28.8. Noon lies beyond the
// limits and still maps on, to 1500.
TEST(TimingPanel, ColumnsOfAPanelAndItsResolution) {
  test::TFixedMetrics Metrics;
  THostedPanel<TQVCustomTimingPanel> P(1001, 40);
  P->SetFirstStartTime(At(0));
  P->SetLastEndTime(At(8 * 3600));
  EXPECT_EQ(P->TimeToPixel(At(4 * 3600), true), 500);
  EXPECT_EQ(P->TimeToPixel(At(8 * 3600), false), 999);
  EXPECT_EQ(Clock(P->PixelToTime(500, false)), "14 04:00:28.8");
  EXPECT_EQ(P->DateTimeToPixel(true, Day + 0.5), 1500);
  // 30 seconds of period on 1001 pixels resolve hundredths.
  P->SetPeriod(At(12 * 3600), At(12 * 3600 + 30));
  // Starts at a value no result has, so an expected count also shows that the call wrote it.
  int32_t Decimals = -1;
  IHPDateTime Rounded;
  P->GetTimeResolution(At(12 * 3600 + 0.1234L), Decimals, Rounded);
  EXPECT_EQ(Decimals, 2);
  EXPECT_EQ(Clock(Rounded), "14 12:00:00.12");
  EXPECT_EQ(RoundToPixelResolution(*P, Decimals, 7.4567L), 7.46L);
  EXPECT_EQ(Decimals, 2);
}

// With one column or none there is no step between columns to divide by. Times then map to column
// 0 or to -1, and a pixel maps back to the first start, even pixel 7 outside the panel.
TEST(TimingPanel, PanelsOfOneColumnOrNone) {
  for (const int32_t Width : {1, 0}) {
    SCOPED_TRACE(Width);
    THostedPanel<TQVTimeNavigatorPanel> P(Width, 19);
    P->SetFirstStartTime(At(0));
    P->SetLastEndTime(At(3600));
    P->SetPeriod(At(600), At(1200));
    EXPECT_EQ(P->TimeToPixel(At(1800), true), Width == 1 ? 0 : -1);
    EXPECT_EQ(Clock(P->PixelToTime(7, true)), "14 00:00:00");
    int32_t Decimals = -1;
    IHPDateTime Rounded;
    P->GetTimeResolution(At(1.25L), Decimals, Rounded);
    EXPECT_EQ(Decimals, 0);
    // One column spans the hour (to the minute); none resolves nothing.
    EXPECT_EQ(Clock(Rounded), Width == 1 ? "14 00:00:00" : "14 00:00:01.25");
    EXPECT_NO_THROW(P->Repaint());
    // The value is rounded to the 0 decimals found, 7.4567 to 7, not to the minute as the time
    // above. Without a column it comes back unchanged.
    EXPECT_EQ(RoundToPixelResolution(*P, Decimals, 7.4567L), Width == 1 ? 7 : 7.4567L);
  }
  // No period: no duration.
  THostedPanel<TQVCustomTimingPanel> P(100, 20);
  int32_t Decimals = -1;
  EXPECT_EQ(RoundToPixelResolution(*P, Decimals, 7.4567L), 7.4567L);
  EXPECT_EQ(Decimals, 0);
}

TEST(TimingPanel, PeriodLengthVisibilityAndHint) {
  QWidget Host;
  // Host owns the panel and deletes it. Host itself is not shown, so the test asks isHidden, the
  // panel's own state; isVisible would be false in either case.
  auto* P = new TQVCustomTimingPanel(&Host);
  P->SetBounds(0, 0, 200, 20);
  P->hide();
  P->SetFirstStartTime(At(36000));
  P->SetLastEndTime(At(39600));
  // A period wholly after the limits leaves the panel hidden; one that touches them shows it.
  P->SetPeriod(At(40000), At(40010));
  EXPECT_TRUE(P->isHidden());
  P->SetPeriod(At(36000.5L), At(36001.25L));
  EXPECT_FALSE(P->isHidden());
  EXPECT_EQ(P->GetAreaHint(acPeriod), "14-MAR-2024 10:00:00.50 - 14-MAR-2024 10:00:01.25");
  EXPECT_EQ(P->GetAreaHint(acSignalArea), "");
  // Without an end the period keeps its length.
  P->SetPeriod(At(37000), nullptr);
  // The length before was 0.75 s (36000.5 to 36001.25), so a start at 37000 s, 10:16:40, ends at
  // 10:16:40.75.
  EXPECT_EQ(Clock(P->PeriodEnd()), "14 10:16:40.75");
  EXPECT_TRUE(P->IsAreaDraggable(acPeriod));
  // Unlike the null end given to SetPeriod, this one is not filled in from the old length, and a
  // period without an end cannot be dragged.
  P->SetPeriodEnd(nullptr);
  EXPECT_FALSE(P->IsAreaDraggable(acPeriod));
}

// Metrics stands before P so that the fixed text sizes are in force when the panel is built and
// until it is destroyed. The limits span 8 hours on 1001 columns, 28.8 s a column, which the
// expected pixels below rest on.
struct TNavigator : ::testing::Test {
  test::TFixedMetrics Metrics;
  THostedPanel<TQVTimeNavigatorPanel> P{1001, 19};
  void SetUp() override {
    PanelMouseSettings() = {};
    // 22:30 to 06:30, period 00:30 to 01:30.
    P->SetFirstStartTime(At(22.5L * 3600));
    P->SetLastEndTime(At(30.5L * 3600));
    P->SetPatientText("DEMO-0001 Demo_Patient");
    P->SetPeriod(At(24.5L * 3600), At(25.5L * 3600));
    P->Repaint();
  }
};

// A label of 20 characters is 140 pixels wide, and the patient text of 22 is 154, centred on
// column 500. The period starts 7200 s after the first start, 7200 / 28.8 = column 250, and ends
// at 10800 / 28.8 = 375, so its last column is 374.
TEST_F(TNavigator, LabelsPatientTextAndPeriodWithTheirAreas) {
  EXPECT_EQ(P->FirstStartLabelRect(), (TRect{2, 2, 142, 15}));
  EXPECT_EQ(P->LastEndLabelRect(), (TRect{858, 2, 998, 15}));
  EXPECT_EQ(P->PatientTextRect(), (TRect{423, 2, 577, 15}));
  EXPECT_EQ(P->PeriodRect(), (TRect{250, 0, 374, 18}));
  struct TCase {
    int32_t X, Y;
    TPanelArea Area;
    const char* Hint;
  };
  // The period can be hit up to 3 pixels outside its rectangle: 247 and 377 still count, 378 does
  // not.
  const TCase Cases[] = {
      {10, 5, acFirstStartLabel, "First Start Time in the file(s)"},
      {900, 5, acLastEndLabel, "Last End Time in the file(s)"},
      {500, 5, acPatientText, "DEMO-0001 Demo_Patient"},
      {247, 5, acPeriod, "15-MAR-2024 00:30:00 - 15-MAR-2024 01:30:00"},
      {377, 18, acPeriod, "15-MAR-2024 00:30:00 - 15-MAR-2024 01:30:00"},
      {378, 5, acNone, ""},
      {10, 1, acNone, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.X << "," << C.Y);
    const TPanelArea Area = P->GetAreaAt(C.X, C.Y);
    EXPECT_EQ(Area, C.Area);
    EXPECT_EQ(P->GetAreaHint(Area), C.Hint);
  }
}

TEST_F(TNavigator, APatientTextIsShortenedToFitBetweenTheLabels) {
  P->SetBounds(0, 0, 450, 19);
  // Room: 450 - 2 x 140 - 20 = 150 pixels, 21 characters.
  P->SetPatientText("Patient\xc3\xa9\xc3\xa9\xc3\xa9 with a long name");
  EXPECT_LE(P->PatientTextRect().Right - P->PatientTextRect().Left, 150);
  // The text has 30 bytes, 210 pixels, as each accented letter takes two bytes; 21 bytes of 7
  // pixels are the most that fit into 150.
  EXPECT_EQ(P->PatientTextRect().Right - P->PatientTextRect().Left, 147);
  P->SetPatientText("");
  // Right and bottom before left and top: a rectangle without a pixel, so the middle of the panel
  // hits nothing.
  EXPECT_EQ(P->PatientTextRect(), (TRect{0, 0, -1, -1}));
  EXPECT_EQ(P->GetAreaAt(225, 5), acNone);
}

// 23:00 to 24:00 is 1800 to 5400 s after the first start, 62.5 to 187.5 in columns, painted as 63
// to 187.
TEST_F(TNavigator, VideoRangesAreABandAtTheBottom) {
  P->VideoRanges().Add(std::make_unique<TDateTimeRange>(Day + 23.0 / 24, Day + 1));
  P->VideoRanges().Add(std::make_unique<TDateTimeRange>(Day - 1, Day - 0.5));  // before the limits
  P->Repaint();
  const uint32_t Video = Rgb(0x00E8086C);
  EXPECT_EQ(P.At(100, 16), Video);
  EXPECT_EQ(P.At(100, 17), Video);
  EXPECT_NE(P.At(100, 15), Video);
  EXPECT_NE(P.At(62, 16), Video);
  EXPECT_EQ(P.At(63, 16), Video);
  EXPECT_EQ(P.At(187, 16), Video);
  EXPECT_NE(P.At(188, 16), Video);
  EXPECT_NE(P.At(20, 16), Video);
}

// The press reports the unmoved period as the first drag. Going from 300 to 100 shifts the start
// from column 250 to 50, 50 x 28.8 s = 24 minutes after 22:30. Moves past a limit stop there with
// the hour kept, and OnPeriodChanged comes once, at the release.
TEST_F(TNavigator, ThePeriodIsDraggedWithinTheLimitsAndKeepsItsLength) {
  std::vector<std::string> Drags, Changes;
  P->OnPeriodDrag = [&](TQVCustomTimingPanel*, const IHPDateTime& S, const IHPDateTime& E) {
    Drags.push_back(Clock(S) + " " + Clock(E));
  };
  P->OnPeriodChanged = [&](TQVCustomTimingPanel*, const IHPDateTime& S, const IHPDateTime& E) {
    Changes.push_back(Clock(S) + " " + Clock(E));
  };
  Mouse(*P, QEvent::MouseButtonPress, 300, 5);
  ASSERT_TRUE(P->IsDragging());
  EXPECT_EQ(P->DragInfo().DragWidth, 124);
  Mouse(*P, QEvent::MouseMove, 100, 5);
  Mouse(*P, QEvent::MouseMove, -400, 5);  // would start before the first start
  Mouse(*P, QEvent::MouseMove, 2000, 5);  // would end after the last end
  Mouse(*P, QEvent::MouseButtonRelease, -400, 5);
  EXPECT_EQ(Drags, (std::vector<std::string>{"15 00:30:00 15 01:30:00", "14 22:54:00 14 23:54:00",
                                             "14 22:30:00 14 23:30:00", "15 05:30:00 15 06:30:00"}));
  EXPECT_EQ(Changes, std::vector<std::string>{"14 22:30:00 14 23:30:00"});
  EXPECT_EQ(Clock(P->PeriodStart()), "14 22:30:00");
  EXPECT_EQ(P->PeriodRect(), (TRect{0, 0, 124, 18}));
  EXPECT_FALSE(P->IsDragging());
}

// The drag goes beyond column 0, whose time 22:30:17 would round to 22:30:00, before the first
// start. The start therefore stops at 22:30:17, and the end moves along to keep the hour.
TEST_F(TNavigator, ADraggedStartRoundedBeforeTheFirstStartStopsThere) {
  // A day on 1001 pixels: 86 s a pixel, starts rounded to whole minutes.
  P->SetFirstStartTime(At(22.5L * 3600 + 17));
  P->SetLastEndTime(At(46.5L * 3600 + 17));
  P->SetPeriod(At(24 * 3600), At(25 * 3600));
  P->Repaint();
  std::vector<std::string> Drags, Changes;
  P->OnPeriodDrag = [&](TQVCustomTimingPanel*, const IHPDateTime& S, const IHPDateTime&) { Drags.push_back(Clock(S)); };
  P->OnPeriodChanged = [&](TQVCustomTimingPanel*, const IHPDateTime& S, const IHPDateTime& E) {
    Changes.push_back(Clock(S) + " " + Clock(E));
  };
  const int32_t X = P->PeriodRect().Left + 5;
  Mouse(*P, QEvent::MouseButtonPress, X, 5);
  Mouse(*P, QEvent::MouseButtonRelease, 0, 5);
  EXPECT_EQ(Drags.front(), "15 00:00:00");
  EXPECT_EQ(Changes, std::vector<std::string>{"14 22:30:17 14 23:30:17"});
}

}  // namespace
}  // namespace quorvel

// The signal page under the mouse: areas, cursors and hints with injected modifier keys, the
// limits and ends of every drag, the previews of the selection styles and of the period, its
// ends and the time marker, the mouse-move feedback, and that none of it reads data.
#include "viewer/display/panels/QVCustomFilePanel.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "DisplayTestSupport.h"
#include "FilePanelTestSupport.h"
#include "foundation/DateTime.h"
#include "viewer/display/controls/DragCursors.h"

namespace quorvel {
namespace {

using test::THostedPanel;
using test::TSyntheticLoader;

const TDateTime Day = EncodeDate(2024, 3, 14);
IHPDateTime At(long double Seconds) { return THPDateTime::CreateDateSeconds(Day, Seconds); }
std::string Clock(const IHPDateTime& T) { return T ? HPDateTimeToStrLCID("hh:nn:ssss", T, EnglishLCID, -1) : "nil"; }

constexpr uint32_t DataGrey = 0xE4E4E4;
constexpr uint32_t SelectionRgb = 0x80D0D0;  // $00D0D080
constexpr uint32_t Black = 0x000000;

uint32_t Blend(uint32_t Source, uint32_t Dest, uint32_t A) {
  uint32_t Result = 0;
  for (int Shift = 0; Shift < 24; Shift += 8) {
    const uint32_t S = (Source >> Shift) & 0xFF, D = (Dest >> Shift) & 0xFF;
    Result |= ((A * S + (255 - A) * D + 127) / 255) << Shift;
  }
  return Result;
}

// A page that logs its text boxes ("x,y text" as asked for, before placing).
class TLoggingFilePanel final : public TQVCustomFilePanel {
 public:
  using TQVCustomFilePanel::TQVCustomFilePanel;
  std::vector<std::string> Boxes;
  void DrawTextBox(int32_t X, int32_t Y, const std::string& Text, int32_t HAlign, int32_t VAlign) override {
    Boxes.push_back(std::to_string(X) + "," + std::to_string(Y) + " " + Text);
    TQVCustomFilePanel::DrawTextBox(X, Y, Text, HAlign, VAlign);
  }
};

bool HasCursor(const QWidget& W, TCursor Id) {
  if (Id == crDefault) return !W.testAttribute(Qt::WA_SetCursor);
  const QCursor Want = ToQCursor(Id);
  if (W.cursor().shape() != Want.shape()) return false;
  return Want.shape() != Qt::BitmapCursor || W.cursor().pixmap().toImage() == Want.pixmap().toImage();
}

// A page of 1001 x 121 pixels (columns 0 .. 1000, signal area rows 0 .. 99) with side
// panels of 10 % each: the page 00:00:00 .. 00:00:30 fills columns 100 .. 900 and the drawn
// span runs from -3.75 s to 33.75 s. The marked period is 10 s .. 12 s (columns 367 .. 419),
// the time marker at 20 s (column 633).
struct TPageInteraction : ::testing::Test {
  test::TFixedMetrics Metrics;
  THostedPanel<TLoggingFilePanel> P{1001, 121};
  std::unique_ptr<TSyntheticLoader> Loader;
  Qt::KeyboardModifiers Keys = Qt::NoModifier;
  std::vector<std::string> Events;

  void SetUp() override {
    PanelMouseSettings() = {};
    InstallDragCursors();
    SetModifierKeysProvider([this] { return Keys; });
    Loader = std::make_unique<TSyntheticLoader>(*P);
    P->SetSidePanelWidthLeft(10);
    P->SetSidePanelWidthRight(10);
    P->SetFirstStartTime(At(0));
    P->SetLastEndTime(At(30));
    P->SetPage(At(0), At(30), false);
    P->SetPeriod(At(10), At(12));
    P->SetTimeMarker(At(20)->AsDateTime());
    P->OnPeriodDrag = [this](TQVCustomTimingPanel*, const IHPDateTime& S, const IHPDateTime& E) {
      Events.push_back("drag " + Clock(S) + " " + Clock(E));
    };
    P->OnPeriodChanged = [this](TQVCustomTimingPanel*, const IHPDateTime& S, const IHPDateTime& E) {
      Events.push_back("changed " + Clock(S) + " " + Clock(E));
    };
    P->OnTimeMarkerMoved = [this](TQVCustomFilePanel*, TDateTime T) {
      Events.push_back("marker " + Clock(THPDateTime::Create(T)));
    };
  }
  void TearDown() override {
    SetModifierKeysProvider(nullptr);
    PanelMouseSettings() = {};
  }
  // The active window marks its own page.
  void Activate() {
    P->SetActive(true);
    P->SetPage(At(0), At(30), false);
  }
  void Press(int32_t X, int32_t Y) { P->MouseDown(TMouseButton::mbLeft, ssLeft, X, Y); }
  void Move(int32_t X, int32_t Y) { P->MouseMove(ssLeft, X, Y); }
  void Release(int32_t X, int32_t Y) { P->MouseUp(TMouseButton::mbLeft, 0, X, Y); }
};

TEST_F(TPageInteraction, AreasCursorsAndHintsFollowTheModifierKeys) {
  P->SetFirstStartTime(At(-3600));
  P->SetLastEndTime(At(3600));
  P->SetCaption("Demo.edf");
  const Qt::KeyboardModifiers None = Qt::NoModifier, Ctrl = Qt::ControlModifier, Shift = Qt::ShiftModifier;
  struct TCase {
    bool Active;
    Qt::KeyboardModifiers Keys;
    int32_t X, Y;
    TPanelArea Area;
    TCursor Cursor;
    const char* Hint;
  };
  const char* Period = "14-MAR-2024 00:00:10 - 14-MAR-2024 00:00:12";
  const TCase Cases[] = {
      {false, None, 390, 50, acPeriod, crSizeWE, Period},
      {false, Ctrl, 390, 50, acSignalArea, crDefault, ""},
      {false, Ctrl, 363, 50, acPeriodStart, crDragTime, Period},
      {false, Ctrl, 422, 50, acPeriodEnd, crDragTimeLeft, Period},
      {false, Shift, 363, 50, acSignalArea, crDefault, ""},
      {false, Ctrl | Shift, 363, 50, acSignalArea, crDefault, ""},
      {false, None, 633, 50, acTimeMarker, crSizeWE, ""},
      {false, None, 350, 110, acTimeBar, crDefault, ""},
      {true, None, 500, 50, acSignalArea, crDefault, ""},
      {true, Ctrl, 500, 50, acPeriod, crDefault, Period},
      {true, Shift, 101, 50, acLeftSidePanelBorder, crHSplit, ""},
      {true, Shift, 899, 50, acRightSidePanelBorder, crHSplit, ""},
      {true, Ctrl, 101, 50, acPeriodStart, crDragTime, Period},
      {true, None, 101, 50, acSignalArea, crDefault, ""},
      {true, None, 633, 50, acTimeMarker, crSizeWE, ""},
      {true, None, 50, 110, acPageBack, crDefault, "1 Page Back"},
      {true, None, 150, 110, acStartTimeText, crDefault, "Screen Start Date and Time"},
      {true, None, 270, 110, acPageForward, crDefault, "1 Page Forward"},
      {true, None, 800, 110, acEndTimeText, crDefault, "Screen End Date and Time"},
      {true, None, 500, 110, acCaptionText, crDefault, "Demo.edf"},
      {true, None, 500, 120, acTimeBar, crDefault, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << C.Active << " " << C.Keys << " " << C.X << "," << C.Y);
    P->SetActive(C.Active);
    Keys = C.Keys;
    const TPanelArea Area = P->GetAreaAt(C.X, C.Y);
    EXPECT_EQ(Area, C.Area);
    P->SetAreaCursor(Area);
    EXPECT_TRUE(HasCursor(*P, C.Cursor));
    EXPECT_EQ(P->GetAreaHint(Area), C.Hint);
  }
  // Draggable: the signal area only in the active window with a page.
  EXPECT_TRUE(P->IsAreaDraggable(acSignalArea));
  P->SetActive(false);
  EXPECT_FALSE(P->IsAreaDraggable(acSignalArea));
  EXPECT_TRUE(P->IsAreaDraggable(acTimeMarker));
  EXPECT_FALSE(P->IsAreaDraggable(acPageBack));
}

TEST_F(TPageInteraction, ShiftOrCtrlAloneChangesTheCursorWithoutAMove) {
  Activate();
  P->MouseMove(0, 101, 50);
  EXPECT_TRUE(HasCursor(*P, crDefault));
  const struct {
    Qt::KeyboardModifiers Keys;
    uint16_t Key;
    bool Down;
    TCursor Cursor;
  } Steps[] = {{Qt::ShiftModifier, VK_SHIFT, true, crHSplit},
               {Qt::NoModifier, VK_SHIFT, false, crDefault},
               {Qt::ControlModifier, VK_CONTROL, true, crDragTime},
               {Qt::ControlModifier, 'A', true, crDragTime},
               {Qt::NoModifier, VK_CONTROL, false, crDefault}};
  for (const auto& S : Steps) {
    SCOPED_TRACE(S.Key);
    Keys = S.Keys;
    uint16_t Key = S.Key;
    S.Down ? P->KeyDownHook(Key, 0) : P->KeyUpHook(Key, 0);
    EXPECT_TRUE(HasCursor(*P, S.Cursor));
  }
}

TEST_F(TPageInteraction, DragsStartOffTheHotSpotAndKeepToTheirLimits) {
  struct TCase {
    const char* Name;
    bool Active;
    Qt::KeyboardModifiers Keys;
    int32_t X;
    TPanelArea Area;
    int32_t Lowest, Highest;
  };
  const TCase Cases[] = {
      // From the period's start column 367, its start may go to the first start (100).
      {"period", false, Qt::NoModifier, 390, acPeriod, 389 + 100 - 367, 389 + 899 - 367},
      {"period start", false, Qt::ControlModifier, 363, acPeriodStart, 0, 419},
      {"period end", false, Qt::ControlModifier, 422, acPeriodEnd, 368, 1000},
      {"time marker", true, Qt::NoModifier, 633, acTimeMarker, 101, 899},
      {"left side panel", true, Qt::ShiftModifier, 101, acLeftSidePanelBorder, -2001, 850},
      {"right side panel", true, Qt::ShiftModifier, 901, acRightSidePanelBorder, 150, 2999},
      {"selection", true, Qt::NoModifier, 500, acSignalArea, -2001, 2999},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Active) Activate();
    Keys = C.Keys;
    Press(C.X, 50);
    ASSERT_TRUE(P->IsDragging());
    EXPECT_EQ(P->DragInfo().Area, C.Area);
    EXPECT_EQ(P->DragInfo().StartPoint, (TPoint{C.X - 1, 49}));
    EXPECT_EQ(P->DragInfo().CurrentPoint, (TPoint{C.X - 1, 49}));
    Move(-2000, 50);
    EXPECT_EQ(P->DragInfo().CurrentPoint.X, C.Lowest);
    Move(3000, 50);
    EXPECT_EQ(P->DragInfo().CurrentPoint.X, C.Highest);
    // Back where it started: nothing changes.
    Release(C.X, 50);
    EXPECT_FALSE(P->IsDragging());
    EXPECT_FALSE(P->HasDragSnapshot());
  }
  // The press shows the period as it is; 0.0375 s a pixel, shown in hundredths.
  EXPECT_EQ(Events, (std::vector<std::string>{
                        "drag 00:00:10 00:00:12", "drag 00:00:00 00:00:02", "drag 00:00:29.96 00:00:31.96",
                        "drag 00:00:10 00:00:12", "drag 23:59:56.25 00:00:12", "drag 00:00:11.96 00:00:12",
                        "drag 00:00:10 00:00:12", "drag 00:00:10 00:00:10.05", "drag 00:00:10 00:00:33.75"}));
  EXPECT_EQ(P->LeftPanelPercent(), 10);
  EXPECT_EQ(P->RightPanelPercent(), 10);
  EXPECT_EQ(P->Selections().Count(), 1);
  // Drags and their previews read nothing.
  EXPECT_EQ(Loader->Reads, 1);
  // Without a marked period, the period stays and the marker keeps to the signal area.
  P->SetActive(false);
  P->SetPeriod(nullptr, nullptr);
  EXPECT_FALSE(P->IsAreaDraggable(acPeriod));
  EXPECT_FALSE(P->IsAreaDraggable(acPeriodEnd));
  Press(633, 50);
  Move(-2000, 50);
  EXPECT_EQ(P->DragInfo().CurrentPoint.X, 0);
  Move(3000, 50);
  EXPECT_EQ(P->DragInfo().CurrentPoint.X, 1000);
  Release(633, 50);
}

TEST_F(TPageInteraction, DragEndsSetThePeriodTheMarkerAndTheSidePanels) {
  const int32_t ReadsBefore = Loader->Reads;
  struct TCase {
    const char* Name;
    bool Active;
    Qt::KeyboardModifiers Keys;
    int32_t From, To;
    std::vector<std::string> Events;
  };
  const TCase Cases[] = {
      // 30 pixels at 0.0375 s a pixel, rounded to hundredths.
      {"period",
       false,
       Qt::NoModifier,
       390,
       420,
       {"drag 00:00:10 00:00:12", "drag 00:00:11.14 00:00:13.14", "changed 00:00:11.14 00:00:13.14"}},
      // The moved period's start handle is columns 391 .. 396, its end handle 450 .. 455.
      {"period start",
       false,
       Qt::ControlModifier,
       391,
       341,
       {"drag 00:00:11.14 00:00:13.14", "drag 00:00:09 00:00:13.14", "changed 00:00:09 00:00:13.14"}},
      {"period end",
       false,
       Qt::ControlModifier,
       454,
       501,
       {"drag 00:00:09 00:00:13.14", "drag 00:00:09 00:00:15", "changed 00:00:09 00:00:15"}},
      {"time marker", true, Qt::NoModifier, 633, 701, {"marker 00:00:22.5"}},
      {"left side panel to the middle", true, Qt::ShiftModifier, 101, 501, {}},
      {"right side panel", true, Qt::ShiftModifier, 899, 701, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.Active) Activate();
    Keys = C.Keys;
    Events.clear();
    Press(C.From, 50);
    Move(C.To, 50);
    Release(C.To, 50);
    EXPECT_EQ(Events, C.Events);
  }
  EXPECT_EQ(P->LeftPanelPercent(), 50);
  EXPECT_EQ(P->RightPanelPercent(), 30);
  // Only the two side panels read the page again.
  EXPECT_EQ(Loader->Reads, ReadsBefore + 2);
}

// The margins of the item the owner lets move (columns 300 and 500, rows 40 .. 60) are areas of
// their own within 3 pixels of the hot spot, with no key held; a drag keeps short of the other
// margin and ends in the instant it was dropped at.
TEST_F(TPageInteraction, TheMovableItemsMarginsAreDraggedShortOfEachOther) {
  Activate();
  bool HasItem = true;
  P->OnGetMovableItem = [&HasItem](TQVCustomFilePanel*, TRect& Item) {
    Item = TRect{300, 40, 500, 60};
    return HasItem;
  };
  P->OnItemMarginMoved = [this](TQVCustomFilePanel*, int32_t Margin, const IHPDateTime& T) {
    Events.push_back("margin " + std::to_string(Margin) + " " + Clock(T));
  };
  const Qt::KeyboardModifiers None = Qt::NoModifier, Shift = Qt::ShiftModifier;
  const struct {
    Qt::KeyboardModifiers Keys;
    int32_t X, Y;
    TPanelArea Area;
  } Areas[] = {
      {None, 301, 50, acItemLeftMargin}, {None, 298, 50, acItemLeftMargin},       {None, 297, 50, acSignalArea},
      {None, 304, 50, acItemLeftMargin}, {None, 305, 50, acSignalArea},           {None, 501, 37, acItemRightMargin},
      {None, 501, 36, acSignalArea},     {None, 504, 63, acItemRightMargin},      {None, 400, 50, acSignalArea},
      {Shift, 301, 50, acSignalArea},    {Shift, 101, 50, acLeftSidePanelBorder},
  };
  for (const auto& C : Areas) {
    Keys = C.Keys;
    EXPECT_EQ(P->GetAreaAt(C.X, C.Y), C.Area) << C.X << "," << C.Y;
  }
  Keys = None;
  HasItem = false;
  EXPECT_EQ(P->GetAreaAt(301, 50), acSignalArea);
  HasItem = true;
  const auto Instant = [this](int32_t X, bool AtStart) {
    int32_t Decimals = 0;
    IHPDateTime Rounded;
    P->GetTimeResolution(P->PixelToTime(X, AtStart), Decimals, Rounded);
    return Clock(Rounded);
  };
  const struct {
    int32_t From;
    TPanelArea Area;
    int32_t Lowest, Highest;
    std::string Event;
  } Drags[] = {
      {301, acItemLeftMargin, 0, 499, "margin 0 " + Instant(499, true)},
      {501, acItemRightMargin, 301, 1000, "margin 1 " + Instant(301, false)},
  };
  for (const auto& D : Drags) {
    SCOPED_TRACE(D.Area);
    Events.clear();
    Press(D.From, 50);
    ASSERT_TRUE(P->IsDragging());
    EXPECT_EQ(P->DragInfo().Area, D.Area);
    Move(-2000, 50);
    EXPECT_EQ(P->DragInfo().CurrentPoint.X, D.Lowest);
    Move(3000, 50);
    EXPECT_EQ(P->DragInfo().CurrentPoint.X, D.Highest);
    // Dropped at the far end: the margin stops short of the other one.
    Release(D.Area == acItemLeftMargin ? 3000 : -2000, 50);
    EXPECT_EQ(Events, std::vector<std::string>{D.Event});
    // Let go where it was taken, nothing moves.
    Events.clear();
    Press(D.From, 50);
    Release(D.From, 50);
    EXPECT_TRUE(Events.empty());
  }
}

TEST_F(TPageInteraction, ASelectionIsStoredLeftToRightWithinTheSignalAreaAndDrawn) {
  Activate();
  Press(601, 50);
  Move(301, 60);
  Release(301, 60);
  ASSERT_EQ(P->Selections().Count(), 1);
  const TQVCustomFilePanelSelection& S = *P->Selections()[0];
  EXPECT_EQ((TRect{S.Left, S.Top, S.Right, S.Bottom}), (TRect{300, 0, 600, 99}));
  EXPECT_EQ(S.Color, 0x00D0D080u);
  EXPECT_EQ(S.Opacity, 100);
  EXPECT_EQ(P.At(450, 20), Blend(SelectionRgb, DataGrey, 100));
  EXPECT_EQ(P.At(299, 20), DataGrey);
  // One dragged out of the panel ends at its edge; without AutoClearSelections both stay.
  P->SetAutoClearSelections(false);
  Press(151, 50);
  Release(-40, 50);
  ASSERT_EQ(P->Selections().Count(), 2);
  EXPECT_EQ(P->Selections()[0]->Left, 0);
  EXPECT_EQ(P->Selections()[0]->Right, 150);
  // A new page drops them, and so does a drag with AutoClearSelections.
  P->SetAutoClearSelections(true);
  Press(601, 50);
  EXPECT_EQ(P->Selections().Count(), 0);
  Release(601, 50);
  EXPECT_EQ(P->Selections().Count(), 1);
  P->SetPage(At(30), At(60), false);
  EXPECT_EQ(P->Selections().Count(), 0);
}

TEST_F(TPageInteraction, ThePreviewsOfTheSelectionStyles) {
  Activate();
  const uint32_t Fill = Blend(SelectionRgb, DataGrey, 100);
  int32_t RowTop = 60, RowHeight = 20;
  P->OnGetRowBand = [&](TQVCustomFilePanel*, void* Row, int32_t& Top, int32_t& Height) {
    Top = RowTop, Height = RowHeight;
    return Row != nullptr;
  };
  int RowTag = 0;
  struct TCase {
    uint8_t Style;
    Qt::KeyboardModifiers Keys;
    bool WithRow;
    int32_t FilledRow, ClearRow;
    uint32_t Edge;
    std::string Box;
  };
  // From column 300 to 500: 201 pixels of 0.0375 s, 7.54 s at the page's resolution.
  const TCase Cases[] = {
      {1, Qt::NoModifier, false, 20, -1, Fill, "500,99 dT=7.54s"},
      {1, Qt::AltModifier, false, 20, -1, Blend(Black, DataGrey, 100), "500,99 dT=7.54s"},
      {2, Qt::NoModifier, false, 35, 60, Fill, "500,50 dT=7.54s"},
      {3, Qt::NoModifier, true, 70, 50, Fill, "500,80 dT=7.54s"},
      {3, Qt::NoModifier, false, -1, 70, DataGrey, ""},
      {4, Qt::NoModifier, false, -1, 20, DataGrey, ""},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(::testing::Message() << int(C.Style) << " " << C.Keys << " " << C.WithRow);
    P->SetSelectionStyle(C.Style);
    Press(301, 50);
    P->DragInfo().BandTop = 20;
    P->DragInfo().BandHeight = 30;
    P->DragInfo().Row = C.WithRow ? &RowTag : nullptr;
    Keys = C.Keys;
    P->Boxes.clear();
    Move(501, 50);
    if (C.FilledRow >= 0) {
      EXPECT_EQ(P.At(400, C.FilledRow), Fill);
    }
    if (C.ClearRow >= 0) {
      EXPECT_EQ(P.At(400, C.ClearRow), DataGrey);
    }
    EXPECT_EQ(P.At(300, C.FilledRow >= 0 ? C.FilledRow : 20), C.Edge);
    EXPECT_EQ(P->Boxes, C.Box.empty() ? std::vector<std::string>{} : std::vector<std::string>{C.Box});
    Keys = Qt::NoModifier;
    Release(501, 50);
  }

  // Measuring: a yellow box between both points, the line, red ends and the owner's text.
  P->SetSelectionStyle(5);
  Press(301, 41);
  P->DragInfo().SetText("X=00:00:07\r\ndX=7.5\r\ndY=12 uV");
  P->Boxes.clear();
  Move(501, 81);
  EXPECT_EQ(P.At(450, 50), Blend(0xFFFF00, DataGrey, 128));
  EXPECT_EQ(P.At(450, 35), DataGrey);
  EXPECT_EQ(P.At(400, 60), Black);
  EXPECT_EQ(P.At(300, 40), 0xFF0000u);
  EXPECT_EQ(P.At(500, 80), 0xFF0000u);
  EXPECT_EQ(P->Boxes, (std::vector<std::string>{"503,83 X=00:00:07\r\ndX=7.5\r\ndY=12 uV"}));
  Release(501, 81);
}

TEST_F(TPageInteraction, PreviewsOfThePeriodAndTheMarkerGoOverTheRepaintedPicture) {
  const uint32_t Grey = 0xD4D0C8;
  const uint32_t Page = P.At(700, 20);
  ASSERT_EQ(Page, Grey);
  // The period moved 100 columns: a white box where it would go, its time in the middle.
  Press(390, 50);
  EXPECT_TRUE(P->HasDragSnapshot());
  P->Boxes.clear();
  Move(490, 50);
  EXPECT_EQ(P.At(480, 20), Blend(0xFFFFFF, Grey, 160));
  EXPECT_EQ(P.At(400, 20), Blend(0xE4E4E4, Blend(0xE4E4E4, Grey, 96), 96));
  EXPECT_EQ(P->Boxes, (std::vector<std::string>{"467,49 00:00:13.76"}));
  Release(390, 50);
  EXPECT_FALSE(P->HasDragSnapshot());
  // The marker of the active window: a dashed white line with its time at the bottom.
  Activate();
  Press(633, 50);
  P->Boxes.clear();
  Move(701, 50);
  EXPECT_EQ(P.At(700, 0), 0xFFFFFFu);
  EXPECT_EQ(P.At(632, 50), DataGrey);
  EXPECT_EQ(P->Boxes, (std::vector<std::string>{"700,99 00:00:22.50"}));
  Release(633, 50);
  // A side-panel border: a black dotted line.
  Keys = Qt::ShiftModifier;
  Press(101, 50);
  Move(301, 50);
  int32_t Dots = 0;
  for (int32_t Y = 0; Y <= 99; ++Y) Dots += P.At(300, Y) == Black;
  EXPECT_GT(Dots, 5);
  EXPECT_LT(Dots, 95);
  P->CancelDrag();
}

TEST_F(TPageInteraction, MouseMoveFeedbackOfTheActiveWindowAndItsErasure) {
  P.Host->show();
  P.Host->activateWindow();
  QApplication::processEvents();
  ASSERT_EQ(QGuiApplication::applicationState(), Qt::ApplicationActive);
  Activate();
  P->SetMarkerWidth(30);
  P->SetMarkerHeight(20);
  P->SetRowTop(20);
  P->SetRowBottom(60);
  struct TCase {
    uint32_t Options;
    std::vector<std::pair<int32_t, int32_t>> Lines, Clear;
    std::vector<std::string> Boxes;
  };
  const TCase Cases[] = {
      {mmoCursorLine | mmoTimeBox, {{500, 0}, {500, 85}}, {{501, 10}, {499, 10}, {600, 90}}, {"500,99 00:00:15.00"}},
      {mmoHorizontalLine, {{0, 90}, {1000, 90}}, {{500, 89}}, {}},
      // The bracket stands on the mouse's row, or on the middle of the active row.
      {mmoMarkerAtCursor, {{500, 90}, {500, 70}, {515, 70}, {530, 80}}, {{515, 80}, {531, 70}}, {}},
      {mmoMarkerOnRow, {{500, 50}, {500, 30}, {530, 40}}, {{515, 40}, {500, 90}}, {}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Options);
    P->SetMouseMoveOptions(C.Options);
    const test::TPixelSet Page = test::Ink(*P);
    P->Boxes.clear();
    P->MouseMove(0, 501, 90);
    for (const auto& [X, Y] : C.Lines) EXPECT_NE(P.At(X, Y), DataGrey) << X << "," << Y;
    for (const auto& [X, Y] : C.Clear) EXPECT_EQ(P.At(X, Y), DataGrey) << X << "," << Y;
    EXPECT_EQ(P->Boxes, C.Boxes);
    // Leaving the panel puts the page back, on the screen too.
    P->DoExit();
    EXPECT_EQ(test::Ink(*P), Page);
    EXPECT_EQ(P->FrontImage().pixel(500, 10) & 0xFFFFFF, DataGrey);
  }
  // Nothing in another window.
  P->SetMouseMoveOptions(mmoCursorLine);
  P->SetActive(false);
  const test::TPixelSet Page = test::Ink(*P);
  P->MouseMove(0, 501, 90);
  EXPECT_EQ(test::Ink(*P), Page);
  EXPECT_EQ(Loader->Reads, 1);
}

TEST_F(TPageInteraction, CursorTrackingShowsAnotherWindowsInstantWhenThePageHoldsIt) {
  P->SetMouseCursorMode(mcmCursorTracking);
  const test::TPixelSet Page = test::Ink(*P);
  const struct {
    long double Seconds;
    bool Shown;
  } Cases[] = {{15, true}, {0, true}, {30, true}, {-1, false}, {32, false}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(static_cast<double>(C.Seconds));
    P->ShowTrackedCursor(At(C.Seconds));
    const int32_t X = P->TimeToPixel(At(C.Seconds), true);
    if (C.Shown) {
      EXPECT_EQ(P.At(X, 10), SelectionRgb);
      EXPECT_EQ(P->FrontImage().pixel(X, 10) & 0xFFFFFF, SelectionRgb);
    } else {
      EXPECT_EQ(test::Ink(*P), Page);
    }
  }
  // The pointer left the other window, or tracking ends: the page is as it was drawn.
  P->ShowTrackedCursor(At(15));
  P->ShowTrackedCursor(nullptr);
  EXPECT_EQ(test::Ink(*P), Page);
  P->ShowTrackedCursor(At(15));
  P->SetMouseCursorMode(mcmSelection);
  EXPECT_EQ(test::Ink(*P), Page);
  // While tracking, a press on the active page starts no selection.
  Activate();
  P->SetMouseCursorMode(mcmCursorTracking);
  EXPECT_FALSE(P->IsAreaDraggable(acSignalArea));
  P->SetMouseCursorMode(mcmSelection);
  EXPECT_TRUE(P->IsAreaDraggable(acSignalArea));
  EXPECT_EQ(Loader->Reads, 1);
}

}  // namespace
}  // namespace quorvel

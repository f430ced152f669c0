// The signal page: the page and its side panels with the flags that tell the loader what it
// may reuse, the repaint loop around a data draw that pumps the message queue, and the
// pixels of the page, the time bar, the ticks, the marked period and the time marker.
#include "viewer/display/panels/QVCustomFilePanel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <QApplication>

#include "DisplayTestSupport.h"
#include "FilePanelTestSupport.h"
#include "foundation/DateTime.h"
#include "foundation/ExceptionGuard.h"
#include "foundation/ManualMessagePump.h"
#include "foundation/Prompter.h"

namespace quorvel {
namespace {

using test::THostedPanel;
using test::TSyntheticLoader;

const TDateTime Day = EncodeDate(2024, 3, 14);

// Seconds from midnight of 14 March 2024 (beyond a day: the next days).
IHPDateTime At(long double Seconds) { return THPDateTime::CreateDateSeconds(Day, Seconds); }

long double SecondsOf(const IHPDateTime& T) { return T->SecondsSince(At(0)); }

constexpr uint32_t PanelGrey = 0xD4D0C8;  // $00C8D0D4
constexpr uint32_t DataGrey = 0xE4E4E4;   // $00E4E4E4
constexpr uint32_t ActiveBar = 0xACFEFD;  // $00FDFEAC
constexpr uint32_t Black = 0x000000;

// The blend of the kit: (A s + (255 - A) d + 127) div 255 per channel.
uint32_t Blend(uint32_t Source, uint32_t Dest, uint32_t A) {
  uint32_t Result = 0;
  for (int Shift = 0; Shift < 24; Shift += 8) {
    const uint32_t S = (Source >> Shift) & 0xFF, D = (Dest >> Shift) & 0xFF;
    Result |= ((A * S + (255 - A) * D + 127) / 255) << Shift;
  }
  return Result;
}

// A page panel of 1001 x 121 pixels: columns 0 .. 1000, the signal area rows 0 .. 99 and the
// time bar rows 100 .. 120, with the fixed text metrics and a loader.
struct TFilePanel : ::testing::Test {
  test::TFixedMetrics Metrics;
  THostedPanel<TQVCustomFilePanel> P{1001, 121};
  std::unique_ptr<TSyntheticLoader> Loader;
  void SetUp() override {
    Loader = std::make_unique<TSyntheticLoader>(*P);
    P->OnPageChange = [this](TQVCustomFilePanel*, bool DurationChanged) {
      if (Loader) Loader->Calls.push_back("page " + std::to_string(DurationChanged));
    };
  }
  // The loader's calls and the page events, in order, since the last look.
  std::vector<std::string> Take() { return std::exchange(Loader->Calls, {}); }
  void AddTrace() {
    auto Signal = std::make_unique<TCustomBufferedSampleSignal>(P.Panel);
    Signal->SetOffset(50);
    P->Signals().Add(std::move(Signal));
  }
};

TEST_F(TFilePanel, PagesTellTheLoaderWhatItMayReuse) {
  struct TCase {
    const char* Name;
    double SidePercent;
    long double Start, End;
    bool Continue;
    std::function<void(TQVCustomFilePanel&)> Change;
    std::vector<std::string> Expected;
  };
  const auto Page = [](long double S, long double E, bool C = false) {
    return [=](TQVCustomFilePanel& Panel) { Panel.SetPage(At(S), At(E), C); };
  };
  const TCase Cases[] = {
      {"forward without side panels", 0, 3600, 3630, false, Page(3630, 3660), {"read 1 0 1", "page 0"}},
      {"backward without side panels", 0, 3600, 3630, false, Page(3570, 3600), {"read 1 1 0", "page 0"}},
      {"forward with side panels", 10, 3600, 3630, false, Page(3630, 3660), {"read 1 0 1", "page 0"}},
      {"backward with side panels", 10, 3600, 3630, false, Page(3570, 3600), {"read 1 1 0", "page 0"}},
      {"a jump asked to continue", 0, 3600, 3630, false, Page(4000, 4030, true), {"read 1 1 1", "page 0"}},
      {"a longer page from the same start", 0, 3600, 3630, false, Page(3600, 3660), {"read 1 1 0", "page 1"}},
      {"the same page", 0, 3600, 3630, false, Page(3600, 3630), {}},
      {"side panels that grow round an unmoved page",
       10,
       3600,
       3630,
       false,
       [](TQVCustomFilePanel& Panel) { Panel.SetSidePanelWidthLeft(20); },
       {"read 1 1 1", "page 0", "redraw"}},
      {"side panels switched off",
       10,
       3600,
       3630,
       false,
       [](TQVCustomFilePanel& Panel) { Panel.SetSidePanelsEnabled(false); },
       {"read 1 1 0", "page 0"}},
      {"a width change",
       0,
       3600,
       3630,
       false,
       [](TQVCustomFilePanel& Panel) { Panel.SetBounds(0, 0, 801, 121); },
       {"read 1 1 1"}},
      {"a height change",
       0,
       3600,
       3630,
       false,
       [](TQVCustomFilePanel& Panel) { Panel.SetBounds(0, 0, 1001, 90); },
       {"redraw"}},
      {"a width change by a layout",
       0,
       3600,
       3630,
       false,
       [](TQVCustomFilePanel& Panel) {
         Panel.parentWidget()->show();
         QApplication::processEvents();
         Panel.resize(900, 121);
       },
       {"read 1 1 1"}},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Name);
    TearDown();
    P = THostedPanel<TQVCustomFilePanel>{1001, 121};
    SetUp();
    P->SetSidePanelWidthLeft(C.SidePercent);
    P->SetSidePanelWidthRight(C.SidePercent);
    Take();
    P->SetPage(At(C.Start), At(C.End), C.Continue);
    EXPECT_EQ(Take(), (std::vector<std::string>{"read 1 1 0", "page 1"}));
    EXPECT_FALSE(P->ReloadRequired());
    C.Change(*P);
    EXPECT_EQ(Take(), C.Expected);
    EXPECT_FALSE(P->ReloadRequired());
  }
  // An unchanged span neither reads nor repaints, and tells the loader that its columns are stale.
  P->SetPage(P->GetStartTime(), P->GetEndTime(), true);
  EXPECT_EQ(Take(), (std::vector<std::string>{}));
  EXPECT_TRUE(P->BuffersInvalid());
  EXPECT_TRUE(P->ContinuesReading());
}

TEST_F(TFilePanel, SidePanelsWidenTheDrawnSpanAtThePagesScale) {
  P->SetSidePanelWidthLeft(10);
  P->SetSidePanelWidthRight(10);
  EXPECT_EQ(P->LeftPanelPixels(), 100);
  EXPECT_EQ(P->RightPanelPixels(), 100);
  const IHPDateTime Start = At(3600), End = At(3630);
  P->SetPage(Start, End, false);
  // 100 pixels at 30 s / 800 pixels.
  EXPECT_NEAR(static_cast<double>(SecondsOf(P->DataStart())), 3600 - 3.75, 1e-9);
  EXPECT_NEAR(static_cast<double>(SecondsOf(P->DataEnd())), 3630 + 3.75, 1e-9);
  EXPECT_EQ(P->TimeToPixel(P->PageStart(), true), 100);
  EXPECT_EQ(P->TimeToPixel(P->PageEnd(), true), 900);
  TRect Data;
  P->GetDataAreaRect(Data);
  EXPECT_EQ(Data, (TRect{100, 0, 900, 99}));
  // The caller's times are its own.
  EXPECT_EQ(SecondsOf(Start), 3600);
  EXPECT_EQ(SecondsOf(End), 3630);
  EXPECT_EQ(P->GetDuration(), 30);

  // Side panels that leave no data area (layout percentages) do not widen at all.
  P->SetSidePanelWidthLeft(60);
  P->SetSidePanelWidthRight(60);
  P->SetPage(At(7200), At(7230), false);
  EXPECT_EQ(SecondsOf(P->DataStart()), 7200);
  EXPECT_EQ(SecondsOf(P->DataEnd()), 7230);
  EXPECT_EQ(P->TimeToPixel(At(7215), true), 500);
  P->SetSidePanelWidthRight(160);
  EXPECT_EQ(P->RightPanelPercent(), 100);
  P->SetSidePanelWidthRight(std::nan(""));
  EXPECT_EQ(P->RightPanelPercent(), 0);
}

TEST_F(TFilePanel, TheActiveWindowMarksItsOwnPageAndOthersRepaintForAPeriodOnTheirPage) {
  P->SetSidePanelWidthLeft(10);
  P->SetActive(true);
  P->SetPage(At(3600), At(3630), false);
  EXPECT_EQ(SecondsOf(P->PeriodStart()), 3600);
  EXPECT_EQ(SecondsOf(P->PeriodEnd()), 3630);
  EXPECT_EQ(P->CentreRect(), (TRect{100, 0, 1000, 99}));
  EXPECT_EQ(P->LeftHandleRect(), (TRect{97, 0, 103, 99}));
  P->SetActive(false);
  Take();
  struct TCase {
    long double Start, End;
    size_t Repaints;
  };
  // The old mark or the new one on the page repaints.
  const TCase Cases[] = {{100, 200, 1},   {50, 60, 0},   {3610, 3620, 1}, {3500, 3700, 1},
                         {3625, 3700, 1}, {100, 200, 1}, {50, 60, 0}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(std::to_string(static_cast<double>(C.Start)));
    P->SetPeriod(At(C.Start), At(C.End));
    EXPECT_EQ(Take().size(), C.Repaints);
  }
  P.Host->hide();
  P->hide();
  P->SetPeriod(At(3610), At(3620));
  EXPECT_TRUE(P->isHidden());
}

TEST_F(TFilePanel, ARepaintDuringAPumpedDrawAbortsItAndDrawsThePageOnceMore) {
  AddTrace();
  int BusyChanges = 0;
  P->OnBusyChange = [&](TQVCustomPanel*) { ++BusyChanges; };
  Loader->BetweenChunks = [this](int32_t Read, int32_t Chunk) {
    // A repaint arrives through the message queue while the first read runs.
    if (Read == 1 && Chunk == 1) PostQueuedCall([this] { P->Repaint(); });
  };
  P->SetPage(At(3600), At(3630), false);
  EXPECT_EQ(Take(), (std::vector<std::string>{"read 1 1 0 aborted at 1", "read 1 0 0", "page 1"}));
  EXPECT_EQ(Loader->MaxDepth, 1);
  EXPECT_EQ(P->BusyCount(), 0);
  EXPECT_EQ(BusyChanges, 2);
  EXPECT_FALSE(P->GetRepaintRequested());
  EXPECT_FALSE(P->GetAbortRequested());
  EXPECT_FALSE(P->ReloadRequired());
  // The trace is the second read's: whole, and redrawn from its columns afterwards.
  auto* Trace = dynamic_cast<TCustomBufferedSampleSignal*>(P->Signals().Items(0));
  double First = 0, Second = 0;
  EXPECT_TRUE(Trace->GetValuesAt(1000, First, Second));
  P->Repaint();
  EXPECT_EQ(Take(), (std::vector<std::string>{"redraw"}));
}

// A data draw that fails goes to the application's error handling, never to the caller of
// the repaint (which may be the end of an update bracket in a destructor): shown once while
// the passes fail the same way, again after a pass that succeeded.
TEST_F(TFilePanel, AFailingDataDrawLeavesThePanelUsable) {
  AddTrace();
  TManualMessagePump Pump;
  const TScopedMessagePump InstalledPump(Pump);
  TScriptedPrompter Script;
  Script.Answers = {mrOk, mrOk};
  const TScopedPrompter Installed(Script);
  std::vector<std::string> Log;
  SetGuardLogWriter([&Log](const std::string& Line) { Log.push_back(Line); });
  Loader->ThrowOnce = true;
  EXPECT_NO_THROW(P->SetPage(At(3600), At(3630), false));
  EXPECT_EQ(P->BusyCount(), 0);
  EXPECT_TRUE(P->FlushEnabled());
  EXPECT_FALSE(P->PlaceholderShown());
  // The page was not drawn: the next paint reads it.
  EXPECT_TRUE(P->ReloadRequired());
  Loader->ThrowOnce = true;
  P->BeginUpdate();
  EXPECT_NO_THROW(P->EndUpdate());
  Pump.ProcessMessages();
  EXPECT_EQ(Log, (std::vector<std::string>{"TQVCustomFilePanel.DrawFileData: Exception(EProgram): loader failed"}));
  ASSERT_EQ(Script.Prompts.size(), 1U);
  EXPECT_EQ(Script.Prompts[0].Text, "loader failed.");
  P->Repaint();
  EXPECT_FALSE(P->ReloadRequired());
  Loader->ThrowOnce = true;
  P->SetReloadRequired(true);
  P->Repaint();
  Pump.ProcessMessages();
  EXPECT_EQ(Script.Prompts.size(), 2U);
  EXPECT_EQ(Take(), (std::vector<std::string>{"read 1 1 0 raised", "page 1", "read 1 0 0 raised", "read 1 0 0",
                                              "read 1 0 0 raised"}));
  SetGuardLogWriter(nullptr);
}

TEST_F(TFilePanel, ThePlaceholderShowsOnlyWhileAReloadFindsNoOneToDrawIt) {
  // The black box of the text, left of the text.
  const auto Placeholder = [this] { return P.At(377, 60) == Black; };
  struct TStep {
    const char* Name;
    std::function<void()> Do;
    bool Shown;
  };
  const TStep Steps[] = {
      {"a new page without a handler", [this] { P->DrawFileData = nullptr, P->SetPage(At(0), At(30), false); }, true},
      {"a repaint keeps it", [this] { P->Repaint(); }, true},
      {"a handler that declines a reload",
       [this] {
         Loader = std::make_unique<TSyntheticLoader>(*P);
         Loader->Handles = false;
         P->SetPage(At(30), At(60), false);
       },
       true},
      {"a repaint without a reload", [this] { P->Repaint(); }, false},
      {"a handler that draws",
       [this] {
         Loader->Handles = true;
         P->SetPage(At(60), At(90), false);
       },
       false},
  };
  for (const TStep& S : Steps) {
    SCOPED_TRACE(S.Name);
    S.Do();
    EXPECT_EQ(Placeholder(), S.Shown);
    EXPECT_EQ(P->PlaceholderShown(), S.Shown);
  }
}

TEST_F(TFilePanel, OnlyANewPageAWidthOrASidePanelReadsTheData) {
  AddTrace();
  // A page that finds no room to be drawn stays due until it is drawn.
  P->SetBounds(0, 0, 1001, 15);
  P->SetPage(At(3600), At(3630), false);
  EXPECT_EQ(Loader->Reads, 0);
  EXPECT_TRUE(P->ReloadRequired());
  P->SetBounds(0, 0, 1001, 121);
  EXPECT_EQ(Loader->Reads, 1);
  const std::function<void()> Repaints[] = {
      [this] { P->SetActive(true); },
      [this] { P->SetTickMarks("H"); },
      [this] { P->SetMouseMoveOptions(mmoCursorLine); },
      [this] { P->ClearSelections(); },
      [this] { P->SetTimeMarker(At(3610)->AsDateTime()); },
      [this] { P->SetCaption("x"); },
      [this] { P->MoveSignal(0, 0); },
      [this] { P->SetBounds(0, 0, 1001, 140); },
      [this] { P->BeginUpdate(), P->Repaint(), P->EndUpdate(); },
  };
  for (const auto& Repaint : Repaints) Repaint();
  EXPECT_EQ(Loader->Reads, 1);
  EXPECT_GE(Loader->Calls.size(), 8u);
  P->SetSidePanelWidthRight(5);
  EXPECT_EQ(Loader->Reads, 2);
}

// ---- Pixels ----

TEST_F(TFilePanel, TickSeriesStandOnTheBottomOfTheSignalArea) {
  // 23:30 to 01:30 on 1000 columns: 00:00 at column 250, 01:00 at 750.
  P->SetPage(At(23.5L * 3600), At(25.5L * 3600), false);
  test::TPixelSet Day, Hours;
  for (int32_t Y = 90; Y <= 99; ++Y) {
    for (int32_t X = 248; X <= 252; ++X) Day.insert({X, Y});
    for (int32_t X : {249, 250, 251, 749, 750, 751}) Hours.insert({X, Y});
  }
  test::TPixelSet Both = Day;
  Both.insert(Hours.begin(), Hours.end());
  struct TCase {
    const char* Letters;
    test::TPixelSet Expected;
  };
  const TCase Cases[] = {{"DH", Both}, {"h", Hours}, {"d", Day}, {"X", {}}, {"", {}}};
  for (const TCase& C : Cases) {
    SCOPED_TRACE(C.Letters);
    P->SetTickMarks(C.Letters);
    test::TPixelSet White;
    for (int32_t Y = 0; Y <= 99; ++Y)
      for (int32_t X = 0; X <= 1000; ++X)
        if (P.At(X, Y) == 0xFFFFFF) White.insert({X, Y});
    EXPECT_EQ(White, C.Expected);
  }
}

TEST_F(TFilePanel, TheTimeBarsArrowsTextsAndCaptionWithTheirAreas) {
  P->SetFirstStartTime(At(22.5L * 3600));
  P->SetLastEndTime(At(30.5L * 3600));
  P->SetPage(At(25 * 3600), At(25 * 3600 + 30), false);
  // Texts of 20 characters (140 pixels); arrow rows 103 .. 117.
  EXPECT_EQ(P->StartTextRect(), (TRect{19, 100, 163, 119}));
  EXPECT_EQ(P->PageBackRect(), (TRect{0, 100, 18, 119}));
  EXPECT_EQ(P->PageForwardRect(), (TRect{164, 100, 182, 119}));
  EXPECT_EQ(P->EndTextRect(), (TRect{856, 100, 1000, 119}));
  EXPECT_EQ(P.At(16, 103), Black);
  EXPECT_EQ(P.At(10, 110), Black);
  EXPECT_EQ(P.At(180, 110), Black);
  EXPECT_EQ(P.At(500, 120), Black);
  EXPECT_EQ(P.At(500, 101), PanelGrey);

  // The arrows give up exactly at the limits.
  struct TLimits {
    long double First, Last;
    bool Back, Forward;
  };
  const TLimits Limits[] = {{25 * 3600, 25 * 3600 + 30, false, false},
                            {25 * 3600 - 0.001L, 25 * 3600 + 30.001L, true, true},
                            {25 * 3600 + 10, 25 * 3600 + 20, false, false}};
  for (const TLimits& L : Limits) {
    SCOPED_TRACE(static_cast<double>(L.First));
    P->SetFirstStartTime(At(L.First));
    P->SetLastEndTime(At(L.Last));
    EXPECT_EQ(P->PageBackRect().Right >= 0, L.Back);
    EXPECT_EQ(P->PageForwardRect().Right >= 0, L.Forward);
    EXPECT_EQ(P.At(10, 110), L.Back ? Black : PanelGrey);
    EXPECT_EQ(P.At(16, 103), L.Back ? Black : 0xFFFFFF);
    // The limits lie on one date: times only (8 characters), the forward arrow at 82.
    EXPECT_EQ(P.At(82, 103), L.Forward ? Black : 0xFFFFFF);
    EXPECT_EQ(P->StartTextRect(), (TRect{19, 100, 79, 119}));
  }

  // The caption fits between the blocks (116 pixels each side): 768 pixels, 109 characters.
  struct TCaption {
    std::string Text;
    TRect Area;
  };
  const TCaption Captions[] = {
      {std::string(120, 'c'), {116, 100, 883, 119}},
      {"  EDF1.edf  ", {470, 100, 530, 119}},
      {"", {0, 0, -1, -1}},
      {"   ", {0, 0, -1, -1}},
  };
  for (const TCaption& C : Captions) {
    SCOPED_TRACE(C.Text);
    P->SetCaption(C.Text);
    EXPECT_EQ(P->CaptionRect(), C.Area);
    EXPECT_EQ(P->Caption(), C.Text);
  }
  // A time bar too narrow for the blocks leaves no room at all.
  P->SetCaption("EDF1.edf");
  P->SetBounds(0, 0, 231, 121);
  EXPECT_EQ(P->CaptionRect(), (TRect{0, 0, -1, -1}));

  // Without a page: no texts, no arrows.
  P->SetPage(nullptr, nullptr, false);
  EXPECT_EQ(P->StartTextRect(), (TRect{0, 0, -1, -1}));
  EXPECT_EQ(P->EndTextRect(), (TRect{0, 0, -1, -1}));
  EXPECT_EQ(P->PageBackRect(), (TRect{0, 0, -1, -1}));
  EXPECT_EQ(P.At(10, 110), PanelGrey);
}

TEST_F(TFilePanel, BackgroundsOfTheActiveAndTheOtherWindows) {
  P->SetSidePanelWidthLeft(10);
  P->SetSidePanelWidthRight(10);
  P->SetPage(At(3600), At(3630), false);
  struct TCase {
    bool Active;
    uint32_t Left, Data, Right, Bar;
  };
  for (const TCase& C : {TCase{true, PanelGrey, DataGrey, PanelGrey, ActiveBar},
                         TCase{false, PanelGrey, PanelGrey, PanelGrey, PanelGrey}}) {
    SCOPED_TRACE(C.Active);
    P->SetActive(C.Active);
    EXPECT_EQ(P.At(99, 20), C.Left);
    EXPECT_EQ(P.At(100, 20), C.Data);
    EXPECT_EQ(P.At(900, 20), C.Data);
    EXPECT_EQ(P.At(901, 20), C.Right);
    EXPECT_EQ(P.At(950, 105), C.Bar);
  }
  // The control's own text stands in the middle of the signal area.
  TCustomDrawPanel& Base = *P;
  Base.SetCaption("control text");
  P->Repaint();
  EXPECT_EQ(P->Caption(), "");
  int32_t Ink = 0;
  for (int32_t Y = 40; Y <= 60; ++Y)
    for (int32_t X = 440; X <= 560; ++X) Ink += P.At(X, Y) != PanelGrey;
  EXPECT_GT(Ink, 0);
}

TEST_F(TFilePanel, TheMarkedPeriodIsDrawnUnderTheTracesAndOverThemOnlyWhenNarrow) {
  // A black trace along row 50, drawn by the loader.
  Loader.reset();
  P->DrawFileData = [this](TQVCustomFilePanel*, const IHPDateTime&, const IHPDateTime&, bool, bool, bool,
                           bool& Handled) {
    P->GetPen() = TPen();
    P->MoveTo(0, 50);
    P->LineTo(1000, 50);
    Handled = true;
  };
  P->SetPage(At(0), At(30), false);
  const uint32_t Once = Blend(DataGrey, PanelGrey, 96);
  struct TCase {
    long double Start, End;
    TRect Centre;
    uint32_t Trace;
  };
  const TCase Cases[] = {
      // Two thirds of the page: under the trace only.
      {5, 25, {167, 0, 832, 99}, Black},
      // A narrow one over it too.
      {10, 12, {333, 0, 399, 99}, Blend(DataGrey, Black, 96)},
      // A single column grows to be grabbed.
      {10, 10.01L, {331, 0, 336, 99}, Blend(DataGrey, Black, 96)},
  };
  for (const TCase& C : Cases) {
    SCOPED_TRACE(static_cast<double>(C.Start));
    P->SetPeriod(At(C.Start), At(C.End));
    EXPECT_EQ(P->CentreRect(), C.Centre);
    EXPECT_EQ(P->LeftHandleRect(), (TRect{C.Centre.Left - 6, 0, C.Centre.Left - 1, 99}));
    EXPECT_EQ(P->RightHandleRect(), (TRect{C.Centre.Right + 1, 0, C.Centre.Right + 6, 99}));
    const int32_t X = C.Centre.Left + 2;
    EXPECT_EQ(P.At(X, 50), C.Trace);
    EXPECT_EQ(P.At(X, 20), C.Trace == Black ? Once : Blend(DataGrey, Once, 96));
    EXPECT_EQ(P.At(5, 20), PanelGrey);
  }
  // Beyond the page: nothing.
  P->SetPeriod(At(40), At(50));
  EXPECT_EQ(P->CentreRect(), (TRect{0, 0, -1, -1}));
}

TEST_F(TFilePanel, TheTimeMarkerInvertsItsColumn) {
  P->SetPage(At(0), At(30), false);
  const uint32_t Before = P.At(500, 20);
  const auto Repainted = [&] { return Take().size(); };
  Repainted();
  P->SetTimeMarker(At(15)->AsDateTime());
  EXPECT_EQ(Repainted(), 1u);
  EXPECT_TRUE(P->IsTimeMarkerVisible());
  EXPECT_EQ(P.At(500, 20), Before ^ 0xFFFFFF);
  EXPECT_EQ(P.At(500, 99), Before ^ 0xFFFFFF);
  EXPECT_EQ(P.At(499, 20), Before);
  EXPECT_EQ(P->TimeMarkerRect(), (TRect{497, 0, 503, 99}));
  // Moved on the page: the owner repaints.
  P->SetTimeMarker(At(12)->AsDateTime());
  EXPECT_EQ(Repainted(), 0u);
  P->Repaint();
  Repainted();
  EXPECT_EQ(P.At(400, 20), Before ^ 0xFFFFFF);
  EXPECT_EQ(P.At(500, 20), Before);
  // Off the page and gone.
  P->SetTimeMarker(At(45)->AsDateTime());
  EXPECT_EQ(Repainted(), 1u);
  EXPECT_FALSE(P->IsTimeMarkerVisible());
  EXPECT_EQ(P->TimeMarkerRect(), (TRect{0, 0, -1, -1}));
  P->SetTimeMarker(std::nan(""));
  EXPECT_EQ(Repainted(), 0u);
}

TEST(QVCustomFilePanelSelectionList, SortedByTheirLeftEdgesKeepingTheOrderOfEqualOnes) {
  TQVCustomFilePanelSelectionList List;
  std::vector<std::string> Changes;
  List.OnChange = [&](TQVCustomFilePanelSelectionList* Sender) {
    std::string Order;
    for (int32_t I = 0; I < Sender->Count(); ++I) Order += std::to_string(Sender->GetItem(I)->Top);
    Changes.push_back(Order);
  };
  // Top numbers the selections; keys 3, 3, 5 and then 1 (its Right is the smaller end).
  List.Add(TQVCustomFilePanelSelection::CreateWithRect(3, 1, 9, 0, 0, 0));
  List.Add(TQVCustomFilePanelSelection::CreateWithRect(3, 2, 4, 0, 0, 0));
  List.Add(TQVCustomFilePanelSelection::CreateWithRect(5, 3, 6, 0, 0, 0));
  EXPECT_EQ(List.Add(TQVCustomFilePanelSelection::CreateWithRect(8, 4, 1, 0, 0, 0)), 0);
  EXPECT_EQ(Changes, (std::vector<std::string>{"1", "12", "123", "4123"}));
  // Notified at once inside an update and once more at its end; not at all when disabled.
  List.BeginUpdate();
  List.Delete(0);
  List.EndUpdate();
  List.EndUpdate();
  List.SetNotifyDisabled(true);
  List.Clear();
  List.SetNotifyDisabled(false);
  List.Clear();
  EXPECT_EQ(Changes, (std::vector<std::string>{"1", "12", "123", "4123", "123", "123"}));
  EXPECT_EQ(List.Count(), 0);
  EXPECT_THROW(List.GetItem(0), ERangeError);
  TQVCustomFilePanelSelection A, B(1, 2, 3, 4, clRed, 7);
  A.Assign(B);
  EXPECT_EQ(A.Right, 3);
  EXPECT_EQ(A.Opacity, 7);
  A.SetRect({5, 6, 7, 8});
  EXPECT_EQ(A.Bottom, 8);
  EXPECT_EQ(A.Color, clRed);
}

}  // namespace
}  // namespace quorvel
